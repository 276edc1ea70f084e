// The seals of the budget folders' tables files, kept in the users-data folder.
#include "store/BudgetSeal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/Database.h"
#include "platform/Folders.h"

namespace fs = std::filesystem;

namespace {

struct TSeals {
    fs::path Folder;                       // the users-data folder's "Seals"; empty: no seals
    std::set<std::string> Trusted;         // by TablesFolderKey
    std::vector<TLogKeptAside> KeptAside;  // logs kept aside since TakeLogsKeptAside
};

TSeals& Seals() {
    static TSeals seals;
    return seals;
}

std::string TablesFile(const std::string& key) {
    return (fs::path(key) / kTablesFileName).string();
}

// The stamp of the folder's tables file, its log and its journal (StampOfFile) as one text;
// "-" for a file that is not there, a link or no regular file, and for a log or journal that is
// empty (one that a reader made holds nothing). Nothing when the tables file itself is no
// regular file: such a folder is never sealed.
std::optional<std::string> Stamp(const std::string& key) {
    std::string stamp;
    for (const std::string suffix : {"", "-wal", "-journal"}) {
        const std::optional<TFileStamp> file = StampOfFile(TablesFile(key) + suffix);
        if (!file && suffix.empty()) return std::nullopt;
        if (!file || (!suffix.empty() && file->Size == 0)) {
            stamp += "-;";
            continue;
        }
        for (const std::int64_t part :
             {file->Device, file->Inode, file->Size, file->ModifiedSeconds,
              file->ModifiedNanoseconds, file->ChangedSeconds, file->ChangedNanoseconds})
            stamp += std::to_string(part) + ",";
        stamp += ";";
    }
    return stamp;
}

// The seal's file: named by the hash of the folder; `ending` tells the folder's other records
// apart.
fs::path SealFile(const std::string& key, const char* ending = "") {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256);
    return Seals().Folder / (hash.toHex().left(32).toStdString() + ending);
}

// The record that this program's connection holds the folder's tables file: which file it
// holds (THeldFiles) in what survives the disk's mounting again under another device number:
// the file number with the size and times that the connection's own last write left, the file
// number of its log, and whether a write of its own is under way. Written in place and made
// durable before the connection writes into the file, ended by a word so that a record cut
// short is no record. It goes when the connection closes holding the file; one left behind
// tells that the program ended with the file open (or that the file was replaced under it), and
// which file the log it left was written for.
fs::path HoldFile(const std::string& key) {
    return SealFile(key, ".held");
}

constexpr char kHeldWord[] = "held";
constexpr char kEndWord[] = "end";

std::string HoldRecord(const THeldFiles& held) {
    const TFileStamp& file = held.File;
    std::string record = kHeldWord;
    for (const std::int64_t part :
         {file.Device, file.Inode, file.Size, file.ModifiedSeconds, file.ModifiedNanoseconds,
          file.ChangedSeconds, file.ChangedNanoseconds, held.Log ? held.Log->Inode : -1,
          std::int64_t{held.Writing}})
        record += " " + std::to_string(part);
    return record + " " + kEndWord + "\n";
}

// The record read back: nothing when there is none, or it is cut short or not of this form.
std::optional<THeldFiles> ReadHoldRecord(const std::string& key) {
    std::ifstream in(HoldFile(key), std::ios::binary);
    std::string word, end;
    std::int64_t logInode = -1, writing = 0;
    THeldFiles held;
    TFileStamp& file = held.File;
    if (!(in >> word >> file.Device >> file.Inode >> file.Size >> file.ModifiedSeconds >>
          file.ModifiedNanoseconds >> file.ChangedSeconds >> file.ChangedNanoseconds >>
          logInode >> writing >> end) ||
        word != kHeldWord || end != kEndWord)
        return std::nullopt;
    if (logInode >= 0) held.Log = TFileStamp{.Inode = logInode};
    held.Writing = writing != 0;
    return held;
}

void WriteHoldRecord(const std::string& key, const THeldFiles& held) {
    MakePrivateFolders(Seals().Folder.string());
    const std::string record = HoldRecord(held);
    const int fd = ::open(HoldFile(key).c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // Not written, the record is missing or cut short: the log is then taken as the file's own.
    if (::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size()))
        ::fsync(fd);
    ::close(fd);
}

// Whether the file at the path is provably not the one the record names: another file number,
// or the same one (a file copied over it in place) with another size or time of the last change
// of its bytes than the connection's own last write left, unless that write was under way. Only
// what a change of the bytes moves is compared: the time of the entry's change moves with its
// mode, owner, extended attributes and names too (a chmod, a backup tool's attributes, a hard
// link made and removed), none of which touches a byte, and a copy of the folder put back in
// place (cp -a) keeps the time of the bytes. The device is not compared either: a disk mounted
// again may get another number.
bool AnotherFile(const THeldFiles& held, const TFileStamp& now) {
    const TFileStamp& was = held.File;
    if (now.Inode != was.Inode) return true;
    return !held.Writing && std::tie(now.Size, now.ModifiedSeconds, now.ModifiedNanoseconds) !=
                                std::tie(was.Size, was.ModifiedSeconds, was.ModifiedNanoseconds);
}

// Keeps aside, under a name that says what it is, a log that SQLite must not read into the
// folder's tables file, so that the file opens without it:
// - when the file is provably another than the one the record names, the log this program left
//   beside that file (and its journal): it may hold pages written for that other file, which
//   SQLite would copy into this one. A log that came with the file now there (another file
//   number than the log the record names) is its own and stays;
// - when the file is the one the record names, a log that is not the one the record names:
//   another program put it in place of this program's log (as a sync tool brings another
//   computer's), and its pages were written for another copy of the file.
// Throws EDatabaseError naming the file when the log cannot be moved.
void KeepAsideLogOfKey(const std::string& key) {
    const std::optional<THeldFiles> held = ReadHoldRecord(key);
    const std::optional<TFileStamp> file = StampOfFile(TablesFile(key));
    if (!held || !file) return;
    const bool another = AnotherFile(*held, *file);
    for (const char* suffix : {"-wal", "-journal"}) {
        const std::string log = TablesFile(key) + suffix;
        const std::optional<TFileStamp> stamp = StampOfFile(log);
        if (!stamp || stamp->Size == 0) continue;
        const bool wal = std::string_view(suffix) == "-wal";
        const bool recorded = !held->Log || stamp->Inode == held->Log->Inode;
        if (another ? wal && !recorded : !wal || recorded) continue;
        const std::string aside = FreeDatedName(
            key,
            std::string(kTablesFileName) + suffix +
                (another ? " of a replaced file, kept aside" : " of another copy, kept aside"),
            "");
        std::error_code error;
        fs::rename(log, aside, error);
        if (error)
            throw EDatabaseError(
                TablesFile(key),
                (another ? "The tables file was replaced while this program had it open, and the "
                           "log beside it ("
                         : "Another program put a log of its own beside the tables file (") +
                    log +
                    "), which may hold what was written for another file, could not be kept "
                    "aside (" +
                    error.message() + ")");
        Seals().KeptAside.push_back({aside, another});
    }
}

void DropSeal(const std::string& key) {
    std::error_code error;
    fs::remove(SealFile(key), error);
}

// Writes the seal of the file as it is now: into a file beside it, renamed over the seal, so
// that a seal is whole or not there. What fails leaves no seal, and the next opening judges.
void WriteSeal(const std::string& key) {
    const fs::path seal = SealFile(key);
    const fs::path part = seal.string() + ".part";
    std::error_code error;
    MakePrivateFolders(Seals().Folder.string());
    const std::optional<std::string> stamp = Stamp(key);
    if (!stamp) {
        DropSeal(key);
        return;
    }
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << key << "\n" << *stamp << "\n";
        if (!out.flush()) {
            fs::remove(part, error);
            DropSeal(key);
            return;
        }
    }
    fs::rename(part, seal, error);
    if (error) {
        fs::remove(part, error);
        DropSeal(key);
    }
}

bool SealMatches(const std::string& key) {
    std::ifstream in(SealFile(key), std::ios::binary);
    std::string folder, stamp;
    return std::getline(in, folder) && std::getline(in, stamp) && folder == key &&
           std::optional<std::string>(stamp) == Stamp(key);
}

void Distrust(const std::string& key) {
    Seals().Trusted.erase(key);
    DropSeal(key);
}

}  // namespace

void SetSealFolder(const std::string& usersData) {
    Seals().Folder = usersData.empty() ? fs::path() : fs::path(usersData) / "Seals";
    SetTablesHooks({
        [](const std::string& key) {
            if (Seals().Folder.empty()) return;
            KeepAsideLogOfKey(key);
            // Until the connection tells what it holds, SQLite may write the file's header.
            if (const std::optional<TFileStamp> file = StampOfFile(TablesFile(key)))
                WriteHoldRecord(key, {*file, StampOfFile(TablesFile(key) + "-wal"), true});
            // A trusted budget's file changed while this program had no connection to it.
            if (Seals().Trusted.contains(key) && !SealMatches(key)) Distrust(key);
        },
        [](const std::string& key, const THeldFiles& held) {
            if (!Seals().Folder.empty()) WriteHoldRecord(key, held);
        },
        [](const std::string& key, bool aloneWrote, bool held) {
            if (Seals().Folder.empty()) return;
            std::error_code error;
            // The record of a replaced file, or of a file whose log was replaced or deleted,
            // stays: the next opening keeps aside the log that is not the file's own.
            if (held) fs::remove(HoldFile(key), error);
            if (!Seals().Trusted.contains(key)) return;
            if (aloneWrote)
                WriteSeal(key);
            else
                Distrust(key);
        },
    });
}

void KeepAsideLogOfAnotherFile(const std::string& folder) {
    if (!Seals().Folder.empty()) KeepAsideLogOfKey(TablesFolderKey(folder));
}

bool BudgetSealHolds(const std::string& folder) {
    return !Seals().Folder.empty() && SealMatches(TablesFolderKey(folder));
}

std::vector<TLogKeptAside> TakeLogsKeptAside() {
    return std::exchange(Seals().KeptAside, {});
}

void TrustBudget(const std::string& folder) {
    if (Seals().Folder.empty()) return;
    const std::string key = TablesFolderKey(folder);
    Seals().Trusted.insert(key);
    WriteSeal(key);
}
