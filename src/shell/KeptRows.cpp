// A budget of the list made of rows that the program kept beside a budget's tables file.
#include "shell/KeptRows.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "exchange/Uimportcheck.h"
#include "platform/Database.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/TableDef.h"
#include "shell/Ulanguage.h"
#include "store/BudgetSeal.h"
#include "store/FileEffects.h"
#include "store/SetGate.h"
#include "store/U_fileoperation.h"

namespace fs = std::filesystem;

namespace {

// The temporary folder's name: kTemporaryStem, the date and time, kTemporaryEnd.
constexpr char kTemporaryStem[] = ".kept rows";
constexpr char kTemporaryEnd[] = ".part";

// The budget's own files beside its tables, each a copy of its bytes (a second name would show a
// change made through one budget in the other): the folders and regular files that a budget's
// archive holds; its tables file with its log and the files kept beside them, everything else
// that is no entry of a budget, links, pipes and the like left out.
void CopyBudgetFiles(const fs::path& budget, const fs::path& to) {
    const TTreeCopy copied = CopyFolderTree(
        budget, to, TCopyFailure::Stops,
        [&budget](const fs::path& from, const fs::path& into, std::error_code& error) {
            error.clear();
            const std::string key = from.lexically_relative(budget).generic_string();
            const fs::file_status status = fs::symlink_status(from, error);
            if (error) return false;
            const bool folder = fs::is_directory(status);
            if ((!folder && !fs::is_regular_file(status)) || key.starts_with(kTablesFileName) ||
                !BudgetArchiveHolds(key, folder))
                return true;  // left out
            if (folder) {
                const int made = MakePrivateFolder(into.string());
                if (made != 0 && made != EEXIST)
                    error = std::error_code(made, std::generic_category());
                return made == 0 || made == EEXIST;
            }
            error = CopyFileWhole(from.string(), into.string());
            return !error;
        });
    if (!copied.Failed.empty())
        throw EKeptRowsRefused("The file " + copied.Failed.string() +
                               " of the budget could not be copied (" + copied.Error.message() +
                               ").");
}

void CopyInto(const std::string& from, const std::string& to) {
    if (const std::error_code error = CopyFileWhole(from, to))
        throw EKeptRowsRefused("The file " + from + " could not be copied (" + error.message() +
                               ").");
}

std::uint32_t BigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

// SQLite's checksum of a log's header and frames, carried on in `sum`: the bytes as pairs of
// 32-bit words of the order the log's magic number names.
void LogChecksum(bool bigEndianWords, const unsigned char* bytes, std::size_t count,
                 std::array<std::uint32_t, 2>& sum) {
    const auto word = [&](std::size_t at) {
        const unsigned char* w = bytes + at;
        return bigEndianWords ? BigEndian32(w)
                              : std::uint32_t{w[3]} << 24 | std::uint32_t{w[2]} << 16 |
                                    std::uint32_t{w[1]} << 8 | std::uint32_t{w[0]};
    };
    for (std::size_t at = 0; at + 8 <= count; at += 8) {
        sum[0] += word(at) + sum[1];
        sum[1] += word(at + 4) + sum[0];
    }
}

// The size in pages of the tables file after the last commit that the log holds whole (frames
// of its salts whose checksums hold, as SQLite reads them), or 0 when it holds none.
std::uint32_t LoggedPages(const std::string& log) {
    std::ifstream in(log, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    constexpr std::size_t kHeader = 32, kFrameHeader = 24;
    if (bytes.size() < kHeader || (BigEndian32(&bytes[0]) & ~1u) != 0x377f0682u) return 0;
    const bool bigEndianWords = (BigEndian32(&bytes[0]) & 1u) != 0;
    const std::uint32_t pageSize = BigEndian32(&bytes[8]);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return 0;
    std::array<std::uint32_t, 2> sum{0, 0};
    LogChecksum(bigEndianWords, bytes.data(), 24, sum);
    if (sum[0] != BigEndian32(&bytes[24]) || sum[1] != BigEndian32(&bytes[28])) return 0;
    std::uint32_t pages = 0;
    for (std::size_t at = kHeader; at + kFrameHeader + pageSize <= bytes.size();
         at += kFrameHeader + pageSize) {
        const unsigned char* frame = &bytes[at];
        if (std::memcmp(frame + 8, &bytes[16], 8) != 0) break;  // the salts of an older log
        LogChecksum(bigEndianWords, frame, 8, sum);
        LogChecksum(bigEndianWords, frame + kFrameHeader, pageSize, sum);
        if (sum[0] != BigEndian32(frame + 16) || sum[1] != BigEndian32(frame + 20)) break;
        if (const std::uint32_t committed = BigEndian32(frame + 4); committed != 0)
            pages = committed;
    }
    return pages;
}

// A query's one value, or SQLite's error.
std::string ValueOf(sqlite3* db, const char* sql) {
    sqlite3_stmt* query = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    else
        value = sqlite3_errmsg(db);
    sqlite3_finalize(query);
    return value;
}

// Opens the tables file beside its log (if any), which SQLite replays into it, checks the
// result whole, and writes the log into the file, so that no log is left. A log written for
// another file may leave a file that SQLite's integrity check passes: its frames stand on pages
// that the file's tree never reaches. So the file the log leaves must end where the log's last
// commit says it ends, which a log of another file seldom does.
void ReplayAndCheck(const std::string& tables) {
    std::error_code error;
    const bool logged = fs::exists(tables + "-wal", error);
    const std::uint32_t loggedPages = logged ? LoggedPages(tables + "-wal") : 0;
    if (logged && loggedPages == 0) throw EKeptRowsRefused("The log holds no change whole.");
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(tables.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
    if (opened != SQLITE_OK)
        throw EKeptRowsRefused("The file cannot be opened as a tables file (" +
                               std::string(sqlite3_errmsg(raw)) + ").");
    try {
        ApplyDefensiveSettings(raw);
    } catch (const EDatabaseError& error) {
        throw EKeptRowsRefused(error.what());
    }
    const std::string verdict = ValueOf(raw, "PRAGMA integrity_check");
    if (logged && verdict == "ok" &&
        ValueOf(raw, "PRAGMA page_count") != std::to_string(loggedPages))
        throw EKeptRowsRefused(
            "The log was written for another tables file than this budget's: its last change "
            "leaves a file of " +
            std::to_string(loggedPages) + " pages, and read into this one it leaves " +
            ValueOf(raw, "PRAGMA page_count") + ".");
    if (verdict != "ok")
        throw EKeptRowsRefused(
            "Its rows do not make a sound tables file (SQLite's integrity check: " + verdict +
            "); a log replayed onto another file than the one it was written for gives such a "
            "file.");
    if (sqlite3_exec(raw, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        throw EKeptRowsRefused("Its rows could not be written into the tables file (" +
                               std::string(sqlite3_errmsg(raw)) + ").");
}

// Renames the made folder to the first free one of the names, never over anything.
std::string TakeName(const fs::path& made, const fs::path& parent, const std::string& name) {
    for (int n = 1;; ++n) {
        const fs::path folder = parent / (n == 1 ? name : name + " (" + std::to_string(n) + ")");
        const std::error_code error = MoveWithoutReplacing(made.string(), folder.string());
        if (!error) return folder.string();
        if (error != std::errc::file_exists && error != std::errc::directory_not_empty)
            throw EKeptRowsRefused("The folder " + folder.string() + " could not be made (" +
                                   error.message() + ").");
    }
}

// The temporary folder, made here (never one that stood at its name), and removed with what is
// in it unless it was given its name.
class TMadeFolder {
public:
    explicit TMadeFolder(const fs::path& parent) {
        for (;;) {
            path_ = FreeDatedName(parent.string(), kTemporaryStem, kTemporaryEnd);
            const int error = MakePrivateFolder(path_.string());
            if (error == 0) return;
            if (error != EEXIST)
                throw EKeptRowsRefused("No folder can be made in " + parent.string() + " (" +
                                       std::strerror(error) + ").");
        }
    }
    ~TMadeFolder() {
        if (!path_.empty()) ShellDeleteFolder(path_.string(), true, false);
    }
    TMadeFolder(const TMadeFolder&) = delete;
    TMadeFolder& operator=(const TMadeFolder&) = delete;

    const fs::path& Path() const { return path_; }
    void Named() { path_.clear(); }

private:
    fs::path path_;
};

}  // namespace

TKeptKind KeptKindOf(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    if (name.starts_with("tables saved when replaced ") && name.ends_with(".sqlite"))
        return TKeptKind::SavedCopy;
    if (name.starts_with(std::string(kTablesFileName) + "-wal of ") &&
        name.find(", kept aside ") != std::string::npos)
        return TKeptKind::KeptLog;
    return TKeptKind::None;
}

std::string MakeBudgetOfKeptRows(const std::string& kept, const std::string& parent,
                                 const std::string& folderName, const std::string& name,
                                 const std::string& descript, const std::string& langPath) {
    const TKeptKind kind = KeptKindOf(kept);
    std::error_code error;
    if (kind == TKeptKind::None || !fs::is_regular_file(fs::symlink_status(kept, error)))
        throw EKeptRowsRefused("The file " + kept +
                               " is no copy that Vemly saved, nor a log it kept aside.");
    const fs::path budget = fs::path(kept).parent_path();
    TMadeFolder made(parent);
    CopyBudgetFiles(budget, made.Path());
    const std::string tables = (made.Path() / kTablesFileName).string();
    if (kind == TKeptKind::SavedCopy) {
        CopyInto(kept, tables);
    } else {
        // A log kept aside with the file it came with is read into a copy of that file.
        const std::string pair = KeptFileOfLog(kept);
        CopyInto(fs::is_regular_file(fs::symlink_status(pair, error))
                     ? pair
                     : (budget / kTablesFileName).string(),
                 tables);
        CopyInto(kept, tables + "-wal");
    }
    ReplayAndCheck(tables);
    try {
        TIniFile description((made.Path() / "VLBudget.ini").string());
        description.WriteString("VLBudget", "Name", name);
        description.WriteString("VLBudget", "Descript", descript);
        TFileWorkFound fileWork;
        JudgeBudgetFolder(made.Path().string(), langPath, nullptr, &fileWork);
    } catch (const EBudgetRefused& refused) {
        // The reason alone: the folder it names is the temporary one, which goes.
        const TSetFaultText reason = SetFaultText(refused.Verdict().Fault);
        const std::string& detail = refused.Verdict().Detail;
        throw EKeptRowsRefused(
            TLangFile(langPath + "Main.lng").Read("Main", reason.Key, reason.Text) +
            (detail.empty() ? "" : "\n" + detail));
    } catch (const std::runtime_error& refused) {  // the tables file or VLBudget.ini
        throw EKeptRowsRefused(refused.what());
    }
    std::string folder = TakeName(made.Path(), parent, folderName);
    made.Named();
    return folder;
}

void RemoveLeftKeptRows(const std::string& parent) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(parent, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(std::string(kTemporaryStem) + " ") || !name.ends_with(kTemporaryEnd))
            continue;
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
            status.st_uid == ::getuid())
            ShellDeleteFolder(entry.path().string(), true, false);
    }
}
