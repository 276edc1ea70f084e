// The work of the start-up helper VLStartup: the daily backups and the pending request, and one
// message box for what could not be done.
#pragma once

#include <memory>
#include <string>

#include "platform/Dates.h"
#include "shell/MainState.h"

class QLockFile;

// The first word of the lines "check <done> <total>" by which the helper tells, on its standard
// output, how far the check of a recovery's backup got (THelperServices::BudgetCheckWait), and
// of "check 0 0" once it is over; the program's wait shows it (TfMain::RunStartupHelper).
inline constexpr const char* kCheckProgressWord = "check";

// The locks the helper holds until it ends.
struct TStartupLocks {
    std::unique_ptr<QLockFile> Work;     // the helper's own (kStartupLockFileName)
    std::unique_ptr<QLockFile> Program;  // the program's, when no program held it
};

// The helper touches budgets only while no other helper and no other copy of the program can.
// It takes the helper's lock in the users-data folder, which a start waits for before it
// touches anything (so that a helper whose program was killed still works alone); the
// program's lock there must be held by the helper's parent (the program that started it and
// waits for it) or, when it is free or left by a copy that no longer runs, is taken here too.
// Both are returned in `held`, to be held until the helper ends. False when another helper
// works, another process holds the program's lock, or a lock file cannot be written.
bool MayRunStartupWork(const std::string& usersDataPath, TStartupLocks& held);

// Makes the daily backups and carries out the pending request. When something failed, one box
// names each failure with its reason (and what the backups left out of the budgets' folders as
// no files); when everything was done but a backup left something out, one warning box names
// it. While a request is still pending and the budget was left as it was, the box asks whether
// to drop it (Yes) or keep it for the next start (No, or the box closed). A request whose work
// was done or begun (not cleared, a recovery not put in place, a deletion not taken out of the
// list) is kept without a question, for the next start to finish. The helper's exit code: 0
// when everything was done, 1 otherwise (3 when it was asked to end, see VLStartup).
int RunStartupWork(const TMainState& state, TDateTime now);
