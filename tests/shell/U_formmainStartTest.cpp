// The program's start and stop: folders, first start, start-up checks, the start-up helper,
// the single copy, the setup run, the restart helper and the main window's texts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "MainWindowFixture.h"
#include "common/ChildProcess.h"
#include "common/CraftedTables.h"
#include "common/FakeShellServices.h"
#include "common/FakeUserDb.h"
#include "common/InheritedPipe.h"
#include "common/LockHolder.h"
#include "common/ScopedEnv.h"
#include "common/ScopedUmask.h"
#include "platform/IniFile.h"
#include "platform/KernelLock.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "shell/MainState.h"
#include "store/Usettings.h"

namespace fs = std::filesystem;

namespace {

void DropTable(const std::string& folder, const char* table) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "tables.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, (std::string("DROP TABLE ") + table).c_str(), nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

bool Exists(const std::string& path) {
    return fs::exists(path);
}

std::string Caption(const TfMain& window, const char* name) {
    if (auto* menu = window.findChild<QMenu*>(QString::fromLatin1(name)))
        return ToStdString(menu->title());
    return ToStdString(window.findChild<QAction*>(QString::fromLatin1(name))->text());
}

const std::string kBudgetsMissing =
    "Fatal error ! Does not exist table of the budgets 'Budgets.DB'.";
const std::string kSettingsMissing =
    "Fatal error ! Does not exist table of the budgets 'Settings.db'.";

using StartTest = MainWindowTest;

TEST_F(StartTest, FoldersFollowTheUsersSpecialFolders) {
    const TfMain& main = Start();
    EXPECT_EQ(main.State().ProgramPath, ProgramDir());
    EXPECT_EQ(main.State().DataPath, folders.DataPath());
    EXPECT_EQ(main.State().UsersDataPath, folders.UsersDataPath());
    EXPECT_EQ(main.State().TempPath, folders.TempPath());
    EXPECT_EQ(main.State().LockPath, folders.LockPath());
    EXPECT_EQ(main.State().TemplatesPath, folders.DataPath() + "Templates/");
    EXPECT_EQ(main.State().ExportPath, folders.Root() + "/documents/VemlyExport");
    EXPECT_EQ(main.State().BackupPath, folders.UsersDataPath() + "BACKUP");
    EXPECT_EQ(main.State().LangPath, folders.DataPath() + "LangEN/");
    EXPECT_EQ(main.State().HelpFile, folders.DataPath() + "LangEN/VemlyHelp.html");
    EXPECT_TRUE(fs::is_directory(main.State().ExportPath));
    EXPECT_TRUE(fs::is_directory(main.State().BackupPath));
    EXPECT_TRUE(fs::is_directory(main.State().TempPath));
    EXPECT_FALSE(main.State().FatalClose);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(messages.Calls().empty());
}

// A backup folder that an earlier version stored as typed, no whole path ("backups",
// "~/backups"), was used inside the program's folder, where the user never looks. Now it is not
// used: the default folder is, and the start names both, vemly.ini keeping what it stored until
// the user chooses a folder in the settings. A whole path is used as stored, without a word, and
// an empty one is the default.
TEST_F(StartTest, ABackupFolderStoredAsNoWholePathIsNamedAndNotUsed) {
    const std::string mine = folders.Root() + "/mine";
    const std::string byDefault = folders.UsersDataPath() + "BACKUP";
    const struct {
        std::string stored;
        std::string used;
        bool named;
    } cases[] = {
        {"backups", byDefault, true},
        {"~/backups", byDefault, true},
        {"", byDefault, false},
        {mine, mine, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteIni("Common", "BACKUP", c.stored);
        TMainState state;
        SetProgramFolders(state);
        EXPECT_EQ(ReadConfiguredFolders(state),
                  c.named ? std::optional<std::string>(c.stored) : std::nullopt);
        EXPECT_EQ(state.BackupPath, c.used);
    }

    WriteIni("Common", "BACKUP", "backups");
    const TfMain& main = Start();
    EXPECT_EQ(main.State().BackupPath, byDefault);
    EXPECT_TRUE(fs::is_directory(byDefault));
    EXPECT_FALSE(fs::exists(ProgramDir() + "backups"));
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{
                  "vemly.ini names the backup folder \"backups\", which is no whole path (an "
                  "earlier version stored it as typed and took it inside the program's folder). "
                  "The backups go into the folder " +
                  byDefault + " until you choose a backup folder in the settings."});
    EXPECT_EQ(ReadIni("Common", "BACKUP"), "backups");
}

// The locks have one place per user, whatever the session's variables say: below the home
// folder that the user database names, never $XDG_RUNTIME_DIR, $TMPDIR or $HOME.
TEST_F(StartTest, TheLocksHaveOnePlacePerUserWhateverTheSession) {
    const ScopedEnv home("VEMLY_HOME_DIR", std::nullopt);
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    const std::string expected = std::string(user->pw_dir) + "/.local/state/vemly/locks/";
    const std::string session = folders.Root() + "/session";
    fs::create_directory(session);
    fs::permissions(session, fs::perms::owner_all);
    using TVariables = std::vector<std::pair<const char*, std::optional<std::string>>>;
    const TVariables sessions[] = {
        {{"XDG_RUNTIME_DIR", session}},
        {{"XDG_RUNTIME_DIR", std::nullopt}},
        {{"XDG_RUNTIME_DIR", folders.Root()}, {"TMPDIR", session}},
        {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", std::nullopt}, {"HOME", session}},
    };
    for (const TVariables& variables : sessions) {
        std::vector<std::unique_ptr<ScopedEnv>> set;
        for (const auto& [name, value] : variables)
            set.push_back(std::make_unique<ScopedEnv>(name, value));
        TMainState state;
        SetProgramFolders(state);
        EXPECT_EQ(state.LockPath, expected) << variables.front().second.value_or("unset");
    }
}

// Copies started from sessions whose variables differ (a desktop, a terminal after "su -", a
// session that points elsewhere): the first runs, every later one ends silently.
TEST_F(StartTest, StartsFromDifferentSessionsRunOneCopy) {
    const std::string session = folders.Root() + "/session";
    fs::create_directory(session);
    fs::permissions(session, fs::perms::owner_all);
    std::optional<ScopedEnv> runtime;
    runtime.emplace("XDG_RUNTIME_DIR", session);
    const TfMain& first = Start();
    ASSERT_FALSE(first.State().FatalClose);
    for (const std::optional<std::string>& variable :
         {std::optional<std::string>(), std::optional<std::string>(folders.Root())}) {
        runtime.emplace("XDG_RUNTIME_DIR", variable);
        const ScopedEnv temp("TMPDIR", session);
        SCOPED_TRACE(variable.value_or("unset"));
        ExpectStartEndsUnseen();
    }
    EXPECT_TRUE(messages.Calls().empty());
    EXPECT_TRUE(first.isVisible());
}

// A start that cannot hold the program's lock at all says why and does not start, so that no
// second copy can run beside one that holds nothing: a folder on the way to the lock that
// another user owns or may change, a lock folder that is a link, or a name that cannot be made
// a lock file. Each start is refused in the same way.
TEST_F(StartTest, AStartThatCannotHoldTheLockDoesNotStart) {
    const std::string locks = folders.LockPath().substr(0, folders.LockPath().size() - 1);
    const std::string state = folders.Root() + "/home/.local/state";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<void()> undo;
        std::string named;  // what the message names
    };
    const std::vector<Case> cases = {
        {"a level another user owns", [&] { ASSERT_EQ(chown(state.c_str(), 65534, 65534), 0); },
         [&] { ASSERT_EQ(chown(state.c_str(), geteuid(), getegid()), 0); }, state},
        {"a level other users may change",
         [&] { fs::permissions(state, fs::perms::others_write, fs::perm_options::add); },
         [&] { fs::permissions(state, fs::perms::owner_all); }, state},
        {"the lock folder a link",
         [&] {
             fs::rename(locks, locks + "-real");
             fs::create_directory_symlink(locks + "-real", locks);
         },
         [&] {
             fs::remove(locks);
             fs::rename(locks + "-real", locks);
         },
         locks},
        {"a folder with a file at the lock's name",
         [&] {
             fs::remove(locks + "/vemly.lock");
             fs::create_directory(locks + "/vemly.lock");
             std::ofstream(locks + "/vemly.lock/kept") << "kept";
         },
         [&] { fs::remove_all(locks + "/vemly.lock"); }, locks + "/vemly.lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (geteuid() != 0 && std::string(c.name) == "a level another user owns") continue;
        c.make();
        for (int start = 0; start < 2; ++start) {
            const ScopedMessageDlg answers;
            ExpectStartEndsUnseen();
            ASSERT_EQ(answers.Calls().size(), 1u);
            EXPECT_EQ(answers.Calls()[0].Type, TMsgDlgType::mtError);
            EXPECT_NE(answers.Texts()[0].find("does not start"), std::string::npos);
            EXPECT_NE(answers.Texts()[0].find(c.named), std::string::npos) << answers.Texts()[0];
        }
        c.undo();
        EXPECT_FALSE(Start().State().FatalClose);
        window.reset();
    }
}

// A new user of a system with user-private groups starts with umask 002: the folders that the
// start makes on the way to its data and its locks are the user's alone all the same, so that
// its own lock check never refuses them, at this start or a later one. The user database here
// gives the user's group another member: only the folders' modes let the starts pass. So are,
// under that umask and the common 022, the folders the start makes for the user's data and the
// budget list's tables file: nobody else reads the budget list, the settings or the backups.
TEST_F(StartTest, TheFirstStartWithUmask002MakesItsFoldersPrivate) {
    const std::string home = folders.Root() + "/home";
    const fs::path installed = folders.Root() + "/prefix/share/vemly";
    fs::create_directories(installed);
    fs::copy(folders.DataPath(), installed, fs::copy_options::recursive);
    fs::copy(TestFolders::GeneratedUsersData(), installed / "UsersData",
             fs::copy_options::recursive);
    WriteHelper("VLStartup", "exit 0");  // the first start of the day runs it
    const ScopedEnv data("VEMLY_DATA_DIR", home + "/.local/share/vemly");
    const FakeUserDb db(folders.Root(),
                        FakeUserDb::Account("me", geteuid(), getegid()) +
                            FakeUserDb::Account("other", geteuid() + 1, getegid() + 1),
                        FakeUserDb::Group("me", getegid(), "me,other"));
    const fs::perms folder = fs::perms::owner_all;
    const fs::perms file = fs::perms::owner_read | fs::perms::owner_write;
    for (const mode_t mask : {mode_t{002}, mode_t{022}}) {
        SCOPED_TRACE(mask);
        fs::remove_all(home + "/.local");
        // A documents folder of each run's own: the tables of the one before stay open.
        const std::string documents = "/Documents-" + std::to_string(mask);
        const ScopedEnv users("VEMLY_USERS_DIR", home + documents);
        const ScopedUmask scoped(mask);
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            EXPECT_FALSE(Start().State().FatalClose);
            EXPECT_TRUE(messages.Calls().empty()) << messages.Texts().front();
            window.reset();
        }
        EXPECT_TRUE(fs::exists(home + "/.local/share/vemly/LangEN/Main.lng"));
        const std::string made = home + documents;
        for (const auto& [entry, perms] : std::vector<std::pair<std::string, fs::perms>>{
                 {home + "/.local", folder},
                 {home + "/.local/share", folder},
                 {home + "/.local/state", folder},
                 {home + "/.local/state/vemly", folder},
                 {home + "/.local/state/vemly/locks", folder},
                 {home + "/.local/share/vemly", folder},
                 {home + "/.local/share/vemly/vemly.ini", file},
                 {made, folder},
                 {made + "/VemlyUsersData", folder},
                 {made + "/VemlyUsersData/tables.sqlite", file},
                 {made + "/VemlyUsersData/BACKUP", folder},
                 {made + "/VemlyUsersData/Seals", folder},
                 {made + "/VemlyExport", folder},
             })
            EXPECT_EQ(fs::status(entry).permissions(), perms) << entry;
    }
}

// A folder on the way to the locks that its group may change holds them where that group is
// the user's alone (a user-private group, here by the user database): a home folder and a
// ~/.local/state at 0775, and the lock folder open to that group. Where the group has another
// member or is another account's primary group, or the folder is open to everybody, the start
// is refused, naming the folder and the command that mends it.
TEST_F(StartTest, AFolderThatItsGroupMayChangeHoldsTheLocksWhereTheGroupIsTheUsersAlone) {
    using Db = FakeUserDb;
    const std::string home = folders.Root() + "/home";
    const std::string state = home + "/.local/state";
    const std::string locks = folders.LockPath().substr(0, folders.LockPath().size() - 1);
    const std::string me = Db::Account("me", geteuid(), getegid());
    const std::string own = Db::Group("me", getegid(), "me");
    const auto mend = [](const char* change, const std::string& folder) {
        return "(mend it with: chmod " + std::string(change) + " " + ShellWord(folder) + ")";
    };
    const struct {
        const char* name;
        std::string passwd, group;
        fs::perms home, state, locks;
        std::string named, mend;  // the refused folder and the command that mends it; or held
    } cases[] = {
        {"a group of the user's own", me, own, fs::perms(0775), fs::perms(0775), fs::perms(0770),
         "", ""},
        {"another member", me, Db::Group("me", getegid(), "me,other"), fs::perms(0700),
         fs::perms(0775), fs::perms(0700), state, mend("g-w,o-w", state)},
        {"another account's primary group", me + Db::Account("other", geteuid() + 1, getegid()),
         own, fs::perms(0775), fs::perms(0700), fs::perms(0700), home, mend("g-w,o-w", home)},
        {"open to everybody", me, own, fs::perms(0700), fs::perms(0777), fs::perms(0700), state,
         mend("g-w,o-w", state)},
        {"the lock folder open to a group with another member", me,
         Db::Group("me", getegid(), "other"), fs::perms(0700), fs::perms(0700), fs::perms(0750),
         locks, mend("go-rwx", locks)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Db db(folders.Root(), c.passwd, c.group);
        fs::permissions(home, c.home);
        fs::permissions(state, c.state);
        fs::permissions(locks, c.locks);
        TMainState paths;
        SetProgramFolders(paths);
        const auto lock = MakeCopyLock(paths);
        EXPECT_EQ(lock->TryLock(), c.named.empty() ? TLockTry::Taken : TLockTry::Refused);
        if (c.named.empty()) continue;
        EXPECT_TRUE(lock->Refusal().starts_with(c.named + ": ")) << lock->Refusal();
        EXPECT_TRUE(lock->Refusal().ends_with(c.mend)) << lock->Refusal();
    }
    // The whole start of a user with such folders.
    const Db db(folders.Root(), me, own);
    fs::permissions(home, fs::perms(0775));
    fs::permissions(state, fs::perms(0775));
    EXPECT_FALSE(Start().State().FatalClose);
    EXPECT_TRUE(messages.Calls().empty()) << messages.Texts().front();
}

// The temp folder lies in a folder that every user shares: the program makes one for its user
// alone. One there that another user made first or may enter, or a link, which another user
// could have planted to see or change the user's files, is left alone, and a folder of the
// program's own beside it serves for the run, removed at its end.
TEST_F(StartTest, TheTempFolderIsThisUsersAlone) {
    struct Case {
        const char* name;
        std::function<void(const std::string& temp, const std::string& root)> prepare;
        bool refused;  // a folder of the program's own serves in its place
    };
    WriteHelper("VLStartup", "exit 0");  // each new folder's first start runs it
    const std::vector<Case> cases = {
        {"missing", [](auto& temp, auto&) { fs::remove_all(temp); }, false},
        {"own, private", [](auto&, auto&) {}, false},
        {"open to everybody", [](auto& temp, auto&) { fs::permissions(temp, fs::perms::all); },
         true},
        {"readable by the group",
         [](auto& temp, auto&) {
             fs::permissions(temp, fs::perms::group_read | fs::perms::group_exec,
                             fs::perm_options::add);
         },
         true},
        {"another user's",
         [](auto& temp, auto&) { ASSERT_EQ(chown(temp.c_str(), 65534, 65534), 0); }, true},
        {"a link to a private folder",
         [](auto& temp, auto& root) {
             fs::remove_all(temp);
             fs::create_directory(root + "/elsewhere");
             fs::permissions(root + "/elsewhere", fs::perms::owner_all);
             fs::create_directory_symlink(root + "/elsewhere", temp);
         },
         true},
        {"a file",
         [](auto& temp, auto&) {
             fs::remove_all(temp);
             std::ofstream(temp) << "x";
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "another user's" && geteuid() != 0) {
            // Only the superuser can give a folder to another user.
            continue;
        }
        TestFolders own;
        const std::string temp = own.TempPath().substr(0, own.TempPath().size() - 1);
        c.prepare(temp, own.Root());
        const auto before = fs::symlink_status(temp);
        const ScopedMessageDlg answers;
        TDM data;
        DM = &data;
        std::string used;
        {
            TfMain main;
            used = main.State().TempPath;
            EXPECT_TRUE(answers.Calls().empty()) << answers.Texts().front();
            EXPECT_FALSE(main.State().FatalClose);
            EXPECT_EQ(fs::symlink_status(used).permissions() & fs::perms::all,
                      fs::perms::owner_all);
            EXPECT_EQ(fs::symlink_status(used).type(), fs::file_type::directory);
            if (c.refused) {
                EXPECT_EQ(used.rfind(temp + "-", 0), 0u) << used;
                EXPECT_EQ(used.size(), temp.size() + 8);
                // The folder of its own is the one the program empties.
                std::ofstream(used + "scratch") << "x";
                EXPECT_EQ(ClearTempFolder(main.State()), 0);
                EXPECT_TRUE(fs::is_empty(used));
            } else {
                EXPECT_EQ(used, temp + "/");
            }
            main.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(main.isVisible());
        }
        DM = &dm;
        EXPECT_EQ(fs::exists(used), !c.refused) << "only a folder of its own ends with the run";
        if (c.refused) {
            EXPECT_EQ(fs::symlink_status(temp).type(), before.type()) << "the entry changed";
            EXPECT_EQ(fs::symlink_status(temp).permissions(), before.permissions());
        }
    }
}

// Every run whose temp folder is one of the program's own beside the shared one holds it while
// it runs, and a killed run leaves it behind. A later start removes such folders of the user
// that no running process holds, with what they hold, and leaves a running copy's, another
// user's, a link (and where it leads), a folder open to others and whatever else stands at
// such a name, or at a name that is not quite it.
TEST_F(StartTest, AStartRemovesTheTempFoldersThatKilledRunsLeft) {
    const std::string plain = folders.TempPath().substr(0, folders.TempPath().size() - 1);
    const auto ownFolders = [&] {
        std::set<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folders.Root() + "/tmp"))
            if (entry.path().string().starts_with(plain + "-") &&
                entry.symlink_status().type() == fs::file_type::directory)
                found.insert(entry.path().string() + "/");
        return found;
    };
    // The temp folder is open to the group: every run makes a folder of its own beside it.
    fs::permissions(plain, fs::perms::group_read | fs::perms::group_exec, fs::perm_options::add);
    for (int killed = 0; killed < 2; ++killed)
        KillDuring([](int pipe) {
            TMainState state;
            SetProgramFolders(state);
            if (!MakeTempFolder(state).empty()) return;
            std::ofstream(state.TempPath + "unpacked.sqlite") << "x";
            PauseToBeKilled(pipe);
        });
    const std::set<std::string> left = ownFolders();
    ASSERT_EQ(left.size(), 2u);
    TMainState running;
    SetProgramFolders(running);
    ASSERT_EQ(MakeTempFolder(running), "");

    const std::string elsewhere = folders.Root() + "/elsewhere";
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all);
    std::ofstream(elsewhere + "/kept") << "x";
    std::vector<std::string> kept = {plain + "-Linked", plain + "-AFile1", plain + "-Opened",
                                     plain + "-Longer7", plain + "-Short"};
    fs::create_directory_symlink(elsewhere, kept[0]);
    std::ofstream(kept[1]) << "x";
    for (const std::string& folder : {kept[2], kept[3], kept[4]}) fs::create_directory(folder);
    fs::permissions(kept[2], fs::perms(0755));
    if (geteuid() == 0) {
        kept.push_back(plain + "-Others");
        fs::create_directory(kept.back());
        fs::permissions(kept.back(), fs::perms::owner_all);
        ASSERT_EQ(chown(kept.back().c_str(), 65534, 65534), 0);
    }

    const TfMain& main = Start();
    ASSERT_FALSE(main.State().FatalClose);
    for (const std::string& folder : left) EXPECT_FALSE(fs::exists(folder)) << folder;
    EXPECT_TRUE(fs::exists(running.TempPath));
    EXPECT_TRUE(fs::exists(main.State().TempPath));
    for (const std::string& entry : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(entry)));
    EXPECT_TRUE(fs::exists(elsewhere + "/kept"));
}

// A start from another session (another HOME, as "su -" gives) while a copy runs ends before
// it makes anything: no data folders or users-data tables in its HOME, nothing in the shared
// temp folder.
TEST_F(StartTest, ASecondStartBesideARunningCopyWritesNothing) {
    const fs::path installed = folders.Root() + "/prefix/share/vemly";
    fs::create_directories(installed);
    fs::copy(folders.DataPath(), installed, fs::copy_options::recursive);
    fs::copy(folders.UsersDataPath(), installed / "UsersData", fs::copy_options::recursive);
    const auto everything = [](const std::string& folder) {
        std::set<std::string> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            found.insert(entry.path().string());
        return found;
    };
    const TfMain& first = Start();
    ASSERT_FALSE(first.State().FatalClose);
    const std::string other = folders.Root() + "/other home";
    fs::create_directory(other);
    const ScopedEnv data("VEMLY_DATA_DIR", other + "/.local/share/vemly");
    const ScopedEnv users("VEMLY_USERS_DIR", other + "/Documents");
    const std::set<std::string> temp = everything(folders.Root() + "/tmp");
    ExpectStartEndsUnseen();
    EXPECT_TRUE(fs::is_empty(other));
    EXPECT_EQ(everything(folders.Root() + "/tmp"), temp);
    EXPECT_TRUE(messages.Calls().empty());
    EXPECT_TRUE(first.isVisible());
}

// Each missing table of the users-data folder is reported in its turn; the window then closes
// without the close dialog and no helper program runs. A tables file that is there but cannot
// be opened is reported with the same texts and a second line naming the file and the reason,
// so that the user repairs it rather than making a new one ("<file>" stands for it below); the
// file keeps its bytes. A users-data folder missing where there is no installed data to make it
// of once gave both tables' texts; now one text names the installed data's folder looked for
// (the installed data there make it: FirstStartCopiesTheInstalledDataIntoPlace).
TEST_F(StartTest, MissingOrDamagedUsersDataTablesAreFatal) {
    struct Case {
        const char* name;
        std::function<void(const TestFolders&)> damage;
        std::vector<std::string> texts;
    };
    const auto file = [](const TestFolders& f) { return f.UsersDataPath() + "tables.sqlite"; };
    const std::string notSqlite = "\nThe tables file is not an SQLite database: <file>";
    const std::string truncated = "\nThe tables file is truncated: <file>";
    const std::string trigger = "\nThe tables file holds a trigger ('Spy' on 'Settings'): <file>";
    const std::vector<Case> cases = {
        {"budget list",
         [](const TestFolders& f) { DropTable(f.UsersDataPath(), "Budgets"); },
         {kBudgetsMissing}},
        {"settings",
         [](const TestFolders& f) { DropTable(f.UsersDataPath(), "Settings"); },
         {kSettingsMissing}},
        {"tables file",
         [&](const TestFolders& f) { fs::remove(file(f)); },
         {kBudgetsMissing, kSettingsMissing}},
        {"no folder, no installed data to make it of",
         [](const TestFolders& f) { fs::remove_all(f.UsersDataPath()); },
         {"Fatal error ! The program's installed data were not found in the folder '" +
          folders.Root() +
          "/prefix/share/vemly/', of which the users-data folder '<users>' is "
          "made at the first start. Install the program again."}},
        {"overwritten file",
         [&](const TestFolders& f) {
             std::ofstream(file(f), std::ios::trunc) << std::string(4096, 'x');
         },
         {kBudgetsMissing + notSqlite, kSettingsMissing + notSqlite}},
        {"truncated file",
         [&](const TestFolders& f) { fs::resize_file(file(f), fs::file_size(file(f)) - 1024); },
         {kBudgetsMissing + truncated, kSettingsMissing + truncated}},
        {"trigger",
         [](const TestFolders& f) {
             crafted::Run(f.UsersDataPath(),
                          "CREATE TRIGGER Spy AFTER INSERT ON Settings BEGIN "
                          "DELETE FROM Budgets; END");
         },
         {kBudgetsMissing + trigger, kSettingsMissing + trigger}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolders own;
        const ScopedMessageDlg answers;
        WriteHelper("VLStartup", "touch " + ShellWord(own.Root() + "/started"));
        c.damage(own);
        const std::string bytes = crafted::Bytes(file(own));
        std::vector<std::string> texts = c.texts;
        for (std::string& text : texts)
            for (const auto& [mark, path] :
                 {std::pair<std::string, std::string>{"<file>", file(own)},
                  {"<users>", own.UsersDataPath()}})
                if (const auto at = text.find(mark); at != std::string::npos)
                    text.replace(at, mark.size(), path);
        TDM data;
        DM = &data;
        TfMain main;
        EXPECT_EQ(answers.Texts(), texts);
        EXPECT_TRUE(answers.Calls().empty() || answers.Calls()[0].Type == TMsgDlgType::mtError);
        EXPECT_TRUE(main.State().FatalClose);
        main.show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(main.isVisible());
        EXPECT_FALSE(Exists(own.Root() + "/started"));
        EXPECT_EQ(answers.Calls().size(), texts.size());
        EXPECT_EQ(crafted::Bytes(file(own)), bytes) << "the file keeps its bytes";
        DM = &dm;
    }
}

TEST_F(StartTest, FirstStartCopiesTheInstalledDataIntoPlace) {
    // The installed data: what the build puts into <prefix>/share/vemly.
    const fs::path installed = folders.Root() + "/prefix/share/vemly";
    fs::create_directories(installed);
    fs::copy(folders.DataPath(), installed, fs::copy_options::recursive);
    fs::copy(folders.UsersDataPath(), installed / "UsersData", fs::copy_options::recursive);
    fs::remove_all(folders.Root() + "/appdata");
    fs::remove_all(folders.Root() + "/documents");

    const TfMain& main = Start();
    EXPECT_TRUE(messages.Calls().empty());
    EXPECT_FALSE(main.State().FatalClose);
    EXPECT_TRUE(Exists(folders.DataPath() + "vemly.ini"));
    EXPECT_TRUE(Exists(folders.DataPath() + "EmptyBases/tables.sqlite"));
    EXPECT_TRUE(Exists(folders.DataPath() + "LangEN/Main.lng"));
    EXPECT_FALSE(Exists(folders.DataPath() + "UsersData"));
    EXPECT_TRUE(Exists(folders.UsersDataPath() + "tables.sqlite"));
    EXPECT_FALSE(Exists(folders.Root() + "/appdata.part"));
    EXPECT_TRUE(fs::is_directory(main.State().ExportPath));
    EXPECT_EQ(main.State().LangPath, folders.DataPath() + "LangEN/");
}

TEST_F(StartTest, FirstStartLeavesExistingFoldersAlone) {
    const fs::path installed = folders.Root() + "/prefix/share/vemly";
    fs::create_directories(installed / "UsersData");
    std::ofstream(installed / "vemly.ini") << "[Common]\nVLLang=Installed\n";
    fs::remove_all(folders.UsersDataPath());

    Start();
    // The users-data folder came from the installed data (which holds no tables here), the
    // data folder stayed as it was.
    EXPECT_TRUE(fs::is_directory(folders.UsersDataPath()));
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{kBudgetsMissing, kSettingsMissing}));
    EXPECT_EQ(ReadIni("Common", "VLLang"), "LangEN");
}

// The start-up helper runs without arguments, and the window waits for it, on the first start
// of a day or while a request is pending; never in the setup run.
TEST_F(StartTest, StartupHelperRunsWhenDue) {
    struct Case {
        const char* name;
        std::optional<TDateTime> lastStart;
        int startup;
        bool setup;
        bool runs;
    };
    const TDateTime today = Today();
    for (const Case& c : {Case{"no LastStart", std::nullopt, 0, false, true},
                          Case{"started yesterday", today - 1, 0, false, true},
                          Case{"started today", today, 0, false, false},
                          Case{"started today, request", today + 0.75, 1, false, true},
                          Case{"started today, recovery", today, 20, false, true},
                          Case{"setup run", std::nullopt, 1, true, false}}) {
        SCOPED_TRACE(c.name);
        TestFolders own;
        DM = nullptr;
        const std::string marker = own.Root() + "/started";
        WriteHelper("VLStartup", "sleep 0.2; echo \"$#\" > " + ShellWord(marker));
        {
            TDM data;
            DM = &data;
            FakeShellServices settings(own.UsersDataPath());
            if (c.lastStart) SetSettingDate("LastStart", *c.lastStart);
            SetSettingInt("Startup", c.startup);
        }
        if (c.setup) TIniFile(own.DataPath() + "vemly.ini").WriteString("Common", "VLSMode", "1");
        TDM data;
        DM = &data;
        TfMain main;
        ASSERT_EQ(Exists(marker), c.runs);
        if (c.runs) {
            std::ifstream arguments(marker);
            int count = -1;
            arguments >> count;
            EXPECT_EQ(count, 0);
        }
        DM = &dm;
    }
}

// A helper that does not end shows, after a moment, a window saying that work is going on;
// its Stop ends the helper and the start goes on with the request still pending, no box saying
// more. A helper that ends at once shows nothing. (The wait stays until the helper has ended:
// AHelperThatIgnoresStopIsOfferedToBeEndedByForce.)
TEST_F(StartTest, AHelperThatLastsShowsTheWaitWithAStop) {
    for (const bool lasts : {false, true}) {
        SCOPED_TRACE(lasts);
        TestFolders own;
        DM = nullptr;
        const std::string marker = own.Root() + "/ended";
        WriteHelper("VLStartup", lasts ? "sleep 60; touch " + ShellWord(marker) : "true");
        {
            TDM data;
            DM = &data;
            FakeShellServices settings(own.UsersDataPath());
            SetSettingInt("Startup", 20);
        }
        struct Seen {
            int shown = 0;
            QString text;
        };
        const auto seen = std::make_shared<Seen>();
        QTimer look;
        look.setInterval(50);
        QObject::connect(&look, &QTimer::timeout, [seen] {
            auto* wait = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (seen->shown > 0 || wait == nullptr || !wait->isVisible()) return;
            ++seen->shown;
            seen->text = wait->labelText();
            wait->findChild<QPushButton*>()->click();
        });
        look.start();
        const auto begin = std::chrono::steady_clock::now();
        {
            TDM data;
            DM = &data;
            TfMain main;
            EXPECT_FALSE(main.State().FatalClose);
            FakeShellServices settings(own.UsersDataPath());
            EXPECT_EQ(GetSettingInt("Startup", -1), 20) << "the request stays pending";
        }
        look.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
        EXPECT_EQ(seen->shown, lasts ? 1 : 0);
        EXPECT_TRUE(messages.Calls().empty()) << "the Stop, or the helper's own end, is told";
        if (lasts) {
            EXPECT_TRUE(seen->text.startsWith(QStringLiteral("Vemly is doing the work")));
        }
        EXPECT_FALSE(Exists(marker));
        DM = &dm;
    }
}

// Once the helper says that its message box shows, the wait window goes out of its way: a
// helper that shows the wait (it lasts) and then its box finds the wait hidden while the box
// is up, and it stays hidden until the helper has ended, since it never says that its box closed.
TEST_F(StartTest, TheWaitNeverCoversTheHelpersBox) {
    const std::string shown = folders.Root() + "/wait shown", boxed = folders.Root() + "/box up";
    ASSERT_EQ(mkfifo(shown.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(boxed.c_str(), 0600), 0);
    WriteHelper("VLStartup", "read line < " + ShellWord(shown) + "; echo box; read line < " +
                                 ShellWord(boxed) + "; echo told; exit 1");
    {
        FakeShellServices settings(folders.UsersDataPath());
        SetSettingInt("Startup", 20);
    }
    struct TSeen {
        bool shown = false, hidden = false, shownAgain = false;
        std::chrono::steady_clock::time_point since;
    };
    const auto seen = std::make_shared<TSeen>();
    const auto go = [](const std::string& gate) {
        const int writer = open(gate.c_str(), O_WRONLY);
        if (writer >= 0) {
            (void)!write(writer, "go\n", 3);
            close(writer);
        }
    };
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &look, [seen, go, shown, boxed] {
        const QProgressDialog* wait = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("StartupWait"))
                wait = qobject_cast<QProgressDialog*>(widget);
        const bool visible = wait != nullptr && wait->isVisible();
        if (!seen->shown) {
            if (!visible) return;
            seen->shown = true;
            seen->since = std::chrono::steady_clock::now();
            go(shown);  // the helper shows its box now
        } else if (!seen->hidden) {
            if (!visible) {
                seen->hidden = true;
                go(boxed);  // the box answered: the helper ends
            } else if (std::chrono::steady_clock::now() - seen->since > std::chrono::minutes(2)) {
                ADD_FAILURE() << "the wait stayed over the box";
                seen->hidden = true;
                go(boxed);
            }
        } else {
            seen->shownAgain = seen->shownAgain || visible;
        }
    });
    look.start(20);
    const TfMain& main = Start();
    look.stop();
    EXPECT_TRUE(seen->shown);
    EXPECT_TRUE(seen->hidden);
    EXPECT_FALSE(seen->shownAgain);
    EXPECT_FALSE(main.State().FatalClose);
    EXPECT_TRUE(messages.Calls().empty());
}

// A helper whose box shows before the wait did (no archiver set, say) finds the wait hidden,
// and nothing left that would show it while the box is up: none of the wait's timers runs (the
// dialog's own one would show it four seconds after it was made, over the box).
TEST_F(StartTest, TheWaitDoesNotShowOverABoxThatShowedFirst) {
    const std::string closed = folders.Root() + "/box closed";
    ASSERT_EQ(mkfifo(closed.c_str(), 0600), 0);
    WriteHelper("VLStartup", "echo box; read line < " + ShellWord(closed) + "; echo told; exit 1");
    {
        FakeShellServices settings(folders.UsersDataPath());
        SetSettingInt("Startup", 20);
    }
    struct TSeen {
        bool boxed = false, shown = false;
        int timersRunning = 0;
        const std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    };
    const auto seen = std::make_shared<TSeen>();
    const auto closeBox = [closed] {
        const int writer = open(closed.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            (void)!write(writer, "go\n", 3);
            close(writer);
        }
    };
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &look, [seen, closeBox] {
        if (seen->boxed) return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() != QStringLiteral("StartupWait")) continue;
            seen->shown = seen->shown || widget->isVisible();
            // Hidden on purpose: the start has read that the box shows.
            if (!widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
            seen->boxed = true;
            for (const QTimer* timer : widget->findChildren<QTimer*>())
                seen->timersRunning += timer->isActive() ? 1 : 0;
            closeBox();
            return;
        }
        if (std::chrono::steady_clock::now() - seen->since > std::chrono::minutes(2)) {
            ADD_FAILURE() << "the wait was not hidden for the box";
            seen->boxed = true;
            closeBox();
        }
    });
    look.start(20);
    const TfMain& main = Start();
    look.stop();
    EXPECT_FALSE(seen->shown);
    EXPECT_EQ(seen->timersRunning, 0);
    EXPECT_FALSE(main.State().FatalClose);
    EXPECT_TRUE(messages.Calls().empty());
}

// Clicks the Stop of the start's wait window once its bar shows `value` of `maximum`, whether it
// did so when the window showed or does so later.
class TStopAtProgress : public QObject {
public:
    TStopAtProgress(int value, int maximum) : value_(value), maximum_(maximum) {
        qApp->installEventFilter(this);
    }
    ~TStopAtProgress() override { qApp->removeEventFilter(this); }
    bool stopped = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || watched->objectName() != QStringLiteral("StartupWait"))
            return false;
        auto* bar = watched->findChild<QProgressBar*>();
        auto* stop = watched->findChild<QPushButton*>();
        const auto look = [this, bar, stop] {
            if (stopped || bar->value() != value_ || bar->maximum() != maximum_) return;
            stopped = true;
            QMetaObject::invokeMethod(stop, &QPushButton::click, Qt::QueuedConnection);
        };
        connect(bar, &QProgressBar::valueChanged, bar, look);
        look();
        return false;
    }

private:
    int value_, maximum_;
};

// The helper's lines on how far a recovery's check got move the wait window's bar; its Stop
// ends the helper there, the request still pending.
TEST_F(StartTest, TheWaitShowsHowFarTheHelpersCheckGot) {
    TestFolders own;
    DM = nullptr;
    WriteHelper("VLStartup", "echo 'check 250 1000'; echo 'check 500 1000'; exec sleep 60");
    {
        TDM data;
        DM = &data;
        FakeShellServices settings(own.UsersDataPath());
        SetSettingInt("Startup", 20);
    }
    const auto begin = std::chrono::steady_clock::now();
    {
        const TStopAtProgress stopper(500, 1000);
        TDM data;
        DM = &data;
        TfMain main;
        EXPECT_TRUE(stopper.stopped);
        FakeShellServices settings(own.UsersDataPath());
        EXPECT_EQ(GetSettingInt("Startup", -1), 20);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
    DM = &dm;
}

TEST_F(StartTest, AMissingStartupHelperDoesNotStopTheStart) {
    const TfMain& main = Start();
    EXPECT_FALSE(main.State().FatalClose);
    EXPECT_TRUE(main.isVisible());
}

// A start-up helper that cannot be started (not executable: a damaged install, a noexec mount)
// did none of the day's work: the day stays due, and a box names the helper and why.
TEST_F(StartTest, AHelperThatCannotStartLeavesTheDayDueAndSaysWhy) {
    WriteHelper("VLStartup", "exit 0");
    fs::permissions(ProgramDir() + "VLStartup", fs::perms::owner_read | fs::perms::owner_write);
    {
        FakeShellServices settings(folders.UsersDataPath());
        SetSettingDate("LastStart", Today() - 1);
    }
    const TfMain& main = Start();
    EXPECT_FALSE(main.State().FatalClose);
    EXPECT_TRUE(main.isVisible());
    ASSERT_EQ(messages.Calls().size(), 1u);
    EXPECT_EQ(messages.Calls()[0].Type, TMsgDlgType::mtError);
    EXPECT_NE(messages.Texts()[0].find(ProgramDir() + "VLStartup: "), std::string::npos)
        << messages.Texts()[0];
    EXPECT_LT(GetSettingDate("LastStart", 0), Today());
}

// A start-up helper that ends in any way but its own (an exit code that is none of the
// helper's, as the loader's 127 of a damaged install; a crash; a signal that no Stop sent) did
// not do the day's work: the day stays due, and one box names the helper, how it ended and the
// last lines of what it wrote on its standard error, however much that was.
TEST_F(StartTest, AHelperThatEndsOtherwiseLeavesTheDayDueAndSaysHow) {
    struct Case {
        const char* name;
        std::string script;
        std::string ended;  // after the helper's path
        std::string tail;   // the end of its standard error as the box shows it
    };
    const std::string loader =
        "VLStartup: error while loading shared libraries: libQt6Widgets.so.6: cannot open "
        "shared object file: No such file or directory";
    std::string lastLines = "...";
    for (int line = 9981; line <= 10000; ++line)
        lastLines += "\nerror line " + std::to_string(line);
    const std::vector<Case> cases = {
        {"the loader's refusal", "echo " + ShellWord(loader) + " >&2; exit 127",
         "ended with code 127.", loader},
        {"a crash", "ulimit -c 0; echo 'about to fail' >&2; kill -SEGV $$",
         "was ended by signal 11 (Segmentation fault).", "about to fail"},
        {"an abort", "ulimit -c 0; kill -ABRT $$", "was ended by signal 6 (Aborted).", ""},
        {"killed from outside", "kill -KILL $$", "was ended by signal 9 (Killed).", ""},
        {"asked to end by no Stop", "kill -TERM $$", "was ended by signal 15 (Terminated).", ""},
        {"the code of a Stop without one", "exit 3", "ended with code 3.", ""},
        {"the code of a refusal without one", "exit 2", "ended with code 2.", ""},
        {"much on its standard error",
         "i=1; while [ $i -le 10000 ]; do echo \"error line $i\" >&2; i=$((i+1)); done; exit 70",
         "ended with code 70.", lastLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDueHelper(c.script);
        const ScopedMessageDlg boxes;
        const TfMain& main = Start();
        EXPECT_FALSE(main.State().FatalClose);
        EXPECT_TRUE(main.isVisible());
        EXPECT_LT(GetSettingDate("LastStart", 0), Today());
        EXPECT_EQ(boxes.Calls().size(), 1u);
        if (boxes.Calls().size() != 1) continue;
        EXPECT_EQ(boxes.Calls()[0].Type, TMsgDlgType::mtError);
        const std::string& text = boxes.Calls()[0].Text;
        EXPECT_TRUE(text.starts_with("Vemly's start-up helper ended before its work was done"))
            << text;
        EXPECT_TRUE(text.ends_with("\n" + ProgramDir() + "VLStartup " + c.ended +
                                   (c.tail.empty() ? "" : "\n\n" + c.tail)))
            << text;
    }
}

// Once the helper says that its box is closed and goes on (its archiver stuck on a share that
// stopped answering, say), the wait that hid for the box comes back, and its Stop ends the
// helper: the day stays due, and no box says more.
TEST_F(StartTest, TheWaitComesBackOnceTheHelpersBoxIsClosed) {
    const std::string root = folders.Root();
    // The helper's steps, each after the test opens its gate: its box shows, the box is closed,
    // and it goes on (to a gate that only a failing test opens).
    const std::vector<std::string> gates = {root + "/wait shown", root + "/wait hidden",
                                            root + "/hang"};
    for (const std::string& gate : gates) ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    const std::string marker = root + "/went on";
    WriteHelper("VLStartup", "read line < " + ShellWord(gates[0]) + "; echo box; read line < " +
                                 ShellWord(gates[1]) + "; echo 'box closed'; read line < " +
                                 ShellWord(gates[2]) + "; touch " + ShellWord(marker));
    {
        FakeShellServices settings(folders.UsersDataPath());
        SetSettingDate("LastStart", Today() - 1);
    }
    struct TSeen {
        std::size_t opened = 0;  // the gates opened
        bool stopped = false;
        std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    };
    const auto seen = std::make_shared<TSeen>();
    const auto open = [seen, gates] {
        const int writer = ::open(gates[seen->opened++].c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            (void)!write(writer, "go\n", 3);
            close(writer);
        }
        seen->since = std::chrono::steady_clock::now();
    };
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &look, [seen, open] {
        if (seen->stopped || seen->opened == 3) return;
        QProgressDialog* wait = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("StartupWait"))
                wait = qobject_cast<QProgressDialog*>(widget);
        const bool visible = wait != nullptr && wait->isVisible();
        if (seen->opened == 0 && visible) {
            open();  // the helper's box shows
        } else if (seen->opened == 1 && !visible) {
            open();  // its box is closed
        } else if (seen->opened == 2 && visible) {
            seen->stopped = true;
            wait->findChild<QPushButton*>()->click();
        } else if (std::chrono::steady_clock::now() - seen->since > std::chrono::minutes(2)) {
            // Only where the wait did not do its part: the helper goes on, and the test ends.
            ADD_FAILURE() << "the wait did not show or hide after step " << seen->opened;
            while (seen->opened < 3) open();
        }
    });
    look.start(20);
    const TfMain& main = Start();
    look.stop();
    EXPECT_TRUE(seen->stopped) << "the wait did not come back";
    EXPECT_FALSE(Exists(marker)) << "the helper was not ended";
    EXPECT_FALSE(main.State().FatalClose);
    EXPECT_TRUE(messages.Calls().empty());
    EXPECT_LT(GetSettingDate("LastStart", 0), Today());
}

TEST_F(StartTest, ASecondCopyEndsSilently) {
    const TfMain& first = Start();
    ExpectStartEndsUnseen();
    EXPECT_TRUE(messages.Calls().empty());
    EXPECT_TRUE(first.isVisible());
    // The second copy left the first one's lock in place.
    TKernelLock lock(folders.LockPath() + "vemly.lock");
    EXPECT_EQ(lock.TryLock(), TLockTry::Held);

    window.reset();
    EXPECT_FALSE(Start().State().FatalClose);
}

// A second start while the first copy has a budget open: the start-up helper must not run, or
// a pending recovery would replace the open budget under the running copy.
TEST_F(StartTest, ASecondStartWithAPendingRequestRunsNoHelper) {
    const std::string marker = folders.Root() + "/helper ran";
    WriteHelper("VLStartup", "touch " + ShellWord(marker));
    {
        FakeShellServices settings(folders.UsersDataPath());
        SetSettingDate("LastStart", Today());
    }
    const TfMain& first = Start();
    ASSERT_FALSE(Exists(marker));
    SetSettingInt("Startup", 20);
    SetSettingDate("LastStart", Today() - 1);
    ExpectStartEndsUnseen();
    EXPECT_FALSE(Exists(marker));
    EXPECT_EQ(GetSettingInt("Startup", -1), 20);
    EXPECT_TRUE(messages.Calls().empty());
    EXPECT_TRUE(first.isVisible());
}

TEST_F(StartTest, TheLockOfACrashedCopyDoesNotBlock) {
    const std::string lockPath = folders.LockPath() + "vemly.lock";
    // A copy that takes the lock and dies without giving it up.
    TLockHolder crashed(lockPath);
    ASSERT_TRUE(crashed.Holds());
    crashed.End(SIGKILL);
    ASSERT_TRUE(Exists(lockPath));

    const TfMain& main = Start();
    EXPECT_FALSE(main.State().FatalClose);
    EXPECT_TRUE(main.isVisible());
}

// A process that is not the user's start-up helper holds the helper's lock: the start waits,
// and its Stop ends the start, naming the lock, instead of signalling that process.
TEST_F(StartTest, StopOfTheWaitSignalsNoProcessButTheHelper) {
    const std::string lockPath = folders.LockPath() + "vemly-startup.lock";
    TLockHolder holder(lockPath);
    ASSERT_TRUE(holder.Holds());
    const auto stops = std::make_shared<int>(0);
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &look, [stops] {
        auto* wait = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (wait == nullptr || !wait->isVisible()) return;
        ++*stops;
        wait->findChild<QPushButton*>()->click();
    });
    look.start(20);
    const TfMain& main = Start();
    look.stop();
    EXPECT_EQ(*stops, 1);
    EXPECT_TRUE(main.State().FatalClose);
    EXPECT_FALSE(main.isVisible());
    ASSERT_EQ(messages.Calls().size(), 1u);
    EXPECT_NE(messages.Calls()[0].Text.find(lockPath), std::string::npos)
        << messages.Calls()[0].Text;
    EXPECT_TRUE(holder.Runs()) << "the holder was ended";
}

TEST_F(StartTest, SetupRunConfiguresAndCloses) {
    WriteIni("Common", "VLSMode", "1");
    WriteIni("Common", "VLLang", "");
    AddBudgetRow(1, "Home", "[users_data]Home/");
    const TfMain& main = Start();
    EXPECT_TRUE(main.State().FatalClose);
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(ReadIni("Common", "BACKUP"), folders.UsersDataPath() + "BACKUP");
    EXPECT_EQ(ReadIni("Common", "VLLang"), "LangEN");
    EXPECT_EQ(ReadIni("Common", "VLSMode"), "0");
    EXPECT_EQ(BudgetField(1, "Path"), folders.UsersDataPath() + "Home/");
    EXPECT_EQ(main.TreeViewMain->topLevelItemCount(), 0);
    EXPECT_TRUE(messages.Calls().empty());

    // The next start is an ordinary one.
    folders.MakeBudget("Home");
    window.reset();
    const TfMain& next = Start();
    EXPECT_FALSE(next.State().FatalClose);
    EXPECT_EQ(next.TreeViewMain->topLevelItemCount(), 1);
}

// The setup run ends the program also when one of its steps fails: the error is shown and
// no half-started window stays up.
TEST_F(StartTest, AFailingSetupRunShowsItsErrorAndCloses) {
    WriteIni("Common", "VLSMode", "1");
    AddBudgetRow(1, "Home", "[users_data]Home/");
    // Another connection keeps the budget list from being written: the step that resolves its
    // paths fails once the wait for the writer's lock is over.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folders.UsersDataPath() + "tables.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const TfMain& main = Start();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(messages.Calls().size(), 1u);
    EXPECT_EQ(messages.Calls()[0].Type, TMsgDlgType::mtError);
    EXPECT_NE(messages.Calls()[0].Text.find("locked"), std::string::npos)
        << messages.Calls()[0].Text;
    EXPECT_TRUE(main.State().FatalClose);
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(BudgetField(1, "Path"), "[users_data]Home/");
}

// The setup run picks the Russian module for a Cyrillic charset and the English one otherwise;
// when the module it picks is not installed it takes the other.
TEST_F(StartTest, SetupRunChoosesTheLanguageModule) {
    struct Case {
        const char* name;
        int langId;
        bool russianInstalled;
        bool englishInstalled;
        bool charsetFile;
        const char* expected;
    };
    const int original = GetUserDefaultLangID();
    for (const Case& c : {Case{"Russian user", 0x0419, true, true, true, "LangRU"},
                          Case{"Russian user, English only", 0x0419, false, true, true, "LangEN"},
                          Case{"English user", 0x0409, true, true, true, "LangEN"},
                          Case{"German user, Russian only", 0x0407, true, false, true, "LangRU"},
                          Case{"no charset file", 0x0419, true, true, false, "LangEN"}}) {
        SCOPED_TRACE(c.name);
        SetUserDefaultLangID(c.langId);
        TestFolders own;
        TIniFile(own.DataPath() + "vemly.ini").WriteString("Common", "VLSMode", "1");
        if (c.russianInstalled) fs::create_directories(own.DataPath() + "LangRU");
        if (!c.englishInstalled) fs::remove_all(own.DataPath() + "LangEN");
        if (!c.charsetFile) fs::remove(own.DataPath() + "fcharset.cfg");
        TDM data;
        DM = &data;
        {
            TfMain main;
            main.show();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(TIniFile(own.DataPath() + "vemly.ini").ReadString("Common", "VLLang", ""),
                  c.expected);
        DM = &dm;
    }
    SetUserDefaultLangID(original);
}

TEST_F(StartTest, ResolvingBudgetPathsReplacesOnlyTheExactPlaceholder) {
    AddBudgetRow(1, "Two", "[users_data]a/[users_data]b");
    AddBudgetRow(2, "Other case", "[USERS_DATA]c/");
    AddBudgetRow(3, "Plain", "/somewhere/d/");
    Create();
    dm.ResolveBudgetPaths();
    const std::string users = folders.UsersDataPath();
    EXPECT_EQ(BudgetField(1, "Path"), users + "a/" + users + "b");
    EXPECT_EQ(BudgetField(2, "Path"), "[USERS_DATA]c/");
    EXPECT_EQ(BudgetField(3, "Path"), "/somewhere/d/");
}

TEST_F(StartTest, RestartHelperStartsInTheProgramsPlace) {
    TfMain& main = Start();
    TInheritedPipe said;
    WriteHelper("VLRestart", "echo \"$# $1\" > " + said.WritePath());
    main.State().RestartRequested = true;
    EXPECT_TRUE(main.close());
    // The helper is told this process, which it waits for; the lock stays held until then.
    std::istringstream arguments(said.ReadToEnd().value_or(""));
    int count = 0;
    long long pid = 0;
    arguments >> count >> pid;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
    TKernelLock lock(folders.LockPath() + "vemly.lock");
    EXPECT_EQ(lock.TryLock(), TLockTry::Held);
    window.reset();
    EXPECT_EQ(lock.TryLock(), TLockTry::Taken);
}

TEST_F(StartTest, MissingRestartHelperStillEndsTheProgram) {
    TfMain& main = Start();
    main.State().RestartRequested = true;
    EXPECT_TRUE(main.close());
    EXPECT_FALSE(main.isVisible());
}

TEST_F(StartTest, TextsComeFromTheLanguageModule) {
    const TfMain& main = Start();
    EXPECT_EQ(Caption(main, "CreateBudget"), "&Create budget...");
    EXPECT_EQ(Caption(main, "Admin"), "&Administration");
    EXPECT_EQ(Caption(main, "Move"), "Move...");
    EXPECT_EQ(main.State().LogCaption, "Journal of changes");
    EXPECT_EQ(main.State().MesLoad, "Loading...");
    EXPECT_EQ(ToStdString(main.StatusBarText->text()),
              "   Select a budget, folder or object in the tree on the left.");
    EXPECT_EQ(main.State().NamesSep, "\\");
}

// Without language files (an empty module, or a damaged vemly.ini naming none) the program
// starts with its English defaults and says nothing.
TEST_F(StartTest, WithoutLanguageFilesTheDefaultsShow) {
    WriteHelper("VLStartup", "exit 0");  // each new folder's first start runs it
    for (const bool damagedIni : {false, true}) {
        SCOPED_TRACE(damagedIni ? "damaged vemly.ini" : "empty module");
        TestFolders own;
        if (damagedIni) {
            const char damaged[] = "\0\xFF[Common\nVLLang\n===\n[\n";
            std::ofstream(own.DataPath() + "vemly.ini", std::ios::binary)
                << std::string(damaged, sizeof damaged - 1);
        } else {
            fs::create_directories(own.DataPath() + "LangEmpty");
            TIniFile(own.DataPath() + "vemly.ini").WriteString("Common", "VLLang", "LangEmpty");
        }
        const ScopedMessageDlg answers;
        TDM data;
        DM = &data;
        TfMain main;
        main.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(answers.Calls().empty()) << answers.Texts().front();
        EXPECT_TRUE(main.isVisible());
        std::vector<std::string> captions;
        for (const char* name : {"Budget", "CreateBudget", "Exit", "Admin", "Backup", "Recovery",
                                 "Language", "Settings", "Help", "Help1", "About", "CreateObject",
                                 "Rename", "Move", "Delete", "Export", "Import"})
            captions.push_back(Caption(main, name));
        EXPECT_EQ(captions, (std::vector<std::string>{
                                "Budget", "Create budget", "Exit", "Administrator", "Backup",
                                "Recovery", "Language", "Settings", "Help", "Help", "About",
                                "CreateObject", "Rename", "Move", "Delete", "Export", "Import"}));
        EXPECT_EQ(main.State().CalendarCaption, "Calendar of the budget");
        EXPECT_EQ(main.State().LogCaption, "Log of transactions");
        EXPECT_EQ(main.State().MesPrepare, "Prepare ...");
        EXPECT_EQ(main.State().MesProcessing, "Processing ...");
        EXPECT_EQ(ToStdString(main.StatusBarText->text()), "   ");
        if (damagedIni) {
            EXPECT_EQ(main.State().LangPath, own.DataPath() + "/");
        }
        DM = &dm;
    }
}

// The captions go to the menus' own items, never to another object of the window that
// carries an item's name (a frame's control).
TEST_F(StartTest, CaptionsGoToTheMenusOwnItems) {
    Create();
    auto* stray = new QAction(QStringLiteral("frame's own"), window.get());
    stray->setObjectName(QStringLiteral("Delete"));
    auto* strayMenu = new QMenu(QStringLiteral("frame's menu"), window.get());
    strayMenu->setObjectName(QStringLiteral("Help"));
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Caption(*window, "Delete"), "frame's own");
    EXPECT_EQ(ToStdString(strayMenu->title()), "frame's menu");
    EXPECT_EQ(ToStdString(window->PMenuTree->actions()[3]->text()), "Delete...");
    EXPECT_EQ(ToStdString(window->menuBar()->actions()[2]->text()), "&Help");
}

// The popup keys do not follow the item numbers: Item3 names item 2, Item4 item 3, Item6 item 5
// and Item7 item 6; keys 2 and 5 are not read and the separator keeps no caption.
TEST_F(StartTest, PopupMenuTakesItsOddlyNumberedKeys) {
    std::ofstream(folders.DataPath() + "LangEN/PMenuTree.lng", std::ios::trunc)
        << "[PMenuTree]\nItem0=A0\nItem1=A1\nItem2=A2\nItem3=A3\nItem4=A4\nItem5=A5\n"
           "Item6=A6\nItem7=A7\n";
    const TfMain& main = Start();
    std::vector<std::string> captions;
    for (const QAction* action : main.PMenuTree->actions())
        captions.push_back(ToStdString(action->text()));
    EXPECT_EQ(captions, (std::vector<std::string>{"A0", "A1", "A3", "A4", "", "A6", "A7"}));
    EXPECT_TRUE(main.PMenuTree->actions()[4]->isSeparator());
}

}  // namespace
