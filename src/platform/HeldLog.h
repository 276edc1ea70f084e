// A tables file and its log known by what their bytes carry; the write of a log that another
// program took from under an open connection back into the folder; the whole check of a file
// that a program left while writing it.
//
// A tables file and its log are never known by their file numbers, times, modes or names: file
// numbers are taken over by other files at once, and times move with a touch or a restore. What
// tells them apart is in their bytes:
// - the tables file's header (its first 100 bytes: page size, page count, schema and the like),
//   in which this program's connection puts a mark of its own (the header's user version, a new
//   random number each time) in the same transaction before its first change and before each of
//   its writes into the file (TDatabase): the file as the connection last wrote it bears a header
//   that no other state of it, nor any other copy, bears;
// - the log's header (its first 32 bytes: the checkpoint count and the salts that SQLite draws
//   anew each time it begins the log), which every frame of the log repeats.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

struct sqlite3;

inline constexpr int kFileHeaderBytes = 100;
inline constexpr int kLogHeaderBytes = 32;

// The header of the tables file at the path (its first kFileHeaderBytes bytes), read through
// SQLite's own file layer, so that a connection of this process that holds the file keeps its
// locks; empty when the path is no regular file or the file is shorter.
std::string FileHeaderOf(const std::string& file);
// The header of the log at the path (its first kLogHeaderBytes bytes), read without waiting on
// whatever stands there; empty when the path is no regular file or the file holds no header.
std::string LogHeaderOf(const std::string& log);
// Whether the bytes are a log's header as SQLite writes it: its magic number, its version, a
// page size SQLite allows and the header's own checksum. A header cut short, or bytes that a
// crash of the system left unwritten, are none.
bool IsLogHeader(const std::string& header);
// What the start of a rollback journal says, read without waiting on whatever stands there:
// whether SQLite made it hot (it writes the journal's magic number last, over zeros, once the
// pages it saved are whole; a journal whose first byte is still zero it neither rolls back nor
// removes), whether it holds a whole saved page, and the tables file's header as that page held
// it when it is page 1 (empty otherwise). Nothing when the path is no regular file or is empty.
struct TJournalStart {
    bool Hot = false;
    bool HoldsAPage = false;
    std::string FileHeader;
};
std::optional<TJournalStart> JournalStartOf(const std::string& journal);
// Whether the log at the path holds more than its header: frames that SQLite would read into the
// file. An empty log, or one that holds its header alone, holds nothing.
bool LogHoldsFrames(const std::string& log);
// Whether a connection (another process's, or one of this process's) holds the tables file at
// the path open now: in WAL mode each keeps SQLite's shared lock on the file for as long as it is
// open. Asks the system with a descriptor of its own, which drops the record locks of this
// process on the file when it is closed: only for a file that this process holds no connection
// to (TDatabase::Find). False when the path cannot be opened.
bool HeldByAConnection(const std::string& file);
// The mark that this program's connections put in a tables file's header (its user version).
std::uint32_t MarkOf(const std::string& fileHeader);

// The first words of the name under which a connection writes a copy of its own log, taken from
// under it, before the copy goes into the log's place ("log of tables.sqlite written back <date
// time>.part", FreeDatedName). A copy that a killed program left behind holds what the log held
// (or the first of it), and the next opening puts it in the log's place (store/BudgetSeal.h).
inline constexpr char kLogWrittenBackStem[] = "log of tables.sqlite written back";
inline constexpr char kPartEnding[] = ".part";

// Keeps the entry aside in its folder as "<its name> <why>, kept aside <date time>" (the next free
// such name; renamed, never over anything), and gives that path; empty, with `error` set, when it
// could not be moved.
std::string KeepAside(const std::string& entry, const std::string& why, std::error_code& error);

// Asks `stopAsked` (if given) at once, and then inside every statement of the connection each
// time SQLite has run a thousand of its operations, for as long as it lives (it takes the
// connection's progress handler, and leaves it with none); once it says yes, that statement and
// every later one is interrupted (SQLITE_INTERRUPT). A check too short for a thousand operations
// is asked only the first time: its caller looks at Stopped() before it begins.
class TStopQuestion {
public:
    TStopQuestion(sqlite3* db, std::function<bool()> stopAsked);
    ~TStopQuestion();
    TStopQuestion(const TStopQuestion&) = delete;
    TStopQuestion& operator=(const TStopQuestion&) = delete;
    // Whether it said yes.
    bool Stopped() const { return stopped_; }

private:
    static int Ask(void* self);
    sqlite3* db_;
    std::function<bool()> stopAsked_;
    bool stopped_ = false;
};

// What SQLite's integrity check finds on the connection's file, one finding a line; none when the
// file is sound. A file too damaged to be walked through gives SQLite's error as its finding.
// Throws EDatabaseError naming `file` when the check cannot be run at all.
std::vector<std::string> IntegrityFindings(sqlite3* db, const std::string& file);

// What the whole check of a tables file found: sound; damaged in its indexes alone, which the
// check mended (each index rebuilt from its table, in one transaction, and checked again before it
// was committed into the file's log); damaged beyond its indexes, which left the file and its
// log as they were (Detail: SQLite's first finding); or nothing, as it was stopped, which left
// them as they were too.
enum class TWholeState { Sound, IndexesRebuilt, Damaged, Stopped };
struct TWholeCheck {
    TWholeState State = TWholeState::Sound;
    std::string Detail;
};
// Checks the folder's tables file whole, the log beside it included (SQLite's integrity check,
// which also finds an index that lacks rows of its table or holds rows it has not), as an opening
// after a crash must: a program killed while writing the file from a log that then went leaves
// it so. Opens the file only as TDatabase::Get would (CheckTablesFile, the defensive settings),
// writes only a mend, into the log (`logBegunAnew`, if given, is told the header of a log that
// the mend begins anew before it is written: WatchLogHeaders), and never writes the log into the
// file. `stopAsked`, if given, is asked inside every statement each time SQLite has run a
// thousand of its operations; once it says yes the check ends at once, its mend rolled back.
// Throws EDatabaseError when the file cannot be opened or read at all.
TWholeCheck CheckWholeFile(const std::string& file,
                           const std::function<void(const std::string& header)>& logBegunAnew = {},
                           const std::function<bool()>& stopAsked = {});
