// A pipe whose writing end the programs a test starts inherit: the test reads what they write
// into it and knows them ended when the last of them has closed it, instead of polling for a
// file that they write.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

class TInheritedPipe {
public:
    // The reading end stays in this process; the writing end goes to every program started
    // while it is open.
    TInheritedPipe() {
        if (::pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
        if (ends_[0] >= 0) ::fcntl(ends_[0], F_SETFD, FD_CLOEXEC);
    }
    ~TInheritedPipe() {
        for (const int end : ends_)
            if (end >= 0) ::close(end);
    }
    TInheritedPipe(const TInheritedPipe&) = delete;
    TInheritedPipe& operator=(const TInheritedPipe&) = delete;

    // Where a started program (a shell script: `echo text > <path>`) writes into the pipe.
    std::string WritePath() const { return "/dev/fd/" + std::to_string(ends_[1]); }

    // Whether nothing has been written that was not read yet.
    bool NothingSaid() const { return read_.empty() && !Readable(0); }

    // The next line written (without its line break), once it is whole; none when the writers
    // have all ended first, or a started program that hangs kept the test waiting for two
    // minutes (only a failing program makes a test wait that long).
    std::optional<std::string> NextLine() {
        for (;;) {
            if (const size_t end = read_.find('\n'); end != std::string::npos) {
                std::string line = read_.substr(0, end);
                read_.erase(0, end + 1);
                return line;
            }
            if (!ReadSome()) return std::nullopt;
        }
    }

    // Once the programs are started: closes this process's writing end and reads what they
    // write until every process holding it has ended (or closed it); none when one of them
    // still holds it after two minutes.
    std::optional<std::string> ReadToEnd() {
        if (ends_[1] >= 0) ::close(ends_[1]);
        ends_[1] = -1;
        while (ReadSome()) {
        }
        if (!ended_) return std::nullopt;
        std::string text;
        text.swap(read_);
        return text;
    }

private:
    static constexpr int kMostWaitMs = 120'000;

    bool Readable(int waitMs) const {
        pollfd said{ends_[0], POLLIN, 0};
        return ::poll(&said, 1, waitMs) > 0;
    }

    // Reads what comes next; false at the end of the pipe or when nothing came in time.
    bool ReadSome() {
        if (ended_ || !Readable(kMostWaitMs)) return false;
        char buffer[256];
        const ssize_t count = ::read(ends_[0], buffer, sizeof buffer);
        if (count <= 0) {
            ended_ = true;
            return false;
        }
        read_.append(buffer, static_cast<size_t>(count));
        return true;
    }

    int ends_[2] = {-1, -1};
    std::string read_;
    bool ended_ = false;
};
