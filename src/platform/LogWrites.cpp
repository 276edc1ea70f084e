// The file layer that sends a commit's log writes as one write.
#include "platform/LogWrites.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFrameHeaderSize = 24;  // a log frame's header, before its page
constexpr int kLogHeaderSize = 32;    // the log's own header, at its start
// The most held at once. SQLite's own layer writes at most 128 KiB in one call (it cuts a longer
// write's size to its low 17 bits), and a page is at most 64 KiB: what is held and the write
// added to it stay below that.
constexpr std::size_t kMostHeld = 64 * 1024;

// One file opened through the layer: the layer's part, then the lower layer's own file object.
struct TFile {
    sqlite3_file Base;              // what SQLite holds; its methods are the layer's
    sqlite3_file* Lower = nullptr;  // the lower layer's file, right behind this object
    bool Log = false;               // the log of a database file
    // The database's name as SQLite gave it (the same pointer for the database file and its
    // log): which log a database file's barrier concerns.
    const char* Database = nullptr;
    // Of a log: the bytes held, from offset HeldAt on; the offset at which the log's end is
    // continued; whether the last held write was the header of a commit frame; the failure of a
    // write that no call could report, which every later call reports.
    std::vector<char> Held;
    sqlite3_int64 HeldAt = 0;
    sqlite3_int64 End = -1;
    bool CommitHeader = false;
    int Failed = SQLITE_OK;
};

constexpr std::size_t kLowerAt = (sizeof(TFile) + 15) / 16 * 16;

TFile& Of(sqlite3_file* file) {
    return *reinterpret_cast<TFile*>(file);
}

const sqlite3_io_methods& LowerMethods(sqlite3_file* file) {
    return *Of(file).Lower->pMethods;
}

// The logs whose database names a connection's database file, by that name's pointer, and the
// watches of their headers (WatchLogHeaders).
struct TLogs {
    std::mutex Lock;
    std::map<const char*, TFile*> ByDatabase;
    std::map<const char*, std::function<void(const std::string&)>> Watches;
};

TLogs& Logs() {
    static TLogs logs;
    return logs;
}

// Sends what the log holds; SQLITE_OK when nothing is held.
int Send(TFile& log) {
    if (log.Failed != SQLITE_OK) return log.Failed;
    if (log.Held.empty()) return SQLITE_OK;
    const int rc = log.Lower->pMethods->xWrite(log.Lower, log.Held.data(),
                                               static_cast<int>(log.Held.size()), log.HeldAt);
    log.Held.clear();
    log.CommitHeader = false;
    return rc;
}

// For every call on a log but a write: what is held goes first.
int SendFirst(sqlite3_file* file) {
    TFile& self = Of(file);
    return self.Log ? Send(self) : SQLITE_OK;
}

std::uint32_t BigEndian32(const void* bytes) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

// Tells the watch of the log's database, if any, the header about to be written.
void TellHeader(const TFile& log, const void* header) {
    std::function<void(const std::string&)> watch;
    {
        const std::lock_guard lock(Logs().Lock);
        const auto found = Logs().Watches.find(log.Database);
        if (found != Logs().Watches.end()) watch = found->second;
    }
    if (watch) watch(std::string(static_cast<const char*>(header), kLogHeaderSize));
}

int WriteLog(TFile& log, const void* data, int amount, sqlite3_int64 offset) {
    if (log.Failed != SQLITE_OK) return log.Failed;
    if (offset == 0 && amount == kLogHeaderSize && log.Database != nullptr) TellHeader(log, data);
    const bool continues = offset == 0 || offset == log.End;
    if (!continues || (!log.Held.empty() && offset != log.HeldAt + std::ssize(log.Held)) ||
        log.Held.size() + static_cast<std::size_t>(amount) > kMostHeld) {
        if (const int rc = Send(log); rc != SQLITE_OK) return rc;
    }
    log.End = offset + amount;
    if (!continues) return log.Lower->pMethods->xWrite(log.Lower, data, amount, offset);
    if (log.Held.empty()) log.HeldAt = offset;
    const auto* bytes = static_cast<const char*>(data);
    log.Held.insert(log.Held.end(), bytes, bytes + amount);
    const bool endsCommit = log.CommitHeader;
    log.CommitHeader = amount == kFrameHeaderSize && BigEndian32(bytes + 4) != 0;
    return endsCommit ? Send(log) : SQLITE_OK;
}

// ---- The file methods: the log's gathering, the rest passed on.

int Close(sqlite3_file* file) {
    TFile& self = Of(file);
    const int sent = self.Log ? Send(self) : SQLITE_OK;
    if (self.Log) {
        const std::lock_guard lock(Logs().Lock);
        const auto entry = Logs().ByDatabase.find(self.Database);
        if (entry != Logs().ByDatabase.end() && entry->second == &self)
            Logs().ByDatabase.erase(entry);
    }
    const int rc = self.Lower->pMethods->xClose(self.Lower);
    self.~TFile();
    return sent != SQLITE_OK ? sent : rc;
}

int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    if (const int rc = SendFirst(file); rc != SQLITE_OK) return rc;
    return LowerMethods(file).xRead(Of(file).Lower, data, amount, offset);
}

int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    TFile& self = Of(file);
    if (self.Log) return WriteLog(self, data, amount, offset);
    return LowerMethods(file).xWrite(self.Lower, data, amount, offset);
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    if (const int rc = SendFirst(file); rc != SQLITE_OK) return rc;
    Of(file).End = -1;
    return LowerMethods(file).xTruncate(Of(file).Lower, size);
}

int Sync(sqlite3_file* file, int flags) {
    if (const int rc = SendFirst(file); rc != SQLITE_OK) return rc;
    return LowerMethods(file).xSync(Of(file).Lower, flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    if (const int rc = SendFirst(file); rc != SQLITE_OK) return rc;
    return LowerMethods(file).xFileSize(Of(file).Lower, size);
}

int Lock(sqlite3_file* file, int level) {
    return LowerMethods(file).xLock(Of(file).Lower, level);
}

int Unlock(sqlite3_file* file, int level) {
    return LowerMethods(file).xUnlock(Of(file).Lower, level);
}

int CheckReservedLock(sqlite3_file* file, int* reserved) {
    return LowerMethods(file).xCheckReservedLock(Of(file).Lower, reserved);
}

int FileControl(sqlite3_file* file, int op, void* argument) {
    if (const int rc = SendFirst(file); rc != SQLITE_OK) return rc;
    return LowerMethods(file).xFileControl(Of(file).Lower, op, argument);
}

int SectorSize(sqlite3_file* file) {
    return LowerMethods(file).xSectorSize(Of(file).Lower);
}

int DeviceCharacteristics(sqlite3_file* file) {
    return LowerMethods(file).xDeviceCharacteristics(Of(file).Lower);
}

int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
    return LowerMethods(file).xShmMap(Of(file).Lower, region, size, extend, memory);
}

int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
    return LowerMethods(file).xShmLock(Of(file).Lower, offset, count, flags);
}

// SQLite passes the barrier before the commit's entry in the shared memory becomes what readers
// read: its log must hold nothing then.
void ShmBarrier(sqlite3_file* file) {
    TFile& self = Of(file);
    TFile* log = nullptr;
    if (!self.Log && self.Database != nullptr) {
        const std::lock_guard lock(Logs().Lock);
        const auto entry = Logs().ByDatabase.find(self.Database);
        if (entry != Logs().ByDatabase.end()) log = entry->second;
    }
    if (log != nullptr && !log->Held.empty()) {
        const int rc = Send(*log);
        if (rc != SQLITE_OK) log->Failed = rc;
    }
    LowerMethods(file).xShmBarrier(self.Lower);
}

int ShmUnmap(sqlite3_file* file, int deleteFlag) {
    return LowerMethods(file).xShmUnmap(Of(file).Lower, deleteFlag);
}

int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pages) {
    if (const int rc = SendFirst(file); rc != SQLITE_OK) return rc;
    return LowerMethods(file).xFetch(Of(file).Lower, offset, amount, pages);
}

int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pages) {
    return LowerMethods(file).xUnfetch(Of(file).Lower, offset, pages);
}

constexpr sqlite3_io_methods kMethods = {
    3,
    Close,
    Read,
    Write,
    Truncate,
    Sync,
    FileSize,
    Lock,
    Unlock,
    CheckReservedLock,
    FileControl,
    SectorSize,
    DeviceCharacteristics,
    ShmMap,
    ShmLock,
    ShmBarrier,
    ShmUnmap,
    Fetch,
    Unfetch,
};

// ---- The layer

sqlite3_vfs* LowerOf(sqlite3_vfs* vfs) {
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    TFile& self = *new (file) TFile{};
    self.Base.pMethods = nullptr;
    self.Lower = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kLowerAt);
    sqlite3_vfs* lower = LowerOf(vfs);
    const int rc = lower->xOpen(lower, name, self.Lower, flags, outFlags);
    // SQLite closes a file whose methods are set, even after a failed opening.
    if (self.Lower->pMethods == nullptr) {
        self.~TFile();
        return rc;
    }
    // The layer's calls pass on to the lower file's: it must offer what the layer offers.
    if (self.Lower->pMethods->iVersion < kMethods.iVersion) {
        self.Lower->pMethods->xClose(self.Lower);
        self.~TFile();
        return SQLITE_CANTOPEN;
    }
    self.Log = (flags & SQLITE_OPEN_WAL) != 0;
    if (name != nullptr && (flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_DB)) != 0)
        self.Database = sqlite3_filename_database(name);
    if (self.Log && self.Database != nullptr) {
        const std::lock_guard lock(Logs().Lock);
        Logs().ByDatabase[self.Database] = &self;
    }
    self.Base.pMethods = &kMethods;
    return rc;
}

// The layers made, one for each lower layer, and their names; kept for the life of the process,
// as SQLite keeps what is registered.
struct TLayer {
    sqlite3_vfs Vfs{};
    std::string Name;
};

}  // namespace

sqlite3_vfs* LogWritesVfs(sqlite3_vfs* lower) {
    static std::mutex lock;
    static std::map<sqlite3_vfs*, std::unique_ptr<TLayer>> layers;
    const std::lock_guard guard(lock);
    std::unique_ptr<TLayer>& layer = layers[lower];
    if (layer) return &layer->Vfs;
    auto made = std::make_unique<TLayer>();
    made->Name = std::string("log-writes-") + lower->zName;
    // Everything but the opening is the lower layer's own.
    made->Vfs = *lower;
    made->Vfs.iVersion = std::min(lower->iVersion, 3);
    made->Vfs.szOsFile = static_cast<int>(kLowerAt) + lower->szOsFile;
    made->Vfs.pNext = nullptr;
    made->Vfs.zName = made->Name.c_str();
    made->Vfs.pAppData = lower;
    made->Vfs.xOpen = Open;
    if (sqlite3_vfs_register(&made->Vfs, 0) != SQLITE_OK) {
        layers.erase(lower);
        throw std::runtime_error("SQLite refused the file layer " + made->Name);
    }
    layer = std::move(made);
    return &layer->Vfs;
}

void WatchLogHeaders(const char* database, std::function<void(const std::string& header)> watch) {
    const std::lock_guard lock(Logs().Lock);
    if (watch)
        Logs().Watches[database] = std::move(watch);
    else
        Logs().Watches.erase(database);
}
