// The installed data brought into the user's data folder and users-data folder at every start.
#include "shell/InstalledData.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/Folders.h"

namespace fs = std::filesystem;

namespace {

// The entry of the installed data that is the template of the users-data folder.
constexpr const char* kUsersDataEntry = "UsersData";

fs::path WithoutSlash(const std::string& folder) {
    fs::path path(folder);
    return path.has_filename() ? path : path.parent_path();
}

// A name beside `to` that only this process uses while it works.
fs::path Beside(const fs::path& to, const char* purpose) {
    return to.string() + "." + purpose + "-" + std::to_string(getpid());
}

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Copies the folder `from` (without the entry named `skip`) to `to` through a staging folder
// beside it that then takes the name, so that an interrupted copy never stands under the real
// name. An existing `to` is set aside first and removed once the copy stands, or put back when
// it could not take its place. When `to` appears meanwhile (another copy of the program started
// at once did the same), that one stays. True when `to` is the copy.
bool CopyFolderInPlace(const fs::path& from, const fs::path& to, const std::string& skip) {
    std::error_code error;
    if (!fs::is_directory(from, error)) return false;
    const fs::path staging = Beside(to, "part");
    fs::remove_all(staging, error);
    fs::create_directories(staging, error);
    if (error) return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        if (entry.path().filename() == skip) continue;
        fs::copy(entry.path(), staging / entry.path().filename(), fs::copy_options::recursive,
                 error);
        if (error) break;
    }
    const fs::path old = Beside(to, "old");
    const bool replacing = !error && Exists(to);
    if (replacing) fs::rename(to, old, error);
    if (!error) fs::rename(staging, to, error);
    const bool copied = !error;
    if (replacing && !copied) fs::rename(old, to, error);
    fs::remove_all(copied ? old : staging, error);
    return copied;
}

// Copies a file through a staging name beside the target, so that an interrupted copy never
// stands under the real name (and would be taken for a complete file at the next start).
void CopyFileInPlace(const fs::path& from, const fs::path& to) {
    std::error_code error;
    const fs::path staging = Beside(to, "part");
    fs::copy_file(from, staging, fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(staging, to, error);
    if (error) fs::remove(staging, error);
}

// Copies into `to` every entry of `from` that `to` lacks, at any depth; entries it has stay.
void CopyMissing(const fs::path& from, const fs::path& to, const std::vector<std::string>& skip) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        const std::string name = entry.path().filename().string();
        if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
        const fs::path target = to / name;
        const bool folder = entry.is_directory(error);
        if (!Exists(target)) {
            if (folder)
                CopyFolderInPlace(entry.path(), target, "");
            else
                CopyFileInPlace(entry.path(), target);
        } else if (folder && fs::is_directory(fs::symlink_status(target, error))) {
            CopyMissing(entry.path(), target, {});
        }
    }
}

// The first line of a file, or empty.
std::string ReadFirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// Writes the text as the file through a staging name beside it, so that an interrupted write
// never stands under the real name.
void WriteFileInPlace(const fs::path& to, const std::string& text) {
    const fs::path staging = Beside(to, "part");
    std::ofstream out(staging, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    std::error_code error;
    if (out) fs::rename(staging, to, error);
    if (!out || error) fs::remove(staging, error);
}

// The folders of the installed data that the package owns whole and a start replaces when they
// changed: the language modules it ships ("Lang*") and EmptyBases.
bool IsPackageFolder(const fs::directory_entry& entry) {
    std::error_code error;
    const std::string name = entry.path().filename().string();
    return entry.is_directory(error) && (name.rfind("Lang", 0) == 0 || name == "EmptyBases");
}

// Adds to the digest every entry of the folder, at any depth, in the order of their paths:
// each one's path below the installed data, and a file's size and bytes. False when an entry
// cannot be read.
bool AddFolderToDigest(const fs::path& folder, const fs::path& installed,
                       QCryptographicHash& digest) {
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::recursive_directory_iterator
             it(folder, fs::directory_options::follow_directory_symlink, error),
         end;
         !error && it != end; it.increment(error))
        entries.push_back(it->path());
    if (error) return false;
    std::ranges::sort(entries);
    for (const fs::path& entry : entries) {
        const std::string name = entry.lexically_relative(installed).generic_string();
        const fs::file_status status = fs::status(entry, error);
        if (error) return false;
        if (fs::is_directory(status)) {
            digest.addData(QByteArray::fromStdString("d " + name + '\0'));
            continue;
        }
        if (!fs::is_regular_file(status)) return false;
        QFile file(QString::fromStdString(entry.string()));
        if (!file.open(QIODevice::ReadOnly)) return false;
        digest.addData(
            QByteArray::fromStdString("f " + name + '\0' + std::to_string(file.size()) + '\0'));
        if (!digest.addData(&file)) return false;
    }
    return true;
}

// Replaces the package folders of the data folder by the installed ones; true when every one
// was replaced.
bool RefreshPackageFolders(const fs::path& installed, const fs::path& data) {
    std::error_code error;
    bool all = true;
    for (const fs::directory_entry& entry : fs::directory_iterator(installed, error))
        if (IsPackageFolder(entry))
            all = CopyFolderInPlace(entry.path(), data / entry.path().filename(), "") && all;
    return all && !error;
}

}  // namespace

std::string InstalledDataFolder(const std::string& programPath) {
    return (fs::path(programPath) / "../share/vemly").lexically_normal().string() + "/";
}

std::string InstalledDataDigest(const std::string& installed) {
    const fs::path from = WithoutSlash(installed);
    std::error_code error;
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error))
        if (IsPackageFolder(entry)) folders.push_back(entry.path());
    if (error) return "";
    std::ranges::sort(folders);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const fs::path& folder : folders)
        if (!AddFolderToDigest(folder, from, digest)) return "";
    return digest.result().toHex().toStdString();
}

void BringInstalledData(const std::string& installed, const std::string& dataPath,
                        const std::string& usersDataPath) {
    const fs::path from = WithoutSlash(installed);
    const fs::path data = WithoutSlash(dataPath);
    const fs::path usersData = WithoutSlash(usersDataPath);
    std::error_code error;
    if (!fs::is_directory(from, error)) return;

    if (!Exists(usersData)) {
        MakePrivateFolders(usersData.parent_path().string());
        CopyFolderInPlace(from / kUsersDataEntry, usersData, "");
    }
    const std::string digest = InstalledDataDigest(from.string());
    if (!Exists(data)) {
        MakePrivateFolders(data.parent_path().string());
        if (CopyFolderInPlace(from, data, kUsersDataEntry) && !digest.empty())
            WriteFileInPlace(data / kDataVersionFile, digest + "\n");
        return;
    }
    if (!digest.empty() && digest != ReadFirstLine(data / kDataVersionFile) &&
        RefreshPackageFolders(from, data))
        WriteFileInPlace(data / kDataVersionFile, digest + "\n");
    CopyMissing(from, data, {kUsersDataEntry, kDataVersionFile});
}
