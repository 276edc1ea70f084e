// What this process writes on its standard output while the object lives, kept in a file of its
// own (no pipe that a long text could fill), for the tests of what a helper's work says there.
// At its end all of it goes to the standard output after all, the test's failures among it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

class CapturedStdout {
public:
    CapturedStdout() {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        file_ = std::tmpfile();
        if (file_ != nullptr) ::dup2(::fileno(file_), STDOUT_FILENO);
    }
    ~CapturedStdout() {
        const std::string text = Text();
        if (saved_ >= 0) {
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
        }
        if (file_ != nullptr) std::fclose(file_);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;

    // The lines written so far, without their line breaks.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(Text());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    std::string Text() const {
        std::fflush(stdout);
        std::string text;
        struct stat info {};
        if (file_ != nullptr && ::fstat(::fileno(file_), &info) == 0) {
            text.resize(static_cast<std::size_t>(info.st_size));
            const ssize_t read = ::pread(::fileno(file_), text.data(), text.size(), 0);
            text.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
        }
        return text;
    }

    int saved_ = -1;
    std::FILE* file_ = nullptr;
};
