// The headers of an archive's tar stream read as the archiver reads them.
#include "exchange/TarHeaders.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "exchange/ArchiveReader.h"

namespace {

constexpr std::uint64_t kBlock = 512;
// The largest pax extended header and long name taken.
constexpr std::uint64_t kLargestHeaderData = 1 << 20;
constexpr std::uint64_t kEventsEvery = 4 << 20;

TArchiveCheck Refuse(const std::string& what, std::uint64_t at) {
    return {TArchiveProblem::OtherHeader, what + " at byte " + std::to_string(at)};
}

// The archive's uncompressed stream, read from its start.
class TStream {
public:
    enum class TRead { Whole, Ended, Failed, Stopped };
    TStream(archive* reader, TProcessEvents events, const bool& stop)
        : reader_(reader), events_(events), stop_(stop) {}

    // Reads the next `size` bytes into `into`, or past them when `into` is null. Ended when the
    // stream ends first: `Offset` then says how far it reached.
    TRead Read(char* into, std::uint64_t size) {
        std::array<char, 64 * 1024> scratch;
        while (size > 0) {
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>(size, into ? size : scratch.size()));
            const la_ssize_t got = archive_read_data(reader_, into ? into : scratch.data(), want);
            if (got < 0) return TRead::Failed;
            if (got == 0) return TRead::Ended;
            const auto count = static_cast<std::uint64_t>(got);
            offset_ += count;
            size -= count;
            if (into) into += count;
            if ((sinceEvents_ += count) >= kEventsEvery) {
                sinceEvents_ = 0;
                LetEventsRun(events_);
                if (stop_) return TRead::Stopped;
            }
        }
        return TRead::Whole;
    }
    std::uint64_t Offset() const { return offset_; }

private:
    archive* reader_;
    TProcessEvents events_;
    const bool& stop_;
    std::uint64_t offset_ = 0, sinceEvents_ = 0;
};

// A number field of a header: octal digits after blanks, ended by blanks or NULs, or GNU's
// base-256 form (a first byte 0x80, then the value's bytes, the highest first). Nothing for any
// other field: no digits, other characters, a negative value or one beyond 63 bits.
std::optional<std::uint64_t> NumberField(std::string_view field) {
    std::uint64_t value = 0;
    if (!field.empty() && static_cast<unsigned char>(field.front()) == 0x80) {
        for (const char byte : field.substr(1)) {
            if (value >> 55) return std::nullopt;
            value = value << 8 | static_cast<unsigned char>(byte);
        }
        return value;
    }
    std::size_t i = field.find_first_not_of(' ');
    const std::size_t digits = i;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value >> 60) return std::nullopt;
        value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
    }
    if (digits == std::string_view::npos || i == digits ||
        field.substr(i).find_first_not_of(std::string_view(" \0", 2)) != std::string_view::npos)
        return std::nullopt;
    return value;
}

// Whether the block is a tar header: its checksum (of every byte, the checksum's own counted as
// blanks, as unsigned or as signed bytes) is the one it holds.
bool IsTarHeader(const std::array<char, kBlock>& block) {
    const std::optional<std::uint64_t> held = NumberField({block.data() + 148, 8});
    if (!held) return false;
    std::int64_t asUnsigned = 0, asSigned = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
        const char byte = i >= 148 && i < 156 ? ' ' : block[i];
        asUnsigned += static_cast<unsigned char>(byte);
        asSigned += static_cast<signed char>(byte);
    }
    return static_cast<std::int64_t>(*held) == asUnsigned ||
           static_cast<std::int64_t>(*held) == asSigned;
}

bool IsZeroBlock(const std::array<char, kBlock>& block) {
    for (const char byte : block)
        if (byte != '\0') return false;
    return true;
}

// The text of a field up to its first NUL.
std::string FieldText(std::string_view field) {
    return std::string(field.substr(0, field.find('\0')));
}

// Whether libarchive and GNU tar apply a pax record of the key alike, or both leave it.
bool PaxKeyTaken(std::string_view key) {
    static constexpr std::string_view kKeys[] = {"path",
                                                 "linkpath",
                                                 "size",
                                                 "mtime",
                                                 "atime",
                                                 "ctime",
                                                 "uid",
                                                 "gid",
                                                 "uname",
                                                 "gname",
                                                 "comment",
                                                 "charset",
                                                 "hdrcharset",
                                                 "SCHILY.dev",
                                                 "SCHILY.ino",
                                                 "SCHILY.nlink",
                                                 "SCHILY.fflags",
                                                 "LIBARCHIVE.creationtime",
                                                 "LIBARCHIVE.symlinktype"};
    static constexpr std::string_view kPrefixes[] = {"SCHILY.xattr.", "SCHILY.acl.",
                                                     "LIBARCHIVE.xattr."};
    for (const std::string_view taken : kKeys)
        if (key == taken) return true;
    for (const std::string_view prefix : kPrefixes)
        if (key.starts_with(prefix) && key.size() > prefix.size()) return true;
    return false;
}

// What a pax extended header sets for the entry after it.
struct TPaxValues {
    std::optional<std::uint64_t> Size;
    std::optional<std::string> Path;
};

// Reads the records of a pax extended header into `values`; what is wrong with the first that
// is not a whole record "<length> <key>=<value>\n" (the length counting the whole record), has a
// key not taken, or a size that is no plain decimal number; empty when none is.
std::string ReadPaxRecords(std::string_view data, TPaxValues& values) {
    while (!data.empty()) {
        const std::size_t blank = data.find(' ');
        std::uint64_t length = 0;
        if (blank == 0 || blank == std::string_view::npos || blank > 18)
            return "a broken pax record";
        for (const char digit : data.substr(0, blank)) {
            if (digit < '0' || digit > '9') return "a broken pax record";
            length = length * 10 + static_cast<std::uint64_t>(digit - '0');
        }
        if (length <= blank + 1 || length > data.size() || data[length - 1] != '\n')
            return "a broken pax record";
        const std::string_view record = data.substr(blank + 1, length - blank - 2);
        data.remove_prefix(length);
        const std::size_t equals = record.find('=');
        if (equals == 0 || equals == std::string_view::npos) return "a broken pax record";
        const std::string_view key = record.substr(0, equals), value = record.substr(equals + 1);
        if (!PaxKeyTaken(key)) return "the pax record " + std::string(key);
        if (key == "size") {
            std::uint64_t size = 0;
            if (value.empty() || value.size() > 18)
                return "the pax record size=" + std::string(value);
            for (const char digit : value) {
                if (digit < '0' || digit > '9') return "the pax record size=" + std::string(value);
                size = size * 10 + static_cast<std::uint64_t>(digit - '0');
            }
            values.Size = size;
        } else if (key == "path") {
            values.Path = std::string(value);
        }
    }
    return {};
}

// The bytes an entry's data take in the stream: whole blocks.
std::uint64_t Padded(std::uint64_t size) {
    return (size + kBlock - 1) / kBlock * kBlock;
}

// Reads the headers of a tar stream whose first block is a tar header.
TArchiveCheck ReadTarHeaders(TStream& stream, std::array<char, kBlock>& header,
                             const TArchiveReader& reader) {
    const auto failed = [&](TStream::TRead read, std::uint64_t at) -> TArchiveCheck {
        if (read == TStream::TRead::Stopped) return {TArchiveProblem::Stopped, ""};
        if (read == TStream::TRead::Failed) return reader.Unreadable();
        return Refuse("an entry cut short", at);
    };
    TPaxValues pax;
    std::optional<std::string> longName;
    for (;;) {
        const std::uint64_t at = stream.Offset() - kBlock;
        if (IsZeroBlock(header)) return {};  // the end block: neither reads further
        if (!IsTarHeader(header)) return Refuse("a damaged header", at);
        const char type = header[156];
        const std::optional<std::uint64_t> size = NumberField({header.data() + 124, 12});
        if (!size || *size > (std::uint64_t{1} << 62)) return Refuse("a header of no size", at);
        switch (type) {
            case 'g':
                return Refuse("a pax global header", at);
            case 'x':
            case 'L':
            case 'K': {
                if (*size > kLargestHeaderData) return Refuse("a header larger than 1 MiB", at);
                std::vector<char> data(*size);
                if (const auto read = stream.Read(data.data(), *size);
                    read != TStream::TRead::Whole)
                    return failed(read, at);
                if (const auto read = stream.Read(nullptr, Padded(*size) - *size);
                    read != TStream::TRead::Whole)
                    return failed(read, at);
                const std::string_view text(data.data(), data.size());
                if (type == 'x') {
                    if (const std::string problem = ReadPaxRecords(text, pax); !problem.empty())
                        return Refuse(problem + " in the pax header", at);
                } else if (type == 'L') {
                    longName = FieldText(text);
                }
                break;
            }
            case '0':
            case '\0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6': {
                const std::uint64_t dataSize = pax.Size.value_or(*size);
                const std::string name = pax.Path   ? *pax.Path
                                         : longName ? *longName
                                                    : FieldText({header.data(), 100});
                const bool file = (type == '0' || type == '\0') && !name.ends_with('/');
                if (!file && dataSize > 0)
                    return Refuse("data after the header of a folder, link or special file", at);
                if (const auto read = stream.Read(nullptr, Padded(dataSize));
                    read != TStream::TRead::Whole)
                    return failed(read, at);
                pax = {};
                longName.reset();
                break;
            }
            default:
                return Refuse(std::string("a header of type '") + type + "'", at);
        }
        const std::uint64_t next = stream.Offset();
        if (const auto read = stream.Read(header.data(), kBlock); read != TStream::TRead::Whole)
            return read == TStream::TRead::Ended && stream.Offset() == next
                       ? TArchiveCheck{}  // the stream ends after a whole entry
                       : failed(read, next);
    }
}

// Whether libarchive lists the archive as a tar; a refusal when it lists no entry.
TArchiveCheck ListedAsTar(const std::string& archive, bool& tar) {
    TArchiveReader listing;
    if (TArchiveCheck opened = listing.Open(archive); !opened) return opened;
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(listing.get(), &entry);
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return listing.Unreadable();
    tar = (archive_format(listing.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
    return {};
}

}  // namespace

TArchiveCheck CheckTarHeaders(const std::string& archive, TProcessEvents events, const bool& stop) {
    bool listedAsTar = false;
    if (TArchiveCheck listed = ListedAsTar(archive, listedAsTar); !listed) return listed;
    TArchiveReader reader(TArchiveReader::TReading::Stream);
    if (TArchiveCheck opened = reader.Open(archive); !opened) return opened;
    archive_entry* entry = nullptr;
    if (archive_read_next_header(reader.get(), &entry) < ARCHIVE_WARN) return reader.Unreadable();
    TStream stream(reader.get(), events, stop);
    std::array<char, kBlock> header;
    const TStream::TRead first = stream.Read(header.data(), kBlock);
    if (first == TStream::TRead::Stopped) return {TArchiveProblem::Stopped, ""};
    if (first == TStream::TRead::Failed) return reader.Unreadable();
    const bool tar = first == TStream::TRead::Whole && IsTarHeader(header);
    if (tar != listedAsTar)
        return {TArchiveProblem::OtherHeader,
                tar ? "the listing reads another format than the tar an archiver reads"
                    : "the listing reads a tar where an archiver finds none"};
    return tar ? ReadTarHeaders(stream, header, reader) : TArchiveCheck{};
}
