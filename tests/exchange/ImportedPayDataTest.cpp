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
        shell.RebuildCalendar(0, DM->LatestPayEventDate() + 5);
        shell.RunAutoRecalc(true, Today());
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

}  // namespace
