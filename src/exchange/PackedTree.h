// What a folder is packed as: its folders and files only, so that every archive the program
// writes is one its own import and recovery take whole.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/U_fileoperation.h"

// The entries of a folder that stay out of what is packed of it (pipes, sockets, devices, links
// that lead to no file, to a folder or out of the folder they may lead into, and what an archive
// of it may not hold), by their paths.
using TLeftOut = std::vector<std::string>;

// Whether an archive of the folder may hold the entry of that path (relative to the folder,
// "/" between its parts) as a folder or as a file. Empty: every entry.
using TPackable = std::function<bool(const std::string& key, bool folder)>;

// Whether everything below the folder is a folder or a regular file (links not followed) that
// `packable` takes (when given): what an archiver packs of it as it is holds nothing else.
bool PacksAsItIs(const std::filesystem::path& folder, const TPackable& packable);

// Puts into the existing folder `to` what the folder `from` holds as folders and files: each
// folder (a link to one is not entered), each regular file, and for each link to a regular file
// inside the folder `within` (the budget's, which holds `from`) that file under the link's name;
// a file as a second name of it where the file system lets one be made there (the packing only
// reads it), else as a copy of its bytes. A link's file is the one its path leads to with every
// link on the way followed, and it is inside `within` when that path lies below `within`'s own,
// so that no link carries a file from outside the budget into what is packed of it. Everything
// else, and what `packable` does not take (a folder with everything in it), is left out and
// named in `leftOut` (its path in `from`), never opened to wait on. The first file that cannot be
// put there (a full disk, no access) ends it: CopyFolderTree's failure.
TTreeCopy CopyFilesOnly(const std::filesystem::path& from, const std::filesystem::path& to,
                        const std::filesystem::path& within, TLeftOut& leftOut,
                        const TPackable& packable = {});
