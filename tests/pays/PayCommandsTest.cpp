// The pay frame's commands on a real budget: deleting an event and changing the direction
// through the journal (and undoing them), the filter dialog, and the spreadsheet export read
// back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "common/BudgetDump.h"
#include "common/FailingKind.h"
#include "common/ScopedMessageDlg.h"
#include "common/TypedDates.h"
#include "common/XlsxParts.h"
#include "decimal/SeparatorScope.h"
#include "pays/PayChangeJournal.h"
#include "pays/PayFrameFixture.h"
#include "pays/U_changemanualevent_parts.h"
#include "pays/U_fchangedirectpay.h"
#include "pays/U_ffilterpay.h"
#include "schema/SchemaNames.h"
#include "shell/DateField.h"
#include "shell/ShellOpen.h"
#include "store/Utransactions_undo.h"

namespace {

// The parts of a transaction, in part order.
std::vector<TFieldValue> Parts(const char* table, int nTrans) {
    // Reads only the Value column of one part table for transaction nTrans, so a test compares
    // that transaction's integers, texts or dates each as one list.
    return Column(table, "Value", Where(fld::NTrans) == nTrans);
}

// A field of the journal's rows, oldest first.
std::vector<TFieldValue> Journal(const char* field) {
    // With no filter and the NTrans index, the rows come in transaction number order, so back() of
    // any column belongs to the newest transaction.
    return Column(tbl::jTrans, field, {}, idx::Index_NTrans);
}

// Gives 0 on an empty journal, so callers that assert a result above 0 can tell that nothing was
// written.
int LastTrans() {
    const std::vector<TFieldValue> numbers = Journal("NTrans");
    // The last number is the largest because Journal reads in NTrans order.
    return numbers.empty() ? 0 : static_cast<int>(numbers.back().Integer());
}

// Undoes the newest transaction as the journal view's Back does.
void UndoNewest() {
    // ASSERT in a void helper returns from the helper only: if nothing was marked, the undo is not
    // run but the calling test goes on and fails on its own checks.
    ASSERT_GT(MarkUndo(LastTrans()), 0);
    // The stop flag is never set, so the run is never asked to stop early.
    const bool stop = false;
    TJournalRun run = RunUndo(stop);
    // All the work is done inside Step; the loop ends when Step reports that no step is left.
    while (run.Step()) {
    }
}

using PayCommands = PayFrameFixture;

TEST_F(PayCommands, DeletingAPaymentWritesItsEventAndTheRowGoes) {
    TfrPay& frame = ShowFrame();
    frame.SetCurrentRow(2);  // the payment of 5 March, number 2 of its day
    // Answered Yes, the confirmation lets the deletion go ahead; the scope records every message
    // text and its buttons.
    ScopedMessageDlg answers(mrYes);
    frame.BitBtnDelItem->click();
    ASSERT_EQ(answers.Texts(), std::vector<std::string>{"Delete this payment?"});
    EXPECT_EQ(answers.Calls()[0].Buttons, mbYes | mbNo | mbCancel);
    const int n = LastTrans();
    ASSERT_GT(n, 0);
    // The journal row is applied, and its type 60 is the one AddPay gives a pay object.
    EXPECT_EQ(Journal("Status").back(), TFieldValue("APPLY"));
    EXPECT_EQ(Journal("Act").back(), TFieldValue("CHANG"));
    EXPECT_EQ(Journal("Type").back(), TFieldValue(60));
    EXPECT_EQ(Journal("NameObject").back(), TFieldValue("Flat"));
    // The integer, text and date parts hold what the undo needs to put the row back: its number 2
    // on its day, its amount, its description and 5 March.
    EXPECT_EQ(Parts(tbl::jTrInteger, n), (std::vector<TFieldValue>{6043, 2}));
    EXPECT_EQ(Parts(tbl::jTrText, n), (std::vector<TFieldValue>{Decimal("7,00"), "cash"}));
    EXPECT_EQ(Parts(tbl::jTrDate, n), (std::vector<TFieldValue>{Day(3, 5)}));
    // The deleted row is matched by its description, since its number alone could repeat on other
    // days.
    EXPECT_EQ(CountRows(tbl::PayHistory, Where(fld::Descript) == "cash"), 0);
    // The other event of that day keeps its number.
    EXPECT_EQ(Column(tbl::PayHistory, "NManOper", Where(fld::Descript) == "water"),
              std::vector<TFieldValue>{1});
    // The budget runs: the recalculation from that day dropped the automatic charge, whose
    // auto charge the pay does not have.
    EXPECT_EQ(Shown(frame), (std::vector<std::string>{"CN 1", "CH 5", "PY 10"}));

    // Undoing brings the row back with its old number 2, not a new one.
    UndoNewest();
    EXPECT_EQ(Column(tbl::PayHistory, "NManOper", Where(fld::Descript) == "cash"),
              std::vector<TFieldValue>{2});
}

TEST_F(PayCommands, NoAndCancelWriteNothingAndKeepTheButtons) {
    TfrPay& frame = ShowFrame();
    frame.SetCurrentRow(0);
    // Both answers run on the same frame in turn, so the second pass also checks that the first
    // answer changed nothing.
    for (int answer : {mrNo, mrCancel}) {
        ScopedMessageDlg answers(answer);
        frame.BitBtnDelItem->click();
        EXPECT_EQ(answers.Texts(), std::vector<std::string>{"Delete this counter reading?"});
        EXPECT_TRUE(Journal("NTrans").empty());
        // The five history rows of the fixture are still there.
        EXPECT_EQ(CountRows(tbl::PayHistory), 5);
        EXPECT_TRUE(frame.BitBtnDelItem->isEnabled());
        EXPECT_TRUE(frame.SpeedButtonFilter->isEnabled());
        EXPECT_FALSE(frame.BitBtnAddCounter->isEnabled());  // its dialog is not there
    }
}

TEST_F(PayCommands, DeletingInAStoppedBudgetRemovesTheRowWithoutRecalculation) {
    // Set before ShowFrame, so the frame is shown in this budget state from the start.
    shell.state.BudgetState = 3;
    TfrPay& frame = ShowFrame();
    ScopedMessageDlg answers(mrYes);
    // Row 4 is the last of the rows shown before the deletion.
    frame.SetCurrentRow(4);
    frame.BitBtnDelItem->click();
    EXPECT_EQ(Shown(frame), (std::vector<std::string>{"CN 1", "CH 5", "PY 5", "CH 5"}));
    EXPECT_EQ(ToStdString(frame.LabelCurBalanceVal->text()), "???");
    EXPECT_EQ(frame.TotalCell(5, 1), "???");
    // No call recorded by the shell may name RunAutoRecalc.
    for (const std::string& call : shell.calls)
        EXPECT_EQ(call.find("RunAutoRecalc"), std::string::npos);
    // The current row is the new last one; its buttons follow it (an automatic charge).
    EXPECT_EQ(frame.CurrentRow(), 3);
    EXPECT_FALSE(frame.BitBtnDelItem->isEnabled());
}

TEST_F(PayCommands, AnEventAddedThroughItsDialogShowsInAStoppedBudget) {
    shell.state.BudgetState = 3;
    TfrPay& frame = ShowFrame();
    std::vector<int> modes;
    // Stands in for the dialog: records the mode it is opened in and journals a payment of 5 on 7
    // March described "tip" for pay 1.
    frame.Dialogs.ManualEvent = [&modes](int mode, const std::string&) {
        modes.push_back(mode);
        TPayEventParts parts = EventAddParts(mode, Day(3, 7), "5", "tip");
        EXPECT_GT(JournalPayChange(1, parts), 0);
    };
    frame.ShowFor(Node());  // as a pay's selection does: the buttons follow the dialogs given
    frame.SetCurrentRow(4);
    // The add button must be enabled for the click to reach the dialog; it follows the dialogs
    // given through ShowFor.
    ASSERT_TRUE(frame.BitBtnAddPay->isEnabled());
    frame.BitBtnAddPay->click();
    // One call, opened for adding a payment.
    EXPECT_EQ(modes, std::vector<int>{kPayAddPayment});
    // No recalculation reloads the view of a stopped budget: the frame reads it again itself.
    EXPECT_EQ(Shown(frame),
              (std::vector<std::string>{"CN 1", "CH 5", "PY 5", "CH 5", "PY 7", "PY 10"}));
    // The current row stays where it was before the dialog.
    EXPECT_EQ(frame.CurrentRow(), 4);
    // The buttons follow the new row, not the states saved before the dialog.
    EXPECT_TRUE(frame.BitBtnEditItem->isEnabled());
    EXPECT_TRUE(frame.BitBtnDelItem->isEnabled());
}

TEST_F(PayCommands, TheJournalFindsTheEventWhateverTheFrameFilters) {
    TfrPay& frame = ShowFrame();
    // Under this filter row 0 is the payment described "cash", as the count below confirms.
    frame.Filter = Kinds(false, false, false, true);
    frame.SpeedButtonFilter->click();
    frame.SetCurrentRow(0);
    ScopedMessageDlg answers(mrYes);
    frame.BitBtnDelItem->click();
    EXPECT_EQ(CountRows(tbl::PayHistory, Where(fld::Descript) == "cash"), 0);
    // The shared table shows counter readings only while the undo adds the payment back.
    frame.Filter = Kinds(true, false, false, false);
    frame.SpeedButtonFilter->click();
    frame.SpeedButtonFilter->click();
    UndoNewest();
    // The row is back although the frame filters it out.
    EXPECT_EQ(CountRows(tbl::PayHistory, Where(fld::Descript) == "cash"), 1);
}

TEST_F(PayCommands, TheDirectionDialogChangesThePayThroughTheJournal) {
    TfrPay& frame = ShowFrame();
    std::vector<int> icons;
    // Collects each icon the frame reports, so the test can check the signal came once with the
    // new icon.
    QObject::connect(&frame, &TfrPay::PayIconChanged, [&](int icon) { icons.push_back(icon); });
    // Queued with zero delay, the lambda runs inside the modal dialog's own event loop started by
    // the click below; without the timer that click would block with no one to answer the dialog.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TfChangeDirectPay*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->OldDirection, 'O');
        EXPECT_TRUE(dialog->RadioButtonPayOut->isChecked());
        // OK stays disabled while the choice equals the old direction, as the clicks to In, Out
        // and In again check.
        EXPECT_FALSE(dialog->BitBtnOK->isEnabled());
        EXPECT_EQ(ToStdString(dialog->LabelFor->text()), "of the pay 'Flat'");
        dialog->RadioButtonPayIn->click();
        EXPECT_TRUE(dialog->BitBtnOK->isEnabled());
        dialog->RadioButtonPayOut->click();
        EXPECT_FALSE(dialog->BitBtnOK->isEnabled());
        dialog->RadioButtonPayIn->click();
        dialog->BitBtnOK->click();
    });
    frame.BtnChangeDirect->click();
    const int n = LastTrans();
    // The text part pairs the chosen 'I' with the old 'O'.
    EXPECT_EQ(Parts(tbl::jTrInteger, n), std::vector<TFieldValue>{6050});
    EXPECT_EQ(Parts(tbl::jTrText, n), std::vector<TFieldValue>{"IO"});
    EXPECT_EQ(dm.GetPayDirection(1), 'I');
    // The object's icon changes from 24 to 26, and the undo below restores 24.
    EXPECT_EQ(Column(tbl::Objects, "Image", Where(fld::ID) == 1), std::vector<TFieldValue>{26});
    EXPECT_EQ(icons, std::vector<int>{26});
    // The button is enabled again once the dialog has closed.
    EXPECT_TRUE(frame.BtnChangeDirect->isEnabled());

    UndoNewest();
    EXPECT_EQ(dm.GetPayDirection(1), 'O');
    EXPECT_EQ(Column(tbl::Objects, "Image", Where(fld::ID) == 1), std::vector<TFieldValue>{24});
}

// Mend: a direction that could not be written was lost with the dialog. The dialog stays open
// with the choice; OK once the cause is gone changes the pay once.
TEST_F(PayCommands, ADirectionThatCannotBeWrittenStaysChosenInTheOpenDialog) {
    TfrPay& frame = ShowFrame();
    // Taken before the dialog and compared while it is still open, to show that the failed write
    // left the budget data as it was.
    const std::string before = DumpBudget(budget, TDumpScope::WithoutJournal);
    // With no answer given, the scope only records the error message it is shown.
    ScopedMessageDlg ok;
    // Set inside the timer lambda, because the dialog's state can be read only while it is open.
    bool kept = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfChangeDirectPay*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->RadioButtonPayIn->click();
        {
            // Scoped to this block: the CHANG write of a pay direction change fails with DiskFull
            // only here, so the second OK below goes through.
            FailingKind failing({"CHANG", otPay, kPayChangeDirection}, DiskFull);
            dialog->BitBtnOK->click();
        }
        // The dialog must still be visible with In chosen and OK enabled.
        kept = dialog->isVisible() && dialog->RadioButtonPayIn->isChecked() &&
               dialog->BitBtnOK->isEnabled();
        EXPECT_EQ(DumpBudget(budget, TDumpScope::WithoutJournal), before);
        // The second OK succeeds and closes the dialog, which lets the click at the end of the
        // test return.
        dialog->BitBtnOK->click();
    });
    frame.BtnChangeDirect->click();
    EXPECT_TRUE(kept);
    // Only the failure produced a message.
    ASSERT_EQ(ok.Calls().size(), 1u);
    EXPECT_EQ(ok.Calls()[0].Type, TMsgDlgType::mtError);
    EXPECT_NE(ok.Texts()[0].find("database or disk is full"), std::string::npos);
    EXPECT_EQ(dm.GetPayDirection(1), 'I');
    EXPECT_EQ(Column(tbl::Objects, "Image", Where(fld::ID) == 1), std::vector<TFieldValue>{26});
    const std::vector<TFieldValue> statuses = Journal("Status");
    // Exactly one applied transaction: the pay's direction was changed once, not twice.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), TFieldValue("APPLY")), 1);
}

// ---- The filter dialog -----------------------------------------------------------------------

class FilterDialog : public PayFrameFixture {
protected:
    // The frame is shown before any dialog, since each dialog is loaded from it.
    FilterDialog() : frame(ShowFrame()) {}
    // A dialog loaded from the frame's filter, shown without its event loop.
    TfFilterPay& Open(const PayFilterInfo& filter) {
        // Set on the frame first, because LoadFromFrame reads the dialog's state from the frame.
        frame.Filter = filter;
        // The QPointer becomes null when the dialog is destroyed, so an explicit delete in a test
        // followed by a new Open is not a double delete.
        dialog = new TfFilterPay(frame, QColor(0x50, 0x50, 0x50), logo);
        dialog->PayName = "Flat";
        dialog->LoadFromFrame();
        // Shown without exec, so the test drives the widgets directly and nothing blocks.
        dialog->show();
        return *dialog;
    }
    // Deleting a null QPointer does nothing, which covers a dialog the test has already deleted.
    ~FilterDialog() override { delete dialog; }

    TfrPay& frame;
    QPointer<TfFilterPay> dialog;
};

// All four kinds on, and both days set to 5 March; the Use flags stay at their defaults, and tests
// that need them set them.
PayFilterInfo All() {
    PayFilterInfo filter;
    filter.ShowCounters = filter.ShowAutoCharges = filter.ShowManualCharges = filter.ShowPayments =
        true;
    // Both days equal, so with both Use flags set the dialog loads as "only this day".
    filter.DateFrom = filter.DateTo = Day(3, 5);
    return filter;
}

TEST_F(FilterDialog, NoKindDisablesOkAndBlinksTheWarningSevenTimes) {
    TfFilterPay& d = Open(All());
    EXPECT_TRUE(d.BitBtnOK->isEnabled());
    EXPECT_EQ(ToStdString(d.LabelForObject->text()), "For the pay 'Flat'");
    const std::string description = ToStdString(d.MemoDescript->toPlainText());
    EXPECT_FALSE(description.empty());
    // Clearing three kinds leaves payments on, and OK stays enabled.
    for (QCheckBox* box : {d.CheckBoxCounter, d.CheckBoxChargeAuto, d.CheckBoxChargeManual})
        box->click();
    EXPECT_TRUE(d.BitBtnOK->isEnabled());
    // Clearing the last kind disables OK and replaces the description with the warning.
    d.CheckBoxPay->click();
    EXPECT_FALSE(d.BitBtnOK->isEnabled());
    EXPECT_TRUE(d.WarningShown);
    EXPECT_EQ(ToStdString(d.MemoDescript->toPlainText()),
              "     Choose at least one kind of events.");
    // The warning blinks on a 100 ms timer.
    EXPECT_EQ(d.Timer1->interval(), 100);
    EXPECT_TRUE(d.Timer1->isActive());
    const QColor face = d.palette().color(QPalette::Button);
    std::vector<bool> faces;
    // The ticks are called directly rather than waited for, seven in all.
    for (int tick = 0; tick < 7; ++tick) {
        ASSERT_TRUE(d.Timer1->isActive()) << tick;
        d.Timer1Timer();
        faces.push_back(d.MemoDescript->palette().color(QPalette::Text) == face);
    }
    // The text takes the button face colour on ticks 1, 3 and 5 and another colour on ticks 2, 4,
    // 6 and 7; after the seventh the timer has stopped and the text stays red.
    EXPECT_EQ(faces, (std::vector<bool>{true, false, true, false, true, false, false}));
    EXPECT_FALSE(d.Timer1->isActive());
    EXPECT_EQ(d.MemoDescript->palette().color(QPalette::Text), QColor(255, 0, 0));
    // A date changed without a kind keeps OK disabled.
    d.DateTimePickerFrom->setDate(ToQDate(Day(3, 1)));
    EXPECT_FALSE(d.BitBtnOK->isEnabled());
    d.CheckBoxPay->click();
    EXPECT_TRUE(d.BitBtnOK->isEnabled());
    EXPECT_FALSE(d.WarningShown);
    // Choosing a kind again restores the description shown before the warning.
    EXPECT_EQ(ToStdString(d.MemoDescript->toPlainText()), description);
}

TEST_F(FilterDialog, TheLastDayNeverPrecedesTheFirst) {
    PayFilterInfo filter = All();
    filter.UseDateFrom = filter.UseDateTo = true;
    filter.DateTo = Day(3, 9);
    TfFilterPay& d = Open(filter);
    EXPECT_FALSE(d.CheckBoxOnlyThisDay->isChecked());
    // Moving the first day past the last one (9 March) carries the last day along to 20 March.
    d.DateTimePickerFrom->setDate(ToQDate(Day(3, 20)));
    EXPECT_EQ(FromQDate(d.DateTimePickerTo->date()), Day(3, 20));
    // A last day set before the first one snaps back to 20 March.
    d.DateTimePickerTo->setDate(ToQDate(Day(3, 2)));
    EXPECT_EQ(FromQDate(d.DateTimePickerTo->date()), Day(3, 20));
}

TEST_F(FilterDialog, OnlyThisDayIsLoadedAndStoredAsOneDay) {
    PayFilterInfo filter = All();
    filter.UseDateFrom = filter.UseDateTo = true;
    TfFilterPay& loaded = Open(filter);
    // Both days are used and equal, so "only this day" loads checked, and the controls for the
    // last day are disabled.
    EXPECT_TRUE(loaded.CheckBoxOnlyThisDay->isChecked());
    EXPECT_FALSE(loaded.RadioButtonToEnd->isEnabled());
    EXPECT_FALSE(loaded.RadioButtonTo->isEnabled());
    EXPECT_FALSE(loaded.DateTimePickerTo->isEnabled());
    // "From the beginning" unchecks "only this day" and disables it, since there is no first day
    // left to hold, and the "to" choice is enabled again.
    loaded.RadioButtonFromBegin->click();
    EXPECT_FALSE(loaded.CheckBoxOnlyThisDay->isChecked());
    EXPECT_FALSE(loaded.CheckBoxOnlyThisDay->isEnabled());
    EXPECT_TRUE(loaded.RadioButtonTo->isEnabled());
    // The QPointer goes null here, so Open can reuse it for the next dialog.
    delete dialog;

    // "To the end" selected, then only this day: the view is that one day.
    TfFilterPay& d = Open(All());
    d.RadioButtonFrom->click();
    d.DateTimePickerFrom->setDate(ToQDate(Day(3, 5)));
    d.CheckBoxOnlyThisDay->click();
    // "To the end" stays selected in the dialog, yet the filter stored on OK has both days set to
    // 5 March.
    EXPECT_TRUE(d.RadioButtonToEnd->isChecked());
    d.BitBtnOK->click();
    EXPECT_TRUE(frame.FilterAccepted);
    EXPECT_TRUE(frame.Filter.UseDateFrom);
    EXPECT_TRUE(frame.Filter.UseDateTo);
    EXPECT_EQ(frame.Filter.DateFrom, Day(3, 5));
    EXPECT_EQ(frame.Filter.DateTo, Day(3, 5));
    // The filter button applies the accepted filter to the frame's view.
    frame.SpeedButtonFilter->click();
    EXPECT_EQ(Shown(frame), (std::vector<std::string>{"CH 5", "PY 5", "CH 5"}));
}

TEST_F(FilterDialog, ExitLeavesTheFrameUntouched) {
    TfFilterPay& d = Open(All());
    d.CheckBoxCounter->click();
    // Exit discards the unchecked counter box.
    d.BtnExit->click();
    EXPECT_FALSE(frame.FilterAccepted);
    // The frame keeps counters shown.
    EXPECT_TRUE(frame.Filter.ShowCounters);
}

// ---- The export ------------------------------------------------------------------------------
class PayExport : public PayFrameFixture {
protected:
    PayExport() {
        // Replaces the desktop opener so that no program starts: the opener records each local
        // path and reports whatever desktopOpens holds.
        SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url.toLocalFile().toStdString());
            return desktopOpens;
        });
    }
    // An empty opener is set back when each test ends.
    ~PayExport() override { SetUrlOpener({}); }
    // The workbook of the frame's rows under the decimal separator: its sheet and the sheet's
    // texts; the file goes.
    std::pair<std::string, std::multiset<std::string>> Exported(TfrPay& frame, char separator) {
        // The separator holds only for this call.
        const SeparatorScope scope(separator);
        opened.clear();
        frame.BitBtnExpToXls->click();
        // An empty pair comes back when there is no file or more than one; callers assert that
        // cells is not empty.
        if (opened.size() != 1u) return {};
        const std::string cells = XlsxPart(opened.front(), "xl/worksheets/sheet1.xml");
        // The file is removed so that the next separator's run starts with none.
        std::filesystem::remove(opened.front());
        return {cells, XlsxTexts(cells)};
    }
    bool desktopOpens = true;
    std::vector<std::string> opened;
};

TEST_F(PayExport, AWorkbookTheDesktopCannotOpenIsToldWithItsPath) {
    TfrPay& frame = ShowFrame();
    // The desktop refuses to open the workbook, so the file stays and a warning ending with its
    // path is shown.
    desktopOpens = false;
    ScopedMessageDlg answers;
    frame.BitBtnExpToXls->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(opened.front()));
    ASSERT_EQ(answers.Calls().size(), 1u);
    EXPECT_EQ(answers.Calls()[0].Type, TMsgDlgType::mtWarning);
    EXPECT_TRUE(answers.Calls()[0].Text.ends_with("\n" + opened.front()));
}

TEST_F(PayExport, TheWorkbookHoldsTheRowsShownWithTheirColoursAndNumbers) {
    TfrPay& frame = ShowFrame();
    // Counter readings are filtered out of the view.
    frame.Filter = Kinds(false, true, true, true);
    frame.SpeedButtonFilter->click();
    // Set before the export to check that the export does not move the grid's current row.
    frame.SetCurrentRow(1);
    frame.BitBtnExpToXls->click();
    ASSERT_EQ(opened.size(), 1u);
    const std::string& path = opened.front();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), shell.state.ExportPath);
    // The file name starts with the pay's name and an underscore.
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("Flat_", 0), 0u);
    const std::string cells = XlsxPart(path, "xl/worksheets/sheet1.xml");
    const std::multiset<std::string> texts = XlsxTexts(cells);
    const std::string styles = XlsxPart(path, "xl/styles.xml");
    ASSERT_FALSE(cells.empty());
    for (const char* text : {"Flat", "Water and rent", "N", "Event", "Description", "Manual charge",
                             "Automatic charge", "Payment", "cash",
                             "History (Automatic charge, Manual charge, Payment):"})
        EXPECT_TRUE(texts.contains(text)) << text;
    // The running numbers, amounts and balances are number cells a spreadsheet can sum.
    const std::multiset<std::string> numbers = XlsxNumbers(cells);
    // Each value appears as a number cell exactly once.
    for (const char* value :
         {"1", "2", "3", "4", "10.5", "-10.5", "7", "-3.5", "20", "-23.5", "30", "6.5"})
        EXPECT_EQ(numbers.count(value), 1u) << value;
    EXPECT_EQ(texts.count(Decimal("10,50")), 0u);
    EXPECT_EQ(texts.count("reading"), 0u);  // the counter is not shown
    // A cell at I9 and none at A10: the sheet's rows end at row 9 and its columns at I.
    EXPECT_NE(cells.find("<c r=\"I9\""), std::string::npos);
    EXPECT_EQ(cells.find("<c r=\"A10\""), std::string::npos);
    // The day is written as the whole number of its TDateTime.
    EXPECT_NE(cells.find("<v>" + std::to_string(static_cast<int>(Day(3, 5))) + "</v>"),
              std::string::npos);
    // The colours are written as ARGB hex in the styles part; the last one must not appear.
    for (const char* colour : {"FFFFCC99", "FFCCFFCC", "FFFF0000", "FF008000"})
        EXPECT_NE(styles.find(colour), std::string::npos) << colour;
    EXPECT_EQ(styles.find("FFC0C0C0"), std::string::npos);
    // The grid keeps its row.
    EXPECT_EQ(frame.CurrentRow(), 1);
}

// Counter readings keep the separator they were typed with; the Counter column takes each as a
// number cell, whichever separator the user's locale has.
TEST_F(PayExport, CounterReadingsTypedWithEitherSeparatorAreNumberCells) {
    // One reading is typed with a comma and one with a point.
    AddEvent("CN", Day(3, 2), 1, 0, "Counter", "12345,6", "", "comma");
    AddEvent("CN", Day(3, 3), 1, 0, "Counter", "358.905", "", "point");
    TfrPay& frame = ShowFrame();
    frame.Filter = Kinds(true, false, false, false);
    frame.SpeedButtonFilter->click();
    // Exported under each decimal separator in turn.
    for (const char separator : {',', '.'}) {
        SCOPED_TRACE(std::string("separator ") + separator);
        const auto [cells, texts] = Exported(frame, separator);
        ASSERT_FALSE(cells.empty());
        const std::multiset<std::string> numbers = XlsxNumbers(cells);
        for (const char* value : {"100", "12345.6", "358.905"})
            EXPECT_EQ(numbers.count(value), 1u) << value;
        // Neither reading stays as it was typed in a text cell.
        for (const char* text : {"12345,6", "358.905"}) EXPECT_EQ(texts.count(text), 0u) << text;
    }
}

// A description that looks like a number stays the text it is ("01.12" was the number 1,12 and
// "1.500" was 1,5): the description column is a text column, only the amounts are numbers.
TEST_F(PayExport, DescriptionsThatLookLikeNumbersAreTextCells) {
    // Descriptions that a number parser would take for 1.12 and 1.5.
    AddEvent("PY", Day(3, 2), 1, 0, "Payment", "15", "", "01.12");
    AddEvent("PY", Day(3, 3), 1, 0, "Payment", "16", "", "1.500");
    TfrPay& frame = ShowFrame();
    frame.Filter = Kinds(false, false, false, true);
    frame.SpeedButtonFilter->click();
    for (const char separator : {',', '.'}) {
        SCOPED_TRACE(std::string("separator ") + separator);
        const auto [cells, texts] = Exported(frame, separator);
        ASSERT_FALSE(cells.empty());
        for (const char* text : {"01.12", "1.500"}) EXPECT_TRUE(texts.contains(text)) << text;
        const std::multiset<std::string> numbers = XlsxNumbers(cells);
        // No number cell may hold a value parsed from those descriptions.
        for (const char* number : {"1.12", "1.5", "1500"}) EXPECT_EQ(numbers.count(number), 0u);
        for (const char* amount : {"15", "16"}) EXPECT_EQ(numbers.count(amount), 1u);
    }
}

TEST_F(PayExport, AnEmptyViewAndAnUnsafeNameAndAnUnwritableFolder) {
    // A name with '/', '*' and '"', none of which a file name may hold.
    AddPay(2, "a/b*\"c\"");
    TfrPay& frame = ShowFrame();
    frame.ShowFor({1, otPay, 2, 0, "a/b*\"c\"", "", budget});
    frame.BitBtnExpToXls->click();
    ASSERT_EQ(opened.size(), 1u);
    // Each of the five characters becomes '_': "a/b*\"c\"" gives "a_b__c_", and the '_' after the
    // name, as in "Flat_", makes "a_b__c__".
    EXPECT_EQ(std::filesystem::path(opened.front()).filename().string().rfind("a_b__c__", 0), 0u);
    const std::string cells = XlsxPart(opened.front(), "xl/worksheets/sheet1.xml");
    // A cell at I5 and none at A6: an empty view still writes the header rows up to row 5.
    EXPECT_NE(cells.find("<c r=\"I5\""), std::string::npos);
    EXPECT_EQ(cells.find("<c r=\"A6\""), std::string::npos);

    // The export path names a plain file, so no folder can be written there.
    shell.state.ExportPath = folders.UsersDataPath() + "plain file";
    { std::ofstream(shell.state.ExportPath) << "x"; }
    ScopedMessageDlg answers;
    frame.BitBtnExpToXls->click();
    EXPECT_EQ(answers.Texts(), std::vector<std::string>{"Unable to open Excel"});
    EXPECT_EQ(answers.Calls()[0].Type, TMsgDlgType::mtError);
    // No second workbook reached the opener.
    EXPECT_EQ(opened.size(), 1u);
}

// The filter's days show four-digit years ("01.01.99" meant 2099) and are the days typed.
TEST_F(FilterDialog, TheDaysShowFourDigitYearsAndAreTheDaysTyped) {
    PayFilterInfo filter = All();
    filter.UseDateFrom = filter.UseDateTo = true;
    filter.DateFrom = EncodeDate(1999, 1, 1);
    filter.DateTo = EncodeDate(1999, 2, 1);
    TfFilterPay& d = Open(filter);
    // The text is the date as typed, with a four-digit year.
    EXPECT_EQ(d.DateTimePickerFrom->text(), TypedDate(QDate(1999, 1, 1)));
    EXPECT_NE(d.DateTimePickerFrom->text().indexOf(QStringLiteral("1999")), -1);
    d.RadioButtonFrom->click();
    d.RadioButtonTo->click();
    ASSERT_TRUE(d.DateTimePickerFrom->isEnabled());
    ASSERT_TRUE(d.DateTimePickerTo->isEnabled());
    ExpectTypedDatesTaken(*d.DateTimePickerFrom);
    // The first day is moved back to 1900 so that it sets no lower bound on the last day while
    // typed dates are checked there.
    d.DateTimePickerFrom->setDate(QDate(1900, 1, 1));
    ExpectTypedDatesTaken(*d.DateTimePickerTo);
}

// A far "from" day typed (2206 for 2026) moves the "to" day only once the user said it is meant:
// answered No, both days stay as they were (the "to" day followed the typing and stayed moved).
TEST_F(FilterDialog, AFarDayTypedMovesTheOtherDayOnlyWhenItIsMeant) {
    // The far day is 180 years ahead of today.
    const QDate from = QDate::currentDate(), to = from.addMonths(1), far(from.year() + 180, 1, 1);
    PayFilterInfo filter = All();
    filter.UseDateFrom = filter.UseDateTo = true;
    filter.DateFrom = FromQDate(from);
    filter.DateTo = FromQDate(to);
    TfFilterPay& d = Open(filter);
    d.RadioButtonFrom->click();
    d.RadioButtonTo->click();
    // Answered No first, then Yes, on the same dialog.
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        ScopedMessageDlg boxes(answer);
        // Both days are reset each pass, so the Yes pass starts where the No pass did.
        d.DateTimePickerFrom->setDate(from);
        d.DateTimePickerTo->setDate(to);
        TypeOver(*d.DateTimePickerFrom, TypedDate(far));
        // Return commits the typed text, which raises the question.
        QTest::keyClick(d.DateTimePickerFrom, Qt::Key_Return);
        // Exactly one question per pass.
        EXPECT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(d.DateTimePickerFrom->date(), answer == mrYes ? far : from);
        EXPECT_EQ(d.DateTimePickerTo->date(), answer == mrYes ? far : to);
    }
}

}  // namespace
