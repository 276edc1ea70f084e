// The number value dialog over the number frame: adding and changing items with their checks,
// the same-day question, the constant's keys, the default algorithm name and the caption cut.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "NumberFixture.h"
#include "algorithms/Formq519calc.h"
#include "algorithms/U_fcalculation.h"
#include "algorithms/ValueFields.h"
#include "common/PastedNumbers.h"
#include "common/PastedText.h"
#include "common/ScopedMessageDlg.h"
#include "common/TypedDates.h"
#include "decimal/SeparatorScope.h"
#include "numbers/U_fnumberchange.h"
#include "numbers/U_frnumber.h"
#include "platform/Text.h"
#include "shell/DateField.h"

namespace {

// The frame is registered with the window as its parent and the window is shown, so the widths and
// tooltips the tests read come from a real layout.
class NumberChange : public NumberBudget {
protected:
    NumberChange() {
        frame = &RegisterNumberFrame(frames, window);
        frame->LoadTexts();
        frame->setGeometry(0, 0, 545, 540);
        window.show();
    }
    void ShowFrameInEditMode() {
        // FindObject's result is dereferenced, so the fixture's row for kNumber must be in the
        // index. Clicking Edit afterwards puts the frame in edit mode before any dialog opens.
        frame->ShowFor(*shell.index.FindObject(kNumber, budget));
        frame->BitBtnEdit->click();
    }
    // The dialog over the frame in the mode, shown (not modal).
    TfNumberChange* Open(char mode) {
        // The test never deletes the dialog itself; it holds it through a QPointer, which turns
        // null once the dialog deletes itself after OK. Mode 'A' adds an item and 'E' edits the
        // selected row.
        auto* dialog = new TfNumberChange(*frame);
        dialog->Mode = mode;
        dialog->IDObject = kNumber;
        dialog->NameObject = "Rate";
        dialog->show();
        return dialog;
    }
    // Column 2 of the grid holds the values as shown, in the user's decimal form.
    std::vector<std::string> Values() const { return GridValues(*frame); }

    TFrameRegistry frames;
    QWidget window;
    TfrNumber* frame;
    // Today is read once, so every day offset in a test counts from the same day.
    const TDateTime today = Today();
};

TEST_F(NumberChange, AddsAConstantOnItsDay) {
    AddConst(today - 10, "1");
    ShowFrameInEditMode();
    QPointer<TfNumberChange> dialog = Open('A');
    EXPECT_EQ(ToStdString(dialog->LabelValue->text()), "Value:");
    EXPECT_FALSE(dialog->BitBtnOK->isEnabled());
    // FirstDate is tomorrow, and OK stays disabled until a date and a value are given.
    EXPECT_EQ(dialog->FirstDate, today + 1);
    dialog->DateTimePicker1->setDate(ToQDate(today - 2));
    dialog->EditConstValue->setText(QStringLiteral("2,50"));
    dialog->EditDescript->setText(QStringLiteral("new"));
    EXPECT_TRUE(dialog->BitBtnOK->isEnabled());
    dialog->BitBtnOK->click();
    // The dialog closes through a deferred delete, and flushing those events lets the QPointer see
    // it gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // "2,50" is stored as "2,5". The first value has no decimals, so only the second goes through
    // Decimal.
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", Decimal("2,5")}));
    EXPECT_EQ(frame->Items.back().ConstValue, "2,5");
    EXPECT_EQ(frame->Items.back().State, 'a');
    EXPECT_EQ(frame->Items.back().Descript, "new");
    EXPECT_EQ(frame->Row(), 2);
    // The new item on today - 2 is earlier than tomorrow, so it becomes the earliest change.
    EXPECT_EQ(frame->EarliestChange, today - 2);
    EXPECT_TRUE(frame->BitBtnApply->isEnabled());
}

TEST_F(NumberChange, AnItemAWeekAheadLeavesTheEarliestChangeAtTomorrow) {
    ShowFrameInEditMode();
    QPointer<TfNumberChange> dialog = Open('A');
    // A week ahead is later than tomorrow, so the earliest change stays at today + 1. With no
    // value typed, the item holds "0".
    dialog->DateTimePicker1->setDate(ToQDate(today + 7));
    dialog->BitBtnOK->click();
    EXPECT_EQ(frame->EarliestChange, today + 1);
    EXPECT_EQ(frame->Items.size(), 1u);
    EXPECT_EQ(frame->Items[0].ConstValue, "0");
}

TEST_F(NumberChange, SameDayQuestionNoKeepsTheDialogOpenYesReplacesThatDaysItem) {
    AddConst(today - 5, "1");
    AddConst(today - 1, "2");
    ShowFrameInEditMode();
    // Row 1 is the item five days back, so the replaced item has to be found by its day and not by
    // the selection.
    frame->SetRow(1);  // the selected row is not the day's item
    QPointer<TfNumberChange> dialog = Open('A');
    dialog->DateTimePicker1->setDate(ToQDate(today - 1));
    dialog->EditConstValue->setText(QStringLiteral("9"));
    {
        ScopedMessageDlg no(mrNo);
        dialog->BitBtnOK->click();
        EXPECT_EQ(no.Texts().size(), 1u);
        EXPECT_EQ(no.Calls()[0].Type, TMsgDlgType::mtConfirmation);
    }
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->EditConstValue->isEnabled());  // mend: the inputs are usable again
    EXPECT_TRUE(dialog->DateTimePicker1->isEnabled());
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "2"}));
    ScopedMessageDlg yes(mrYes);
    dialog->BitBtnOK->click();
    // Yes changes the value of yesterday's item in place, so the count stays at 2.
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "9"}));  // mend: that day's item
    EXPECT_EQ(frame->Items.size(), 2u);
}

TEST_F(NumberChange, ADeletedItemOnTheDayAsksNothing) {
    AddConst(today - 1, "2");
    ShowFrameInEditMode();
    // Once the day's only item is marked deleted, the day counts as free: no question is asked,
    // and a second item joins the deleted one in Items.
    frame->Items[0].State = 'd';
    QPointer<TfNumberChange> dialog = Open('A');
    dialog->DateTimePicker1->setDate(ToQDate(today - 1));
    ScopedMessageDlg boxes(mrYes);
    dialog->BitBtnOK->click();
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(frame->Items.size(), 2u);
}

// Only a number's keys reach the constant, another character is refused with a tip; a paste loses
// the blanks and line breaks around it, and one that is still no number is refused with the message
// and what was not understood, the field keeping its text; OK refuses a field that holds no number
// (it booked 0) and the dialog stays open.
TEST_F(NumberChange, ConstantKeysAndPastedText) {
    ShowFrameInEditMode();
    QPointer<TfNumberChange> dialog = Open('A');
    QLineEdit& edit = *dialog->EditConstValue;
    edit.clear();
    // The 'a' is dropped, giving "12,345". The tip quotes the text up to and including the refused
    // character.
    QTest::keyClicks(&edit, "12a,345");  // a letter, refused with a tip that names it
    EXPECT_EQ(edit.text().toStdString(), "12,345");
    EXPECT_EQ(ToStdString(QToolTip::text()), "This is not a number.\nIn " + Quoted("12a") + ", " +
                                                 Quoted("a") + " is not understood.");
    edit.setCursorPosition(0);
    // Of the two minus keys, only one is taken, and only at the front.
    QTest::keyClicks(&edit, "--");  // once, in front
    EXPECT_EQ(edit.text().toStdString(), "-12,345");
    ScopedMessageDlg boxes;
    // A paste that is no number is refused as a whole with an error box, and the field keeps
    // "-12,345".
    PasteInto(edit, QStringLiteral("12x"));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"This is not a number.\nIn " + Quoted("12x") +
                                                      ", " + Quoted("x") + " is not understood."});
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(edit.text().toStdString(), "-12,345");
    // The blanks and the CR LF around the pasted number are dropped, leaving "7,5" in the field.
    PasteInto(edit, QStringLiteral(" 7,5\r\n"));
    EXPECT_EQ(edit.text().toStdString(), "7,5");
    const size_t items = frame->Items.size();
    // An empty field gives the second message, the dialog stays open and the item count does not
    // change.
    edit.clear();
    dialog->BitBtnOK->click();
    EXPECT_EQ(boxes.Texts().size(), 2u);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->BitBtnOK->isEnabled());
    EXPECT_EQ(frame->Items.size(), items);
    // Typing a digit into the emptied field is enough for OK to add the item.
    QTest::keyClicks(&edit, "8");
    dialog->BitBtnOK->click();
    EXPECT_EQ(frame->Items.back().ConstValue, "8");
}

// A constant pasted from a spreadsheet or a mail is the one the user's locale reads ("1.500"
// under German was 1,5); one that is no number there is refused with the message, and the
// field keeps what it had.
TEST_F(NumberChange, APastedConstantIsTheOneTheLocaleReads) {
    ShowFrameInEditMode();
    // Each pasted number gets its own later day, so no same-day question comes up across both
    // separators.
    TDateTime day = today;
    for (const char separator : {'.', ','}) {
        const SeparatorScope locale(separator);
        for (const TPastedNumber& number : kPastedNumbers) {
            SCOPED_TRACE(std::string(number.pasted) + " under " + separator);
            const size_t items = frame->Items.size();
            QPointer<TfNumberChange> dialog = Open('A');
            dialog->DateTimePicker1->setDate(ToQDate(++day));
            const QString before = dialog->EditConstValue->text();
            const ScopedMessageDlg boxes;
            PasteInto(*dialog->EditConstValue, QString::fromLatin1(number.pasted));
            // A null Meant means the text is no number under this separator: the field must stay
            // as it was, one box is shown, and closing the dialog adds nothing.
            if (number.Meant(separator) == nullptr) {
                EXPECT_EQ(dialog->EditConstValue->text(), before);
                EXPECT_EQ(boxes.Calls().size(), 1u);
                dialog->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_EQ(frame->Items.size(), items);
                continue;
            }
            dialog->BitBtnOK->click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(dialog.isNull());
            EXPECT_TRUE(boxes.Calls().empty());
            ASSERT_EQ(frame->Items.size(), items + 1);
            // The stored text is compared with what the locale means, not with the pasted
            // characters.
            EXPECT_TRUE(IsValueMeant(frame->Items.back().ConstValue, number.Meant(separator)))
                << frame->Items.back().ConstValue;
        }
    }
}

// Works the calculator that the dialog opens: types the digits, the operator and the digits,
// then "=" and OK.
void AnswerCalculator(const std::string& a, char op, const std::string& b) {
    // Queued with a zero delay, the lambda runs only once the calculator's modal loop is going
    // inside the click that follows. So this must be called before the button is clicked.
    QTimer::singleShot(0, [a, op, b] {
        auto* calc = qobject_cast<TQ519Calc*>(QApplication::activeModalWidget());
        ASSERT_NE(calc, nullptr);
        // Cleared first, so the calculator starts from nothing whatever it showed before.
        calc->BitBtnClearClick();
        for (const char c : a) calc->TypeChar(c);
        calc->OperatorClick(std::string(1, op));
        for (const char c : b) calc->TypeChar(c);
        calc->BitBtnResClick();
        calc->BitBtnOKClick();
    });
}

TEST_F(NumberChange, TheCalculatorsResultFillsTheFieldUnlessItIsTooLong) {
    ShowFrameInEditMode();
    QPointer<TfNumberChange> dialog = Open('A');
    AnswerCalculator("1", '/', "8");
    dialog->BitBtnCalc->click();
    // 1 / 8 = 0.125, shown with the user's separator.
    EXPECT_EQ(dialog->EditConstValue->text().toStdString(), Decimal("0,125"));
    ScopedMessageDlg boxes;
    // 26 nines times 26 nines has 52 digits. The result is refused with the message, and the field
    // keeps 0,125.
    const std::string big(26, '9');
    AnswerCalculator(big, '*', big);  // 52 digits: refused, never cut
    dialog->BitBtnCalc->click();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"This is not a number."});
    EXPECT_EQ(dialog->EditConstValue->text().toStdString(), Decimal("0,125"));
    dialog->BitBtnOK->click();
    EXPECT_EQ(ShownValue(frame->Items.back().ConstValue), Decimal("0,125"));
}

TEST_F(NumberChange, PickingADayThatHasAnItemWarns) {
    AddConst(today - 1, "2");
    ShowFrameInEditMode();
    QPointer<TfNumberChange> dialog = Open('A');
    ScopedMessageDlg boxes;
    dialog->DateTimePicker1->setDate(ToQDate(today - 1));
    // Setting the date and then emitting the calendar's click stands for the user picking
    // yesterday. Only one warning is expected across both steps.
    emit dialog->DateTimePicker1->calendarWidget()->clicked(ToQDate(today - 1));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(boxes.Calls()[0].Text, "This number already has a value on that day. Replace it?");
    dialog->reject();
}

// A description takes 99 characters, as the manual event's and the picture's do (it took 50), on
// one line.
TEST_F(NumberChange, DescriptionsTakeNinetyNineCharactersOnOneLine) {
    ShowFrameInEditMode();
    QPointer<TfNumberChange> dialog = Open('A');
    // A pasted text of 100 characters is refused. The character lies outside ASCII, so the limit
    // of 99 holds in characters.
    EXPECT_FALSE(TakesPasted(*dialog->EditDescript, 100, QChar(0xE4)));
    PasteInto(*dialog->EditDescript, QString(99, QChar(0xE4)));
    dialog->BitBtnOK->click();
    EXPECT_EQ(frame->Items.back().Descript, ToStdString(QString(99, QChar(0xE4))));
}

TEST_F(NumberChange, EditsTheSelectedConstantIntoAFreshAlgorithm) {
    AddConst(today - 3, "1");
    AddConst(today - 1, "2");
    ShowFrameInEditMode();
    // Row 2 is yesterday's item, and mode 'E' loads its date and value into the dialog.
    frame->SetRow(2);
    QPointer<TfNumberChange> dialog = Open('E');
    EXPECT_EQ(FromQDate(dialog->DateTimePicker1->date()), today - 1);
    EXPECT_EQ(dialog->EditConstValue->text().toStdString(), "2");
    EXPECT_TRUE(dialog->RadioButtonTypeConst->isChecked());
    // Switching to an algorithm gives a fresh one: ID 0, result variable 1, parent kNumber, and a
    // default name built from the number's name and the picker's date.
    dialog->RadioButtonTypeAlg->click();
    EXPECT_EQ(dialog->Algorithm.ID, 0);
    EXPECT_EQ(dialog->Algorithm.VarOfResult, 1);
    EXPECT_EQ(dialog->Algorithm.IDParent, kNumber);
    EXPECT_EQ(dialog->AlgName, "Rate from " + DateToStr(today - 1));
    EXPECT_EQ(dialog->BitBtnAlg->text().toStdString(), dialog->AlgName);
    dialog->Algorithm.Text = "[V001()] = 4 * 2";
    // On OK the algorithm is run: 4 * 2 = 8 becomes the value, the item turns into type 'A' and
    // its state becomes 'e'. RowKinds keeps one letter per row.
    dialog->BitBtnOK->click();
    EXPECT_EQ(frame->Items[1].ItemType, 'A');
    EXPECT_EQ(frame->Items[1].State, 'e');
    EXPECT_EQ(frame->Items[1].ConstValue, "8");
    EXPECT_EQ(Values(), (std::vector<std::string>{"1", "8"}));
    EXPECT_EQ(frame->RowKinds, "CV");
}

TEST_F(NumberChange, AFailingAlgorithmGivesZeroAndIsMarkedNotValid) {
    ShowFrameInEditMode();
    QPointer<TfNumberChange> dialog = Open('A');
    dialog->RadioButtonTypeAlg->click();
    // Division by zero shows the error window once under "Rate". The item keeps "0" and is marked
    // not valid.
    dialog->Algorithm.Text = "[V001()] = 1 / 0";
    dialog->BitBtnOK->click();
    EXPECT_EQ(errorWindows, std::vector<std::string>{"Rate"});
    EXPECT_EQ(frame->Items[0].ConstValue, "0");
    EXPECT_FALSE(frame->Items[0].Algorithm01.Valid);
    EXPECT_EQ(frame->RowKinds, "I");
}

// The inputs keep their width when the algorithm's button takes the value's place, and a
// description of a few words fits its field.
TEST_F(NumberChange, TheInputsKeepTheirWidthInBothKindsOfValue) {
    ShowFrameInEditMode();
    QPointer<TfNumberChange> dialog = Open('A');
    dialog->NameObject = "Heizkostenpauschale für die Zweitwohnung im Dachgeschoss";
    dialog->EditDescript->setText(QString::fromUtf8("Nowa taryfa od stycznia według umowy"));
    // Events are processed so the layout settles before any width is measured.
    QCoreApplication::processEvents();
    // The width with a constant is kept and compared again after the algorithm's button appears.
    const int constant = dialog->EditDescript->width();
    EXPECT_GE(constant, dialog->EditDescript->fontMetrics().horizontalAdvance(
                            dialog->EditDescript->text()));
    dialog->RadioButtonTypeAlg->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->BitBtnAlg->isVisible());
    EXPECT_EQ(dialog->EditDescript->width(), constant);
    dialog->reject();
}

TEST_F(NumberChange, DefaultNameInOnePassAndTheCaptionCut) {
    ShowFrameInEditMode();
    QPointer<TfNumberChange> dialog = Open('A');
    // The placeholders are replaced in one pass, so the "[date]" inside the inserted name stays as
    // it is, and only the template's own [date] becomes the date.
    dialog->StrNameAlg = "[name] and [name] on [date]";
    dialog->NameObject = "A [date] B";
    dialog->DateTimePicker1->setDate(ToQDate(today));
    EXPECT_EQ(dialog->DefaultAlgName(), "A [date] B and A [date] B on " + DateToStr(today));
    const std::string name35(35, 'n');
    // 35 characters fit as they are. One more cuts the text to 31 characters plus " ..." to make
    // 35. With "ж", the cut counts characters, not bytes.
    EXPECT_EQ(CutCaption(name35, 35), name35);
    EXPECT_EQ(CutCaption(name35 + "m", 35), std::string(31, 'n') + " ...");
    std::string wide;
    for (int i = 0; i < 36; ++i) wide += "ж";
    EXPECT_EQ(CutCaption(wide, 35), CutChars(wide, 31) + " ...");
    dialog->reject();
}

// The item's day is the day typed ("01.01.2025" gave 11.01.2025).
TEST_F(NumberChange, TheItemsDayIsTheDayTyped) {
    ShowFrameInEditMode();
    QPointer<TfNumberChange> dialog = Open('A');
    ExpectTypedDatesTaken(*dialog->DateTimePicker1);
    // The picker starts on the 11th and 1 January is typed over it; the stored day must be the
    // typed one.
    dialog->DateTimePicker1->setDate(QDate(2025, 1, 11));
    TypeOver(*dialog->DateTimePicker1, TypedDate(QDate(2025, 1, 1)));
    dialog->EditConstValue->setText(QStringLiteral("3"));
    dialog->BitBtnOK->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(dialog.isNull());
    EXPECT_EQ(frame->Items.back().DateBegin, EncodeDate(2025, 1, 1));
}

}  // namespace

// The algorithm button opens the editor on the dialog's algorithm for the picker's date; what
// OK in the editor stores is the dialog's algorithm, and the dialog's OK is enabled.
TEST_F(NumberChange, TheAlgorithmButtonOpensTheEditor) {
    ShowFrameInEditMode();
    QPointer<TfNumberChange> dialog = Open('A');
    dialog->RadioButtonTypeAlg->click();
    // OK is disabled first, so the final check shows that the editor's OK enabled it again.
    dialog->BitBtnOK->setEnabled(false);
    dialog->DateTimePicker1->setDate(QDate(2024, 3, 5));
    bool seen = false;
    // The lambda runs inside the editor's modal loop started by the click below. That click blocks
    // until the editor closes, which keeps the captured locals alive.
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<TfCalculation*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        seen = true;
        // The editor opens in view mode, so Edit must be clicked before the title and the text can
        // change.
        EXPECT_FALSE(editor->EditMode);
        EXPECT_EQ(editor->DateTimePDateCalc->date(), QDate(2024, 3, 5));
        editor->BitBtnEdit->click();
        editor->StringGridTitle->item(0, 1)->setText(QStringLiteral("Doubled"));
        editor->TypeText("[V001()] = 2 * 2");
        // The Yes answers the editor's question on OK.
        const ScopedMessageDlg yes(mrYes);
        editor->BitBtnOKClick();
    });
    dialog->BitBtnAlg->click();
    // If the lambda never ran, the checks below would test a dialog that opened no editor.
    ASSERT_TRUE(seen);
    EXPECT_EQ(dialog->Algorithm.Text, "[V001()] = 2 * 2");
    EXPECT_EQ(dialog->Algorithm.Name, "Doubled");
    EXPECT_TRUE(dialog->Algorithm.Valid);
    EXPECT_EQ(ToStdString(dialog->BitBtnAlg->text()), "Doubled");
    EXPECT_TRUE(dialog->NameChanged);
    EXPECT_TRUE(dialog->BitBtnOK->isEnabled());
    dialog->close();
}
