// The helper programs as the program runs them: VLStartup carries out a pending backup and the
// daily backup and clears the request, but touches nothing while another process holds the
// program's lock; VLRestart waits for the old program's process and lock before it starts the
// program again; a helper killed while it backs up leaves no broken archive under a backup's
// name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "common/BudgetDump.h"
#include "common/InheritedPipe.h"
#include "common/KillPoints.h"
#include "common/ScopedEnv.h"
#include "common/ScopedHome.h"
#include "exchange/ExchangeFixture.h"
#include "exchange/RestartRequests.h"
#include "exchange/StartupHelper.h"
#include "platform/KernelLock.h"
#include "store/Usettings.h"

namespace fs = std::filesystem;

namespace {

// The start of the names of a budget's backups as the program names them now: a name without
// its stamp and extension (older versions named them "<folder>_<stamp>", without the mark).
std::string OwnBackupPrefix(const std::string& backups, const std::string& budget) {
    const std::string name =
        fs::path(DefaultBackupName(backups, budget, Today())).filename().string();
    return name.substr(0, name.size() - std::string("20000101-000000.vlbackup").size());
}

class HelperPrograms : public ExchangeFixture {
protected:
    // Runs the helper to its end; its exit code, and what it wrote on its standard output.
    static int Run(const char* program, std::string* output = nullptr) {
        QProcess helper;
        helper.setProgram(QString::fromUtf8(program));
        helper.start();
        if (!helper.waitForFinished(120'000)) return -1;
        if (output != nullptr) *output = helper.readAllStandardOutput().toStdString();
        return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -2;
    }
    // Writes a program into the program folder that says "started" into the pipe.
    void FakeProgram(const TInheritedPipe& said) {
        const std::string bin = folders.Root() + "/bin";
        fs::create_directories(bin);
        WriteFile(bin + "/vemly", "#!/bin/sh\necho started > " + said.WritePath() + "\n");
        fs::permissions(bin + "/vemly", fs::perms::owner_all);
    }
    void CloseBudget() {
        dm.FlushAndCloseTables();
        CheckpointTables(budget);
    }
    ScopedEnv platform{"QT_QPA_PLATFORM", "offscreen"};
    ScopedEnv programDir{"VEMLY_PROGRAM_DIR", folders.Root() + "/bin"};
    ScopedHome home{folders.Root()};
};

// A process other than the helper's parent that holds the program's lock until it is told to
// end: a second copy of the program that runs.
class OtherCopy {
public:
    explicit OtherCopy(const std::string& lockPath) {
        int ready[2], end[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(end, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(end[1]);
            TKernelLock lock(lockPath);
            char byte = lock.TryLock() == TLockTry::Taken ? 1 : 0;
            (void)!write(ready[1], &byte, 1);
            (void)!read(end[0], &byte, 1);
            _exit(0);
        }
        char byte = 0;
        locked_ = read(ready[0], &byte, 1) == 1 && byte == 1;
        close(ready[0]);
        close(ready[1]);
        close(end[0]);
        end_ = end[1];
    }
    ~OtherCopy() {
        close(end_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    OtherCopy(const OtherCopy&) = delete;
    OtherCopy& operator=(const OtherCopy&) = delete;
    bool Locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int end_ = -1;
    bool locked_ = false;
};

TEST_F(HelperPrograms, StartupHelperCarriesOutABackupAndClearsTheRequest) {
    MakeBranch(11, 0);
    CloseBudget();
    SetSettingDate("LastStart", Today());  // not the day's first start
    const std::string archive = folders.Root() + "/backups/with blank.vlbackup";
    WriteRestartRequest(kRequestBackup, budget, archive);
    EXPECT_EQ(Run(VEMLY_VLSTARTUP), 0);
    EXPECT_GT(fs::file_size(archive), 0u);
    EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
}

// It says that the day's work is done, for the program to record the day.
TEST_F(HelperPrograms, StartupHelperMakesTheDailyBackupOfEveryListedBudget) {
    CloseBudget();
    AddBudgetRow(budget);
    SetSettingDate("LastStart", Today() - 1);
    std::string output;
    EXPECT_EQ(Run(VEMLY_VLSTARTUP, &output), 0);
    EXPECT_EQ(output, std::string(kDayDoneWord) + "\n");
    int backups = 0;
    for (const auto& entry : fs::directory_iterator(folders.UsersDataPath() + "BACKUP"))
        backups += entry.path().filename().string().starts_with("Budget \"one\"_");
    EXPECT_EQ(backups, 1);
}

// The day is recorded only by a start whose daily work all went well; a start after one that
// made the day's backup and then failed or was killed makes no second backup of the day, which
// would rotate the newer of the older good backups out. It still keeps only the newest.
TEST_F(HelperPrograms, TheDailyBackupIsMadeOnceADay) {
    CloseBudget();
    AddBudgetRow(budget);
    SetSettingInt("BackupCount", 2);
    SetSettingDate("LastStart", Today() - 1);
    const std::string backups = folders.UsersDataPath() + "BACKUP/";
    const std::string madeToday = DefaultBackupName(backups, budget, Today());
    ASSERT_EQ(BackupBudget(budget, madeToday), std::nullopt);
    for (const char* older : {"20000101", "20000102"})
        fs::copy_file(madeToday, backups + "Budget \"one\"_" + older + "-000000.vlbackup");
    EXPECT_EQ(Run(VEMLY_VLSTARTUP), 0);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(backups))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Budget \"one\"_20000102-000000.vlbackup",
                                            fs::path(madeToday).filename().string()}));
}

// Started by hand or by another program while a copy of the program runs, the helper refuses:
// a pending recovery would replace the budget under the running copy.
TEST_F(HelperPrograms, StartupHelperTouchesNothingWhileAnotherCopyRuns) {
    MakeBranch(11, 0);
    CloseBudget();
    AddBudgetRow(budget);
    SetSettingDate("LastStart", Today() - 1);  // a daily backup is due too
    const std::string archive = folders.Root() + "/saved.vlbackup";
    ASSERT_EQ(BackupBudget(budget, archive), std::nullopt);
    const std::string later = budget + "/Files/DIR14/later.txt";
    WriteFile(later, "the running copy's recent work");
    WriteRestartRequest(kRequestRecovery, budget, archive);
    {
        OtherCopy other(folders.LockPath() + kLockFileName);
        ASSERT_TRUE(other.Locked());
        std::string output;
        EXPECT_EQ(Run(VEMLY_VLSTARTUP, &output), kStartupRefused);
        EXPECT_TRUE(output.starts_with(std::string(kRefusalWord) + "\nVemly runs")) << output;
        EXPECT_TRUE(fs::exists(later));
        EXPECT_EQ(GetSettingInt("Startup", -1), kRequestRecovery);
        EXPECT_FALSE(fs::exists(folders.UsersDataPath() + "BACKUP"));
    }
    // Once that copy has ended, the request is carried out.
    EXPECT_EQ(Run(VEMLY_VLSTARTUP), 0);
    EXPECT_FALSE(fs::exists(later));
    EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
}

// While the helper checks the backup it recovers, it tells the check's progress on its standard
// output for the program's wait: rising, short of the whole, then once that the check is over;
// before, that the day's work (none due here) is done.
TEST_F(HelperPrograms, StartupHelperTellsHowFarTheRecoverysCheckGot) {
    MakeBranch(11, 0);
    CloseBudget();
    SetSettingDate("LastStart", Today());  // not the day's first start
    const std::string archive = folders.Root() + "/saved.vlbackup";
    ASSERT_EQ(BackupBudget(budget, archive), std::nullopt);
    WriteRestartRequest(kRequestRecovery, budget, archive);
    std::string output;
    ASSERT_EQ(Run(VEMLY_VLSTARTUP, &output), 0);
    EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
    const std::string dayDone = std::string(kDayDoneWord) + "\n";
    ASSERT_TRUE(output.starts_with(dayDone)) << output;
    std::istringstream lines(output.substr(dayDone.size()));
    std::vector<std::pair<int, int>> told;  // done, total
    for (std::string word; lines >> word;) {
        ASSERT_EQ(word, kCheckProgressWord);
        auto& [done, total] = told.emplace_back();
        lines >> done >> total;
    }
    ASSERT_GE(told.size(), 3u);
    EXPECT_EQ(told.back(), std::make_pair(0, 0));
    told.pop_back();
    for (std::size_t t = 0; t < told.size(); ++t) {
        EXPECT_GT(told[t].second, told[t].first);
        EXPECT_EQ(told[t].second, told.front().second);
        if (t > 0) {
            EXPECT_GE(told[t].first, told[t - 1].first);
        }
    }
    EXPECT_GT(told.back().first, told.front().first);
}

// The program the helper starts says so into a pipe, which the test reads until the helper and
// the program have ended: while the old process runs nothing has started it.
TEST_F(HelperPrograms, RestartHelperWaitsForTheOldProcessThenStartsTheProgram) {
    QProcess old;
    old.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(old.waitForStarted());
    TInheritedPipe said;
    FakeProgram(said);
    QProcess helper;
    helper.start(QString::fromUtf8(VEMLY_VLRESTART), {QString::number(old.processId())});
    EXPECT_FALSE(helper.waitForFinished(500)) << "it waits while the old process runs";
    EXPECT_TRUE(said.NothingSaid());
    old.kill();
    ASSERT_TRUE(old.waitForFinished());
    EXPECT_EQ(said.ReadToEnd(), "started\n");
    ASSERT_TRUE(helper.waitForFinished(60'000));
    EXPECT_EQ(helper.exitCode(), 0);
}

TEST_F(HelperPrograms, RestartHelperWaitsForTheLockThenStartsTheProgram) {
    auto running = std::make_unique<TKernelLock>(folders.LockPath() + kLockFileName);
    ASSERT_EQ(running->TryLock(), TLockTry::Taken);
    TInheritedPipe said;
    FakeProgram(said);
    QProcess helper;
    helper.setProgram(QString::fromUtf8(VEMLY_VLRESTART));
    helper.start();
    EXPECT_FALSE(helper.waitForFinished(300)) << "it waits while the program runs";
    EXPECT_TRUE(said.NothingSaid());
    running.reset();
    EXPECT_EQ(said.ReadToEnd(), "started\n");
    ASSERT_TRUE(helper.waitForFinished(60'000));
    EXPECT_EQ(helper.exitCode(), 0);
}

// The processes of the session that `leader` leads: the helper started in a session of its own
// and everything it started, its archiver included.
std::vector<pid_t> SessionOf(pid_t leader) {
    std::vector<pid_t> members;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto end = line.rfind(')');
        if (end == std::string::npos) continue;
        std::istringstream fields(line.substr(end + 2));
        std::string state;
        pid_t parent = 0, group = 0, session = 0;
        fields >> state >> parent >> group >> session;
        if (session == leader) members.push_back(std::stoi(name));
    }
    return members;
}

// Starts the helper in a session of its own with the kill point armed in it and in the
// archivers it starts; true when the point was reached and killed them.
bool KillHelperAt(const std::string& point) {
    const pid_t helper = fork();
    if (helper == 0) {
        setsid();
        ArmKillPointForExec(point);
        execl(VEMLY_VLSTARTUP, VEMLY_VLSTARTUP, static_cast<char*>(nullptr));
        _exit(127);
    }
    // A helper that never reaches the point and stops at a message box (which no one answers
    // here) ends the wait, as Run's does, instead of holding the test for good.
    int status = 0;
    bool ended = false;
    for (int waited = 0; !ended && waited < 120'000; waited += 10) {
        ended = waitpid(helper, &status, WNOHANG) == helper;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // What the killed group left running (none should be) goes too.
    for (const pid_t member : SessionOf(helper)) kill(member, SIGKILL);
    if (!ended) {
        waitpid(helper, &status, 0);
        return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Kills the helper at each moment of each kind of backup it makes (the daily backup, a backup
// request, and the safety backups of a recovery and of a deletion): while the archiver has
// written half the archive, before the whole archive takes its name and right after. Each time
// the next start follows: no archive under a backup's name is ever unreadable, nothing of a
// killed packing is left after the next start, the rotation keeps the newest backups, all
// good, and there is one backup of the day: the daily one, or the one safety backup of the
// request.
TEST_F(HelperPrograms, AKilledBackupLeavesNoBrokenArchiveUnderABackupsName) {
    const std::string backups = folders.UsersDataPath() + "BACKUP";
    const std::string small = folders.Root() + "/small.vlbackup";
    MakeBranch(11, 0);
    CloseBudget();
    ASSERT_EQ(BackupBudget(budget, small), std::nullopt);
    // Enough bytes that the archiver writes them in many pieces.
    WriteFile(budget + "/Files/DIR14/big.bin", RandomBytes(24 << 20));
    const std::string pristine = folders.Root() + "/pristine";
    fs::copy(budget, pristine, fs::copy_options::recursive);
    AddBudgetRow(budget);
    SetSettingInt("BackupCount", 2);
    const std::string manual = backups + "/manual.vlbackup";
    const std::set<std::string> older = {"Budget \"one\"_20000101-000000.vlbackup",
                                         "Budget \"one\"_20000102-000000.vlbackup"};
    // Every archive in the backup folder reads whole (as tar itself lists it); the names there.
    const auto checkBackups = [&](const char* when) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(backups)) {
            const std::string name = entry.path().filename().string();
            names.insert(name);
            if (!name.ends_with(".vlbackup")) continue;
            const bool stop = false;
            EXPECT_EQ(
                RunProcessToMemo({"tar", {"-tf", entry.path().string()}}, nullptr, stop, "EN"),
                kProcessDone)
                << when << ": " << name;
        }
        return names;
    };
    const std::string dayBackup = OwnBackupPrefix(backups, budget);
    struct Kind {
        const char* name;
        int request;         // none for the daily backup
        const char* target;  // what the archive it makes is named
    } kinds[] = {{"daily", kRequestNone, "BACKUP/Budget"},
                 {"backup", kRequestBackup, "manual.vlbackup"},
                 {"recovery", kRequestBackupRecovery, "BACKUP/Budget"},
                 {"deletion", kRequestBackupDelete, "BACKUP/Budget"}};
    for (const Kind& kind : kinds) {
        for (const std::string& point :
             {std::string("write:bytes:1048576:") + kPartialArchiveExtension,
              std::string("rename:before:1:") + kind.target,
              std::string("rename:after:1:") + kind.target}) {
            SCOPED_TRACE(std::string(kind.name) + " " + point);
            fs::remove_all(backups);
            fs::create_directories(backups);
            for (const std::string& name : older) fs::copy_file(small, backups + "/" + name);
            fs::copy_file(small, manual);
            fs::remove_all(budget);
            fs::copy(pristine, budget, fs::copy_options::recursive);
            SetSettingDate("LastStart", kind.request == kRequestNone ? Today() - 1 : Today());
            if (kind.request == kRequestNone)
                DropRestartRequest();
            else
                WriteRestartRequest(kind.request, budget,
                                    kind.request == kRequestBackup ? manual : small);

            EXPECT_TRUE(KillHelperAt(point)) << "the helper never reached the point";
            checkBackups("killed");
            // The next start finishes the work.
            EXPECT_EQ(Run(VEMLY_VLSTARTUP), 0);
            const std::set<std::string> names = checkBackups("next start");
            for (const std::string& name : names)
                EXPECT_FALSE(name.ends_with(kPartialArchiveExtension)) << name;
            EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
            const auto ofTheDay =
                std::count_if(names.begin(), names.end(),
                              [&](const std::string& name) { return name.starts_with(dayBackup); });
            if (kind.request == kRequestNone) {
                // The two newest: the day's one backup and the newer of the older ones.
                EXPECT_EQ(names.size(), 3u);
                EXPECT_TRUE(names.contains(*older.rbegin()));
                EXPECT_TRUE(names.contains("manual.vlbackup"));
            } else {
                EXPECT_TRUE(names.contains(*older.begin()) && names.contains(*older.rbegin()));
            }
            // One daily backup, or one safety backup of the recovery or the deletion.
            EXPECT_EQ(ofTheDay, kind.request == kRequestBackup ? 0 : 1);
            EXPECT_EQ(fs::exists(budget), kind.request != kRequestBackupDelete);
        }
    }
}

// Kills the helper, or the archiver it runs, at each call on a file of the budget asked for
// (the safety backup written and renamed, the staging copy unpacked, its mark written and
// removed, the folder going to the trash, the copy put in its place) and before each write of
// the settings' log (the safety backup's name recorded, the budget list changed, the request
// cleared); then the next start, the same day. The request is done once: only the budget
// asked for is touched, with exactly one safety backup, and the older backups stay.
TEST_F(HelperPrograms, AHelperKilledAtAnyCallLeavesTheNextStartToDoTheRequestOnce) {
    MakeBranch(11, 0);
    CloseBudget();
    const std::string backups = folders.UsersDataPath() + "BACKUP";
    const std::string saved = folders.Root() + "/saved.vlbackup";
    ASSERT_EQ(BackupBudget(budget, saved), std::nullopt);
    const std::string recovered = DumpBudget(budget);
    WriteFile(budget + "/Files/DIR14/later.txt", "after the backup");
    const std::string two = folders.MakeBudget("Budget two");
    const std::map<std::string, std::string> before = {{budget, DumpBudget(budget)},
                                                       {two, DumpBudget(two)}};
    const TKeptFolders pristine(folders.Root() + "/pristine", {budget, two});
    const std::set<std::string> older = {"Budget \"one\"_20000101-000000.vlbackup",
                                         "Budget \"one\"_20000102-000000.vlbackup"};
    const std::string manual = folders.Root() + "/manual.vlbackup";
    const std::string dayBackup = OwnBackupPrefix(backups, budget);
    const std::string one = "Budget \"one\"";
    const std::string log = folders.UsersDataPath() + "tables.sqlite-wal";
    SetSettingDate("LastStart", Today());
    const struct {
        const char* name;
        int request;
        std::optional<std::string> archive;
    } kinds[] = {{"backup", kRequestBackup, manual},
                 {"recovery", kRequestBackupRecovery, saved},
                 {"deletion", kRequestBackupDelete, std::nullopt}};
    for (const auto& kind : kinds) {
        std::vector<std::string> points;
        for (const char* call : {"rename:before:", "rename:after:", "remove:before:",
                                 "remove:after:", "write:before:"})
            points.push_back(call + std::string("#:") + one);
        points.push_back("write:before:#:" + log);
        for (const std::string& pattern : points) {
            for (int n = 1;; ++n) {
                std::string point = pattern;
                point.replace(point.find('#'), 1, std::to_string(n));
                SCOPED_TRACE(std::string(kind.name) + " " + point);
                pristine.PutBack();
                DeleteBudgetRows();
                AddBudgetRow(budget);
                AddBudgetRow(two);
                fs::remove_all(backups);
                fs::create_directories(backups);
                for (const std::string& name : older) fs::copy_file(saved, backups + "/" + name);
                fs::remove(manual);
                WriteRestartRequest(kind.request, budget, kind.archive);

                const bool killed = KillHelperAt(point);
                EXPECT_EQ(Run(VEMLY_VLSTARTUP), 0);
                EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
                EXPECT_EQ(DumpBudget(two), before.at(two));
                EXPECT_EQ(BudgetRows(two), 1);
                switch (kind.request) {
                    case kRequestBackup:
                        EXPECT_EQ(DumpBudget(budget), before.at(budget));
                        EXPECT_EQ(ReadArchiveThrough(manual).Problem, TArchiveProblem::None);
                        break;
                    case kRequestBackupRecovery:
                        EXPECT_EQ(DumpBudget(budget), recovered);
                        break;
                    default:
                        EXPECT_FALSE(fs::exists(budget));
                        EXPECT_EQ(BudgetRows(budget), 0);
                }
                for (const char* left : {".recovery", ".recovery-checked"})
                    EXPECT_FALSE(fs::exists(budget + left)) << left;
                std::set<std::string> names;
                for (const auto& entry : fs::directory_iterator(backups))
                    names.insert(entry.path().filename().string());
                std::set<std::string> made;
                for (const std::string& name : names)
                    if (name.starts_with(dayBackup)) made.insert(name);
                for (const std::string& name : older) EXPECT_TRUE(names.contains(name)) << name;
                EXPECT_EQ(names.size(), older.size() + made.size());
                EXPECT_EQ(made.size(), kind.request == kRequestBackup ? 0u : 1u);
                for (const std::string& name : made)
                    EXPECT_EQ(ReadArchiveThrough(backups + "/" + name).Problem,
                              TArchiveProblem::None)
                        << name;
                if (!killed) break;
            }
        }
    }
}

}  // namespace
