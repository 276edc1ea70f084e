// The pop-up calculator: the tape through its buttons and keys, the results it hands back, and
// the decimal errors it shows without losing the tape.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cstdlib>

#include "algorithms/Formq519calc.h"
#include "common/FakeShellServices.h"
#include "common/PastedNumbers.h"
#include "common/ScopedMessageDlg.h"
#include "common/TestFolders.h"
#include "common/TypedKeys.h"
#include "decimal/SeparatorScope.h"
#include "platform/Locale.h"
#include "platform/Text.h"

namespace {

// A text with "," standing for the user's decimal separator.
std::string Sep(std::string text) {
    for (char& c : text)
        if (c == ',') c = DecimalSeparator();
    return text;
}

class Calculator : public ::testing::Test {
protected:
    Calculator() : calc(new TQ519Calc) {
        shell.state.LangPath = folders.DataPath() + "LangEN/";
        calc->ResultText = &result;
        calc->Confirmed = &confirmed;
        calc->FadeIn = false;
    }
    ~Calculator() override {
        if (!calc.isNull()) calc->close();
    }
    void Open(const std::string& start = "") {
        calc->StartText = start;
        calc->show();
    }
    std::vector<std::string> Tape() const {
        std::vector<std::string> lines;
        for (const TQ519Calc::TLine& line : calc->Lines()) lines.push_back(line.Text);
        return lines;
    }
    void Digits(const std::string& digits) {
        for (char c : digits) calc->BitBtnDigits[static_cast<size_t>(c - '0')]->click();
    }

    // Sends a key with its text, as a keyboard layout gives it (a Persian digit).
    void Key(QChar c) {
        QTest::sendKeyEvent(QTest::Click, calc.data(), static_cast<Qt::Key>(c.toUpper().unicode()),
                            QString(c), Qt::NoModifier);
    }

    TestFolders folders;
    FakeShellServices shell{folders.UsersDataPath()};
    std::string result = "unset";
    bool confirmed = true;
    QPointer<TQ519Calc> calc;
};

using Lines = std::vector<std::string>;

// The title bar shows the program's name (a desktop showed no title at all on the calculator of
// 153 pixels, under fr_FR): in a title bar of the window's width that the style lays out with the
// icon and the buttons a desktop puts there, the name in the desktop's title font, centred over
// the whole bar as the common desktops centre it, meets none of them. The bottom line names the
// program. Its picture, and the screen's with a window manager's title bar, are saved for a look
// (VEMLY_SCREENSHOTS names the folder).
TEST_F(Calculator, TheTitleBarShowsTheProgramsName) {
    Open("12");
    QCoreApplication::processEvents();
    ASSERT_EQ(calc->windowTitle(), QStringLiteral("Vemly"));
    QStyleOptionTitleBar bar;
    bar.initFrom(calc);
    bar.text = calc->windowTitle();
    bar.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    bar.subControls = QStyle::SC_All;
    bar.titleBarState = Qt::WindowActive;
    QStyle& style = *calc->style();
    bar.rect = QRect(0, 0, calc->width(), style.pixelMetric(QStyle::PM_TitleBarHeight, &bar, calc));
    const int advance = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::TitleFont))
                            .horizontalAdvance(bar.text);
    const QRect title((bar.rect.width() - advance) / 2, 0, advance, bar.rect.height());
    for (const QStyle::SubControl part :
         {QStyle::SC_TitleBarSysMenu, QStyle::SC_TitleBarMinButton, QStyle::SC_TitleBarMaxButton,
          QStyle::SC_TitleBarCloseButton}) {
        const QRect room = style.subControlRect(QStyle::CC_TitleBar, &bar, part, calc);
        EXPECT_FALSE(room.isEmpty()) << part;
        EXPECT_FALSE(room.intersects(title)) << part;
    }
    EXPECT_EQ(calc->Label1->text(), QStringLiteral("_ Vemly ___________________"));
    if (const char* folder = std::getenv("VEMLY_SCREENSHOTS")) {
        calc->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/calculator.png"));
        QTest::qWait(500);
        calc->screen()->grabWindow(0).save(QString::fromLocal8Bit(folder) +
                                           QStringLiteral("/calculator_screen.png"));
    }
}

TEST_F(Calculator, TypingContinuesTheStartText) {
    Open("100");
    Digits("5");
    EXPECT_EQ(Tape(), Lines{"1005"});
}

// A number wider than the tape shows its last digits.
TEST_F(Calculator, ANumberWiderThanTheTapeShowsItsEnd) {
    Open("-123456789012345678901234567890.1234");
    QCoreApplication::processEvents();
    const QScrollBar& across = *calc->RichEditTablo->horizontalScrollBar();
    EXPECT_GT(across.maximum(), 0);
    EXPECT_EQ(across.value(), across.maximum());
}

TEST_F(Calculator, DividesAndHandsTheResultBack) {
    Open();
    Digits("7");
    calc->BitBtnDev->click();
    Digits("2");
    calc->BitBtnRes->click();
    EXPECT_EQ(Tape(), (Lines{"7", "/", "2", "=", Sep("3,5")}));
    Digits("9");  // a result is not typed into
    EXPECT_EQ(Tape().back(), Sep("3,5"));
    calc->BitBtnOK->click();
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(result, Sep("3,5"));
}

TEST_F(Calculator, AnOperatorAfterAPendingOneComputesFirst) {
    Open();
    Digits("5");
    calc->BitBtnPlus->click();
    Digits("3");
    calc->BitBtnPr->click();
    EXPECT_EQ(Tape(), (Lines{"5", "+", "3", "=", "8", "*", ""}));
    Digits("2");
    calc->BitBtnRes->click();
    EXPECT_EQ(Tape().back(), "16");
}

TEST_F(Calculator, EqualsWithOneNumberOnlyColoursIt) {
    Open();
    Digits("42");
    calc->BitBtnRes->click();
    EXPECT_EQ(Tape(), Lines{"42"});
    EXPECT_EQ(calc->Lines().back().Color, calc->TypingColor);
}

TEST_F(Calculator, BackspaceOnTheLineAfterAnOperatorTakesTheOperatorToo) {
    Open();
    Digits("12");
    calc->BitBtnMinus->click();
    calc->BitBtnBS->click();
    EXPECT_EQ(Tape(), Lines{"12"});
    calc->BitBtnBS->click();
    EXPECT_EQ(Tape(), Lines{"1"});
    calc->BitBtnNeg->click();
    EXPECT_EQ(Tape(), Lines{"-1"});
    calc->BitBtnNeg->click();
    EXPECT_EQ(Tape(), Lines{"1"});
    calc->BitBtnSep->click();
    calc->BitBtnSep->click();  // a second separator is not added
    EXPECT_EQ(Tape(), Lines{Sep("1,")});
}

TEST_F(Calculator, OkOnAnEmptyLineReturnsNothingConfirmed) {
    for (const bool afterOperator : {false, true}) {
        result = "unset";
        confirmed = true;
        if (!calc.isNull()) calc->close();
        calc = new TQ519Calc;
        calc->ResultText = &result;
        calc->Confirmed = &confirmed;
        calc->FadeIn = false;
        Open();
        if (afterOperator) {
            Digits("3");
            calc->BitBtnPlus->click();
        }
        calc->BitBtnOK->click();
        EXPECT_FALSE(confirmed);
        EXPECT_EQ(result, "");
    }
}

TEST_F(Calculator, OkNormalisesTheLastLine) {
    Open(Sep("0,10"));
    calc->BitBtnOK->click();
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(result, Sep("0,1"));
}

TEST_F(Calculator, DivisionByZeroShowsTheErrorAndKeepsTheTape) {
    ScopedMessageDlg boxes;
    Open();
    Digits("5");
    calc->BitBtnDev->click();
    Digits("0");
    calc->BitBtnRes->click();
    EXPECT_EQ(boxes.Texts(), Lines{"Division by zero"});
    EXPECT_EQ(Tape(), (Lines{"5", "/", "0"}));
    calc->BitBtnPlus->click();
    EXPECT_EQ(Tape(), (Lines{"5", "/", "0"}));
    EXPECT_EQ(boxes.Texts().size(), 2u);
}

// The error box takes the release of the key that pressed "=" or an operator: the button
// does not stay in its pressed colour.
TEST_F(Calculator, NoButtonStaysPressedAfterTheErrorBox) {
    ScopedMessageDlg boxes;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Plus}) {
        Open();
        QTest::keyClick(calc, Qt::Key_Escape);
        QTest::keyClicks(calc, "5/0");
        const QString normal = calc->BitBtnRes->styleSheet() + calc->BitBtnPlus->styleSheet();
        QTest::keyPress(calc, key, key == Qt::Key_Plus ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(calc->BitBtnRes->styleSheet() + calc->BitBtnPlus->styleSheet(), normal) << key;
    }
    EXPECT_EQ(boxes.Texts(), (Lines{"Division by zero", "Division by zero"}));
}

// A line that the locale reads as no number of one meaning is never computed with, and the
// tape says so: "1,234" (where "." is the decimal separator) then "+66" and "=" computed
// nothing, and OK handed back 66; Hebrew "2,500" the same with 100. The note ends the tape: OK
// takes nothing and the calculator stays, a digit or an operator does nothing, and Backspace
// takes the note and its "=" away. OK on such a line notes it too.
TEST_F(Calculator, ALineThatHoldsNoNumberIsNotedOnTheTapeAndNeverTaken) {
    const struct {
        const char* locale;
        const char* start;
    } cases[] = {{"en_US", "1,234"}, {"he_IL", "2,500"}, {"de_DE", "1.500"}, {"C", "x5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.start);
        const SeparatorScope locale(c.locale);
        if (!calc.isNull()) calc->close();
        calc = new TQ519Calc;
        calc->ResultText = &result;
        calc->Confirmed = &confirmed;
        calc->FadeIn = false;
        confirmed = false;
        Open(c.start);
        const std::string note = std::string(c.start) + " is no number";
        QTest::keyClicks(calc, "+66");
        QTest::keyClick(calc, Qt::Key_Return);
        EXPECT_EQ(Tape(), (Lines{c.start, "+", "66", "=", note}));
        EXPECT_TRUE(calc->Lines().back().Note);
        for (const char* keys : {"5", "+", " "}) QTest::keyClicks(calc, keys);
        calc->BitBtnNeg->click();
        calc->BitBtnOK->click();
        EXPECT_EQ(Tape(), (Lines{c.start, "+", "66", "=", note}));
        EXPECT_FALSE(confirmed);
        ASSERT_FALSE(calc.isNull());
        EXPECT_TRUE(calc->isVisible());
        QTest::keyClick(calc, Qt::Key_Backspace);
        EXPECT_EQ(Tape(), (Lines{c.start, "+", "66"}));
        QTest::keyClick(calc, Qt::Key_Backspace);
        QTest::keyClick(calc, Qt::Key_Backspace);
        QTest::keyClick(calc, Qt::Key_Backspace);
        EXPECT_EQ(Tape(), Lines{c.start});
        calc->BitBtnOK->click();
        EXPECT_EQ(Tape(), (Lines{c.start, note}));
        EXPECT_FALSE(confirmed);
        EXPECT_TRUE(calc->isVisible());
    }
}

TEST_F(Calculator, Keys) {
    Open();
    QTest::keyClicks(calc, "12+3");
    EXPECT_EQ(Tape(), (Lines{"12", "+", "3"}));
    QTest::keyClick(calc, Qt::Key_Return);
    EXPECT_EQ(Tape().back(), "15");
    QTest::keyClick(calc, Qt::Key_Escape);
    EXPECT_TRUE(Tape().empty());
    QTest::keyClicks(calc, "75_");
    EXPECT_EQ(Tape(), Lines{"-75"});
    QTest::keyClick(calc, Qt::Key_Backspace);
    EXPECT_EQ(Tape(), Lines{"-7"});
    EXPECT_TRUE(calc->BitBtnBS->isEnabled());  // enabled again when the key is released
    QTest::keyClick(calc, Qt::Key_Space);      // a number being typed is not taken
    EXPECT_FALSE(confirmed);
    QTest::keyClicks(calc, "*3");
    QTest::keyClick(calc, Qt::Key_Return);
    QTest::keyClick(calc, Qt::Key_Space);  // a result is
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(result, "-21");
}

// Comma, point and the keypad's separator key all enter the user's separator, once per number,
// and Ctrl+Enter hands the decimal number back (12,5 was handed back as 125).
TEST_F(Calculator, BothSeparatorKeysEnterTheDecimalSeparator) {
    struct Case {
        char key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Case& typed : {Case{',', Qt::NoModifier}, Case{'.', Qt::NoModifier},
                              Case{'.', Qt::KeypadModifier}, Case{',', Qt::KeypadModifier}}) {
        SCOPED_TRACE(std::string(1, typed.key) + (typed.modifiers ? " (keypad)" : ""));
        confirmed = false;
        result.clear();
        QPointer<TQ519Calc> one = new TQ519Calc;
        one->ResultText = &result;
        one->Confirmed = &confirmed;
        one->FadeIn = false;
        one->show();
        QTest::keyClicks(one, "12");
        QTest::keyClick(one, typed.key, typed.modifiers);
        QTest::keyClick(one, typed.key, typed.modifiers);  // a second separator is not taken
        QTest::keyClicks(one, "5");
        QTest::keyClick(one, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_TRUE(confirmed);
        EXPECT_EQ(result, Sep("12,5"));
        if (!one.isNull()) one->close();
    }
}

// Space inside a number never takes it, in any locale: it is a group mark where the locale
// groups with a space (Polish, French; German after DIN 5008 too), and nothing elsewhere, which
// the tape leaves out as it does the apostrophe of Swiss German. In English and German the
// calculator closed at the space of "1 000+250" with 1, and the rest of the keys went into the
// amount field, which booked 1000250. Space after a result that "=" computed takes it; OK stays
// on its button and Ctrl+Enter.
TEST(CalculatorKeys, SpaceInsideANumberNeverTakesItInAnyLocale) {
    const struct {
        const char* locale;
        const char* typed;
    } cases[] = {{"en_US", "1 000+250"}, {"de_DE", "1 000+250"}, {"pl_PL", "1 000+250"},
                 {"fr_FR", "1 000+250"}, {"de_CH", "1'000+250"}, {"he_IL", "1 000 + 2 50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const SeparatorScope locale(c.locale);
        std::string result;
        bool confirmed = false;
        QPointer<TQ519Calc> one = new TQ519Calc;
        one->ResultText = &result;
        one->Confirmed = &confirmed;
        one->FadeIn = false;
        one->show();
        QTest::keyClicks(one, c.typed);
        EXPECT_FALSE(confirmed);
        ASSERT_FALSE(one.isNull());
        QTest::keyClick(one, Qt::Key_Return);
        std::vector<std::string> tape;
        for (const TQ519Calc::TLine& line : one->Lines()) tape.push_back(line.Text);
        EXPECT_EQ(tape, (Lines{"1000", "+", "250", "=", "1250"}));
        QTest::keyClick(one, Qt::Key_Space);
        EXPECT_TRUE(confirmed);
        EXPECT_EQ(result, "1250");
        if (!one.isNull()) one->close();
    }
}

// The decimal key shows the mark that it types, the locale's ("," stood on it where the mark is
// "."), and so does the tape.
TEST(CalculatorKeys, TheDecimalKeyShowsTheLocalesMark) {
    for (const char* name :
         {"he_IL", "fa_IR", "ar_EG", "de_CH", "en_IN", "en_US", "de_DE", "fr_FR", "pl_PL"}) {
        SCOPED_TRACE(name);
        const SeparatorScope locale(name);
        QPointer<TQ519Calc> one = new TQ519Calc;
        one->FadeIn = false;
        one->show();
        const QString mark(QChar::fromLatin1(DecimalSeparator()));
        EXPECT_EQ(one->BitBtnSep->text(), mark);
        one->BitBtnDigits[1]->click();
        one->BitBtnSep->click();
        one->BitBtnDigits[5]->click();
        EXPECT_EQ(ToQString(one->Lines().back().Text), u'1' + mark + u'5');
        if (!one.isNull()) one->close();
    }
}

// The digit keys of a Persian or Arabic keyboard type the locale's own digits, and its decimal
// key its own mark: they are the digits and the separator (they did nothing). The Arabic and the
// Persian digits are digits in every locale (they were refused in each other's).
TEST_F(Calculator, TheLocalesOwnDigitKeysTypeTheDigits) {
    const struct {
        const char* locale;
        const char16_t* keys;
    } cases[] = {{"fa_IR", u"\u06F1\u06F2\u066B\u06F5+\u06F3"},
                 {"ar_EG", u"\u0661\u0662\u066B\u0665+\u0663"},
                 {"fa_IR", u"\u0661\u0662\u066B\u0665+\u0663"},
                 {"ar_EG", u"\u06F1\u06F2\u066B\u06F5+\u06F3"},
                 {"en_US", u"\u0661\u0662\u066B\u06F5+\u06F3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const SeparatorScope locale(c.locale);
        Open();
        QTest::keyClick(calc, Qt::Key_Escape);
        for (const QChar key : QString::fromUtf16(c.keys)) Key(key);
        QTest::keyClick(calc, Qt::Key_Return);
        EXPECT_EQ(Tape(), (Lines{"12.5", "+", "3", "=", "15.5"}));
    }
}

// The calculator as ShowCalculator opens it over the active window, its keys and clicks typed
// with the event loop running (TypeKeys): what it handed back, its tape when it closed or when
// the keys had been typed, and whether the keys left it open (it is closed then, handing back
// nothing).
class TypedCalculator : public Calculator {
protected:
    TypedCalculator() {
        opener.show();
        opener.activateWindow();
    }
    struct TTyped {
        std::string result;
        Lines tape;
        bool open = false;
    };
    TTyped Type(std::vector<TTypedKey> keys, const std::string& start = "") {
        TTyped typed;
        QTimer::singleShot(0, &opener, [&] {
            const QPointer<TQ519Calc> shown =
                qobject_cast<TQ519Calc*>(QApplication::activeModalWidget());
            if (shown.isNull()) return ADD_FAILURE() << "no calculator";
            QObject::connect(shown, &QDialog::finished, &opener, [&, shown] {
                for (const TQ519Calc::TLine& line : shown->Lines()) typed.tape.push_back(line.Text);
            });
            TypeKeys(std::move(keys));
            if (shown.isNull() || !shown->isVisible()) return;
            typed.open = true;
            shown->close();
        });
        typed.result = ShowCalculator(start, 0, 0);
        return typed;
    }
    static std::vector<TTypedKey> Then(std::vector<TTypedKey> keys,
                                       std::initializer_list<TTypedKey> more) {
        keys.insert(keys.end(), more);
        return keys;
    }
    static TTypedKey Paste() { return {Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier}; }
    static TTypedKey CtrlEnter() { return KeyOf(Qt::Key_Return, Qt::ControlModifier); }

    QWidget opener;
};

// OK and Ctrl+Enter on a sum still waiting ("1000", "+", "250") work it out as "=" does and hand
// back its result: they handed back the last number alone (250, and "2000+500" gave 500), which
// the amount booked, and no line of the tape said so. Space takes only a result that "=" worked
// out: on the waiting sum it takes nothing and the calculator stays. Persian digits alike.
TEST_F(TypedCalculator, OkAndCtrlEnterWorkOutAWaitingSumAndSpaceTakesOnlyAResult) {
    const struct {
        const char* locale;
        const char16_t* sum;
        Lines waiting;
        const char* worked;
    } sums[] = {{"en_US", u"1000+250", {"1000", "+", "250"}, "1250"},
                {"de_DE", u"2000+500", {"2000", "+", "500"}, "2500"},
                {"fa_IR", u"\u06F1\u06F0\u06F0\u06F0+\u06F2\u06F5\u06F0", {"1000", "+", "250"},
                 "1250"},
                {"en_US", u"7/2*4", {"7", "/", "2", "=", "3.5", "*", "4"}, "14"}};
    const struct {
        const char* name;
        std::vector<TTypedKey> keys;
        bool takes;  // else the calculator stays with the sum waiting
    } takes[] = {{"OK", {ClickOn("BitBtnOK")}, true},
                 {"Ctrl+Enter", {CtrlEnter()}, true},
                 {"Space", {KeyOf(Qt::Key_Space)}, false},
                 {"Enter, Space", {KeyOf(Qt::Key_Return), KeyOf(Qt::Key_Space)}, true}};
    for (const auto& sum : sums) {
        const SeparatorScope locale(sum.locale);
        for (const auto& take : takes) {
            SCOPED_TRACE(std::string(sum.locale) + " " + take.name);
            std::vector<TTypedKey> keys = KeysOf(QString::fromUtf16(sum.sum));
            keys.insert(keys.end(), take.keys.begin(), take.keys.end());
            const TTyped typed = Type(keys);
            Lines worked = sum.waiting;
            worked.insert(worked.end(), {"=", sum.worked});
            EXPECT_EQ(typed.tape, take.takes ? worked : sum.waiting);
            EXPECT_EQ(typed.open, !take.takes);
            EXPECT_EQ(typed.result, take.takes ? sum.worked : "");
        }
    }
}

// A waiting sum that cannot be worked out is never handed back: OK and Ctrl+Enter on a line
// that holds no number of one meaning say so on the tape, on a division by zero the decimal
// type's error is shown, and the calculator stays open, handing back nothing.
TEST_F(TypedCalculator, OkOnASumThatCannotBeWorkedOutSaysSoAndStays) {
    const SeparatorScope locale("en_US");
    for (const TTypedKey& ok : {ClickOn("BitBtnOK"), CtrlEnter()}) {
        SCOPED_TRACE(ok.Click != nullptr ? "OK" : "Ctrl+Enter");
        const ScopedMessageDlg boxes;
        TTyped typed = Type(Then(KeysOf(QStringLiteral("+66")), {ok}), "1,234");
        EXPECT_EQ(typed.tape, (Lines{"1,234", "+", "66", "=", "1,234 is no number"}));
        EXPECT_TRUE(typed.open);
        EXPECT_EQ(typed.result, "1,234");  // the start text, as the calculator left unconfirmed
        typed = Type(Then(KeysOf(QStringLiteral("5/0")), {ok}));
        EXPECT_EQ(typed.tape, (Lines{"5", "/", "0"}));
        EXPECT_TRUE(typed.open);
        EXPECT_EQ(typed.result, "");
        EXPECT_EQ(boxes.Texts(), Lines{"Division by zero"});
    }
}

// Ctrl+V puts in the number on the clipboard as a paste into an amount reads it, by the same
// reader (it did nothing, without a word): each locale's own grouping, the forms pasted for its
// mark, and both separators; OK then hands it back. What no amount takes is refused with a box
// saying why, as the amount refuses it, and the calculator stays, its tape as it was.
TEST_F(TypedCalculator, CtrlVPutsInTheNumberThatAnAmountTakesFromAPaste) {
    const std::string refusal = "The clipboard holds no number.";
    const auto paste = [&](const char* locale, const QString& pasted, const char* meant,
                           const std::string& refused) {
        SCOPED_TRACE(std::string(locale) + " \"" + ToStdString(pasted) + "\"");
        const SeparatorScope scope(locale);
        QApplication::clipboard()->setText(pasted);
        const ScopedMessageDlg boxes;
        if (meant == nullptr) {
            const TTyped typed = Type({Paste()});
            EXPECT_TRUE(typed.open);
            EXPECT_EQ(typed.tape, Lines{});
            EXPECT_EQ(boxes.Texts(), Lines{refused});
            return;
        }
        const TTyped typed = Type({Paste(), CtrlEnter()});
        EXPECT_FALSE(typed.open);
        EXPECT_TRUE(IsValueMeant(typed.result, meant)) << typed.result;
        EXPECT_EQ(typed.tape, Lines{typed.result});
        EXPECT_TRUE(boxes.Texts().empty());
    };
    for (const TLocalePaste& pasted : kLocalePastes)
        paste(pasted.locale, QString::fromUtf8(pasted.pasted), pasted.meant,
              pasted.meant == nullptr ? ExpectedRefusal(pasted, refusal) : "");
    for (const char separator : {'.', ','})
        for (const TPastedNumber& number : kPastedNumbers)
            paste(separator == '.' ? "en_US" : "de_DE",
                  QString::fromLatin1(number.pasted) + u'\n', number.Meant(separator),
                  refusal + "\nIn " + Quoted(number.pasted) + ", " +
                      Quoted(std::string(1, separator)) + " is not understood.");
    for (const char* empty : {"", " \n", "-"})
        paste("en_US", QString::fromLatin1(empty), nullptr, refusal);
    paste("fa_IR", QStringLiteral("\u06F1\u06F2\u06F5\u06F0"), "1250", "");
    paste("en_US", QStringLiteral("\u22125"), "-5", "");
}

// The pasted number takes the place of the number being entered: the empty line after an
// operator (the sum is then worked out by OK) or the number typed so far. Where the tape ends
// with a result or a note no number is entered: a box says so and the tape stays.
TEST_F(TypedCalculator, APastedNumberTakesThePlaceOfTheNumberBeingEntered) {
    const SeparatorScope locale("en_US");
    const std::string nowhere =
        "A pasted number goes where a number is typed: after an operator, or on a tape cleared "
        "with C.";
    const struct {
        const char* start;
        const char* keys;  // before the paste of "250"
        Lines tape;        // after it
        bool refused;
    } cases[] = {{"1000", "+", {"1000", "+", "250"}, false},
                 {"", "12", {"250"}, false},
                 {"0", "", {"250"}, false},
                 {"", "5+3\r", {"5", "+", "3", "=", "8"}, true},
                 {"1,234", "+66\r", {"1,234", "+", "66", "=", "1,234 is no number"}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.keys);
        QApplication::clipboard()->setText(QStringLiteral("250"));
        const ScopedMessageDlg boxes;
        std::vector<TTypedKey> keys;
        for (const char key : std::string(c.keys))
            keys.push_back(key == '\r' ? KeyOf(Qt::Key_Return) : KeysOf(QString(QChar(key)))[0]);
        keys.push_back(Paste());
        const TTyped typed = Type(keys, c.start);
        EXPECT_EQ(typed.tape, c.tape);
        EXPECT_EQ(boxes.Texts(), c.refused ? Lines{nowhere} : Lines{});
    }
    QApplication::clipboard()->setText(QStringLiteral("250"));
    const TTyped typed = Type(Then(KeysOf(QStringLiteral("1000+")), {Paste(), ClickOn("BitBtnOK")}));
    EXPECT_EQ(typed.result, "1250");
}

// The operator keys of the Persian keypad layout ("−" U+2212, "×" U+00D7, "÷" U+00F7, each with
// the keypad modifier as the layout gives them) are the calculator's "-", "*" and "/" (they did
// nothing), with Persian digits and ASCII ones.
TEST_F(TypedCalculator, ThePersianKeypadsOperatorsAreTheOperators) {
    const SeparatorScope locale("fa_IR");
    const struct {
        const char16_t* keys;
        const char* worked;
    } cases[] = {{u"\u06F1\u06F2\u00D7\u06F3", "36"},
                 {u"12\u00F74", "3"},
                 {u"\u06F1\u06F2\u2212\u06F5", "7"},
                 {u"5\u22122\u00D73", "9"}};
    for (const auto& c : cases) {
        std::vector<TTypedKey> keys = KeysOf(QString::fromUtf16(c.keys));
        for (TTypedKey& key : keys)
            if (key.Text[0].unicode() > 0x7F && !key.Text[0].isDigit())
                key.Modifiers = Qt::KeypadModifier;
        const TTyped typed = Type(Then(keys, {CtrlEnter()}));
        EXPECT_EQ(typed.result, c.worked) << ToStdString(QString::fromUtf16(c.keys));
    }
}

}  // namespace
