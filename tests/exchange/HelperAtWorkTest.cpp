// The start and the start-up helper at work, with the helper's archiver held at a pipe: a start
// waits for the helper that its killed program left working, so that one helper works at a
// time; the wait window's Stop ends the helper with its whole archiver; either way the next
// start has the work asked for done once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "common/BudgetDump.h"
#include "common/FakeShellServices.h"
#include "common/InheritedPipe.h"
#include "common/ScopedHome.h"
#include "exchange/RestartRequests.h"
#include "exchange/U_dosprocesstomemo.h"
#include "exchange/Uimportexport.h"
#include "platform/KernelLock.h"
#include "shell/MainWindowFixture.h"
#include "store/Usettings.h"

namespace fs = std::filesystem;

namespace {

// Kills what is left of a process group as it goes: a helper that hangs where the test failed.
struct TGroupEnd {
    pid_t group;
    ~TGroupEnd() { kill(-group, SIGKILL); }
};

// The work at a start: a request, or the day's first start's backup (none).
struct TWork {
    const char* name;
    int request;
};

class HelperAtWork : public MainWindowTest, public ::testing::WithParamInterface<TWork> {
protected:
    HelperAtWork() {
        fs::create_symlink(VEMLY_VLSTARTUP, ProgramDir() + "VLStartup");
        AddBudgetRow(1, "Home", home);
        const bool stop = false;
        EXPECT_EQ(RunProcessToMemo({"tar", {"-czf", saved, "-C", home, "."}}, nullptr, stop, "EN"),
                  kProcessDone);
        recovered = DumpBudget(home);
        AddObject(home, 5, 0, otFolder, 80, "Made after the backup");
        before = DumpBudget(home);
        // Every archiver the helper runs says when it begins and ends, and waits at the gate
        // (in a process of its own, as an archiver's compressor runs) while there is one.
        EXPECT_EQ(mkfifo(gate.c_str(), 0600), 0);
        const std::string say = " > " + said.WritePath();
        WriteScript(holder, "echo \"begin $$\"" + say + "\nif [ -p " + ShellWord(gate) +
                                " ]; then sh -c 'read line < \"$0\"' " + ShellWord(gate) +
                                "; fi\n\"$@\"\nstatus=$?\necho \"end $$\"" + say +
                                "\nexit $status");
        WriteIni("Backup", "BackupCommand",
                 TemplateWord(holder) +
                     R"( tar --hard-dereference -czf "[ArcName]" -C "[SouscePath]" .)");
        WriteIni("Backup", "RecoveryCommand",
                 TemplateWord(holder) + R"( tar -xzf "[ArcName]" -C "[DestPath]")");
        FakeShellServices settings(folders.UsersDataPath());
        if (GetParam().request == kRequestNone)
            SetSettingDate("LastStart", Today() - 1);
        else
            WriteRestartRequest(GetParam().request, home,
                                GetParam().request == kRequestBackupDelete
                                    ? std::nullopt
                                    : std::optional<std::string>(
                                          GetParam().request == kRequestBackup ? asked : saved));
    }

    // The text as one word of a command line of vemly.ini: in double quotes, a quote tripled.
    static std::string TemplateWord(const std::string& text) {
        std::string word = "\"";
        for (const char c : text) word += c == '"' ? std::string(3, '"') : std::string(1, c);
        return word + "\"";
    }
    static void WriteScript(const std::string& path, const std::string& script) {
        std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    // An archiver that a failing test left waiting at the gate goes on.
    ~HelperAtWork() override {
        const int writer = open(gate.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            (void)!write(writer, "go\n", 3);
            close(writer);
        }
    }

    // Lets the archiver waiting at the gate go on, and every later one pass.
    void OpenGate() {
        const int writer = open(gate.c_str(), O_WRONLY);
        fs::remove(gate);
        if (writer >= 0) {
            EXPECT_EQ(write(writer, "go\n", 3), 3);
            close(writer);
        }
    }

    // Once a wait window shows: `act` on it (once), and after two minutes (only when a helper
    // hangs, at a message box say) its Stop, as a failure, so that the test ends.
    void OnWaitWindow(std::function<void(QProgressDialog&)> act) {
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, &watch, [this, act] {
            auto* wait = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (wait == nullptr || !wait->isVisible()) return;
            if (!acted) {
                acted = true;
                shownAt = std::chrono::steady_clock::now();
                act(*wait);
            } else if (std::chrono::steady_clock::now() - shownAt > std::chrono::minutes(2)) {
                ADD_FAILURE() << "a helper did not end";
                wait->findChild<QPushButton*>()->click();
            }
        });
        watch.start();
    }

    // The program as it runs its helper, killed once the helper's archiver works: the program
    // held its lock and was the helper's parent; the helper is left in the program's process
    // group, which the caller ends whatever happens.
    pid_t KillProgramOfWorkingHelper() {
        const pid_t program = fork();
        if (program == 0) {
            setpgid(0, 0);
            TKernelLock lock(folders.LockPath() + kLockFileName);
            if (lock.TryLock() != TLockTry::Taken) _exit(1);
            if (fork() == 0) {
                execl(VEMLY_VLSTARTUP, VEMLY_VLSTARTUP, static_cast<char*>(nullptr));
                _exit(127);
            }
            for (;;) pause();
        }
        const std::optional<std::string> begun = said.NextLine();
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
        EXPECT_TRUE(begun && begun->starts_with("begin ")) << begun.value_or("nothing said");
        return program;
    }

    // The backups in the backup folder, partial archives included.
    std::set<std::string> Backups() const {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folders.UsersDataPath() + "BACKUP", error))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The request is done, once: the budget as asked, one safety or daily backup where one is
    // made, nothing of the work left beside the budget.
    void ExpectDone() {
        {
            FakeShellServices settings(folders.UsersDataPath());
            EXPECT_EQ(GetSettingInt("Startup", kRequestNone), kRequestNone);
        }
        const int request = GetParam().request;
        const std::set<std::string> backups = Backups();
        for (const std::string& name : backups)
            EXPECT_EQ(ReadArchiveThrough(folders.UsersDataPath() + "BACKUP/" + name).Problem,
                      TArchiveProblem::None)
                << name;
        const bool madeOne = request == kRequestNone || request == kRequestBackupRecovery ||
                             request == kRequestBackupDelete;
        EXPECT_EQ(backups.size(), madeOne ? 1u : 0u);
        switch (request) {
            case kRequestNone:  // the day's phases that follow the daily backup change the budget
                break;
            case kRequestBackup:
                EXPECT_EQ(ReadArchiveThrough(asked).Problem, TArchiveProblem::None);
                EXPECT_EQ(DumpBudget(home), before);
                break;
            case kRequestBackupDelete:
                EXPECT_FALSE(fs::exists(home));
                break;
            default:
                EXPECT_EQ(DumpBudget(home), recovered);
        }
        for (const char* left : {".recovery", ".recovery-checked"})
            EXPECT_FALSE(fs::exists(home + left)) << left;
    }

    ScopedHome trash{folders.Root()};
    TInheritedPipe said;
    const std::string home = folders.MakeBudget("Home");
    const std::string saved = folders.Root() + "/saved.vlbackup";
    const std::string asked = folders.Root() + "/asked/home.vlbackup";
    const std::string gate = folders.Root() + "/gate";
    const std::string holder = folders.Root() + "/hold-archiver";
    std::string recovered, before;
    QTimer watch;
    bool acted = false;
    std::chrono::steady_clock::time_point shownAt;
};

// The program killed while its helper's archiver works; the next start waits for that helper,
// which finishes, and runs no second helper beside it: no two archivers ever work at once, and
// the work is done once, without a failure (a helper's failure box would hold the start).
TEST_P(HelperAtWork, AStartWaitsForTheHelperOfAKilledProgram) {
    const TGroupEnd helper{KillProgramOfWorkingHelper()};
    ASSERT_FALSE(HasFailure());

    OnWaitWindow([this](QProgressDialog&) { OpenGate(); });
    Start();
    watch.stop();
    EXPECT_TRUE(acted) << "the start did not wait for the helper at work";
    EXPECT_FALSE(window->State().FatalClose);
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();

    // Every archiver began after the one before had ended.
    window.reset();
    const std::optional<std::string> log = said.ReadToEnd();
    ASSERT_TRUE(log) << "an archiver still runs";
    int working = 1;  // the one that had begun
    std::istringstream lines(*log);
    for (std::string line; std::getline(lines, line);) {
        working += line.starts_with("begin ") ? 1 : -1;
        EXPECT_LE(working, 1) << *log;
    }
    EXPECT_EQ(working, 0) << *log;
    ExpectDone();
}

// The wait window's Stop while the archiver works ends the helper and every process of its
// archiver, and keeps the request, or the day's backups, for the next start, which carries it
// out or makes them, though the stopped start went on to its end: it did not record the day as
// done.
TEST_P(HelperAtWork, StopEndsTheHelperWithItsArchiver) {
    OnWaitWindow([this](QProgressDialog& wait) {
        // Stopped once the archiver works.
        ASSERT_TRUE(said.NextLine().value_or("").starts_with("begin "));
        wait.findChild<QPushButton*>()->click();
    });
    Start();
    watch.stop();
    ASSERT_TRUE(acted) << "no wait window showed";
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{});
    fs::remove(gate);
    // The archiver held the pipe with every process it started: the pipe's end is their end.
    EXPECT_TRUE(said.ReadToEnd()) << "a process of the archiver still runs";
    {
        FakeShellServices settings(folders.UsersDataPath());
        EXPECT_EQ(GetSettingInt("Startup", kRequestNone), GetParam().request);
    }
    EXPECT_TRUE(Backups().empty()) << "nothing partial is left";
    window.reset();
    Start();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{});
    ExpectDone();
}

// The Stop of the wait for the helper of a killed program ends that helper with its archiver,
// which waits at a gate that nothing else opens (the gate is moved aside, so that later
// archivers pass); the start goes on and its own helper does the work, once.
TEST_P(HelperAtWork, StopEndsTheHelperOfAKilledProgram) {
    const TGroupEnd group{KillProgramOfWorkingHelper()};
    ASSERT_FALSE(HasFailure());
    const std::string aside = gate + ".aside";
    QTimer stopper;
    const auto stoppedAt = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
    QObject::connect(&stopper, &QTimer::timeout, &stopper, [this, aside, stoppedAt] {
        auto* wait = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (wait == nullptr || !wait->isVisible()) return;
        if (!*stoppedAt) {
            *stoppedAt = std::chrono::steady_clock::now();
            fs::rename(gate, aside);
            wait->findChild<QPushButton*>()->click();
        } else if (std::chrono::steady_clock::now() - **stoppedAt > std::chrono::minutes(2) &&
                   fs::exists(aside)) {
            // Only where Stop did not end the helper: its archiver goes on, and the test ends.
            ADD_FAILURE() << "Stop did not end the helper";
            const int writer = open(aside.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                (void)!write(writer, "go\n", 3);
                close(writer);
            }
            fs::remove(aside);
        }
    });
    stopper.start(20);
    Start();
    stopper.stop();
    EXPECT_TRUE(*stoppedAt) << "the start did not wait for the helper at work";
    EXPECT_FALSE(window->State().FatalClose);
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
    window.reset();
    ExpectDone();
}

INSTANTIATE_TEST_SUITE_P(Work, HelperAtWork,
                         ::testing::Values(TWork{"DailyBackup", kRequestNone},
                                           TWork{"Backup", kRequestBackup},
                                           TWork{"Recovery", kRequestRecovery},
                                           TWork{"BackupAndRecovery", kRequestBackupRecovery},
                                           TWork{"BackupAndDeletion", kRequestBackupDelete}),
                         [](const ::testing::TestParamInfo<TWork>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
