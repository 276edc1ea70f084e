// One reading of an archive file of our own opening: only a regular file is read, never a pipe,
// device or socket. libarchive uncompresses the file's stream once (by every filter it knows)
// and lists the archive's entries (of every format it reads) from that stream, each block of
// which passes a watcher on its way (the check of its tar headers, TarHeaders.h): the listing
// and the headers cost one reading of the archive.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "exchange/Uimportcheck.h"

struct archive;

class TArchiveReader {
public:
    // Sees the blocks of the uncompressed stream in their order, each once.
    using TWatch = std::function<void(const char* bytes, std::size_t size)>;
    // `events` run every few megabytes of the stream; `stop`, read after them, ends the reading
    // (Unreadable then says Stopped).
    TArchiveReader(TWatch watch, TProcessEvents events, const bool& stop = kNoStop);
    ~TArchiveReader();
    TArchiveReader(const TArchiveReader&) = delete;
    TArchiveReader& operator=(const TArchiveReader&) = delete;

    // Opens the archive, only when it is a regular file: the path is opened without waiting (a
    // pipe would block the reading for good, as would a device that never answers) and
    // refused (NotAFile) unless what was opened is a regular file.
    TArchiveCheck Open(const std::string& path);
    // The listing's reader: the entries and their data.
    archive* get() const { return entries_; }
    // The listing's reason for its last failure, as a refusal (Stopped when stopped).
    TArchiveCheck Unreadable() const;
    // Once the listing has ended: reads on past the watcher until `enough` says so or the
    // stream ends; a failure of the stream or a stop as a refusal.
    TArchiveCheck ReadRest(const std::function<bool()>& enough);

private:
    // The listing's read callback: the stream's next block, seen by the watcher.
    static ssize_t PassBlock(archive* entries, void* self, const void** block);
    // The stream's next block, seen by the watcher: its size, 0 at the stream's end, -1 on a
    // failure or a stop (the listing's error set).
    ssize_t NextBlock(const void** block);

    TWatch watch_;
    TProcessEvents events_;
    const bool& stop_;
    archive* stream_;
    archive* entries_;
    int file_ = -1;
    std::uint64_t sinceEvents_ = 0;
    bool stopped_ = false;
};
