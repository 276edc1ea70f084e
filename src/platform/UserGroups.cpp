// Who may use a group, as the user database says.
#include "platform/UserGroups.h"

#include <grp.h>
#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct TAccount {
    std::string Name;
    uid_t Uid;
    gid_t Gid;
};

using TFile = std::unique_ptr<FILE, int (*)(FILE*)>;

TFile Open(const std::string& path) {
    return {std::fopen(path.c_str(), "re"), &std::fclose};
}

// Calls `read` (a reentrant reader of the C library) with a buffer that grows while it is too
// small, and `take` with each entry until the reader ends; false when it failed.
template <class TEntry, class TRead, class TTake>
bool ReadEntries(TRead read, TTake take) {
    std::vector<char> buffer(16384);
    for (;;) {
        TEntry entry{};
        TEntry* found = nullptr;
        const int error = read(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 24)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error == ENOENT || (error == 0 && found == nullptr)) return true;
        if (error != 0) return false;
        if (!take(*found)) return true;
    }
}

std::vector<std::string> MemberNames(const group& entry) {
    std::vector<std::string> names;
    for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member)
        names.emplace_back(*member);
    return names;
}

// The user database: the files of the folder named by VEMLY_USER_DB, or the C library's.
class TUserDatabase {
public:
    TUserDatabase() {
        const char* folder = std::getenv("VEMLY_USER_DB");
        if (folder != nullptr && *folder != '\0') folder_ = folder;
    }

    // Every account that the database lists, and the user's own looked up by its number (a
    // directory service may list no accounts); nullopt when the database cannot be read.
    std::optional<std::vector<TAccount>> Accounts(uid_t user) const {
        std::vector<TAccount> accounts;
        const auto take = [&accounts](const passwd& entry) {
            accounts.push_back({entry.pw_name, entry.pw_uid, entry.pw_gid});
            return true;
        };
        if (folder_) {
            const TFile file = Open(*folder_ + "/passwd");
            if (!file || !ReadEntries<passwd>(
                             [&file](passwd* entry, char* buffer, size_t size, passwd** found) {
                                 return fgetpwent_r(file.get(), entry, buffer, size, found);
                             },
                             take))
                return std::nullopt;
            return accounts;
        }
        setpwent();
        const bool read = ReadEntries<passwd>(&getpwent_r, take);
        endpwent();
        if (!read) return std::nullopt;
        ReadEntries<passwd>(
            [user](passwd* entry, char* buffer, size_t size, passwd** found) {
                const int error = getpwuid_r(user, entry, buffer, size, found);
                return error == 0 && *found == nullptr ? ENOENT : error;
            },
            [&](const passwd& entry) {
                take(entry);
                return false;
            });
        return accounts;
    }

    // The name of the account (empty where the database names none or cannot be read).
    std::string AccountName(uid_t user) const {
        const std::optional<std::vector<TAccount>> accounts = Accounts(user);
        if (!accounts) return {};
        const auto found = std::ranges::find(*accounts, user, &TAccount::Uid);
        return found != accounts->end() ? found->Name : std::string();
    }

    // The name of the group (empty where the database names none or cannot be read).
    std::string GroupName(gid_t id) const {
        std::string name;
        const auto take = [&name, id](const group& entry) {
            if (entry.gr_gid != id) return true;
            name = entry.gr_name;
            return false;
        };
        ReadGroups(id, take);
        return name;
    }

    // The member names of the group (none when the database has no such group); nullopt when
    // the database cannot be read.
    std::optional<std::vector<std::string>> Members(gid_t id) const {
        std::vector<std::string> result;
        const auto take = [&result, id](const group& entry) {
            if (entry.gr_gid != id) return true;
            result = MemberNames(entry);
            return false;
        };
        const bool read = ReadGroups(id, take);
        if (!read) return std::nullopt;
        return result;
    }

private:
    // Calls `take` with the group entries of the database until it returns false (the C
    // library's lookup by number gives the one of `id`); false when the database cannot be read.
    template <class TTake>
    bool ReadGroups(gid_t id, TTake take) const {
        if (folder_) {
            const TFile file = Open(*folder_ + "/group");
            return file && ReadEntries<group>(
                               [&file](group* entry, char* buffer, size_t size, group** found) {
                                   return fgetgrent_r(file.get(), entry, buffer, size, found);
                               },
                               take);
        }
        return ReadEntries<group>(
            [id](group* entry, char* buffer, size_t size, group** found) {
                const int error = getgrgid_r(id, entry, buffer, size, found);
                return error == 0 && *found == nullptr ? ENOENT : error;
            },
            take);
    }

    std::optional<std::string> folder_;
};

}  // namespace

std::string AccountName(uid_t user) {
    return TUserDatabase().AccountName(user);
}

std::string GroupName(gid_t group) {
    return TUserDatabase().GroupName(group);
}

bool IsPrivateGroup(gid_t group, uid_t user) {
    const TUserDatabase database;
    const std::optional<std::vector<TAccount>> accounts = database.Accounts(user);
    const std::optional<std::vector<std::string>> members = database.Members(group);
    if (!accounts || !members) return false;
    const auto isUsersName = [&](const std::string& name) {
        return std::ranges::any_of(*accounts, [&](const TAccount& account) {
            return account.Name == name && account.Uid == user;
        });
    };
    const auto othersPrimary = [&](const TAccount& account) {
        return account.Gid == group && account.Uid != user;
    };
    return std::ranges::none_of(*accounts, othersPrimary) &&
           std::ranges::all_of(*members, isUsersName);
}
