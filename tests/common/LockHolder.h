// A child process that holds a kernel lock, for the tests of what a held lock keeps from
// others and of who may signal its holder.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/KernelLock.h"

// A child process that holds the lock at `path` until it is ended.
class TLockHolder {
public:
    explicit TLockHolder(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            TKernelLock lock(path);
            const char taken = lock.TryLock() == TLockTry::Taken ? 1 : 0;
            (void)!write(ready[1], &taken, 1);
            for (;;) pause();
        }
        char taken = 0;
        holds_ = read(ready[0], &taken, 1) == 1 && taken == 1;
        close(ready[0]);
        close(ready[1]);
    }
    ~TLockHolder() { End(SIGKILL); }
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;

    pid_t Pid() const { return pid_; }
    bool Holds() const { return holds_; }
    bool Runs() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    // Sends it the signal (0: none) and waits for its end; the signal that ended it.
    int End(int signal) {
        if (pid_ <= 0) return 0;
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

private:
    pid_t pid_ = -1;
    bool holds_ = false;
};
