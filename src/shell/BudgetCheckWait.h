// The wait of a budget's check before its opening: after a moment, a window that names the
// budget, shows how far the check got and whose Stop stops it.
#pragma once

#include <QElapsedTimer>
#include <chrono>
#include <memory>
#include <string>

#include "store/SetGate.h"

class QProgressDialog;
class QWidget;

// The watch that the main window gives the gate at a budget's opening
// (TShellServices::BudgetCheckWait). For its first moment (`quiet`) the check shows nothing, so
// that a household's budget opens without a flash; a check that lasts longer shows an
// application-modal window over `owner` that names the folder, takes the check's progress and
// offers Stop (Main.lng StrBudgetCheck and BtnStop). While the window is up, the check lets
// every event run about every 50 ms: only the window takes input, so Stop (or Esc) is heard and
// nothing else can be touched. The window goes with the watch.
class TBudgetCheckWait final : public TGateWatch {
public:
    TBudgetCheckWait(QWidget* owner, std::string folder, std::string langPath,
                     std::chrono::milliseconds quiet);
    ~TBudgetCheckWait() override;
    TBudgetCheckWait(const TBudgetCheckWait&) = delete;
    TBudgetCheckWait& operator=(const TBudgetCheckWait&) = delete;

    void Progress(int done, int total) override;
    bool StopAsked() override;

    // The window, once shown; none before.
    QProgressDialog* Window() const { return window_.get(); }

    // How long a check goes without a window.
    static constexpr std::chrono::milliseconds kQuiet{400};

private:
    void Show();

    QWidget* owner_;
    std::string folder_;
    std::string langPath_;
    std::chrono::milliseconds quiet_;
    QElapsedTimer since_;   // since the check began
    QElapsedTimer looked_;  // since the events last ran
    int done_ = 0;
    int total_ = 0;
    bool stop_ = false;
    std::unique_ptr<QProgressDialog> window_;
};
