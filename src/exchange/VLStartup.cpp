// The start-up helper VLStartup: the program runs it before it starts when a backup, recovery
// or deletion is pending or the day's first start is due. It makes the daily backups, carries
// out the pending request, and says in one message box what it could not do. It does nothing
// while another helper works or another copy of the program runs. Asked to end (SIGTERM: the
// Stop of the program's wait window), it ends at once with the archiver it runs.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QLockFile>
#include <cstdio>

#include "exchange/HelperServices.h"
#include "exchange/StartupHelper.h"
#include "exchange/U_dosprocesstomemo.h"
#include "shell/ProgramIcon.h"

namespace {

constexpr int kEndedOnRequest = 3;

// What was begun stays for the next start, which finishes or repeats it; the archiver goes
// first, so that nothing of this helper writes on.
void EndOnRequest(int) { EndWithRunningCommand(kEndedOnRequest); }

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    SetProgramIcon();
    struct sigaction end {};
    end.sa_handler = EndOnRequest;
    sigaction(SIGTERM, &end, nullptr);
    THelperServices services;
    TStartupLocks locks;
    if (!MayRunStartupWork(services.state.UsersDataPath, locks)) {
        std::fprintf(stderr,
                     "VLStartup: another helper works or another copy of Vemly runs (%s%s, "
                     "%s); nothing was done.\n",
                     services.state.UsersDataPath.c_str(), kStartupLockFileName, kLockFileName);
        return 2;
    }
    return RunStartupWork(services.state, Now());
}
