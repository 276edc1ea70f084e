// The work of the start-up helper VLStartup: the daily backups and the pending request, and one
// message box for what could not be done.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/Dates.h"
#include "platform/KernelLock.h"
#include "shell/MainState.h"

// What the helper tells the program on its standard output, one line each, for the start's
// wait (TfMain::RunStartupHelper):
// - "check <done> <total>": how far the check of a recovery's backup got
//   (THelperServices::BudgetCheckWait), and "check 0 0" once it is over;
inline constexpr const char* kCheckProgressWord = "check";
// - "box": a message box of the helper shows now, which the wait must not cover;
inline constexpr const char* kBoxWord = "box";
// - "box closed": that box was answered or closed, and the helper goes on (or ends);
inline constexpr const char* kBoxClosedWord = "box closed";
// - "refused", then to the end the text that says why the helper did nothing (its exit code
//   kStartupRefused), which the program shows;
inline constexpr const char* kRefusalWord = "refused";
// - "day done": the day's work all went well (the daily backups made or found, the older ones
//   trimmed), so that the day may be recorded; never said when any of it failed;
inline constexpr const char* kDayDoneWord = "day done";
// - "told": its box, now closed, said what it could not do, and it ends with code 1. A code 1
//   without this line ended the helper otherwise (a library's exit, a lost display).
inline constexpr const char* kToldWord = "told";

// The helper's exit code when it did nothing, as another helper works, another copy of the
// program runs or a lock cannot be held.
inline constexpr int kStartupRefused = 2;
// The helper's exit code when it was asked to end (SIGTERM: the Stop of the start's wait).
inline constexpr int kStartupEndedOnRequest = 3;

// The locks the helper holds until it ends.
struct TStartupLocks {
    std::unique_ptr<TKernelLock> Work;     // the helper's own (kStartupLockFileName)
    std::unique_ptr<TKernelLock> Program;  // the program's, when no program held it
};

// The helper touches budgets only while no other helper and no other copy of the program can.
// It takes the helper's lock, which a start waits for before it touches anything (so that a
// helper whose program was killed still works alone); the program's lock must be held by the
// helper's parent (the program that started it and waits for it, as the kernel names the
// holder) or, when it is free, is taken here too. Both are returned in `held`, to be held until
// the helper ends, and the answer is empty. Else the answer says why the helper may not work
// (texts of "Startup.lng" [Lock]): another helper works, another process holds the program's
// lock, or a lock cannot be held (naming the lock file and what stands at its name).
std::string MayRunStartupWork(const TMainState& state, TStartupLocks& held);

// The text `key` of "Startup.lng" [Lock] in the language folder, or its English default.
std::string LockText(const std::string& langPath, const std::string& key);

// The box of a start that ran the start-up helper `helper` and saw it end otherwise than the
// start expects (its work done, a refusal said, or on the start's Stop): the text "HelperFailed"
// of "Startup.lng" [Lock], then how it ended, "<helper> ended with code <code>." or, where
// `signal` (a signal the start did not send), "<helper> was ended by signal <code>
// (<description>).", then the end of `errorTail` (the end of what it wrote on its standard
// error), where it wrote any: its last kHelperErrorLines lines, and of these its last
// kHelperErrorCharacters characters (cut before a character, never inside one), after a line
// "..." where anything was left out, so that the box and its OK fit on the screen even for a
// line of hundreds of kilobytes.
inline constexpr std::size_t kHelperErrorLines = 20;
inline constexpr std::size_t kHelperErrorCharacters = 600;
std::string HelperFailedText(const std::string& langPath, const std::string& helper, bool signal,
                             int code, const std::string& errorTail);

// A lock that cannot be held, for the user: the text `key` of "Startup.lng" [Lock] in the
// language folder ("NotHeld": the helper's; "ProgramNotHeld": the program's), then `refusal`
// (TKernelLock::Refusal), which names the lock file and what stands at its name.
std::string LockRefusalText(const std::string& langPath, const char* key,
                            const std::string& refusal);

// Makes the daily backups and carries out the pending request. When something failed, one box
// names each failure with its reason (and what the backups left out of the budgets' folders as
// no files); when everything was done but a backup left something out, one warning box names
// it. While a request is still pending and the budget was left as it was, the box asks whether
// to drop it (Yes) or keep it for the next start (No, or the box closed). A request whose work
// was done or begun (not cleared, a recovery not put in place, a deletion not taken out of the
// list) is kept without a question, for the next start to finish. Where the day's work failed
// (a daily backup, the trimming of the older ones), the box says that the next start tries it
// again. It says kDayDoneWord once the day's work all went well, and kToldWord after its box of
// failures. The helper's exit code: 0 when everything was done, 1 otherwise
// (kStartupEndedOnRequest when it was asked to end, see VLStartup).
int RunStartupWork(const TMainState& state, TDateTime now);
