// A process held by a pidfd, and its end by force with its session.
#include "platform/ProcessHold.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

// What /proc/<pid>/stat says of a process's place among the processes.
struct TProcessPlace {
    char State = '?';
    pid_t Group = 0;
    pid_t Session = 0;
};

std::optional<TProcessPlace> PlaceOf(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    // The program's name stands in parentheses and may hold any character, ")" included.
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos || end + 2 > line.size()) return std::nullopt;
    std::istringstream fields(line.substr(end + 2));
    TProcessPlace place;
    pid_t parent = 0;
    if (!(fields >> place.State >> parent >> place.Group >> place.Session)) return std::nullopt;
    return place;
}

// The process groups of the live processes (no zombie) of the session.
std::set<pid_t> GroupsOfSession(pid_t session) {
    std::set<pid_t> groups;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::optional<TProcessPlace> place = PlaceOf(name);
        if (place && place->Session == session && place->State != 'Z' && place->State != 'X')
            groups.insert(place->Group);
    }
    return groups;
}

// More rounds than processes that start new groups while the session is ended: each round ends
// the groups that the one before found.
constexpr int kMostRounds = 16;

}  // namespace

TProcessHold::TProcessHold(pid_t pid) {
    if (pid <= 0) return;
    fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd_ >= 0) pid_ = pid;
}

TProcessHold::~TProcessHold() {
    if (fd_ >= 0) ::close(fd_);
}

TProcessHold::TProcessHold(TProcessHold&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pid_(std::exchange(other.pid_, 0)) {}

TProcessHold& TProcessHold::operator=(TProcessHold&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        pid_ = std::exchange(other.pid_, 0);
    }
    return *this;
}

bool TProcessHold::Ended() const {
    if (fd_ < 0) return true;
    // A pidfd becomes readable when its process ends.
    pollfd process{fd_, POLLIN, 0};
    return ::poll(&process, 1, 0) != 0;
}

bool TProcessHold::Signal(int signal) const {
    return fd_ >= 0 && ::syscall(SYS_pidfd_send_signal, fd_, signal, nullptr, 0) == 0;
}

void EndWithSessionByForce(const TProcessHold& process) {
    if (!process.Signal(SIGSTOP)) return;
    const pid_t leader = process.Pid();
    const std::optional<TProcessPlace> own = PlaceOf(std::to_string(leader));
    if (own && own->Session == leader && !process.Ended()) {
        // While the leader lives its number names the session and its group; every other group
        // of the session goes first, then the leader's own.
        std::set<pid_t> ended = {leader};
        for (int round = 0; round < kMostRounds; ++round) {
            const std::set<pid_t> groups = GroupsOfSession(leader);
            if (process.Ended()) break;
            bool found = false;
            for (const pid_t group : groups)
                if (ended.insert(group).second) {
                    ::kill(-group, SIGKILL);
                    found = true;
                }
            if (!found) break;
        }
        if (!process.Ended()) ::kill(-leader, SIGKILL);
    }
    process.Signal(SIGKILL);
}
