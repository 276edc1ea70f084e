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
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/Folders.h"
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

// Whether the entry lies in the running user's own home folder (the one the user database
// names), both as the system resolves them.
bool InOwnHome(const std::string& path) {
    const std::string home = UserHomeFolder();
    char resolvedHome[PATH_MAX];
    char resolvedPath[PATH_MAX];
    if (home.empty() || realpath(home.c_str(), resolvedHome) == nullptr ||
        realpath(path.c_str(), resolvedPath) == nullptr)
        return false;
    const std::string_view inside(resolvedPath);
    const std::string_view own(resolvedHome);
    return inside.starts_with(own) && inside.size() > own.size() &&
           (own == "/" || inside[own.size()] == '/');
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

std::string OpenToOthersText(const std::string& path, const struct stat& info, unsigned bits,
                             const std::string& chmodChange, const std::string& what) {
    const TOthersAccess access = OthersAccess(path, info, bits, true);
    if (access.Error != 0)
        return path + ": " + what + " whose access list cannot be read (" +
               std::strerror(access.Error) + ")";
    if (!access.Any()) return {};
    std::string names;
    for (const std::string& entry : access.AclEntries)
        names += (names.empty() ? "" : ", ") + AclEntryInWords(entry);
    return path + ": " + what + " (" +
           (names.empty() ? std::string() : "its access list names " + names + "; ") +
           "mend it with: " + OthersAccessMend(path, access, chmodChange) + ")";
}

namespace {

// Why the entry `entry`, on the path that a link leads to, keeps the link from leading to an
// entry that no other user can change, or empty. `last`: the entry the link leads to, which
// must be the user's; a folder above it may be root's, and one of root's that everybody may
// write passes where only each entry's owner may move it (the sticky bit).
std::string TargetLevelRefusal(const std::string& entry, bool last) {
    struct stat info {};
    if (lstat(entry.c_str(), &info) != 0) return std::strerror(errno);
    if (info.st_uid != geteuid() && (last || info.st_uid != 0))
        return OwnerInWords(info.st_uid) + ", and that user may change it";
    const bool sticky = !last && info.st_uid == 0 && (info.st_mode & S_ISVTX) != 0;
    const TOthersAccess access = OthersAccess(entry, info, kMayWrite, true);
    if (access.Error != 0)
        return std::string("its access list cannot be read (") + std::strerror(access.Error) + ")";
    if (access.Any() && !sticky) return "other users may change it";
    return {};
}

}  // namespace

std::string LinkRefusal(const std::string& link, const std::string& kind) {
    const std::string mend = " (replace the link with a " + kind + " of this user's own)";
    char resolved[PATH_MAX];
    if (realpath(link.c_str(), resolved) == nullptr)
        return link + ": a link that leads to no " + kind + " (" + std::strerror(errno) + ")" +
               mend;
    const std::filesystem::path target(resolved);
    std::filesystem::path level;
    for (const std::filesystem::path& part : target) {
        level /= part;
        const std::string why = TargetLevelRefusal(level.string(), level == target);
        if (!why.empty())
            return link + ": a link to " + target.string() + ", and " + level.string() + " " +
                   (level == target ? "(the " + kind + " it leads to) " : std::string()) + why +
                   mend;
    }
    return {};
}

std::string OwnEntryRefusal(const std::string& path, TOwnKind kind) {
    const bool folder = kind == TOwnKind::Folder;
    const std::string noun = folder ? "folder" : "file";
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return FolderErrorText(path, errno);
    const bool link = S_ISLNK(info.st_mode);
    if (link) {
        if (std::string refusal = LinkRefusal(path, noun); !refusal.empty()) return refusal;
        if (stat(path.c_str(), &info) != 0) return FolderErrorText(path, errno);
    }
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
        return path + ": is not a " + noun +
               (folder ? " (rename it, and Vemly makes the folder)" : " (rename it)");
    // A link was judged by the whole path it leads to, the entry it leads to with it.
    if (link) return {};
    if (info.st_uid != geteuid()) return OthersFolderText(path, info.st_uid);
    return OpenToOthersText(path, info, kMayWrite, "g-w,o-w",
                            "a " + noun + " that other users may change");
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

std::string AclEntryInWords(const std::string& entry) {
    const bool user = entry.starts_with("u:");
    if (!user && !entry.starts_with("g:")) return entry;
    const auto id = static_cast<unsigned>(std::strtoul(entry.c_str() + 2, nullptr, 10));
    const std::string name = user ? AccountName(id) : GroupName(id);
    if (name.empty())
        return entry + (user ? " (no account of this computer)" : " (no group of this computer)");
    return entry + " (" + (user ? "the user '" : "the group '") + name + "')";
}

std::string OthersFolderText(const std::string& folder, uid_t owner) {
    const std::string owned = folder + ": " + OwnerInWords(owner) + ", not to this user";
    if (InOwnHome(folder))
        return owned + " (an administrator gives it to this user with: chown -R " +
               std::to_string(geteuid()) + ":" + std::to_string(getegid()) + " " +
               ShellWord(folder) + ")";
    // A folder elsewhere may be that user's own: a chown would take it from its owner.
    if (const std::string name = AccountName(owner); owner != 0 && !name.empty())
        return owned + ": these are the books of '" + name + "': start Vemly as that user";
    return owned +
           ": outside this user's home Vemly gives no command that could take it from its "
           "owner; start Vemly as the user whose folder it is, or with folders of this user's "
           "own";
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
