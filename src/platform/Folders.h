// The user's special folders and the recycle bin (the freedesktop trash).
#pragma once

#include <string>

// Each folder is returned without a trailing "/". An environment variable that is set and not
// empty overrides the system's answer (tests use them to work in folders of their own):
//   DocumentsFolder       VEMLY_USERS_DIR, else the XDG documents folder (~/Documents);
//                         empty when the system names none
//   CommonAppDataFolder   VEMLY_DATA_DIR, else $XDG_DATA_HOME/vemly (~/.local/share/vemly)
//   TempFolder            VEMLY_TMP_DIR, else $TMPDIR, else /tmp
//   ProgramFolder         VEMLY_PROGRAM_DIR, else the folder of the running executable (it
//                         holds the helper programs; the installed data lies in
//                         ../share/vemly beside it)
//   UserHomeFolder        VEMLY_HOME_DIR, else the home folder that the user database names for
//                         the user the program runs as (never $HOME, which a session may set to
//                         anything); empty when it names none
// The variables are read at every call.
std::string DocumentsFolder();
std::string CommonAppDataFolder();
std::string TempFolder();
std::string ProgramFolder();
std::string UserHomeFolder();
// Where HOME is unset or empty, sets it to the home folder that the user database names
// (UserHomeFolder): the documents folder and the data folder are found through HOME, and
// without it the system's answer would be folders below "/" that no user can make. Nothing
// changes where the database names none. Called at the program's start, before anything reads
// HOME; the helper programs it starts inherit it.
void SetHomeWhereUnset();

// Makes the folder (one level) for the user alone: mode 0700 whatever the umask, and whatever
// permissions a default ACL of the folder it lies in would give others. 0, or the error (EEXIST
// when an entry stands at the name already; it is left as it is).
int MakePrivateFolder(const std::string& folder);
// Makes each missing level of the whole path `folder` (from "/" on) with MakePrivateFolder;
// levels that exist are left as they are. 0, or the error of the level that could not be made,
// whose folder (the one it was to be made in) `failedIn` then names where given.
int MakePrivateFolders(const std::string& folder, std::string* failedIn = nullptr);

// Where a file chooser opens for the user's own files, which the program's working folder (its
// own program folder) never holds: the desktop's pictures folder (PicturesFolder) or documents
// folder (UserFilesFolder) when it exists, else the home folder.
std::string PicturesFolder();
std::string UserFilesFolder();

// Moves a file or a folder with its contents into the user's trash, from where the desktop
// can restore it. False when it could not be moved (the path is left as it was), also when no
// trash can be made for it.
bool MoveToTrash(const std::string& path);
