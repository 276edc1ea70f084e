// Lock files held by the kernel: a lock dies with the process that holds it (a crash, a power
// cut), whatever its file holds, and the kernel names the process that holds it.
#include "platform/KernelLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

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

bool TKernelLock::RemoveEntry() {
    struct stat info {};
    if (lstat(path_.c_str(), &info) != 0) return errno == ENOENT;
    const int removed = S_ISDIR(info.st_mode) ? rmdir(path_.c_str()) : unlink(path_.c_str());
    if (removed == 0 || errno == ENOENT) return true;
    refusal_ = Why(path_, KindOf(info) + " that cannot be removed (" + std::strerror(errno) + ")");
    return false;
}

TLockTry TKernelLock::TryLock() {
    if (folderRefused_) return TLockTry::Refused;
    if (locked_) return TLockTry::Taken;
    refusal_.clear();
    for (int attempt = 0; attempt < kTries; ++attempt) {
        struct stat opened {};
        // A pipe, socket or device at the name is never opened, whatever opening it would do.
        if (struct stat entry{};
            fd_ < 0 && lstat(path_.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
            if (!RemoveEntry()) return TLockTry::Refused;
        }
        if (fd_ < 0) {
            fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                         S_IRUSR | S_IWUSR);
            if (fd_ < 0) {
                const int openError = errno;
                struct stat entry {};
                if (lstat(path_.c_str(), &entry) != 0) {
                    refusal_ = Why(path_, std::strerror(openError));
                    return TLockTry::Refused;
                }
                if (!RemoveEntry()) return TLockTry::Refused;
                continue;
            }
        }
        if (fstat(fd_, &opened) != 0 || !IsOwnLockFile(opened)) {
            Close();
            if (!RemoveEntry()) return TLockTry::Refused;
            continue;
        }
        if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) return TLockTry::Held;
            refusal_ = Why(path_, std::strerror(errno));
            Close();
            return TLockTry::Refused;
        }
        // Another start may have replaced the name meanwhile: only the file that the name
        // leads to now is the lock.
        struct stat named {};
        if (lstat(path_.c_str(), &named) != 0 || !SameFile(named, opened)) {
            Close();
            continue;
        }
        locked_ = true;
        const std::string info = std::to_string(getpid()) + "\n";
        if (ftruncate(fd_, 0) != 0 || pwrite(fd_, info.data(), info.size(), 0) < 0) {
            // The lock holds all the same: the contents are information only.
        }
        return TLockTry::Taken;
    }
    refusal_ = Why(path_, "replaced again and again while the lock was taken");
    return TLockTry::Refused;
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

bool SignalLockHolder(const TKernelLock& lock, const std::string& executable, int signal) {
    const pid_t holder = lock.Holder();
    if (holder <= 0) return false;
    const int process = static_cast<int>(syscall(SYS_pidfd_open, holder, 0));
    if (process < 0) return false;
    std::error_code error;
    const std::string program = std::filesystem::canonical(executable, error).string();
    // Checked after the pidfd was opened: the number names the same process until the end.
    const bool verified = !error && RunsAsThisUser(holder) && ExecutableOf(holder) == program &&
                          lock.Holder() == holder;
    const bool sent = verified && syscall(SYS_pidfd_send_signal, process, signal, nullptr, 0) == 0;
    ::close(process);
    return sent;
}
