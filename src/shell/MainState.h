// The main window's state without the window: folders, the open budget, the selected node,
// guard flags, the content frames' reload marks and the texts read at start.
#pragma once

#include <memory>
#include <optional>
#include <string>

class TKernelLock;
struct TMainState;

// The name of the program's own temp folder inside the system's temp folder: "VemlyTEMP-" and
// the user's number, so that the users of one machine never share one.
std::string TempFolderName();

// The content frames that keep what they loaded and reload only when their mark differs.
enum class TShownMark { Images, Files, Number, Pay };

// The mark of the frame that shows the nodes of the ObjectType: images, files, number and pay;
// none for the other types, whose frames fill themselves at every show.
std::optional<TShownMark> ShownMarkOf(int type);

// The help file's name in the language folder.
inline constexpr char kHelpFileName[] = "VemlyHelp.html";
// The lock file that the running program holds (one copy at a time; the restart helper waits
// for its release), in the lock folder (TMainState::LockPath).
inline constexpr char kLockFileName[] = "vemly.lock";

// The lock file that the start-up helper holds while it works, in the lock folder: a start
// whose program was killed meanwhile waits for the helper before it touches anything.
inline constexpr char kStartupLockFileName[] = "vemly-startup.lock";

// The single-copy lock (not yet taken). Held by the kernel, it dies with its holder (a crash, a
// power cut): what the file holds never blocks a start.
std::unique_ptr<TKernelLock> MakeCopyLock(const TMainState& state);
// The start-up helper's lock (not yet taken), free as the single-copy lock is once its holder
// no longer runs.
std::unique_ptr<TKernelLock> MakeStartupLock(const TMainState& state);

// A run's hold on the folder of the program's own that MakeTempFolder made beside the temp
// folder: a flock on the folder itself, which the kernel gives up with the process, a killed one
// too, so that a later start tells a folder that a running copy uses from one that a killed run
// left (RemoveLeftTempFolders).
class TTempFolderHold {
public:
    // Takes over the open folder `fd`, whose flock is held.
    explicit TTempFolderHold(int fd) : fd_(fd) {}
    ~TTempFolderHold();
    TTempFolderHold(const TTempFolderHold&) = delete;
    TTempFolderHold& operator=(const TTempFolderHold&) = delete;

private:
    int fd_;
};

// One instance, owned by the main window (TfMain::State()); window-free code reads it through
// the services (ShellServices().State()). Only the main window, its start-up and its dialogs
// write it; the reload marks are reset through TShellServices::ResetShownMark.
struct TMainState {
    // Folders, each ending with "/" except ExportPath.
    std::string ProgramPath;    // the folder of the executable: the helper programs
    std::string DataPath;       // vemly.ini, fcharset.cfg, EmptyBases, Templates/, Lang*/
    std::string UsersDataPath;  // the budget list, the settings, the default backup folder
    std::string TempPath;       // the program's own temp folder, ".../VemlyTEMP-<uid>/"
    // Held while TempPath is a folder of the program's own beside it (MakeTempFolder).
    std::shared_ptr<const TTempFolderHold> TempHold;
    std::string LockPath;  // the lock files' folder (SetProgramFolders)
    std::string TemplatesPath;
    std::string ExportPath;
    std::string BackupPath;  // vemly.ini [Common] BACKUP
    std::string LangPath;    // DataPath + [Common] VLLang + "/"
    std::string HelpFile;    // LangPath + kHelpFileName

    // Closing skips the close dialog (a fatal error, a second copy, the setup run).
    bool FatalClose = false;
    // Closing starts the restart helper in the program's place.
    bool RestartRequested = false;

    // Texts of the language module read at start: the busy texts, the node texts of every
    // calendar and log node, and the separator of names in object paths.
    std::string MesPrepare, MesLoad, MesProcessing;
    std::string CalendarCaption, LogCaption;
    std::string NamesSep;

    // The open budget: folder, budget list ID (-1 until the first selection opens one), name,
    // description and State (0 running, anything else stopped).
    std::string BudgetPath;
    int IDBudget = -1;
    std::string BudgetName;
    std::string BudgetDescript;
    int BudgetState = 0;

    // The selected node: object ID (0 for a root) and ObjectType (-1 while none is selected).
    int IDObject = 0;
    int TypeObject = -1;
    // A selection change or a tree rebuild is running.
    bool TreeChanging = false;
    bool TreeRebuilding = false;

    // Reload marks of the content frames: the object (ID and budget folder) each frame holds;
    // an ID of -1 makes the frame reload at its next show.
    int ImagesShownID = -1;
    std::string ImagesShownPath;
    int FilesShownID = -1;
    std::string FilesShownPath;
    int NumberShownID = -1;
    std::string NumberShownPath;
    int PayShownID = -1;
    std::string PayShownPath;

    // Sets the mark's ID to -1: the frame reloads at its next show.
    void ResetShownMark(TShownMark mark);
    // True when the mark names the object `id` of the budget folder: its frame holds it.
    bool IsShown(TShownMark mark, int id, const std::string& path) const;
    // The frame has loaded the object `id` of the budget folder.
    void SetShown(TShownMark mark, int id, const std::string& path);
};

// Makes the temp folder (state.TempPath, ending with "/") when it is missing, one level, for its
// user alone. Then checks the folder there, which holds copies of the user's books and files the
// program opens: when it is no folder of this user alone (a link, not a folder, another user's,
// which another user made first in the shared temp folder, or open to other users), the
// program makes a folder of its own beside it ("VemlyTEMP-<uid>-XXXXXX", for its user alone),
// which TempPath then names and TempHold holds for this run; the refused entry is left as it
// is. Returns empty, or the fatal text naming the folder and why when not even a folder of its
// own can be made and held.
std::string MakeTempFolder(TMainState& state);
// Removes the folders of the program's own beside the temp folder (state.TempPath, before
// MakeTempFolder) that runs killed meanwhile left: each one of this user's, named as
// MakeTempFolder names them, that is a folder for its user alone (never a link) and whose hold
// no running process has. Another user's, a running copy's and whatever else stands there stay.
void RemoveLeftTempFolders(const TMainState& state);

// The folders that every program of the package finds the same way: the program, data,
// users-data, temp, lock, templates and export folders (none of them made). The lock files
// say which process of this computer runs now, so every start of the user must find them in
// one place whatever its session's variables (a desktop, a terminal after "su -", ssh, cron):
// "~/.local/state/vemly/locks" below the home folder that the user database names
// (UserHomeFolder), never $XDG_RUNTIME_DIR, $TMPDIR or $HOME, which differ between sessions,
// never a shared temp folder, where another user could make the name first, and never the
// users-data folder, which a sync tool or a restore may bring from another computer. Its
// missing levels are made for the user alone when a lock is made; a folder on the way that
// other users may change refuses the locks.
void SetProgramFolders(TMainState& state);
// A folder written as a whole path, from "/" on. Any other ("backups", "~/backups") would name a
// folder inside whatever folder the program runs in, which the user never sees.
bool IsWholePath(const std::string& folder);
// The folders that the data folder's vemly.ini configures: [Common] BACKUP (default, and when
// empty, the users-data folder's "BACKUP") and the language folder [Common] VLLang with its help
// file. A backup folder stored as no whole path (an earlier version stored one as typed, and
// took it inside the program's folder) is not used: BackupPath is the default folder, and the
// stored text is given back so that the start names it. vemly.ini keeps it until the user
// chooses a backup folder in the settings.
std::optional<std::string> ReadConfiguredFolders(TMainState& state);

// Deletes everything inside the state's temp folder (the folder stays), without asking and not
// into the trash; returns 0 or the error of the deletion. Only the program's own temp folder is
// ever emptied: a TempPath that does not end in a folder named TempFolderName() (or the name of
// a folder of its own that MakeTempFolder made beside it) that is this
// user's alone (not a link, another user's or open to others) is left alone and the answer is
// EINVAL.
int ClearTempFolder(const TMainState& state);
// Removes the temp folder with what it holds when it is a folder of the program's own that
// MakeTempFolder made for this run (never the folder TempFolderName() itself), at the end of
// the run.
void RemoveOwnTempFolder(const TMainState& state);
