// Lock files held by the kernel: a lock dies with the process that holds it (a crash, a power
// cut), whatever its file holds, and the kernel names the process that holds it.
#include "platform/KernelLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/FolderProblems.h"

namespace {

// How many times a name is made anew before the try gives up: another start may replace the
// same damaged entry at the same moment.
constexpr int kTries = 4;

std::string Why(const std::string& path, const std::string& what) {
    return path + ": " + what;
}

std::string KindOf(const struct stat& info) {
    if (S_ISLNK(info.st_mode)) return "a link";
    if (S_ISDIR(info.st_mode)) return "a folder";
    if (S_ISFIFO(info.st_mode)) return "a pipe";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    if (!S_ISREG(info.st_mode)) return "a device";
    if (info.st_uid != geteuid()) return "another user's file";
    return "a file with another name";
}

// Whether the open file may serve as the lock file: a regular file of this user that no other
// name leads to (writing the holder's number must change no other file).
bool IsOwnLockFile(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_nlink == 1;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// An exclusive flock on a folder itself, which every replacement of an entry in it holds: the
// check of what stands at a name, its removal and the new file's arrival are one step that no
// other start can interleave with. A folder has no name inside it that could be damaged, and
// its lock is held only for that step (a blocking wait of a moment).
class TFolderGuard {
public:
    explicit TFolderGuard(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        int locked = -1;
        while (fd_ >= 0 && (locked = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0) error_ = std::strerror(errno);
    }
    ~TFolderGuard() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFolderGuard(const TFolderGuard&) = delete;
    TFolderGuard& operator=(const TFolderGuard&) = delete;

    bool Held() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

private:
    int fd_;
    std::string error_;
};

// The canonical path of the program file that the process runs; empty when it cannot be read.
std::string ExecutableOf(pid_t pid) {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return error ? std::string() : path.string();
}

bool RunsAsThisUser(pid_t pid) {
    struct stat info {};
    return stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid == geteuid();
}

}  // namespace

TKernelLock::TKernelLock(std::string path, std::string refusal)
    : path_(std::move(path)), refusal_(std::move(refusal)), folderRefused_(!refusal_.empty()) {}

TKernelLock::~TKernelLock() {
    Close();
}

void TKernelLock::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    locked_ = false;
}

std::string TKernelLock::Folder() const {
    return std::filesystem::path(path_).parent_path().string();
}

bool TKernelLock::NameLeadsTo(const struct stat& file) const {
    struct stat named {};
    return lstat(path_.c_str(), &named) == 0 && SameFile(named, file);
}

TKernelLock::TOpened TKernelLock::OpenAndLock(const struct stat& judged, struct stat& opened) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Another user's file may be open to this user's reading only: enough to try its lock.
    if (fd_ < 0 && errno == EACCES)
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno == EACCES || errno == EPERM) return TOpened::Unopenable;
        // The name leads to nothing now, or to another kind of entry (a link, a socket, a
        // folder), which the next round judges. Any other error is the file system's (read
        // only, full, failing) and no race: it is named.
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO || errno == EISDIR)
            return TOpened::Gone;
        refusal_ = FolderErrorText(Folder(), errno);
        return TOpened::Failed;
    }
    if (fstat(fd_, &opened) != 0 || !SameFile(opened, judged) || !S_ISREG(opened.st_mode)) {
        Close();
        return TOpened::Gone;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return TOpened::Locked;
    // Held: the file stays open, for Holder to find it in the kernel's table.
    if (errno == EWOULDBLOCK) return TOpened::Held;
    refusal_ = Why(path_, std::strerror(errno));
    Close();
    return TOpened::Failed;
}

TKernelLock::TReplaced TKernelLock::Replace(const std::optional<struct stat>& judged) {
    const TFolderGuard guard(Folder());
    if (!guard.Held()) {
        refusal_ = Why(path_, "its folder cannot be locked (" + guard.Error() + ")");
        return TReplaced::Failed;
    }
    // Only the entry that was judged is replaced: another start may have replaced it before
    // this one held the guard.
    struct stat now {};
    const bool present = lstat(path_.c_str(), &now) == 0;
    if (present != judged.has_value() ||
        (present &&
         (!SameFile(now, *judged) || (now.st_mode & S_IFMT) != (judged->st_mode & S_IFMT))))
        return TReplaced::Changed;
    // The new file is made and locked under a name of its own, then put at the name in one
    // step: whatever another start finds at the name meanwhile, it cannot hold it beside this
    // one (a file this start holds, or an entry it must wait for the guard to judge).
    const std::string fresh = path_ + ".new";
    if (rmdir(fresh.c_str()) != 0) unlink(fresh.c_str());  // a replacement killed half-way
    const int made = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            S_IRUSR | S_IWUSR);
    if (made < 0) {
        refusal_ = FolderErrorText(Folder(), errno);
        return TReplaced::Failed;
    }
    std::string failure;
    if (flock(made, LOCK_EX | LOCK_NB) != 0)
        failure = Why(fresh, std::strerror(errno));
    else if (present && S_ISDIR(now.st_mode) && rmdir(path_.c_str()) != 0)
        failure =
            Why(path_, KindOf(now) + " that cannot be removed (" + std::strerror(errno) + ")");
    else if (rename(fresh.c_str(), path_.c_str()) != 0)
        failure = Why(
            path_, present ? KindOf(now) + " that cannot be replaced (" + std::strerror(errno) + ")"
                           : std::string(std::strerror(errno)));
    if (!failure.empty()) {
        ::close(made);
        unlink(fresh.c_str());
        refusal_ = failure;
        return TReplaced::Failed;
    }
    Close();
    fd_ = made;
    return TReplaced::Done;
}

TLockTry TKernelLock::TryLock() {
    if (folderRefused_) return TLockTry::Refused;
    if (locked_) return TLockTry::Taken;
    refusal_.clear();
    for (int attempt = 0; attempt < kTries; ++attempt) {
        Close();
        std::optional<struct stat> judged;
        if (struct stat entry{}; lstat(path_.c_str(), &entry) == 0) {
            judged = entry;
        } else if (errno != ENOENT) {
            refusal_ = FolderErrorText(Folder(), errno);
            return TLockTry::Refused;
        }
        // A regular file is tried with its lock before anything replaces it, whoever it
        // belongs to and however many names lead to it: a live holder keeps it. A pipe,
        // socket or device is never opened, whatever opening it would do.
        if (judged && S_ISREG(judged->st_mode)) {
            struct stat opened {};
            switch (OpenAndLock(*judged, opened)) {
                case TOpened::Held:
                    return TLockTry::Held;
                case TOpened::Failed:
                    return TLockTry::Refused;
                case TOpened::Gone:
                    continue;
                case TOpened::Unopenable:  // no start of this user can hold it either
                    break;
                case TOpened::Locked:
                    if (!NameLeadsTo(opened)) continue;
                    if (IsOwnLockFile(opened) && (fcntl(fd_, F_GETFL) & O_ACCMODE) == O_RDWR)
                        return Taken();
                    break;
            }
        }
        switch (Replace(judged)) {
            case TReplaced::Failed:
                Close();
                return TLockTry::Refused;
            case TReplaced::Changed:
                continue;
            case TReplaced::Done:
                break;
        }
        struct stat made {};
        if (fstat(fd_, &made) == 0 && NameLeadsTo(made)) return Taken();
    }
    Close();
    refusal_ = Why(path_, "replaced again and again while the lock was taken");
    return TLockTry::Refused;
}

TLockTry TKernelLock::Taken() {
    locked_ = true;
    const std::string info = std::to_string(getpid()) + "\n";
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, info.data(), info.size(), 0) < 0) {
        // The lock holds all the same: the contents are information only.
    }
    return TLockTry::Taken;
}

pid_t TKernelLock::Holder() const {
    struct stat opened {};
    if (fd_ < 0 || fstat(fd_, &opened) != 0) return 0;
    std::ifstream table("/proc/locks");
    for (std::string line; std::getline(table, line);) {
        // "<n>: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF"; a waiter's line
        // has "->" after the number.
        std::istringstream fields(line);
        std::string number, kind, mode, access, file;
        pid_t pid = 0;
        if (!(fields >> number >> kind >> mode >> access >> pid >> file) || kind != "FLOCK")
            continue;
        unsigned deviceMajor = 0, deviceMinor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &deviceMajor, &deviceMinor, &inode) == 3 &&
            deviceMajor == major(opened.st_dev) && deviceMinor == minor(opened.st_dev) &&
            inode == opened.st_ino)
            return pid > 0 ? pid : 0;
    }
    return 0;
}

TProcessHold HoldLockHolder(const TKernelLock& lock, const std::string& executable) {
    const pid_t holder = lock.Holder();
    if (holder <= 0) return {};
    TProcessHold process(holder);
    if (!process) return {};
    std::error_code error;
    const std::string program = std::filesystem::canonical(executable, error).string();
    // Checked after the pidfd was opened: the number names the same process until the end.
    const bool verified = !error && RunsAsThisUser(holder) && ExecutableOf(holder) == program &&
                          lock.Holder() == holder && !process.Ended();
    return verified ? std::move(process) : TProcessHold();
}

bool SignalLockHolder(const TKernelLock& lock, const std::string& executable, int signal) {
    return HoldLockHolder(lock, executable).Signal(signal);
}
