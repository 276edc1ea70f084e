// The window that says that the start waits for the start-up helper's work.
#include "shell/StartupWait.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "platform/Text.h"
#include "shell/Ulanguage.h"

namespace {

std::chrono::milliseconds& ForceDelay() {
    static std::chrono::milliseconds delay = std::chrono::seconds(5);
    return delay;
}

// What the window says at each step, with its button's text and whether it can be pressed:
// keys of "Startup.lng" [Wait] and their English defaults.
struct TStepTexts {
    const char* LabelKey;
    const char* Label;
    const char* ButtonKey;
    const char* Button;
    bool Pressable;
};
constexpr TStepTexts kSteps[] = {
    {"Text",
     "Vemly is doing the work asked for at this start (backups, a recovery or a deletion). Stop "
     "ends it; what was asked is then done at the next start.",
     "BtnStop", "Stop", true},
    {"Stopping",
     "Vemly is stopping the work asked for at this start. What was asked is done at the next "
     "start.",
     "BtnStop", "Stop", false},
    {"NotEnded",
     "The work asked for at this start has not ended since Stop was pressed: it may be waiting "
     "for a folder that does not answer (a network share, a disk that was taken away). End it by "
     "force? What was asked is then done at the next start.",
     "BtnForce", "End by force", true},
    {"Forcing",
     "Vemly is ending the work by force. Should it wait for a folder that does not answer, it "
     "ends as soon as the system lets it go.",
     "BtnForce", "End by force", false},
};

}  // namespace

std::chrono::milliseconds TStartupWait::SetForceDelay(std::chrono::milliseconds delay) {
    return std::exchange(ForceDelay(), delay);
}

TStartupWait::TStartupWait(const std::string& langPath)
    : QProgressDialog(QString(), QString(), 0, 0),
      langPath_(langPath),
      button_(new QPushButton(this)),
      offer_(new QTimer(this)) {
    auto* label = new QLabel(this);
    label->setWordWrap(true);
    setLabel(label);
    setCancelButton(button_);
    // Stop never hides the window (QProgressDialog's own cancel would): it asks the helper to
    // end, and the window stays until the helper has. The button is pressed by itself alone;
    // the dialog's "canceled" (its Esc) is Esc's.
    disconnect(this, &QProgressDialog::canceled, this, nullptr);
    disconnect(button_, nullptr, this, nullptr);
    connect(button_, &QPushButton::clicked, this, [this] { Press(); });
    connect(this, &QProgressDialog::canceled, this, [this] { reject(); });
    offer_->setSingleShot(true);
    connect(offer_, &QTimer::timeout, this, [this] { Go(TStep::Offering); });
    setMinimumWidth(420);
    setObjectName(QStringLiteral("StartupWait"));
    setWindowTitle(QStringLiteral("Vemly"));
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
    Go(TStep::Working);
    // Shown only by its caller (or by the first progress it is given): the dialog's own timer
    // would show it four seconds after it was made, over a box of the helper that showed sooner.
    reset();
}

void TStartupWait::Go(TStep step) {
    step_ = step;
    const TStepTexts& texts = kSteps[static_cast<int>(step)];
    const TLangFile file(langPath_ + "Startup.lng");
    setLabelText(ToQString(file.Read("Wait", texts.LabelKey, texts.Label)));
    // Sized anew for its text, as QProgressDialog lays its button out.
    setCancelButtonText(ToQString(file.Read("Wait", texts.ButtonKey, texts.Button)));
    button_->setEnabled(texts.Pressable);
    if (texts.Pressable) button_->setFocus();
}

void TStartupWait::Press() {
    switch (step_) {
        case TStep::Working:
            Go(TStep::Stopping);
            offer_->start(ForceDelay());
            if (OnStop) OnStop();
            break;
        case TStep::Offering:
            Go(TStep::Forcing);
            if (OnForce) OnForce();
            break;
        default:
            break;
    }
}

// Esc and the title bar's close are Stop while the helper works, and nothing after: the end by
// force is only ever its own button.
void TStartupWait::reject() {
    if (step_ == TStep::Working) Press();
}

void TStartupWait::closeEvent(QCloseEvent* event) {
    event->ignore();
    reject();
}
