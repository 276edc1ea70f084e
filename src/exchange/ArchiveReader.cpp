// One reading of an archive file of our own opening: the stream uncompressed once, the entries
// listed from it, each of its blocks seen by a watcher.
#include "exchange/ArchiveReader.h"

#include <archive.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// How many bytes of the stream go between two runs of the events.
constexpr std::uint64_t kEventsEvery = 4 << 20;

}  // namespace

TArchiveReader::TArchiveReader(TWatch watch, TProcessEvents events, const bool& stop)
    : watch_(std::move(watch)),
      events_(events),
      stop_(stop),
      stream_(archive_read_new()),
      entries_(archive_read_new()) {
    archive_read_support_filter_all(stream_);
    archive_read_support_format_raw(stream_);
    // The stream comes uncompressed already: no filter bids on what the stream's filters left.
    archive_read_support_filter_all(entries_);
    archive_read_support_format_all(entries_);
}

TArchiveReader::~TArchiveReader() {
    // The listing first: it may still hold a block of the stream.
    archive_read_free(entries_);
    archive_read_free(stream_);
    if (file_ >= 0) ::close(file_);
}

TArchiveCheck TArchiveReader::Open(const std::string& path) {
    file_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file_ < 0) return {TArchiveProblem::Unreadable, path + ": " + std::strerror(errno)};
    struct stat status {};
    if (::fstat(file_, &status) != 0 || !S_ISREG(status.st_mode))
        return {TArchiveProblem::NotAFile, path};
    ::fcntl(file_, F_SETFL, ::fcntl(file_, F_GETFL) & ~O_NONBLOCK);
    // The raw format gives the whole stream as one entry.
    archive_entry* whole = nullptr;
    if (archive_read_open_fd(stream_, file_, 64 * 1024) != ARCHIVE_OK ||
        archive_read_next_header(stream_, &whole) < ARCHIVE_WARN) {
        const char* reason = archive_error_string(stream_);
        return {TArchiveProblem::Unreadable, reason ? reason : ""};
    }
    if (archive_read_open(entries_, this, nullptr, PassBlock, nullptr) != ARCHIVE_OK)
        return Unreadable();
    return {};
}

TArchiveCheck TArchiveReader::Unreadable() const {
    if (stopped_) return {TArchiveProblem::Stopped, ""};
    const char* reason = archive_error_string(entries_);
    return {TArchiveProblem::Unreadable, reason ? reason : ""};
}

TArchiveCheck TArchiveReader::ReadRest(const std::function<bool()>& enough) {
    const void* block = nullptr;
    while (!enough()) {
        const ssize_t size = NextBlock(&block);
        if (size < 0) return Unreadable();
        if (size == 0) break;
    }
    return {};
}

ssize_t TArchiveReader::PassBlock(archive*, void* self, const void** block) {
    return static_cast<TArchiveReader*>(self)->NextBlock(block);
}

ssize_t TArchiveReader::NextBlock(const void** block) {
    std::size_t size = 0;
    la_int64_t offset = 0;
    // A filter may give an empty block before the next one.
    while (size == 0) {
        const int status = archive_read_data_block(stream_, block, &size, &offset);
        if (status == ARCHIVE_EOF) return 0;
        if (status < ARCHIVE_WARN) {
            const char* reason = archive_error_string(stream_);
            archive_set_error(entries_, archive_errno(stream_), "%s", reason ? reason : "");
            return -1;
        }
    }
    watch_(static_cast<const char*>(*block), size);
    if ((sinceEvents_ += size) >= kEventsEvery) {
        sinceEvents_ = 0;
        LetEventsRun(events_);
        if (stop_) {
            stopped_ = true;
            archive_set_error(entries_, ECANCELED, "stopped");
            return -1;
        }
    }
    return static_cast<ssize_t>(size);
}
