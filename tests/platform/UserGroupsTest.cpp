// Whether a group serves one user alone, as the user database says.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/FakeUserDb.h"
#include "common/TestFolders.h"
#include "platform/UserGroups.h"

namespace {

// The user "me" (uid 1000) and the group 1000 that is judged, beside another account.
TEST(UserGroups, AGroupIsPrivateWhereNoOtherAccountUsesIt) {
    using Db = FakeUserDb;
    const std::string me = Db::Account("me", 1000, 1000);
    const std::string other = Db::Account("other", 1001, 1001);
    const struct {
        const char* name;
        std::string passwd;
        std::string group;
        bool isPrivate;
    } cases[] = {
        {"a group of its own without members", me + other, Db::Group("me", 1000, ""), true},
        {"the user its only member", me + other, Db::Group("me", 1000, "me"), true},
        {"a second name of the user its member", me + Db::Account("me2", 1000, 1000) + other,
         Db::Group("me", 1000, "me2,me"), true},
        {"a group the database does not know", me + other, Db::Group("staff", 50, "other"), true},
        {"another member", me + other, Db::Group("me", 1000, "me,other"), false},
        {"a member the database does not list", me + other, Db::Group("me", 1000, "ghost"), false},
        {"another account's primary group", me + Db::Account("other", 1001, 1000),
         Db::Group("me", 1000, ""), false},
        {"a root account with the group as its primary one", me + Db::Account("root", 0, 1000),
         Db::Group("me", 1000, ""), false},
    };
    TestFolders folders;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Db db(folders.Root(), c.passwd, c.group);
        EXPECT_EQ(IsPrivateGroup(1000, 1000), c.isPrivate);
    }
    // A database that cannot be read proves nothing.
    const Db db(folders.Root(), me, Db::Group("me", 1000, ""));
    std::filesystem::remove(folders.Root() + "/group");
    EXPECT_FALSE(IsPrivateGroup(1000, 1000));
}

// Without the variable the system's database is read: the primary group of another account is
// never the user's alone.
TEST(UserGroups, TheSystemsDatabaseNamesOtherAccountsGroups) {
    const ScopedEnv unset("VEMLY_USER_DB", std::nullopt);
    std::optional<std::pair<uid_t, gid_t>> other;
    setpwent();
    while (const passwd* entry = getpwent())
        if (entry->pw_uid != geteuid()) {
            other = {entry->pw_uid, entry->pw_gid};
            break;
        }
    endpwent();
    if (!other) GTEST_SKIP() << "the system lists no other account";
    EXPECT_FALSE(IsPrivateGroup(other->second, geteuid()));
}

}  // namespace
