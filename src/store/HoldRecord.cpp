// The record of the tables file and log that this program's connection holds or last closed.
#include "store/HoldRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/Folders.h"
#include "platform/HeldLog.h"

namespace fs = std::filesystem;

namespace {

// The words that open and close the record's line. ReadHoldRecord takes a line only when it starts
// with kHeldWord or kClosedWord and ends with kEndWord, so a line cut off before its last word
// reads as no record.
constexpr char kHeldWord[] = "held";
constexpr char kClosedWord[] = "closed";
constexpr char kEndWord[] = "end";
constexpr char kNone[] = "-";

// Empty bytes are written as kNone so that every field stays a single word and the line splits on
// spaces into a fixed count. For example, the two bytes 0x01 0xAB become "01ab".
std::string Hex(const std::string& bytes) {
    return bytes.empty() ? kNone : QByteArray::fromStdString(bytes).toHex().toStdString();
}

// The bytes of a word in hexadecimal; nothing when it is none, or no such word.
std::optional<std::string> Bytes(const std::string& word) {
    // kNone reads back as present but empty bytes. A word of odd length, or one holding anything
    // other than hex digits, is refused before fromHex, so the whole record then reads as nothing
    // rather than as other bytes.
    if (word == kNone) return std::string();
    if (word.size() % 2 != 0 || !std::ranges::all_of(word, [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return std::nullopt;
    return QByteArray::fromHex(QByteArray::fromStdString(word)).toStdString();
}

// The key goes first so that ReadHoldRecord can refuse a record of another folder. The closed form
// carries only the file header. The held form carries at most two log headers, Logs[0] and
// Logs[1].
std::string RecordText(const std::string& key, const THoldRecord& record) {
    const THeldFiles& held = record.Held;
    std::ostringstream text;
    text << key << "\n";
    if (record.Closed) {
        text << kClosedWord << " " << Hex(held.File) << " " << kEndWord << "\n";
        return text.str();
    }
    // A log index beyond Logs becomes kNone. Bytes reads that back as empty and ReadHoldRecord
    // then skips it, so a Logs of zero, one or two entries comes back as written.
    const auto log = [&](std::size_t i) {
        return i < held.Logs.size() ? Hex(held.Logs[i]) : std::string(kNone);
    };
    text << kHeldWord << " " << Hex(held.File) << " " << int{held.Writing} << " " << held.Mark
         << " " << int{record.Checked} << " " << log(0) << " " << log(1) << " " << kEndWord << "\n";
    return text.str();
}

// O_TRUNC drops what an earlier failed write left in the part file, and O_NOFOLLOW refuses a link
// at its name. A short write or a failed fsync counts as failure, so WriteHoldRecord renames only
// bytes that have reached the disk.
bool WriteWhole(const fs::path& path, const std::string& text) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const bool written =
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    return written;
}

}  // namespace

// Only the first 32 hex digits of the SHA-256 name the file. The key itself is stored inside the
// file, which lets ReadHoldRecord refuse a record of a different folder that shares the name.
fs::path HoldRecordFile(const fs::path& seals, const std::string& key) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256);
    return seals / (hash.toHex().left(32).toStdString() + ".held");
}

std::optional<THoldRecord> ReadHoldRecord(const fs::path& seals, const std::string& key) {
    std::ifstream in(HoldRecordFile(seals, key), std::ios::binary);
    std::string folder, line;
    // The first line must equal the key exactly, and a missing second line gives no record.
    if (!std::getline(in, folder) || folder != key || !std::getline(in, line)) return std::nullopt;
    std::istringstream words(line);
    std::vector<std::string> word{std::istream_iterator<std::string>(words), {}};
    THoldRecord record;
    THeldFiles& held = record.Held;
    if (word.size() == 3 && word[0] == kClosedWord && word[2] == kEndWord) {
        const std::optional<std::string> file = Bytes(word[1]);
        // A closed record must name a file: an empty file header (kNone) makes the record
        // unreadable.
        if (!file || file->empty()) return std::nullopt;
        record.Closed = true;
        held.File = *file;
        return record;
    }
    // The held form has eight words: held, file, writing, mark, checked, log, earlier log, end.
    if (word.size() != 8 || word[0] != kHeldWord || word[7] != kEndWord) return std::nullopt;
    const std::optional<std::string> file = Bytes(word[1]), log = Bytes(word[5]),
                                     earlier = Bytes(word[6]);
    if (!file || !log || !earlier || (word[2] != "0" && word[2] != "1") ||
        (word[4] != "0" && word[4] != "1"))
        return std::nullopt;
    held.File = *file;
    held.Writing = word[2] == "1";
    record.Checked = word[4] == "1";
    // std::stoul throws on a word with no leading number or one too large for unsigned long, and
    // either case gives no record.
    try {
        held.Mark = static_cast<std::uint32_t>(std::stoul(word[3]));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Empty log headers are skipped and the order log, then earlier log, is kept.
    for (const std::string* each : {&*log, &*earlier})
        if (!each->empty()) held.Logs.push_back(*each);
    return record;
}

void WriteHoldRecord(const fs::path& seals, const std::string& key, const THoldRecord& record) {
    std::error_code error;
    // The seals' folder is made first so the part file can be created in it.
    MakePrivateFolders(seals.string());
    const fs::path path = HoldRecordFile(seals, key);
    const fs::path part = path.string() + kPartEnding;
    if (!WriteWhole(part, RecordText(key, record))) {
        fs::remove(part, error);
        return;
    }
    // If the rename fails, the part file is removed and the old record stays in place.
    fs::rename(part, path, error);
    if (error) fs::remove(part, error);
}

void DropRecordsOfGoneFolders(const fs::path& seals) {
    std::error_code error;
    // An error while listing the folder ends the loop silently, and the records not yet reached
    // stay.
    for (fs::directory_iterator entry(seals, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() != ".held") continue;
        std::ifstream in(entry->path(), std::ios::binary);
        std::string folder;
        if (!std::getline(in, folder)) continue;
        // Only where the folder's own folder is there: a disk not mounted now keeps its records.
        std::error_code missing;
        // symlink_status does not follow a link, so even a dangling link at the tables file's name
        // keeps the record. The record is removed only when nothing is there and the folder around
        // the budget's folder exists.
        const fs::path tables = fs::path(folder) / kTablesFileName;
        if (!fs::exists(fs::symlink_status(tables, missing)) &&
            fs::is_directory(fs::path(folder).parent_path(), missing))
            fs::remove(entry->path(), missing);
    }
}

bool RecordedFile(const THeldFiles& held, const std::string& fileHeader) {
    if (fileHeader.empty()) return false;
    if (fileHeader == held.File) return true;
    const std::uint32_t mark = MarkOf(fileHeader);
    // Beyond an exact header match, a file counts only while a write was under way, when its mark
    // is that of the recorded file or a non-zero held.Mark. A held.Mark of 0 matches nothing.
    return held.Writing && (mark == MarkOf(held.File) || (held.Mark != 0 && mark == held.Mark));
}

bool RecordedLog(const THeldFiles& held, const std::string& logHeader) {
    // A log matches only by equal bytes to one of the recorded headers, and an empty header never
    // matches.
    return !logHeader.empty() && std::ranges::find(held.Logs, logHeader) != held.Logs.end();
}
