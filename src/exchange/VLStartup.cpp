// The start-up helper VLStartup: the program runs it before it starts when a backup, recovery
// or deletion is pending or the day's first start is due. It makes the daily backups, carries
// out the pending request, and says in one message box what it could not do. It does nothing
// while another helper works or another copy of the program runs, and then tells the program why
// (kRefusalWord). Asked to end (SIGTERM: the Stop of the program's wait window), it ends at once
// with the archiver it runs. A program that ended meanwhile leaves its lines unread: writing
// them then fails, and ends nothing.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>

#include "exchange/HelperServices.h"
#include "exchange/StartupHelper.h"
#include "exchange/U_dosprocesstomemo.h"
#include "shell/ProgramIcon.h"

namespace {

// What was begun stays for the next start, which finishes or repeats it; the archiver goes
// first, so that nothing of this helper writes on.
void EndOnRequest(int) { EndWithRunningCommand(kStartupEndedOnRequest); }

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    SetProgramIcon();
    struct sigaction end {};
    end.sa_handler = EndOnRequest;
    sigaction(SIGTERM, &end, nullptr);
    signal(SIGPIPE, SIG_IGN);
    THelperServices services;
    TStartupLocks locks;
    std::string refusal;
    if (!services.ownDataRefusal.empty())
        refusal = LockRefusalText(services.state.LangPath, "FolderNotOwn", services.ownDataRefusal);
    else
        refusal = MayRunStartupWork(services.state, locks);
    if (!refusal.empty()) {
        std::printf("%s\n%s\n", kRefusalWord, refusal.c_str());
        std::fprintf(stderr, "VLStartup: %s\n", refusal.c_str());
        return kStartupRefused;
    }
    return RunStartupWork(services.state, Now());
}
