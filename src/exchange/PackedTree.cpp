// What a folder is packed as: its folders and files only.
#include "exchange/PackedTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/Folders.h"

namespace fs = std::filesystem;

namespace {

// Whether a failure to open the entry says that it leads to no file: a link that leads nowhere,
// in a loop or through something that is no folder, an entry gone meanwhile, or no file at all.
bool LeadsToNoFile(const std::error_code& error) {
    return error == std::errc::not_supported || error == std::errc::no_such_file_or_directory ||
           error == std::errc::too_many_symbolic_link_levels || error == std::errc::not_a_directory;
}

// Puts the file at `from` at `to`: a second name of it where one can be made, else a copy.
// False when it is no regular file (nothing is then left at `to`), or with the reason in `error`
// when it could not be put there.
bool PutFile(const fs::path& from, const fs::path& to, std::error_code& error) {
    error.clear();
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) {
        // The path may have led to a pipe or a device, whose second name this is.
        struct stat made {};
        if (::lstat(to.c_str(), &made) == 0 && S_ISREG(made.st_mode)) return true;
        ::unlink(to.c_str());
        return false;
    }
    error = CopyFileWhole(from.string(), to.string());
    if (!error) return true;
    if (LeadsToNoFile(error)) error.clear();
    return false;
}

// The entry's path relative to the folder, "/" between its parts.
std::string KeyIn(const fs::path& folder, const fs::path& entry) {
    return entry.lexically_relative(folder).generic_string();
}

// The path the link leads to, every link on the way followed, when it lies below the folder
// (itself such a path); nothing for a link that leads nowhere or out of the folder.
std::optional<fs::path> LinkedInside(const fs::path& link, const fs::path& folder) {
    std::error_code error;
    fs::path target = fs::canonical(link, error);
    if (error) return std::nullopt;
    const auto [inFolder, inTarget] = std::ranges::mismatch(folder, target);
    if (inFolder != folder.end() || inTarget == target.end()) return std::nullopt;
    return target;
}

}  // namespace

bool PacksAsItIs(const fs::path& folder, const TPackable& packable) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::file_type type = it->symlink_status(error).type();
        if (type != fs::file_type::directory && type != fs::file_type::regular) return false;
        if (packable && !packable(KeyIn(folder, it->path()), type == fs::file_type::directory))
            return false;
    }
    return !error;
}

TTreeCopy CopyFilesOnly(const fs::path& from, const fs::path& to, const fs::path& within,
                        TLeftOut& leftOut, const TPackable& packable) {
    std::error_code unresolved;
    const fs::path inside = fs::canonical(within, unresolved);
    const auto put = [&](const fs::path& entry, const fs::path& target, std::error_code& error) {
        // Below a folder left out: left out with it.
        if (!leftOut.empty() && entry.string().starts_with(leftOut.back() + "/")) return true;
        const fs::file_type type = fs::symlink_status(entry, error).type();
        if (error) return false;
        const bool folder = type == fs::file_type::directory;
        if (!packable || packable(KeyIn(from, entry), folder)) {
            if (folder) {
                const int made = MakePrivateFolder(target.string());
                if (made != 0 && made != EEXIST)
                    error = std::error_code(made, std::generic_category());
                return made == 0 || made == EEXIST;
            }
            std::optional<fs::path> file;
            if (type == fs::file_type::regular)
                file = entry;
            else if (type == fs::file_type::symlink && !unresolved)
                file = LinkedInside(entry, inside);
            if (file && PutFile(*file, target, error)) return true;
            if (error) return false;
        }
        leftOut.push_back(entry.string());
        return true;
    };
    return CopyFolderTree(from, to, TCopyFailure::Stops, put);
}
