// The budget list (Budgets.db of the users-data folder, the data module's TableBudgets) and the
// table writes of the main window: completeness of a budget folder, registration, start and
// stop of the open budget and the saved state of the tree.
#pragma once

#include <optional>
#include <string>
#include <vector>

class TObjectIndex;
struct TMainState;

// An entry that every budget folder holds: a file or sub-folder of the top level of dataPath +
// "EmptyBases".
struct TBudgetEntry {
    std::string Name;
    bool Folder = false;
};
// The entries of dataPath + "EmptyBases" (the tables file's write-ahead companions "-wal",
// "-shm" and "-journal" left out); none when EmptyBases is empty or missing.
std::vector<TBudgetEntry> EmptyBudgetEntries(const std::string& dataPath);
// The first entry of EmptyBudgetEntries that the folder does not hold as the same kind, by its
// name; nothing when it holds them all, or when EmptyBases is empty or missing. A symbolic link
// counts as what it leads to. A trailing "/" does not matter.
std::optional<std::string> MissingBudgetEntry(const std::string& dataPath,
                                              const std::string& folder);
// 1 when the folder exists and lacks no entry of EmptyBases (MissingBudgetEntry), else 0: a
// complete budget folder.
int IsBudgetComplete(const std::string& dataPath, const std::string& folder);

// Appends the budget list row of a budget folder just filled: the next ID (1 + the largest),
// the folder as given, Name and Descript from its VLBudget.ini, stopped (State 2, Image 4), not
// expanded, Work 3. TableBudgets is writable meanwhile and read-only again afterwards.
void RegisterBudget(const std::string& folder);

// Writes the name and description into the budget list row of the folder (exact match);
// TableBudgets keeps its read-only flag. False, nothing written, when the list has no such row;
// a write that fails leaves the row as it was and is thrown.
bool RenameBudgetRow(const std::string& folder, const std::string& name,
                     const std::string& descript);

// Switches the open budget (state.BudgetPath) to a state with its collapsed icon (running: 0
// and 0, stopped: 3 and 4): its budget list row when there is one (TableBudgets keeps its
// read-only flag), state.BudgetState, and the icons of its root in the index. Returns the
// root's index, or -1 when the index has none.
int SetBudgetState(TMainState& state, TObjectIndex& index, int budgetState, int image);

// The State with which a recovery lists a budget that was running (RecoverBudget of
// exchange/RestartRequests.h): the derived pay data the backup held were cleared, so the budget
// counts as stopped, as every State but 0 does, until its first opening writes them anew from
// its events and starts it (StartOpenBudget). Its icon is the stopped one meanwhile.
constexpr int kRecoveredRunning = 4;

// Brings the open budget's whole calendar and every charge and balance up to date from its
// events and starts it, as the folder frame's Start does: the services' RebuildCalendar from
// day 0 to five days after the latest pay event (or today), then, in a clean error context,
// RunAutoRecalc from the beginning for every pay, then StartBudget. An algorithm error met there
// (reported as algorithm errors are, which stops the budget) leaves it unstarted: false. What
// the calculation throws passes, nothing started.
bool StartOpenBudget();

// Stores the selected node's index as the setting SelNode (0 when none is selected, -1) and
// the expanded state of every root and object node of the index into the budget list and the
// budgets' Objects tables; a refused root (TIndexNode::Refusal) and its budget are passed over.
// A budget whose Objects table cannot be written keeps the states it stored, and the others
// are saved all the same: only the failure of the open budget's (TableObjects' folder) is
// thrown, once the others are saved, as is one of the users-data tables. TableBudgets stays
// writable afterwards; TableObjects goes back to the folder, read-only flag and open state it
// had (closed when it had no folder).
void SaveTreeState(const TObjectIndex& index, int selectedIndex);
