// The value field of the dialogs that take an amount: the calculator it opens starts with the
// number that OK takes, a key that no amount holds opens the calculator or is refused with a
// tip, and the locale's own digit keys type digits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>
#include <optional>

#include "algorithms/Formq519calc.h"
#include "algorithms/ValueFields.h"
#include "common/FakeShellServices.h"
#include "common/PastedNumbers.h"
#include "common/PastedText.h"
#include "common/ScopedMessageDlg.h"
#include "common/TestFolders.h"
#include "decimal/SeparatorScope.h"
#include "platform/Text.h"

namespace {

constexpr const char* kIncorrect = "Incorrect number !";
using Lines = std::vector<std::string>;

std::string TwoReadings(const std::string& text, const std::string& thousands,
                        const std::string& decimals) {
    return Quoted(text) + " can be read as " + thousands + " or as " + decimals +
           ": type the one you mean.";
}

// A dialog with one value field, whose button opens the calculator as the dialogs' do.
class ValueField : public ::testing::Test {
protected:
    ValueField() {
        shell.state.LangPath = folders.DataPath() + "LangEN/";
        controls = NewValueControls(dialog, "EditValue", TValueKinds::ConstantOnly,
                                    [] { return std::string(kIncorrect); });
        auto* layout = new QVBoxLayout(&dialog);
        layout->addLayout(controls.Row);
        QObject::connect(controls.Calc, &QPushButton::clicked, &dialog,
                         [this] { CalculateIntoField(Field(), kIncorrect, &dialog); });
        dialog.show();
    }

    QLineEdit& Field() { return *controls.Field; }

    // Runs the step; a calculator that it opens is read (`Opened`: its tape) and left with OK.
    template <typename Step>
    void ReadingTheCalculator(Step step) {
        opened.reset();
        QTimer::singleShot(0, &dialog, [this] {
            auto* calc = qobject_cast<TQ519Calc*>(QApplication::activeModalWidget());
            if (calc == nullptr) return;
            opened.emplace();
            for (const TQ519Calc::TLine& line : calc->Lines()) opened->push_back(line.Text);
            calc->BitBtnOKClick();
        });
        step();
        QCoreApplication::processEvents();
    }

    TestFolders folders;
    FakeShellServices shell{folders.UsersDataPath()};
    QDialog dialog;
    TValueControls controls;
    std::optional<Lines> opened;
};

// The calculator starts with the number that OK takes from the field, in its own form: a number
// typed with two meanings asks the question of OK before it opens ("1.500" typed under German
// opened the calculator on 1,5, which was booked; English "1,234" on 1,234, which it could not
// compute with; Hebrew "2,500" on "2,5"), and a text OK refuses is refused there ("1 23" under
// Polish went through as 123), the field keeping its text. A paste, a stored reading and
// thousands keep their value and their zeros.
TEST_F(ValueField, TheCalculatorStartsWithTheNumberThatOkTakes) {
    enum THow { Typed, Pasted, Set };
    const struct {
        const char* locale;
        THow how;
        const char* text;
        const char* start;  // null: refused with `refusal`, no calculator
        std::string refusal = {};
    } cases[] = {
        {"de_DE", Typed, "1.500", nullptr, TwoReadings("1.500", "1500", "1,500")},
        {"en_US", Typed, "1,234", nullptr, TwoReadings("1,234", "1234", "1.234")},
        {"pl_PL", Typed, "1.500", nullptr, TwoReadings("1.500", "1500", "1,500")},
        {"he_IL", Typed, "2,500", nullptr, TwoReadings("2,500", "2500", "2.500")},
        {"pl_PL", Typed, "1 23", nullptr,
         std::string(kIncorrect) + "\nIn " + Quoted("1 23") +
             ", the space U+0020 stands where no group of digits ends."},
        {"en_US", Typed, "-", nullptr, kIncorrect},
        {"de_DE", Pasted, "1.500", "1500"},
        {"he_IL", Pasted, "2,500", "2500"},
        {"fa_IR", Pasted, "\u200F1,234.50\u200F", "1234.5"},
        {"de_DE", Set, "358.905", "358,905"},
        {"de_DE", Typed, "12,50", "12,5"},
        {"he_IL", Typed, "2500.00", "2500"},
        {"fr_FR", Typed, "1 234,5", "1234,5"},
        {"en_US", Set, "", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " \"" + c.text + "\"");
        const SeparatorScope locale(c.locale);
        const QString text = QString::fromUtf8(c.text);
        Field().setText(QStringLiteral("0"));
        if (c.how == Typed) TypeReplacing(&Field(), text);
        if (c.how == Pasted) PasteInto(Field(), text);
        if (c.how == Set) Field().setText(text);
        const QString before = Field().text();
        const ScopedMessageDlg boxes;
        ReadingTheCalculator([this] { controls.Calc->click(); });
        if (c.start == nullptr) {
            EXPECT_FALSE(opened.has_value());
            EXPECT_EQ(boxes.Texts(), Lines{c.refusal});
            EXPECT_EQ(Field().text(), before);
            continue;
        }
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(opened, Lines{c.start});
        EXPECT_EQ(ToStdString(Field().text()), c.start);
    }
}

// A key that no amount holds is never dropped without a word: an operator opens the calculator
// with the field's number and that operator (the "+" of "1000+250" was dropped and 1000250
// booked), "-" only where it cannot be the sign; any other character is refused with a tip
// that names it, the field keeping its text. A number of two meanings asks its question first.
TEST_F(ValueField, AKeyNoAmountHoldsOpensTheCalculatorOrIsRefusedWithATip) {
    const struct {
        const char* locale;
        const char* typed;      // into the emptied field, the last key the one tried
        Lines tape;             // the calculator opened; empty: none
        const char* field;      // the field's text then
        std::string said = {};  // the tip, or the message of a box
    } cases[] = {
        {"en_US", "1000+", {"1000", "+", ""}, "1000"},
        {"de_DE", "12,5*", {"12,5", "*", ""}, "12,5"},
        {"en_US", "12/", {"12", "/", ""}, "12"},
        {"en_US", "12-", {"12", "-", ""}, "12"},
        {"en_US", "12=", {"12"}, "12"},
        {"en_US", "-", {}, "-"},
        {"en_US", "--5", {}, "-5"},
        {"en_US",
         "12a",
         {},
         "12",
         std::string(kIncorrect) + "\nIn " + Quoted("12a") + ", " + Quoted("a") +
             " is not understood."},
        {"en_US",
         "1 ",
         {},
         "1",
         std::string(kIncorrect) + "\nIn " + Quoted("1 ") +
             ", the space U+0020 is not understood."},
        {"pl_PL", "1 000", {}, "1 000"},
        {"en_US", "1,234+", {}, "1,234", TwoReadings("1,234", "1234", "1.234")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " \"" + c.typed + "\"");
        const SeparatorScope locale(c.locale);
        Field().clear();
        QToolTip::showText(QPoint(), QStringLiteral("no tip"), &Field());
        const ScopedMessageDlg boxes;
        ReadingTheCalculator([&] { QTest::keyClicks(&Field(), QString::fromLatin1(c.typed)); });
        EXPECT_EQ(opened.value_or(Lines{}), c.tape);
        if (!c.tape.empty()) continue;  // the calculator's OK took its tape's last number
        EXPECT_EQ(ToStdString(Field().text()), c.field);
        const bool tip = !c.said.empty() && !c.said.starts_with("\"");
        EXPECT_EQ(ToStdString(QToolTip::text()), tip ? c.said : "no tip");
        EXPECT_EQ(boxes.Texts(), !c.said.empty() && !tip ? Lines{c.said} : Lines{});
    }
    // The sign typed at the "0" the field opens with takes its place.
    for (const int caret : {0, 1}) {
        Field().setText(QStringLiteral("0"));
        Field().setCursorPosition(caret);
        QTest::keyClicks(&Field(), QStringLiteral("-5"));
        EXPECT_EQ(Field().text(), QStringLiteral("-5")) << caret;
    }
}

// The digit keys of a Persian or Arabic keyboard, and its decimal key, type the digits and the
// decimal separator (an amount field ignored them without a word), the Arabic and the Persian
// ones in every locale.
TEST_F(ValueField, TheLocalesOwnDigitKeysTypeTheDigits) {
    const struct {
        const char* locale;
        const char16_t* keys;
        const char* field;
    } cases[] = {{"fa_IR", u"\u06F1\u06F2\u06F3\u06F4\u066B\u06F5", "1234.5"},
                 {"fa_IR", u"\u06F1\u066C\u06F2\u06F3\u06F4", "1\u066C234"},
                 {"ar_EG", u"-\u0661\u0662\u0663", "-123"},
                 {"fa_IR", u"\u0661\u0662\u066C\u0665\u0660\u0660", "12\u066C500"},
                 {"ar_EG", u"\u06F1\u06F2\u066B\u06F5", "12.5"},
                 {"de_DE", u"\u0661\u0662\u066B\u06F5", "12,5"},
                 {"en_US", u"12", "12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const SeparatorScope locale(c.locale);
        Field().setText(QStringLiteral("0"));
        Field().setCursorPosition(1);
        for (const QChar key : QString::fromUtf16(c.keys))
            QTest::sendKeyEvent(QTest::Click, &Field(), static_cast<Qt::Key>(key.unicode()),
                                QString(key), Qt::NoModifier);
        EXPECT_EQ(ToStdString(Field().text()), c.field);
    }
}

// The operator keys of the Persian keypad layout ("−" U+2212, "×" U+00D7, "÷" U+00F7) open the
// calculator as "-", "*" and "/" do (they were refused with a tip), and "−" is the sign where a
// "-" is one: at the start, and in place of the "0" the field opens with.
TEST_F(ValueField, ThePersianKeypadsOperatorsAreTheAmountsOperators) {
    const SeparatorScope locale("fa_IR");
    const struct {
        const char16_t* keys;  // into the field holding "0", the caret after it
        Lines tape;            // the calculator opened; empty: none
        const char* field;     // else the field's text
    } cases[] = {{u"\u06F1\u06F2\u00D7", {"12", "*", ""}, nullptr},
                 {u"12\u00F7", {"12", "/", ""}, nullptr},
                 {u"\u06F1\u06F2\u2212", {"12", "-", ""}, nullptr},
                 {u"\u2212\u06F5", {}, "-5"},
                 {u"\u2212\u2212\u06F5", {}, "-5"},
                 {u"\u2212", {}, "-"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ToStdString(QString::fromUtf16(c.keys)));
        Field().setText(QStringLiteral("0"));
        Field().setCursorPosition(1);
        QToolTip::showText(QPoint(), QStringLiteral("no tip"), &Field());
        const ScopedMessageDlg boxes;
        ReadingTheCalculator([&] {
            for (const QChar key : QString::fromUtf16(c.keys))
                QTest::sendKeyEvent(QTest::Click, &Field(), static_cast<Qt::Key>(key.unicode()),
                                    QString(key),
                                    key.isDigit() ? Qt::NoModifier : Qt::KeypadModifier);
        });
        EXPECT_EQ(opened.value_or(Lines{}), c.tape);
        if (c.field != nullptr) {
            EXPECT_EQ(ToStdString(Field().text()), c.field);
            EXPECT_EQ(ToStdString(QToolTip::text()), "no tip");
        }
        EXPECT_TRUE(boxes.Texts().empty());
    }
}

// While the calculator is open, the dialog beneath it takes no input, as beneath a modal window:
// a click on its button does nothing, a key typed into it goes to the calculator, never into the
// field, and the dialog activated has the calculator come back over it; once the calculator has
// closed, the dialog takes its input again.
TEST_F(ValueField, WhileTheCalculatorIsOpenTheDialogBeneathTakesNoInput) {
    const SeparatorScope locale("en_US");
    auto* beneath = new QPushButton(QStringLiteral("Beneath"), &dialog);
    dialog.layout()->addWidget(beneath);
    int clicks = 0;
    QObject::connect(beneath, &QPushButton::clicked, [&clicks] { ++clicks; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWindow* window = dialog.windowHandle();
    const QPoint button = beneath->mapTo(&dialog, beneath->rect().center());
    Field().setText(QStringLiteral("7"));
    Lines tape;
    QTimer::singleShot(0, &dialog, [&] {
        auto* calc = qobject_cast<TQ519Calc*>(QApplication::activeModalWidget());
        ASSERT_NE(calc, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {}, button);
        qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
        qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_2, Qt::NoModifier,
                          QStringLiteral("2"));
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(ToStdString(Field().text()), "7");
        // The dialog raised (a click on it, as the desktop takes it) has the calculator raised
        // again with the focus.
        dialog.activateWindow();
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), calc);
        for (const TQ519Calc::TLine& line : calc->Lines()) tape.push_back(line.Text);
        calc->BitBtnOKClick();
    });
    controls.Calc->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(tape, Lines{"72"});
    EXPECT_EQ(ToStdString(Field().text()), "72");
    QTest::mouseClick(window, Qt::LeftButton, {}, button);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
