// The headers of an archive's tar stream read as the archiver reads them: libarchive's listing,
// which the checks of an archive read, passes over some headers that GNU tar applies (a pax
// global header sets the size or the name of every entry after it), so the stream's own headers
// are read here, and an archive with a header the listing would not read as the archiver does is
// refused before anything is unpacked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exchange/Uimportcheck.h"

// Reads the archive's stream (uncompressed by libarchive's filters) as a tar reader does, header
// after header, passing over each entry's data, up to the end block or the stream's end, from the
// stream's bytes given to it in their order (Take), so that the one reading of an archive that
// lists its entries serves it too (TArchiveReader's watcher). Refused (OtherHeader, the detail
// naming the header and where the stream holds it):
// - a pax global header, a header of a kind that no archiver writes for files, folders, links
//   and special files (GNU tar's volume labels, sparse files, dumps of folders ...), and a
//   header that is no tar header after a tar one;
// - a pax extended header that is not a list of whole records ("<length> <key>=<value>\n"),
//   one with a record that libarchive and GNU tar may apply otherwise (any key but path,
//   linkpath, size, the times, the owners, comment, charset and hdrcharset, and the SCHILY. and
//   LIBARCHIVE. keys of devices, inodes, links, flags, extended attributes and access lists),
//   or with a size that is no plain decimal number;
// - data after a header of a folder, a link or a special file (an entry of a regular file whose
//   name ends in "/" is a folder), which the two read past otherwise;
// - an entry cut short by the stream's end;
// - a stream that libarchive lists in another format than a tar while its first block is a tar
//   header, or as a tar while it is none (an archive of another format is not read further).
// A pax extended header or a long name larger than 1 MiB is refused too.
// What a pax extended header sets for the entry after it.
struct TPaxValues {
    std::optional<std::uint64_t> Size;
    std::optional<std::string> Path;
};

class TTarHeaders {
public:
    TTarHeaders() = default;
    // Takes the stream's next bytes.
    void Take(const char* bytes, std::size_t size);
    // Whether no later byte changes the verdict: the end block read, a header refused, or a
    // first block that is no tar header.
    bool Done() const { return state_ == TState::Done; }
    // The verdict on the stream that ended after the bytes taken, which libarchive's listing
    // read as a tar or as another format.
    TArchiveCheck Verdict(bool listedAsTar) const;

private:
    enum class TState { Header, HeaderData, Skip, Done };
    // What the stream holds from the header just read whole on.
    void TakeHeader();
    // What the data of a pax extended header or long name, just read whole, set.
    void TakeHeaderData();
    void Refuse(const std::string& what, std::uint64_t at);
    // Passes over `bytes` of the stream, then reads the next header.
    void SkipThenHeader(std::uint64_t bytes);

    TState state_ = TState::Header;
    std::array<char, 512> header_{};
    std::size_t filled_ = 0;          // of header_
    std::uint64_t offset_ = 0;        // the bytes taken
    std::uint64_t entryAt_ = 0;       // where the header of the entry being read begins
    std::uint64_t wanted_ = 0;        // of the header data still to come
    std::uint64_t skipped_ = 0;       // of the bytes still to pass over
    std::optional<bool> tar_;         // whether the first block is a tar header, once read
    char dataType_ = 0;               // 'x', 'L' or 'K': whose data `data_` is
    std::vector<char> data_;          // of a pax extended header or long name
    TPaxValues pax_;                  // what the last pax extended header set
    std::optional<std::string> longName_;
    TArchiveCheck refusal_;
};
