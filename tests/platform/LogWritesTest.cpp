// The file layer that sends a commit's log writes as one write: what reaches the log, what a
// reader and a later opening find, and what a failed or killed write leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/TestFolders.h"
#include "platform/LogWrites.h"

namespace {

// A lower file layer over SQLite's default one that records the writes into logs and can fail
// one of them, or write half of it and kill the process there.
struct TRecorder {
    // Cleared before each commit that a test measures, so it then holds only that commit's writes.
    std::vector<int> LogWrites;  // the size of each write into a log, in order
    // Compared with the count after the write is recorded, so counting starts at 1 and 0 never
    // matches.
    int FailAt = 0;              // the n-th log write (counted in LogWrites) fails; 0 none
    int KillAt = 0;              // the n-th log write writes half its bytes and kills the process
};
// Global because SQLite calls the methods below as plain functions with no pointer to test state;
// SetUp resets it for each test, and a forked child works on its own copy.
TRecorder recorder;

// Base must stay the first member, because SQLite hands the methods a sqlite3_file pointer that is
// cast back to TRecordedFile. Lower points to the default layer's file, placed kLowerAt bytes
// further into the same block.
struct TRecordedFile {
    sqlite3_file Base;
    sqlite3_file* Lower;
    bool Log;
};

sqlite3_vfs* Default() {
    return sqlite3_vfs_find(nullptr);
}

sqlite3_file* LowerOf(sqlite3_file* file) {
    return reinterpret_cast<TRecordedFile*>(file)->Lower;
}

// Forwards a call to the lower file's own methods. It needs a parameter named file and at least
// one argument after it, so the methods with no other argument spell the call out.
#define VEMLY_PASS_ON(method, ...) LowerOf(file)->pMethods->method(LowerOf(file), __VA_ARGS__)

// Writes to files other than the log pass through unrecorded. A log write is recorded before the
// fail and kill checks, so a failed write still counts.
int RecordedWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    if (!reinterpret_cast<TRecordedFile*>(file)->Log)
        return VEMLY_PASS_ON(xWrite, data, amount, offset);
    recorder.LogWrites.push_back(amount);
    const int n = static_cast<int>(recorder.LogWrites.size());
    // The failing write passes nothing down, so the lower file is untouched.
    if (n == recorder.FailAt) return SQLITE_IOERR_WRITE;
    if (n == recorder.KillAt) {
        // Only the first half goes down, for example 2048 of 4096 bytes, and then SIGKILL ends the
        // process before the full write below.
        VEMLY_PASS_ON(xWrite, data, amount / 2, offset);
        kill(getpid(), SIGKILL);
    }
    return VEMLY_PASS_ON(xWrite, data, amount, offset);
}

int RecordedClose(sqlite3_file* file) {
    return LowerOf(file)->pMethods->xClose(LowerOf(file));
}
int RecordedRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    return VEMLY_PASS_ON(xRead, data, amount, offset);
}
int RecordedTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return VEMLY_PASS_ON(xTruncate, size);
}
int RecordedSync(sqlite3_file* file, int flags) {
    return VEMLY_PASS_ON(xSync, flags);
}
int RecordedFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return VEMLY_PASS_ON(xFileSize, size);
}
int RecordedLock(sqlite3_file* file, int level) {
    return VEMLY_PASS_ON(xLock, level);
}
int RecordedUnlock(sqlite3_file* file, int level) {
    return VEMLY_PASS_ON(xUnlock, level);
}
int RecordedCheckReservedLock(sqlite3_file* file, int* reserved) {
    return VEMLY_PASS_ON(xCheckReservedLock, reserved);
}
int RecordedFileControl(sqlite3_file* file, int op, void* argument) {
    return VEMLY_PASS_ON(xFileControl, op, argument);
}
int RecordedSectorSize(sqlite3_file* file) {
    return LowerOf(file)->pMethods->xSectorSize(LowerOf(file));
}
int RecordedCharacteristics(sqlite3_file* file) {
    return LowerOf(file)->pMethods->xDeviceCharacteristics(LowerOf(file));
}
int RecordedShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
    return VEMLY_PASS_ON(xShmMap, region, size, extend, memory);
}
int RecordedShmLock(sqlite3_file* file, int offset, int count, int flags) {
    return VEMLY_PASS_ON(xShmLock, offset, count, flags);
}
void RecordedShmBarrier(sqlite3_file* file) {
    LowerOf(file)->pMethods->xShmBarrier(LowerOf(file));
}
int RecordedShmUnmap(sqlite3_file* file, int deleteFlag) {
    return VEMLY_PASS_ON(xShmUnmap, deleteFlag);
}
int RecordedFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pages) {
    return VEMLY_PASS_ON(xFetch, offset, amount, pages);
}
int RecordedUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* pages) {
    return VEMLY_PASS_ON(xUnfetch, offset, pages);
}

#undef VEMLY_PASS_ON

// Version 3 tells SQLite that the shared-memory and fetch entries are present as well; the log
// mode and memory-mapped reads call them.
constexpr sqlite3_io_methods kRecordedMethods = {
    3,
    RecordedClose,
    RecordedRead,
    RecordedWrite,
    RecordedTruncate,
    RecordedSync,
    RecordedFileSize,
    RecordedLock,
    RecordedUnlock,
    RecordedCheckReservedLock,
    RecordedFileControl,
    RecordedSectorSize,
    RecordedCharacteristics,
    RecordedShmMap,
    RecordedShmLock,
    RecordedShmBarrier,
    RecordedShmUnmap,
    RecordedFetch,
    RecordedUnfetch,
};

// TRecordedFile sits in the first kLowerAt bytes and the lower file after them; SetUp checks with
// a static_assert that it fits.
constexpr int kLowerAt = 64;

int RecordedOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = reinterpret_cast<TRecordedFile*>(file);
    // pMethods stays null unless the lower file opened with methods, so SQLite calls RecordedClose
    // only on a lower file that can be closed.
    self->Base.pMethods = nullptr;
    self->Lower = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kLowerAt);
    // SQLITE_OPEN_WAL marks the write-ahead log, the only file whose writes are recorded.
    self->Log = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = Default()->xOpen(Default(), name, self->Lower, flags, outFlags);
    if (self->Lower->pMethods != nullptr) self->Base.pMethods = &kRecordedMethods;
    return rc;
}

sqlite3_vfs* Recording() {
    // A copy of the default layer keeps its other methods, such as delete and access; szOsFile
    // grows by kLowerAt so each file block holds both structures.
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs made = *Default();
        made.zName = "recording";
        made.pNext = nullptr;
        made.szOsFile = kLowerAt + Default()->szOsFile;
        made.xOpen = RecordedOpen;
        return made;
    }();
    // Built and registered once, and not as the default layer; the function returns nullptr when
    // registration failed.
    static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    return registered ? &vfs : nullptr;
}

class LogWrites : public ::testing::Test {
protected:
    void SetUp() override {
        static_assert(sizeof(TRecordedFile) <= kLowerAt);
        // recorder is global and outlives each test, so it starts empty with no failure or kill
        // set.
        recorder = {};
        file_ = folders_.Root() + "/tables.sqlite";
    }
    void TearDown() override {
        // Closes what Close did not, such as connections left open by an assertion that returned
        // early.
        for (sqlite3* db : open_) sqlite3_close(db);
    }

    // A connection through the layer over the recorder (or through SQLite's own layer), in the
    // log mode and at the durability the program uses.
    sqlite3* Open(bool throughLayer = true) {
        sqlite3* db = nullptr;
        // The writer goes through LogWritesVfs over the recorder. A reader passes nullptr and so
        // uses SQLite's default layer, seeing only what reached the files.
        const char* vfs = throughLayer ? LogWritesVfs(Recording())->zName : nullptr;
        EXPECT_EQ(
            sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs),
            SQLITE_OK);
        open_.push_back(db);
        // WAL mode makes SQLite open the log with SQLITE_OPEN_WAL, which RecordedOpen needs in
        // order to mark it.
        Run(db, "PRAGMA journal_mode=WAL");
        Run(db, "PRAGMA synchronous=NORMAL");
        return db;
    }
    void Close(sqlite3* db) {
        // Removed first so TearDown does not close it a second time.
        std::erase(open_, db);
        EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    }
    static int Run(sqlite3* db, const std::string& sql) {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    static std::string Single(sqlite3* db, const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        std::string value = sqlite3_step(stmt) == SQLITE_ROW
                                ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                                : "(none)";
        sqlite3_finalize(stmt);
        return value;
    }
    // Five tables of an index each, as the journal writes them.
    static void MakeTables(sqlite3* db) {
        // Each table has an autoincrement key and an index, so even one row per table touches
        // several b-trees and the sequence table.
        for (int t = 1; t <= 5; ++t)
            ASSERT_EQ(Run(db, "CREATE TABLE t" + std::to_string(t) +
                                  " (n INTEGER PRIMARY KEY AUTOINCREMENT, k INTEGER, v TEXT);"
                                  "CREATE INDEX i" +
                                  std::to_string(t) + " ON t" + std::to_string(t) + " (k)"),
                      SQLITE_OK);
    }
    // The statements that add `rows` rows of values `size` characters long to each table.
    static std::string Inserts(int rows, int size) {
        std::string sql;
        // The recursive CTE yields k from 1 to rows. hex(zeroblob(size)) gives 2*size zero
        // characters and substr keeps size of them; for example, size 20 gives twenty '0'
        // characters.
        for (int t = 1; t <= 5; ++t)
            sql += "WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s WHERE k < " +
                   std::to_string(rows) + ") INSERT INTO t" + std::to_string(t) +
                   "(k, v) SELECT k, substr(hex(zeroblob(" + std::to_string(size) + ")), 1, " +
                   std::to_string(size) + ") FROM s;";
        return sql;
    }
    // One transaction of those statements.
    static int AddRows(sqlite3* db, int rows, int size = 20) {
        return Run(db, "BEGIN;" + Inserts(rows, size) + "COMMIT");
    }
    // Each count carries a trailing space, for example "3 3 3 3 3 " for three rows per table.
    static std::string RowCounts(sqlite3* db) {
        std::string counts;
        for (int t = 1; t <= 5; ++t)
            counts += Single(db, "SELECT count(*) FROM t" + std::to_string(t)) + " ";
        return counts;
    }

    const TestFolders folders_;
    std::string file_;
    std::vector<sqlite3*> open_;
};

TEST_F(LogWrites, EachCommitReachesTheLogInOneWriteAndReadersSeeItAsItReturns) {
    sqlite3* writer = Open();
    MakeTables(writer);
    sqlite3* reader = Open(false);
    struct TCase {
        int rows, size;
        const char* what;
    } cases[] = {{1, 20, "a row in each of five tables and their indexes: one write"},
                 {200, 20, "pages split"},
                 {150, 2000, "over a MiB: one write for each 64 KiB"}};
    // Rows add up across cases because the tables are never emptied: 1, then 201, then 351.
    int expectedRows = 0;
    for (const TCase& c : cases) {
        recorder.LogWrites.clear();
        ASSERT_EQ(AddRows(writer, c.rows, c.size), SQLITE_OK) << c.what;
        expectedRows += c.rows;
        ASSERT_FALSE(recorder.LogWrites.empty()) << c.what;
        // Every write but the last must lie between 60 and 64 KiB, so a commit is sent in chunks
        // of nearly 64 KiB with only the last one shorter.
        for (std::size_t i = 0; i + 1 < recorder.LogWrites.size(); ++i) {
            EXPECT_GT(recorder.LogWrites[i], 60 * 1024) << c.what;
            EXPECT_LE(recorder.LogWrites[i], 64 * 1024) << c.what;
        }
        if (c.rows == 1) {
            EXPECT_EQ(recorder.LogWrites.size(), 1u) << c.what;
        }
        const std::string n = std::to_string(expectedRows) + " ";
        // The reader counts right after the commit returns, so the commit's rows must already be
        // in the log file.
        EXPECT_EQ(RowCounts(reader), n + n + n + n + n) << c.what;
    }
    Close(writer);
    Close(reader);
    // A fresh connection through the default layer checks the file as a later opening finds it.
    sqlite3* again = Open(false);
    EXPECT_EQ(Single(again, "PRAGMA integrity_check"), "ok");
}

TEST_F(LogWrites, AFailedLogWriteFailsItsCommitAndTheNextCommitGoesThrough) {
    sqlite3* writer = Open();
    MakeTables(writer);
    ASSERT_EQ(AddRows(writer, 3), SQLITE_OK);
    sqlite3* reader = Open(false);
    // The next log write, which is the first of the next commit, is set to fail.
    recorder.FailAt = static_cast<int>(recorder.LogWrites.size()) + 1;
    EXPECT_NE(AddRows(writer, 5), SQLITE_OK);
    // Ends the failed transaction if it is still open; its result is not checked.
    Run(writer, "ROLLBACK");
    EXPECT_EQ(RowCounts(reader), "3 3 3 3 3 ");
    ASSERT_EQ(AddRows(writer, 4), SQLITE_OK);
    // The 3 rows kept plus the 4 added give 7 in each table.
    EXPECT_EQ(RowCounts(reader), "7 7 7 7 7 ");
    Close(writer);
    Close(reader);
    EXPECT_EQ(Single(Open(false), "PRAGMA integrity_check"), "ok");
}

// A transaction larger than the page cache writes frames before its commit and may write a
// frame again; a read of such a page reads the log; a rollback leaves frames that the next
// commit writes over.
TEST_F(LogWrites, FramesWrittenBeforeTheCommitAreReadAndWrittenAgainAlike) {
    sqlite3* writer = Open();
    // A cache of ten pages makes the transaction spill frames to the log before its commit.
    Run(writer, "PRAGMA cache_size=10");
    MakeTables(writer);
    ASSERT_EQ(Run(writer, "BEGIN;" + Inserts(400, 100)), SQLITE_OK);
    // 400 rows of 100 characters give 40000, read back while some of the pages are only in the
    // log.
    EXPECT_EQ(Single(writer, "SELECT sum(length(v)) FROM t3"), "40000");
    Run(writer, "ROLLBACK");
    for (int round = 0; round < 3; ++round) {
        std::string sql = "BEGIN;";
        sql +=
            "WITH RECURSIVE s(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM s WHERE k < 300)"
            " INSERT INTO t1(k, v) SELECT k, substr(hex(zeroblob(300)), 1, 300) FROM s;";
        sql += "UPDATE t1 SET v = v || 'z';";  // every page of the table written again
        ASSERT_EQ(Run(writer, sql + "COMMIT"), SQLITE_OK) << round;
    }
    Close(writer);
    sqlite3* again = Open(false);
    EXPECT_EQ(Single(again, "PRAGMA integrity_check"), "ok");
    // Each round adds 300 rows of 300 characters and then appends 'z' to every row. The rows of
    // the first, second and third rounds end at 303, 302 and 301 characters, and 300 times 906 is
    // 271800.
    EXPECT_EQ(Single(again, "SELECT count(*) || ' ' || sum(length(v)) FROM t1"), "900 271800");
    // t3 is empty because its 400 rows were rolled back.
    EXPECT_EQ(Single(again, "SELECT count(*) FROM t3"), "0");
}

// Killed half way through the write that holds a commit, the writer leaves every commit before
// it whole and nothing of that one.
TEST_F(LogWrites, AKillHalfWayThroughTheWriteOfACommitLeavesTheCommitsBefore) {
    {
        // The tables are made once, before any fork, and the rows of each loop pass stay for the
        // next.
        sqlite3* db = Open();
        MakeTables(db);
        Close(db);
    }
    for (const int commits : {1, 4}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sqlite3* db = Open();
            for (int c = 0; c < commits; ++c)
                if (AddRows(db, 2) != SQLITE_OK) _exit(2);
            // After the commits, the next log write, the first of the 50-row commit, writes half
            // and kills the child. Exit code 2 marks a failed commit and exit code 3 marks a kill
            // that never happened.
            recorder.KillAt = static_cast<int>(recorder.LogWrites.size()) + 1;
            AddRows(db, 50);
            _exit(3);  // not killed
        }
        int status = 0;
        waitpid(child, &status, 0);
        // Only a death by SIGKILL shows that the kill happened inside the write.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << commits;
        sqlite3* db = Open(false);
        EXPECT_EQ(Single(db, "PRAGMA integrity_check"), "ok") << commits;
        // The first pass leaves 2 rows; the second adds 4 commits of 2 rows to them, giving 10.
        const int before = commits == 1 ? 2 : 2 + 4 * 2;
        const std::string n = std::to_string(before) + " ";
        EXPECT_EQ(RowCounts(db), n + n + n + n + n) << commits;
        Close(db);
    }
}

}  // namespace
