// The wait of a budget's check before its opening.
#include "shell/BudgetCheckWait.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressDialog>
#include <utility>

#include "algorithms/Uq519algtextformat.h"
#include "platform/Text.h"
#include "shell/Ulanguage.h"

namespace {

// How often the events run while the window is up.
constexpr qint64 kBetweenLooksMs = 50;

}  // namespace

TBudgetCheckWait::TBudgetCheckWait(QWidget* owner, std::string folder, std::string langPath,
                                   std::chrono::milliseconds quiet)
    : owner_(owner), folder_(std::move(folder)), langPath_(std::move(langPath)), quiet_(quiet) {
    // Both timers start with the watch, so the quiet moment counts from its construction and the
    // first event run waits 50 ms.
    since_.start();
    looked_.start();
}

TBudgetCheckWait::~TBudgetCheckWait() = default;

void TBudgetCheckWait::Progress(int done, int total) {
    done_ = done;
    total_ = total;
    // Before the window exists, the progress is only kept; Show starts the window from total_ and
    // done_.
    if (!window_) return;
    window_->setMaximum(total_);
    window_->setValue(done_);
}

bool TBudgetCheckWait::StopAsked() {
    if (!window_) {
        // During the quiet moment no events run, so nothing else can be touched.
        if (since_.elapsed() < quiet_.count()) return false;
        Show();
    }
    // The events run at most once per 50 ms: a check that asks every 10 ms runs them on about one
    // ask in five.
    if (looked_.elapsed() >= kBetweenLooksMs) {
        looked_.restart();
        QCoreApplication::processEvents();
    }
    // stop_ is set only by the canceled handler, which fires inside processEvents.
    return stop_;
}

void TBudgetCheckWait::Show() {
    const TLangFile texts(langPath_ + "Main.lng");
    window_ = std::make_unique<QProgressDialog>(
        QString(), ToQString(texts.Read("Main", "BtnStop", "Stop")), 0, total_, owner_);
    auto* label = new QLabel(ToQString(ReplaceAllText(
        texts.Read("Main", "StrBudgetCheck",
                   "Vemly is checking the budget in the folder [Folder] before it opens it. Stop "
                   "leaves the budget unopened, and nothing of it is changed."),
        "[Folder]", folder_)));
    label->setWordWrap(true);
    window_->setLabel(label);
    window_->setObjectName(QStringLiteral("BudgetCheckWait"));
    window_->setWindowTitle(QStringLiteral("Vemly"));
    window_->setMinimumWidth(420);
    window_->setWindowModality(Qt::ApplicationModal);
    // Without these two, reaching the maximum would reset and hide the window before the check
    // ends.
    window_->setAutoClose(false);
    window_->setAutoReset(false);
    // The window shows at once instead of after its own delay.
    window_->setMinimumDuration(0);
    // The window is the context, so the handler goes with the window.
    QObject::connect(window_.get(), &QProgressDialog::canceled, window_.get(),
                     [this] { stop_ = true; });
    window_->setValue(done_);
    window_->show();
    looked_.restart();
    // The window is painted at once, before the check goes on.
    QCoreApplication::processEvents();
}
