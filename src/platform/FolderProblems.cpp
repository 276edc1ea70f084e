// What keeps a folder from serving the user alone or from being written, in words, with the
// command that mends it: other users' permissions by the mode and the access ACL, an owner
// other than the user, and the system's errors.
#include "platform/FolderProblems.h"

#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/UserGroups.h"

namespace {

// The access ACL as the kernel gives it (linux/posix_acl_xattr.h): a little-endian header of
// 4 bytes (the version, 2), then entries of 8 bytes: tag (2), permissions (2), id (4).
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr std::uint32_t kAclVersion = 2;
enum TAclTag : std::uint16_t {
    kUserObj = 0x01,
    kUser = 0x02,
    kGroupObj = 0x04,
    kGroup = 0x08,
    kMask = 0x10,
    kOther = 0x20,
};

struct TAclEntry {
    std::uint16_t Tag;
    std::uint16_t Perm;
    std::uint32_t Id;
};

std::uint32_t LittleEndian(const unsigned char* bytes, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// The entries of the entry's access ACL (none where it has none, or its file system keeps
// none), or the errno where it cannot be read or is not of the kernel's form.
int ReadAccessAcl(const std::string& path, std::vector<TAclEntry>& entries) {
    entries.clear();
    std::vector<unsigned char> bytes;
    for (;;) {
        const ssize_t size = lgetxattr(path.c_str(), kAccessAcl, nullptr, 0);
        if (size < 0) return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
        bytes.resize(static_cast<std::size_t>(size));
        const ssize_t read = lgetxattr(path.c_str(), kAccessAcl, bytes.data(), bytes.size());
        if (read >= 0) {
            bytes.resize(static_cast<std::size_t>(read));
            break;
        }
        if (errno != ERANGE) return errno == ENODATA ? 0 : errno;  // ERANGE: it grew meanwhile
    }
    if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0 ||
        LittleEndian(bytes.data(), 4) != kAclVersion)
        return EINVAL;
    for (std::size_t at = 4; at < bytes.size(); at += 8)
        entries.push_back({static_cast<std::uint16_t>(LittleEndian(&bytes[at], 2)),
                           static_cast<std::uint16_t>(LittleEndian(&bytes[at + 2], 2)),
                           LittleEndian(&bytes[at + 4], 4)});
    return 0;
}

// Whether the process has the group (as its own or a supplementary one).
bool ProcessHasGroup(gid_t group) {
    if (group == getegid()) return true;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    const int read = getgroups(static_cast<int>(groups.size()), groups.data());
    return read > 0 && std::find(groups.begin(), groups.begin() + read, group) != groups.end();
}

// The name of an account, or empty.
std::string AccountName(uid_t user) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return found->pw_name;
}

}  // namespace

TOthersAccess OthersAccess(const std::string& path, const struct stat& info, unsigned bits,
                           bool privateGroupMay) {
    TOthersAccess access;
    const uid_t user = geteuid();
    const auto groupMay = [&](gid_t group, bool named) {
        return privateGroupMay && (!named || ProcessHasGroup(group)) && IsPrivateGroup(group, user);
    };
    std::vector<TAclEntry> acl;
    access.Error = ReadAccessAcl(path, acl);
    if (access.Error != 0) return access;
    // Without an ACL the mode's group bits are the owning group's; with one they are the ACL's
    // mask, and the owning group has its own entry within it.
    unsigned owningGroup = (info.st_mode >> 3) & kMayAll;
    unsigned mask = kMayAll;
    for (const TAclEntry& entry : acl)
        if (entry.Tag == kMask) mask = entry.Perm & kMayAll;
    for (const TAclEntry& entry : acl) {
        const unsigned granted = entry.Perm & mask & bits;
        if (entry.Tag == kGroupObj) owningGroup = entry.Perm & mask;
        if (granted == 0) continue;
        if (entry.Tag == kUser && entry.Id != user)
            access.AclEntries.push_back("u:" + std::to_string(entry.Id));
        if (entry.Tag == kGroup && !groupMay(entry.Id, true))
            access.AclEntries.push_back("g:" + std::to_string(entry.Id));
    }
    access.OwningGroup = (owningGroup & bits) != 0 && !groupMay(info.st_gid, false);
    access.Everybody = (info.st_mode & bits) != 0;
    return access;
}

std::string OthersAccessMend(const std::string& path, const TOthersAccess& access,
                             const std::string& chmodChange) {
    std::string mend;
    if (!access.AclEntries.empty()) {
        mend = "setfacl -x ";
        for (const std::string& entry : access.AclEntries)
            mend += std::string(&entry == &access.AclEntries.front() ? "" : ",") + entry;
        mend += " " + ShellWord(path);
    }
    // The named entries go first: setfacl computes the mask anew, which a chmod before it sets.
    if (access.OwningGroup || access.Everybody)
        mend += std::string(mend.empty() ? "" : " && ") + "chmod " + chmodChange + " " +
                ShellWord(path);
    return mend;
}

std::string PrivateFolderRefusal(const std::string& folder, bool privateGroupMay) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) return "does not exist";
    if (S_ISLNK(info.st_mode)) return "is a link";
    if (!S_ISDIR(info.st_mode)) return "is not a folder";
    if (info.st_uid != geteuid()) return "belongs to another user";
    if (OthersAccess(folder, info, kMayAll, privateGroupMay).Any()) return kOpenToOthers;
    return {};
}

std::string ShellWord(const std::string& path) {
    if (!path.empty() && std::ranges::all_of(path, [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                   std::string_view("/._-+,:@%=").find(c) != std::string_view::npos;
        }))
        return path;
    std::string word = "'";
    for (const char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string AccountInWords(uid_t user) {
    if (user == 0) return "root";
    const std::string name = AccountName(user);
    return "the user " + (name.empty() ? std::string() : "'" + name + "' ") + "(" +
           std::to_string(user) + ")";
}

std::string OwnerInWords(uid_t owner) {
    return "belongs to " + AccountInWords(owner);
}

std::string OthersFolderText(const std::string& folder, uid_t owner) {
    return folder + ": " + OwnerInWords(owner) +
           ", not to this user (an administrator gives it to this user with: chown -R " +
           std::to_string(geteuid()) + ":" + std::to_string(getegid()) + " " + ShellWord(folder) +
           ")";
}

std::string FolderErrorText(const std::string& folder, int error) {
    const std::string reason = folder + ": " + std::strerror(error);
    switch (error) {
        case EROFS:
            return reason +
                   " (the file system that holds it is mounted only for reading, as the system "
                   "does after it found errors on its disk: an administrator checks the disk and "
                   "mounts it for writing again)";
        case ENOSPC:
            return reason + " (free space on the disk that holds it)";
        case EDQUOT:
            return reason + " (free space within this user's quota on the disk that holds it)";
        case EIO:
            return reason + " (its disk may be failing: an administrator checks it)";
        case ENAMETOOLONG:
            return reason + " (choose folders with a shorter path)";
        case EACCES:
        case EPERM: {
            struct stat info {};
            if (lstat(folder.c_str(), &info) != 0) return reason;
            if (info.st_uid != geteuid()) return OthersFolderText(folder, info.st_uid);
            if ((info.st_mode & S_IRWXU) != S_IRWXU)
                return reason + " (its owner may not change it; mend it with: chmod u+rwx " +
                       ShellWord(folder) + ")";
            return reason +
                   " (an access list or an attribute of the folder forbids it; getfacl and "
                   "lsattr show them)";
        }
        default:
            return reason;
    }
}
