// The start's run of the start-up helper as a user meets it: the helper's failure box alone on
// screen and answered by its own OK, a code 1 taken as the helper's own only where it said so,
// the day recorded only where the helper said its daily work went well, and a helper that does
// not end on Stop offered to be ended by force, the wait staying on screen meanwhile.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "common/FakeShellServices.h"
#include "common/InheritedPipe.h"
#include "common/ShownBoxes.h"
#include "exchange/StartupHelper.h"
#include "shell/MainState.h"
#include "shell/StartupHelperRun.h"
#include "shell/StartupWait.h"
#include "store/Usettings.h"

namespace fs = std::filesystem;

namespace {

using StartupHelperRun = MainWindowTest;

constexpr char kHelperFailed[] = "Vemly's start-up helper ended before its work was done";

// The wait offers the end by force at once after Stop, for the life of a test.
class ScopedForceDelay {
public:
    ScopedForceDelay() : before_(TStartupWait::SetForceDelay(std::chrono::milliseconds(0))) {}
    ~ScopedForceDelay() { TStartupWait::SetForceDelay(before_); }
    ScopedForceDelay(const ScopedForceDelay&) = delete;
    ScopedForceDelay& operator=(const ScopedForceDelay&) = delete;

private:
    std::chrono::milliseconds before_;
};

// Presses the Stop of the start's wait window (its button, or Esc) once it shows and `ready` has
// seen the helper ready for it, then, once `stopTaken` has seen the helper take the Stop and the
// end by force is offered, Esc (which must not end it) and the end by force, noting what the
// window showed right after each press. Where the window went away after Stop (so that nothing
// would end the helper), `end` ends it, and the test goes on.
class TStopThenForce : public QObject {
public:
    TStopThenForce(bool stopByEsc, std::function<void()> ready, std::function<void()> stopTaken,
                   std::function<void()> end)
        : stopByEsc_(stopByEsc),
          ready_(std::move(ready)),
          stopTaken_(std::move(stopTaken)),
          end_(std::move(end)) {
        qApp->installEventFilter(this);
    }
    ~TStopThenForce() override { qApp->removeEventFilter(this); }

    bool stopped = false, shownWhenStopping = false, pressableWhenStopping = true;
    bool forced = false, offeredAfterEsc = false, shownWhenForcing = false;
    QString stoppingText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !stopped &&
            watched->objectName() == QStringLiteral("StartupWait")) {
            stopped = true;
            auto* wait = qobject_cast<QProgressDialog*>(watched);
            button_ = wait->findChild<QPushButton*>();
            QMetaObject::invokeMethod(
                wait,
                [this, wait] {
                    ready_();
                    if (stopByEsc_)
                        QTest::keyClick(wait, Qt::Key_Escape);
                    else
                        button_->click();
                    shownWhenStopping = wait->isVisible();
                    stoppingText = wait->labelText();
                    pressableWhenStopping = button_->isEnabled();
                    if (!shownWhenStopping) end_();
                },
                Qt::QueuedConnection);
        } else if (event->type() == QEvent::EnabledChange && watched == button_ && !forced &&
                   button_->isEnabled() && button_->text() == QStringLiteral("End by force")) {
            forced = true;
            QMetaObject::invokeMethod(
                button_,
                [this] {
                    stopTaken_();
                    QTest::keyClick(button_->window(), Qt::Key_Escape);
                    offeredAfterEsc = button_->isEnabled();
                    button_->click();
                    shownWhenForcing = button_->window()->isVisible();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool stopByEsc_;
    std::function<void()> ready_, stopTaken_, end_;
    QPushButton* button_ = nullptr;
};

// The process numbers a fake helper said ("<word> <pid> <pid>..."), after its first word.
std::vector<pid_t> SaidNumbers(const std::optional<std::string>& line) {
    std::vector<pid_t> numbers;
    if (!line) return numbers;
    std::istringstream words(*line);
    std::string word;
    words >> word;
    for (pid_t pid = 0; words >> pid;) numbers.push_back(pid);
    return numbers;
}

// A perl program that ignores SIGTERM but for a line "term" into the file of its last argument,
// starts a child in a process group of its own, says "began <its pid> <the child's>" there and
// sleeps for good; given a lock file first, it holds that file's lock (the child does not).
const std::string kIgnoresStop =
    "use Fcntl ':flock'; use IO::Handle; my $to = pop @ARGV; my $lock;"
    "if (@ARGV) { open($lock, '>>', $ARGV[0]) or die; flock($lock, LOCK_EX) or die }"
    "open(my $said, '>', $to) or die; $said->autoflush(1);"
    "$SIG{TERM} = sub { print $said \"term\\n\" };"
    "my $child = fork();"
    "if ($child == 0) { close($lock) if $lock; setpgrp(0, 0); sleep 1000 while 1 }"
    "print $said \"began $$ $child\\n\"; sleep 1000 while 1";

// Kills each process and the group it leads: what a test ends where the start did not.
void KillAll(const std::vector<pid_t>& pids) {
    for (const pid_t pid : pids) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
}

// A helper that fails at once (a damaged install: the loader's 127; or a refusal) ends before
// the wait would show. Its box shows alone, the event loop running, and its own OK answers it:
// no wait window comes up over it, then or later.
TEST_F(StartupHelperRun, AQuickFailureShowsItsBoxAloneAndItsOkAnswersIt) {
    const struct {
        const char* name;
        std::string script;
        std::string box;  // how the box's text begins
    } cases[] = {
        {"the loader's refusal",
         "echo 'VLStartup: error while loading shared libraries: libQt6Widgets.so.6' >&2; "
         "exit 127",
         kHelperFailed},
        {"a refusal", "echo refused; echo 'Another start-up helper of Vemly works now.'; exit 2",
         "Another start-up helper of Vemly works now."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDueHelper(c.script);
        const ShownBoxes boxes(2 * kStartupQuietWait);
        const TfMain& main = Start();
        EXPECT_TRUE(main.isVisible());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const ShownBoxes::Box& seen = boxes.Boxes()[0];
        EXPECT_TRUE(seen.Text.starts_with(c.box)) << seen.Text;
        EXPECT_EQ(seen.Visible, std::vector<std::string>{});
        EXPECT_TRUE(seen.OnTop);
        EXPECT_LT(GetSettingDate("LastStart", 0), Today());
    }
}

// A helper that wrote one line of 300 kB on its standard error before it failed gets a box that
// fits the screen with its OK on it (the event loop running): of the line it quotes the last
// characters, none cut inside (two bytes each here), after a mark that the rest was left out.
TEST_F(StartupHelperRun, AHugeLineOnTheHelpersErrorsLeavesItsBoxOnTheScreen) {
    WriteDueHelper("perl -CE -e 'print STDERR \"begin\" . (\"\\x{e9}\" x 150000)'; exit 3");
    const ShownBoxes boxes;
    const TfMain& main = Start();
    EXPECT_TRUE(main.isVisible());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const ShownBoxes::Box& seen = boxes.Boxes()[0];
    EXPECT_TRUE(seen.Text.starts_with(kHelperFailed)) << seen.Text.substr(0, 200);
    std::string quoted = "...\n";
    for (std::size_t k = 0; k < kHelperErrorCharacters; ++k) quoted += "\u00e9";
    EXPECT_TRUE(seen.Text.ends_with("\n\n" + quoted)) << seen.Text.size();
    EXPECT_TRUE(seen.OnScreen);
    EXPECT_TRUE(seen.OnTop);
}

// The helper's code 1 is its own ("what failed, my box told") only where it said so after its
// box; the day is recorded only where it said before that the day's work went well. A code 1
// without that line (a library's exit, a display connection lost, also while its box showed)
// ended it otherwise: one box says how, with the end of its standard error, and the day stays
// due.
TEST_F(StartupHelperRun, ACode1IsTheHelpersOwnOnlyWhereItSaidSo) {
    const std::string lost = "qt.qpa.xcb: The X11 connection broke (error 1)";
    const struct {
        const char* name;
        std::string script;
        bool box;
        bool recorded;
    } cases[] = {
        {"a library's exit", "echo " + ShellWord(lost) + " >&2; exit 1", true, false},
        {"its display lost under its box",
         "echo 'day done'; echo box; echo " + ShellWord(lost) + " >&2; exit 1", true, false},
        {"its box told a failed backup", "echo box; echo 'box closed'; echo told; exit 1", false,
         false},
        {"its box told a failed request",
         "echo 'day done'; echo box; echo 'box closed'; echo told; exit 1", false, true},
        {"all done", "echo 'day done'; exit 0", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDueHelper(c.script);
        const ScopedMessageDlg boxes;
        const TfMain& main = Start();
        EXPECT_TRUE(main.isVisible());
        EXPECT_EQ(GetSettingDate("LastStart", 0) >= Today(), c.recorded);
        ASSERT_EQ(boxes.Calls().size(), c.box ? 1u : 0u);
        if (!c.box) continue;
        const std::string& text = boxes.Calls()[0].Text;
        EXPECT_TRUE(text.starts_with(kHelperFailed)) << text;
        EXPECT_TRUE(text.ends_with("\n" + ProgramDir() + "VLStartup ended with code 1.\n\n" + lost))
            << text;
    }
}

// A helper that ignores SIGTERM (as one asleep in the kernel on a share that stopped answering
// cannot take it): after Stop the wait stays, saying that the work stops, its button not to be
// pressed again; once Stop has not ended the helper (at once here), the wait offers to end it
// by force (its button; Esc does not), and that ends it with everything it started, a process
// group of its own included. The wait stays until then; no box follows, and the request and the
// day stay for the next start.
TEST_F(StartupHelperRun, AHelperThatIgnoresStopIsOfferedToBeEndedByForce) {
    TInheritedPipe said;
    WriteHelper("VLStartup",
                "exec perl -e " + ShellWord(kIgnoresStop) + " " + ShellWord(said.WritePath()));
    {
        FakeShellServices settings(folders.UsersDataPath());
        SetSettingDate("LastStart", Today() - 1);
        SetSettingInt("Startup", 20);
    }
    const ScopedForceDelay atOnce;
    std::optional<std::string> began, term;
    TStopThenForce press(
        false, [&said, &began] { began = said.NextLine(); },
        [&said, &term] { term = said.NextLine(); }, [&began] { KillAll(SaidNumbers(began)); });
    const TfMain& main = Start();
    EXPECT_TRUE(press.stopped) << "no wait window showed";
    EXPECT_TRUE(press.shownWhenStopping) << "the wait went away after Stop";
    EXPECT_TRUE(press.stoppingText.startsWith(QStringLiteral("Vemly is stopping the work")))
        << press.stoppingText.toStdString();
    EXPECT_FALSE(press.pressableWhenStopping);
    EXPECT_TRUE(press.forced) << "the end by force was not offered";
    EXPECT_TRUE(press.offeredAfterEsc) << "Esc ended the helper by force";
    EXPECT_TRUE(press.shownWhenForcing);
    EXPECT_EQ(term, "term") << "the helper was not asked to end first";
    // Every process of the helper has ended: none holds the pipe.
    EXPECT_EQ(said.ReadToEnd(), "") << "a process of the helper still runs";
    EXPECT_FALSE(main.State().FatalClose);
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{});
    EXPECT_LT(GetSettingDate("LastStart", 0), Today());
    EXPECT_EQ(GetSettingInt("Startup", -1), 20);
}

// The same for a start-up helper that an earlier, killed start left working (the program file
// VLStartup, holding the helper's lock, in a session of its own), stopped by Esc: the wait for
// it stays after Stop, offers the end by force, and that ends it with its whole session, so
// that the lock is free and the start goes on.
TEST_F(StartupHelperRun, AnEarlierHelperThatIgnoresStopIsOfferedToBeEndedByForce) {
    const std::string program = ProgramDir() + "VLStartup";
    fs::copy_file("/usr/bin/perl", program);
    fs::permissions(program, fs::perms::owner_all);
    TInheritedPipe said;
    const std::string lock = folders.LockPath() + kStartupLockFileName;
    const pid_t earlier = fork();
    if (earlier == 0) {
        setsid();
        execl(program.c_str(), "VLStartup", "-e", kIgnoresStop.c_str(), lock.c_str(),
              said.WritePath().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::vector<pid_t> held = SaidNumbers(said.NextLine());
    ASSERT_EQ(held.size(), 2u);
    const ScopedForceDelay atOnce;
    std::optional<std::string> term;
    TStopThenForce press(
        true, [] {}, [&said, &term] { term = said.NextLine(); }, [&held] { KillAll(held); });
    const TfMain& main = Start();
    int status = 0;
    waitpid(earlier, &status, 0);
    EXPECT_TRUE(press.shownWhenStopping) << "the wait went away after Stop";
    EXPECT_FALSE(press.pressableWhenStopping);
    EXPECT_TRUE(press.forced) << "the end by force was not offered";
    EXPECT_TRUE(press.offeredAfterEsc) << "Esc ended the helper by force";
    EXPECT_TRUE(press.shownWhenForcing);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(term, "term") << "the helper was not asked to end first";
    EXPECT_EQ(said.ReadToEnd(), "") << "a process of the earlier helper still runs";
    EXPECT_FALSE(main.State().FatalClose);
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{});
}

}  // namespace
