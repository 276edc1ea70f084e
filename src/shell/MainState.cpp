// The main window's state without the window: folders, the open budget, the selected node,
// guard flags, the content frames' reload marks and the texts read at start.
#include "shell/MainState.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/KernelLock.h"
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

// Why the folder may not be this user's temp folder, or empty when it may. The entry itself is
// looked at, never what a link points to.
std::string TempFolderRefusal(const std::string& folder) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) return "does not exist";
    if (S_ISLNK(info.st_mode)) return "is a link";
    if (!S_ISDIR(info.st_mode)) return "is not a folder";
    if (info.st_uid != geteuid()) return "belongs to another user";
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) return "is open to other users";
    return {};
}

std::string WithoutSlash(const std::string& path) {
    return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

// The lock file in the lock folder, which is made when it is missing; a lock folder that is
// not this user's alone refuses every try, naming the folder and why.
std::unique_ptr<TKernelLock> MakeLock(const TMainState& state, const char* name) {
    const std::string folder = WithoutSlash(state.LockPath);
    mkdir(folder.c_str(), S_IRWXU);
    std::string refusal = TempFolderRefusal(folder);
    if (!refusal.empty()) refusal = folder + ": the lock folder " + refusal;
    return std::make_unique<TKernelLock>(state.LockPath + name, std::move(refusal));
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

std::string MakeTempFolder(const std::string& path) {
    const std::string folder = WithoutSlash(path);
    if (mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) return {};
    const std::string refusal = TempFolderRefusal(folder);
    if (refusal.empty()) return {};
    return "Fatal error ! The temp folder '" + folder + "' " + refusal +
           ": the program uses only a folder of its user alone.";
}

int ClearTempFolder(const TMainState& state) {
    const std::string folder = WithoutSlash(state.TempPath);
    if (std::filesystem::path(folder).filename() != TempFolderName() ||
        !TempFolderRefusal(folder).empty())
        return EINVAL;
    return ShellDeleteFolder(state.TempPath, false, false);
}

void SetProgramFolders(TMainState& state) {
    state.ProgramPath = ProgramFolder() + "/";
    state.DataPath = GetCommonAppDataFolder() + "/";
    state.UsersDataPath = GetMyDocumentsFolder() + "/VemlyUsersData/";
    state.TempPath = GetTempFolder() + TempFolderName() + "/";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    state.LockPath = runtime != nullptr && *runtime == '/' && TempFolderRefusal(runtime).empty()
                         ? WithoutSlash(runtime) + "/"
                         : GetTempFolder() + "VemlyLocks-" + std::to_string(geteuid()) + "/";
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
