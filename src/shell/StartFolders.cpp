// The folders in which a start keeps the user's data, judged before it writes anything there.
#include "shell/StartFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/Database.h"
#include "platform/FolderProblems.h"
#include "platform/TableDef.h"
#include "shell/MainState.h"
#include "shell/Ulanguage.h"

namespace {

// What a start writes at least before it can tell anything: a log of the tables and its index
// (SQLite's -wal and -shm files).
constexpr std::size_t kProbeBytes = 64 * 1024;

std::string WithoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The error of writing kProbeBytes into a file without a name in the folder, which the
// system removes with its descriptor (also when the process is killed), or 0. A file system
// that makes no such file is not judged.
int WriteProbe(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT ? 0
                                                                                            : errno;
    const std::vector<char> bytes(kProbeBytes);
    int error = 0;
    for (std::size_t done = 0; done < bytes.size() && error == 0;) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written > 0)
            done += static_cast<std::size_t>(written);
        else if (written < 0 && errno != EINTR)
            error = errno;
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// Why the session's home folder may not serve this start, or empty.
std::string HomeRefusal() {
    const char* home = std::getenv("HOME");
    struct stat info {};
    if (home == nullptr || *home == '\0' || stat(home, &info) != 0 || info.st_uid == geteuid())
        return {};
    return std::string(home) + ": the session's home folder (HOME) " + OwnerInWords(info.st_uid) +
           ", while Vemly runs as " + AccountInWords(geteuid()) +
           " (as a start through \"sudo -E\" gives): it would work on that user's books beside "
           "that user's own copy of Vemly and leave files that user cannot change in them. Start "
           "Vemly as the user whose books they are";
}

// Why the folder, or one of the files in it that the program reads its settings, commands or
// paths from, may not be taken as the user's own (OwnEntryRefusal), or empty. A missing entry
// is no refusal: the start makes it.
std::string OwnFolderRefusal(const std::string& folder, const std::vector<std::string>& files) {
    for (const std::string& entry : files) {
        const std::string path = entry.empty() ? folder : folder + "/" + entry;
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT && entry.empty()) return {};
            if (errno == ENOENT) continue;
            return FolderErrorText(path, errno);
        }
        const std::string refusal =
            OwnEntryRefusal(path, entry.empty() ? TOwnKind::Folder : TOwnKind::File);
        if (!refusal.empty()) return refusal;
    }
    return {};
}

// The users-data folder with its tables file (the budget list, which names the budgets' folders,
// and the settings) and SQLite's log, index and journal beside it.
std::string UsersDataRefusal(const TMainState& state) {
    const std::string tables = kTablesFileName;
    return OwnFolderRefusal(WithoutSlash(state.UsersDataPath),
                            {"", tables, tables + "-wal", tables + "-shm", tables + "-journal"});
}

// The data folder with vemly.ini, which names the backup folder, the language folder and the
// commands that make and unpack backups.
std::string DataRefusal(const TMainState& state) {
    return OwnFolderRefusal(WithoutSlash(state.DataPath), {"", "vemly.ini"});
}

// Why the folder, whose tables file is `tablesFile`, may not keep the user's data, or empty:
// its path, whose it is (`ownRefusal`) and whether it can be written.
std::string FolderRefusal(const std::string& folder, const std::string& tablesFile,
                          const std::string& ownRefusal) {
    if (tablesFile.size() > LongestTablesFilePath())
        return folder + ": its path is too long for the tables file in it (" +
               std::to_string(tablesFile.size()) + " characters where at most " +
               std::to_string(LongestTablesFilePath()) +
               " fit: choose a home folder, documents folder or data folder with a shorter "
               "path)";
    if (!ownRefusal.empty()) return ownRefusal;
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return {};  // made at this start
    if (const int error = WriteProbe(folder)) return FolderErrorText(folder, error);
    return {};
}

}  // namespace

std::string OwnDataRefusal(const TMainState& state) {
    std::string refusal = UsersDataRefusal(state);
    if (refusal.empty()) refusal = DataRefusal(state);
    return refusal;
}

std::string StartFoldersRefusal(const TMainState& state) {
    std::string refusal = HomeRefusal();
    if (refusal.empty())
        refusal = FolderRefusal(WithoutSlash(state.UsersDataPath),
                                state.UsersDataPath + kTablesFileName, UsersDataRefusal(state));
    if (refusal.empty())
        refusal =
            FolderRefusal(WithoutSlash(state.DataPath),
                          state.DataPath + "EmptyBases/" + kTablesFileName, DataRefusal(state));
    return refusal;
}

std::string FolderNotUsableText(const std::string& langPath, const std::string& refusal) {
    return TLangFile(langPath + "Main.lng")
               .Read("Main", "StrFolderNotUsable",
                     "Vemly cannot use a folder in which it keeps its data, so it does not "
                     "start; it starts once the folder is mended. The folder, why, and how to "
                     "mend it:") +
           "\n" + refusal;
}
