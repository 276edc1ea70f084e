// Whether no other local user can take the lock folder: access lists and links on its way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtGlobal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/FakeUserDb.h"
#include "common/FolderMends.h"
#include "common/TestFolders.h"
#include "platform/FolderProblems.h"
#include "shell/LockFolder.h"

namespace fs = std::filesystem;

namespace {

using namespace folder_mends;

// The lock folder of a test's home, with a user database in which the user's group is its own
// and another group has another member.
class LockFolderTest : public ::testing::Test {
protected:
    LockFolderTest() {
        // setfacl (the package "acl") and a file system that keeps access lists; the test
        // command installs the tool, and there a missing one is a failure.
        const bool usable = Shell("setfacl -m u:" + std::to_string(kOther) + ":r " +
                                  ShellWord(folders.Root() + "/passwd") + " 2>/dev/null") == 0;
        if (!usable && qEnvironmentVariableIsSet("VEMLY_TEST_TOOLS"))
            ADD_FAILURE() << "setfacl cannot give a file an access list here";
        aclsUsable = usable;
    }

    void SetFacl(const std::string& arguments, const std::string& folder) const {
        ASSERT_EQ(Shell("setfacl " + arguments + " " + ShellWord(folder)), 0) << arguments;
    }
    // Puts the folders back as the test folders made them: the user's alone, no access list.
    void Reset() const {
        for (const std::string& folder : {home, state, locks}) {
            Shell("setfacl -b -k " + ShellWord(folder));
            fs::permissions(folder, fs::perms::owner_all);
            ASSERT_EQ(chown(folder.c_str(), geteuid(), getegid()), 0);
        }
    }

    TestFolders folders;
    const FakeUserDb db{folders.Root(),
                        FakeUserDb::Account("me", geteuid(), getegid()) +
                            FakeUserDb::Account("other", kOther, kOther),
                        FakeUserDb::Group("me", getegid(), "me") +
                            FakeUserDb::Group("shared", kShared, "me,other")};
    const std::string home = folders.Root() + "/home";
    const std::string state = home + "/.local/state";
    const std::string locks = home + kLockFolderInHome;
    bool aclsUsable = false;
};

// An access list entry that lets another user, or a group with another member, change a folder
// on the way (or use the lock folder itself) is refused like a folder that its group may change:
// the refusal names the folder and the command that mends it, which works when run literally
// (the test folders' path holds blanks, quotes and a non-ASCII letter), and the lock folder
// then serves.
TEST_F(LockFolderTest, AnAccessListThatLetsAnotherUserChangeAFolderOnTheWayIsRefused) {
    if (!aclsUsable) GTEST_SKIP() << "no access lists here";
    const std::string other = std::to_string(kOther);
    const std::string shared = std::to_string(kShared);
    const struct {
        const char* name;
        std::string folder;
        std::string acl;   // setfacl's arguments
        bool sharedGroup;  // the folder's group is the shared one
        std::string mend;  // the command named, before the folder
    } cases[] = {
        {"a named user on ~/.local/state", state, "-m u:" + other + ":rwx", false,
         "setfacl -x u:" + other},
        {"a named user on the home folder", home, "-m u:" + other + ":rwx", false,
         "setfacl -x u:" + other},
        {"a named group with another member", state, "-m g:" + shared + ":rwx", false,
         "setfacl -x g:" + shared},
        {"the owning group with another member, through the list", state,
         "-m g::rwx,u:" + other + ":r-x", true, "chmod g-w,o-w"},
        {"a named user and everybody", state, "-m u:" + other + ":rwx,o::rwx", false,
         "setfacl -x u:" + other + " " + ShellWord(state) + " && chmod g-w,o-w"},
        {"a named user who may only read the lock folder", locks, "-m u:" + other + ":r-x", false,
         "setfacl -x u:" + other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sharedGroup) {
            if (geteuid() != 0) continue;  // only root gives a folder another group
            ASSERT_EQ(chown(c.folder.c_str(), geteuid(), kShared), 0);
        }
        SetFacl(c.acl, c.folder);
        const std::string refusal = LockFolderRefusal(locks);
        EXPECT_TRUE(refusal.starts_with(c.folder + ": ")) << refusal;
        const std::string mend = MendOf(refusal);
        EXPECT_EQ(mend, c.mend + " " + ShellWord(c.folder)) << refusal;
        // The entries are named by the user database's names as well as by number.
        if (c.mend.starts_with("setfacl -x u:")) {
            EXPECT_NE(refusal.find("u:" + other + " (the user 'other')"), std::string::npos)
                << refusal;
        }
        if (c.mend.starts_with("setfacl -x g:")) {
            EXPECT_NE(refusal.find("g:" + shared + " (the group 'shared')"), std::string::npos)
                << refusal;
        }
        ASSERT_EQ(Shell(mend), 0) << mend;
        EXPECT_EQ(LockFolderRefusal(locks), "");
        Reset();
    }
}

// A lock folder or a folder on the way that another user owns is named with its owner and the
// chown that gives it back (the lock folder with its lock files), which run as printed lets the
// locks be held.
TEST_F(LockFolderTest, AFolderOfAnotherUserNamesItsOwnerAndTheMend) {
    if (geteuid() != 0) GTEST_SKIP() << "only root gives a folder to another user";
    const struct {
        std::string folder;
        std::string what;
        std::string chown;
    } cases[] = {
        {state, "a folder", "chown " + std::to_string(geteuid())},
        {locks, "the lock folder, a folder",
         "chown -R " + std::to_string(geteuid()) + ":" + std::to_string(getegid())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_EQ(chown(c.folder.c_str(), kOther, kOther), 0);
        const std::string refusal = LockFolderRefusal(locks);
        EXPECT_EQ(refusal, c.folder + ": " + c.what +
                               " of another user, who may change it (it belongs to the user "
                               "'other' (" +
                               std::to_string(kOther) +
                               "); an administrator gives it to this user with: " + c.chown + " " +
                               ShellWord(c.folder) + ")");
        const std::string mend = c.chown + " " + ShellWord(c.folder);
        ASSERT_EQ(Shell(mend), 0) << mend;
        EXPECT_EQ(LockFolderRefusal(locks), "");
    }
}

// The user's own folders with an access list that gives no other user a write on the way (nor
// any permission on the lock folder itself) hold the locks.
TEST_F(LockFolderTest, AnAccessListThatGivesNoOtherUserAChangeHoldsTheLocks) {
    if (!aclsUsable) GTEST_SKIP() << "no access lists here";
    const std::string other = std::to_string(kOther);
    const struct {
        const char* name;
        std::string folder;
        std::string acl;
    } cases[] = {
        {"a mask alone", state, "-m m::rwx"},
        {"the user's own entry", state, "-m u:" + std::to_string(geteuid()) + ":rwx"},
        {"the user's own group", state, "-m g:" + std::to_string(getegid()) + ":rwx"},
        {"another user who may read and enter", state, "-m u:" + other + ":r-x"},
        {"another user's write taken away by the mask", home, "-m u:" + other + ":rwx,m::r-x"},
        {"a default list that gives another user a write", state, "-d -m u:" + other + ":rwx"},
        {"the user's own group on the lock folder", locks,
         "-m g:" + std::to_string(getegid()) + ":rwx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetFacl(c.acl, c.folder);
        EXPECT_EQ(LockFolderRefusal(locks), "");
        Reset();
    }
}

// A link on the way is judged by every folder of the path it leads to: one that another user
// may change (their own folder, or one that a group with another member may write) is refused,
// with the advice to replace the link, never a chown that would follow it. A link into the
// user's own folders serves, and so does a home folder that is a link.
TEST_F(LockFolderTest, ALinkOnTheWayIsJudgedByThePathItLeadsTo) {
    const std::string root = folders.Root();
    fs::rename(state, root + "/state");
    const auto linkTo = [&](const std::string& target) {
        fs::remove(state);
        fs::create_directory_symlink(target, state);
    };
    // Another user's folder, and a folder that a group with another member may write.
    fs::create_directories(root + "/theirs/state");
    fs::create_directories(root + "/shared/state");
    fs::permissions(root + "/theirs", fs::perms(0755));
    fs::permissions(root + "/shared", fs::perms(0775));
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(chown((root + "/theirs").c_str(), kOther, kOther), 0);
        ASSERT_EQ(chown((root + "/shared").c_str(), geteuid(), kShared), 0);
    }
    const struct {
        const char* name;
        std::string target;
        bool held;
        std::string named;  // the folder that the refusal names
    } cases[] = {
        {"into the user's own folders", root + "/state", true, ""},
        {"into another user's folder", root + "/theirs/state", false, root + "/theirs"},
        {"into a folder a shared group may change", root + "/shared/state", false,
         root + "/shared"},
        {"to nothing", root + "/gone", false, "leads to no folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!asRoot && c.target.find("/state") != std::string::npos && !c.held) continue;
        linkTo(c.target);
        const std::string refusal = LockFolderRefusal(locks);
        EXPECT_EQ(refusal.empty(), c.held) << refusal;
        if (c.held) {
            EXPECT_TRUE(fs::is_directory(c.target + "/vemly/locks"));
            continue;
        }
        EXPECT_TRUE(refusal.starts_with(state + ": a link ")) << refusal;
        EXPECT_NE(refusal.find(c.named), std::string::npos) << refusal;
        EXPECT_TRUE(refusal.ends_with("(replace the link with a folder of this user's own)"))
            << refusal;
        EXPECT_EQ(refusal.find("chown"), std::string::npos) << refusal;
    }
    // A home folder that is a link into the user's own folders.
    linkTo(root + "/state");
    fs::create_directory_symlink(home, root + "/home-link");
    EXPECT_EQ(LockFolderRefusal(root + "/home-link" + kLockFolderInHome), "");
}

}  // namespace
