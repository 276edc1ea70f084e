// The manual event dialog on a running budget: the value carried per mode in both decimal
// separators, the proposed dates, the number of an event kept on its day, the value field's keys
// and check, OK's enabling, one transaction per OK, and the transactions applied, undone and
// redone by the journal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "PayDialogs.h"
#include "RecordedHelp.h"
#include "common/BudgetDump.h"
#include "common/FailingKind.h"
#include "common/PastedNumbers.h"
#include "common/PastedText.h"
#include "common/ScopedMessageDlg.h"
#include "common/TextsFit.h"
#include "common/TypedDates.h"
#include "common/TypedKeys.h"
#include "decimal/SeparatorScope.h"
#include "pays/U_changemanualevent.h"
#include "platform/Text.h"
#include "shell/DateField.h"

namespace {

class ManualEvent : public PayDialogs {
protected:
    // The dialog in the mode on the current row, shown (not modal).
    TfChangeManualEvent* Open(int mode, const TManualEvent& row = {}) {
        dialog = new TfChangeManualEvent(nullptr, mode);
        dialog->IDPay = kPay;
        dialog->PayName = "Flat";
        dialog->CurrentRow = row;
        dialog->show();
        return dialog;
    }
    void Ok() {
        dialog->BitBtnOK->click();
        FreeClosed();
    }
    // A new payment shown with the caret in its empty amount, its window the active one, as a
    // user who begins to type finds it.
    void OpenPaymentToType() {
        Open(kPayAddPayment, {Day(5, 3), "", "", 0});
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        dialog->EditValue->setFocus();
        dialog->EditValue->clear();
    }
    // The keys of `sum` typed into the calculator, then Enter (worked out), Space (the result
    // taken) and Enter (booked in the dialog).
    static std::vector<TTypedKey> SumTakenAndBooked(const QString& sum) {
        std::vector<TTypedKey> keys = KeysOf(sum);
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Return})
            keys.push_back(KeyOf(key));
        return keys;
    }
    // The dialog closed having booked a payment of 1250, which is undone again.
    void ExpectBooked1250() {
        FreeClosed();
        ASSERT_TRUE(dialog.isNull()) << ToStdString(dialog->EditValue->text());
        EXPECT_EQ(Events(), std::vector<std::string>{"PY 3 1250  1"});
        ASSERT_TRUE(Undo(Newest()));
    }
    // The pay's events (it has no auto charges): "type day value description number", "," for the separator.
    static std::vector<std::string> Events() {
        std::vector<std::string> rows;
        for (TBudgetTable events(tbl::PayHistory, false,
                                 Where(fld::ID) == kPay);
             !events.Eof(); events.Next()) {
            const std::string type = events.FieldByName(fld::TypeEvent).AsString();
            const char* column = type == "CN" ? fld::Counter : type == "CH" ? fld::Charge : fld::Payment;
            std::string row = type + " " +
                              std::to_string(DecodeDate(events.FieldByName(fld::DateEvent).AsDateTime()).day) +
                              " " + events.FieldByName(column).AsString() + " " +
                              events.FieldByName(fld::Descript).AsString() + " " +
                              std::to_string(events.FieldByName(fld::NManOper).AsInteger());
            for (char& c : row)
                if (c == DecimalSeparator()) c = ',';
            rows.push_back(row);
        }
        return rows;
    }

    // OK on the open dialog of an added event books one event with the value meant (rounded
    // to cents but for a counter reading, as `mode` books it); the booking is undone again.
    void ExpectBookedAndUndo(int mode, const char* meant) {
        Ok();
        ASSERT_TRUE(dialog.isNull());
        const std::vector<std::string> events = Events();
        ASSERT_EQ(events.size(), 1u);
        const std::string value = events[0].substr(5, events[0].find(' ', 5) - 5);
        EXPECT_TRUE(IsValueMeant(value, meant, mode == kPayAddCounter ? -1 : 2)) << value;
        ASSERT_TRUE(Undo(Newest()));
    }

    QPointer<TfChangeManualEvent> dialog;
    const TDateTime today = Today();
};

TEST_F(ManualEvent, TheValueIsRoundedToTwoDecimalsInEveryModeButACounterReading) {
    AddManual(kPay, Day(5, 3), "CN", "1", 1);
    const struct {
        int mode;
        const char* typed;
        const char* carried;  // "," for the separator
    } cases[] = {
        {kPayAddManualCharge, "12,345", "CH 3 12,35 fee 2"},
        {kPayAddCounter, "12,345", "CN 3 12,345 fee 3"},
        {kPayAddCounter, "007", "CN 3 007 fee 4"},
        {kPayAddPayment, "-0,005", "PY 3 -0,01 fee 5"},
        {kPayAddPayment, "5,10", "PY 3 5,1 fee 6"},
    };
    for (const auto& c : cases) {
        Open(c.mode, {Day(5, 3), "", "", 0});
        dialog->EditValue->setText(ToQString(Decimal(c.typed)));
        dialog->EditDescript->setText(QStringLiteral("fee"));
        Ok();
        ASSERT_TRUE(dialog.isNull());
        const std::vector<std::string> events = Events();
        EXPECT_NE(std::find(events.begin(), events.end(), c.carried), events.end()) << c.carried;
    }
    EXPECT_TRUE(shell.fatalTexts.empty());
}

// A changed counter reading keeps its text as typed, whichever separator it was typed with:
// changing only the description of a reading of three decimals leaves the reading as it was.
TEST_F(ManualEvent, AChangedCounterReadingKeepsItsTextAsTyped) {
    const struct {
        const char* stored;   // the reading before the change
        const char* typed;    // what the value field holds at OK (null: left as it was)
        const char* carried;  // the reading after the change, as stored
    } cases[] = {
        {"358,905", nullptr, "358,905"},
        {"358.905", nullptr, "358.905"},
        {"1", "12,345", "12,345"},
        {"1", "12.345", "12.345"},
        {"1", "0012,5000", "0012,5000"},
    };
    int day = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored + std::string(" ") + (c.typed ? c.typed : "-"));
        const TDateTime date = Day(12, ++day);
        AddManual(kPay, date, "CN", c.stored, 1);
        Open(kPayChangeCounter, {date, c.stored, "", 1});
        if (c.typed) dialog->EditValue->setText(QString::fromLatin1(c.typed));
        dialog->EditDescript->setText(QStringLiteral("water"));
        Ok();
        ASSERT_TRUE(dialog.isNull());
        std::vector<std::string> rows;
        for (TBudgetTable events(tbl::PayHistory, false,
                                 Where(fld::ID) == kPay && Where(fld::DateEvent) == date);
             !events.Eof(); events.Next())
            rows.push_back(events.FieldByName(fld::Counter).AsString() + " " +
                           events.FieldByName(fld::Descript).AsString());
        EXPECT_EQ(rows, std::vector<std::string>{c.carried + std::string(" water")});
    }
    EXPECT_TRUE(shell.fatalTexts.empty());
}

TEST_F(ManualEvent, AnAdditionProposesTheCurrentRowsDayOrTodayOnAnEmptyHistory) {
    // current row's day -> proposed day
    const struct {
        TDateTime row, proposed;
    } cases[] = {{0, Today()}, {999, Today()}, {Day(5, 3), Day(5, 3)}};
    for (const auto& c : cases) {
        Open(kPayAddPayment, {c.row, "", "", 0});
        EXPECT_EQ(FromQDate(dialog->DTPickerDateEvent->date()), c.proposed);
        EXPECT_EQ(dialog->EditValue->text(), QStringLiteral("0"));
        EXPECT_FALSE(dialog->BitBtnOK->isEnabled());
        EXPECT_EQ(ToStdString(dialog->LabelFor->text()), "to the pay 'Flat'");
        dialog->BtnExit->click();
        FreeClosed();
    }
    EXPECT_EQ(Newest(), 0);
}

TEST_F(ManualEvent, AChangeOpensWithOkEnabledUnlessTheFieldsKeepTheirTexts) {
    // old value, old description -> OK enabled at the opening
    const struct {
        const char* value;
        const char* descript;
        bool enabled;
    } cases[] = {{"0", "", false}, {"5", "", true}, {"0", "rent", true}};
    for (const auto& c : cases) {
        Open(kPayChangeManualCharge, {Day(5, 3), c.value, c.descript, 1});
        EXPECT_EQ(dialog->BitBtnOK->isEnabled(), c.enabled) << c.value << c.descript;
        dialog->close();
        FreeClosed();
    }
}

TEST_F(ManualEvent, AChangeKeepsTheEventsNumberOnItsDayAndNumbersItAnewOnAnother) {
    AddManual(kPay, Day(5, 3), "CH", "10", 1);
    AddManual(kPay, Day(5, 3), "CH", "20", 2);
    AddManual(kPay, Day(5, 7), "CH", "30", 1);
    // the new day -> I2 written, the event afterwards
    const struct {
        TDateTime day;
        int i2;
        const char* event;
    } cases[] = {{Day(5, 3), 2, "CH 3 25 moved 2"}, {Day(5, 7), -1, "CH 7 25 moved 2"}};
    for (const auto& c : cases) {
        const std::vector<std::string> before = Events();
        Open(kPayChangeManualCharge, {Day(5, 3), "20", "", 2});
        // Another day and back again counts as the same day.
        dialog->DTPickerDateEvent->setDate(ToQDate(Day(5, 9)));
        dialog->DTPickerDateEvent->setDate(ToQDate(c.day));
        dialog->EditValue->setText(QStringLiteral("25"));
        dialog->EditDescript->setText(QStringLiteral("moved"));
        Ok();
        const int n = Newest();
        TTransReader parts(n);
        EXPECT_EQ(parts.Int(1), kPayChangeManualCharge);
        EXPECT_EQ(parts.Int(3), 2);
        EXPECT_EQ(parts.Text(3), "20");
        EXPECT_EQ(parts.Date(2), Day(5, 3));
        // The applier numbers a moved event and writes its number into I2.
        EXPECT_EQ(parts.Int(2), c.i2 == -1 ? 2 : c.i2);
        const std::vector<std::string> events = Events();
        EXPECT_NE(std::find(events.begin(), events.end(), c.event), events.end()) << c.event;
        ASSERT_TRUE(Undo(n));
        EXPECT_EQ(Events(), before);
        PurgeUndoneTransactions();
    }
}

// A number text with "D" for the user's decimal separator and "G" for the other one, which
// groups the thousands.
std::string Grouped(std::string text) {
    const char decimal = DecimalSeparator();
    for (char& c : text)
        if (c == 'D' || c == 'G') c = (c == 'D') == (decimal == ',') ? ',' : '.';
    return text;
}

// The refusal of the keys typed: the dialog's message, and for a group left unfinished the
// group mark named as standing where no group ends.
std::string UnfinishedRefusal(const std::string& keys) {
    if (keys.find('G') == std::string::npos) return "Incorrect number !";
    return "Incorrect number !\nIn " + Quoted(Grouped(keys)) + ", " + Quoted(Grouped("G")) +
           " stands where no group of digits ends.";
}

// The keys of a number reach the value field; a key that would leave neither a number nor the
// beginning of a grouped one does nothing, and no message comes up: a second decimal separator
// ("12,5,": the field was emptied, and Enter booked an empty reading), a separator after one
// ("1,," then "5" booked 5), a group separator after decimals.
TEST_F(ManualEvent, TheValueFieldTakesOnlyTheKeysOfANumber) {
    ScopedMessageDlg ok;
    Open(kPayAddManualCharge);
    // keys typed -> the field's text
    const std::pair<const char*, const char*> cases[] = {
        {"45a", "45"},  // refused with a tip
        {"-7", "-7"},
        {"--7", "-7"},
        {"12G5", "12G5"},  // one separator of either kind is the decimal one
        {"1G234D56", "1234D56"},
        {"-1G234G567D8", "-1234567D8"},
        {"1G234G56", "1G234G56"},  // the last group still being typed
        {"12D5D", "12D5"},
        {"12D5D3", "12D53"},
        {"1DD5", "1D5"},
        {"1G2G", "1G2"},
        {"1G23D4", "1G234"},
        {"1D234G5", "1D2345"},
        {"-", "-"},
        {"D", "D"},
    };
    for (const auto& [keys, text] : cases) {
        SCOPED_TRACE(Grouped(keys));
        dialog->EditValue->clear();
        QTest::keyClicks(dialog->EditValue, QString::fromLatin1(Grouped(keys)));
        EXPECT_EQ(ToStdString(dialog->EditValue->text()), Grouped(text));
    }
    dialog->EditValue->clear();
    QTest::keyClicks(dialog->EditValue, QString(60, u'9'));
    EXPECT_EQ(dialog->EditValue->text(), QString(50, u'9'));
    EXPECT_TRUE(ok.Calls().empty());
    EXPECT_TRUE(dialog->BitBtnOK->isEnabled());
    dialog->close();
}

// A reading or an amount pasted with a line break, a tab or blanks around it (a reading copied
// from a mail) is booked without them, added or changed alike: it closed the program with
// "FATAL : Incorrect identifier of transaction". A paste that is still no number (or longer than
// the field takes) is refused with the message, and the field keeps its text.
TEST_F(ManualEvent, APastedValueLosesTheBreaksAndBlanksAroundIt) {
    AddManual(kPay, Day(5, 3), "CN", "1", 1);
    ScopedMessageDlg ok;
    const struct {
        int mode;
        const char* pasted;   // "D" for the decimal separator
        const char* carried;  // "," for the separator
    } cases[] = {
        {kPayAddCounter, "123D4\n", "CN 3 123,4  2"},
        {kPayChangeCounter, "\t123D4", "CN 3 123,4  1"},
        {kPayAddPayment, "1567D25 \r\n", "PY 3 1567,25  3"},
        {kPayAddManualCharge, "  12\t", "CH 3 12  4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.carried);
        Open(c.mode, {Day(5, 3), "1", "", 1});
        PasteInto(*dialog->EditValue, QString::fromLatin1(Grouped(c.pasted)));
        EXPECT_TRUE(ok.Calls().empty());
        Ok();
        ASSERT_TRUE(dialog.isNull());
        const std::vector<std::string> events = Events();
        EXPECT_NE(std::find(events.begin(), events.end(), c.carried), events.end());
    }
    Open(kPayAddPayment, {Day(5, 3), "", "", 0});
    dialog->EditValue->setText(QStringLiteral("5"));
    for (const QString& refused :
         {QStringLiteral("1-2"), QStringLiteral("1,2,3"), QStringLiteral("abc"),
          QStringLiteral("1 234"), QString(51, u'9')}) {
        PasteInto(*dialog->EditValue, refused);
        EXPECT_EQ(dialog->EditValue->text(), QStringLiteral("5")) << ToStdString(refused);
    }
    EXPECT_EQ(
        ok.Texts(),
        (std::vector<std::string>{
            "Incorrect number !\nIn " + Quoted("1-2") + ", " + Quoted("-") + " is not understood.",
            // A separator that stands several times only groups.
            "Incorrect number !\nIn " + Quoted("1,2,3") + ", " + Quoted(",") +
                " stands where no group of digits ends.",
            "Incorrect number !\nIn " + Quoted("abc") + ", " + Quoted("a") + " is not understood.",
            "Incorrect number !\nIn " + Quoted("1 234") + ", the space U+0020 is not understood.",
            "Incorrect number !"}));
    EXPECT_EQ(ok.Calls()[0].Type, TMsgDlgType::mtError);
    dialog->close();
    EXPECT_TRUE(shell.fatalTexts.empty());
}

// A number pasted from a spreadsheet or a mail is booked as the user's locale reads it, as a
// reading, a charge and a payment alike: whole thousands grouped with the locale's group
// separator are thousands ("13,245" where "." is the decimal separator was booked as 13.245, and
// "1.500" under German as 1,5); a text that is no number there is refused with the message and
// the field keeps its text.
TEST_F(ManualEvent, APastedNumberIsBookedAsTheLocaleReadsIt) {
    for (const char separator : {'.', ','}) {
        const SeparatorScope locale(separator);
        for (const TPastedNumber& number : kPastedNumbers) {
            for (const int mode : {kPayAddCounter, kPayAddManualCharge, kPayAddPayment}) {
                SCOPED_TRACE(std::string(number.pasted) + " under " + separator + " in mode " +
                             std::to_string(mode));
                Open(mode, {Day(5, 3), "", "", 0});
                dialog->EditValue->setText(QStringLiteral("5"));
                const ScopedMessageDlg ok;
                PasteInto(*dialog->EditValue, QString::fromLatin1(number.pasted) + u'\n');
                const char* meant = number.Meant(separator);
                if (meant == nullptr) {
                    EXPECT_EQ(dialog->EditValue->text(), QStringLiteral("5"));
                    ASSERT_EQ(ok.Texts().size(), 1u);
                    EXPECT_TRUE(ok.Texts()[0].starts_with("Incorrect number !\nIn \"\u2068") &&
                                ok.Texts()[0].ends_with("is not understood."))
                        << ok.Texts()[0];
                    dialog->close();
                    FreeClosed();
                    continue;
                }
                ExpectBookedAndUndo(mode, meant);
                EXPECT_TRUE(ok.Calls().empty());
            }
        }
    }
    EXPECT_TRUE(shell.fatalTexts.empty());
}

// Under each locale, a pasted number is booked with the locale's own grouping and the forms
// people paste for its mark (French "1 234,56" with U+202F, U+00A0 or a blank, Swiss German
// "1'234.56", Indian "1,23,456.78"), as a reading and an amount (rounded to cents) alike: they
// were refused, while "1.500" in French was booked as 1500 without a word. A mark that the locale does not group
// with before three digits is refused showing both readings, any other paste naming what was
// not understood; the field keeps its text.
TEST_F(ManualEvent, APasteIsReadWithTheLocalesOwnGrouping) {
    for (const TLocalePaste& paste : kLocalePastes) {
        const SeparatorScope locale(paste.locale);
        for (const int mode : {kPayAddCounter, kPayAddPayment}) {
            SCOPED_TRACE(std::string(paste.locale) + " \"" + paste.pasted + "\" in mode " +
                         std::to_string(mode));
            Open(mode, {Day(5, 3), "", "", 0});
            dialog->EditValue->setText(QStringLiteral("5"));
            const ScopedMessageDlg ok;
            PasteInto(*dialog->EditValue, QString::fromUtf8(paste.pasted));
            if (paste.meant == nullptr) {
                EXPECT_EQ(dialog->EditValue->text(), QStringLiteral("5"));
                EXPECT_EQ(ok.Texts(),
                          std::vector<std::string>{ExpectedRefusal(paste, "Incorrect number !")});
                dialog->close();
                FreeClosed();
                continue;
            }
            ExpectBookedAndUndo(mode, paste.meant);
            EXPECT_TRUE(ok.Calls().empty());
        }
    }
    EXPECT_TRUE(shell.fatalTexts.empty());
}

// Every value field opens holding "0", and a click into it puts the caret after the 0 (or
// before it). A paste there, or a digit typed, takes the 0's place: "12 345,6" pasted after
// the 0 was refused as 'In "012 345,6", the space U+00A0 is not understood', a text the user
// never pasted, and a digit typed gave "07".
TEST_F(ManualEvent, APasteOrADigitAtTheInitialZeroTakesItsPlace) {
    const struct {
        const char* locale;
        bool before;         // the caret before the 0, else after it
        const char* pasted;  // UTF-8; null: the key "7" typed
        const char* shown;   // the field's text then
        const char* meant;
    } cases[] = {
        {"pl_PL", false, "12\u00A0345,6", "12345,6", "12345.6"},
        {"pl_PL", false, "2 350,00", "2350,00", "2350"},
        {"pl_PL", true, "2\u202F350,00", "2350,00", "2350"},
        {"pl_PL", false, nullptr, "7", "7"},
        {"de_DE", false, "12.345,6", "12345,6", "12345.6"},
        {"de_DE", true, "1.500", "1500", "1500"},
        {"de_DE", false, ",5", ",5", "0.5"},
        {"de_DE", true, nullptr, "7", "7"},
    };
    for (const int mode : {kPayAddCounter, kPayAddPayment}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.locale) + " " + (c.pasted ? c.pasted : "key 7") +
                         (c.before ? " before" : " after") + " the 0 in mode " +
                         std::to_string(mode));
            const SeparatorScope locale(c.locale);
            Open(mode, {Day(5, 3), "", "", 0});
            QLineEdit& field = *dialog->EditValue;
            ASSERT_EQ(field.text(), QStringLiteral("0"));
            const int y = field.height() / 2;
            QTest::mouseClick(&field, Qt::LeftButton, Qt::NoModifier,
                              QPoint(c.before ? 1 : field.width() - 2, y));
            ASSERT_EQ(field.cursorPosition(), c.before ? 0 : 1);
            const ScopedMessageDlg ok;
            if (c.pasted != nullptr)
                PasteInto(field, QString::fromUtf8(c.pasted), false);
            else
                QTest::keyClick(&field, Qt::Key_7);
            EXPECT_EQ(ToStdString(field.text()), c.shown);
            EXPECT_TRUE(ok.Texts().empty()) << ok.Texts().front();
            ExpectBookedAndUndo(mode, c.meant);
        }
    }
    EXPECT_TRUE(shell.fatalTexts.empty());
}

// Where the locale groups with a blank, the blank is a key of the number as the group mark is
// in German: "1 234,5" typed is booked as 1234,5. A mark that the locale does not group with,
// typed before three digits, is asked about with both readings, as the locale's own is.
TEST_F(ManualEvent, TypedGroupsFollowTheLocale) {
    const SeparatorScope locale("fr_FR");
    const ScopedMessageDlg ok;
    Open(kPayAddCounter, {Day(5, 3), "", "", 0});
    dialog->EditValue->clear();
    QTest::keyClicks(dialog->EditValue, QStringLiteral("1.500"));
    QTest::keyClick(dialog->EditValue, Qt::Key_Return);
    FreeClosed();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(ok.Texts(),
              std::vector<std::string>{Quoted("1.500") + " can be read as 1500 or as 1,500: "
                                                         "type the one you mean."});
    dialog->EditValue->clear();
    QTest::keyClicks(dialog->EditValue, QStringLiteral("1 234"));
    EXPECT_EQ(dialog->EditValue->text(), QStringLiteral("1 234"));
    QTest::keyClicks(dialog->EditValue, QStringLiteral(",5"));
    EXPECT_EQ(dialog->EditValue->text(), QStringLiteral("1234,5"));
    QTest::keyClick(dialog->EditValue, Qt::Key_Return);
    FreeClosed();
    ASSERT_TRUE(dialog.isNull());
    EXPECT_EQ(Events(), std::vector<std::string>{"CN 3 1234,5  1"});
    EXPECT_EQ(ok.Calls().size(), 1u);
}

// Typed, a separator key puts the decimal one as it always has, so whole thousands typed with
// the locale's group separator may mean either: OK shows both readings and books nothing, and
// the reading typed as meant is booked. The number pad's separator key types the decimal
// separator whichever character its layout gives, so that a reading of three decimals typed
// there is booked as typed; a stored reading written with the other separator is kept.
TEST_F(ManualEvent, TypedThousandsAreAskedAboutAndTheNumberPadsSeparatorIsTheDecimalOne) {
    for (const char separator : {'.', ','}) {
        const SeparatorScope locale(separator);
        SCOPED_TRACE(std::string("under ") + separator);
        const ScopedMessageDlg ok;
        Open(kPayAddCounter, {Day(5, 3), "", "", 0});
        dialog->EditValue->clear();
        QTest::keyClicks(dialog->EditValue, QString::fromLatin1(Grouped("358G905")));
        QTest::keyClick(dialog->EditValue, Qt::Key_Return);
        FreeClosed();
        ASSERT_FALSE(dialog.isNull());
        EXPECT_EQ(ok.Texts(), std::vector<std::string>{Quoted(Grouped("358G905")) +
                                                       Grouped(" can be read as 358905 or as "
                                                               "358D905: type the one you mean.")});
        EXPECT_EQ(ToStdString(dialog->EditValue->text()), Grouped("358G905"));
        dialog->EditValue->clear();
        const Qt::Key other = separator == '.' ? Qt::Key_Comma : Qt::Key_Period;
        QTest::keyClicks(dialog->EditValue, QStringLiteral("358"));
        QTest::keyClick(dialog->EditValue, other, Qt::KeypadModifier);
        QTest::keyClicks(dialog->EditValue, QStringLiteral("905"));
        EXPECT_EQ(ToStdString(dialog->EditValue->text()), Grouped("358D905"));
        Ok();
        ASSERT_TRUE(dialog.isNull());
        EXPECT_EQ(Events(), std::vector<std::string>{"CN 3 358,905  1"});
        EXPECT_EQ(ok.Calls().size(), 1u);
        ASSERT_TRUE(Undo(Newest()));
    }
    EXPECT_TRUE(shell.fatalTexts.empty());
}

// Enter or OK on a field that holds no number ("-", "," alone, nothing, a group left unfinished)
// is refused with the message, and the mark of a group left unfinished is named as not
// understood there: the dialog stays open with the text as typed, and the reading
// being changed keeps its old value. A separator slip is booked as the number the field shows.
TEST_F(ManualEvent, EnterOrOkOnAFieldWithoutANumberIsRefusedAndTheOldValueKept) {
    AddManual(kPay, Day(5, 3), "CN", "1", 1);
    const std::pair<const char*, const char*> cases[] = {{"12D5D", "CN 3 12,5  1"},
                                                         {"1DD5", "CN 3 1,5  1"},
                                                         {"-", nullptr},
                                                         {"D", nullptr},
                                                         {"", nullptr},
                                                         {"1G234G5", nullptr}};
    for (const bool enter : {true, false}) {
        for (const auto& [keys, carried] : cases) {
            SCOPED_TRACE(Grouped(keys) + (enter ? " Enter" : " OK"));
            const std::vector<std::string> old = Events();
            Open(kPayChangeCounter, {Day(5, 3), "1", "", 1});
            dialog->EditValue->selectAll();
            QTest::keyClick(dialog->EditValue, Qt::Key_Backspace);
            QTest::keyClicks(dialog->EditValue, QString::fromLatin1(Grouped(keys)));
            const QString typed = dialog->EditValue->text();
            ScopedMessageDlg ok;
            if (enter)
                QTest::keyClick(dialog->EditValue, Qt::Key_Return);
            else
                dialog->BitBtnOK->click();
            FreeClosed();
            if (carried != nullptr) {
                EXPECT_TRUE(dialog.isNull());
                EXPECT_EQ(Events(), std::vector<std::string>{carried});
                EXPECT_TRUE(ok.Calls().empty());
                ASSERT_TRUE(Undo(Newest()));
                continue;
            }
            ASSERT_FALSE(dialog.isNull());
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->EditValue->text(), typed);
            EXPECT_TRUE(dialog->EditValue->isEnabled());
            EXPECT_TRUE(dialog->BitBtnOK->isEnabled());
            EXPECT_EQ(ok.Texts(), std::vector<std::string>{UnfinishedRefusal(keys)});
            EXPECT_EQ(Events(), old);
            dialog->close();
            FreeClosed();
        }
    }
    EXPECT_TRUE(shell.fatalTexts.empty());
}

// A description pasted with line breaks and tabs is stored on one line: the breaks at its ends
// go, a run inside it is one blank (the import refused the branch's export for them). One longer
// than the field takes is refused whole, never cut.
TEST_F(ManualEvent, APastedDescriptionIsStoredOnOneLine) {
    Open(kPayAddPayment, {Day(5, 3), "", "", 0});
    dialog->EditValue->setText(QStringLiteral("5"));
    EXPECT_FALSE(TakesPasted(*dialog->EditDescript, 100, QChar(0x05D0)));
    EXPECT_TRUE(TakesPasted(*dialog->EditDescript, 99, QChar(0x05D0)));
    PasteInto(*dialog->EditDescript, QStringLiteral("\r\nAbschlag\nMärz\t\t2026\n"));
    EXPECT_EQ(dialog->EditDescript->text(), QStringLiteral("Abschlag März 2026"));
    Ok();
    EXPECT_EQ(Events(), std::vector<std::string>{"PY 3 5 Abschlag März 2026 1"});
}

// Enter on an amount typed with grouped thousands books the amount typed (1.234,56 was booked
// as 1,23); a group left unfinished is refused and the dialog stays open with it.
TEST_F(ManualEvent, EnterOnGroupedThousandsBooksTheAmountTyped) {
    ScopedMessageDlg ok;
    Open(kPayAddManualCharge, {Day(5, 3), "", "", 0});
    dialog->EditValue->clear();
    QTest::keyClicks(dialog->EditValue, QString::fromLatin1(Grouped("1G234G5")));
    QTest::keyClick(dialog->EditValue, Qt::Key_Return);
    EXPECT_EQ(ok.Texts(), std::vector<std::string>{UnfinishedRefusal("1G234G5")});
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(ToStdString(dialog->EditValue->text()), Grouped("1G234G5"));
    EXPECT_EQ(Newest(), 0);
    QTest::keyClicks(dialog->EditValue, QStringLiteral("67"));
    QTest::keyClick(dialog->EditValue, Qt::Key_Return);
    FreeClosed();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(Events(), std::vector<std::string>{"CH 3 1234567  1"});
    Open(kPayAddPayment, {Day(5, 3), "", "", 0});
    dialog->EditValue->clear();
    QTest::keyClicks(dialog->EditValue, QString::fromLatin1(Grouped("1G234D56")));
    QTest::keyClick(dialog->EditValue, Qt::Key_Return);
    FreeClosed();
    EXPECT_EQ(Events(), (std::vector<std::string>{"CH 3 1234567  1", "PY 3 1234,56  2"}));
    EXPECT_EQ(ok.Calls().size(), 1u);
}

// Tab from the amount goes on to the description, never to the calculator button, and Enter
// there is OK; a click on the calculator button leaves the focus in the amount.
TEST_F(ManualEvent, TabFromTheAmountSkipsTheCalculatorAndEnterIsOk) {
    ASSERT_NO_FATAL_FAILURE(OpenPaymentToType());
    dialog->EditValue->setText(QStringLiteral("12"));
    QTest::keyClick(dialog->EditValue, Qt::Key_Tab);
    // Enter with the focus on the calculator button would open the calculator and wait.
    ASSERT_EQ(QApplication::focusWidget(), dialog->EditDescript);
    EXPECT_EQ(dialog->BitBtnCalc->focusPolicy(), Qt::NoFocus);
    QTest::keyClicks(dialog->EditDescript, QStringLiteral("cash"));
    QTest::keyClick(dialog->EditDescript, Qt::Key_Return);
    FreeClosed();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(Events(), std::vector<std::string>{"PY 3 12 cash 1"});
}

// "1 000+250" typed key by key into the calculator, opened by the amount's button or by the "+"
// typed into the amount, with the event loop running, is booked as worked out: in English and
// German a Space inside the number closed the calculator with 1, the keys after it went into
// the amount, which dropped the "+" without a word, and Enter booked 1000250 (the "+" typed
// into the amount was dropped the same way). Enter works the sum out, Space takes the result,
// and Enter in the amount books it.
TEST_F(ManualEvent, ASumTypedIntoTheCalculatorIsBookedAsWorkedOut) {
    const struct {
        const char* locale;
        bool button;  // the calculator opened by its button, else by the "+" typed into the amount
        const char* keys;
    } cases[] = {{"en_US", true, "1 000+250"},
                 {"de_DE", true, "1 000+250"},
                 {"en_US", false, "1000+250"},
                 {"de_DE", false, "1000+2 50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.button ? " button " : " typed ") + c.keys);
        const SeparatorScope locale(c.locale);
        ASSERT_NO_FATAL_FAILURE(OpenPaymentToType());
        if (c.button) QTimer::singleShot(0, dialog->BitBtnCalc, &QPushButton::click);
        TypeKeys(SumTakenAndBooked(QString::fromLatin1(c.keys)));
        ASSERT_NO_FATAL_FAILURE(ExpectBooked1250());
    }
    EXPECT_TRUE(shell.fatalTexts.empty());
}

// "1000+250", Enter, Space and Enter typed at once into the amount, faster than the calculator
// that the "+" opens takes the focus: every key goes to the dialog beneath it, as a keyboard's
// keys a millisecond apart do. Each reaches the calculator in order, the last Enter reaches the
// dialog once the result is in the amount, and 1250 is booked, in English and German; the keys
// after the "+" were lost (Qt drops the keys of a window that a modal window blocks).
TEST_F(ManualEvent, KeysTypedFasterThanTheCalculatorOpensAllReachIt) {
    for (const char* locale : {"en_US", "de_DE"}) {
        SCOPED_TRACE(locale);
        const SeparatorScope scope(locale);
        ASSERT_NO_FATAL_FAILURE(OpenPaymentToType());
        TypeKeysAtOnce(SumTakenAndBooked(QStringLiteral("1000+250")));
        ASSERT_NO_FATAL_FAILURE(ExpectBooked1250());
    }
    EXPECT_TRUE(shell.fatalTexts.empty());
}

// The same keys as an X server delivers them, typed at once: "+" is Shift+"=" (a Shift press of
// its own before it, the "+" with the Shift modifier), Enter types "\r"; on the number pad
// NumLock is pressed around the digits, each key carries the keypad modifier and its Enter no
// text. Each way, 1250 is booked, in English and German.
TEST_F(ManualEvent, KeysAsTheWindowSystemDeliversThemBookWhatWasTyped) {
    const TTypedKey shift{Qt::Key_Shift, QString(), Qt::ShiftModifier};
    const TTypedKey numLock{Qt::Key_NumLock, QString()};
    auto pad = [](const QString& text) {
        std::vector<TTypedKey> keys = KeysOf(text);
        for (TTypedKey& key : keys) key.Modifiers = Qt::KeypadModifier;
        return keys;
    };
    auto join = [](std::initializer_list<std::vector<TTypedKey>> parts) {
        std::vector<TTypedKey> keys;
        for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
        return keys;
    };
    const TTypedKey ret{Qt::Key_Return, QStringLiteral("\r")};
    const TTypedKey padEnter{Qt::Key_Enter, QString(), Qt::KeypadModifier};
    const TTypedKey space = KeyOf(Qt::Key_Space);
    const struct {
        const char* name;
        std::vector<TTypedKey> keys;
    } cases[] = {
        {"main row", join({KeysOf(QStringLiteral("1000")),
                           {shift, {Qt::Key_Plus, QStringLiteral("+"), Qt::ShiftModifier}},
                           KeysOf(QStringLiteral("250")),
                           {ret, space, ret}})},
        {"number pad",
         join(
             {{numLock}, pad(QStringLiteral("1000+250")), {numLock}, {padEnter, space, padEnter}})},
        {"number pad, Return",
         join({{numLock}, pad(QStringLiteral("1000+250")), {numLock}, {ret, space, ret}})},
    };
    for (const char* locale : {"en_US", "de_DE"}) {
        const SeparatorScope scope(locale);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.name);
            ASSERT_NO_FATAL_FAILURE(OpenPaymentToType());
            TypeKeysAtOnce(c.keys);
            ASSERT_NO_FATAL_FAILURE(ExpectBooked1250());
        }
    }
    EXPECT_TRUE(shell.fatalTexts.empty());
}

// A sum typed into a payment's amount through its operator, still waiting in the calculator
// ("1000", "+", "250"), is booked as worked out whichever way it is taken: the calculator's OK
// and Ctrl+Enter handed back 250 (and "2000+500" 500), which Enter booked. Space takes nothing
// from a waiting sum, and "=" then Space take its result. So in Persian with its digits and the
// operators of its keypad ("÷", "−"), and with the second number pasted (Ctrl+V did nothing).
TEST_F(ManualEvent, ASumWaitingInTheCalculatorIsBookedAsWorkedOutWhicheverWayItIsTaken) {
    const TTypedKey enter = KeyOf(Qt::Key_Return), space = KeyOf(Qt::Key_Space);
    const TTypedKey ctrlEnter = KeyOf(Qt::Key_Return, Qt::ControlModifier);
    const TTypedKey paste{Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier};
    const struct {
        const char* locale;
        const char16_t* typed;
        std::vector<TTypedKey> then;
    } cases[] = {
        {"en_US", u"1000+250", {ClickOn("BitBtnOK"), enter}},
        {"en_US", u"1000+250", {ctrlEnter, enter}},
        {"de_DE", u"2000-750", {ctrlEnter, enter}},
        {"en_US", u"1000+250", {space, enter, space, enter}},
        {"fa_IR", u"\u06F1\u06F0\u06F0\u06F0+\u06F2\u06F5\u06F0", {ClickOn("BitBtnOK"), enter}},
        {"fa_IR", u"\u06F1\u06F0\u06F0\u06F0+\u06F2\u06F5\u06F0", {ctrlEnter, enter}},
        {"fa_IR", u"\u06F2\u06F5\u06F0\u06F0\u00F7\u06F2", {ctrlEnter, enter}},
        {"fa_IR", u"\u06F1\u06F5\u06F0\u06F0\u2212\u06F2\u06F5\u06F0", {ClickOn("BitBtnOK"), enter}},
        {"de_DE", u"1000+", {paste, ctrlEnter, enter}},
    };
    QApplication::clipboard()->setText(QStringLiteral("250"));
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(std::string(c.locale) + " " + ToStdString(typed) + " then " +
                     std::to_string(c.then.size()) + " keys");
        const SeparatorScope locale(c.locale);
        ASSERT_NO_FATAL_FAILURE(OpenPaymentToType());
        std::vector<TTypedKey> keys = KeysOf(typed);
        for (TTypedKey& key : keys)  // the keypad's operators, as the Persian layout gives them
            if (key.Text[0].unicode() > 0x7F && !key.Text[0].isDigit())
                key.Modifiers = Qt::KeypadModifier;
        keys.insert(keys.end(), c.then.begin(), c.then.end());
        TypeKeys(keys);
        ASSERT_NO_FATAL_FAILURE(ExpectBooked1250());
    }
    EXPECT_TRUE(shell.fatalTexts.empty());
}

TEST_F(ManualEvent, ASecondOkWritesNothing) {
    Open(kPayAddPayment);
    dialog->EditValue->setText(QStringLiteral("5"));
    dialog->BitBtnOKClick();
    dialog->BitBtnOKClick();
    FreeClosed();
    EXPECT_EQ(Newest(), 1);
    EXPECT_EQ(Events().size(), 1u);
}

// Mend: OK closed the dialog when the event could not be written, and what was typed was lost.
// The dialog stays open with the value as typed (not rounded) and the description; OK once the
// cause is gone writes the event once.
TEST_F(ManualEvent, AnEventThatCannotBeWrittenStaysInTheOpenDialog) {
    AddManual(kPay, Day(5, 3), "CN", "1", 1);
    const struct {
        int mode;
        const char* carried;  // the event written at last, "," for the separator
    } cases[] = {
        {kPayAddPayment, "PY 3 12,35 fee 2"},
        {kPayChangeCounter, "CN 3 12,345 fee 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string before = DumpBudget(budget, TDumpScope::WithoutJournal);
        Open(c.mode, {Day(5, 3), "1", "", 1});
        dialog->EditValue->setText(ToQString(Decimal("12,345")));
        dialog->EditDescript->setText(QStringLiteral("fee"));
        ScopedMessageDlg ok;
        {
            FailingKind failing({"CHANG", otPay, c.mode}, DiskFull);
            Ok();
        }
        ASSERT_FALSE(dialog.isNull());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->EditValue->text(), ToQString(Decimal("12,345")));
        EXPECT_EQ(dialog->EditDescript->text(), QStringLiteral("fee"));
        EXPECT_TRUE(dialog->EditValue->isEnabled());
        EXPECT_TRUE(dialog->BitBtnOK->isEnabled());
        ASSERT_EQ(ok.Calls().size(), 1u);
        EXPECT_EQ(ok.Calls()[0].Type, TMsgDlgType::mtError);
        EXPECT_NE(ok.Texts()[0].find("database or disk is full"), std::string::npos);
        EXPECT_EQ(DumpBudget(budget, TDumpScope::WithoutJournal), before);

        Ok();
        EXPECT_TRUE(dialog.isNull());
        const std::vector<std::string> events = Events();
        EXPECT_EQ(std::count(events.begin(), events.end(), c.carried), 1) << c.carried;
    }
    EXPECT_EQ(Events().size(), 2u);
    EXPECT_TRUE(shell.fatalTexts.empty());
}

TEST_F(ManualEvent, AnAdditionAndAChangeAreUndoneAndRedoneByTheJournal) {
    shell.state.BudgetState = 3;  // stopped: the tables hold only what the journal writes
    AddManual(kPay, Day(5, 3), "PY", "10", 1);
    const std::string start = DumpBudget(budget, TDumpScope::WithoutJournal);
    Open(kPayAddManualCharge, {Day(5, 3), "", "", 0});
    dialog->EditValue->setText(QStringLiteral("40"));
    Ok();
    const int added = Newest();
    const std::string afterAdd = DumpBudget(budget, TDumpScope::WithoutJournal);
    Open(kPayChangePayment, {Day(5, 3), "10", "", 1});
    dialog->DTPickerDateEvent->setDate(ToQDate(Day(5, 4)));
    Ok();
    const int changed = Newest();
    EXPECT_EQ(Events(), (std::vector<std::string>{"CH 3 40  2", "PY 4 10  1"}));
    const std::string afterChange = DumpBudget(budget, TDumpScope::WithoutJournal);
    EXPECT_EQ(changed, added + 1);

    ASSERT_TRUE(Undo(changed));
    EXPECT_EQ(DumpBudget(budget, TDumpScope::WithoutJournal), afterAdd);
    ASSERT_TRUE(Undo(added));
    EXPECT_EQ(DumpBudget(budget, TDumpScope::WithoutJournal), start);
    ASSERT_TRUE(Redo(added));
    ASSERT_TRUE(Redo(changed));
    EXPECT_EQ(DumpBudget(budget, TDumpScope::WithoutJournal), afterChange);
    EXPECT_TRUE(shell.fatalTexts.empty());
}

TEST_F(ManualEvent, EachKindOpensItsOwnHelpTopicAlsoWithF1AndHasItsRowsColour) {
    RecordedHelp help(shell.state.LangPath);
    const std::pair<int, QColor> modes[] = {{kPayAddCounter, QColor(255, 255, 255)},
                                            {kPayChangeManualCharge, QColor(255, 249, 224)},
                                            {kPayAddPayment, QColor(240, 255, 208)}};
    for (const auto& [mode, color] : modes) {
        Open(mode);
        for (const QWidget* input : {static_cast<QWidget*>(dialog->DTPickerDateEvent),
                                     static_cast<QWidget*>(dialog->EditValue),
                                     static_cast<QWidget*>(dialog->EditDescript)})
            EXPECT_EQ(input->palette().color(QPalette::Base), color) << mode;
        dialog->ButtonHelp->click();
        QTest::keyClick(dialog, Qt::Key_F1);
        dialog->close();
        FreeClosed();
    }
    EXPECT_EQ(help.Topics(),
              (std::vector<std::string>{"2520", "2520", "2530", "2530", "2540", "2540"}));
}

// A long pay name wraps under the header across the dialog: the inputs and the description
// keep the widths they have for a short name, and every text shows whole.
TEST_F(ManualEvent, ALongPayNameLeavesTheInputsAndTheDescriptionTheirWidths) {
    const auto widths = [&](const std::string& name) {
        dialog = new TfChangeManualEvent(nullptr, kPayAddCounter);
        dialog->IDPay = kPay;
        dialog->PayName = name;
        dialog->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(CutLabels(*dialog), std::vector<std::string>{}) << name;
        const std::pair<int, int> result{dialog->EditDescript->width(),
                                         dialog->MemoDescript->width()};
        dialog->BtnExit->click();
        FreeClosed();
        return result;
    };
    EXPECT_EQ(widths("Электроэнергия — квартира на Невском проспекте, счётчик в подвале"),
              widths("Flat"));
}

// The event's day is the day typed ("31.12.2026" gave 31.01.2025).
TEST_F(ManualEvent, TheEventsDayIsTheDayTyped) {
    Open(kPayAddPayment, {Day(5, 3), "", "", 0});
    ExpectTypedDatesTaken(*dialog->DTPickerDateEvent);
    dialog->DTPickerDateEvent->setDate(QDate(2025, 1, 31));
    TypeOver(*dialog->DTPickerDateEvent, TypedDate(QDate(2026, 12, 31)));
    dialog->EditValue->setText(QStringLiteral("5"));
    Ok();
    ASSERT_TRUE(dialog.isNull());
    TBudgetTable events(tbl::PayHistory, false, Where(fld::ID) == kPay);
    ASSERT_FALSE(events.Eof());
    EXPECT_EQ(events.FieldByName(fld::DateEvent).AsDateTime(), EncodeDate(2026, 12, 31));
}

}  // namespace
