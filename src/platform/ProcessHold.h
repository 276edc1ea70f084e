// A process held by a pidfd, which signals only that process however its number is reused, and
// its end by force together with the session it leads.
#pragma once

#include <sys/types.h>

// A process held by a pidfd: it names that process, and no other, until the hold ends, even once
// the process has ended and its number went to another.
class TProcessHold {
public:
    TProcessHold() = default;
    // Holds the process of that number now; an empty hold when there is none.
    explicit TProcessHold(pid_t pid);
    ~TProcessHold();
    TProcessHold(TProcessHold&& other) noexcept;
    TProcessHold& operator=(TProcessHold&& other) noexcept;
    TProcessHold(const TProcessHold&) = delete;
    TProcessHold& operator=(const TProcessHold&) = delete;

    explicit operator bool() const { return fd_ >= 0; }
    pid_t Pid() const { return pid_; }
    // Whether the process has ended (an empty hold: true). Checked after something was read of
    // /proc/<Pid()>, false says that what was read was this process's.
    bool Ended() const;
    // Sends the signal to the process; false when it has ended or the hold is empty.
    bool Signal(int signal) const;

private:
    int fd_ = -1;
    pid_t pid_ = 0;
};

// Ends the held process by force with everything it started: SIGKILL to it and, where it leads a
// session of its own (as the program starts its start-up helper), first to every process group
// of that session, so that the archiver it runs, which leads a group of its own, and whatever
// that started end with it. The process is stopped (SIGSTOP) while its session is walked, so
// that it neither reaps a child whose number another process could then take, nor ends and
// gives its own number, the session's, to another. A process asleep in the kernel (a file on a
// share that stopped answering) ends once the system lets it go.
void EndWithSessionByForce(const TProcessHold& process);
