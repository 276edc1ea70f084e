// An import killed at each step of its way through the journal and at each of its file calls in
// its application, undo and redo, with an older change applied: the next opening settles what
// the kill left and finishes the work after a commit, so that rows and files agree, no archive
// copy stays and every change can be undone and redone; and the list that an older version left
// under its copy's name.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/BudgetDump.h"
#include "common/ChildProcess.h"
#include "common/JournalSteps.h"
#include "common/KilledSteps.h"
#include "content/U_frtable_change.h"
#include "exchange/ExchangeFixture.h"
#include "store/TransKindContent.h"

namespace fs = std::filesystem;

namespace {

using ImportKilled = ExchangeFixture;

// Mend: a kill during the import's application left its row "ACT" for good (and its archive's
// copy in the journal's folder), and undo and redo refused every older change. Now the opening
// takes back the preparation (the archive's copy goes, and with the row the folders the
// application moved into the budget, which no object has) and settles the row.
TEST_F(ImportKilled, LeavesRowsAndFilesAgreeingAndTheOlderChangeUndoable) {
    Register(std::make_unique<TTableChangeKind>());
    MakeBranch(11, 0);
    const std::string archive = Archive("branch.vlexport");
    ASSERT_EQ(Export(11, archive), TPackResult::Done);
    const struct {
        const char* what;
        int refresh;  // the journal view's refresh at which the process is killed; 0: after all
        const char* status;
    } moments[] = {
        {"the archive copied, before the row is ready", 1, nullptr},
        {"the row ready, before its application starts", 2, nullptr},
        {"the application's writes done, before its commit", 3, nullptr},
        {"after the application", 0, "APPLY"},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.what);
        const std::string target = folders.MakeBudget(std::string("Target ") + m.what);
        Switch(target);
        AddObject(5, 0, 20, "Table");
        ASSERT_EQ(JournalTableChange(5, "Table", {{"b", "2"}}), 5);
        const int older = NewestTrans();
        const std::string before = DumpBudget(target, TDumpScope::WithoutJournal);
        dm.FlushAndCloseTables();
        DM = nullptr;
        KillDuring([&](int ready) {
            Switch(target);
            PauseAtDataChange(dm.TablejTrans, m.refresh, ready);
            Import(archive);
            PauseToBeKilled(ready);
        });

        EXPECT_EQ(IntegrityOf(target), "ok");
        Switch(target);
        std::vector<std::string> statuses;
        for (const TFieldValue& status : Column("jTrans", "Status", {}, "Index_NTrans"))
            statuses.push_back(status.Text());
        std::vector<std::string> expected{"APPLY"};
        if (m.status != nullptr) expected.push_back(m.status);
        EXPECT_EQ(statuses, expected);
        if (m.status == nullptr) {
            EXPECT_EQ(DumpBudget(target, TDumpScope::WithoutJournal), before);
            if (m.refresh != 1) {
                EXPECT_FALSE(fs::exists(TransFolder(older + 1)));
            }
        } else {
            EXPECT_GT(CountRows("Objects.db", Where("Name") == "Branch"), 0);
        }
        const bool stop = false;
        EXPECT_EQ(MarkUndo(older), m.status != nullptr ? 2 : 1);
        EXPECT_TRUE(RunToEnd(RunUndo(stop)));
        EXPECT_EQ(Column("Tables.db", "NameRow"), std::vector<TFieldValue>{});
        EXPECT_EQ(MarkRedo(older), 1);
        EXPECT_TRUE(RunToEnd(RunRedo(stop)));
        EXPECT_EQ(Column("Tables.db", "NameRow"), std::vector<TFieldValue>{"b"});
        EXPECT_TRUE(shell.fatalTexts.empty());
        dm.FlushAndCloseTables();
    }
}

// Mend: the list of imported objects was copied beside its place before the commit and renamed
// over it after, in memory only: killed in between, the import stood applied without its list,
// and every undo at or below it closed the program with "FATAL : Incorrect identifier of
// transaction". Now the commit records the renaming, the opening finishes it, and the import
// killed at any of its file calls, in its application, undo and redo, leaves rows and files
// agreeing and every change undoing and redoing.
TEST_F(ImportKilled, AtEachFileCallOfItsStepsLeavesRowsAndFilesAgreeing) {
    Register(std::make_unique<TTableChangeKind>());
    MakeBranch(11, 0);
    const std::string archive = Archive("branch.vlexport");
    ASSERT_EQ(Export(11, archive), TPackResult::Done);
    const auto import = [&] { return Import(archive) > 0; };
    const auto undo = [] { return UndoTrans(NewestTrans()); };
    const auto redo = [] { return RedoTrans(NewestTrans()); };
    // What each step writes of its own: the archive's copy and the list (the import), the
    // collection's file copied aside (the undo), the list and the collection's file put back
    // (the redo).
    enum TWritten { kArchiveCopy = 1, kList = 2, kCollectionFile = 4 };
    const struct {
        const char* what;
        std::vector<std::function<bool()>> madeBefore;
        std::function<bool()> step;
        bool renames;
        int written;
    } scenarios[] = {
        {"the import", {}, import, true, kArchiveCopy | kList},
        {"its undo", {import}, undo, false, kCollectionFile},
        {"its redo", {import, undo}, redo, true, kList | kCollectionFile},
    };
    const auto open = [&](const std::string& budget) { Switch(budget); };
    const auto close = [&] { dm.FlushAndCloseTables(); };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.what);
        const std::string base = folders.MakeBudget(std::string("Base ") + s.what);
        const std::string work = folders.MakeBudget(std::string("Work ") + s.what);
        open(base);
        AddObject(5, 0, 20, "Table");
        ASSERT_EQ(JournalTableChange(5, "Table", {{"b", "2"}}), 5);  // the older change
        for (const std::function<bool()>& made : s.madeBefore) ASSERT_TRUE(made());
        close();
        const TKilledStepStates states = StatesOfStep(
            base, work, folders.UsersDataPath() + "undone", open, close, s.step);
        const std::uintmax_t listSize =
            fs::file_size(fs::path(TransFolder(work, 2)) / kImportListFile);

        TKillRuns runs = KillRunsOfStep(base, work, open, close, s.step, states, [&] {
            EXPECT_EQ(shell.fatalTexts, std::vector<std::string>{});
            shell.fatalTexts.clear();
            shell.state.FatalClose = false;
        });
        if (s.renames) runs.AtEachCall("rename", work);
        runs.AtEachCall("remove", work);
        // The archive's copy, the list and the collection's file, half written.
        if (s.written & kArchiveCopy)
            runs.HalfWayThroughEachWrite("branch.vlexport", fs::file_size(archive));
        if (s.written & kList)
            runs.HalfWayThroughEachWrite(std::string(kImportListFile), listSize);
        if (s.written & kCollectionFile)
            runs.HalfWayThroughEachWrite("a.txt", std::string("letter").size());
        EXPECT_GT(runs.Killed(), 0);
    }
}

// Mend: killed after an import's commit, an older version of the program left the import's list
// as "Objects.sqlite.new" (a tables file without the table that a later version added), and
// every undo at or below the import was fatal. Such a list is taken as the import's list: the
// import undoes and redoes.
TEST_F(ImportKilled, AListAnOlderVersionLeftUnderItsCopysNameIsTheImportsList) {
    MakeBranch(11, 0);
    const std::string archive = Archive("branch.vlexport");
    ASSERT_EQ(Export(11, archive), TPackResult::Done);
    const std::string target = folders.MakeBudget("Target");
    Switch(target);
    const std::string before = DumpBudget(target, TDumpScope::WithoutJournal);
    ASSERT_GT(Import(archive), 0);
    const std::string imported = DumpBudget(target, TDumpScope::WithoutJournal);
    const fs::path list = fs::path(TransFolder(lastTrans)) / kImportListFile;
    const std::string copy = list.string() + ".new";
    dm.FlushAndCloseTables();
    Sql(list, "DROP TABLE jTrAfterCommit");
    fs::rename(list, copy);

    Switch(target);
    EXPECT_TRUE(UndoTrans(lastTrans));
    EXPECT_EQ(DumpBudget(target, TDumpScope::WithoutJournal), before);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(RedoTrans(lastTrans));
    EXPECT_EQ(DumpBudget(target, TDumpScope::WithoutJournal), imported);
    EXPECT_TRUE(UndoTrans(lastTrans));
    EXPECT_EQ(DumpBudget(target, TDumpScope::WithoutJournal), before);
    EXPECT_TRUE(shell.fatalTexts.empty());
}

}  // namespace
