// A libarchive reader over an archive file of our own opening.
#include "exchange/ArchiveReader.h"

#include <archive.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

TArchiveReader::TArchiveReader(TReading reading) : reader_(archive_read_new()) {
    archive_read_support_filter_all(reader_);
    if (reading == TReading::Entries)
        archive_read_support_format_all(reader_);
    else
        archive_read_support_format_raw(reader_);
}

TArchiveReader::~TArchiveReader() {
    archive_read_free(reader_);
    if (file_ >= 0) ::close(file_);
}

TArchiveCheck TArchiveReader::Open(const std::string& path) {
    file_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file_ < 0) return {TArchiveProblem::Unreadable, path + ": " + std::strerror(errno)};
    struct stat status {};
    if (::fstat(file_, &status) != 0 || !S_ISREG(status.st_mode))
        return {TArchiveProblem::NotAFile, path};
    ::fcntl(file_, F_SETFL, ::fcntl(file_, F_GETFL) & ~O_NONBLOCK);
    if (archive_read_open_fd(reader_, file_, 64 * 1024) != ARCHIVE_OK) return Unreadable();
    return {};
}

TArchiveCheck TArchiveReader::Unreadable() const {
    const char* reason = archive_error_string(reader_);
    return {TArchiveProblem::Unreadable, reason ? reason : ""};
}
