// A budget of the list made of rows that the program kept beside a budget's tables file: the copy
// it saved of what it held when the file was replaced, or a log it kept aside.
#pragma once

#include <stdexcept>
#include <string>

// What a file is, by its name beside a budget's tables file.
enum class TKeptKind {
    None,       // none of the program's kept files
    SavedCopy,  // "tables saved when replaced <date time>.sqlite": what a connection held
    KeptLog,    // "tables.sqlite-wal of ..., kept aside <date time>": a log never read into it
};
TKeptKind KeptKindOf(const std::string& path);

// The kept rows could not be made a budget: Reason says why, in words for the user. Nothing was
// made; the kept file and the budget it lies beside are as they were.
class EKeptRowsRefused : public std::runtime_error {
public:
    explicit EKeptRowsRefused(const std::string& reason) : std::runtime_error(reason) {}
};

// Makes a new budget folder in `parent` (the users-data folder) of the kept file `kept`, which
// lies in a budget's folder: the budget's own files beside its tables (its albums, collections,
// journal folders and VLBudget.ini, each a copy of its bytes: links, pipes and anything else
// left out), and as its tables file a copy of the saved copy; or, for a kept log, a copy of the
// file kept aside with it where the two came as a pair (KeptFileOfLog, store/BudgetSeal.h), else
// of the budget's tables file as it stands, with a copy of the log beside it, which SQLite then
// replays into it there. A log replayed onto a file it was not written for can give a damaged file,
// so the result must pass SQLite's integrity check, and then the set gate as any budget copied from
// elsewhere (JudgeBudgetFolder), before it is given its name. Everything is made in a folder of
// its own, which like each folder in it is the user's alone whatever the umask
// (MakePrivateFolder), as every budget's folder is, under a temporary name in `parent` (".kept rows
// <date time>.part"), whose VLBudget.ini then names the budget `name` and describes it `descript`,
// and which is renamed, never over anything, to `folderName` in `parent`, or the first of
// "<folderName> (2)", "(3)"... that is free. Gives the new folder. Throws EKeptRowsRefused when
// anything fails, the temporary folder removed.
std::string MakeBudgetOfKeptRows(const std::string& kept, const std::string& parent,
                                 const std::string& folderName, const std::string& name,
                                 const std::string& descript, const std::string& langPath);

// Removes what a killed MakeBudgetOfKeptRows left in `parent`: its temporary folders (".kept rows
// <date time>.part", folders of this user, no links). Only one copy of the program runs at a
// time, so none of them is in use.
void RemoveLeftKeptRows(const std::string& parent);
