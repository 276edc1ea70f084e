// The lock folder below the user's home folder, and whether no other local user can take it.
#include "shell/LockFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/FolderProblems.h"
#include "platform/Folders.h"

namespace {

// A folder on the way to the lock folder, or the lock folder, that another user owns: in the
// user's home folder by the lock folder's place, so the chown that gives it back takes it from
// nobody. The lock folder's lock files go with it.
std::string OthersLevelText(const std::string& level, uid_t owner, const std::string& what,
                            bool withContents) {
    return level + ": " + what + " of another user, who may change it (it " + OwnerInWords(owner) +
           "; an administrator gives it to this user with: chown " +
           (withContents ? "-R " + std::to_string(geteuid()) + ":" + std::to_string(getegid())
                         : std::to_string(geteuid())) +
           " " + ShellWord(level) + ")";
}

// Why a folder on the way to the lock folder, from the home folder down, may not be there, or
// empty.
std::string LevelRefusal(const std::string& level) {
    struct stat info {};
    if (lstat(level.c_str(), &info) != 0) return FolderErrorText(level, errno);
    if (S_ISLNK(info.st_mode)) return LinkRefusal(level, "folder");
    if (!S_ISDIR(info.st_mode))
        return level +
               ": is not a folder, and the lock folder lies in it (rename it, and Vemly "
               "makes the folder)";
    if (info.st_uid != geteuid()) return OthersLevelText(level, info.st_uid, "a folder", false);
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
    struct stat info {};
    if (lstat(level.c_str(), &info) != 0) return FolderErrorText(level, errno);
    if (S_ISLNK(info.st_mode))
        return level +
               ": the lock folder is a link (replace the link with a folder of this "
               "user's own)";
    if (!S_ISDIR(info.st_mode)) return level + ": the lock folder is not a folder (rename it)";
    if (info.st_uid != geteuid())
        return OthersLevelText(level, info.st_uid, "the lock folder, a folder", true);
    return OpenToOthersText(level, info, kMayAll, "go-rwx",
                            std::string("the lock folder ") + kOpenToOthers);
}
