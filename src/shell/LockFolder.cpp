// The lock folder below the user's home folder, and whether no other local user can take it.
#include "shell/LockFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/FolderProblems.h"
#include "platform/Folders.h"

namespace {

// Why other users may change the folder (mode and access ACL), with the command that mends it,
// or empty when they may not.
std::string OpenToOthersText(const std::string& folder, const struct stat& info, unsigned bits,
                             const std::string& chmodChange, const std::string& what) {
    const TOthersAccess access = OthersAccess(folder, info, bits, true);
    if (access.Error != 0)
        return folder + ": " + what + " whose access list cannot be read (" +
               std::strerror(access.Error) + ")";
    if (!access.Any()) return {};
    std::string names;
    for (const std::string& entry : access.AclEntries) names += (names.empty() ? "" : ", ") + entry;
    return folder + ": " + what + " (" +
           (names.empty() ? std::string() : "its access list names " + names + "; ") +
           "mend it with: " + OthersAccessMend(folder, access, chmodChange) + ")";
}

// Why the folder `folder`, on the path that a link on the way leads to, keeps the link from
// leading to a folder that no other user can change, or empty. `last`: the folder the link
// leads to, which must be the user's; a folder above it may be root's, and one of root's that
// everybody may write passes where only each entry's owner may move it (the sticky bit).
std::string TargetLevelRefusal(const std::string& folder, bool last) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) return std::strerror(errno);
    if (info.st_uid != geteuid() && (last || info.st_uid != 0))
        return OwnerInWords(info.st_uid) + ", and that user may change it";
    const bool sticky = !last && info.st_uid == 0 && (info.st_mode & S_ISVTX) != 0;
    const TOthersAccess access = OthersAccess(folder, info, kMayWrite, true);
    if (access.Error != 0)
        return std::string("its access list cannot be read (") + std::strerror(access.Error) + ")";
    if (access.Any() && !sticky) return "other users may change it";
    return {};
}

// Why the link `level` may not be on the way to the lock folder, or empty when every folder of
// the path it leads to is closed to other users.
std::string LinkRefusal(const std::string& level) {
    const std::string mend = " (replace the link with a folder of this user's own)";
    char resolved[PATH_MAX];
    if (realpath(level.c_str(), resolved) == nullptr)
        return level + ": a link that leads to no folder (" + std::strerror(errno) + ")" + mend;
    const std::filesystem::path target(resolved);
    std::filesystem::path folder;
    for (const std::filesystem::path& part : target) {
        folder /= part;
        const std::string why = TargetLevelRefusal(folder.string(), folder == target);
        if (!why.empty())
            return level + ": a link to " + target.string() + ", and " + folder.string() + " " +
                   (folder == target ? "(the folder it leads to) " : "") + why + mend;
    }
    return {};
}

// Why a folder on the way to the lock folder, from the home folder down, may not be there, or
// empty.
std::string LevelRefusal(const std::string& level) {
    struct stat info {};
    if (lstat(level.c_str(), &info) != 0) return FolderErrorText(level, errno);
    if (S_ISLNK(info.st_mode)) return LinkRefusal(level);
    if (!S_ISDIR(info.st_mode))
        return level +
               ": is not a folder, and the lock folder lies in it (rename it, and Vemly "
               "makes the folder)";
    if (info.st_uid != geteuid())
        return level + ": a folder of another user, who may change it (it " +
               OwnerInWords(info.st_uid) + "; an administrator gives it to this user with: chown " +
               std::to_string(geteuid()) + " " + ShellWord(level) + ")";
    return OpenToOthersText(level, info, kMayWrite, "g-w,o-w",
                            "a folder that other users may change");
}

}  // namespace

std::string LockFolderRefusal(const std::string& folder) {
    if (folder.size() <= sizeof kLockFolderInHome - 1 || folder.front() != '/' ||
        !folder.ends_with(kLockFolderInHome))
        return "the user database names no home folder for this user";
    std::string level = folder.substr(0, folder.size() - (sizeof kLockFolderInHome - 1));
    for (const auto& part : std::filesystem::path(kLockFolderInHome).relative_path()) {
        if (std::string refusal = LevelRefusal(level); !refusal.empty()) return refusal;
        level += "/" + part.string();
        if (const int error = MakePrivateFolder(level); error != 0 && error != EEXIST)
            return FolderErrorText(std::filesystem::path(level).parent_path().string(), error);
    }
    const std::string refusal = PrivateFolderRefusal(level, true);
    if (refusal.empty()) return refusal;
    if (refusal != kOpenToOthers)
        return level + ": the lock folder " + refusal +
               (refusal == "is a link" ? " (replace the link with a folder of this user's own)"
                                       : "");
    struct stat info {};
    lstat(level.c_str(), &info);
    return OpenToOthersText(level, info, kMayAll, "go-rwx",
                            std::string("the lock folder ") + kOpenToOthers);
}
