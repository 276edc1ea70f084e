// The main window's services for the helper programs.
#include "exchange/HelperServices.h"

#include <cstdio>

#include "exchange/StartupHelper.h"
#include "shell/StartFolders.h"
#include "store/BudgetSeal.h"

namespace {

// A check's progress as lines on the standard output, and its end.
class TProgressLines final : public TGateWatch {
public:
    TProgressLines() = default;
    ~TProgressLines() override { Say(0, 0); }
    TProgressLines(const TProgressLines&) = delete;
    TProgressLines& operator=(const TProgressLines&) = delete;
    void Progress(int done, int total) override { Say(done, total); }
    bool StopAsked() override { return false; }

private:
    static void Say(int done, int total) {
        std::printf("%s %d %d\n", kCheckProgressWord, done, total);
        std::fflush(stdout);
    }
};

}  // namespace

THelperServices::THelperServices() : previous_(shell_services_detail::installed) {
    SetProgramFolders(state);
    // Nothing of vemly.ini (its language folder, its backup folder) is read from folders that
    // another user may change; the helper then does nothing but say why.
    ownDataRefusal = OwnDataRefusal(state);
    if (ownDataRefusal.empty()) ReadConfiguredFolders(state);
    SetShellServices(this);
    // The helper's connections judge the log beside a tables file and record what they hold as
    // the program's do, so that a backup never takes a log that the program did not leave.
    SetSealFolder(state.UsersDataPath);
}

THelperServices::~THelperServices() { SetShellServices(previous_); }

void THelperServices::CloseFatally(const std::string& text) {
    fatalTexts.push_back(text);
    state.FatalClose = true;
}

void THelperServices::FatalError(int code, std::error_code error) {
    CloseFatally("Fatal error " + std::to_string(code) + ": " + error.message());
}

std::unique_ptr<TGateWatch> THelperServices::BudgetCheckWait(const std::string&) {
    return std::make_unique<TProgressLines>();
}
