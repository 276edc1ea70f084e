// A data folder, users-data folder or vemly.ini that another local user may change (by an access
// list entry, a group with another member or the mode) refuses the start before anything in it
// is read, and the start-up helper run on it reads and runs nothing either: vemly.ini's backup
// command, written by that other user, never runs as the user. The mend the refusal prints,
// run as printed, lets the start go on; what the program makes itself, and a group of the user's
// own, pass.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QtGlobal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/FakeShellServices.h"
#include "common/FakeUserDb.h"
#include "common/FolderMends.h"
#include "exchange/StartupHelper.h"
#include "platform/Dates.h"
#include "platform/FolderProblems.h"
#include "shell/MainState.h"
#include "shell/MainWindowFixture.h"
#include "shell/StartFolders.h"
#include "store/Usettings.h"

namespace fs = std::filesystem;

namespace {

using namespace folder_mends;

// A start of the day's first, with a budget and vemly.ini's backup command set to a script that
// leaves a mark where it runs: the real start-up helper would run it.
class OthersData : public MainWindowTest {
protected:
    OthersData() {
        fs::create_symlink(VEMLY_VLSTARTUP, ProgramDir() + "VLStartup");
        // The script's folder, whose path the backup command names as one word.
        std::string pattern = "/tmp/vemly-others-XXXXXX";
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        script = pattern;
        std::ofstream(script + "/run") << "#!/bin/sh\ntouch " << script << "/ran\n";
        fs::permissions(script + "/run", fs::perms::owner_all);
        WriteIni("Backup", "BackupCommand", script + "/run");
        AddBudgetRow(1, "Home", home);
        FakeShellServices settings(folders.UsersDataPath());
        SetSettingDate("LastStart", Today() - 1);
        aclsUsable = Shell("setfacl -m u:" + std::to_string(kOther) + ":r " +
                           ShellWord(folders.Root() + "/passwd") + " 2>/dev/null") == 0;
        if (!aclsUsable && qEnvironmentVariableIsSet("VEMLY_TEST_TOOLS"))
            ADD_FAILURE() << "setfacl cannot give a file an access list here";
    }
    ~OthersData() override {
        std::error_code ignored;
        fs::remove_all(script, ignored);
    }

    bool Ran() const { return fs::exists(script + "/ran"); }

    // The start-up helper run alone on the folders: what it said first on its standard output
    // and its exit code.
    std::pair<std::string, int> RunHelper() const {
        QProcess helper;
        helper.start(QString::fromStdString(ProgramDir() + "VLStartup"), {});
        EXPECT_TRUE(helper.waitForFinished(60'000));
        const std::string said = helper.readAllStandardOutput().toStdString();
        return {said.substr(0, said.find('\n')), helper.exitCode()};
    }

    // Why a start on the test's folders would be refused, or empty.
    static std::string Refusal() {
        TMainState state;
        SetProgramFolders(state);
        return StartFoldersRefusal(state);
    }

    const std::string home = folders.MakeBudget("Home");
    const std::string data = folders.DataPath().substr(0, folders.DataPath().size() - 1);
    const std::string usersData =
        folders.UsersDataPath().substr(0, folders.UsersDataPath().size() - 1);
    const std::string ini = data + "/vemly.ini";
    // "other" and a group it shares with the user; the user's group is its own.
    const FakeUserDb db{folders.Root(),
                        FakeUserDb::Account("me", geteuid(), getegid()) +
                            FakeUserDb::Account("other", kOther, kOther),
                        FakeUserDb::Group("me", getegid(), "me") +
                            FakeUserDb::Group("shared", kShared, "me,other")};
    std::string script;
    bool aclsUsable = false;
};

// Each way another user may change what the program reads its commands and paths from refuses
// the start in one box that names the entry, the other user or group by name and the mend; the
// helper run on it alone refuses too; the backup command runs in neither. Run as printed, the
// mend lets the start go on.
TEST_F(OthersData, AnotherUsersWriteRefusesTheStartAndRunsNothing) {
    const std::string other = std::to_string(kOther);
    const struct {
        const char* name;
        std::string entry;
        std::string make;  // the shell command that opens it
        bool acl;          // it needs access lists
        bool asRoot;       // only root gives an entry another group
        std::string mend;  // the command named, before the entry
        std::string named;
    } cases[] = {
        {"an access list entry on the data folder", data, "setfacl -m u:" + other + ":rwx", true,
         false, "setfacl -x u:" + other, "(the user 'other')"},
        {"an access list entry on the users-data folder", usersData,
         "setfacl -m u:" + other + ":rwx", true, false, "setfacl -x u:" + other,
         "(the user 'other')"},
        {"an access list entry on vemly.ini alone", ini, "setfacl -m u:" + other + ":rw", true,
         false, "setfacl -x u:" + other, "(the user 'other')"},
        {"a group with another member on the data folder", data,
         "chgrp " + std::to_string(kShared) + " -- ", false, true, "chmod g-w,o-w", ""},
        {"a data folder 0777", data, "chmod 0777", false, false, "chmod g-w,o-w", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.acl && !aclsUsable) || (c.asRoot && geteuid() != 0)) continue;
        // An access list that an earlier case mended keeps its mask, which a chmod then sets.
        if (aclsUsable) Shell("setfacl -b " + ShellWord(c.entry));
        ASSERT_EQ(Shell(c.make + " " + ShellWord(c.entry)), 0);
        if (c.asRoot) fs::permissions(c.entry, fs::perms::group_write, fs::perm_options::add);
        {
            const ScopedMessageDlg answers;
            ExpectStartEndsUnseen();
            ASSERT_EQ(answers.Calls().size(), 1u);
            const std::string text = answers.Texts()[0];
            EXPECT_NE(text.find(c.entry + ": a "), std::string::npos) << text;
            EXPECT_NE(text.find(c.named), std::string::npos) << text;
            EXPECT_EQ(MendOf(text), c.mend + " " + ShellWord(c.entry)) << text;
        }
        const auto [said, code] = RunHelper();
        EXPECT_EQ(said, kRefusalWord);
        EXPECT_EQ(code, kStartupRefused);
        EXPECT_FALSE(Ran());
        ASSERT_EQ(Shell(MendOf(Refusal())), 0);
        EXPECT_EQ(Refusal(), "");
        if (c.asRoot) {
            ASSERT_EQ(chown(c.entry.c_str(), geteuid(), getegid()), 0);
        }
    }
}

// What the program made, a group of the user's own that may write, an access list entry of the
// user's own group, another user who may only read, and links into the user's own folders are
// the user's own: the start goes on.
TEST_F(OthersData, TheUsersOwnFoldersAndGroupPass) {
    const std::string own = std::to_string(getegid());
    const std::string other = std::to_string(kOther);
    const struct {
        const char* name;
        std::string entry;
        std::string make;
        bool acl;
    } cases[] = {
        {"the user's own group may write", data, "chmod 0770", false},
        {"an access list entry of the user's own group", usersData, "setfacl -m g:" + own + ":rwx",
         true},
        {"another user who may only read vemly.ini", ini, "setfacl -m u:" + other + ":r", true},
        {"a default list that would give another user a write", data,
         "setfacl -d -m u:" + other + ":rwx", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.acl && !aclsUsable) continue;
        ASSERT_EQ(Shell(c.make + " " + ShellWord(c.entry)), 0);
        EXPECT_EQ(Refusal(), "");
        Shell("setfacl -b -k " + ShellWord(c.entry));
    }
    // A data folder that is a link into the user's own folders, and vemly.ini a link to a file
    // of the user's.
    fs::rename(data, folders.Root() + "/real-data");
    fs::create_directory_symlink(folders.Root() + "/real-data", data);
    fs::rename(ini, folders.Root() + "/vemly.ini");
    fs::create_symlink(folders.Root() + "/vemly.ini", ini);
    EXPECT_EQ(Refusal(), "");
    // A link to a file that another user may change is judged by what it leads to.
    fs::permissions(folders.Root() + "/vemly.ini", fs::perms::others_write, fs::perm_options::add);
    const std::string refusal = Refusal();
    EXPECT_TRUE(refusal.starts_with(ini + ": a link to ")) << refusal;
    EXPECT_TRUE(refusal.ends_with("(replace the link with a file of this user's own)")) << refusal;
}

}  // namespace
