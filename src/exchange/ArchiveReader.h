// A libarchive reader over an archive file of our own opening: only a regular file is read,
// never a pipe, device or socket.
#pragma once

#include <string>

#include "exchange/Uimportcheck.h"

struct archive;

class TArchiveReader {
public:
    // What the reader gives: the archive's entries (of every format libarchive reads), or the
    // archive's stream whole as one entry, uncompressed by every filter libarchive knows.
    enum class TReading { Entries, Stream };
    explicit TArchiveReader(TReading reading = TReading::Entries);
    ~TArchiveReader();
    TArchiveReader(const TArchiveReader&) = delete;
    TArchiveReader& operator=(const TArchiveReader&) = delete;

    // Opens the archive, only when it is a regular file: the path is opened without waiting (a
    // pipe would block the reading for good, as would a device that never answers) and
    // refused (NotAFile) unless what was opened is a regular file.
    TArchiveCheck Open(const std::string& path);
    archive* get() const { return reader_; }
    // The reader's reason for its last failure, as a refusal.
    TArchiveCheck Unreadable() const;

private:
    archive* reader_;
    int file_ = -1;
};
