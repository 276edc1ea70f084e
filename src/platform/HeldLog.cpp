// What a connection holds of its tables file and log, known by their bytes: the marks of its
// writes, the record it gives the store, its checkpoints, the write-back of a log taken from under
// it, the copy of what it holds once its file was replaced; and the whole check of a file.
#include "platform/HeldLog.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <random>
#include <regex>
#include <utility>
#include <vector>

#include "platform/Database.h"
#include "platform/DatabaseHooks.h"
#include "platform/LogWrites.h"

namespace fs = std::filesystem;

namespace {

// The size of the log, in pages, at which a commit copies it into the file: 16 MiB. Each copy
// syncs the log and the file, and a journal step writes about ten pages, so at SQLite's usual
// 1000 pages the copies' syncs were a seventh of what a step costs.
constexpr int kCheckpointFrames = 4000;
// Where the header keeps the user version, which this program's connections use as their mark.
constexpr std::size_t kMarkAt = 60;
// How much of a log is copied at a time when it is put back.
constexpr int kCopyChunk = 64 * 1024;
// How many of SQLite's operations a check runs between two questions whether to stop.
constexpr int kOperationsBetweenLooks = 1000;

std::uint32_t BigEndian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Reads the first bytes of a file through SQLite's file layer (`flags` say which of its files it
// is), never through a descriptor of ours: the system keeps one set of record locks per process
// and file, and closing any descriptor of the file ends them all. A read of our own beside a
// connection that holds the file would drop that connection's locks, and another process's close
// could then copy its log into the file and remove it. SQLite keeps its descriptor open while a
// lock of the file lasts.
std::string ReadStart(const std::string& file, int count) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs == nullptr) return {};
    sqlite3_filename name = sqlite3_create_filename(file.c_str(), "", "", 0, nullptr);
    if (name == nullptr) return {};
    std::vector<std::byte> handle(static_cast<std::size_t>(vfs->szOsFile));
    auto* opened = reinterpret_cast<sqlite3_file*>(handle.data());
    std::string bytes(static_cast<std::size_t>(count), '\0');
    int flags = 0;
    bool read = vfs->xOpen(vfs, name, opened,
                           SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW,
                           &flags) == SQLITE_OK;
    if (opened->pMethods != nullptr) {
        read = read && opened->pMethods->xRead(opened, bytes.data(), count, 0) == SQLITE_OK;
        opened->pMethods->xClose(opened);
    }
    sqlite3_free_filename(name);
    return read ? bytes : std::string();
}

// The first `count` bytes of the file SQLite holds open, read through its own descriptor (and so
// through the layer that gathers the log's writes, which sends what it holds first).
std::string ReadHeld(sqlite3_file* file, int count) {
    sqlite3_int64 size = 0;
    std::string bytes(static_cast<std::size_t>(count), '\0');
    if (file == nullptr || file->pMethods == nullptr ||
        file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < count ||
        file->pMethods->xRead(file, bytes.data(), count, 0) != SQLITE_OK)
        return {};
    return bytes;
}

sqlite3_file* HeldFile(sqlite3* db, int which) {
    sqlite3_file* file = nullptr;
    return sqlite3_file_control(db, "main", which, &file) == SQLITE_OK ? file : nullptr;
}

bool Fsynced(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return synced;
}

// Copies the bytes of the log SQLite holds into a new file of the folder, made here (O_EXCL) at
// a free name, and makes it durable; its path, or empty when it could not be written whole (the
// part made is then removed).
std::string CopyHeldLog(sqlite3_file* log, const std::string& folder) {
    sqlite3_int64 size = 0;
    if (log == nullptr || log->pMethods == nullptr ||
        log->pMethods->xFileSize(log, &size) != SQLITE_OK)
        return {};
    std::string part;
    int fd = -1;
    while (fd < 0) {
        part = FreeDatedName(folder, kLogWrittenBackStem, kPartEnding);
        fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return {};
    }
    std::vector<char> chunk(kCopyChunk);
    bool copied = true;
    for (sqlite3_int64 at = 0; copied && at < size; at += kCopyChunk) {
        const int amount = static_cast<int>(std::min<sqlite3_int64>(kCopyChunk, size - at));
        copied = log->pMethods->xRead(log, chunk.data(), amount, at) == SQLITE_OK &&
                 ::pwrite(fd, chunk.data(), static_cast<std::size_t>(amount), at) == amount;
    }
    copied = copied && ::fsync(fd) == 0;
    ::close(fd);
    if (!copied) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return {};
    }
    return part;
}

// Whether every finding of SQLite's integrity check is of an index that lacks rows of its table,
// holds rows it has not, or holds a unique key twice: damage that rebuilding the indexes mends.
bool IndexesAlone(const std::vector<std::string>& findings) {
    static const std::regex kOfIndex(
        "row [0-9]+ missing from index .+|wrong # of entries in index .+|"
        "non-unique entry in index .+");
    return std::ranges::all_of(
        findings, [](const std::string& line) { return std::regex_match(line, kOfIndex); });
}

}  // namespace

TStopQuestion::TStopQuestion(sqlite3* db, std::function<bool()> stopAsked)
    : db_(db), stopAsked_(std::move(stopAsked)) {
    if (!stopAsked_) return;
    stopped_ = stopAsked_();
    sqlite3_progress_handler(db_, kOperationsBetweenLooks, &TStopQuestion::Ask, this);
}

TStopQuestion::~TStopQuestion() {
    if (stopAsked_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

int TStopQuestion::Ask(void* self) {
    auto& question = *static_cast<TStopQuestion*>(self);
    question.stopped_ = question.stopped_ || question.stopAsked_();
    return question.stopped_ ? 1 : 0;
}

std::vector<std::string> IntegrityFindings(sqlite3* db, const std::string& file) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &raw, nullptr) != SQLITE_OK)
        throw EDatabaseError(
            file, std::string("Cannot check the tables file (") + sqlite3_errmsg(db) + ")");
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> query(raw, &sqlite3_finalize);
    std::vector<std::string> findings;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        const std::string line = text != nullptr ? text : "";
        if (line != "ok") findings.push_back(line);
    }
    if (rc != SQLITE_DONE)
        findings.push_back(sqlite3_errmsg(db));  // a file too damaged to be walked through
    return findings;
}

std::string FileHeaderOf(const std::string& file) {
    const std::optional<TFileStamp> stamp = StampOfFile(file);
    if (!stamp || stamp->Size < kFileHeaderBytes) return {};
    return ReadStart(file, kFileHeaderBytes);
}

std::string LogHeaderOf(const std::string& log) {
    // No lock of SQLite's lies on a log (its locks are the file's and the index's), so a
    // descriptor of our own drops none; O_NONBLOCK for what may have come to stand there since.
    const std::optional<TFileStamp> stamp = StampOfFile(log);
    if (!stamp || stamp->Size < kLogHeaderBytes) return {};
    const int fd = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    std::string header(kLogHeaderBytes, '\0');
    const bool read = ::pread(fd, header.data(), header.size(), 0) == kLogHeaderBytes;
    ::close(fd);
    return read ? header : std::string();
}

bool HeldByAConnection(const std::string& file) {
    // SQLite's shared lock: a read lock on the bytes it keeps for them, after its pending and
    // reserved bytes.
    constexpr off_t kSharedFirst = 0x40000000 + 2;
    constexpr off_t kSharedSize = 510;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kSharedFirst;
    lock.l_len = kSharedSize;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

bool IsLogHeader(const std::string& header) {
    constexpr std::uint32_t kMagic = 0x377f0682;  // the low bit: big-endian checksums
    constexpr std::uint32_t kVersion = 3007000;
    if (header.size() != kLogHeaderBytes) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    const std::uint32_t magic = BigEndian(bytes);
    const std::uint32_t pageSize = BigEndian(bytes + 8);
    if ((magic & ~1u) != kMagic || BigEndian(bytes + 4) != kVersion || pageSize < 512 ||
        pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return false;
    // SQLite's checksum of the header's first 24 bytes, taken as words in the order the magic
    // number says, two sums each adding the other.
    const bool bigEndian = (magic & 1u) != 0;
    std::uint32_t first = 0, second = 0;
    for (std::size_t at = 0; at < 24; at += 8) {
        const auto word = [&](std::size_t from) {
            const unsigned char* w = bytes + from;
            return bigEndian ? BigEndian(w)
                             : (std::uint32_t{w[3]} << 24) | (std::uint32_t{w[2]} << 16) |
                                   (std::uint32_t{w[1]} << 8) | std::uint32_t{w[0]};
        };
        first += word(at) + second;
        second += word(at + 4) + first;
    }
    return BigEndian(bytes + 24) == first && BigEndian(bytes + 28) == second;
}

std::optional<TJournalStart> JournalStartOf(const std::string& journal) {
    const std::optional<TFileStamp> stamp = StampOfFile(journal);
    if (!stamp || stamp->Size == 0) return std::nullopt;
    const int fd = ::open(journal.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // The header: the magic number (8 bytes), the count of pages, a random number, the file's
    // size in pages, the sector size and the page size; the first saved page follows one sector
    // in, after its page number.
    std::array<unsigned char, 28> header{};
    TJournalStart start;
    if (::pread(fd, header.data(), header.size(), 0) >= 1) start.Hot = header[0] != 0;
    const std::uint32_t sector = BigEndian(header.data() + 20),
                        page = BigEndian(header.data() + 24);
    const auto valid = [](std::uint32_t size) {
        return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
    };
    if (valid(sector) && valid(page) && stamp->Size >= std::int64_t{sector} + 4 + page) {
        start.HoldsAPage = true;
        std::array<unsigned char, 4> number{};
        std::string bytes(kFileHeaderBytes, '\0');
        if (::pread(fd, number.data(), number.size(), sector) == 4 &&
            BigEndian(number.data()) == 1 &&
            ::pread(fd, bytes.data(), bytes.size(), sector + 4) == kFileHeaderBytes)
            start.FileHeader = bytes;
    }
    ::close(fd);
    return start;
}

bool LogHoldsFrames(const std::string& log) {
    const std::optional<TFileStamp> stamp = StampOfFile(log);
    return stamp && stamp->Size > kLogHeaderBytes;
}

std::uint32_t MarkOf(const std::string& fileHeader) {
    if (fileHeader.size() < kMarkAt + 4) return 0;
    return BigEndian(reinterpret_cast<const unsigned char*>(fileHeader.data()) + kMarkAt);
}

std::string KeepAside(const std::string& entry, const std::string& why, std::error_code& error) {
    const fs::path path(entry);
    const std::string folder = path.parent_path().string();
    const std::string stem = path.filename().string() + " " + why + ", kept aside";
    for (;;) {
        const std::string aside = FreeDatedName(folder, stem, "");
        if (renameat2(AT_FDCWD, entry.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            error.clear();
            return aside;
        }
        if (errno != EEXIST) {
            error = std::error_code(errno, std::generic_category());
            return {};
        }
    }
}

TWholeCheck CheckWholeFile(const std::string& file,
                           const std::function<void(const std::string& header)>& logBegunAnew,
                           const std::function<bool()>& stopAsked) {
    CheckTablesFile(file);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(
        file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
        LogWritesVfs(sqlite3_vfs_find(nullptr))->zName);
    const auto close = [](sqlite3* db) {
        WatchLogHeaders(sqlite3_db_filename(db, "main"), nullptr);
        sqlite3_close_v2(db);
    };
    const std::unique_ptr<sqlite3, decltype(close)> db(raw, close);
    if (rc == SQLITE_OK && logBegunAnew)
        WatchLogHeaders(sqlite3_db_filename(raw, "main"), logBegunAnew);
    if (rc != SQLITE_OK)
        throw EDatabaseError(file, std::string("Cannot open the tables file (") +
                                       (raw != nullptr ? sqlite3_errmsg(raw) : "out of memory") +
                                       ")");
    // The log stays where it is, the file's own: the opening that follows reads it in.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ApplyDefensiveSettings(raw);
    sqlite3_busy_timeout(raw, 5000);
    auto look = std::make_unique<TStopQuestion>(raw, stopAsked);
    // What was begun and not committed is rolled back, never interrupted itself.
    const auto ended = [&](TWholeCheck check) {
        const bool stopped = look->Stopped();
        look.reset();
        if (sqlite3_get_autocommit(raw) == 0)
            sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        return stopped ? TWholeCheck{TWholeState::Stopped, ""} : check;
    };
    if (look->Stopped()) return ended({});
    const std::vector<std::string> findings = IntegrityFindings(raw, file);
    if (findings.empty() || look->Stopped()) return ended({});
    if (!IndexesAlone(findings)) return ended({TWholeState::Damaged, findings.front()});
    // Rebuilt and checked again in one transaction: committed only when the file is then sound.
    const bool begun =
        sqlite3_exec(raw, "BEGIN IMMEDIATE; REINDEX", nullptr, nullptr, nullptr) == SQLITE_OK;
    const bool sound = begun && IntegrityFindings(raw, file).empty() && !look->Stopped();
    if (sound && sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return ended({TWholeState::IndexesRebuilt, findings.front()});
    return ended({TWholeState::Damaged, findings.front()});
}

// ---- What a connection holds

std::string TDatabase::OwnFileHeader() {
    return ReadHeld(HeldFile(db_, SQLITE_FCNTL_FILE_POINTER), kFileHeaderBytes);
}

std::string TDatabase::OwnLogHeader() {
    return ReadHeld(HeldFile(db_, SQLITE_FCNTL_JOURNAL_POINTER), kLogHeaderBytes);
}

void TDatabase::TellHolding(bool writing) {
    writing_ = writing;
    if (!TablesHooks().Holding) return;
    THeldFiles held{fileHeader_, {}, writing, writing ? mark_ : 0};
    for (const std::string* log : {&logHeader_, &earlierLogHeader_})
        if (!log->empty()) held.Logs.push_back(*log);
    if (held == told_) return;
    TablesHooks().Holding(folderKey_, held);
    told_ = std::move(held);
}

void TDatabase::LogBegunAnew(const std::string& header) {
    if (header == logHeader_) return;
    earlierLogHeader_ = logHeader_;
    logHeader_ = header;
    TellHolding(writing_);
}

bool TDatabase::LogAtPathHeld() const {
    if (!heldLog_) return true;
    const std::optional<TFileStamp> log = StampOfFile(file_ + "-wal");
    return log && log->SameFile(*heldLog_);
}

std::uint32_t TDatabase::NewMark() const {
    // A user version (a positive 32-bit number) that neither the file nor its log bears.
    static std::mt19937 draw{std::random_device{}()};
    std::uniform_int_distribution<std::uint32_t> marks(1, 0x7fffffff);
    std::uint32_t mark = marks(draw);
    while (mark == mark_ || mark == MarkOf(fileHeader_)) mark = marks(draw);
    return mark;
}

void TDatabase::MarkFile() {
    const std::uint32_t mark = NewMark();
    marking_ = true;
    const std::string sql =
        "BEGIN IMMEDIATE; PRAGMA user_version = " + std::to_string(mark) + "; COMMIT";
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
        mark_ = mark;
        freshMark_ = true;
    } else if (sqlite3_get_autocommit(db_) == 0) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    marking_ = false;
}

void TDatabase::MarkBeforeFirstChange() {
    if (marked_) return;
    marked_ = true;
    ParkReaders(nullptr);
    CheckpointHeld(SQLITE_CHECKPOINT_TRUNCATE, true);
}

void TDatabase::LookAtFile() {
    if (replaced_) return;
    const std::optional<TFileStamp> now = StampOfFile(file_);
    if (now && now->SameFile(held_)) return;
    replaced_ = true;
    fileHeader_.clear();
    TellHolding(false);
}

int TDatabase::CheckpointHeld(int mode, bool mark) {
    LookAtFile();
    if (replaced_ || !LogAtPathHeld()) return SQLITE_OK;
    const std::optional<TFileStamp> before = StampOfFile(file_);
    if (!before) return SQLITE_OK;
    // Sticky: a later write of the connection's own changes the stamp again, and must not make
    // the file look as if this connection alone had written it.
    if (*before != held_) othersTouched_ = true;
    // A passive copy with nothing of its own to write (the log holds no commit of this
    // connection's that the file lacks) leaves the file and the record as they are.
    if (!mark && !unwritten_ && mode == SQLITE_CHECKPOINT_PASSIVE) return SQLITE_OK;
    if ((mark || unwritten_) && !freshMark_) MarkFile();
    TellHolding(true);
    int inLog = 0, written = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, mode, &inLog, &written);
    if (rc == SQLITE_OK && written >= inLog) unwritten_ = freshMark_ = false;
    LookAtFile();
    if (!replaced_) {
        held_ = StampOfFile(file_).value_or(held_);
        fileHeader_ = OwnFileHeader();
        TellHolding(false);
    }
    return rc;
}

int TDatabase::AfterCommit(void* self, sqlite3*, const char*, int frames) {
    auto& db = *static_cast<TDatabase*>(self);
    db.unwritten_ = true;
    // As SQLite's automatic checkpoint, whose answer the commit does not hear either.
    if (frames >= kCheckpointFrames && !db.marking_) db.CheckpointHeld(SQLITE_CHECKPOINT_PASSIVE);
    return SQLITE_OK;
}

// ---- A file or log replaced under the connection

void TDatabase::CheckFileHeld() {
    LookAtFile();
    CheckLogHeld();
    if (replaced_) FailReplaced();
}

void TDatabase::CheckLogHeld() {
    // The log SQLite opened stays open on its descriptor for the connection's life: another
    // file at the path, or none, is no longer the one the connection writes.
    if (replaced_ || LogAtPathHeld()) return;
    std::error_code error;
    const TTablesChange change = fs::exists(fs::symlink_status(file_ + "-wal", error))
                                     ? TTablesChange::LogReplaced
                                     : TTablesChange::LogDeleted;
    ParkReaders(nullptr);
    std::string aside;
    if (RestoreLostLog(aside)) {
        if (!aside.empty() && TablesHooks().KeptAside) TablesHooks().KeptAside(folderKey_, aside);
        TellTablesChanged(folderKey_, {change, true, ""});
        return;
    }
    if (!aside.empty() && TablesHooks().KeptAside) TablesHooks().KeptAside(folderKey_, aside);
    change_ = change;
    replaced_ = true;
    SaveOnce();
}

bool TDatabase::RestoreLostLog(std::string& aside) {
    const std::string log = file_ + "-wal";
    const std::string folder = fs::path(file_).parent_path().string();
    MarkFile();
    const std::string copy = CopyHeldLog(HeldFile(db_, SQLITE_FCNTL_JOURNAL_POINTER), folder);
    if (copy.empty()) return false;
    // The copy goes into the log's place, never over anything: whatever another program put
    // there (again) is kept aside first. A copy that cannot go there stays where it is, and the
    // next opening puts it there (store/BudgetSeal.h).
    std::error_code error;
    bool placed = false;
    for (int tries = 0; !placed && tries < 3; ++tries) {
        if (fs::exists(fs::symlink_status(log, error))) {
            aside = KeepAside(log, "of another copy", error);
            if (error) return false;
        }
        placed = renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, log.c_str(), RENAME_NOREPLACE) == 0;
        if (!placed && errno != EEXIST) return false;
    }
    if (!placed) return false;
    Fsynced(folder, O_RDONLY | O_DIRECTORY);
    // Out of WAL mode, SQLite writes its log into the file under an exclusive lock (each page
    // from its own descriptor, which holds the same bytes as the copy now at the path), then
    // removes the log at the path and its index; back in WAL mode, it begins a new log there.
    // A kill at any point leaves the file with that copy beside it, or the file whole.
    TellHolding(true);
    bool back = false;
    try {
        const auto switched = [this](const char* sql, const char* mode) {
            TStatement statement = Prepare(sql);
            return statement.Step() &&
                   NameKey(statement.Column(0, TFieldKind::Text).Text()) == mode;
        };
        back = switched("PRAGMA journal_mode=DELETE", "delete") &&
               switched("PRAGMA journal_mode=WAL", "wal");
        if (back) Execute("SELECT count(*) FROM sqlite_master");  // opens the new log
    } catch (const EDatabaseError&) {
        back = false;
    }
    if (!back) return false;
    heldLog_ = StampOfFile(log);
    held_ = StampOfFile(file_).value_or(held_);
    fileHeader_ = OwnFileHeader();
    earlierLogHeader_ = logHeader_;
    logHeader_ = OwnLogHeader();
    unwritten_ = freshMark_ = false;
    TellHolding(false);
    return heldLog_.has_value();
}

void TDatabase::LookAtHeld() {
    if (depth_ > 0 || dataVersion_ < 0) return;
    try {
        LookAtFile();
        CheckLogHeld();
        if (replaced_) SaveOnce();
    } catch (const EDatabaseError&) {
        // The next step on the connection meets the same and fails with it.
    }
}

void LookAtHeldFiles() {
    for (const std::shared_ptr<TDatabase>& db : TDatabase::OpenNow()) db->LookAtHeld();
}

// ---- What the connection held, once its file was replaced

void TDatabase::SaveOnce() {
    if (copy_) return;
    copy_ = SaveHeldCopy();
    TellTablesChanged(folderKey_, {change_, false, *copy_});
}

void TDatabase::FailReplaced() {
    SaveOnce();
    throw ETablesReplaced(file_, *copy_, change_);
}

std::string TDatabase::SaveHeldCopy() {
    const std::string folder = fs::path(file_).parent_path().string();
    static constexpr char kStem[] = "tables saved when replaced";
    // The part is made here, exclusively, at a name whose copy is free too, so that SQLite
    // writes into a file of the program's own only: an entry that stands at a part's name (a
    // user's file, a link, a folder, an empty file) is passed over and never written into or
    // removed.
    std::string copy, part;
    std::optional<TFileStamp> made;
    while (!made) {
        copy = FreeDatedName(folder, kStem, ".sqlite", kPartEnding);
        part = copy + kPartEnding;
        const int fd =
            ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // made meanwhile by another program
            return {};
        }
        made = StampOfDescriptor(fd);
        ::close(fd);
        if (!made) {
            fs::remove(part);
            return {};
        }
    }
    // Whether the entry at the part's name is still the file made above.
    const auto ours = [&] {
        const std::optional<TFileStamp> now = StampOfFile(part);
        return now && now->SameFile(*made);
    };
    sqlite3* raw = nullptr;
    bool saved = sqlite3_open_v2(part.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                                 nullptr) == SQLITE_OK &&
                 ours();
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> target(raw, &sqlite3_close_v2);
    if (saved) {
        sqlite3_backup* backup = sqlite3_backup_init(raw, "main", db_, "main");
        saved = backup != nullptr && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        saved = sqlite3_backup_finish(backup) == SQLITE_OK && saved;
        // A file of its own: its pages in it, no log beside it.
        saved = saved && sqlite3_exec(raw, "PRAGMA journal_mode=DELETE", nullptr, nullptr,
                                      nullptr) == SQLITE_OK;
    }
    saved = saved && Fsynced(part, O_RDONLY);
    // Never over an entry that came to stand at the copy's name meanwhile: the next free name.
    while (saved && ours()) {
        if (renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, copy.c_str(), RENAME_NOREPLACE) == 0)
            return copy;
        if (errno != EEXIST) break;
        copy = FreeDatedName(folder, kStem, ".sqlite");
    }
    std::error_code error;
    if (ours()) fs::remove(part, error);
    return {};
}
