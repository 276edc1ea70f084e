// The folders in which a start keeps the user's data, judged before it writes anything there.
#pragma once

#include <string>

struct TMainState;

// Why this start may not keep the user's data in the folders of `state` (its data folder and
// users-data folder, SetProgramFolders), or empty when it may. Nothing is made or changed.
// - The session's home folder ($HOME) belongs to another user: a start that runs as another
//   user than the one whose home the session names (as "sudo -E" gives) would work on that
//   user's books beside that user's own copy, which holds a lock of its own, and leave files of
//   its own in them.
// - The data folder, the users-data folder or a file in them from which the program reads its
//   settings, commands or paths (OwnDataRefusal) is not the user's own.
// - The tables file of the users-data folder, or that of the data folder's EmptyBases, would
//   have a path longer than the tables' library takes (LongestTablesFilePath).
// - An existing data or users-data folder cannot be written: a file written there (one without
//   a name, which nothing can leave behind) fails, read-only or full (FolderErrorText).
// Each refusal names the folder, the reason in words and how to mend it, in one line.
std::string StartFoldersRefusal(const TMainState& state);

// Why the folders of `state` hold anything that may not be taken as the user's own, or empty:
// the users-data folder with its tables file (the budget list and the settings) and SQLite's
// files beside it, then the data folder with vemly.ini, each judged by OwnEntryRefusal (the
// user's, closed to other users' writes by mode and access ACL, a group of the user's own
// passing, a link judged by the path it leads to). A missing entry passes. Nothing is read from
// these folders before it passes: another local user who may change them could make the program
// run commands as the user (vemly.ini's backup command) or write where that user says.
std::string OwnDataRefusal(const TMainState& state);

// The box of a start that cannot use a folder: the text "StrFolderNotUsable" of "Main.lng"
// [Main] in the language folder `langPath` (or its English default), then `refusal`.
std::string FolderNotUsableText(const std::string& langPath, const std::string& refusal);
