// The main window's state without the window: folders, the open budget, the selected node,
// guard flags, the content frames' reload marks and the texts read at start.
#include "shell/MainState.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/FolderProblems.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/KernelLock.h"
#include "shell/LockFolder.h"
#include "shell/ObjectIndex.h"
#include "store/U_fileoperation.h"

std::optional<TShownMark> ShownMarkOf(int type) {
    switch (type) {
        case otImages:
            return TShownMark::Images;
        case otFiles:
            return TShownMark::Files;
        case otNumber:
            return TShownMark::Number;
        case otPay:
            return TShownMark::Pay;
        default:
            return std::nullopt;
    }
}

namespace {

// The mark's ID and budget folder in the state (const or not).
template <class State>
auto Mark(State& state, TShownMark mark) {
    switch (mark) {
        case TShownMark::Images:
            return std::pair{&state.ImagesShownID, &state.ImagesShownPath};
        case TShownMark::Files:
            return std::pair{&state.FilesShownID, &state.FilesShownPath};
        case TShownMark::Number:
            return std::pair{&state.NumberShownID, &state.NumberShownPath};
        case TShownMark::Pay:
            break;
    }
    return std::pair{&state.PayShownID, &state.PayShownPath};
}

}  // namespace

void TMainState::ResetShownMark(TShownMark mark) {
    *Mark(*this, mark).first = -1;
}

bool TMainState::IsShown(TShownMark mark, int id, const std::string& path) const {
    const auto [shownId, shownPath] = Mark(*this, mark);
    return *shownId == id && *shownPath == path;
}

void TMainState::SetShown(TShownMark mark, int id, const std::string& path) {
    const auto [shownId, shownPath] = Mark(*this, mark);
    *shownId = id;
    *shownPath = path;
}

namespace {

// Why the folder may not be this user's temp folder, or empty when it may: it must be a folder
// of this user alone, closed to every group.
std::string TempFolderRefusal(const std::string& folder) {
    return PrivateFolderRefusal(folder, false);
}

std::string WithoutSlash(const std::string& path) {
    return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

// The lock file in the lock folder; a lock folder that cannot be used refuses every try,
// naming the folder and why.
std::unique_ptr<TKernelLock> MakeLock(const TMainState& state, const char* name) {
    return std::make_unique<TKernelLock>(state.LockPath + name,
                                         LockFolderRefusal(WithoutSlash(state.LockPath)));
}

}  // namespace

std::unique_ptr<TKernelLock> MakeCopyLock(const TMainState& state) {
    return MakeLock(state, kLockFileName);
}

std::unique_ptr<TKernelLock> MakeStartupLock(const TMainState& state) {
    return MakeLock(state, kStartupLockFileName);
}

std::string TempFolderName() {
    return "VemlyTEMP-" + std::to_string(geteuid());
}

namespace {

// Whether the name is that of a folder of the program's own beside the temp folder: its name,
// "-" and the six characters of mkdtemp.
bool IsBesideTempFolderName(const std::string& name) {
    const std::string own = TempFolderName();
    return name.size() == own.size() + 7 && name.starts_with(own + "-");
}

// Whether the folder's name is the temp folder's: TempFolderName(), or the name of a folder of
// the program's own made beside it.
bool IsTempFolderName(const std::string& folder) {
    const std::string name = std::filesystem::path(folder).filename().string();
    return name == TempFolderName() || IsBesideTempFolderName(name);
}

// Opens the folder (never through a link) and takes its flock without waiting: the open
// descriptor, or -1 with errno set when it is no folder or a live process holds the flock.
int OpenAndHold(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
}

// Whether the open folder `fd` is one that a run left at the name `folder`: a folder of this
// user alone, whose flock no live process holds (this call takes it), and which the name still
// leads to.
bool IsLeftFolder(int fd, const std::string& folder) {
    struct stat held {
    }, named{};
    return fstat(fd, &held) == 0 && held.st_uid == geteuid() &&
           (held.st_mode & (S_IRWXG | S_IRWXO)) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
           lstat(folder.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

}  // namespace

TTempFolderHold::~TTempFolderHold() {
    close(fd_);
}

std::string MakeTempFolder(TMainState& state) {
    const std::string folder = WithoutSlash(state.TempPath);
    MakePrivateFolder(folder);
    const std::string refusal = TempFolderRefusal(folder);
    if (refusal.empty()) return {};
    // Another user may have made the name first: a folder of the program's own serves instead,
    // held by this run from the moment it is made.
    std::string own = folder + "-XXXXXX";
    if (mkdtemp(own.data()) != nullptr) {
        // A default ACL of the shared folder may have added permissions for others.
        chmod(own.c_str(), S_IRWXU);
        if (const int fd = OpenAndHold(own); fd >= 0) {
            state.TempPath = own + "/";
            state.TempHold = std::make_shared<const TTempFolderHold>(fd);
            return {};
        }
        const int error = errno;
        rmdir(own.c_str());
        errno = error;
    }
    return "Fatal error ! The temp folder '" + folder + "' " + refusal +
           ", and no folder of the program's own could be made beside it (" + std::strerror(errno) +
           "): the program uses only a folder of its user alone.";
}

void RemoveLeftTempFolders(const TMainState& state) {
    const std::filesystem::path shared =
        std::filesystem::path(WithoutSlash(state.TempPath)).parent_path();
    std::error_code error;
    std::vector<std::string> named;
    for (std::filesystem::directory_iterator it(shared, error), end; !error && it != end;
         it.increment(error))
        if (IsBesideTempFolderName(it->path().filename().string()))
            named.push_back(it->path().string());
    for (const std::string& folder : named) {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (IsLeftFolder(fd, folder)) std::filesystem::remove_all(folder, error);
        close(fd);
    }
}

int ClearTempFolder(const TMainState& state) {
    const std::string folder = WithoutSlash(state.TempPath);
    if (!IsTempFolderName(folder) || !TempFolderRefusal(folder).empty()) return EINVAL;
    return ShellDeleteFolder(state.TempPath, false, false);
}

void RemoveOwnTempFolder(const TMainState& state) {
    const std::string folder = WithoutSlash(state.TempPath);
    if (!IsTempFolderName(folder) || std::filesystem::path(folder).filename() == TempFolderName() ||
        !TempFolderRefusal(folder).empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void SetProgramFolders(TMainState& state) {
    state.ProgramPath = ProgramFolder() + "/";
    state.DataPath = GetCommonAppDataFolder() + "/";
    state.UsersDataPath = GetMyDocumentsFolder() + "/VemlyUsersData/";
    state.TempPath = GetTempFolder() + TempFolderName() + "/";
    state.LockPath = UserHomeFolder() + kLockFolderInHome + "/";
    state.TemplatesPath = state.DataPath + "Templates/";
    state.ExportPath = GetMyDocumentsFolder() + "/VemlyExport";
}

bool IsWholePath(const std::string& folder) {
    return folder.starts_with('/');
}

std::optional<std::string> ReadConfiguredFolders(TMainState& state) {
    const TIniFile ini(state.DataPath + "vemly.ini");
    const std::string backup = ini.ReadString("Common", "BACKUP", "");
    const bool used = IsWholePath(backup);
    state.BackupPath = used ? backup : state.UsersDataPath + "BACKUP";
    state.LangPath = state.DataPath + ini.ReadString("Common", "VLLang", "") + "/";
    state.HelpFile = state.LangPath + kHelpFileName;
    if (used || backup.empty()) return std::nullopt;
    return backup;
}
