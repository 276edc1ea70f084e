// The start with whatever a power cut, a restore or another computer left at the names of the
// program's and the start-up helper's locks: the program starts, its helper carries out the
// pending backup and the day's backups, or the start says which name keeps it from doing so and
// leaves the work and the day to a later start (not starting at all when it is the program's
// lock); no process named in a lock file is touched.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/FakeShellServices.h"
#include "exchange/RestartRequests.h"
#include "shell/MainState.h"
#include "shell/MainWindowFixture.h"
#include "store/Usettings.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What stands at a lock's name before the start: made at `path`, with the test's root folder
// and the number of a live process that is no part of the program.
struct TDamage {
    const char* name;
    std::function<void(const std::string& path, const std::string& root, qint64 unrelated)> make;
    bool refused;  // the name cannot be made a lock file: the start names it
};

const TDamage kDamages[] = {
    {"empty", [](auto& path, auto&, qint64) { std::ofstream{path}; }, false},
    {"garbage",
     [](auto& path, auto&, qint64) { std::ofstream(path, std::ios::binary) << "\x01\xff\x00zz"; },
     false},
    // What a copy of the program on another computer would write, naming a process that runs
    // here.
    {"another host's",
     [](auto& path, auto&, qint64 unrelated) {
         std::ofstream(path) << unrelated << "\nVLStartup\nanother-host\n";
     },
     false},
    {"a link to a file",
     [](auto& path, auto& root, qint64) {
         std::ofstream(root + "/target.txt") << "not a lock";
         fs::create_symlink(root + "/target.txt", path);
     },
     false},
    {"a dangling link",
     [](auto& path, auto& root, qint64) { fs::create_symlink(root + "/nowhere", path); }, false},
    {"an empty folder", [](auto& path, auto&, qint64) { fs::create_directory(path); }, false},
    {"a pipe", [](auto& path, auto&, qint64) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, false},
    {"a socket",
     [](auto& path, auto&, qint64) {
         const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(path.size(), sizeof(address.sun_path));
         path.copy(address.sun_path, path.size());
         ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
         close(listener);
     },
     false},
    {"a folder with a file",
     [](auto& path, auto&, qint64) {
         fs::create_directory(path);
         std::ofstream(path + "/kept.txt") << "the user's";
     },
     true},
};

// A lock's name and what stands there.
struct TCase {
    const char* lockName;
    const TDamage* damage;
};

class DamagedLocks : public MainWindowTest, public ::testing::WithParamInterface<TCase> {
protected:
    DamagedLocks() {
        fs::create_symlink(VEMLY_VLSTARTUP, ProgramDir() + "VLStartup");
        WriteIni("Backup", "BackupCommand",
                 R"(tar --hard-dereference -czf "[ArcName]" -C "[SouscePath]" .)");
        AddBudgetRow(1, "Home", home);
        FakeShellServices settings(folders.UsersDataPath());
        SetSettingDate("LastStart", Today() - 1);
        WriteRestartRequest(kRequestBackup, home, asked);
    }
    ~DamagedLocks() override {
        unrelated.kill();
        unrelated.waitForFinished();
    }

    // Whether the day's backup of the budget was made.
    bool DailyBackupMade() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folders.UsersDataPath() + "BACKUP", error))
            if (entry.path().extension() == ".vlbackup") return true;
        return false;
    }

    const std::string home = folders.MakeBudget("Home");
    const std::string asked = folders.Root() + "/asked.vlbackup";
    QProcess unrelated;
};

TEST_P(DamagedLocks, TheStartDoesItsWorkOrNamesTheLockThatKeepsItFromIt) {
    const TDamage& damage = *GetParam().damage;
    unrelated.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(unrelated.waitForStarted());
    const std::string lock = folders.LockPath() + GetParam().lockName;
    const std::string target = folders.Root() + "/target.txt";
    damage.make(lock, folders.Root(), unrelated.processId());
    Start();
    // A start that cannot hold the program's lock does not start; one that cannot hold the
    // helper's runs without the helper's work.
    const bool startRefused = damage.refused && GetParam().lockName == std::string(kLockFileName);
    EXPECT_EQ(window->State().FatalClose, startRefused);
    EXPECT_EQ(window->isVisible(), !startRefused);
    EXPECT_EQ(unrelated.state(), QProcess::Running) << "an unrelated process ended";
    const int pending = GetSettingInt("Startup", -1);
    const bool dayRecorded = GetSettingDate("LastStart", 0) >= Today();
    if (damage.refused) {
        ASSERT_EQ(messages.Calls().size(), 1u);
        EXPECT_EQ(messages.Calls()[0].Type, TMsgDlgType::mtError);
        EXPECT_NE(messages.Calls()[0].Text.find(lock), std::string::npos)
            << messages.Calls()[0].Text;
        EXPECT_EQ(pending, kRequestBackup);
        EXPECT_FALSE(fs::exists(asked));
        EXPECT_FALSE(DailyBackupMade());
        EXPECT_FALSE(dayRecorded);
        EXPECT_EQ(ReadFile(lock + "/kept.txt"), "the user's");
    } else {
        EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
        EXPECT_EQ(pending, kRequestNone);
        EXPECT_TRUE(fs::exists(asked));
        EXPECT_TRUE(DailyBackupMade());
        EXPECT_TRUE(dayRecorded);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
        if (fs::exists(target)) {
            EXPECT_EQ(ReadFile(target), "not a lock");
        }
    }
}

std::vector<TCase> AllCases() {
    std::vector<TCase> cases;
    for (const char* lockName : {kLockFileName, kStartupLockFileName})
        for (const TDamage& damage : kDamages) cases.push_back({lockName, &damage});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lock, DamagedLocks, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<TCase>& info) {
                             std::string name =
                                 std::string(info.param.lockName) + " " + info.param.damage->name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
