// The start's run of the start-up helper VLStartup and its wait for a helper that an earlier
// start left working: the wait window, Stop and the end by force, and what the start then says.
#pragma once

#include <chrono>
#include <string>

class TKernelLock;

// How long the start waits for the helper before it shows the wait window, so that a helper
// that ends at once shows none.
inline constexpr std::chrono::milliseconds kStartupQuietWait{250};

// How a run of the start-up helper ended, for the start.
struct THelperRunEnd {
    // The helper's daily work all went well: it ended with code 0, or with code 1 after it said
    // both that the day's work was done (kDayDoneWord) and that its box told what else failed
    // (kToldWord). Only then may the start record the day.
    bool DayDone = false;
    // The one box the start shows, once the helper and its wait window are gone; empty for none.
    std::string Box;
};

// Runs the start-up helper `program` without arguments in a session of its own and waits for it
// to end. The wait window (TStartupWait) shows after kStartupQuietWait unless the helper has
// ended, hides while the helper says that its box shows and comes back once it says that the
// box is closed; a helper that has ended never brings it back. Its Stop asks the helper to end
// (SIGTERM: it ends with the archiver it runs), its end by force ends the helper with its whole
// session (EndWithSessionByForce); either leaves the work for the next start without a box.
// Otherwise the box says why the helper did not do its work: it could not be started; it
// refused (the text it said after kRefusalWord); or it ended in a way none of its own (an exit
// code but 0, 1 after its box told, its refusal or kStartupEndedOnRequest after Stop; a signal
// that neither the Stop nor the force sent): HelperFailedText, with the end of what it wrote on
// its standard error. Texts of "Startup.lng" in `langPath`.
THelperRunEnd RunStartupHelperProgram(const std::string& program, const std::string& langPath);

// Waits, with the wait window shown at once, while a process holds the helper's lock `lock` (a
// helper whose program was killed works on alone). Stop asks that process to end only when it
// is this user's start-up helper `program` (SignalLockHolder), and its end by force ends it with
// its session; Stop while another process holds the lock ends the wait. Empty when the lock is
// free; else the text of the box that ends the start ("HolderNotHelper" and the lock file).
std::string WaitForHelperLock(TKernelLock& lock, const std::string& program,
                              const std::string& langPath);

// The program ends (a signal of the session): the run or wait under way, if any, asks its
// helper to end as its Stop does and ends its wait; a run then waits a while for its helper to
// end with what it started, and ends it with its session by force after that.
void StopStartupHelperForEnd();
