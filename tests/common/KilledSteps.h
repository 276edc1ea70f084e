// What a journal step killed half way must leave once its budget is opened again: rows and
// files as before the step or as after it, byte for byte, no temporary copy, journal folder
// without its row or unsettled row, and every change undoing and redoing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/BudgetDump.h"
#include "common/ChildProcess.h"
#include "common/JournalSteps.h"
#include "common/KillEachCall.h"
#include "common/OpenBudget.h"

// The states of a budget by which a killed step is judged, each a DumpBudget without the
// journal.
struct TKilledStepStates {
    std::string Before, After;              // before the step and after it, whole
    std::string BeforeUndone, AfterUndone;  // each with every applied change then undone
    // Each with the change left undone alone above the applied ones (LoneUndone) redone, where
    // there is one; BeforeLone is that change of the budget before the step.
    std::string BeforeRedone, AfterRedone;
    int BeforeLone = 0;
};

inline std::string DumpWithoutJournal(const std::string& budget) {
    return DumpBudget(budget, TDumpScope::WithoutJournal);
}

// The open budget's journal, oldest first, with each row's status.
inline std::vector<std::pair<int, std::string>> JournalRows() {
    std::vector<std::pair<int, std::string>> rows;
    TBudgetTable journal(tbl::jTrans, false, {}, idx::Index_NTrans);
    for (; !journal.Eof(); journal.Next())
        rows.emplace_back(journal.FieldByName(fld::NTrans).AsInteger(),
                          journal.FieldByName(fld::Status).AsString());
    return rows;
}

// The row of the open budget's newest change when it is undone and the one below it applied:
// the change a redo would bring back next; 0 when there is none.
inline int LoneUndone(const std::vector<std::pair<int, std::string>>& rows) {
    return rows.size() >= 2 && rows.back().second == "BACK" && rows[rows.size() - 2].second == "APPLY"
               ? rows.back().first
               : 0;
}

// Undoes every applied change of the open budget; whether every step went through.
inline bool UndoAll() {
    const bool stop = false;
    const std::vector<std::pair<int, std::string>> rows = JournalRows();
    return !rows.empty() && MarkUndo(rows.front().first) > 0 && RunToEnd(RunUndo(stop));
}

// Redoes the undone changes of the open budget up to nTrans.
inline bool RedoUpTo(int nTrans) {
    const bool stop = false;
    return MarkRedo(nTrans) > 0 && RunToEnd(RunRedo(stop));
}

// What a kill may have left in the open budget that no row names: temporary copies anywhere in
// its folder (".~<name>.part", or the ".<name>.XXXXXX" of older versions), the budget's
// description written whole before its renaming ("VLBudget.ini.XXXXXX"), entries of jTrFiles
// that are not a row's folder, records of work to do after a commit.
inline std::vector<std::string> LeftOver(const std::string& budget) {
    namespace fs = std::filesystem;
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(budget)) {
        const std::string name = entry.path().filename().string();
        const bool olderCopy = name.size() > 8 && name.front() == '.' &&
                               name[name.size() - 7] == '.' && name.find('.', 1) < name.size() - 7;
        const bool iniCopy = entry.is_regular_file() && entry.path().parent_path() == budget &&
                             name.size() == 19 && name.starts_with("VLBudget.ini.") &&
                             std::ranges::all_of(name.substr(13), [](unsigned char c) {
                                 return std::isalnum(c) != 0;
                             });
        if ((name.starts_with(".~") && name.ends_with(".part")) || olderCopy || iniCopy)
            left.push_back(fs::relative(entry.path(), budget).string());
    }
    std::set<std::string> owned;
    for (const auto& [nTrans, status] : JournalRows()) owned.insert(std::to_string(nTrans));
    std::error_code error;
    for (fs::directory_iterator entry(fs::path(budget) / "jTrFiles", error), end;
         !error && entry != end; entry.increment(error))
        if (!owned.contains(entry->path().filename().string()))
            left.push_back("jTrFiles/" + entry->path().filename().string());
    if (!TBudgetTable(tbl::jTrAfterCommit, false, {}, "").IsEmpty())
        left.push_back("work after a commit");
    return left;
}

// Checks the budget open again after a kill of a step: every row settled, the budget as before
// the step or as after it, nothing left over; undoing every applied change gives that state
// undone and redoing them gives it back; a change left undone alone above them redoes into the
// state with the step's change in force.
inline void CheckReopenedAfterKill(const std::string& budget, const TKilledStepStates& states) {
    const std::vector<std::pair<int, std::string>> rows = JournalRows();
    int newestApplied = 0;
    for (const auto& [nTrans, status] : rows) {
        EXPECT_TRUE(status == "APPLY" || status == "BACK") << nTrans << " " << status;
        if (status == "APPLY") newestApplied = nTrans;
    }
    const std::string opened = DumpWithoutJournal(budget);
    const bool before = opened == states.Before;
    EXPECT_TRUE(before || opened == states.After) << opened;
    EXPECT_EQ(LeftOver(budget), std::vector<std::string>{});

    ASSERT_TRUE(UndoAll());
    EXPECT_EQ(DumpWithoutJournal(budget), before ? states.BeforeUndone : states.AfterUndone);
    ASSERT_TRUE(RedoUpTo(newestApplied));
    EXPECT_EQ(DumpWithoutJournal(budget), opened);
    // A step killed before its commit may leave its own row undone, whose redo is the step.
    if (const int undone = LoneUndone(rows)) {
        EXPECT_TRUE(RedoTrans(undone));
        EXPECT_EQ(DumpWithoutJournal(budget), !before                        ? states.AfterRedone
                                              : undone == states.BeforeLone ? states.BeforeRedone
                                                                            : states.After);
    }
    EXPECT_EQ(LeftOver(budget), std::vector<std::string>{});
}

// A budget opened and closed again and again as the main window opens one, by the test and by
// the children it kills: the faked services and the data module are made anew at each opening.
class TReopenedBudget {
public:
    explicit TReopenedBudget(const TestFolders& folders) : folders_(folders) {}

    void Open(const std::string& budget) {
        OpenBudgetIn(shell_.emplace(folders_.UsersDataPath()), dm_.emplace(), folders_, budget);
    }
    void Close() {
        dm_->FlushAndCloseTables();
        DM = nullptr;
        dm_.reset();
        shell_.reset();
    }
    FakeShellServices& Shell() { return *shell_; }
    TDM& Data() { return *dm_; }

private:
    const TestFolders& folders_;
    std::optional<FakeShellServices> shell_;
    std::optional<TDM> dm_;
};

// Copies a budget's folder (its tables closed) in place of another.
inline void CopyBudgetFolder(const std::string& from, const std::string& to) {
    std::filesystem::remove_all(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

// The states of a step that starts from the budget in the folder `base` (its tables closed):
// the step is run whole on a copy in `work`, and every applied change undone on copies in
// `scratch`. `open` opens a budget as the main window does and `close` closes it.
inline TKilledStepStates StatesOfStep(const std::string& base, const std::string& work,
                                      const std::string& scratch,
                                      const std::function<void(const std::string&)>& open,
                                      const std::function<void()>& close,
                                      const std::function<bool()>& step) {
    TKilledStepStates states;
    states.Before = DumpWithoutJournal(base);
    CopyBudgetFolder(base, work);
    open(work);
    EXPECT_TRUE(step());
    close();
    states.After = DumpWithoutJournal(work);
    int afterLone = 0;
    for (const auto& [from, undone, redone, lone] :
         {std::tuple{&base, &states.BeforeUndone, &states.BeforeRedone, &states.BeforeLone},
          std::tuple{&work, &states.AfterUndone, &states.AfterRedone, &afterLone}}) {
        CopyBudgetFolder(*from, scratch);
        open(scratch);
        EXPECT_TRUE(UndoAll());
        close();
        *undone = DumpWithoutJournal(scratch);
        CopyBudgetFolder(*from, scratch);
        open(scratch);
        if ((*lone = LoneUndone(JournalRows()))) {
            EXPECT_TRUE(RedoTrans(*lone));
            *redone = DumpWithoutJournal(scratch);
        }
        close();
    }
    return states;
}

// The runs of a step killed at its file calls (TKillRuns) on the budget in the folder `work`,
// each from a copy of `base`: in the child the budget is opened (`open`), the point armed and the
// step run; after each kill the tables file must be sound, and the budget, opened again, must
// pass CheckReopenedAfterKill and `alsoCheck` before it is closed (`close`).
inline TKillRuns KillRunsOfStep(const std::string& base, const std::string& work,
                                const std::function<void(const std::string&)>& open,
                                const std::function<void()>& close,
                                const std::function<bool()>& step, const TKilledStepStates& states,
                                const std::function<void()>& alsoCheck) {
    return TKillRuns([=] { CopyBudgetFolder(base, work); },
                     [=](const std::string& point) {
                         open(work);
                         ArmKillPoint(point);
                         return step();
                     },
                     [=](const std::string& point) {
                         SCOPED_TRACE(point);
                         EXPECT_EQ(IntegrityOf(work), "ok");
                         open(work);
                         CheckReopenedAfterKill(work, states);
                         alsoCheck();
                         close();
                     });
}
