// The daily phases of the start-up without a window: which budgets are packed and
// recalculated, the memo lines, the stop of a budget whose recalculation fails, and a budget
// that cannot be handled at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "MainWindowFixture.h"
#include "algorithms/Uq519algorithm01.h"
#include "common/BudgetDump.h"
#include "common/CraftedTables.h"
#include "common/FakeShellServices.h"
#include "common/TestFolders.h"
#include "platform/Table.h"
#include "shell/U_finit_phases.h"
#include "store/U_dm.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Records what the phases show.
class TRecordingSink : public TStartupSink {
public:
    void AddLine(const std::string& line) override { lines.push_back(line); }
    void LetMessagesRun() override {
        if (onMessages) onMessages();
    }
    TRecalcProgress* Progress() override { return nullptr; }
    void ResetProgress() override { ++resets; }
    void ShowError(const std::string& text) override { errors.push_back(text); }

    Strings lines;
    Strings errors;
    int resets = 0;
    // What runs with the messages that the phases let run (the end that a signal asks).
    std::function<void()> onMessages;
};

const TInitTexts kTexts{"Load",
                        "running",
                        "done",
                        "Pack",
                        "pack [budget_name] ([budget_name])",
                        "Packed",
                        "Recalc",
                        "recalc [budget_name]",
                        "Recalculated",
                        "[budget_name] failed: [error]"};

class PhasesTest : public ::testing::Test {
protected:
    PhasesTest() {
        shell.state.DataPath = folders.DataPath();
        shell.state.LangPath = folders.DataPath() + "LangEN/";
        DM = &dm;
        ResetGlobalErrors();
    }
    ~PhasesTest() override {
        ResetGlobalErrors();
        DM = nullptr;
    }

    // A budget folder and its budget list row.
    std::string Budget(int id, const std::string& name, int state) {
        const std::string folder = folders.MakeBudget(name);
        AppendRow(folders.UsersDataPath(), "Budgets",
                  {{"ID", id}, {"Name", name}, {"Path", folder}, {"State", state}});
        return folder;
    }

    // The pay "Flat" (11) of the budget, as the program writes it.
    static void AddPay(const std::string& folder) {
        AppendRow(folder, "Objects",
                  {{"ID", 11},
                   {"IDParent", 0},
                   {"Type", 60},
                   {"Image", 24},
                   {"Expanded", std::string("N")},
                   {"Name", std::string("Flat")},
                   {"Descript", std::string()}});
    }
    // An event of pay 11 as the program writes it: a manual one (numbered 1), or an automatic
    // charge of the schedule `charge` (priority 5).
    static void AddEvent(const std::string& folder, TDateTime day, const char* type,
                         const std::string& amount, int charge = 0, const char* balance = "") {
        AppendRow(folder, "PayHistory",
                  {{"ID", 11},
                   {"DateEvent", day},
                   {"TypeEvent", std::string(type)},
                   {"Counter", std::string()},
                   {"IDCharge", charge},
                   {"PrtyCharge", charge == 0 ? 0 : 5},
                   {"NManOper", charge == 0 ? 1 : 0},
                   {"Charge", std::string(type) == "CH" ? amount : std::string()},
                   {"ForPayment", std::string()},
                   {"Payment", std::string(type) == "PY" ? amount : std::string()},
                   {"CurBalance", std::string(balance)},
                   {"Descript", std::string()}});
    }
    // A pay with a payment of yesterday. An amount that is no number is an error of the
    // recalculation; since a budget's opening refuses such a value from its file, it is written
    // while this program has the budget open, so that the budget is as the program left it.
    void AddPayment(const std::string& folder, const char* amount) {
        dm.PrepareTables(folders.UsersDataPath());
        dm.OpenBudget(folder);
        AddPay(folder);
        AddEvent(folder, Today() - 1, "PY", amount);
        dm.FlushAndCloseTables();
    }

    bool Run(TDateTime lastDay = 0) {
        dm.PrepareTables(folders.UsersDataPath());
        return RunDailyPhases(shell.state, kTexts, sink, lastDay, Today());
    }

    // The services' calls that name the recalculation's steps.
    Strings RecalcCalls() const {
        Strings calls;
        for (const std::string& call : shell.calls)
            if (call.rfind("RebuildCalendar", 0) == 0 || call == "StopBudget")
                calls.push_back(call.substr(0, call.find(' ')));
        return calls;
    }

    TestFolders folders;
    FakeShellServices shell{folders.UsersDataPath()};
    TDM dm;
    TRecordingSink sink;
};

}  // namespace

// A running budget first and a stopped one second: both packed, the running one recalculated,
// each line with the name put in wherever the text asks for it.
TEST_F(PhasesTest, PackEveryCompleteBudgetAndRecalculateTheRunningOnes) {
    Budget(1, "Home", 0);
    Budget(2, "Cottage", 3);
    const std::string gone = folders.UsersDataPath() + "Gone";
    AppendRow(folders.UsersDataPath(), "Budgets",
              {{"ID", 3}, {"Name", std::string("Gone")}, {"Path", gone}, {"State", 0}});
    EXPECT_TRUE(Run());
    EXPECT_EQ(sink.lines, (Strings{"Pack", "pack Home (Home)", "pack Cottage (Cottage)", "Packed",
                                   "Recalc", "recalc Home", "Recalculated"}));
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_EQ(sink.resets, 1);
    // The calendar from five days before the last start's day to five days after today.
    ASSERT_EQ(RecalcCalls(), Strings{"RebuildCalendar"});
    EXPECT_EQ(shell.calls[0], "RebuildCalendar " + DateToStr(-5) + " " + DateToStr(Today() + 5));
    EXPECT_EQ(shell.state.BudgetName, "Home");
}

// The program is asked to end (a signal heard while the phases let the messages run): the
// budget under way is finished, no further budget is taken, no recalculation begins, and the
// day is not done, so that the next start does its work.
TEST_F(PhasesTest, AnEndAskedMeanwhileTakesNoFurtherBudgetAndLeavesTheDayDue) {
    Budget(1, "Home", 0);
    Budget(2, "Cottage", 3);
    sink.onMessages = [this] {
        if (sink.lines.back() == "pack Home (Home)") shell.state.FatalClose = true;
    };
    EXPECT_FALSE(Run());
    EXPECT_EQ(sink.lines, (Strings{"Pack", "pack Home (Home)"}));
    EXPECT_TRUE(RecalcCalls().empty());
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(PhasesTest, WithoutCompleteBudgetsOnlyThePhaseLinesAppear) {
    AppendRow(folders.UsersDataPath(), "Budgets",
              {{"ID", 1},
               {"Name", std::string("Gone")},
               {"Path", folders.UsersDataPath() + "Gone"},
               {"State", 0}});
    EXPECT_TRUE(Run());
    EXPECT_EQ(sink.lines, (Strings{"Pack", "Packed", "Recalc", "Recalculated"}));
}

// The calendar reaches five days past a manual event that lies after today.
TEST_F(PhasesTest, TheCalendarReachesFiveDaysPastTheLatestManualEvent) {
    const std::string home = Budget(1, "Home", 0);
    AddPay(home);
    AddEvent(home, Today() + 30, "PY", "5");
    EXPECT_TRUE(Run(Today() - 3));
    EXPECT_EQ(shell.calls.at(0),
              "RebuildCalendar " + DateToStr(Today() - 8) + " " + DateToStr(Today() + 35));
}

// An automatic charge two months ahead, written by an earlier run to a later last day, does not
// hold the runs' end there: the calendar and the run end on the latest manual event (here
// today), and the charge ahead goes with the run.
TEST_F(PhasesTest, AnAutomaticChargeAfterTodayDoesNotHoldTheRunsEnd) {
    const std::string home = Budget(1, "Home", 0);
    const TDateTime due = Today() + 60;
    AddPay(home);
    AppendRow(home, "Schedules",
              {{"ID", 1},
               {"Periodicity", std::string("U")},
               {"UnitaryDate", due},
               {"MonthesDays", std::string("Y01Y01Y01Y01Y01Y01Y01Y01Y01Y01Y01Y01")},
               {"WeekDays", std::string("YYYYYYY")},
               {"Priority", 5}});
    AppendRow(home, "PayAutoCharges",
              {{"ID", 11},
               {"Name", std::string("Rent")},
               {"Descript", std::string()},
               {"DateBegin", Today() - 30},
               {"RestrictTime", std::string("U")},
               {"DateEnd", Today() - 30},
               {"Activity", std::string("A")},
               {"ItemType", std::string("C")},
               {"ConstValue", std::string("10")},
               {"IDAlg", 0},
               {"IDSchedule", 1}});
    AddEvent(home, due, "CH", "10", 1, "-10");
    EXPECT_TRUE(Run(Today() - 3));
    EXPECT_EQ(shell.calls.at(0),
              "RebuildCalendar " + DateToStr(Today() - 8) + " " + DateToStr(Today() + 5));
    TTable charges;
    charges.SetDatabaseName(home);
    charges.SetTableName("PayHistory.db");
    charges.SetFilter(Where("IDCharge") == 1);
    charges.SetFiltered(true);
    charges.Open();
    EXPECT_EQ(charges.RecordCount(), 0);
}

// The second of three running budgets reports an error of its recalculation: it is stopped,
// the third is recalculated next, the first once only, and the start counts as complete.
TEST_F(PhasesTest, ABudgetWhoseRecalculationFailsIsStoppedAndTheNextRecalculated) {
    Budget(1, "One", 0);
    AddPayment(Budget(2, "Two", 0), "abc");
    AddPayment(Budget(3, "Three", 0), "12");
    EXPECT_TRUE(Run());
    EXPECT_EQ(sink.lines,
              (Strings{"Pack", "pack One (One)", "pack Two (Two)", "pack Three (Three)", "Packed",
                       "Recalc", "recalc One", "recalc Two", "recalc Three", "Recalculated"}));
    const Strings calls = RecalcCalls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front(), "RebuildCalendar");
    EXPECT_EQ(calls[1], "RebuildCalendar");
    EXPECT_EQ(calls.back(), "RebuildCalendar");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "RebuildCalendar"), 3);
    EXPECT_GE(shell.stopRequests, 1);
    EXPECT_EQ(sink.resets, 3);
}

// A budget whose tables file is damaged is reported once, left out of the recalculation, and
// the others are packed and recalculated; the start does not count as complete.
TEST_F(PhasesTest, ABudgetThatCannotBeOpenedIsReportedOnceAndTheOthersGoOn) {
    Budget(1, "One", 0);
    const std::string broken = Budget(2, "Broken", 0);
    Budget(3, "Three", 0);
    std::ofstream(broken + "/tables.sqlite", std::ios::trunc) << "not a tables file";
    EXPECT_FALSE(Run());
    EXPECT_EQ(sink.lines, (Strings{"Pack", "pack One (One)", "pack Three (Three)", "Packed",
                                   "Recalc", "recalc One", "recalc Three", "Recalculated"}));
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].rfind("Broken failed: ", 0), 0u) << sink.errors[0];
}

// A budget folder whose opening the gate refuses (copied in from elsewhere with an object under
// a table) is reported once with its folder and the reason, left out of the recalculation, and
// not touched; the others go on.
TEST_F(PhasesTest, ABudgetItsOpeningRefusesIsReportedWithItsFolderAndLeftUntouched) {
    Budget(1, "One", 0);
    const std::string crafted = Budget(2, "Crafted", 0);
    crafted::Run(crafted,
                 "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) VALUES "
                 "(11, 0, 20, 16, 'N', 'Table', ''), (12, 11, 10, 80, 'N', 'Inside', '')");
    const std::string before = DumpBudget(crafted);
    EXPECT_FALSE(Run());
    EXPECT_EQ(sink.lines, (Strings{"Pack", "pack One (One)", "Packed", "Recalc", "recalc One",
                                   "Recalculated"}));
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0], "Crafted failed: The budget in the folder " + crafted +
                                  " was not opened, and nothing of it was changed. Its objects "
                                  "are not one tree of known objects with unique IDs, within the "
                                  "depth the program allows:\nID 11");
    EXPECT_EQ(DumpBudget(crafted), before);
}

// A budget folder whose table of the work after a commit names a collection that no step of its
// journal deleted: the collection stays, the record is named once, and the budget is packed and
// recalculated with the others.
TEST_F(PhasesTest, FileWorkNoStepMadeIsNamedAndTheBudgetGoesOn) {
    const std::string copied = Budget(1, "Copied", 0);
    AppendRow(copied, "Objects",
              {{"ID", 14},
               {"IDParent", 0},
               {"Type", 40},
               {"Image", 0},
               {"Expanded", std::string("N")},
               {"Name", std::string("Papers")},
               {"Descript", std::string()}});
    fs::create_directories(copied + "/Files/DIR14");
    std::ofstream(copied + "/Files/DIR14/letter.txt") << "letter";
    crafted::Run(copied,
                 "INSERT INTO jTrAfterCommit (N, Path, Source, NTrans) VALUES (1, "
                 "'Files/DIR14', '', 0)");
    EXPECT_TRUE(Run());
    EXPECT_EQ(sink.lines, (Strings{"Pack", "pack Copied (Copied)", "Packed", "Recalc",
                                   "recalc Copied", "Recalculated"}));
    EXPECT_EQ(sink.errors, Strings{"The budget in the folder " + copied +
                                   " held file work that no change in its journal left to do. It "
                                   "was not done:\njTrAfterCommit, row 1: Files/DIR14"});
    EXPECT_EQ(crafted::Bytes(copied + "/Files/DIR14/letter.txt"), "letter");
}

TEST(FirstStartOfDay, ComparesWholeDays) {
    const TDateTime today = 45000.75;
    const struct {
        TDateTime lastStart;
        bool first;
    } cases[] = {{0, true}, {44999.99, true}, {45000.0, false}, {45000.9, false}, {45001.2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastStart);
        EXPECT_EQ(IsFirstStartOfDay(c.lastStart, today), c.first);
    }
}
