// The start's run of the start-up helper and its wait for a helper that an earlier start left.
#include "shell/StartupHelperRun.h"

#include <signal.h>
#include <unistd.h>

#include <QByteArray>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <utility>

#include "exchange/StartupHelper.h"
#include "exchange/U_dosprocesstomemo.h"
#include "platform/KernelLock.h"
#include "platform/ProcessHold.h"
#include "platform/Text.h"
#include "shell/StartupWait.h"

namespace {

// What the helper said on its standard output, as far as the start has read it.
struct THelperSaid {
    bool Box = false;      // its box shows now
    bool Told = false;     // its box told what it could not do (kToldWord)
    bool DayDone = false;  // the day's work all went well (kDayDoneWord)
    std::optional<std::string> Refusal;
    int Done = 0, Total = 0;  // how far a check got (kCheckProgressWord)
};

// What a line of the helper's changes for the wait window.
enum class THeard { Nothing, Box, BoxClosed, Progress };

THeard Hear(THelperSaid& said, const QByteArray& line) {
    if (said.Refusal) {
        *said.Refusal += line.toStdString();
        return THeard::Nothing;
    }
    const std::string word = line.trimmed().toStdString();
    if (word == kRefusalWord) {
        said.Refusal.emplace();
    } else if (word == kBoxWord) {
        said.Box = true;
        return THeard::Box;
    } else if (word == kBoxClosedWord) {
        said.Box = false;
        return THeard::BoxClosed;
    } else if (word == kToldWord) {
        said.Told = true;
    } else if (word == kDayDoneWord) {
        said.DayDone = true;
    } else if (std::sscanf(line.constData(), (std::string(kCheckProgressWord) + " %d %d").c_str(),
                           &said.Done, &said.Total) == 2) {
        return THeard::Progress;
    }
    return THeard::Nothing;
}

// Each whole line the helper wrote, and once it has ended the rest too.
template <class TOnLine>
void ReadLines(QProcess& helper, TOnLine onLine) {
    while (helper.canReadLine() ||
           (helper.state() == QProcess::NotRunning && helper.bytesAvailable() > 0))
        onLine(helper.readLine());
}

// How the start asked the helper to end.
struct TAsked {
    bool Stop = false;   // the wait's Stop: SIGTERM
    bool Force = false;  // the end by force: SIGKILL to its session
};

// The wait window under way, which StopStartupHelperForEnd stops, and whether it did.
TStartupWait* waitUnderWay = nullptr;
bool endAsked = false;

// Makes `wait` the wait under way for its life.
class TWaitUnderWay {
public:
    explicit TWaitUnderWay(TStartupWait& wait) : previous_(std::exchange(waitUnderWay, &wait)) {}
    ~TWaitUnderWay() { waitUnderWay = previous_; }
    TWaitUnderWay(const TWaitUnderWay&) = delete;
    TWaitUnderWay& operator=(const TWaitUnderWay&) = delete;

private:
    TStartupWait* previous_;
};

// Waits for the helper with the wait window; what it said, and how it was asked to end. The
// window and its timers are gone when this returns, so that nothing of the wait shows over the
// box that may follow.
void WaitForHelper(QProcess& helper, const std::string& langPath, THelperSaid& said,
                   TTextMemo& errors, TAsked& asked) {
    TStartupWait wait(langPath);
    wait.setWindowModality(Qt::ApplicationModal);
    auto* quiet = new QTimer(&wait);
    quiet->setSingleShot(true);
    const auto showUnlessBoxed = [&helper, &wait, &said] {
        if (!said.Box && helper.state() != QProcess::NotRunning) wait.show();
    };
    QObject::connect(quiet, &QTimer::timeout, &wait, showUnlessBoxed);
    QObject::connect(&helper, &QProcess::readyReadStandardOutput, &wait, [&] {
        ReadLines(helper, [&](const QByteArray& line) {
            switch (Hear(said, line)) {
                case THeard::Box:
                    quiet->stop();
                    wait.hide();
                    break;
                case THeard::BoxClosed:
                    quiet->start(kStartupQuietWait);
                    break;
                case THeard::Progress:
                    wait.setMaximum(said.Total);  // 0: the check is over, the wait says it works
                    wait.setValue(said.Done);
                    break;
                case THeard::Nothing:
                    break;
            }
        });
    });
    QObject::connect(&helper, &QProcess::readyReadStandardError, &wait,
                     [&] { errors.Append(helper.readAllStandardError().toStdString()); });
    wait.OnStop = [&helper, &asked] {
        asked.Stop = true;
        helper.terminate();
    };
    wait.OnForce = [&helper, &asked] {
        asked.Force = true;
        EndWithSessionByForce(TProcessHold(static_cast<pid_t>(helper.processId())));
    };
    QEventLoop ended;
    // A helper that has ended brings the wait back no more, whatever it said last.
    QObject::connect(&helper, &QProcess::finished, quiet, &QTimer::stop);
    QObject::connect(&helper, &QProcess::finished, &ended, &QEventLoop::quit);
    if (helper.state() == QProcess::NotRunning) return;
    const TWaitUnderWay underWay(wait);
    quiet->start(kStartupQuietWait);
    ended.exec();
    // The program's end ended the loop before the helper: it ends with what it started, or by
    // force.
    constexpr int kHelperEndMs = 10'000;
    if (endAsked && !helper.waitForFinished(kHelperEndMs)) {
        asked.Force = true;
        EndWithSessionByForce(TProcessHold(static_cast<pid_t>(helper.processId())));
        helper.waitForFinished(kHelperEndMs);
    }
}

}  // namespace

THelperRunEnd RunStartupHelperProgram(const std::string& program, const std::string& langPath) {
    QProcess helper;
    helper.setProgram(ToQString(program));
    // A session of its own: its end by force reaches everything it started, the archiver's own
    // process group included.
    helper.setChildProcessModifier([] { ::setsid(); });
    helper.start();
    // A helper that cannot start (not executable, a noexec mount, a damaged install) did none of
    // the day's work: the day stays due, and the user is told why.
    if (!helper.waitForStarted())
        return {false, LockText(langPath, "HelperNotStarted") + "\n" + program + ": " +
                           ToStdString(helper.errorString())};
    THelperSaid said;
    TTextMemo errors;
    TAsked asked;
    WaitForHelper(helper, langPath, said, errors, asked);
    ReadLines(helper, [&said](const QByteArray& line) { Hear(said, line); });
    errors.Append(helper.readAllStandardError().toStdString());
    // After a crash, QProcess gives the number of the signal that ended the helper as its code.
    const bool signalled = helper.exitStatus() == QProcess::CrashExit;
    const int code = helper.exitCode();
    // 0: all done; 1 after its box told: what failed it said there, and whether the day's work
    // went well it said before.
    const bool toldInItsBox = !signalled && code == 1 && said.Told;
    THelperRunEnd end{!signalled && (code == 0 || (toldInItsBox && said.DayDone)), {}};
    const bool endedAsAsked =
        (asked.Stop && code == (signalled ? SIGTERM : kStartupEndedOnRequest)) ||
        (asked.Force && signalled && code == SIGKILL);
    if (code == 0 && !signalled) return end;
    if (toldInItsBox || endedAsAsked) return end;
    if (said.Refusal && !signalled && code == kStartupRefused)
        end.Box = ToStdString(QString::fromStdString(*said.Refusal).trimmed());
    else
        end.Box = HelperFailedText(langPath, program, signalled, code, errors.Text);
    return end;
}

std::string WaitForHelperLock(TKernelLock& lock, const std::string& program,
                              const std::string& langPath) {
    if (lock.TryLock() != TLockTry::Held) return {};
    TStartupWait wait(langPath);
    bool notHelper = false;
    auto* look = new QTimer(&wait);
    QObject::connect(look, &QTimer::timeout, &wait, [&lock, &wait] {
        if (lock.TryLock() != TLockTry::Held) wait.accept();
    });
    wait.OnStop = [&] {
        if (SignalLockHolder(lock, program, SIGTERM) || lock.TryLock() != TLockTry::Held) return;
        notHelper = true;
        wait.accept();
    };
    wait.OnForce = [&lock, &program] { EndWithSessionByForce(HoldLockHolder(lock, program)); };
    look->start(100);
    const TWaitUnderWay underWay(wait);
    wait.exec();
    if (!notHelper) return {};
    return LockText(langPath, "HolderNotHelper") + "\n" + lock.Path();
}

void StopStartupHelperForEnd() {
    endAsked = true;
    if (waitUnderWay != nullptr && waitUnderWay->OnStop) waitUnderWay->OnStop();
}
