// The checks of a branch archive and of its unpacked set: listing, unpacked tree, tables file,
// and the set's objects, rows and folders.
#include "exchange/Uimportcheck.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "exchange/ArchiveReader.h"
#include "exchange/TarHeaders.h"
#include "exchange/Uimportexport.h"
#include "platform/Database.h"
#include "platform/EventLoop.h"
#include "platform/Folders.h"
#include "shell/ObjectIndex.h"
#include "shell/ShellServices.h"
#include "store/FieldRules.h"
#include "store/FileEffects.h"
#include "store/ObjectTree.h"
#include "store/SetGate.h"
#include "store/U_dm.h"
#include "store/U_fileoperation.h"
#include "tools/TableSchema.h"

namespace fs = std::filesystem;

namespace {

std::string TempPath() {
    return ShellServices().State().TempPath;
}
std::string DataPath() {
    return ShellServices().State().DataPath;
}

TArchiveCheck Refuse(TArchiveProblem problem, std::string detail) {
    return {problem, std::move(detail)};
}

// Lets `events` run between two steps of a check; true when the user has asked to stop.
bool StopAsked(TProcessEvents events, const bool& stop) {
    LetEventsRun(events);
    return stop;
}

// How many entries of a folder walk go between two StopAsked.
constexpr int kEntriesBetweenEvents = 256;

// The problem of one entry name: absolute, or with a ".." part.
TArchiveProblem NameProblem(std::string_view name) {
    if (!name.empty() && name.front() == '/') return TArchiveProblem::AbsolutePath;
    for (const fs::path& part : fs::path(name))
        if (part == "..") return TArchiveProblem::ParentPath;
    return TArchiveProblem::None;
}

// An entry of an archive's listing: a folder, or a file of that many bytes.
struct TListedEntry {
    bool Folder = false;
    std::uintmax_t Size = 0;
};
// The entries by their path relative to the folder the archive unpacks into ("Images/IMG5"),
// with the folders that an entry implies.
using TListing = std::map<std::string, TListedEntry>;

// An entry's path relative to the folder it unpacks into; "" for that folder itself.
std::string EntryKey(std::string_view name) {
    std::string key = fs::path(name).lexically_normal().generic_string();
    while (!key.empty() && key.back() == '/') key.pop_back();
    return key == "." ? "" : key;
}

// The tables file's write-ahead log and its index, which a budget's archive may carry beside it
// (the log empty, all its changes in the file).
std::string WalFile() {
    return std::string(kTablesFileName) + "-wal";
}
std::string WalIndexFile() {
    return std::string(kTablesFileName) + "-shm";
}

// Whether a budget's archive may hold the entry: its tables file (with its log and the log's
// index) and VLBudget.ini; the folders
// Images, Files and jTrFiles; below them, as folders with anything inside, the albums'
// IMG<id> (and the thumbnail and staging folders mini and tmpload), the collections' DIR<id>
// and the transactions' <n>. Another archive, a loose file or a folder of another name is not.
bool EntryAllowed(const std::string& key, bool folder) {
    if (key.empty()) return folder;
    if (key == kTablesFileName || key == WalFile() || key == WalIndexFile() ||
        key == "VLBudget.ini")
        return !folder;
    const fs::path path(key);
    auto part = path.begin();
    const std::string top = part->string();
    if (++part == path.end())
        return folder && (top == "Images" || top == "Files" || top == "jTrFiles");
    const std::string second = part->string();
    const bool inside = std::next(part) != path.end();
    const bool known = top == "Images"
                           ? IsNumbered(second, "IMG") || second == "mini" || second == "tmpload"
                       : top == "Files"    ? IsNumbered(second, "DIR")
                       : top == "jTrFiles" ? IsNumbered(second, "")
                                           : false;
    return known && (inside || folder);
}

// Whether the entry may be taken as a link: a hard link to a regular file listed before it (of
// those in `files`, whose size `linkedSize` then gets), or no link at all. Refuses a hard link
// to a name that is no earlier regular file of the archive (or is the entry's own), and a
// symbolic link.
TArchiveCheck LinkTarget(archive_entry* entry, const std::string& name, const std::string& key,
                         const std::map<std::string, std::uintmax_t>& files,
                         std::optional<std::uintmax_t>& linkedSize) {
    if (archive_entry_filetype(entry) == AE_IFLNK) return Refuse(TArchiveProblem::Link, name);
    const char* target = archive_entry_hardlink(entry);
    if (!target) return {};
    const std::string targetKey = EntryKey(target);
    const auto file = files.find(targetKey);
    // A tar's link entry carries no type of its own; one that says it is anything but a file is
    // no second name of one.
    const auto type = archive_entry_filetype(entry);
    if (NameProblem(target) != TArchiveProblem::None || file == files.end() || targetKey == key ||
        (type != 0 && type != AE_IFREG))
        return Refuse(TArchiveProblem::Link, name + " -> " + target);
    linkedSize = file->second;
    return {};
}

// The room a file system gives what is written into it: what is free for a user, and its
// block, the unit in which files take room (a file of one byte takes a whole block).
struct TRoom {
    std::uintmax_t Free = 0;
    std::uintmax_t Block = 1;
    // What a file of `bytes` takes.
    std::uintmax_t Taken(std::uintmax_t bytes) const { return (bytes + Block - 1) / Block * Block; }
};

// The room of the file system that holds the path; nothing (errno set) when it cannot be read.
std::optional<TRoom> RoomOf(const fs::path& path) {
    struct statvfs system {};
    if (statvfs(path.c_str(), &system) != 0) return std::nullopt;
    const std::uintmax_t block = std::max<std::uintmax_t>(system.f_frsize, 1);
    return TRoom{static_cast<std::uintmax_t>(system.f_bavail) * block, block};
}

// What unpacking the listed entries takes of a file system: every file its blocks, every
// folder one block.
std::uintmax_t UnpackedNeed(const TListing& listing, const TRoom& room) {
    std::uintmax_t need = 0;
    for (const auto& [key, entry] : listing)
        if (!key.empty()) need += entry.Folder ? room.Block : room.Taken(entry.Size);
    return need;
}

// What the entry takes once unpacked, as its header declares it: a folder one block, a file
// (a hard link: its file's bytes) its blocks.
std::uintmax_t EntryNeed(archive_entry* entry, bool folder,
                         std::optional<std::uintmax_t> linkedSize, const TRoom& room) {
    if (folder) return room.Block;
    std::uintmax_t bytes = linkedSize.value_or(0);
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0)
        bytes += static_cast<std::uintmax_t>(archive_entry_size(entry));
    return room.Taken(bytes);
}

// The room that the paths, and all below those that are folders, take now (links not followed).
std::uintmax_t TakenNow(std::initializer_list<fs::path> paths) {
    std::uintmax_t taken = 0;
    const auto add = [&](const fs::path& path) {
        struct stat status {};
        if (lstat(path.c_str(), &status) == 0)
            taken += static_cast<std::uintmax_t>(status.st_blocks) * 512;
    };
    for (const fs::path& path : paths) {
        add(path);
        std::error_code error;
        if (!fs::is_directory(fs::symlink_status(path, error))) continue;
        for (auto it = fs::recursive_directory_iterator(path, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error))
            add(it->path());
    }
    return taken;
}

// A step that failed writing into `folder`, as the refusal TooLarge naming the folder when the
// room explains it: the file system no longer has the `need` bytes the step was to take, what
// it wrote (`written`, removed afterwards) counted as room; else the failure as it was. So a
// write that failed for a full disk is named as such, whatever words the system, SQLite or
// the archiver found for it (ENOSPC, an input/output error for a short write, "database or
// disk is full", "Cannot write"), and only what the room does not explain stays a fault.
TArchiveCheck RoomOrFailure(TArchiveCheck failure, const std::string& folder, std::uintmax_t need,
                            std::initializer_list<fs::path> written) {
    const std::optional<TRoom> room = RoomOf(folder);
    if (room && room->Free + TakenNow(written) < need)
        return Refuse(TArchiveProblem::TooLarge, folder);
    return failure;
}

// What the fresh tables file of an unpacked set takes in the temp folder: the empty tables
// with the set's rows, and as much again for the journal SQLite keeps while it writes them.
std::uintmax_t FreshTablesNeed(const fs::path& empty, const fs::path& set, const TRoom& room) {
    std::error_code error;
    std::uintmax_t bytes = fs::file_size(empty, error);
    if (error) bytes = 0;
    const std::uintmax_t rows = fs::file_size(set, error);
    if (!error) bytes += rows;
    return 2 * room.Taken(bytes);
}

// A failed unpacking into the folder as TooLarge when the room explains it (RoomOrFailure):
// the listed entries no longer fit.
TArchiveCheck RoomToUnpackOrFailure(TArchiveCheck failure, const std::string& folder,
                                    const TListing& listing) {
    const std::optional<TRoom> room = RoomOf(folder);
    if (!room) return failure;
    return RoomOrFailure(std::move(failure), folder, UnpackedNeed(listing, *room), {folder});
}

// An entry of an archive as the rules of a budget's archive take it.
struct TTakenEntry {
    std::string Name, Key;
    unsigned Type = 0;                         // AE_IFREG (a hard link too) or AE_IFDIR
    std::optional<std::uintmax_t> LinkedSize;  // a hard link's: its file's size
};

// Takes the entry by the rules that every entry of a budget's archive keeps: a name inside the
// folder, a plain file or folder or a hard link to a regular file listed before it (of those in
// `files`), one that a budget's archive holds.
TArchiveCheck TakeEntry(archive_entry* entry, const std::map<std::string, std::uintmax_t>& files,
                        TTakenEntry& taken) {
    const char* nameText = archive_entry_pathname(entry);
    taken.Name = nameText ? nameText : "";
    if (const TArchiveProblem problem = NameProblem(taken.Name); problem != TArchiveProblem::None)
        return Refuse(problem, taken.Name);
    taken.Key = EntryKey(taken.Name);
    if (TArchiveCheck link = LinkTarget(entry, taken.Name, taken.Key, files, taken.LinkedSize);
        !link)
        return link;
    taken.Type = taken.LinkedSize ? AE_IFREG : archive_entry_filetype(entry);
    if (taken.Type != AE_IFREG && taken.Type != AE_IFDIR)
        return Refuse(TArchiveProblem::SpecialFile, taken.Name);
    if (!EntryAllowed(taken.Key, taken.Type == AE_IFDIR))
        return Refuse(TArchiveProblem::Unexpected, taken.Name);
    return {};
}

// Reads the archive through once (with libarchive, nothing written) into its listing, its tar
// headers read from the same stream (TTarHeaders). Refuses it at the first entry that would land
// outside the folder it unpacks into, is no plain file or folder or hard link to an earlier file,
// or is none that a budget's archive holds, and, when `room` is given (the free space of
// `folder`), as soon as what it declares or holds (a hard link counting its file's bytes, which
// the unpacked tree holds twice) exceeds it; then, once every entry is read, by the headers'
// verdict. Lets `events` run every few megabytes; `stop` ends the reading.
TArchiveCheck ListArchive(const std::string& path, const std::optional<TRoom>& room,
                          const std::string& folder, TListing& listing, TProcessEvents events,
                          const bool& stop) {
    TTarHeaders headers;
    TArchiveReader reader(
        [&headers](const char* bytes, std::size_t size) { headers.Take(bytes, size); }, events,
        stop);
    if (TArchiveCheck opened = reader.Open(path); !opened) return opened;
    const std::uintmax_t free = room ? room->Free : std::numeric_limits<std::uintmax_t>::max();
    const TRoom counted = room.value_or(TRoom{free, 1});
    std::uintmax_t declared = 0, held = 0;
    // The regular files listed so far by key, with their sizes: what a hard link may name.
    std::map<std::string, std::uintmax_t> files;
    archive_entry* entry = nullptr;
    int entries = 0;
    bool listedAsTar = false;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) return reader.Unreadable();
        if (entries++ == 0)
            listedAsTar =
                (archive_format(reader.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
        TTakenEntry taken;
        if (TArchiveCheck check = TakeEntry(entry, files, taken); !check) return check;
        const std::string &name = taken.Name, &key = taken.Key;
        const std::optional<std::uintmax_t>& linkedSize = taken.LinkedSize;
        const unsigned type = taken.Type;
        declared += EntryNeed(entry, type == AE_IFDIR, linkedSize, counted);
        held += linkedSize.value_or(0);
        if (declared > free || held > free) return Refuse(TArchiveProblem::TooLarge, folder);
        // The bytes the entry really holds, which a damaged or crafted header may understate.
        std::uintmax_t size = 0;
        const void* block = nullptr;
        std::size_t length = 0;
        la_int64_t offset = 0;
        int read = ARCHIVE_OK;
        while ((read = archive_read_data_block(reader.get(), &block, &length, &offset)) ==
               ARCHIVE_OK) {
            size = std::max(size, static_cast<std::uintmax_t>(offset) + length);
            held += length;
            if (held > free) return Refuse(TArchiveProblem::TooLarge, folder);
        }
        if (read < ARCHIVE_WARN) return reader.Unreadable();
        // The unpacked name of a hard link holds its file's bytes.
        if (linkedSize) size = *linkedSize;
        // Changes the tables file does not hold yet would be read past every check.
        if (key == WalFile() && size > 0) return Refuse(TArchiveProblem::OtherStructure, name);
        listing[key] = {type == AE_IFDIR, size};
        if (type == AE_IFREG)
            files[key] = size;
        else
            files.erase(key);
        for (fs::path parent = fs::path(key).parent_path(); !parent.empty();
             parent = parent.parent_path())
            listing.try_emplace(parent.generic_string(), TListedEntry{true, 0});
        if (stop) return Refuse(TArchiveProblem::Stopped, "");
    }
    if (entries == 0) return Refuse(TArchiveProblem::Unreadable, "");
    if (TArchiveCheck rest = reader.ReadRest([&headers] { return headers.Done(); }); !rest)
        return rest;
    return headers.Verdict(listedAsTar);
}

// The size of the listing's largest file; 0 when it lists none.
std::uintmax_t LargestListedFile(const TListing& listing) {
    std::uintmax_t largest = 0;
    for (const auto& [key, entry] : listing)
        if (!entry.Folder) largest = std::max(largest, entry.Size);
    return largest;
}

// Makes each name of the files a file of its own: its bytes copied beside it, the copy renamed
// over it. False, with the reason, at the first that cannot be.
bool SeparateLinkedFiles(const std::vector<fs::path>& linked, std::string& failed) {
    for (const fs::path& file : linked) {
        std::error_code error;
        fs::path copy = file;
        for (int n = 0; fs::exists(fs::symlink_status(copy, error)); ++n)
            copy = file.string() + ".vlcopy" + std::to_string(n);
        if (!CopyFileBytes(file, copy, error) || (fs::rename(copy, file, error), error)) {
            fs::remove(copy, error);
            failed = file.string() + ": " + error.message();
            return false;
        }
    }
    return true;
}

// Walks the unpacked tree without following links: every entry is a plain file or folder that
// the listing holds, a file of the listed size; then folders get mode 0700 and files 0600, and
// every name of a hard link becomes a file of its own.
// Lets `events` run every kEntriesBetweenEvents entries, from the first; `stop` ends the walk.
TArchiveCheck CheckUnpackedTree(const std::string& folder, const TListing& listing,
                                TProcessEvents events, const bool& stop) {
    const std::string base = folder.ends_with('/') ? folder : folder + "/";
    std::error_code error;
    int walked = 0;
    std::vector<fs::path> linked;  // the names of hard links, made files of their own at the end
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (walked++ % kEntriesBetweenEvents == 0 && StopAsked(events, stop))
            return Refuse(TArchiveProblem::Stopped, "");
        const std::string key = it->path().generic_string().substr(base.size());
        const fs::file_status status = it->symlink_status(error);
        const bool isFolder = fs::is_directory(status);
        const auto listed = listing.find(key);
        if (error || (!isFolder && !fs::is_regular_file(status)) || listed == listing.end() ||
            listed->second.Folder != isFolder ||
            (!isFolder && fs::file_size(it->path(), error) != listed->second.Size))
            return Refuse(TArchiveProblem::Outside, key);
        fs::permissions(
            it->path(),
            isFolder ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write,
            error);
        if (!isFolder && it->hard_link_count(error) > 1) linked.push_back(it->path());
    }
    if (error) return Refuse(TArchiveProblem::Outside, error.message());
    // Two names of one file would let a change through one name change the other.
    std::string failed;
    if (!SeparateLinkedFiles(linked, failed)) return Refuse(TArchiveProblem::UnpackFailed, failed);
    return {};
}

// Gives every folder below `folder` (links not followed) all its owner's rights, so that what a
// refused, failed or stopped unpacking left can be removed whatever modes the archive gave its
// folders (an archiver sets them at its end, a folder without write access holding files).
void OpenUnpackedFolders(const std::string& folder) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (fs::is_directory(it->symlink_status(error)))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
}

// A connection of our own to a tables file under SQLite's defensive settings (no trigger or view
// runs, nothing in a schema is trusted to call functions). A set's tables file is opened, or
// attached as "arc", for reading only and as immutable: never written, never locked, no log
// beside it read.
class TSetConnection {
public:
    // A connection to `file`: one that came from an archive when `fromArchive`, else our own
    // (writable when asked).
    TSetConnection(const std::string& file, bool fromArchive, bool writable = false) : file_(file) {
        const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) |
                          SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
        const std::string name = fromArchive ? ArchiveUri(file) : FileUri(file);
        const int opened = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
        if (opened != SQLITE_OK) Fail();
        ApplyDefensiveSettings(db_);
    }
    ~TSetConnection() { sqlite3_close_v2(db_); }
    TSetConnection(const TSetConnection&) = delete;
    TSetConnection& operator=(const TSetConnection&) = delete;

    // Attaches a set's tables file as kSet.
    void AttachSet(const std::string& set) {
        Run("ATTACH ?1 AS " + std::string(kSet), ArchiveUri(set));
        file_ = set;
    }
    sqlite3* Handle() const { return db_; }
    const std::string& File() const { return file_; }

    // From now on a long statement lets `events` run every 50 ms and ends as soon as `stop` is
    // set: it fails (EDatabaseError), and the caller reads `stop` to tell a stop from a fault.
    void Pace(TProcessEvents events, const bool& stop) {
        events_ = events;
        stop_ = &stop;
        paced_ = std::chrono::steady_clock::now();
        sqlite3_progress_handler(db_, kStepsBetweenLooks, &TSetConnection::Look, this);
    }

    static constexpr const char* kSet = "arc";

    // The rows of the statement, each column as text (NULL as ""); `bound` binds ?1.
    std::vector<std::vector<std::string>> Run(const std::string& sql,
                                              const std::string& bound = {}) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) Fail();
        const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owned(statement,
                                                                               &sqlite3_finalize);
        if (!bound.empty()) sqlite3_bind_text(statement, 1, bound.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::vector<std::string>> rows;
        int step = 0;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            auto& row = rows.emplace_back();
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        if (step != SQLITE_DONE) Fail();
        return rows;
    }

private:
    static std::string ArchiveUri(const std::string& file) {
        return FileUri(file) + "?mode=ro&immutable=1";
    }
    // SQLite's progress handler: non-zero interrupts the statement.
    static int Look(void* self) {
        auto& db = *static_cast<TSetConnection*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (now - db.paced_ >= std::chrono::milliseconds(50)) {
            db.paced_ = now;
            LetEventsRun(db.events_);
        }
        return *db.stop_ ? 1 : 0;
    }
    static constexpr int kStepsBetweenLooks = 1000;
    [[noreturn]] void Fail() const {
        throw EDatabaseError(file_, db_ ? sqlite3_errmsg(db_) : "out of memory");
    }

    sqlite3* db_ = nullptr;
    std::string file_;
    TProcessEvents events_ = TProcessEvents::PaintOnly;
    const bool* stop_ = &kNoStop;
    std::chrono::steady_clock::time_point paced_;
};

// The tables the import reads, in the order of the merge.
constexpr const char* kSetTables[] = {
    tbl::Objects,    tbl::Tables,     tbl::Images,         tbl::Numbers,
    tbl::Algorithms, tbl::AlgExtData, tbl::AlgVarDescr,    tbl::AlgText,
    tbl::Pays,       tbl::PayHistory, tbl::PayAutoCharges, tbl::Schedules,
};

std::string Quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// The set's tables file holds exactly the program's own structure of a budget's tables
// (SchemaDifference against BudgetSchema: tables, columns and indexes; no trigger, view or other
// object) and is sound. Only reading statements run on it;
// they let `events` run, and `stop` ends them.
TArchiveCheck CheckTablesFile(const std::string& file, TProcessEvents events, const bool& stop) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return Refuse(TArchiveProblem::NoTables, "");
    try {
        TSetConnection set(file, true);
        set.Pace(events, stop);
        if (const std::optional<std::string> differs =
                SchemaDifference(BudgetSchema(), ReadSchema(set.Handle(), set.File())))
            return Refuse(TArchiveProblem::OtherStructure, *differs);
        const auto check = set.Run("PRAGMA quick_check");
        if (check.empty() || check.front().front() != "ok")
            return Refuse(TArchiveProblem::OtherStructure,
                          check.empty() ? "" : check.front().front());
    } catch (const EDatabaseError& e) {
        return stop ? Refuse(TArchiveProblem::Stopped, "")
                    : Refuse(TArchiveProblem::OtherStructure, e.what());
    }
    return {};
}

// The gate's verdict on a set as the refusal of its archive.
TArchiveCheck CheckOf(const TSetVerdict& verdict) {
    switch (verdict.Fault) {
        case TSetFault::None:
            return {};
        case TSetFault::NoObjects:
            return Refuse(TArchiveProblem::NoTables, verdict.Detail);
        case TSetFault::BadTree:
            return Refuse(TArchiveProblem::BadTree, verdict.Detail);
        case TSetFault::ForeignRows:
            return Refuse(TArchiveProblem::ForeignRows, verdict.Detail);
        case TSetFault::BadValue:
            return Refuse(TArchiveProblem::BadValue, verdict.Detail);
        case TSetFault::Outside:
            return Refuse(TArchiveProblem::Outside, verdict.Detail);
        case TSetFault::NotWhole:
            return Refuse(TArchiveProblem::NotWhole, verdict.Detail);
        case TSetFault::Stopped:
            return Refuse(TArchiveProblem::Stopped, "");
    }
    return Refuse(TArchiveProblem::CheckFailed, verdict.Detail);
}

// Drops the staged files of an unpacked Images folder: its own mini and tmpload go, and each
// album's tmpload and mini/tmpload are emptied (made where missing), so that an imported album
// has the folders the journal makes with an album and nothing that was never applied.
void DropStagingFolders(const fs::path& images) {
    std::error_code error;
    fs::remove_all(images / "mini", error);
    fs::remove_all(images / "tmpload", error);
    if (!fs::is_directory(images, error)) return;
    for (const fs::directory_entry& album : fs::directory_iterator(images, error)) {
        if (!album.is_directory(error)) continue;  // a loose file, refused by the folders' check
        for (const fs::path& staging : {album.path() / "tmpload", album.path() / "mini/tmpload"}) {
            fs::remove_all(staging, error);
            MakePrivateFolders(staging.string());
        }
    }
}

// Every folder below the unpacked Images and Files is the album or collection of an object of
// the set (IMG<id> of an album, DIR<id> of a collection); gives the bytes they take in the
// budget's file system (`budget`: each file its blocks, each folder one). Lets `events` run
// while it walks them; `stop` ends the walk.
TArchiveCheck CheckSetFolders(TSetConnection& db, const fs::path& unpacked, const TRoom& budget,
                              std::uintmax_t& bytes, TProcessEvents events, const bool& stop) {
    int walked = 0;
    struct TKind {
        const char* Folder;
        const char* Prefix;
        int Type;
    };
    for (const TKind& kind : {TKind{"Images", "IMG", otImages}, TKind{"Files", "DIR", otFiles}}) {
        std::set<std::string> owners;
        for (const auto& row :
             db.Run("SELECT " + Quoted(fld::ID) + " FROM " + Quoted(tbl::Objects) + " WHERE " +
                    Quoted(fld::Type) + " = " + std::to_string(kind.Type)))
            owners.insert(kind.Prefix + row[0]);
        std::error_code error;
        const fs::path folder = unpacked / kind.Folder;
        if (!fs::is_directory(folder, error)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (!owners.contains(name))
                return Refuse(TArchiveProblem::Unexpected, std::string(kind.Folder) + "/" + name);
            for (const fs::directory_entry& file : fs::recursive_directory_iterator(entry, error)) {
                if (++walked % kEntriesBetweenEvents == 0 && StopAsked(events, stop))
                    return Refuse(TArchiveProblem::Stopped, "");
                if (file.is_directory(error))
                    bytes += budget.Block;
                else if (file.is_regular_file(error))
                    bytes += budget.Taken(file.file_size(error));
            }
        }
    }
    return {};
}

// Copies the rows of the checked set's tables file into a fresh tables file of our own (the
// reference's structure), drops the fixed objects, and checks the set's values, objects and
// rows, its folders and the room the import needs in the budget (`pending` bytes besides the
// set's); then moves the folders beside the fresh file. Lets `events` run between its steps and
// inside long ones; `stop` ends it.
TArchiveCheck TakeInBranchSet(const fs::path& unpacked, TProcessEvents events, const bool& stop,
                              std::uintmax_t pending, int target) {
    const std::string own = TempPath() + kTablesFileName;
    const fs::path setTables = unpacked / kTablesFileName;
    const fs::path empty = fs::path(DataPath()) / "EmptyBases" / kTablesFileName;
    const std::string budget = ShellServices().BudgetPath();
    const std::optional<TRoom> tempRoom = RoomOf(TempPath()), budgetRoom = RoomOf(budget);
    if (!tempRoom)
        return Refuse(TArchiveProblem::UnpackFailed, TempPath() + ": " + std::strerror(errno));
    if (!budgetRoom) return Refuse(TArchiveProblem::TooLarge, budget);
    const std::uintmax_t tablesNeed = FreshTablesNeed(empty, setTables, *tempRoom);
    if (tablesNeed > tempRoom->Free) return Refuse(TArchiveProblem::TooLarge, TempPath());
    std::error_code error;
    fs::copy_file(empty, own, error);
    if (error)
        return RoomOrFailure(Refuse(TArchiveProblem::UnpackFailed, own + ": " + error.message()),
                             TempPath(), tablesNeed, {own});
    std::uintmax_t bytes = 0;
    try {
        TSetConnection db(own, false, true);
        db.Pace(events, stop);
        db.AttachSet(setTables.string());
        db.Run("BEGIN");
        for (const char* table : kSetTables) {
            if (StopAsked(events, stop)) return Refuse(TArchiveProblem::Stopped, "");
            db.Run("DELETE FROM main." + Quoted(table));
            db.Run("INSERT INTO main." + Quoted(table) + " SELECT * FROM " + TSetConnection::kSet +
                   "." + Quoted(table));
        }
        db.Run("DELETE FROM main." + Quoted(tbl::Objects) + " WHERE " + Quoted(fld::ID) +
               " IN (9, 10)");
        db.Run("COMMIT");
        DropStagingFolders(unpacked / "Images");
        if (StopAsked(events, stop)) return Refuse(TArchiveProblem::Stopped, "");
        const int depth = TObjectTree::OfOpenBudget().Depth(target).value_or(kMaxTreeDepth + 1);
        TArchiveCheck check =
            CheckOf(JudgeSet({db.Handle(), own, TSetKind::Branch, unpacked, depth}));
        if (check) check = CheckSetFolders(db, unpacked, *budgetRoom, bytes, events, stop);
        if (!check) return check;
    } catch (const EDatabaseError& e) {
        if (stop) return Refuse(TArchiveProblem::Stopped, "");
        return RoomOrFailure(Refuse(TArchiveProblem::OtherStructure, e.what()), TempPath(),
                             tablesNeed, {own, own + "-journal"});
    }
    // Besides the albums and collections, the budget takes the list of imported objects (a copy
    // of the fresh file) and the merged rows with the log that holds them until they are in the
    // tables file (twice the fresh file).
    const std::uintmax_t tables = fs::file_size(own, error);
    if (error) return Refuse(TArchiveProblem::UnpackFailed, own + ": " + error.message());
    const std::optional<TRoom> room = RoomOf(budget);
    if (!room || bytes + 3 * room->Taken(tables) + room->Taken(pending) > room->Free)
        return Refuse(TArchiveProblem::TooLarge, budget);
    for (const char* folder : {"Images", "Files"}) {
        if (!fs::is_directory(unpacked / folder, error)) continue;
        fs::rename(unpacked / folder, fs::path(TempPath()) / folder, error);
        if (error) return Refuse(TArchiveProblem::UnpackFailed, error.message());
    }
    fs::remove_all(unpacked, error);
    return {};
}

}  // namespace

TArchiveCheck CheckBuiltBranchSet() {
    const std::string own = TempPath() + kTablesFileName;
    try {
        CheckpointTables(TempPath());
        TSetConnection db(own, false);
        return CheckOf(JudgeSet({db.Handle(), own, TSetKind::Branch, fs::path(TempPath())}));
    } catch (const std::exception& e) {
        return Refuse(TArchiveProblem::CheckFailed, e.what());
    }
}

TProblemText ArchiveProblemText(TArchiveProblem problem) {
    switch (problem) {
        case TArchiveProblem::None:
            return {"", ""};
        case TArchiveProblem::Unreadable:
            return {"ArcUnreadable", "The file is not a readable archive:"};
        case TArchiveProblem::NotAFile:
            return {"ArcNotAFile",
                    "The archive is not a file (it is a pipe, a device, a socket or a folder), "
                    "so it was not opened:"};
        case TArchiveProblem::AbsolutePath:
            return {"ArcAbsolutePath", "The archive holds an entry with an absolute path:"};
        case TArchiveProblem::ParentPath:
            return {"ArcParentPath", "The archive holds an entry that leads out of its folder:"};
        case TArchiveProblem::Link:
            return {"ArcLink",
                    "The archive holds a symbolic link, or a hard link to no file it holds before "
                    "it:"};
        case TArchiveProblem::SpecialFile:
            return {"ArcSpecialFile", "The archive holds a device or other special file:"};
        case TArchiveProblem::UnpackFailed:
            return {"ArcUnpackFailed",
                    "The archive could not be unpacked ([Backup] RecoveryCommand in vemly.ini):"};
        case TArchiveProblem::NoTables:
            return {"ArcNoTables", "The archive holds no budget data."};
        case TArchiveProblem::OtherStructure:
            return {"ArcOtherStructure", "The archive's tables differ from this budget's:"};
        case TArchiveProblem::Unexpected:
            return {"ArcUnexpected",
                    "The archive holds an entry that belongs to no object of a budget:"};
        case TArchiveProblem::TooLarge:
            return {"ArcTooLarge",
                    "No space left on device: the import needs more room than is free in the "
                    "folder:"};
        case TArchiveProblem::BadTree:
            return {"ArcBadTree",
                    "The archive's objects are not one tree of known objects with unique IDs, "
                    "within the depth the program allows:"};
        case TArchiveProblem::ForeignRows:
            return {"ArcForeignRows",
                    "The archive's tables hold rows of no object of the archive:"};
        case TArchiveProblem::Stopped:
            return {"ArcStopped", "The check was stopped."};
        case TArchiveProblem::BadValue:
            return {"ArcBadValue", "The archive's tables hold a value this program never writes:"};
        case TArchiveProblem::CheckFailed:
            return {"ArcCheckFailed", "The archive could not be checked:"};
        case TArchiveProblem::OtherHeader:
            return {"ArcOtherHeader",
                    "The archive holds a header that the archiver would read otherwise than the "
                    "check (a pax global header, or another kind no archive of this program "
                    "holds):"};
        case TArchiveProblem::NotWhole:
            return {"ArcNotWhole",
                    "The archive is no whole budget: it lacks what every budget holds:"};
        case TArchiveProblem::Outside:
            return {"ArcOutside",
                    "The unpacked archive holds what its listing does not (a link, a special "
                    "file or another entry):"};
    }
    return {"", ""};
}

bool BudgetArchiveHolds(const std::string& key, bool folder) {
    return EntryAllowed(key, folder);
}

TArchiveCheck ReadArchiveThrough(const std::string& archive) {
    TListing listing;
    return ListArchive(archive, std::nullopt, "", listing, TProcessEvents::PaintOnly, kNoStop);
}

TArchiveCheck UnpackArchive(const std::string& archive, const std::string& folder,
                            TProcessEvents events, const bool& stop) {
    const std::optional<TRoom> room = RoomOf(folder);
    if (!room) return Refuse(TArchiveProblem::UnpackFailed, folder + ": " + std::strerror(errno));
    TListing listing;
    TArchiveCheck check = ListArchive(archive, room, folder, listing, events, stop);
    if (!check) return check;
    const auto command = ExpandCommand(ReadBackupCommand("RecoveryCommand"),
                                       {{"[ArcName]", archive}, {"[DestPath]", folder}});
    TTextMemo log;
    // The archiver writes no file larger than the largest the listing checked, whatever a header
    // that nobody foresaw might tell it.
    const int code =
        command ? RunProcessToMemo(*command, &log, stop, "EN", events, LargestListedFile(listing))
                : 0;
    if (code == kProcessStopped)
        check = Refuse(TArchiveProblem::Stopped, "");
    else if (!command || code != kProcessDone)
        check = Refuse(TArchiveProblem::UnpackFailed, log.Quoted());
    else
        check = CheckUnpackedTree(folder, listing, events, stop);
    if (check.Problem == TArchiveProblem::UnpackFailed && command)
        check = RoomToUnpackOrFailure(check, folder, listing);
    if (check) check = CheckTablesFile((fs::path(folder) / kTablesFileName).string(), events, stop);
    if (!check) OpenUnpackedFolders(folder);
    return check;
}

TArchiveCheck CheckUnpackedBudget(const std::string& folder, TGateWatch* watch) {
    const std::string file = (fs::path(folder) / kTablesFileName).string();
    try {
        TSetConnection db(file, true);
        return CheckOf(JudgeSet({db.Handle(), file, TSetKind::Budget, fs::path(folder), 0, watch}));
    } catch (const std::exception& e) {
        return Refuse(TArchiveProblem::CheckFailed, e.what());
    }
}

TArchiveCheck UnpackBranchSet(const std::string& archive, TProcessEvents events, const bool& stop,
                              std::uintmax_t pending, int target) {
    TArchiveCheck check;
    try {
        if (ShellServices().ClearTempFolder() != 0)
            return Refuse(TArchiveProblem::UnpackFailed, TempPath());
        // A folder of our own for the archiver, so that nothing in the archive can reach the
        // temp folder itself (the "./" entry of a tar sets the mode of the folder it unpacks
        // into).
        std::string unpacked = TempPath() + "unpacked.XXXXXX";
        if (mkdtemp(unpacked.data()) == nullptr)
            check = errno == ENOSPC ? Refuse(TArchiveProblem::TooLarge, TempPath())
                                    : Refuse(TArchiveProblem::UnpackFailed,
                                             TempPath() + ": " + std::strerror(errno));
        if (check) check = UnpackArchive(archive, unpacked + "/", events, stop);
        if (check) check = TakeInBranchSet(unpacked, events, stop, pending, target);
    } catch (const fs::filesystem_error& e) {
        check = e.code() == std::errc::no_space_on_device
                    ? Refuse(TArchiveProblem::TooLarge, e.path1().string())
                    : Refuse(TArchiveProblem::CheckFailed, e.what());
    } catch (const std::exception& e) {
        check = Refuse(TArchiveProblem::CheckFailed, e.what());
    } catch (...) {
        check = Refuse(TArchiveProblem::CheckFailed, "");
    }
    if (!check) ShellServices().ClearTempFolder();
    return check;
}
