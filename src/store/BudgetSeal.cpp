// The seals of the budget folders' tables files, kept in the users-data folder.
#include "store/BudgetSeal.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "platform/Database.h"

namespace fs = std::filesystem;

namespace {

struct TSeals {
    fs::path Folder;                // the users-data folder's "Seals"; empty: no seals
    std::set<std::string> Trusted;  // by TablesFolderKey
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
// opened (device and file number). It goes when the connection closes; one left behind tells
// that the program ended with the file open, and which file the log it left was written for.
fs::path HoldFile(const std::string& key) {
    return SealFile(key, ".held");
}

std::string Identity(const TFileStamp& file) {
    return std::to_string(file.Device) + "," + std::to_string(file.Inode);
}

// RefuseLogOfAnotherFile of the folder that the key (TablesFolderKey) names.
void RefuseLogOfKey(const std::string& key) {
    std::ifstream record(HoldFile(key), std::ios::binary);
    std::string held;
    const std::optional<TFileStamp> file = StampOfFile(TablesFile(key));
    if (!std::getline(record, held) || !file || held == Identity(*file)) return;
    for (const char* suffix : {"-wal", "-journal"}) {
        const std::string log = TablesFile(key) + suffix;
        std::error_code error;
        if (fs::exists(log, error) && fs::file_size(log, error) > 0 && !error)
            throw EDatabaseError(
                TablesFile(key),
                "The tables file was replaced while this program had it open, and the log "
                "beside it (" +
                    log +
                    ") may hold what was written for the file it replaced; "
                    "the file is not opened with that log, which has to be moved away first");
    }
}

void Hold(const std::string& key) {
    const std::optional<TFileStamp> file = StampOfFile(TablesFile(key));
    std::error_code error;
    fs::create_directories(Seals().Folder, error);
    std::ofstream(HoldFile(key), std::ios::binary | std::ios::trunc)
        << (file ? Identity(*file) : std::string("-")) << "\n";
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
    fs::create_directories(Seals().Folder, error);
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
            RefuseLogOfKey(key);
            Hold(key);
            // A trusted budget's file changed while this program had no connection to it.
            if (Seals().Trusted.contains(key) && !SealMatches(key)) Distrust(key);
        },
        [](const std::string& key, bool aloneWrote) {
            if (Seals().Folder.empty()) return;
            std::error_code error;
            fs::remove(HoldFile(key), error);
            if (!Seals().Trusted.contains(key)) return;
            if (aloneWrote)
                WriteSeal(key);
            else
                Distrust(key);
        },
    });
}

void RefuseLogOfAnotherFile(const std::string& folder) {
    if (!Seals().Folder.empty()) RefuseLogOfKey(TablesFolderKey(folder));
}

bool BudgetSealHolds(const std::string& folder) {
    return !Seals().Folder.empty() && SealMatches(TablesFolderKey(folder));
}

void TrustBudget(const std::string& folder) {
    if (Seals().Folder.empty()) return;
    const std::string key = TablesFolderKey(folder);
    Seals().Trusted.insert(key);
    WriteSeal(key);
}
