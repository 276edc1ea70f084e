// What the file collection frame does with a collection's folder, without a window: its files,
// their extensions, and the checked copy and rename of a file.
#include "content/U_frfiles_folder.h"

#include <filesystem>

#include "platform/Folders.h"
#include "store/FileEffects.h"
#include "store/U_fileoperation.h"

namespace fs = std::filesystem;

std::string FileExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    // Works on the bare name: "a." gives ".", and a name with no dot gives an empty string.
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::vector<std::string> CollectionFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that is missing or cannot be read sets `error`, so the loop never runs; an error
    // part-way ends it, keeping the names gathered so far.
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        std::error_code kind;
        const std::string name = it->path().filename().string();
        // An entry whose type cannot be read counts as no folder and is listed; is_directory
        // follows links, so a link to a folder is skipped.
        if (it->is_directory(kind) || IsTemporaryCopyName(name)) continue;
        names.push_back(name);
    }
    return names;
}

TNameCheck CheckNewName(const std::string& folder, const std::string& name) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        return TNameCheck::Invalid;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link also counts as Exists; a lookup
    // error leaves the status not found, which gives Valid.
    return fs::exists(fs::symlink_status(fs::path(folder) / name, error)) ? TNameCheck::Exists
                                                                          : TNameCheck::Valid;
}

std::error_code RenameInCollection(const std::string& folder, const std::string& from,
                                   const std::string& to) {
    return MoveWithoutReplacing((fs::path(folder) / from).string(),
                                (fs::path(folder) / to).string());
}

std::error_code CopyIntoCollection(const std::string& source, const std::string& folder) {
    // A non-zero result is wrapped as a generic-category error code, so callers can test it the
    // same way as a copy error.
    if (const int made = MakePrivateFolders(fs::absolute(folder).string()))
        return std::error_code(made, std::generic_category());
    // The target is the source's file name inside the folder, the same path that
    // BitBtnAddFileClick checks for an existing file.
    return CopyOverWhole(source, (fs::path(folder) / fs::path(source).filename()).string());
}

void RemoveCopyLeftovers(const std::string& folder) {
    std::error_code error;
    // A folder that is missing or cannot be read ends the loop at once; errors on single entries
    // are ignored.
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        std::error_code ignored;
        // Only regular files with a temporary copy name are removed, so a folder or other entry
        // that happens to have such a name is left alone.
        if (IsTemporaryCopyName(it->path().filename().string()) && it->is_regular_file(ignored))
            fs::remove(it->path(), ignored);
    }
}
