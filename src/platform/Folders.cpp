// The user's special folders and the recycle bin (the freedesktop trash).
#include "platform/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/Text.h"

namespace {

// The value of an environment variable that is set and not empty.
std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The desktop's folder of that kind when it exists, else the home folder.
std::string ExistingOrHome(QStandardPaths::StandardLocation kind) {
    const QString folder = QStandardPaths::writableLocation(kind);
    return ToStdString(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath());
}

}  // namespace

std::string DocumentsFolder() {
    return WithoutTrailingSlash(Variable("VEMLY_USERS_DIR")
                                    .value_or(ToStdString(QStandardPaths::writableLocation(
                                        QStandardPaths::DocumentsLocation))));
}

std::string PicturesFolder() {
    return ExistingOrHome(QStandardPaths::PicturesLocation);
}

std::string UserFilesFolder() {
    return ExistingOrHome(QStandardPaths::DocumentsLocation);
}

std::string CommonAppDataFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return WithoutTrailingSlash(
        Variable("VEMLY_DATA_DIR")
            .value_or(data.isEmpty() ? std::string() : ToStdString(data) + "/vemly"));
}

std::string TempFolder() {
    return WithoutTrailingSlash(
        Variable("VEMLY_TMP_DIR").value_or(Variable("TMPDIR").value_or("/tmp")));
}

std::string ProgramFolder() {
    return WithoutTrailingSlash(Variable("VEMLY_PROGRAM_DIR")
                                    .value_or(ToStdString(QCoreApplication::applicationDirPath())));
}

std::string UserHomeFolder() {
    if (auto home = Variable("VEMLY_HOME_DIR")) return WithoutTrailingSlash(*home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr)
        return {};
    return WithoutTrailingSlash(found->pw_dir);
}

void SetHomeWhereUnset() {
    if (Variable("HOME")) return;
    if (const std::string home = UserHomeFolder(); !home.empty()) setenv("HOME", home.c_str(), 1);
}

int MakePrivateFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), S_IRWXU) != 0) return errno;
    // A default ACL of the folder it lies in may have added permissions for others.
    return chmod(folder.c_str(), S_IRWXU) == 0 ? 0 : errno;
}

int MakePrivateFolders(const std::string& folder, std::string* failedIn) {
    if (folder.empty() || folder.front() != '/') return EINVAL;
    for (std::size_t from = 1; from <= folder.size();) {
        const std::size_t slash = std::min(folder.find('/', from), folder.size());
        const int error = MakePrivateFolder(folder.substr(0, slash));
        if (error != 0 && error != EEXIST) {
            if (failedIn != nullptr) *failedIn = from > 1 ? folder.substr(0, from - 1) : "/";
            return error;
        }
        from = slash + 1;
    }
    return 0;
}

bool MoveToTrash(const std::string& path) {
    // The user's data folder (XDG_DATA_HOME, else ~/.local/share) is made where it is missing,
    // for the user alone as the base directory rules ask: the home trash lies in it, and Qt
    // makes the trash itself only where that folder exists.
    MakePrivateFolders(
        ToStdString(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    QString inTrash;
    if (!QFile::moveToTrash(ToQString(path), &inTrash)) return false;
    if (QFileInfo(inTrash).isAbsolute()) return true;
    // Qt that cannot make the trash moves the entry into "files/" of the working folder and
    // writes its note into "info/" there: that is no trash. The entry goes back where it was,
    // and the folders Qt made go when they are empty.
    const QFileInfo moved(inTrash);
    QDir files = moved.dir();
    QFile::rename(inTrash, ToQString(path));
    const QString info = files.filePath(QStringLiteral("../info"));
    QFile::remove(info + QStringLiteral("/") + moved.fileName() + QStringLiteral(".trashinfo"));
    QDir().rmdir(info);
    QDir().rmdir(files.path());
    return false;
}
