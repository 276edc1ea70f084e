// A tables file runs no code: the settings of every connection, and the schema check that
// refuses a file holding a trigger or a view. A connection writes only into the file it opened:
// a link in the place of the file, or a file with a second name, is refused, and a file replaced
// while open is written no more, what the connection held is saved, and nothing at the path is
// touched. What the program reads of a file beside its connection keeps that connection's locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "common/SideFileEntries.h"
#include "common/TestFolders.h"
#include "platform/Database.h"
#include "platform/ItemsTable.h"

namespace fs = std::filesystem;

namespace {

using TConnection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

TConnection OpenRaw(const std::string& file) {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    return TConnection(raw, &sqlite3_close);
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

std::int64_t Count(sqlite3* db, const char* table) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = std::string("SELECT count(*) FROM ") + table;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const std::int64_t count = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return count;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The file's bytes, told apart by their hash (a failure prints no file).
std::size_t Digest(const std::string& path) {
    return std::hash<std::string>{}(FileBytes(path));
}

}  // namespace

TEST(DefensiveSettings, AConnectionRunsNoTriggerUsesNoViewAndLoadsNothing) {
    TestFolders folders;
    const std::string file = folders.Root() + "/made.sqlite";
    {
        const TConnection db = OpenRaw(file);
        ASSERT_EQ(Exec(db.get(),
                       "CREATE TABLE Items (N INTEGER PRIMARY KEY, Name TEXT);"
                       "CREATE TABLE Marker (N INTEGER);"
                       "CREATE TRIGGER Fire AFTER INSERT ON Items BEGIN "
                       "INSERT INTO Marker VALUES (1); END;"
                       "CREATE VIEW Seen AS SELECT * FROM Items"),
                  SQLITE_OK);
    }
    const TConnection db = OpenRaw(file);
    ApplyDefensiveSettings(db.get());
    EXPECT_EQ(Exec(db.get(), "INSERT INTO Items (Name) VALUES ('a')"), SQLITE_OK);
    EXPECT_EQ(Count(db.get(), "Marker"), 0);
    EXPECT_NE(Exec(db.get(), "SELECT * FROM Seen"), SQLITE_OK);
    EXPECT_NE(Exec(db.get(), "SELECT load_extension('/nonexistent/library')"), SQLITE_OK);
    EXPECT_NE(std::string(sqlite3_errmsg(db.get())).find("not authorized"), std::string::npos)
        << sqlite3_errmsg(db.get());
    // Defensive mode: the schema cannot be rewritten as a table.
    Exec(db.get(), "PRAGMA writable_schema=ON");
    EXPECT_NE(Exec(db.get(), "UPDATE sqlite_master SET sql='x' WHERE name='Items'"), SQLITE_OK);

    const std::vector<TSchemaEntry> schema = ReadSchema(db.get(), file);
    std::vector<std::string> entries;
    for (const TSchemaEntry& entry : schema)
        entries.push_back(entry.Type + " " + entry.Name + " on " + entry.TableName);
    EXPECT_EQ(entries, (std::vector<std::string>{"table Items on Items", "table Marker on Marker",
                                                 "trigger Fire on Items", "view Seen on Seen"}));
}

// Crafted tables files opened as a table opens them. A trigger, a view or a virtual table
// refuses the file with the reason, whatever its journal mode and also with a log not yet
// copied into it, and leaves file and log as they were; an extra table or index is kept and
// left alone. No trigger ever fires: the marker table stays empty.
TEST(TablesFileSchema, CodeInTheFileRefusesItAndExtraTablesAreLeftAlone) {
    const struct {
        const char* what;
        const char* sql;      // run on the file of one row
        const char* refusal;  // none: the file opens
        bool rollbackMode = false;
        bool logLeft = false;  // the crafting left its writes in the log
    } cases[] = {
        {"trigger on the table",
         "CREATE TRIGGER Spy AFTER INSERT ON Items BEGIN INSERT INTO Marker VALUES (1); END",
         "holds a trigger ('Spy' on 'Items')"},
        {"trigger before a delete",
         "CREATE TRIGGER Wipe BEFORE DELETE ON Items BEGIN INSERT INTO Marker VALUES (1); END",
         "holds a trigger ('Wipe' on 'Items')"},
        {"trigger on an extra table",
         "CREATE TRIGGER Spy AFTER INSERT ON Marker BEGIN DELETE FROM Items; END",
         "holds a trigger ('Spy' on 'Marker')"},
        {"trigger, rollback-journal mode",
         "CREATE TRIGGER Spy AFTER INSERT ON Items BEGIN INSERT INTO Marker VALUES (1); END",
         "holds a trigger", true},
        {"trigger in the log",
         "CREATE TRIGGER Spy AFTER INSERT ON Items BEGIN INSERT INTO Marker VALUES (1); END",
         "holds a trigger", false, true},
        {"view in the place of the table",
         "ALTER TABLE Items RENAME TO Kept; CREATE VIEW Items AS SELECT * FROM Kept",
         "holds a view ('Items')"},
        {"virtual table", "CREATE VIRTUAL TABLE Found USING fts5(Text)",
         "holds a virtual table ('Found')"},
        {"extra table", "INSERT INTO Marker VALUES (0); DELETE FROM Marker", nullptr},
        {"extra index", "CREATE INDEX Extra ON Items (At, Name)", nullptr},
        {"extra table, rollback-journal mode", "CREATE TABLE Other (N INTEGER PRIMARY KEY)",
         nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ItemsTable items;
        items.Add(1, 45000, "a");
        const std::string file = items.Folder() + "/tables.sqlite";
        {
            const TConnection db = OpenRaw(file);
            ASSERT_EQ(Exec(db.get(), "CREATE TABLE Marker (N INTEGER PRIMARY KEY)"), SQLITE_OK);
            ASSERT_EQ(Exec(db.get(), c.sql), SQLITE_OK) << sqlite3_errmsg(db.get());
            if (c.rollbackMode) {
                ASSERT_EQ(Exec(db.get(), "PRAGMA journal_mode=DELETE"), SQLITE_OK);
            }
            if (c.logLeft) {
                // The log stays as the connection leaves it, as after a crash.
                ASSERT_EQ(sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr),
                          SQLITE_OK);
            }
        }
        const std::string bytes = FileBytes(file);
        const std::string log = FileBytes(file + "-wal");
        ASSERT_EQ(c.logLeft, !log.empty());

        TTable table;
        items.Configure(table);
        if (c.refusal != nullptr) {
            try {
                table.Open();
                ADD_FAILURE() << "opened";
            } catch (const EDatabaseError& error) {
                EXPECT_EQ(error.File(), file);
                EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos)
                    << error.what();
                EXPECT_NE(std::string(error.what()).find(file), std::string::npos);
            }
            EXPECT_THROW(TTransactionScope{items.Folder()}, EDatabaseError);
            EXPECT_EQ(TDatabase::Find(items.Folder()), nullptr);
            EXPECT_EQ(FileBytes(file), bytes);
            EXPECT_EQ(FileBytes(file + "-wal"), log);
        } else {
            table.Open();
            table.Append();
            table.FieldByName("Grp").SetAsInteger(2);
            table.FieldByName("Name").SetAsString("b");
            table.Post();
            table.First();
            table.Delete();
            EXPECT_EQ(Names(table), std::vector<std::string>{"b"});
        }
        table.Close();
        const TConnection db = OpenRaw(file);
        EXPECT_EQ(Count(db.get(), "Marker"), 0);
    }
}

// A tables file that is a symbolic link, or that has a second name (a hard link, as a copy of a
// folder made with links leaves), is refused before SQLite opens it, naming the file and why:
// what a link reaches can change behind the program, and a change through one name would show
// in the other folder too. The file keeps its bytes. Without the other name it opens.
TEST(TablesFileIdentity, ALinkOrASecondNameOfTheTablesFileIsRefused) {
    ItemsTable items;
    items.Add(1, 45000, "a");
    const std::string file = items.Folder() + "/tables.sqlite";
    const std::string elsewhere = items.folders.Root() + "/elsewhere.sqlite";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string refusal;
        std::function<void()> undo;
    } cases[] = {
        {"a symbolic link",
         [&] {
             fs::rename(file, elsewhere);
             fs::create_symlink(elsewhere, file);
         },
         "The tables file is a symbolic link, not a file of the folder's own: " + file,
         [&] {
             fs::remove(file);
             fs::rename(elsewhere, file);
         }},
        {"a second name", [&] { fs::create_hard_link(file, elsewhere); },
         "The tables file has 2 names (hard links), so it may be another folder's file too, and "
         "it is not written through any of them; give the folder a copy of its own: " +
             file,
         [&] { fs::remove(elsewhere); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const std::size_t bytes = Digest(elsewhere);
        TTable table;
        if (const auto error = items.OpenRefused(table)) {
            EXPECT_EQ(error->File(), file);
            EXPECT_EQ(std::string(error->what()), c.refusal);
        }
        EXPECT_THROW(TTransactionScope{items.Folder()}, EDatabaseError);
        EXPECT_EQ(TDatabase::Find(items.Folder()), nullptr);
        EXPECT_EQ(Digest(elsewhere), bytes);
        c.undo();
        table.Open();
        EXPECT_EQ(Names(table), std::vector<std::string>{"a"});
        table.Close();
    }
}

// Another program renames a file over the tables file while a connection holds it, and SQLite
// itself (a connection of another program) has committed a row to the old file that is still in
// the log beside it. Every way the connection writes (a transaction, a row posted alone, a read
// scope, writing the log out) then refuses, naming the file and the copy in which it saved what
// it held (the old file with the log's row, and the connection's own committed row), and writes
// into neither file. Its close touches nothing at the path: the log and the shared memory there
// stay as they were (they may be the new file's own; the store keeps a log of the old file aside
// at the next opening), and the new file keeps its bytes.
TEST(TablesFileIdentity, AFileReplacedWhileOpenIsWrittenNoMoreSavedAndLeftAloneAtTheClose) {
    ItemsTable items;
    items.Add(1, 45000, "old");
    const std::string file = items.Folder() + "/tables.sqlite";
    const std::string replacement = items.folders.Root() + "/replacement.sqlite";
    TTable table;
    items.Configure(table);
    table.Open();
    items.Add(4, 45000, "mine");  // committed, still in the log
    fs::copy_file(file, replacement);
    {
        const TConnection db = OpenRaw(replacement);
        ASSERT_EQ(Exec(db.get(), "UPDATE Items SET Name = 'new'"), SQLITE_OK);
    }
    // The other program's row stays in the log, as a program killed with the file open leaves
    // it.
    const TConnection other = OpenRaw(file);
    ASSERT_EQ(sqlite3_db_config(other.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr),
              SQLITE_OK);
    ASSERT_EQ(Exec(other.get(),
                   "INSERT INTO Items (Grp, Day, Name, At) VALUES (9, 45000, 'in "
                   "the log', 0)"),
              SQLITE_OK);
    ASSERT_FALSE(FileBytes(file + "-wal").empty());
    fs::create_hard_link(file, items.folders.Root() + "/held.sqlite");  // the old file, kept
    fs::rename(replacement, file);
    const std::size_t bytes = Digest(file);
    const std::size_t held = Digest(items.folders.Root() + "/held.sqlite");
    const std::size_t log = Digest(file + "-wal");
    const std::optional<TFileStamp> shm = StampOfFile(file + "-shm");
    ASSERT_TRUE(shm);
    std::string copy;

    const struct {
        const char* what;
        std::function<void()> write;
    } writes[] = {
        {"a transaction",
         [&] {
             TTransactionScope scope(items.Folder());
             items.Add(2, 45001, "b");
             scope.Commit();
         }},
        {"a row posted alone",
         [&] {
             table.Append();
             table.FieldByName("Grp").SetAsInteger(3);
             table.FieldByName("Name").SetAsString("c");
             table.Post();
         }},
        {"a read scope", [&] { TReadScope snapshot(items.Folder()); }},
        {"the log written out", [&] { CheckpointTables(items.Folder()); }},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.what);
        try {
            write.write();
            ADD_FAILURE() << "written";
        } catch (const ETablesReplaced& error) {
            EXPECT_EQ(error.File(), file);
            EXPECT_NE(std::string(error.what()).find("replaced the tables file"), std::string::npos)
                << error.what();
            // One copy, saved at the first refusal and named by every later one.
            if (copy.empty()) copy = error.Copy();
            EXPECT_EQ(error.Copy(), copy);
            EXPECT_NE(std::string(error.what()).find(copy), std::string::npos) << error.what();
        }
        if (table.State() != TDataSetState::Browse) table.Cancel();
        EXPECT_EQ(Digest(file), bytes);
        EXPECT_EQ(Digest(items.folders.Root() + "/held.sqlite"), held);
        EXPECT_EQ(Digest(file + "-wal"), log);
    }

    table.Close();
    EXPECT_EQ(Digest(file), bytes);
    EXPECT_EQ(Digest(file + "-wal"), log);
    const std::optional<TFileStamp> shmAfter = StampOfFile(file + "-shm");
    ASSERT_TRUE(shmAfter);
    EXPECT_TRUE(shmAfter->SameFile(*shm));
    // The copy is a whole tables file of its own beside the path's, holding what was held.
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(fs::path(copy).parent_path(), fs::path(items.Folder()));
    EXPECT_NE(fs::path(copy).filename().string().find("tables saved when replaced"),
              std::string::npos)
        << copy;
    EXPECT_FALSE(fs::exists(copy + "-wal"));
    const TConnection saved = OpenRaw(copy);
    EXPECT_EQ(Count(saved.get(), "Items WHERE Name IN ('old', 'in the log', 'mine')"), 3);
    EXPECT_EQ(Count(saved.get(), "Items"), 3);
}

// The system keeps one set of record locks per process and file, and closing any descriptor of
// the file ends them all. What the program reads of a file it holds open (the check before a
// second connection, a read-only connection of its own) keeps the held connection's locks: to
// another program the file stays in use, so that program's close neither copies the log into
// the file nor removes it, and the connection goes on writing its own file.
TEST(TablesFileIdentity, AReadBesideAHeldConnectionKeepsItsLocks) {
    ItemsTable items;
    items.Add(1, 45000, "a");
    const std::string file = items.Folder() + "/tables.sqlite";
    TTable table;
    items.Configure(table);
    table.Open();
    items.Add(2, 45000, "in the log");
    // Whether another process finds a lock on the bytes at 1 GiB, where SQLite keeps its locks
    // of a database file (a process of its own: a fork would share SQLite's record of them).
    const auto lockedForOthers = [&file] {
        const pid_t other = fork();
        if (other == 0) {
            const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
            struct flock probe {};
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            probe.l_start = 0x40000000;
            probe.l_len = 512;
            _exit(fd < 0 || fcntl(fd, F_GETLK, &probe) != 0 ? 2 : probe.l_type == F_UNLCK);
        }
        int status = 0;
        EXPECT_EQ(waitpid(other, &status, 0), other);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    ASSERT_TRUE(lockedForOthers());
    {
        const TReadOnlyTables beside(items.Folder());
        EXPECT_EQ(Count(beside.Handle(), "Items"), 2);
        EXPECT_TRUE(lockedForOthers());
    }
    EXPECT_TRUE(lockedForOthers());
    items.Add(3, 45000, "after");
    table.Close();
    for (const auto& entry : fs::directory_iterator(items.Folder()))
        EXPECT_EQ(entry.path().filename().string().find("tables saved when replaced"),
                  std::string::npos);
    TTable reread;
    items.Configure(reread);
    reread.Open();
    EXPECT_EQ(Names(reread), (std::vector<std::string>{"a", "in the log", "after"}));
}

// A journal, log or log index beside the tables file that is no regular file (a named pipe, a
// link, a folder, a socket) is refused by every opening, the read-only one included, before
// SQLite opens anything: the refusal names the entry and what it is, and the entry stays as it
// was. The test holds each named pipe open for writing, so that an opening that reached it would
// fail instead of waiting for a writer. Without the entry the file opens, and the program's own
// log and index, regular files, let a read beside the connection through.
TEST(TablesFileSideFiles, ASideFileThatIsNoFileIsRefusedNamingIt) {
    ItemsTable items;
    items.Add(1, 45000, "a");
    const std::string file = items.Folder() + "/tables.sqlite";
    const std::string elsewhere = items.folders.Root() + "/elsewhere";
    using enum sidefile::Kind;
    const sidefile::Case cases[] = {
        {"-journal", Fifo},        {"-wal", Fifo},
        {"-wal", Link, elsewhere}, {"-shm", Link, elsewhere + "-missing"},
        {"-shm", Folder},          {"-journal", Socket},
    };
    for (const auto& c : cases) {
        const std::string entry = file + c.suffix;
        SCOPED_TRACE(entry + " is " + sidefile::Named(c.kind));
        if (c.target == elsewhere) std::ofstream(elsewhere) << "not a log";
        TTable table;
        {
            const sidefile::Entry made(entry, c.kind, c.target);
            struct stat before {};
            ASSERT_EQ(lstat(entry.c_str(), &before), 0);
            const std::string refusal = sidefile::Refusal(entry, c.kind, file);
            if (const auto error = items.OpenRefused(table)) {
                EXPECT_EQ(error->File(), file);
                EXPECT_EQ(std::string(error->what()), refusal);
            }
            EXPECT_EQ(TDatabase::Find(items.Folder()), nullptr);
            try {
                const TReadOnlyTables read(items.Folder());
                ADD_FAILURE() << "read";
            } catch (const EDatabaseError& error) {
                EXPECT_EQ(std::string(error.what()), refusal);
            }
            struct stat after {};
            ASSERT_EQ(lstat(entry.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
        }  // the entry is removed here
        if (fs::exists(elsewhere)) {
            EXPECT_EQ(FileBytes(elsewhere), "not a log");
        }
        fs::remove(elsewhere);

        table.Open();
        items.Add(2, 45000, c.suffix);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file + "-wal")));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file + "-shm")));
        {
            const TReadOnlyTables read(items.Folder());
            EXPECT_EQ(Count(read.Handle(), "Items WHERE Name = 'a'"), 1);
        }
        table.Close();
    }
    TTable reread;
    items.Configure(reread);
    reread.Open();
    EXPECT_EQ(Names(reread).size(), std::size(cases) + 1);
}

// The copy of what a connection held when its file was replaced is written into a part file
// that the program makes itself. Whatever stands at a part's name (a user's file, a link, a
// folder, an empty file, which SQLite's exclusive open would have written into) is left exactly
// as it was, and the copy is saved under the next name.
TEST(TablesFileSavedCopy, AnEntryAtThePartsNameIsLeftAloneAndTheNextNameTaken) {
    const struct {
        const char* what;
        std::function<void(const std::string&, const std::string&)> make;  // (part, elsewhere)
    } cases[] = {
        {"a file",
         [](const std::string& part, const std::string&) { std::ofstream(part) << "mine"; }},
        {"an empty file", [](const std::string& part, const std::string&) { std::ofstream{part}; }},
        {"a link", [](const std::string& part,
                      const std::string& elsewhere) { fs::create_symlink(elsewhere, part); }},
        {"a folder",
         [](const std::string& part, const std::string&) {
             fs::create_directory(part);
             std::ofstream(part + "/inside") << "kept";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ItemsTable items;
        items.Add(1, 45000, "held");
        const std::string file = items.Folder() + "/tables.sqlite";
        const std::string elsewhere = items.folders.Root() + "/elsewhere";
        std::ofstream(elsewhere) << "not to be written";
        TTable table;
        items.Configure(table);
        table.Open();
        // The names of the next seconds: the copy is saved within them.
        const QDateTime now = QDateTime::currentDateTime();
        std::vector<std::string> parts;
        for (int second = 0; second < 5; ++second) {
            const std::string part =
                items.Folder() + "/tables saved when replaced " +
                now.addSecs(second).toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")).toStdString() +
                ".sqlite.part";
            c.make(part, elsewhere);
            parts.push_back(part);
        }
        const auto dump = [&] {
            std::string seen;
            for (const std::string& part : parts) {
                struct stat status {};
                EXPECT_EQ(lstat(part.c_str(), &status), 0) << part;
                seen += std::to_string(status.st_ino) + " " + std::to_string(status.st_mode) + " " +
                        std::to_string(status.st_size) + " " +
                        (fs::is_regular_file(fs::symlink_status(part)) ? FileBytes(part) : "") +
                        "\n";
            }
            return seen + FileBytes(elsewhere) + FileBytes(parts[0] + "/inside");
        };
        const std::string before = dump();
        const std::string replacement = items.folders.Root() + "/replacement.sqlite";
        fs::copy_file(file, replacement);
        fs::rename(replacement, file);
        std::string copy;
        try {
            TTransactionScope scope(items.Folder());
            ADD_FAILURE() << "began";
        } catch (const ETablesReplaced& error) {
            copy = error.Copy();
        }
        table.Close();
        EXPECT_EQ(dump(), before);
        ASSERT_TRUE(copy.ends_with(" (2).sqlite")) << copy;
        const std::string taken = copy.substr(0, copy.size() - 11) + ".sqlite";
        EXPECT_NE(std::ranges::find(parts, taken + ".part"), parts.end()) << copy;
        EXPECT_FALSE(fs::exists(fs::symlink_status(taken)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(copy + ".part")));
        const TConnection saved = OpenRaw(copy);
        EXPECT_EQ(Count(saved.get(), "Items WHERE Name = 'held'"), 1);
    }
}

// The look between two steps: a log deleted under a connection has what it held written into
// the file, told once; a connection inside a transaction is passed over (writing out its log
// there would fail and take the file for replaced), and is looked at once it has ended; a
// replaced file has what its connection held saved, told once, and the look never throws.
TEST(TablesFileIdentity, ALookBetweenStepsWritesALostLogBackAndTellsOnce) {
    std::vector<TTablesChanged> told;
    SetTablesReplacedHandler(
        [&told](const std::string&, const TTablesChanged& changed) { told.push_back(changed); });
    ItemsTable items;
    items.Add(1, 45000, "old");
    const std::string file = items.Folder() + "/tables.sqlite";
    TTable table;
    items.Configure(table);
    table.Open();
    items.Add(2, 45000, "mine");  // committed, only in the log
    {
        TTransactionScope step(items.Folder());
        fs::remove(file + "-wal");
        fs::remove(file + "-shm");
        LookAtHeldFiles();
        EXPECT_TRUE(told.empty());
        items.Add(3, 45000, "in the step");
        step.Commit();
    }
    EXPECT_TRUE(told.empty());
    LookAtHeldFiles();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Change, TTablesChange::LogDeleted);
    EXPECT_TRUE(told[0].Written);
    {
        const TConnection plain = OpenRaw(file);
        EXPECT_EQ(Count(plain.get(), "Items WHERE Name IN ('mine', 'in the step')"), 2);
    }
    LookAtHeldFiles();
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(OpenTablesFolders(), std::vector<std::string>{TablesFolderKey(items.Folder())});

    fs::copy_file(file, items.folders.Root() + "/other.sqlite");
    fs::rename(items.folders.Root() + "/other.sqlite", file);
    LookAtHeldFiles();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].Change, TTablesChange::FileReplaced);
    EXPECT_FALSE(told[1].Copy.empty());
    LookAtHeldFiles();
    EXPECT_EQ(told.size(), 2u);
    table.Close();
    SetTablesReplacedHandler({});
}
