// One SQLite connection per tables file, shared by every table of a folder; transactions and
// checkpoints of a folder's tables; the database error.
#include "platform/Database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/DatabaseHooks.h"
#include "platform/HeldLog.h"
#include "platform/LogWrites.h"

namespace fs = std::filesystem;

namespace {

// How long a write waits for another process (a helper program) that holds the file.
constexpr int kBusyTimeoutMs = 5000;

// The open connections by canonical folder.
std::map<std::string, std::weak_ptr<TDatabase>>& Registry() {
    static std::map<std::string, std::weak_ptr<TDatabase>> registry;
    return registry;
}

// One key for every spelling of a folder: absolute, with "." and ".." and links resolved.
// Kept per spelling: tables are opened often and resolving asks the system at every level.
std::string FolderKey(const std::string& folder) {
    static std::unordered_map<std::string, std::string> keys;
    const auto known = keys.find(folder);
    if (known != keys.end()) return known->second;
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::absolute(folder, error), error);
    if (error) path = fs::absolute(folder, error).lexically_normal();
    std::string key = path.string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    keys.emplace(folder, key);
    return key;
}

std::function<void(const std::string&)>& OpenedHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

std::function<void(const std::string&, const TTablesChanged&)>& ReplacedHandler() {
    static std::function<void(const std::string&, const TTablesChanged&)> handler;
    return handler;
}

// The first words of ETablesReplaced's message: what another program did.
std::string ChangeText(TTablesChange change) {
    switch (change) {
        case TTablesChange::LogReplaced:
            return "Another program replaced the log of the tables file while this program had it "
                   "open, and what this program held could not be written into the file";
        case TTablesChange::LogDeleted:
            return "Another program deleted the log of the tables file while this program had it "
                   "open, and what this program held could not be written into the file";
        case TTablesChange::FileReplaced:
            break;
    }
    return "Another program replaced the tables file while this program had it open";
}

// How often the replaced handler was told of a finding since it was set.
std::uint64_t& ReplacedFindings() {
    static std::uint64_t findings = 0;
    return findings;
}

// The connection's count of the changes other connections committed to its file.
std::int64_t DataVersion(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    std::int64_t version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

std::uint32_t BigEndian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// What an entry that is no regular file is, in the user's words.
std::string KindOfEntry(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe (fifo)";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "no regular file";
}

// Refuses, naming the entry and what it is, a side file of the tables file (the rollback
// journal, the log, the log's index) that is anything but a regular file of the folder. SQLite
// opens them by their names: it would wait in open() on a named pipe until some program writes
// into it (its look for a journal to roll back reads the journal's first byte), follow a link
// to wherever it leads, and fail on a folder with an error about the tables file. Only lstat
// asks about them, which never waits.
void CheckSideFiles(const std::string& file) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::string entry = file + suffix;
        struct stat status {};
        if (lstat(entry.c_str(), &status) != 0) {
            if (errno == ENOENT) continue;
            throw EDatabaseError(file, "The entry " + entry +
                                           " beside the tables file cannot be examined (" +
                                           std::strerror(errno) + ")");
        }
        if (!S_ISREG(status.st_mode))
            throw EDatabaseError(file, "The entry " + entry + " beside the tables file is " +
                                           KindOfEntry(status.st_mode) +
                                           ", not a file of the folder's own, so the tables "
                                           "file is not opened");
    }
}

}  // namespace

// Opening such a file must neither crash, wait nor write to it.
void CheckTablesFile(const std::string& file) {
    if (file.size() > LongestTablesFilePath())
        throw EDatabaseError(file, "The path of the tables file is " + std::to_string(file.size()) +
                                       " characters long, and at most " +
                                       std::to_string(LongestTablesFilePath()) +
                                       " can be used: the folder needs a shorter path");
    std::error_code error;
    const fs::file_type type = fs::symlink_status(file, error).type();
    if (type == fs::file_type::symlink)
        throw EDatabaseError(file,
                             "The tables file is a symbolic link, not a file of the folder's own");
    if (type == fs::file_type::directory)
        throw EDatabaseError(file, "The path is a folder, not a tables file");
    if (type == fs::file_type::not_found) throw ETableMissing(file, "The tables file is missing");
    if (type != fs::file_type::regular)
        throw EDatabaseError(file, "The tables file cannot be read");
    CheckSideFiles(file);
    // A file with other names (hard links, as a copy made with links or a snapshot tool leaves)
    // is also another folder's file: a change written through one name would show in both.
    const std::uintmax_t names = fs::hard_link_count(file, error);
    if (!error && names > 1)
        throw EDatabaseError(file, "The tables file has " + std::to_string(names) +
                                       " names (hard links), so it may be another folder's "
                                       "file too, and it is not written through any of them; "
                                       "give the folder a copy of its own");
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || access(file.c_str(), R_OK) != 0)
        throw EDatabaseError(file, "The tables file cannot be read");
    if (size < kFileHeaderBytes)
        throw EDatabaseError(file, "The tables file is empty or truncated");
    const std::string read = FileHeaderOf(file);
    if (read.empty()) throw EDatabaseError(file, "The tables file cannot be read");
    const auto* header = reinterpret_cast<const unsigned char*>(read.data());
    static constexpr char kMagic[] = "SQLite format 3";
    if (!std::equal(kMagic, kMagic + sizeof kMagic, header))
        throw EDatabaseError(file, "The tables file is not an SQLite database");
    const std::uint32_t pageField = (std::uint32_t{header[16]} << 8) | header[17];
    const std::uint32_t pageSize = pageField == 1 ? 65536 : pageField;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        throw EDatabaseError(file, "The tables file is damaged");
    // A log left by a process that ended in the middle of writing the log into the file holds
    // what the file still lacks: SQLite completes the file from it.
    const fs::path log = file + "-wal";
    if (fs::exists(log, error) && fs::file_size(log, error) > 0) return;
    // The page count in the header is valid when its version number matches the change counter.
    const bool countValid = BigEndian(&header[24]) == BigEndian(&header[92]);
    if (size % pageSize != 0 ||
        (countValid && std::uintmax_t{BigEndian(&header[28])} * pageSize > size))
        throw EDatabaseError(file, "The tables file is truncated");
}

EDatabaseError::EDatabaseError(const std::string& file, const std::string& message)
    : std::runtime_error(message + ": " + file), file_(file) {}

ETablesReplaced::ETablesReplaced(const std::string& file, const std::string& copy,
                                 TTablesChange change)
    : EDatabaseError(file,
                     ChangeText(change) +
                         "; nothing more is written into it, nor into the file now in its place, "
                         "which is checked when the budget is opened again. " +
                         (copy.empty() ? std::string("What this program held could not be saved")
                                       : "What this program held is saved in " + copy)),
      copy_(copy),
      change_(change) {}

namespace {

TFileStamp StampOf(const struct stat& status) {
    return TFileStamp{static_cast<std::int64_t>(status.st_dev),
                      static_cast<std::int64_t>(status.st_ino),
                      static_cast<std::int64_t>(status.st_size),
                      static_cast<std::int64_t>(status.st_mtim.tv_sec),
                      static_cast<std::int64_t>(status.st_mtim.tv_nsec),
                      static_cast<std::int64_t>(status.st_ctim.tv_sec),
                      static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
}

}  // namespace

std::optional<TFileStamp> StampOfFile(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return StampOf(status);
}

std::optional<TFileStamp> StampOfDescriptor(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return std::nullopt;
    return StampOf(status);
}

TTablesHooks& TablesHooks() {
    static TTablesHooks hooks;
    return hooks;
}

void TellTablesChanged(const std::string& folder, const TTablesChanged& changed) {
    if (ReplacedHandler()) ReplacedHandler()(folder, changed);
}

void ApplyDefensiveSettings(sqlite3* db) {
    static constexpr std::array<std::pair<int, int>, 5> kSettings{{
        {SQLITE_DBCONFIG_DEFENSIVE, 1},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
        {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
        {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
        {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
    }};
    for (const auto& [option, value] : kSettings) {
        int now = -1;
        if (sqlite3_db_config(db, option, value, &now) != SQLITE_OK || now != value) {
            const char* file = sqlite3_db_filename(db, "main");
            throw EDatabaseError(
                file != nullptr ? file : "",
                "Cannot open the tables file safely (" + std::string(sqlite3_errmsg(db)) + ")");
        }
    }
}

std::vector<TSchemaEntry> ReadSchema(sqlite3* db, const std::string& file) {
    sqlite3_stmt* raw = nullptr;
    const auto fail = [&] {
        throw EDatabaseError(file, std::string("Cannot read the tables: ") + sqlite3_errmsg(db));
    };
    if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql, rootpage FROM main.sqlite_master",
                           -1, &raw, nullptr) != SQLITE_OK)
        fail();
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> query(raw, &sqlite3_finalize);
    const auto text = [&](int column) {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
        return chars != nullptr ? std::string(chars) : std::string();
    };
    std::vector<TSchemaEntry> entries;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        entries.push_back({text(0), text(1), text(2), text(3), sqlite3_column_int64(raw, 4)});
    if (rc != SQLITE_DONE) fail();
    return entries;
}

namespace {

// An entry that SQLite makes itself: its sqlite_sequence and sqlite_stat tables, and the indexes
// it makes for a table's constraints (they have no SQL). SQLite refuses such names to anything
// else; an index of such a name with SQL of its own is compared all the same.
bool MadeBySqlite(const TSchemaEntry& entry) {
    return NameKey(entry.Name).starts_with("sqlite_") &&
           (entry.Type == "table" || entry.Sql.empty());
}

bool AddedLater(const TSchemaEntry& entry) {
    return std::ranges::find(kAddedLater, entry.Name) != std::end(kAddedLater);
}

// The column that a table of the reference gained later (kColumnsAddedLater): its definition,
// with which the reference's SQL of the table ends, and that SQL without it, which the table had
// before. Nothing for any other entry.
struct TLaterColumn {
    std::string Definition;
    std::string EarlierSql;
};
std::optional<TLaterColumn> LaterColumn(const TSchemaEntry& reference) {
    if (reference.Type != "table") return std::nullopt;
    const auto later = std::ranges::find_if(kColumnsAddedLater, [&](const TColumnAddedLater& c) {
        return NameKey(c.Table) == NameKey(reference.Name);
    });
    const std::string& sql = reference.Sql;
    if (later == std::end(kColumnsAddedLater) || !sql.ends_with(')')) return std::nullopt;
    const std::size_t at = sql.rfind(", " + QuotedName(later->Column) + " ");
    if (at == std::string::npos) return std::nullopt;
    return TLaterColumn{sql.substr(at + 2, sql.size() - 1 - (at + 2)), sql.substr(0, at) + ")"};
}

// Whether the entry is the reference's table as it was before it gained its later column.
bool EarlierLayout(const TSchemaEntry& reference, const TSchemaEntry& entry) {
    const std::optional<TLaterColumn> later = LaterColumn(reference);
    return later && entry.Sql == later->EarlierSql;
}

// The entries that are compared, in the order of type and name.
std::vector<TSchemaEntry> Compared(std::vector<TSchemaEntry> entries) {
    std::erase_if(entries, MadeBySqlite);
    std::ranges::sort(entries, {},
                      [](const TSchemaEntry& entry) { return std::tie(entry.Type, entry.Name); });
    return entries;
}

// The reference of SetSchemaReference; none while no reference is set.
struct TSchemaReference {
    std::mutex Lock;
    std::optional<std::vector<TSchemaEntry>> Schema;
};

TSchemaReference& SchemaReference() {
    static TSchemaReference reference;
    return reference;
}

// The reference's schema; none while no reference is set.
std::optional<std::vector<TSchemaEntry>> ReferenceSchema() {
    TSchemaReference& reference = SchemaReference();
    const std::lock_guard lock(reference.Lock);
    return reference.Schema;
}

}  // namespace

void CheckSchemaOfTables(const std::vector<TSchemaEntry>& schema, const std::string& file) {
    // SQLite runs a trigger at the writes of its table and a view's query where its name is
    // read; a virtual table runs the code of its module. Our files hold tables and their
    // indexes only.
    for (const TSchemaEntry& entry : schema) {
        if (entry.Type == "trigger")
            throw EDatabaseError(file, "The tables file holds a trigger ('" + entry.Name +
                                           "' on '" + entry.TableName + "')");
        if (entry.Type == "view")
            throw EDatabaseError(file, "The tables file holds a view ('" + entry.Name + "')");
        if (entry.Type == "table" && entry.RootPage == 0)
            throw EDatabaseError(file,
                                 "The tables file holds a virtual table ('" + entry.Name + "')");
    }
    const std::optional<std::vector<TSchemaEntry>> reference = ReferenceSchema();
    if (!reference) return;
    // Only a file of a budget's tables: one that shares a table with the reference.
    const auto isTable = [](const TSchemaEntry& entry) {
        return entry.Type == "table" && !MadeBySqlite(entry);
    };
    const bool budget = std::ranges::any_of(schema, [&](const TSchemaEntry& entry) {
        return isTable(entry) && std::ranges::any_of(*reference, [&](const TSchemaEntry& own) {
                   return isTable(own) && NameKey(own.Name) == NameKey(entry.Name);
               });
    });
    if (!budget) return;
    if (const std::optional<std::string> differs = SchemaDifference(*reference, schema))
        throw EDatabaseError(
            file, "The tables file's structure is not the empty budget's (" + *differs + ")");
}

std::optional<std::string> SchemaDifference(std::vector<TSchemaEntry> reference,
                                            std::vector<TSchemaEntry> schema) {
    reference = Compared(std::move(reference));
    schema = Compared(std::move(schema));
    const auto key = [](const TSchemaEntry& entry) { return std::tie(entry.Type, entry.Name); };
    auto own = reference.begin();
    auto other = schema.begin();
    while (own != reference.end() || other != schema.end()) {
        if (other == schema.end() || (own != reference.end() && key(*own) < key(*other))) {
            if (!AddedLater(*own)) return own->Type + " " + own->Name;  // missing
            ++own;
        } else if (own == reference.end() || key(*other) < key(*own)) {
            return other->Type + " " + other->Name;  // of its own
        } else {
            if (own->TableName != other->TableName ||
                (own->Sql != other->Sql && !EarlierLayout(*own, *other)))
                return other->Type + " " + other->Name;
            ++own;
            ++other;
        }
    }
    return std::nullopt;
}

void SetTablesHooks(TTablesHooks hooks) {
    TablesHooks() = std::move(hooks);
}

void SetTablesReplacedHandler(
    std::function<void(const std::string& folder, const TTablesChanged& changed)> handler) {
    ReplacedFindings() = 0;
    if (!handler) {
        ReplacedHandler() = {};
        return;
    }
    ReplacedHandler() = [handler = std::move(handler)](const std::string& folder,
                                                       const TTablesChanged& changed) {
        ++ReplacedFindings();
        handler(folder, changed);
    };
}

void SetTablesOpenedHandler(std::function<void(const std::string& folder)> handler) {
    OpenedHandler() = std::move(handler);
}

std::uint64_t TablesReplacedFindings() {
    return ReplacedFindings();
}

std::string FreeDatedName(const std::string& folder, const std::string& stem,
                          const std::string& ending, const std::string& alsoFree) {
    const std::string base =
        stem + " " +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")).toStdString();
    std::error_code error;
    for (int n = 1;; ++n) {
        const fs::path name =
            fs::path(folder) / (base + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ending);
        const auto free = [&error](const fs::path& path) {
            return !fs::exists(fs::symlink_status(path, error));
        };
        if (free(name) && (alsoFree.empty() || free(name.string() + alsoFree)))
            return name.string();
    }
}

std::string TablesFolderKey(const std::string& folder) {
    return FolderKey(folder);
}

std::vector<TSchemaEntry> SchemaOf(const std::vector<TTableDef>& tables) {
    static constexpr char kFile[] = ":memory:";
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(kFile, &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    if (rc != SQLITE_OK) throw EDatabaseError(kFile, "Cannot make the tables in memory");
    ApplyDefensiveSettings(raw);
    char* message = nullptr;
    if (sqlite3_exec(raw, CreateTablesSql(tables).c_str(), nullptr, nullptr, &message) !=
        SQLITE_OK) {
        const std::string text = message != nullptr ? message : "unknown error";
        sqlite3_free(message);
        throw EDatabaseError(kFile, "Cannot create the tables: " + text);
    }
    return ReadSchema(raw, kFile);
}

void SetSchemaReference(std::vector<TSchemaEntry> reference) {
    TSchemaReference& current = SchemaReference();
    const std::lock_guard lock(current.Lock);
    if (reference.empty())
        current.Schema.reset();
    else
        current.Schema = std::move(reference);
}

bool AddEntriesAddedLater(const std::string& folder, const std::function<bool()>& stopAsked) {
    const std::shared_ptr<TDatabase> db = TDatabase::Get(folder);
    const std::optional<std::vector<TSchemaEntry>> reference = ReferenceSchema();
    if (!reference) return true;
    std::map<std::string, std::string> entries;  // each entry's SQL by its name
    {
        TStatement query = db->Prepare("SELECT name, sql FROM main.sqlite_master");
        while (query.Step())
            entries[NameKey(query.Column(0, TFieldKind::Text).Text())] =
                query.Column(1, TFieldKind::Text).Text();
    }
    // The tables and their columns before the indexes on them.
    std::vector<std::string> tables, indexes, widened;
    for (const TSchemaEntry& entry : *reference) {
        const auto there = entries.find(NameKey(entry.Name));
        if (there == entries.end()) {
            if (AddedLater(entry) && !entry.Sql.empty())
                (entry.Type == "table" ? tables : indexes).push_back(entry.Sql);
        } else if (EarlierLayout(entry, {entry.Type, entry.Name, entry.TableName, there->second})) {
            tables.push_back("ALTER TABLE " + QuotedName(entry.Name) + " ADD COLUMN " +
                             LaterColumn(entry)->Definition);
            widened.push_back(entry.Name);
        }
    }
    if (tables.empty() && indexes.empty()) return true;
    bool stopped = false;
    try {
        TTransactionScope transaction(folder);
        // Asked while the entries are made; neither the commit nor the rollback is stopped.
        if (stopAsked) db->AskToStop([&] { return stopped = stopped || stopAsked(); });
        try {
            for (const std::vector<std::string>* statements : {&tables, &indexes})
                for (const std::string& sql : *statements) db->Execute(sql.c_str());
        } catch (...) {
            db->AskToStop(nullptr);
            throw;
        }
        db->AskToStop(nullptr);
        transaction.Commit();
    } catch (const EDatabaseError&) {
        if (!stopped) throw;
        return false;
    }
    for (const std::string& table : widened) db->ReadTableAgain(table);
    return true;
}

std::size_t LongestTablesFilePath() {
    // The longest suffix SQLite adds to name a side file is "-journal".
    static const std::size_t longest =
        static_cast<std::size_t>(sqlite3_vfs_find(nullptr)->mxPathname) - sizeof "-journal" + 1;
    return longest;
}

std::string FileUri(const std::string& path) {
    std::string uri = "file:";
    for (const unsigned char c : path) {
        if (std::isalnum(c) ||
            std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) {
            uri += static_cast<char>(c);
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            uri += code;
        }
    }
    return uri;
}

namespace {

// Whether a file holds anything: a log or journal that a reader made is empty.
bool HoldsBytes(const std::string& file) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(file, error)) && fs::file_size(file, error) > 0 &&
           !error;
}

}  // namespace

void TReadOnlyTables::TClose::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

void TReadOnlyTables::Open(const std::string& name, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(
        name.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_URI,
        nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK)
        throw EDatabaseError(file_, std::string("Cannot open the tables file (") +
                                        (raw ? sqlite3_errmsg(raw) : "out of memory") + ")");
    ApplyDefensiveSettings(raw);
}

TReadOnlyTables::TReadOnlyTables(const std::string& folder)
    : file_((fs::path(FolderKey(folder)) / kTablesFileName).string()) {
    CheckTablesFile(file_);
    const std::string uri = FileUri(file_);
    // Beside this program's own connection to the file the log and its index are that
    // connection's.
    const bool held = TDatabase::Find(folder) != nullptr;
    if (!held && (HoldsBytes(file_ + "-wal") || HoldsBytes(file_ + "-journal"))) {
        // A log that holds changes is read through an index in the connection's own memory:
        // the exclusive locking mode, which only a connection that may write takes, set before
        // the first read. No statement writes, and the close copies nothing of the log into the
        // file nor removes it.
        Open(uri, SQLITE_OPEN_READWRITE);
        sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        const bool alone = sqlite3_exec(db_.get(), "PRAGMA locking_mode=EXCLUSIVE", nullptr,
                                        nullptr, nullptr) == SQLITE_OK &&
                           sqlite3_exec(db_.get(), "PRAGMA query_only=1", nullptr, nullptr,
                                        nullptr) == SQLITE_OK &&
                           sqlite3_exec(db_.get(), "PRAGMA schema_version", nullptr, nullptr,
                                        nullptr) == SQLITE_OK;
        // Another process holds the file (or it may not be written): read beside it.
        if (!alone) Open(uri, SQLITE_OPEN_READONLY);
    } else {
        // Without a log the file alone holds everything, and SQLite, told that it does not
        // change, makes no log and no index beside it (a read-only connection would otherwise
        // make both, and leave them).
        Open(held ? uri : uri + "?immutable=1", SQLITE_OPEN_READONLY);
    }
    CheckSchemaOfTables(ReadSchema(db_.get(), file_), file_);
}

// ---- TStatement

TStatement::TStatement(TStatement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

TStatement& TStatement::operator=(TStatement&& other) noexcept {
    if (this != &other) {
        if (stmt_ != nullptr) db_->Release(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

TStatement::~TStatement() {
    if (stmt_ != nullptr) db_->Release(stmt_);
}

void TStatement::Bind(int position, const TFieldValue& value) {
    int rc;
    if (value.IsInteger())
        rc = sqlite3_bind_int64(stmt_, position, value.Integer());
    else if (value.IsReal())
        rc = sqlite3_bind_double(stmt_, position, value.Real());
    else
        rc = sqlite3_bind_text(stmt_, position, value.Text().data(),
                               static_cast<int>(value.Text().size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) db_->FailWithSqlite("Cannot bind a value");
}

int TStatement::Bind(int first, const std::vector<TFieldValue>& values) {
    for (const TFieldValue& value : values) Bind(first++, value);
    return first;
}

bool TStatement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(stmt_);
    db_->FailWithSqlite("Cannot read or write the tables");
}

void TStatement::Reset() {
    sqlite3_reset(stmt_);
}

std::int64_t TStatement::ColumnInteger(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

TFieldValue TStatement::Column(int column, TFieldKind kind) const {
    switch (kind) {
        case TFieldKind::Integer:
            return TFieldValue(sqlite3_column_int64(stmt_, column));
        case TFieldKind::Text: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
            return TFieldValue(
                std::string_view(text != nullptr ? text : "",
                                 static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))));
        }
        case TFieldKind::Date:
        case TFieldKind::Time:
            return TFieldValue(sqlite3_column_double(stmt_, column));
    }
    return TFieldValue();
}

// ---- TDatabase

TDatabase::TDatabase(std::string folderKey, std::string file, sqlite3* db)
    : folderKey_(std::move(folderKey)), file_(std::move(file)), db_(db) {
    static std::uint64_t serials = 0;
    serial_ = ++serials;
}

std::shared_ptr<TDatabase> TDatabase::Find(const std::string& folder) {
    const auto found = Registry().find(FolderKey(folder));
    return found == Registry().end() ? nullptr : found->second.lock();
}

std::shared_ptr<TDatabase> TDatabase::Get(const std::string& folder) {
    const std::string key = FolderKey(folder);
    if (auto open = Find(key)) return open;
    const std::string file = (fs::path(key) / kTablesFileName).string();
    CheckTablesFile(file);
    const std::optional<TFileStamp> checked = StampOfFile(file);
    if (TablesHooks().Opened) TablesHooks().Opened(key);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(
        file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
        LogWritesVfs(sqlite3_vfs_find(nullptr))->zName);
    // From here the object owns the handle and closes it if the checks below fail.
    std::shared_ptr<TDatabase> db(new TDatabase(key, file, raw));
    if (rc != SQLITE_OK) db->FailWithSqlite("Cannot open the tables file");
    ApplyDefensiveSettings(raw);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    // Only reads until the file is known to hold our tables: a foreign or damaged file keeps
    // its bytes. The schema is read once, and a file that could run code is refused whatever
    // its mode: a budget folder may come from another computer or an archive. Switching to WAL
    // writes the header of a file in rollback-journal mode, so a file in that mode has every
    // table checked first. A file in WAL mode was switched by us after such a check (or made
    // so): its tables are checked as they are opened, which keeps opening a budget as cheap as
    // the tables it uses.
    try {
        const std::vector<TSchemaEntry> schema = ReadSchema(raw, file);
        CheckSchemaOfTables(schema, file);
        if (!db->InWalMode()) {
            db->ReadTables(schema);
            db->Execute("PRAGMA journal_mode=WAL");
        }
    } catch (const EDatabaseError&) {
        // Closing would otherwise copy the refused file's log into it.
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        throw;
    }
    db->Execute("PRAGMA synchronous=NORMAL");
    // A page cache of up to 64 MiB (SQLite's own is 2 MiB), taken only as pages are read: a
    // recalculation writes into every pay's place in the pay history and in each of its indexes
    // within one transaction, and a smaller cache spills and reads those pages again and again.
    db->Execute("PRAGMA cache_size=-65536");
    // The file checked above is the one SQLite opened only when it still stands at the path.
    const std::optional<TFileStamp> opened = StampOfFile(file);
    if (!checked || !opened || !opened->SameFile(*checked)) {
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        db->Fail("The tables file was replaced while it was being opened");
    }
    db->held_ = *opened;
    db->heldLog_ = StampOfFile(file + "-wal");
    db->fileHeader_ = db->OwnFileHeader();
    db->logHeader_ = db->OwnLogHeader();
    // A log that holds commits (a killed program's, which the opening judged the file's own).
    db->unwritten_ = LogHoldsFrames(file + "-wal");
    db->TellHolding(false);
    sqlite3_wal_hook(raw, &TDatabase::AfterCommit, db.get());
    WatchLogHeaders(sqlite3_db_filename(raw, "main"),
                    [self = db.get()](const std::string& header) { self->LogBegunAnew(header); });
    db->dataVersion_ = DataVersion(raw);
    Registry()[key] = db;
    if (OpenedHandler()) OpenedHandler()(fs::path(file).parent_path().string());
    return db;
}

std::vector<std::shared_ptr<TDatabase>> TDatabase::OpenNow() {
    std::vector<std::shared_ptr<TDatabase>> open;
    for (const auto& [key, connection] : Registry())
        if (std::shared_ptr<TDatabase> db = connection.lock()) open.push_back(std::move(db));
    return open;
}

std::vector<std::string> OpenTablesFolders() {
    std::vector<std::string> folders;
    for (const std::shared_ptr<TDatabase>& db : TDatabase::OpenNow())
        folders.push_back(fs::path(db->File()).parent_path().string());
    return folders;
}

bool TDatabase::InWalMode() {
    TStatement query = Prepare("PRAGMA journal_mode");
    return query.Step() && NameKey(query.Column(0, TFieldKind::Text).Text()) == "wal";
}

void TDatabase::ReadTables(const std::vector<TSchemaEntry>& schema) {
    // Every table of the file must have the structure that CreateTablesFile writes.
    bool any = false;
    for (const TSchemaEntry& entry : schema) {
        if (entry.Type != "table" || NameKey(entry.Name).starts_with("sqlite_")) continue;
        Table(entry.Name);
        any = true;
    }
    if (!any) Fail("The tables file holds no tables");
}

TDatabase::~TDatabase() {
    for (auto& [sql, statements] : idle_)
        for (sqlite3_stmt* stmt : statements) sqlite3_finalize(stmt);
    // A connection that was opened whole (a refused file keeps its bytes and its log) and whose
    // file is no longer at the path saves what it held, and touches nothing at the path: it
    // neither copies its log into the file it holds nor removes (as SQLite's close does) the log
    // and shared memory there, which may be the new file's. Its own log, if it is still there,
    // is kept aside by the next opening (store/BudgetSeal.h). One whose log alone is no longer
    // at the path puts it back first (CheckLogHeld), and closes as any other: SQLite writes the
    // log into the file, after a new mark, and removes it.
    const bool opened = dataVersion_ >= 0;
    if (opened) {
        WatchLogHeaders(sqlite3_db_filename(db_, "main"), nullptr);
        LookAtFile();
        CheckLogHeld();
    }
    const bool held = opened && !replaced_;
    if (opened && !held) SaveOnce();
    const std::optional<TFileStamp> now = held ? StampOfFile(file_) : std::nullopt;
    const bool alone =
        held && !othersTouched_ && now && *now == held_ && DataVersion(db_) == dataVersion_;
    if (opened && !held) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (held && unwritten_) {
        // The close copies the log into the file.
        MarkFile();
        TellHolding(true);
    }
    sqlite3_close_v2(db_);
    // A close that removed the log (no other connection keeps the file open) left everything in
    // the file.
    const std::string closed =
        held && !StampOfFile(file_ + "-wal") ? FileHeaderOf(file_) : std::string();
    const auto entry = Registry().find(folderKey_);
    if (entry != Registry().end() && entry->second.expired()) Registry().erase(entry);
    if (TablesHooks().Closed) TablesHooks().Closed(folderKey_, alone, held || !opened, closed);
}

void TDatabase::Fail(const std::string& message) const {
    throw EDatabaseError(file_, message);
}

void TDatabase::FailWithSqlite(const std::string& what) const {
    Fail(what + " (" + (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory") + ")");
}

void TDatabase::AskToStop(std::function<bool()> stopAsked) {
    constexpr int kOperationsBetweenLooks = 1000;
    stopAsked_ = std::move(stopAsked);
    if (stopAsked_)
        sqlite3_progress_handler(db_, kOperationsBetweenLooks, &TDatabase::LookForStop, this);
    else
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

int TDatabase::LookForStop(void* self) {
    return static_cast<TDatabase*>(self)->stopAsked_() ? 1 : 0;
}

void TDatabase::Execute(const char* sql) {
    // Runs every statement of the text, reading and dropping the rows of a query.
    sqlite3_stmt* stmt = nullptr;
    const char* rest = sql;
    while (rest != nullptr && *rest != '\0') {
        if (sqlite3_prepare_v2(db_, rest, -1, &stmt, &rest) != SQLITE_OK)
            FailWithSqlite("Cannot use the tables file");
        if (stmt == nullptr) continue;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) FailWithSqlite("Cannot use the tables file");
    }
}

TTableInfo& TDatabase::Table(std::string_view name) {
    const std::string key = NameKey(name);
    const auto found = tables_.find(key);
    if (found != tables_.end()) return *found->second;
    std::optional<TTableDef> def = ReadTableDef(db_, file_, name);
    if (!def) throw ETableMissing(file_, "The table '" + std::string(name) + "' does not exist");
    auto& info = tables_[key];
    info = std::make_unique<TTableInfo>();
    info->Def = std::move(*def);
    return *info;
}

void TDatabase::ReadTableAgain(std::string_view name) {
    const auto found = tables_.find(NameKey(name));
    if (found == tables_.end()) return;
    if (std::optional<TTableDef> def = ReadTableDef(db_, file_, name))
        found->second->Def = std::move(*def);
}

TStatement TDatabase::Prepare(const std::string& sql) {
    const auto found = idle_.find(sql);
    if (found != idle_.end() && !found->second.empty()) {
        sqlite3_stmt* stmt = found->second.back();
        found->second.pop_back();
        return TStatement(*this, stmt);
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        FailWithSqlite("Cannot use the tables file");
    return TStatement(*this, stmt);
}

void TDatabase::RunKept(const std::string& sql) {
    TStatement statement = Prepare(sql);
    statement.Step();
}

void TDatabase::Release(sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    idle_[sqlite3_sql(stmt)].push_back(stmt);
}

std::int64_t TDatabase::LastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

int TDatabase::Changes() const {
    return sqlite3_changes(db_);
}

void TDatabase::AddReader(TLiveReader* reader) {
    readers_.push_back(reader);
}

void TDatabase::RemoveReader(TLiveReader* reader) {
    std::erase(readers_, reader);
}

void TDatabase::ParkReaders(const TTableInfo* changed) {
    // A reader that is still stepping keeps its read going: a write would then not be committed
    // until it ends, and what the reader sees of the write is undefined.
    std::vector<TLiveReader*> readers;
    readers.swap(readers_);
    for (TLiveReader* reader : readers) reader->Park(changed);
}

void TDatabase::BeginWrite(TTableInfo& table) {
    if (depth_ == 0) {
        CheckFileHeld();
        MarkBeforeFirstChange();
        if (replaced_) FailReplaced();
    }
    ParkReaders(&table);
    ++table.Version;
}

void TDatabase::CountWriteToEveryTable() {
    for (auto& [name, info] : tables_) ++info->Version;
}

int TDatabase::BeginTransaction() {
    if (depth_ == 0) {
        CheckFileHeld();
        ParkReaders(nullptr);
        RunKept("BEGIN IMMEDIATE");
    } else {
        RunKept("SAVEPOINT level" + std::to_string(depth_ + 1));
    }
    return ++depth_;
}

void TDatabase::CommitTransaction(int level) {
    if (level != depth_) Fail("Transaction scopes ended out of order");
    if (sqlite3_get_autocommit(db_) != 0) {
        // SQLite rolled the transaction back itself after an error (a full disk, say).
        depth_ = 0;
        CountWriteToEveryTable();
        Fail("The transaction was rolled back after an error");
    }
    if (depth_ > 1) {
        RunKept("RELEASE level" + std::to_string(depth_));
        --depth_;
        return;
    }
    // The connection's first commit brings the mark of its first change, and is written into
    // the file at once (MarkBeforeFirstChange), so that a transaction rolled back writes nothing.
    const bool first = !marked_;
    const std::uint32_t mark = first ? NewMark() : 0;
    if (first) Execute(("PRAGMA user_version = " + std::to_string(mark)).c_str());
    RunKept("COMMIT");
    --depth_;
    if (first) {
        mark_ = mark;
        freshMark_ = true;
        MarkBeforeFirstChange();
    }
}

void TDatabase::RollbackTransaction(int level) {
    if (level != depth_) return;
    ParkReaders(nullptr);
    const std::string sql = depth_ == 1 ? std::string("ROLLBACK")
                                        : "ROLLBACK TO level" + std::to_string(depth_) +
                                              ";RELEASE level" + std::to_string(depth_);
    // Nothing to report from here: the caller is leaving because of an error of its own.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    --depth_;
    CountWriteToEveryTable();
}

void TDatabase::Checkpoint(bool complete) {
    if (depth_ > 0) {
        if (complete) Fail("The tables cannot be written out while a transaction is open");
        return;
    }
    CheckLogHeld();
    ParkReaders(nullptr);
    const int rc =
        CheckpointHeld(complete ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE);
    if (replaced_) FailReplaced();
    if (rc != SQLITE_OK) FailWithSqlite("Cannot write the tables out");
}

void TDatabase::Compact() {
    if (depth_ > 0) Fail("The tables cannot be compacted while a transaction is open");
    CheckFileHeld();
    MarkBeforeFirstChange();
    if (replaced_) FailReplaced();
    ParkReaders(nullptr);
    Execute("VACUUM");
    CountWriteToEveryTable();
    Checkpoint(true);
}

// ---- TTransactionScope

TTransactionScope::TTransactionScope(const std::string& folder)
    : db_(TDatabase::Get(folder)), level_(db_->BeginTransaction()) {}

TTransactionScope::~TTransactionScope() {
    if (!done_) db_->RollbackTransaction(level_);
}

void TTransactionScope::Commit() {
    if (done_) db_->Fail("A transaction scope was committed twice");
    db_->CommitTransaction(level_);
    done_ = true;
}

// ---- TReadScope

bool TDatabase::BeginRead() {
    if (depth_ > 0) return false;
    CheckFileHeld();
    Execute("BEGIN DEFERRED");
    depth_ = 1;
    return true;
}

void TDatabase::EndRead() {
    if (depth_ != 1) return;
    depth_ = 0;
    // Nothing was written, so nothing can fail that the reader should hear of; a failed end
    // leaves SQLite to end the transaction itself.
    if (sqlite3_get_autocommit(db_) == 0 &&
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

TReadScope::TReadScope(const std::string& folder)
    : db_(TDatabase::Get(folder)), began_(db_->BeginRead()) {}

TReadScope::~TReadScope() {
    if (began_) db_->EndRead();
}

// ---- CheckpointTables

void CompactTables(const std::string& folder) {
    TDatabase::Get(folder)->Compact();
}

void CheckpointTables(const std::string& folder) {
    std::shared_ptr<TDatabase> db = TDatabase::Find(folder);
    if (!db) {
        // A log left behind by a process that ended without closing its tables.
        std::error_code error;
        const fs::path log = fs::path(FolderKey(folder)) / (std::string(kTablesFileName) + "-wal");
        if (!fs::exists(log, error) || fs::file_size(log, error) == 0) return;
        db = TDatabase::Get(folder);
    }
    db->Checkpoint(true);
}
