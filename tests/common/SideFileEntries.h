// Entries beside a tables file that are no regular files (a named pipe, a symbolic link, a
// folder, a socket), made for the life of a test, and the refusal that names such an entry.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace sidefile {

enum class Kind { Fifo, Link, Folder, Socket };

// An entry to make beside the tables file: the suffix it adds to the file's name, its kind and,
// for a link, where it points.
struct Case {
    const char* suffix;
    Kind kind;
    std::string target = {};
};

// The words that a refusal names the kind by.
inline const char* Named(Kind kind) {
    switch (kind) {
        case Kind::Fifo:
            return "a named pipe (fifo)";
        case Kind::Link:
            return "a symbolic link";
        case Kind::Folder:
            return "a folder";
        case Kind::Socket:
            return "a socket";
    }
    return "";
}

// The type of an entry of the kind, a link's own and not its target's.
inline std::filesystem::file_type FileType(Kind kind) {
    switch (kind) {
        case Kind::Fifo:
            return std::filesystem::file_type::fifo;
        case Kind::Link:
            return std::filesystem::file_type::symlink;
        case Kind::Folder:
            return std::filesystem::file_type::directory;
        case Kind::Socket:
            return std::filesystem::file_type::socket;
    }
    return std::filesystem::file_type::none;
}

// The refusal of the tables file `file` for the entry beside it.
inline std::string Refusal(const std::string& entry, Kind kind, const std::string& file) {
    return "The entry " + entry + " beside the tables file is " + Named(kind) +
           ", not a file of the folder's own, so the tables file is not opened: " + file;
}

// An entry of a kind made at a path and removed at its end; a link points at `target`. A named
// pipe is held open for reading and writing without blocking while the entry lives, so that an
// opening that reaches it fails instead of waiting for a writer.
class Entry {
public:
    Entry(std::string path, Kind kind, const std::string& target = {}) : path_(std::move(path)) {
        Make(kind, target);
    }
    ~Entry() {
        if (pipeEnd_ >= 0) close(pipeEnd_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

private:
    void Make(Kind kind, const std::string& target) {
        switch (kind) {
            case Kind::Fifo:
                ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
                pipeEnd_ = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(pipeEnd_, 0);
                return;
            case Kind::Link:
                std::filesystem::create_symlink(target, path_);
                return;
            case Kind::Folder:
                std::filesystem::create_directory(path_);
                return;
            case Kind::Socket: {
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                ASSERT_LT(path_.size(), sizeof address.sun_path);
                std::copy(path_.begin(), path_.end(), address.sun_path);
                const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const int bound =
                    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
                close(listener);
                ASSERT_EQ(bound, 0);
                return;
            }
        }
    }

    std::string path_;
    int pipeEnd_ = -1;
};

}  // namespace sidefile
