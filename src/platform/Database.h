// One SQLite connection per tables file, shared by every table of a folder; transactions and
// checkpoints of a folder's tables; the database error.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/FieldValue.h"
#include "platform/TableDef.h"

struct sqlite3;
struct sqlite3_stmt;

// A table or its file could not be opened, read or written. The message names the file.
// Table operations let it pass to their callers, which turn it into their codes where they have
// any.
class EDatabaseError : public std::runtime_error {
public:
    EDatabaseError(const std::string& file, const std::string& message);
    // The tables file concerned.
    const std::string& File() const { return file_; }

private:
    std::string file_;
};

// What another program did beside this program's connection to a tables file while it was
// open: renamed another file over the tables file (as sync tools replace files), or put another
// file in the place of its log (the write-ahead log, "-wal"), or deleted the log.
enum class TTablesChange { FileReplaced, LogReplaced, LogDeleted };

// The tables file was replaced while this program had it open: another file now stands at its
// path (another program renamed one over it, as sync tools replace files); or its log was
// replaced or deleted (Change()) and what the connection held could not be written into the
// file. The connection writes nothing more into either file and touches nothing at the path, the
// new file's log and shared memory included; every later transaction on it fails the same way.
// What the connection held (the rows it committed since the other file was made) is first
// copied to a file of its own in the same folder (SaveHeldCopy), whose path Copy() gives (empty
// when it could not be made). The message names what happened and both files.
class ETablesReplaced : public EDatabaseError {
public:
    ETablesReplaced(const std::string& file, const std::string& copy,
                    TTablesChange change = TTablesChange::FileReplaced);
    const std::string& Copy() const { return copy_; }
    TTablesChange Change() const { return change_; }

private:
    std::string copy_;
    TTablesChange change_;
};

// The tables file, or the table asked for in it, does not exist. A file that exists but cannot
// be opened or read is reported as an EDatabaseError of its own kind, with the reason.
class ETableMissing : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Sets what every connection to a tables file gets before its first statement, so that the
// file's schema can run nothing: defensive mode (the schema cannot be written as a table),
// functions and virtual tables in the schema limited to harmless ones (trusted schema off),
// triggers and views switched off, and no loading of extensions. Throws EDatabaseError naming
// the connection's file when SQLite refuses a setting.
void ApplyDefensiveSettings(sqlite3* db);

// One entry of a tables file's schema (its sqlite_master): its type ("table", "index", "view"
// or "trigger"), its name, the table it belongs to, the SQL text that made it (empty for the
// indexes SQLite makes itself) and its first page in the file (0 for views, triggers and
// virtual tables, which keep no rows of their own).
struct TSchemaEntry {
    std::string Type;
    std::string Name;
    std::string TableName;
    std::string Sql;
    std::int64_t RootPage = 0;
};

// Every entry of the schema of the connection's main file, read in one query. Throws
// EDatabaseError naming `file` when the schema cannot be read (a damaged file).
std::vector<TSchemaEntry> ReadSchema(sqlite3* db, const std::string& file);

// Refuses, naming the file, a schema that could run code (a trigger, a view, a virtual table) and
// a budget's tables (a file that shares a table with the reference, SetSchemaReference) whose
// schema is not the reference's (SchemaDifference), as every opening of a tables file does.
void CheckSchemaOfTables(const std::vector<TSchemaEntry>& schema, const std::string& file);

// The first entry in which a tables file's schema differs from the reference's, as its type and
// name ("index x", "table Objects"); nothing when they are the same. Every table is compared with
// the SQL that made it (its columns and their constraints), every index, trigger and view with
// its own; an entry that one has and the other has not is a difference. Left out are the entries
// SQLite makes itself (its sqlite_sequence and sqlite_stat tables, the indexes it makes for a
// table's constraints), and a table or index of the reference that the program's empty budget
// gained later (kAddedLater) may be missing, and a table may lack the column it gained later
// (kColumnsAddedLater): a budget made before lacks it. This is the one rule
// by which a budget's tables file, a recovered backup's and an imported set's are judged.
std::optional<std::string> SchemaDifference(std::vector<TSchemaEntry> reference,
                                            std::vector<TSchemaEntry> schema);

// The schema (as ReadSchema reads it) of a tables file that CreateTablesFile makes of these
// tables: made in memory, nothing written. Throws EDatabaseError when SQLite refuses them.
std::vector<TSchemaEntry> SchemaOf(const std::vector<TTableDef>& tables);

// From now on, every tables file that TDatabase opens and that holds a table of the reference
// schema (the program's own budget tables: a budget's tables file) must have that schema
// exactly (SchemaDifference), or it is refused before anything is written to it. An empty
// reference ends the rule.
void SetSchemaReference(std::vector<TSchemaEntry> reference);
// Adds to the folder's tables file, a budget's, the tables and indexes of the reference that the
// empty budget gained later (kAddedLater) and that the file lacks, each made by the reference's
// own SQL, and the columns its tables gained later (kColumnsAddedLater, each added as the
// reference's SQL of the table has it last), in one transaction: a budget made before them then
// holds the reference's schema whole. Nothing to do when it has them all or when there is no
// reference. An index made over a large table takes a while: `stopAsked` (if given) is asked
// each time SQLite has run a thousand of its operations while the entries are made, and a yes
// rolls the transaction back, the file keeping its schema and bytes. Gives false when so stopped,
// true otherwise. Throws EDatabaseError as the opening of the file does, and when the file
// cannot be written.
bool AddEntriesAddedLater(const std::string& folder,
                          const std::function<bool()>& stopAsked = nullptr);

// Refuses, before SQLite touches it, naming the file and why: a path that is missing, a folder, a
// symbolic link or no regular file; a journal, log or log index beside it that is no regular file
// (a named pipe, a link, a folder, a socket, a device: SQLite would wait on a named pipe, and
// this asks lstat alone); a file with more than one name; and a file that is not an SQLite file
// or shorter than its header says. ETableMissing when the path is missing, EDatabaseError else.
void CheckTablesFile(const std::string& file);

// What the system tells of a file without following a link: which file it is (its device and
// file number), its size and the times of the last change of its bytes and of its entry, to the
// nanosecond. No program can write into the file or put another in its place without changing
// it (the time of the entry's change is set by the system alone).
struct TFileStamp {
    std::int64_t Device = 0;
    std::int64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t ModifiedSeconds = 0;
    std::int64_t ModifiedNanoseconds = 0;
    std::int64_t ChangedSeconds = 0;
    std::int64_t ChangedNanoseconds = 0;

    bool SameFile(const TFileStamp& other) const {
        return Device == other.Device && Inode == other.Inode;
    }
    bool operator==(const TFileStamp&) const = default;
};
// The stamp of the regular file at the path; nothing when the path is missing, a symbolic link
// or anything but a regular file.
std::optional<TFileStamp> StampOfFile(const std::string& path);

// Which file a connection holds, as the store records it while the connection is open, by what
// the files' bytes carry (never by their numbers or times, which other files take over): the
// tables file's header (its first 100 bytes, HeldLog.h) as the connection's own last write into
// it left it, in which each such write puts a mark of its own; the headers of the logs it writes
// (the log SQLite opened beside the file, and each it began anew since, newest first: the one it
// writes and the one before, as a log begun anew is told before its header reaches the disk);
// and whether a write of its own into the file is under way, with the mark that write puts in
// the header (the file may then hold anything between the two).
struct THeldFiles {
    std::string File;
    std::vector<std::string> Logs;
    bool Writing = false;
    std::uint32_t Mark = 0;
    bool operator==(const THeldFiles&) const = default;
};

// What is done when this program opens and when it closes its connection to a folder's tables
// file (the one that every table, scope and statement of the folder shares): `Opened` runs
// before the file is opened and may refuse it by throwing EDatabaseError; `Holding` once it is
// open, before each write of the connection's own into the file (a checkpoint, the close's, the
// write-back of a lost log) and after it, and whenever SQLite begins its log anew, with what the
// connection then holds; `KeptAside` when the connection kept aside, under that path, a log that
// another program put in the place of its own (CheckLogHeld); `Closed` once it is closed, each
// with the folder as TablesFolderKey gives it. `Closed` tells whether this connection alone wrote
// the file while it was open: the file at the path is still the one it opened, no other
// connection committed changes to it, and nothing outside SQLite wrote into it (its stamp is the
// one this connection's own writes left); whether the file and the log at the path were still
// the ones it held (`held`: false when the file was replaced, or a lost log could not be put back,
// and the connection then touched nothing at the path); and, where the close left the file with
// no log beside it (its log written into it and removed, no other connection keeping it), the
// file's header as the close left it (`closedHeader`, empty otherwise): the file then holds all
// that was committed, and a log found beside it later is no log of this program's. The store's
// seals of the budgets and its record of the held files use them (store/BudgetSeal.h). Set once;
// empty functions do nothing.
struct TTablesHooks {
    std::function<void(const std::string& folder)> Opened;
    std::function<void(const std::string& folder, const THeldFiles& held)> Holding;
    std::function<void(const std::string& folder, const std::string& aside)> KeptAside;
    std::function<void(const std::string& folder, bool aloneWrote, bool held,
                       const std::string& closedHeader)>
        Closed;
};
void SetTablesHooks(TTablesHooks hooks);
// Where the rows that a connection held are after another program changed its tables file or
// log (TTablesChange): written into the connection's own tables file (only its log was replaced
// or deleted, and the file at the path is still its own), or else saved in a copy (empty when it
// could not be made; ETablesReplaced).
struct TTablesChanged {
    TTablesChange Change = TTablesChange::FileReplaced;
    bool Written = false;
    std::string Copy;
};
// What is told when a connection finds that its tables file or its log was changed so, once it
// has written or saved what it held: the folder, and what happened. It runs where the finding
// was made (inside the step or the close), once per connection, and once more when the rows of a
// log found lost could not be written at the close after all, so it should only note the work to
// do. The main window reopens the budget from it. Set once.
void SetTablesReplacedHandler(
    std::function<void(const std::string& folder, const TTablesChanged& changed)> handler);
// How many findings the replaced handler set last has been told of: a step that failed while
// this count grew failed on a replaced file, which the handler's owner reports.
std::uint64_t TablesReplacedFindings();
// Looks now, between two steps, at the files that every open connection holds, as the begin of
// a step looks at its connection's: where the log at the path is no longer the connection's own
// (replaced or deleted), its own log is put back at the path and written into its file at once
// (CheckLogHeld); where another
// file stands at the path, what the connection holds is saved; each is told to the replaced
// handler as a step tells it, once per connection. A connection inside a transaction or read
// scope is passed over (the step's own begin has looked). Never throws. For a watch that must not
// wait for the next step: a program may be ended before it.
void LookAtHeldFiles();
// The folders (as TablesFolderKey gives them) of the connections open now.
std::vector<std::string> OpenTablesFolders();
// What is told, with the folder of the tables file (the folder that OpenTablesFolders names),
// each time this program opens its connection to a folder's tables file, once it is open: for a
// watch of the folders the open connections hold, which must watch a folder from its opening on.
// Runs on the thread that opened it. Set once; an empty function does nothing.
void SetTablesOpenedHandler(std::function<void(const std::string& folder)> handler);
// A name in the folder that nothing bears yet: `stem`, the local date and time, and `ending`
// ("tables saved 2026-12-13 14.05.09.sqlite"), with " (2)", " (3)"... before the ending where
// that name is taken, or where `alsoFree` is given and the name with it appended is taken (the
// part file that a copy is written into before it gets its name).
std::string FreeDatedName(const std::string& folder, const std::string& stem,
                          const std::string& ending, const std::string& alsoFree = {});
// One name for every spelling of a folder: absolute, with "." and ".." and links resolved.
std::string TablesFolderKey(const std::string& folder);

// Begins a transaction on the tables of a folder; Commit makes it durable, leaving the scope
// without Commit (an error, an early return) rolls it back. Scopes nest: an inner scope is a
// savepoint whose rollback undoes only its own writes, and only the outermost Commit makes
// anything visible to other processes. Scopes end in the reverse order of their start.
// Use one around every user action that writes many rows: it is atomic (a crash keeps all or
// none of its rows) and much faster than one transaction per row.
// A table standing on a row that a rollback removed treats it as a row another table deleted.
// Throws EDatabaseError when the folder's tables file cannot be opened, and ETablesReplaced when
// another file stands at its path since the connection opened it.
class TTransactionScope {
public:
    explicit TTransactionScope(const std::string& folder);
    ~TTransactionScope();
    TTransactionScope(const TTransactionScope&) = delete;
    TTransactionScope& operator=(const TTransactionScope&) = delete;

    void Commit();

private:
    std::shared_ptr<class TDatabase> db_;
    int level_;
    bool done_ = false;
};

// Reads of a folder's tables that belong together: every read made while the scope lives sees
// one snapshot of the file, and the file is locked once for the scope instead of once per
// statement. Use one around work that only reads many rows (an algorithm's data fetch, the
// balances of a folder). Inside a TTransactionScope it adds nothing. Its end writes nothing and
// never throws; writing while only a read scope is open is a fault of the caller (the write
// then turns the scope into a write transaction that its end commits). Throws EDatabaseError
// when the folder's tables file cannot be opened, and ETablesReplaced as a transaction does.
//
//     TReadScope snapshot(ShellServices().BudgetPath());
//     FillExtDataValues(data, date, name);   // every source read from the same state
class TReadScope {
public:
    explicit TReadScope(const std::string& folder);
    ~TReadScope();
    TReadScope(const TReadScope&) = delete;
    TReadScope& operator=(const TReadScope&) = delete;

private:
    std::shared_ptr<class TDatabase> db_;
    bool began_;
};

// Writes every committed change of the folder's tables into its tables file, so that the folder
// can be copied or its files replaced. Call it before copying a folder that holds tables.
// Nothing to do for a folder whose tables are not open and hold nothing unwritten. Throws
// EDatabaseError while a transaction of the folder is open.
void CheckpointTables(const std::string& folder);

// The percent-encoded "file:" URI of a path, for a connection that names its parameters in it.
std::string FileUri(const std::string& path);

// The longest path, in bytes, that a tables file may have: SQLite names the file's log by its
// path and a suffix, and takes paths of a bounded length only. A longer one is refused by name
// at every opening, before SQLite sees it.
std::size_t LongestTablesFilePath();

// A connection of its own that reads a folder's tables file as it stands, the committed changes
// that its write-ahead log holds included, and leaves the folder exactly as it found it: nothing
// made beside the file (no log, no index of a log), nothing written into the file or its log,
// whether every statement reads to its end or one is stopped (a progress handler's interrupt).
// Only a journal of the rollback mode that a crash left beside the file is rolled back, as
// SQLite must before the file is read at all. The file is judged before any statement as
// TDatabase::Get judges it (no link, a journal, log and log index that are regular files where
// they are there, a whole SQLite file, no trigger, view or virtual table, a budget's exactly the
// reference's structure: EDatabaseError, ETableMissing when missing), under the defensive
// settings, and never switched to WAL. Where a connection holds the file (this
// program's own, or another process's beside a log that holds changes), the log and its index
// are that connection's, and this one reads beside it as a plain reader.
class TReadOnlyTables {
public:
    explicit TReadOnlyTables(const std::string& folder);
    sqlite3* Handle() const { return db_.get(); }
    const std::string& File() const { return file_; }

private:
    struct TClose {
        void operator()(sqlite3* db) const;
    };
    // Opens the file by the name (a URI) and flags, under the defensive settings, in place of
    // the connection held so far.
    void Open(const std::string& name, int flags);

    std::string file_;
    std::unique_ptr<sqlite3, TClose> db_;
};

// Rewrites the folder's tables file without the room its deleted rows took (SQLite's VACUUM),
// atomically, and leaves its log empty. The tables open on the folder stay open; a cursor reads
// its rows again when it next moves. Throws EDatabaseError while a transaction of the folder is
// open or when the file cannot be rewritten (it then stays as it was).
void CompactTables(const std::string& folder);

// Receives, before a write, a rollback or a checkpoint on the same connection, the request to
// give up a statement that is being read row by row and to secure what it still needs of the
// file. `changed` is the table that a write is about to change, or null when the rows of any
// table may change. The table layer's cursors implement it.
struct TTableInfo;
class TLiveReader {
public:
    virtual void Park(const TTableInfo* changed) = 0;

protected:
    ~TLiveReader() = default;
};

class TDatabase;

// A prepared statement borrowed from its connection's cache; given back when destroyed.
class TStatement {
public:
    TStatement(TDatabase& db, sqlite3_stmt* stmt) : db_(&db), stmt_(stmt) {}
    TStatement(TStatement&& other) noexcept;
    TStatement& operator=(TStatement&& other) noexcept;
    ~TStatement();

    // Binds the values to the parameters from the first one on, starting at position `first`
    // (1-based). Returns the position after the last one bound.
    int Bind(int first, const std::vector<TFieldValue>& values);
    void Bind(int position, const TFieldValue& value);
    // True when a row is ready, false when there is none left; throws EDatabaseError.
    bool Step();
    void Reset();
    TFieldValue Column(int column, TFieldKind kind) const;
    std::int64_t ColumnInteger(int column) const;

private:
    TDatabase* db_;
    sqlite3_stmt* stmt_;
};

// A table's structure as the connection read it, and a counter of the writes made to it through
// this connection (a cursor whose rows were read before the last write reads them again).
struct TTableInfo {
    TTableDef Def;
    std::uint64_t Version = 0;
};

// The connection to one folder's tables file. Every TTable and TTransactionScope on the folder
// shares it; it closes when the last of them lets it go. The file is opened in WAL mode with
// synchronous=NORMAL. Only the table layer uses this class directly.
class TDatabase {
public:
    // The connection to the folder's tables file, opened when none is open. Throws
    // EDatabaseError when the path is missing, a folder or a symbolic link (the file must be the
    // folder's own: what a link reaches can change behind the program), when its journal, log
    // or log index (tables.sqlite-journal, -wal, -shm) is there but no regular file (a named
    // pipe, a link, a folder, a socket, a device; refused before SQLite opens anything, naming
    // the entry, since SQLite would wait on a named pipe), when the file is replaced
    // while it is being opened, or when it is truncated, damaged,
    // not an SQLite file, holds a trigger, a view or a virtual table (anything of the file that
    // could run code or stand in for a table), or holds no tables or a table whose structure is
    // not ours; such a file keeps its bytes, its log included. Tables and indexes that no table
    // object asks for are kept and left alone (while a file in rollback-journal mode must have
    // our structure in every table). A file of ours in rollback-journal mode is switched to WAL.
    static std::shared_ptr<TDatabase> Get(const std::string& folder);
    // The open connection to the folder's tables file, or none.
    static std::shared_ptr<TDatabase> Find(const std::string& folder);
    // Every connection open now.
    static std::vector<std::shared_ptr<TDatabase>> OpenNow();
    // LookAtHeldFiles for this connection.
    void LookAtHeld();

    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    const std::string& File() const { return file_; }
    // Tells connections apart, also one opened after another one on the same file was closed.
    std::uint64_t Serial() const { return serial_; }

    // The structure of a table whose name matches without regard to case; throws
    // EDatabaseError when the file has no such table.
    TTableInfo& Table(std::string_view name);
    // Reads the structure of a table that this connection changed (a column added) again, in
    // place, so that the tables that use it see the change.
    void ReadTableAgain(std::string_view name);

    TStatement Prepare(const std::string& sql);
    void Execute(const char* sql);
    // From now on every statement asks `stopAsked` each time SQLite has run a thousand of its
    // operations, and a yes interrupts it: it fails (EDatabaseError) and changes nothing of its
    // own. An empty function ends the questions.
    void AskToStop(std::function<bool()> stopAsked);
    [[noreturn]] void Fail(const std::string& message) const;
    // Fails with the connection's own error text after `what`.
    [[noreturn]] void FailWithSqlite(const std::string& what) const;
    std::int64_t LastInsertId() const;
    int Changes() const;

    // Before a write to a table: parks every reader and counts the write; a write outside a
    // transaction first makes sure that the file is still the one opened (as a transaction's
    // begin does).
    void BeginWrite(TTableInfo& table);

    void AddReader(TLiveReader* reader);
    void RemoveReader(TLiveReader* reader);

    // Transactions, nested as savepoints; used by TTransactionScope. Begin returns the new level.
    // The outermost begin, and BeginRead, first look once at the file at the path: when it is no
    // longer the file this connection opened, they throw ETablesReplaced and write nothing. When
    // only the log at the path is no longer the connection's own (CheckLogHeld), the step goes
    // on once the connection's own log is back at the path and written into the file.
    int BeginTransaction();
    void CommitTransaction(int level);
    void RollbackTransaction(int level);
    bool InTransaction() const { return depth_ > 0; }
    // A read transaction for TReadScope: begun (deferred) only when no transaction is open;
    // true when this call began it, and EndRead ends it without throwing.
    bool BeginRead();
    void EndRead();

    // Copies the write-ahead log into the file: passive (for FlushBuffers) or to its end,
    // leaving the log empty (before the folder is copied). Such copies (and the ones SQLite makes
    // after a commit once the log has grown) are the only writes of this connection into the
    // file itself; each records the stamp it left.
    void Checkpoint(bool complete);
    // VACUUM, then a complete checkpoint (CompactTables).
    void Compact();

private:
    friend class TStatement;
    TDatabase(std::string folderKey, std::string file, sqlite3* db);
    // True when the file is in WAL mode (asked without writing).
    bool InWalMode();
    // Checks the structure of every table of the schema.
    void ReadTables(const std::vector<TSchemaEntry>& schema);
    // The first time the file at the path is not the one this connection opened (another
    // program renamed another file over it, or deleted it), the connection is one whose file was
    // replaced, and tells the store that it holds no file at the path any more: no file there
    // is the one its log was written for, whatever its bytes.
    void LookAtFile();
    // Throws ETablesReplaced when the file at the path is not the one this connection opened;
    // looks at the log too (CheckLogHeld).
    void CheckFileHeld();
    // When the log at the path is not the one SQLite opened beside the file (another program
    // renamed another file over it, or deleted it, its index too or not): puts what the
    // connection's own log holds back at the path (RestoreLostLog) and tells the replaced handler.
    // Where that fails, the connection is as one whose file was replaced: it saves what it holds
    // (SaveOnce) and writes nothing more. Never throws; does nothing once the file is found
    // replaced. Not from inside SQLite's commit.
    void CheckLogHeld();
    // Puts the connection's own log, which no path names any more, back in its place, so that at
    // every moment the folder holds either the file with a whole log of its own beside it, which
    // the next opening reads into it after a kill, or the file with everything in it: a new mark
    // committed into the log; the log's bytes copied through SQLite's own descriptor into a file
    // of the folder (kLogWrittenBackStem) and made durable; a file that another program put at
    // the log's path kept aside (its path in `aside`; TTablesHooks::KeptAside); the copy renamed
    // into the log's place; then SQLite, switched out of WAL mode and back, writes that log into
    // the file, removes it, and begins a new log at the path, which the connection holds from
    // then on, so that no commit lives in a file that no path names. Whether the log is back.
    bool RestoreLostLog(std::string& aside);
    // Once another file stands at the path: the first time, saves what the connection holds
    // (SaveHeldCopy) and tells the replaced handler. Never from inside SQLite's commit.
    void SaveOnce();
    // SaveOnce, then throws ETablesReplaced.
    [[noreturn]] void FailReplaced();
    // Copies the database this connection holds into a new file beside the path's (SQLite's
    // backup, read through the connection's own open files); its path, or empty on failure. The
    // copy is written into a part file that this function makes itself (O_EXCL) at a free name
    // whose part is free too, and renamed to its name without replacing anything; a failure
    // removes only that part.
    std::string SaveHeldCopy();
    // Tells the store what the connection holds (TTablesHooks::Holding), while a write of its own
    // into the file is under way (`writing`) or not.
    void TellHolding(bool writing);
    // The header of the file through the connection's own descriptor, or of its log.
    std::string OwnFileHeader();
    std::string OwnLogHeader();
    // SQLite begins the log anew under the header: it becomes the log the connection writes.
    void LogBegunAnew(const std::string& header);
    // A new mark (a user version) that neither the file nor its log bears.
    std::uint32_t NewMark() const;
    // Commits, alone, a new mark into the file's header (its user version), so that the next
    // write of the connection's own into the file leaves a header that no other state of the
    // file bears (HeldLog.h).
    void MarkFile();
    // With the connection's first change of the file (a write outside a transaction, a
    // compaction: before it; the first transaction: with its commit), a mark written into the
    // file at once, so that no copy of the file as it was before bears the header of the file
    // that this connection's log is written for.
    void MarkBeforeFirstChange();
    // Copies the log into the file (SQLite's checkpoint mode) after a new mark where the log holds
    // commits of its own (or always with `mark`), noting first whether anything else wrote into
    // the file since this connection's last write, and recording after it the header and stamp
    // its own write left. Nothing is written from a log that no longer stands at the path
    // (CheckLogHeld puts it back first). SQLite's answer.
    int CheckpointHeld(int mode, bool mark = false);
    // Whether the log at the path is the one SQLite holds open (by the file it is, which its open
    // descriptor keeps from being taken over).
    bool LogAtPathHeld() const;
    // After every commit of this connection: the log of `frames` pages is copied into the file
    // once it has grown to SQLite's usual size (what SQLite's automatic checkpoint does).
    static int AfterCommit(void* self, sqlite3* db, const char* name, int frames);
    void Release(sqlite3_stmt* stmt);
    // Runs one statement that gives no rows (a transaction's begin, commit, savepoint or
    // release), prepared once and kept, as Prepare keeps a table's statements.
    void RunKept(const std::string& sql);
    void ParkReaders(const TTableInfo* changed);
    void CountWriteToEveryTable();

    // SQLite's progress handler: non-zero interrupts the statement.
    static int LookForStop(void* self);

    std::string folderKey_;
    std::string file_;
    std::uint64_t serial_;
    sqlite3* db_;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
    std::map<std::string, std::unique_ptr<TTableInfo>> tables_;
    std::vector<TLiveReader*> readers_;
    int depth_ = 0;
    std::function<bool()> stopAsked_;  // AskToStop's
    std::int64_t dataVersion_ = -1;    // PRAGMA data_version once opened
    // The file this connection opened, as its own last write into it left it.
    TFileStamp held_;
    std::optional<TFileStamp> heldLog_;  // the log SQLite holds open beside it
    // What the store records of them (THeldFiles): the file's header as its own last write left
    // it, the headers of the log it writes and the one before, and the mark of its last write.
    std::string fileHeader_;
    std::string logHeader_;
    std::string earlierLogHeader_;
    std::uint32_t mark_ = 0;           // the mark last committed
    bool freshMark_ = false;           // ... since the last write of its own into the file
    bool writing_ = false;             // a write of its own into the file is under way
    bool unwritten_ = false;           // its log holds commits that are not in the file yet
    bool marked_ = false;              // its file bears the mark of its first change
    bool marking_ = false;             // MarkFile's commit is under way
    std::optional<THeldFiles> told_;   // what the store was told last
    std::optional<std::string> copy_;  // what it held, saved once the file was replaced
    bool replaced_ = false;  // another file stands at the path, or nothing more is written
    TTablesChange change_ = TTablesChange::FileReplaced;  // why, once replaced_
    bool othersTouched_ = false;  // the file changed beyond what this connection wrote
};
