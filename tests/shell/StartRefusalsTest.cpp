// A start that cannot use the folders of the user's data shows one box that names the folder,
// the reason in words and the mend, and writes nothing: another user's home or folders, a full
// or read-only disk, a path too long for the tables, and a session without HOME, whose folders
// are then the user database's home's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "common/FakeUserDb.h"
#include "common/ScopedEnv.h"
#include "common/SmallDisk.h"
#include "platform/Database.h"
#include "platform/Folders.h"

namespace fs = std::filesystem;

namespace {

const uid_t kOther = geteuid() == 4242 ? 4243 : 4242;

// Every entry below the folder, at any depth.
std::vector<std::string> EntriesBelow(const std::string& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries.push_back(entry.path().string());
    return entries;
}

class StartRefusalsTest : public MainWindowTest {
protected:
    // Installed data beside the program folder, of which a first start makes the folders.
    void Install() const {
        const fs::path installed = folders.Root() + "/prefix/share/vemly";
        fs::create_directories(installed);
        fs::copy(folders.DataPath(), installed, fs::copy_options::recursive);
        fs::copy(TestFolders::GeneratedUsersData(), installed / "UsersData",
                 fs::copy_options::recursive);
        // The first start of a day runs the start-up helper, which has nothing to do here.
        WriteHelper("VLStartup", "exit 0");
    }
    // A start that must end unseen after one error box; the box's text.
    std::string RefusedStart() {
        const ScopedMessageDlg answers;
        ExpectStartEndsUnseen();
        EXPECT_EQ(answers.Calls().size(), 1u);
        if (answers.Calls().empty()) return {};
        EXPECT_EQ(answers.Calls()[0].Type, TMsgDlgType::mtError);
        return answers.Texts()[0];
    }
};

// A start as root whose session names another user's home (what "sudo -E" gives) would run a
// second copy on that user's books, beside the copy that user's own lock guards: it is refused,
// naming the home, whose user it runs as and why, and nothing is made in that home.
TEST_F(StartRefusalsTest, AStartOnAnotherUsersHomeIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives a folder to another user";
    Install();
    const std::string theirs = folders.Root() + "/theirs";
    fs::create_directory(theirs);
    ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
    const ScopedEnv home("HOME", theirs);
    const ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    const ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
    const ScopedEnv users("VEMLY_USERS_DIR", std::nullopt);
    const ScopedEnv data("VEMLY_DATA_DIR", std::nullopt);
    const std::string text = RefusedStart();
    EXPECT_NE(text.find(theirs + ": the session's home folder (HOME) belongs to the user "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("runs as root (as a start through \"sudo -E\" gives)"), std::string::npos)
        << text;
    EXPECT_TRUE(EntriesBelow(theirs).empty());
}

// A data or users-data folder of another user is refused by name. In this user's own home it is
// given back by the chown that the refusal prints, which run as printed lets the start go on.
// Elsewhere (a session whose variables name another user's folders, as "sudo -E" gives) it is
// that user's books: the refusal says to start Vemly as that user and prints no chown, which
// would lock that user out of them.
TEST_F(StartRefusalsTest, AFolderOfTheUsersDataThatIsAnotherUsersIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives a folder to another user";
    const FakeUserDb db{folders.Root(),
                        FakeUserDb::Account("me", geteuid(), getegid()) +
                            FakeUserDb::Account("other", kOther, kOther),
                        FakeUserDb::Group("me", getegid(), "me")};
    for (const bool inOwnHome : {true, false}) {
        const ScopedEnv home("VEMLY_HOME_DIR",
                             inOwnHome ? folders.Root() : folders.Root() + "/home");
        for (const std::string& folder : {folders.UsersDataPath(), folders.DataPath()}) {
            const std::string named = folder.substr(0, folder.size() - 1);
            SCOPED_TRACE(named + (inOwnHome ? " in the user's home" : " elsewhere"));
            ASSERT_EQ(chown(named.c_str(), kOther, kOther), 0);
            const std::string text = RefusedStart();
            EXPECT_NE(text.find(named + ": belongs to the user 'other' (" + std::to_string(kOther) +
                                "), not to this user"),
                      std::string::npos)
                << text;
            const std::string giveBack = "chown -R " + std::to_string(geteuid()) + ":" +
                                         std::to_string(getegid()) + " " + ShellWord(named);
            if (inOwnHome) {
                EXPECT_TRUE(text.ends_with("with: " + giveBack + ")")) << text;
                ASSERT_EQ(std::system(giveBack.c_str()), 0);
            } else {
                EXPECT_TRUE(
                    text.ends_with(": these are the books of 'other': start Vemly as that user"))
                    << text;
                EXPECT_EQ(text.find("chown"), std::string::npos) << text;
                ASSERT_EQ(chown(named.c_str(), geteuid(), getegid()), 0);
            }
        }
    }
    EXPECT_FALSE(Start().State().FatalClose);
    EXPECT_TRUE(messages.Calls().empty());
}

// A full disk, at the first start (no folders yet) or under folders that hold data, and a disk
// that the system made read-only: the box names the folder, the system's reason and the mend,
// and nothing half-made stays.
TEST_F(StartRefusalsTest, AFullOrReadOnlyDiskIsNamed) {
    Install();
    const std::string disk = folders.Root() + "/disk";
    const struct {
        const char* name;
        bool withData;
        bool readOnly;
        int error;
        std::string named;  // the folder the box names
    } cases[] = {
        {"full at the first start", false, false, ENOSPC, disk + "/documents"},
        {"full under the data", true, false, ENOSPC, disk + "/documents/VemlyUsersData"},
        {"read-only under the data", true, true, EROFS, disk + "/home/.local/state/vemly/locks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedSmallDisk mounted(disk, "4m");
        if (!mounted.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
        fs::create_directory(disk + "/documents");
        if (c.withData) {
            fs::copy(folders.UsersDataPath(), disk + "/documents/VemlyUsersData",
                     fs::copy_options::recursive);
            fs::copy(folders.DataPath(), disk + "/appdata", fs::copy_options::recursive);
            for (const char* level :
                 {"/home", "/home/.local", "/home/.local/state", "/home/.local/state/vemly",
                  "/home/.local/state/vemly/locks"}) {
                fs::create_directory(disk + level);
                fs::permissions(disk + level, fs::perms::owner_all);
            }
        }
        const ScopedEnv users("VEMLY_USERS_DIR", disk + "/documents");
        const ScopedEnv data("VEMLY_DATA_DIR", disk + "/appdata");
        std::optional<ScopedEnv> home;
        if (c.readOnly) {
            home.emplace("VEMLY_HOME_DIR", disk + "/home");
            ASSERT_TRUE(mounted.MakeReadOnly());
        } else {
            mounted.Fill();
        }
        const std::vector<std::string> before = EntriesBelow(disk);
        const std::string text = RefusedStart();
        EXPECT_NE(text.find(c.named + ": " + std::strerror(c.error) + " ("), std::string::npos)
            << text;
        EXPECT_EQ(EntriesBelow(disk), before);
    }
}

// A users-data folder whose tables file would have a path longer than the tables' library
// takes is refused by name before anything is made; at the longest path it takes, the start
// runs.
TEST_F(StartRefusalsTest, APathTooLongForTheTablesIsRefusedByName) {
    const std::string tail = "/VemlyUsersData/tables.sqlite";
    // The documents folder whose tables file path has `length` characters.
    const auto documents = [&](std::size_t length) {
        std::string folder = folders.Root() + "/long";
        const std::size_t wanted = length - tail.size();
        while (folder.size() < wanted) {
            const std::size_t left = wanted - folder.size() - 1;  // letters still to come
            // Never one "/" alone left for the next name.
            const std::size_t letters = std::min<std::size_t>(200, left) - (left == 201 ? 1 : 0);
            folder += "/" + std::string(letters, 'd');
        }
        return folder;
    };
    const std::string tooLong = documents(LongestTablesFilePath() + 1);
    ASSERT_EQ((tooLong + tail).size(), LongestTablesFilePath() + 1);
    fs::create_directories(tooLong);
    {
        const ScopedEnv users("VEMLY_USERS_DIR", tooLong);
        const std::string text = RefusedStart();
        EXPECT_NE(text.find(tooLong + "/VemlyUsersData: its path is too long"), std::string::npos)
            << text;
        EXPECT_FALSE(fs::exists(tooLong + "/VemlyUsersData"));
    }
    const std::string longest = documents(LongestTablesFilePath());
    fs::create_directories(longest);
    fs::copy(folders.UsersDataPath(), longest + "/VemlyUsersData", fs::copy_options::recursive);
    const ScopedEnv users("VEMLY_USERS_DIR", longest);
    EXPECT_FALSE(Start().State().FatalClose);
    EXPECT_TRUE(messages.Calls().empty()) << messages.Texts().front();
}

// A session without HOME (or, at the next start, with an empty one) finds the documents and
// data folders in the home folder that the user database names, as the lock folder is: the
// first start makes them there and runs, instead of ending on folders below "/".
TEST_F(StartRefusalsTest, WithoutHomeTheUserDatabasesHomeHoldsTheData) {
    Install();
    const std::string home = folders.Root() + "/home";
    for (const std::optional<std::string>& variable :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(variable ? "empty" : "unset");
        const ScopedEnv unsetHome("HOME", variable);
        const ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        const ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
        const ScopedEnv users("VEMLY_USERS_DIR", std::nullopt);
        const ScopedEnv data("VEMLY_DATA_DIR", std::nullopt);
        SetHomeWhereUnset();
        const char* set = std::getenv("HOME");
        EXPECT_EQ(set != nullptr ? std::string(set) : std::string("unset"), home);
        const TfMain& main = Start();
        EXPECT_FALSE(main.State().FatalClose);
        EXPECT_TRUE(messages.Calls().empty()) << messages.Texts().front();
        EXPECT_EQ(main.State().UsersDataPath, home + "/Documents/VemlyUsersData/");
        EXPECT_TRUE(fs::exists(home + "/Documents/VemlyUsersData/tables.sqlite"));
        EXPECT_TRUE(fs::exists(home + "/.local/share/vemly/vemly.ini"));
        window.reset();
    }
}

}  // namespace
