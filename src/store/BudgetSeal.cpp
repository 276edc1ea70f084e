// The seals of the budget folders' tables files, kept in the users-data folder.
#include "store/BudgetSeal.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <filesystem>
#include <fstream>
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

// The stamp of the folder's tables file, its log and its journal: for each, its device, file
// number, size and the times of the last change of its bytes and of its entry; "-" for a log or
// journal that is not there or empty (one that a reader made holds nothing).
std::string Stamp(const std::string& key) {
    std::string stamp;
    for (const std::string suffix : {"", "-wal", "-journal"}) {
        const std::string file = (fs::path(key) / kTablesFileName).string() + suffix;
        struct stat status {};
        if (lstat(file.c_str(), &status) != 0 || (!suffix.empty() && status.st_size == 0)) {
            stamp += "-;";
            continue;
        }
        for (const long long part :
             {static_cast<long long>(status.st_dev), static_cast<long long>(status.st_ino),
              static_cast<long long>(status.st_size), static_cast<long long>(status.st_mtim.tv_sec),
              static_cast<long long>(status.st_mtim.tv_nsec),
              static_cast<long long>(status.st_ctim.tv_sec),
              static_cast<long long>(status.st_ctim.tv_nsec)})
            stamp += std::to_string(part) + ",";
        stamp += ";";
    }
    return stamp;
}

// The seal's file: named by the hash of the folder.
fs::path SealFile(const std::string& key) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256);
    return Seals().Folder / hash.toHex().left(32).toStdString();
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
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << key << "\n" << Stamp(key) << "\n";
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
           stamp == Stamp(key);
}

void Distrust(const std::string& key) {
    Seals().Trusted.erase(key);
    DropSeal(key);
}

}  // namespace

void SetSealFolder(const std::string& usersData) {
    Seals().Folder = usersData.empty() ? fs::path() : fs::path(usersData) / "Seals";
    SetTablesHooks({
        // A trusted budget's file changed while this program had no connection to it.
        [](const std::string& key) {
            if (Seals().Trusted.contains(key) && !SealMatches(key)) Distrust(key);
        },
        [](const std::string& key, bool othersWrote) {
            if (!Seals().Trusted.contains(key)) return;
            if (othersWrote)
                Distrust(key);
            else
                WriteSeal(key);
        },
    });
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
