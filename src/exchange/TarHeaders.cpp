// The headers of an archive's tar stream read as the archiver reads them.
#include "exchange/TarHeaders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint64_t kBlock = 512;
// The largest pax extended header and long name taken.
constexpr std::uint64_t kLargestHeaderData = 1 << 20;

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

}  // namespace

void TTarHeaders::Take(const char* bytes, std::size_t size) {
    while (size > 0 && state_ != TState::Done) {
        std::size_t used = 0;
        switch (state_) {
            case TState::Header:
                used = std::min(size, header_.size() - filled_);
                std::copy(bytes, bytes + used, header_.begin() + static_cast<long>(filled_));
                filled_ += used;
                break;
            case TState::HeaderData:
                used = static_cast<std::size_t>(std::min<std::uint64_t>(size, wanted_));
                data_.insert(data_.end(), bytes, bytes + used);
                wanted_ -= used;
                break;
            case TState::Skip:
                used = static_cast<std::size_t>(std::min<std::uint64_t>(size, skipped_));
                skipped_ -= used;
                break;
            case TState::Done:
                return;
        }
        bytes += used;
        size -= used;
        offset_ += used;
        if (state_ == TState::Header && filled_ == header_.size()) {
            filled_ = 0;
            TakeHeader();
        } else if (state_ == TState::HeaderData && wanted_ == 0) {
            TakeHeaderData();
        } else if (state_ == TState::Skip && skipped_ == 0) {
            state_ = TState::Header;
        }
    }
}

void TTarHeaders::Refuse(const std::string& what, std::uint64_t at) {
    refusal_ = {TArchiveProblem::OtherHeader, what + " at byte " + std::to_string(at)};
    state_ = TState::Done;
}

void TTarHeaders::SkipThenHeader(std::uint64_t bytes) {
    skipped_ = bytes;
    state_ = bytes > 0 ? TState::Skip : TState::Header;
}

void TTarHeaders::TakeHeader() {
    const std::uint64_t at = offset_ - kBlock;
    entryAt_ = at;
    if (!tar_) tar_ = IsTarHeader(header_);
    // Another format, or the end block: neither reads further.
    if (!*tar_ || IsZeroBlock(header_)) {
        state_ = TState::Done;
        return;
    }
    if (!IsTarHeader(header_)) return Refuse("a damaged header", at);
    const char type = header_[156];
    const std::optional<std::uint64_t> size = NumberField({header_.data() + 124, 12});
    if (!size || *size > (std::uint64_t{1} << 62)) return Refuse("a header of no size", at);
    switch (type) {
        case 'g':
            return Refuse("a pax global header", at);
        case 'x':
        case 'L':
        case 'K':
            if (*size > kLargestHeaderData) return Refuse("a header larger than 1 MiB", at);
            dataType_ = type;
            data_.clear();
            data_.reserve(static_cast<std::size_t>(*size));
            wanted_ = *size;
            state_ = TState::HeaderData;
            if (wanted_ == 0) TakeHeaderData();
            return;
        case '0':
        case '\0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6': {
            const std::uint64_t dataSize = pax_.Size.value_or(*size);
            const std::string name = pax_.Path    ? *pax_.Path
                                     : longName_ ? *longName_
                                                 : FieldText({header_.data(), 100});
            const bool file = (type == '0' || type == '\0') && !name.ends_with('/');
            if (!file && dataSize > 0)
                return Refuse("data after the header of a folder, link or special file", at);
            pax_ = {};
            longName_.reset();
            return SkipThenHeader(Padded(dataSize));
        }
        default:
            return Refuse(std::string("a header of type '") + type + "'", at);
    }
}

void TTarHeaders::TakeHeaderData() {
    const std::string_view text(data_.data(), data_.size());
    if (dataType_ == 'x') {
        if (const std::string problem = ReadPaxRecords(text, pax_); !problem.empty())
            return Refuse(problem + " in the pax header", entryAt_);
    } else if (dataType_ == 'L') {
        longName_ = FieldText(text);
    }
    SkipThenHeader(Padded(data_.size()) - data_.size());
}

TArchiveCheck TTarHeaders::Verdict(bool listedAsTar) const {
    const bool tar = tar_.value_or(false);
    if (tar != listedAsTar)
        return {TArchiveProblem::OtherHeader,
                tar ? "the listing reads another format than the tar an archiver reads"
                    : "the listing reads a tar where an archiver finds none"};
    if (!tar || state_ == TState::Done) return refusal_;
    // The stream ends after a whole entry, or within one.
    if (state_ == TState::Header && filled_ == 0) return {};
    return {TArchiveProblem::OtherHeader,
            "an entry cut short at byte " +
                std::to_string(state_ == TState::Header ? offset_ - filled_ : entryAt_)};
}
