// The installed data brought into the user's data folder and users-data folder at every start.
#pragma once

#include <string>

// The data folder's record of the installed data it holds (InstalledDataDigest of the installed
// data last brought in). Installed data of an earlier version may still hold a file of that
// name, the version it was made for: it is never copied in.
constexpr const char* kDataVersionFile = "vemly.version";

// The folder of the installed data of the program in the folder `programPath` (ending with
// "/"): <prefix>/share/vemly/ beside its bin folder, in its normal form.
std::string InstalledDataFolder(const std::string& programPath);

// Brings the installed data (<prefix>/share/vemly, whose "UsersData" is the template of the
// users-data folder) into the data folder and the users-data folder (paths ending with "/"):
// - A data folder or users-data folder that does not exist is copied whole; the folders on its
//   way that are missing (~/.local, ~/.local/share) are made for the user alone, as the lock
//   folder's levels are (MakePrivateFolders), whatever the umask. An existing
//   users-data folder is left alone: a budget list or settings lost from it are reported by the
//   start-up checks, never replaced by empty ones.
// - When the installed data's digest differs from the one the data folder records (or it
//   records none), each language module that the installed data ships ("Lang*") and
//   "EmptyBases" are replaced whole by the installed ones, and the digest is recorded; language
//   modules that the installed data does not ship stay. So every change of what the package
//   ships reaches the data folder, whichever version it was made for, and a data folder whose
//   modules the user edited keeps them until the package's own change.
// - Then every file and folder that the installed data has and the data folder lacks is copied
//   in, at any depth. A file that the data folder has is never overwritten: vemly.ini,
//   fcharset.cfg and the user's own files stay as they are.
// Every folder and file it makes is the user's alone (0700 and 0600 whatever the umask or a
// default ACL: MakePrivateFolder). Nothing happens without installed data. Returns empty, or
// the first failure, which ends the work: the folder in which an entry could not be made or
// written with the system's reason and its mend (FolderErrorText: "belongs to root",
// "Read-only file system", "No space left on device"), or the installed entry that could not
// be read. What was not done is done at the next start (the digest is recorded only once every
// refresh is done), and nothing half-copied ever stands under a real name.
std::string BringInstalledData(const std::string& installed, const std::string& dataPath,
                               const std::string& usersDataPath);

// The digest (SHA-256, in hex) of what a start replaces of the installed data (a path ending
// with "/"): its language modules and EmptyBases, every folder and file in them by its path,
// and each file's bytes. Empty when one of them cannot be read.
std::string InstalledDataDigest(const std::string& installed);
