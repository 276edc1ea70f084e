// What an import brings into a running budget's derived pay data, and what its undo takes back.
#include <gtest/gtest.h>

#include "common/BudgetDump.h"
#include "exchange/ExchangeFixture.h"
#include "exchange/SameDump.h"
#include "pays/Upaytables.h"

namespace {

constexpr int kOwnPay = 5;

std::string Dump(const std::string& folder) {
    return DumpBudget(folder, TDumpScope::WithoutJournal);
}

class ImportedPayData : public ExchangeFixture {
protected:
    // A budget of its own (opened) with the pay "Own": a constant charge on the first of every
    // month from 15 March 2023 on and a payment, its derived data computed, and running.
    void OpenOwnBudget(const std::string& name) {
        Switch(folders.MakeBudget(name));
        AddRow(tbl::Objects, {{fld::ID, kOwnPay},
                              {fld::IDParent, 0},
                              {fld::Type, static_cast<int>(otPay)},
                              {fld::Name, "Own"}});
        AddRow(tbl::Pays, {{fld::ID, kOwnPay}, {fld::Direction, "O"}});
        AddRow(tbl::PayAutoCharges, {{fld::ID, kOwnPay},
                                     {fld::Name, "rent"},
                                     {fld::ItemType, "C"},
                                     {fld::Activity, "A"},
                                     {fld::RestrictTime, "U"},
                                     {fld::DateBegin, 45000.0},
                                     {fld::ConstValue, "7"},
                                     {fld::IDSchedule, Schedule(3)}});
        AddRow(tbl::PayHistory, {{fld::ID, kOwnPay},
                                 {fld::DateEvent, 45100.0},
                                 {fld::TypeEvent, "PY"},
                                 {fld::NManOper, 1},
                                 {fld::Payment, "20"}});
        shell.state.BudgetState = kRunning;
        shell.RebuildCalendar(0, DM->LatestPayEventDate() + 5, kEveryPay);
        shell.RunAutoRecalc(true, Today(), kEveryPay);
    }

    // The day of the pay's last automatic charge; 0 when it has none.
    static TDateTime LastCharge(int pay) {
        const std::vector<TFieldValue> days =
            Column(tbl::PayHistory, fld::DateEvent, Where(fld::ID) == pay && AutomaticCharges());
        return days.empty() ? TDateTime(0) : days.back().Real();
    }
};

// A branch whose pay holds a payment far ahead: its import takes the budget's own pay's charges
// up to that day, and its undo takes them back, the own pay as it was before.
TEST_F(ImportedPayData, AFarPaymentImportedThenUndoneLeavesTheOwnPaysChargesAsBefore) {
    MakeBranch(11, 0);
    const TDateTime far = EncodeDate(2040, 12, 20);
    AddRow(tbl::PayHistory, {{fld::ID, 16},
                             {fld::DateEvent, far},
                             {fld::TypeEvent, "PY"},
                             {fld::NManOper, 1},
                             {fld::Payment, "10"}});
    const std::string archive = Archive("far.vlexport");
    ASSERT_EQ(Export(11, archive), TPackResult::Done);

    OpenOwnBudget("Own");
    const std::string before = Dump(ShellServices().BudgetPath());
    ASSERT_EQ(Import(archive), 1);
    EXPECT_EQ(LastCharge(kOwnPay), EncodeDate(2040, 12, 1));
    ASSERT_EQ(Undo(lastTrans), 0);
    ExpectSameDump(Dump(ShellServices().BudgetPath()), before);
    ASSERT_EQ(Redo(lastTrans), 1);
    EXPECT_EQ(LastCharge(kOwnPay), EncodeDate(2040, 12, 1));
    ASSERT_EQ(Undo(lastTrans), 0);
    ExpectSameDump(Dump(ShellServices().BudgetPath()), before);
    EXPECT_TRUE(shell.fatalTexts.empty());
}

// A branch whose pay comes with derived data of its own: an automatic charge, and balances that
// do not follow from its events (a payment before the pay's first active charge crafted to show
// 999,955, and a charge after it that builds on it, where the events sum to -44). Imported into
// a running budget, the pay's charges and balances are those a recalculation of the whole budget
// writes; into a stopped one, it has no automatic charge and no balance until the budget's start
// writes them.
TEST_F(ImportedPayData, AnImportedPaysChargesAndBalancesFollowFromItsEventsNotFromTheArchive) {
    MakeBranch(11, 0);
    AddRow(tbl::PayHistory, {{fld::ID, 16},
                             {fld::DateEvent, 45001.0},
                             {fld::TypeEvent, "CH"},
                             {fld::IDCharge, 1},
                             {fld::PrtyCharge, 1},
                             {fld::Charge, "1"},
                             {fld::CurBalance, "-1"}});
    AddRow(tbl::PayHistory, {{fld::ID, 16},
                             {fld::DateEvent, 44000.0},
                             {fld::TypeEvent, "PY"},
                             {fld::NManOper, 1},
                             {fld::Payment, "5"},
                             {fld::CurBalance, "999955"}});
    AddRow(tbl::PayHistory, {{fld::ID, 16},
                             {fld::DateEvent, 44100.0},
                             {fld::TypeEvent, "CH"},
                             {fld::NManOper, 1},
                             {fld::Charge, "49"},
                             {fld::ForPayment, "0"},
                             {fld::CurBalance, "999906"}});
    const std::string archive = Archive("crafted.vlexport");
    ASSERT_EQ(Export(11, archive), TPackResult::Done);
    const auto events = [](TFilter which) {
        std::vector<std::string> rows;
        for (TBudgetTable history(tbl::PayHistory, false, Where(fld::ID) == 16 && which);
             !history.Eof(); history.Next())
            rows.push_back(history.FieldByName(fld::CurBalance).AsString() + " " +
                           history.FieldByName(fld::ForPayment).AsString());
        return rows;
    };

    OpenOwnBudget("Running");
    ASSERT_EQ(Import(archive), 1);
    const std::string budget = ShellServices().BudgetPath();
    const std::string imported = Dump(budget);
    EXPECT_EQ(events(Where(fld::DateEvent) <= 44100.0), (std::vector<std::string>{"5 ", "-44 44"}));
    shell.RebuildCalendar(0, DM->LatestPayEventDate() + 5, kEveryPay);
    shell.RunAutoRecalc(true, Today(), kEveryPay);
    ExpectSameDump(Dump(budget), imported);

    Switch(folders.MakeBudget("Stopped"));
    shell.state.BudgetState = kStopped;
    ASSERT_EQ(Import(archive), 1);
    EXPECT_TRUE(events(AutomaticCharges()).empty());
    EXPECT_EQ(events({}), (std::vector<std::string>{" ", " ", " "}));
}

}  // namespace
