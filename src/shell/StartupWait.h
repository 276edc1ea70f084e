// The window that says that the start waits for the start-up helper's work, with the Stop that
// ends it and, once Stop has not ended it, the offer to end it by force.
#pragma once

#include <QProgressDialog>
#include <chrono>
#include <functional>
#include <string>

class QCloseEvent;
class QPushButton;
class QTimer;

// The wait of a start for the start-up helper, so that a helper that cannot end (an archive on
// a share that stopped answering) is no silent hang before any window. It shows only when its
// caller shows it (or a progress given to it does). Its Stop (the button, Esc or the title bar's
// close) calls OnStop, which asks the helper to end; the window then stays, saying that the work
// stops, and does not go away until its caller is done with it: the start never waits without a
// window. When the helper has not ended after the force delay, the window offers to end it by
// force, and that button (never Esc or the close) calls OnForce. Texts of "Startup.lng" [Wait].
class TStartupWait : public QProgressDialog {
public:
    explicit TStartupWait(const std::string& langPath);

    std::function<void()> OnStop;
    std::function<void()> OnForce;

    // How long after Stop the window offers to end the helper by force (a few seconds); tests
    // shorten it. Returns the delay set before.
    static std::chrono::milliseconds SetForceDelay(std::chrono::milliseconds delay);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class TStep { Working, Stopping, Offering, Forcing };
    void Press();
    void Go(TStep step);

    std::string langPath_;
    TStep step_ = TStep::Working;
    QPushButton* button_;
    QTimer* offer_;
};
