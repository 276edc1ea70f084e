// Lock files held by the kernel: a lock dies with the process that holds it (a crash, a power
// cut), whatever its file holds, and the kernel names the process that holds it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/ProcessHold.h"

// What a try to take a lock found.
enum class TLockTry {
    Taken,    // this object holds the lock now
    Held,     // a live process holds it (another object of this process included)
    Refused,  // the name cannot hold a lock: TKernelLock::Refusal says why
};

// An exclusive flock on the file at a path, taken without waiting. The file is opened without
// following a link and without blocking on a pipe (O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, so that
// no program started later inherits the lock). Its contents are information only (the holder's
// process number, for people): an empty or garbage file is as good a lock file as any, and
// nothing reads it. Two objects on one path exclude each other even within one process.
class TKernelLock {
public:
    // The lock of the file at `path`, not yet taken. A non-empty `refusal` makes a lock that
    // every try refuses for that reason (its folder cannot be used).
    explicit TKernelLock(std::string path, std::string refusal = {});
    // Gives the lock up.
    ~TKernelLock();
    TKernelLock(const TKernelLock&) = delete;
    TKernelLock& operator=(const TKernelLock&) = delete;

    // Takes the lock; Taken also when this object holds it already. A regular file at the name
    // is tried with its lock first, whoever owns it and however many names lead to it: Held
    // while a live process holds it. An entry that is no regular file of this user with one
    // name (a link, a dangling link, a pipe, a socket, a device, an empty folder, a hard link, a
    // file this user cannot write) is replaced by a new file, made and locked under a name of
    // its own and renamed over the entry that was judged, all under a flock of the folder
    // itself: simultaneous starts never both hold the lock. Refused when the name cannot hold a
    // lock: an entry there that cannot be removed (a folder that is not empty, say), a folder
    // that cannot be written or locked, or a file system that refuses the file (read-only,
    // full: the folder, the system's reason and its mend, FolderErrorText). Only a name that
    // leads to nothing or to another entry meanwhile is judged again.
    TLockTry TryLock();
    bool IsLocked() const { return locked_; }
    const std::string& Path() const { return path_; }
    // After a refusal: the path and why, in one line.
    const std::string& Refusal() const { return refusal_; }

    // The process that holds the lock now, as the kernel's lock table (/proc/locks) names it; 0
    // when the lock is free, no lock file is open, or the holder cannot be known.
    pid_t Holder() const;

private:
    enum class TOpened { Locked, Held, Gone, Unopenable, Failed };
    enum class TReplaced { Done, Changed, Failed };
    // Opens the regular file `judged` that stands at the name and takes its lock: Gone when
    // the name leads to no entry or another entry now, Unopenable when this user may not open
    // it, Failed with the refusal set when it cannot be opened otherwise (a file system that is
    // read-only or failing: the folder and the reason) or locked.
    TOpened OpenAndLock(const struct stat& judged, struct stat& opened);
    // Puts a new locked file (the open one afterwards) at the name in place of `judged` (none:
    // the name was free), under the folder's guard and only while the name still leads to
    // `judged`: Changed when another start replaced it first, Failed with the refusal set.
    TReplaced Replace(const std::optional<struct stat>& judged);
    bool NameLeadsTo(const struct stat& file) const;
    // The folder that holds the lock file.
    std::string Folder() const;
    // The open file is the lock now: it gets the holder's number.
    TLockTry Taken();
    void Close();

    std::string path_;
    std::string refusal_;
    const bool folderRefused_;
    int fd_ = -1;
    bool locked_ = false;
};

// The process that holds `lock` now, held by a pidfd, only when it is a process of this user
// that runs the program file `executable` (/proc/<pid>/exe, compared as canonical paths); an
// empty hold otherwise. The process is held while it is checked, so that a process number
// reused meanwhile is never taken for it.
TProcessHold HoldLockHolder(const TKernelLock& lock, const std::string& executable);
// Sends the signal to that process (HoldLockHolder). True when the signal was sent.
bool SignalLockHolder(const TKernelLock& lock, const std::string& executable, int signal);
