// The installed data brought into the user's data folder and users-data folder at every start.
#include "shell/InstalledData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/FolderProblems.h"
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

// What a copy could not do: the entry of the installed data that could not be read, or the
// folder in which an entry could not be made or written, and the system's error.
struct TCopyFailure {
    fs::path Where;
    int Error = 0;
    bool Reading = false;

    explicit operator bool() const { return Error != 0; }
};

TCopyFailure ReadFailure(const fs::path& entry, int error) {
    return {entry, error, true};
}

TCopyFailure WriteFailure(const fs::path& entry, int error) {
    return {entry.parent_path(), error, false};
}

// Makes the file `to` for the user alone (0600 whatever the umask or a default ACL of its
// folder; an entry left at the name by a killed start is removed first) and lets `write` fill
// it through its descriptor, which returns 0 or the error.
template <class TWrite>
TCopyFailure WritePrivateFile(const fs::path& to, TWrite write) {
    unlink(to.c_str());
    const int out =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (out < 0) return WriteFailure(to, errno);
    TCopyFailure failure = write(out);
    if (!failure && fchmod(out, S_IRUSR | S_IWUSR) != 0) failure = WriteFailure(to, errno);
    if (::close(out) != 0 && !failure) failure = WriteFailure(to, errno);
    return failure;
}

// Writes every byte of the buffer; 0 or the error.
int WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? errno : EIO;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

// Copies the file's bytes into the new file `to`, made for the user alone.
TCopyFailure CopyPrivateFile(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return ReadFailure(from, errno);
    const TCopyFailure failure = WritePrivateFile(to, [&](int out) {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const ssize_t read = ::read(in, buffer.data(), buffer.size());
            if (read < 0 && errno == EINTR) continue;
            if (read < 0) return ReadFailure(from, errno);
            if (read == 0) return TCopyFailure{};
            if (const int error = WriteAll(out, buffer.data(), static_cast<std::size_t>(read)))
                return WriteFailure(to, error);
        }
    });
    ::close(in);
    return failure;
}

// Copies the folder `from` (without the entry named `skip`) as the new folder `to`, each
// folder and file made for the user alone.
TCopyFailure CopyPrivateTree(const fs::path& from, const fs::path& to, const std::string& skip) {
    if (const int error = MakePrivateFolder(to.string())) return WriteFailure(to, error);
    std::error_code error;
    for (fs::directory_iterator it(from, error), end; it != end; it.increment(error)) {
        if (error) break;
        if (it->path().filename() == skip) continue;
        const fs::path target = to / it->path().filename();
        const TCopyFailure failure = it->is_directory(error)
                                         ? CopyPrivateTree(it->path(), target, "")
                                         : CopyPrivateFile(it->path(), target);
        if (failure) return failure;
    }
    return error ? ReadFailure(from, error.value()) : TCopyFailure{};
}

// Copies the folder `from` (without the entry named `skip`) to `to` through a staging folder
// beside it that then takes the name, so that an interrupted copy never stands under the real
// name. An existing `to` is set aside first and removed once the copy stands, or put back when
// it could not take its place. When `to` appears meanwhile (another copy of the program started
// at once did the same), that one stays. A failure to write names the folder in which `to` is
// made.
TCopyFailure CopyFolderInPlace(const fs::path& from, const fs::path& to, const std::string& skip) {
    std::error_code error;
    if (!fs::is_directory(from, error)) return ReadFailure(from, error ? error.value() : ENOTDIR);
    const fs::path staging = Beside(to, "part");
    fs::remove_all(staging, error);
    TCopyFailure failure = CopyPrivateTree(from, staging, skip);
    const fs::path old = Beside(to, "old");
    const bool replacing = !failure && Exists(to);
    if (replacing && rename(to.c_str(), old.c_str()) != 0) failure = WriteFailure(to, errno);
    bool appeared = false;
    if (!failure && rename(staging.c_str(), to.c_str()) != 0) {
        appeared = !replacing && (errno == ENOTEMPTY || errno == EEXIST);
        failure = WriteFailure(to, errno);
    }
    if (replacing && failure) rename(old.c_str(), to.c_str());
    fs::remove_all(failure ? staging : old, error);
    if (appeared) return {};
    if (failure && !failure.Reading) failure.Where = to.parent_path();
    return failure;
}

// Copies a file through a staging name beside the target, so that an interrupted copy never
// stands under the real name (and would be taken for a complete file at the next start).
TCopyFailure CopyFileInPlace(const fs::path& from, const fs::path& to) {
    const fs::path staging = Beside(to, "part");
    TCopyFailure failure = CopyPrivateFile(from, staging);
    if (!failure && rename(staging.c_str(), to.c_str()) != 0) failure = WriteFailure(to, errno);
    if (failure) unlink(staging.c_str());
    return failure;
}

// Copies into `to` every entry of `from` that `to` lacks, at any depth; entries it has stay.
// The first failure ends it.
TCopyFailure CopyMissing(const fs::path& from, const fs::path& to,
                         const std::vector<std::string>& skip) {
    std::error_code error;
    for (fs::directory_iterator it(from, error), end; it != end; it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
        const fs::path target = to / name;
        const bool folder = it->is_directory(error);
        TCopyFailure failure;
        if (!Exists(target))
            failure = folder ? CopyFolderInPlace(it->path(), target, "")
                             : CopyFileInPlace(it->path(), target);
        else if (folder && fs::is_directory(fs::symlink_status(target, error)))
            failure = CopyMissing(it->path(), target, {});
        if (failure) return failure;
    }
    return error ? ReadFailure(from, error.value()) : TCopyFailure{};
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
TCopyFailure WriteFileInPlace(const fs::path& to, const std::string& text) {
    const fs::path staging = Beside(to, "part");
    TCopyFailure failure = WritePrivateFile(staging, [&](int out) {
        const int error = WriteAll(out, text.data(), text.size());
        return error ? WriteFailure(staging, error) : TCopyFailure{};
    });
    if (!failure && rename(staging.c_str(), to.c_str()) != 0) failure = WriteFailure(to, errno);
    if (failure) unlink(staging.c_str());
    return failure;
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

// Replaces the package folders of the data folder by the installed ones; the first failure
// ends it.
TCopyFailure RefreshPackageFolders(const fs::path& installed, const fs::path& data) {
    std::error_code error;
    for (fs::directory_iterator it(installed, error), end; it != end; it.increment(error)) {
        if (error) break;
        if (!IsPackageFolder(*it)) continue;
        if (TCopyFailure failure = CopyFolderInPlace(it->path(), data / it->path().filename(), ""))
            return failure;
    }
    return error ? ReadFailure(installed, error.value()) : TCopyFailure{};
}

// The failure for the user: the folder that could not be written with the system's reason and
// its mend, or the installed entry that could not be read.
std::string FailureText(const TCopyFailure& failure) {
    if (!failure.Reading) return FolderErrorText(failure.Where.string(), failure.Error);
    return failure.Where.string() + ": " + std::strerror(failure.Error) +
           " (the installed data of Vemly cannot be read: install Vemly again)";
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

std::string BringInstalledData(const std::string& installed, const std::string& dataPath,
                               const std::string& usersDataPath) {
    const fs::path from = WithoutSlash(installed);
    const fs::path data = WithoutSlash(dataPath);
    const fs::path usersData = WithoutSlash(usersDataPath);
    std::error_code error;
    if (!fs::is_directory(from, error)) return {};

    std::string failedIn;
    if (!Exists(usersData)) {
        if (const int made = MakePrivateFolders(usersData.parent_path().string(), &failedIn))
            return FolderErrorText(failedIn, made);
        if (TCopyFailure failure = CopyFolderInPlace(from / kUsersDataEntry, usersData, ""))
            return FailureText(failure);
    }
    const std::string digest = InstalledDataDigest(from.string());
    TCopyFailure failure;
    if (!Exists(data)) {
        if (const int made = MakePrivateFolders(data.parent_path().string(), &failedIn))
            return FolderErrorText(failedIn, made);
        failure = CopyFolderInPlace(from, data, kUsersDataEntry);
        if (!failure && !digest.empty())
            failure = WriteFileInPlace(data / kDataVersionFile, digest + "\n");
        return failure ? FailureText(failure) : std::string();
    }
    if (!digest.empty() && digest != ReadFirstLine(data / kDataVersionFile)) {
        failure = RefreshPackageFolders(from, data);
        if (!failure) failure = WriteFileInPlace(data / kDataVersionFile, digest + "\n");
    }
    if (!failure) failure = CopyMissing(from, data, {kUsersDataEntry, kDataVersionFile});
    return failure ? FailureText(failure) : std::string();
}
