// The seal vouches only for the tables file the program judged. A budget's file renamed over,
// written outside SQLite (whatever the program writes after) or committed to by another
// connection while the budget is open is not sealed at the close, and the next opening judges
// it; a link in its place, or a second name of its file, is refused; a step after a replacement
// writes nothing, names the file and saves what the program held, and the close leaves the new
// file's rows and log alone; a log the program left when it ended holding a file that has since
// been replaced is kept aside, never copied into the new file, while its own log after a crash
// opens with it. The budget that the program alone wrote keeps its seal from its closing to its
// next opening.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/BudgetDump.h"
#include "common/ChildProcess.h"
#include "common/CraftedTables.h"
#include "common/OpenBudget.h"
#include "common/SmallDisk.h"
#include "platform/Database.h"
#include "store/BudgetSeal.h"
#include "store/HoldRecord.h"
#include "store/SetGate.h"
#include "store/TransKindObject.h"
#include "store/Utransactions.h"

namespace fs = std::filesystem;

namespace {

// A datum the gate refuses, and the tree loop of the folder 11.
const std::string kTabInAName = "UPDATE Objects SET Name = 'Fol' || char(9) || 'der' WHERE ID = 11";
const TSetVerdict kTabRefused{TSetFault::BadValue, "Objects, object 11, field Name"};
const std::string kLoop = "UPDATE Objects SET IDParent = 11 WHERE ID = 11";
const TSetVerdict kLoopRefused{TSetFault::BadTree, "ID 11"};

// Waits until the system's clock of file times has moved past the file's last change, so that
// a write from now on gives the file other times (they are only as fine as that clock ticks).
// Waits for the clock, not for a while: on any machine it ends at the clock's next tick.
void PassTheTimesOf(const std::string& file) {
    const std::string tick = file + ".tick";
    const auto moment = [](const TFileStamp& stamp) {
        return std::tie(stamp.ChangedSeconds, stamp.ChangedNanoseconds);
    };
    for (;;) {
        std::ofstream(tick, std::ios::trunc) << "tick";
        const std::optional<TFileStamp> now = StampOfFile(tick), last = StampOfFile(file);
        ASSERT_TRUE(now && last);
        if (moment(*now) > moment(*last)) break;
    }
    fs::remove(tick);
}

// The first page of the table or index in the tables file.
std::int64_t RootPageOf(const std::string& file, const std::string& name) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db,
                       ("SELECT rootpage FROM sqlite_master WHERE name = '" + name + "'").c_str(),
                       -1, &query, nullptr);
    const std::int64_t page =
        sqlite3_step(query) == SQLITE_ROW ? sqlite3_column_int64(query, 0) : 0;
    sqlite3_finalize(query);
    sqlite3_close(db);
    EXPECT_GT(page, 0) << name;
    return page;
}

// The tables file's page size (its header's bytes 16, 17).
int PageSize(const std::string& file) {
    const std::string header = crafted::Bytes(file).substr(16, 2);
    return (static_cast<unsigned char>(header[0]) << 8) | static_cast<unsigned char>(header[1]);
}

// The bytes of a page of the tables file, and the page written over with others in place.
std::string PageOf(const std::string& file, std::int64_t number) {
    return crafted::Bytes(file).substr(static_cast<std::size_t>((number - 1) * PageSize(file)),
                                       static_cast<std::size_t>(PageSize(file)));
}
void WritePage(const std::string& file, std::int64_t number, const std::string& bytes) {
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp((number - 1) * PageSize(file));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.flush());
}

// What a watch of a judgement is told, and whether the copy of a pair was being judged then
// (its work folder was there); it stops the judgement when asked the `stopAt`-th time.
class TRecordingWatch final : public TGateWatch {
public:
    explicit TRecordingWatch(std::string pairWork, int stopAt = 0)
        : pairWork_(std::move(pairWork)), stopAt_(stopAt) {}
    struct TTold {
        int Done, Total;
        bool OnTheCopy;
    };
    void Progress(int done, int total) override {
        Told.push_back({done, total, fs::exists(pairWork_)});
    }
    bool StopAsked() override { return stopAt_ > 0 && ++asked_ >= stopAt_; }
    // How many whole judgements of the gate ran (told of several levels: each begins where the
    // progress starts again), and how many of them on the pair's copy.
    std::pair<int, int> WholeJudgements() const {
        int all = 0, onCopy = 0;
        std::optional<int> last;
        for (const TTold& told : Told) {
            if (told.Total <= 1000) continue;
            if (!last || told.Done < *last) {
                ++all;
                onCopy += told.OnTheCopy ? 1 : 0;
            }
            last = told.Done;
        }
        return {all, onCopy};
    }
    std::vector<TTold> Told;

private:
    std::string pairWork_;
    int stopAt_;
    int asked_ = 0;
};

// Puts the file at the path as a sync tool brings one: written under a temporary name in the same
// folder, then renamed over the path.
void BringAs(const std::string& from, const std::string& path) {
    const std::string temporary = path + ".syncing";
    fs::copy_file(from, temporary);
    fs::rename(temporary, path);
}

// The file's bytes, told apart by their hash (a failure prints no file).
std::size_t Digest(const std::string& path) {
    return std::hash<std::string>{}(crafted::Bytes(path));
}

// Writes the bytes over the file's own, in place, as a program writing outside SQLite does.
void WriteInPlace(const std::string& file, const std::string& bytes) {
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.flush());
}

// The size of the log beside the tables file; 0 when there is none.
std::uintmax_t LogSize(const std::string& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file + "-wal", error);
    return error ? 0 : size;
}

// Copies as "cp -a from to" does, keeping the times of the files' bytes and writing a file that
// is there already in place.
void CopyAll(const std::string& from, const std::string& to) {
    const char* const args[] = {"cp", "-a", from.c_str(), to.c_str(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawnp(&child, "cp", nullptr, nullptr, const_cast<char* const*>(args), environ),
              0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << from;
}

// The entries of the folder whose names start so: by default the logs kept aside as written for
// a replaced file.
std::vector<std::string> LogsKeptAside(
    const std::string& folder,
    const std::string& start = "tables.sqlite-wal of a replaced file, kept aside ") {
    std::vector<std::string> aside;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(start))
            aside.push_back(entry.path().string());
    return aside;
}

// What the replaced handler is told while it lives.
struct TRecordedChanges {
    TRecordedChanges() {
        SetTablesReplacedHandler([this](const std::string& folder, const TTablesChanged& changed) {
            Told.emplace_back(folder, changed);
        });
    }
    ~TRecordedChanges() { SetTablesReplacedHandler({}); }
    TRecordedChanges(const TRecordedChanges&) = delete;
    TRecordedChanges& operator=(const TRecordedChanges&) = delete;

    std::vector<std::pair<std::string, TTablesChanged>> Told;
};

class BudgetSealing : public OpenBudget {
protected:
    // The budget holds the folder 11 and is open, trusted since its gate judged it.
    BudgetSealing() { AddObject(11, 0, otFolder, "Folder"); }

    // Opens the budget in the folder as the main window's switch does.
    void Switch(const std::string& folder) {
        dm.OpenBudget(folder);
        shell.state.BudgetPath = folder;
    }

    // The budget's next opening while the other one is open: the verdict of its refusal, which
    // leaves its folder as it was and the other budget open, or nothing when it opened (and the
    // other budget is then opened again).
    std::optional<TSetVerdict> NextOpening() {
        const std::string before = DumpBudget(budget);
        try {
            dm.OpenBudget(budget);
        } catch (const EBudgetRefused& refused) {
            EXPECT_EQ(DumpBudget(budget), before);
            EXPECT_EQ(dm.TableObjects.DatabaseName(), other);
            return refused.Verdict();
        }
        dm.OpenBudget(other);
        return std::nullopt;
    }

    // A copy of the budget's tables file, as the program left it at its close, with the craft
    // run on it by SQLite; the budget is open again afterwards.
    std::string CraftedCopy(const std::string& sql) {
        dm.FlushAndCloseTables();
        const std::string copy = folders.Root() + "/crafted";
        fs::remove_all(copy);
        fs::create_directories(copy);
        fs::copy_file(file, crafted::TablesFile(copy));
        if (!sql.empty()) crafted::Run(copy, sql);
        dm.OpenTables();
        return crafted::TablesFile(copy);
    }

    // Gives the table 12 three thousand rows in one change, large enough that SQLite writes its
    // log into the file after the commit (the log then holds no more than one commit's).
    void WriteThousandsOfPages() {
        TTransactionScope change(budget);
        TDatabase::Get(budget)->Execute(
            "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 10000) "
            "INSERT INTO Tables (ID, NRow, NameRow, ValueRow) "
            "SELECT 12, n, 'Row ' || n, printf('%.2000c', 'x') FROM r");
        change.Commit();
        EXPECT_GT(fs::file_size(file), 10000u * 2000u);  // the log was copied into the file
    }

    // Another copy of the budget's tables file, in a folder of its own, with a row of its own
    // (ID 13, "Theirs", or as `theirs` makes it) committed in its log, as a program that had it
    // open last leaves it, after `before` (if any) written into the copy itself; the log's path.
    std::string AnotherCopysLog(const std::string& theirs =
                                    "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, "
                                    "Name, Descript) VALUES (13, 11, 10, 0, 'N', 'Theirs', '')",
                                const std::string& before = "") {
        const std::string elsewhere = folders.Root() + "/elsewhere";
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        const std::string copy = crafted::TablesFile(elsewhere);
        fs::copy_file(file, copy);
        if (!before.empty()) crafted::Run(elsewhere, before);
        const std::string log = crafted::RunLeavingLog(elsewhere, theirs);
        EXPECT_GT(LogSize(copy), 0u);
        return log;
    }

    // Brings the tables file and log of another copy that ran `theirs` after `before` to
    // `target`, as a sync tool does (each under a temporary name renamed into place), and gives
    // the bytes of both as they came.
    std::pair<std::string, std::string> BringTheirPair(const std::string& target,
                                                       const std::string& theirs,
                                                       const std::string& before) {
        const std::string log = AnotherCopysLog(theirs, before);
        BringAs((fs::path(log).parent_path() / "tables.sqlite").string(), target);
        BringAs(log, target + "-wal");
        return {crafted::Bytes(target), crafted::Bytes(target + "-wal")};
    }

    // Judges the budget's folder under a wait that stops it: the judgement ends refused as
    // stopped.
    void ExpectJudgementStopped(TRecordingWatch& stopping) {
        try {
            JudgeBudgetFolder(budget, "", &stopping);
            ADD_FAILURE() << "not stopped";
        } catch (const EBudgetRefused& refused) {
            EXPECT_EQ(refused.Verdict(), (TSetVerdict{TSetFault::Stopped, ""}));
        }
    }

    // The names of the objects from 12 on, in the budget as it is open now.
    std::vector<TFieldValue> Added() {
        return Column(tbl::Objects, fld::Name, Where(fld::ID) >= 12);
    }

    // The copies of what the program held saved in the budget's folder.
    std::vector<std::string> SavedCopies() { return LogsKeptAside(budget, "tables saved when"); }

    const std::string other = folders.MakeBudget("Other");
    const std::string file = crafted::TablesFile(budget);
};

// Opened, changed with a change large enough that SQLite writes its log into the file on the
// way, written out once more and closed: the seal holds, and the next opening takes the rows
// without judging them, which it shows by taking a datum that the program alone wrote and the
// gate would refuse. Its close seals it again.
TEST_F(BudgetSealing, TheBudgetTheProgramAloneWroteKeepsItsSeal) {
    AddObject(12, 11, otTable, "Readings");
    WriteThousandsOfPages();
    CheckpointTables(budget);
    TDatabase::Get(budget)->Execute(kTabInAName.c_str());
    Switch(other);
    EXPECT_TRUE(BudgetSealHolds(budget));
    EXPECT_EQ(NextOpening(), std::nullopt);
    EXPECT_TRUE(BudgetSealHolds(budget));
    EXPECT_EQ(crafted::Rows(budget, "Tables"), 10000);
}

// While the budget is open, another program renames over its tables file a copy holding a tree
// loop (as sync tools replace files), writes into it a copy's bytes holding a datum the program
// never writes, or commits that datum through a connection of its own. The close seals none of
// them, and the next opening judges the file and refuses it, naming the fault, while the budget
// that was open stays open and the refused folder stays as it was; no log of the program's
// holding anything is left beside the file.
TEST_F(BudgetSealing, AFileTouchedWhileOpenIsJudgedAtTheNextOpening) {
    const struct {
        const char* what;
        std::function<void()> touch;
        TSetVerdict refused;
    } cases[] = {
        {"a copy with a loop renamed over it", [this] { fs::rename(CraftedCopy(kLoop), file); },
         kLoopRefused},
        {"a copy's bytes written into it",
         [this] {
             const std::string copy = CraftedCopy(kTabInAName);
             PassTheTimesOf(file);
             WriteInPlace(file, crafted::Bytes(copy));
         },
         kTabRefused},
        {"another connection's commit", [this] { crafted::Run(budget, kTabInAName); }, kTabRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Switch(budget);
        ASSERT_TRUE(BudgetSealHolds(budget));
        c.touch();
        Switch(other);
        EXPECT_FALSE(BudgetSealHolds(budget));
        EXPECT_EQ(LogSize(file), 0u);
        EXPECT_EQ(NextOpening(), std::optional<TSetVerdict>(c.refused));
        crafted::Run(budget, "UPDATE Objects SET IDParent = 0, Name = 'Folder' WHERE ID = 11");
        EXPECT_EQ(NextOpening(), std::nullopt);  // judged sound, and sealed again
    }
}

// A closed budget's seal is compared with its file whole: the file rewritten with its own bytes
// and its time of change put back (only the time of its entry's change differs), a copy with
// the same bytes and times put in its place (another file number), its size, a log beside it.
// Each ends the seal, and the next opening judges the rows: the datum the program's seal vouched
// for is refused then. Untouched, the seal holds and the datum is taken.
TEST_F(BudgetSealing, TheSealHoldsOnlyForTheFileExactlyAsItWasLeft) {
    const auto keepTimes = [](const std::string& from, const std::string& to) {
        struct stat status {};
        ASSERT_EQ(stat(from.c_str(), &status), 0);
        const timespec times[2] = {status.st_atim, status.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, to.c_str(), times, 0), 0);
    };
    const struct {
        const char* what;
        std::function<void(const std::string& file)> touch;
    } cases[] = {
        {"untouched", {}},
        {"its own bytes written again, its time of change put back",
         [&](const std::string& file) {
             const std::string bytes = crafted::Bytes(file);
             const std::string saved = file + ".times";
             fs::copy_file(file, saved);
             keepTimes(file, saved);
             PassTheTimesOf(file);
             WriteInPlace(file, bytes);
             keepTimes(saved, file);
             fs::remove(saved);
         }},
        {"a copy with its bytes and times in its place",
         [&](const std::string& file) {
             fs::copy_file(file, file + ".copy");
             keepTimes(file, file + ".copy");
             fs::rename(file + ".copy", file);
         }},
        {"a page more",
         [](const std::string& file) { fs::resize_file(file, fs::file_size(file) + 4096); }},
        {"a log beside it",
         [](const std::string& file) {
             std::ofstream(file + "-wal", std::ios::binary) << "not a log";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Switch(other);
        crafted::Run(budget, kTabInAName);
        TrustBudget(budget);  // sealed as the program leaves a budget it wrote
        if (c.touch) c.touch(file);
        EXPECT_EQ(BudgetSealHolds(budget), !c.touch);
        EXPECT_EQ(NextOpening(), c.touch ? std::optional<TSetVerdict>(kTabRefused) : std::nullopt);
        crafted::Run(budget, "UPDATE Objects SET Name = 'Folder' WHERE ID = 11");
        Switch(budget);
    }
}

// A tables file that is a symbolic link to a budget's file elsewhere is refused at the opening,
// naming the file and why, however the budget was sealed before; the budget that was open stays
// open, and the file it reaches keeps its bytes.
TEST_F(BudgetSealing, ALinkInThePlaceOfTheTablesFileIsRefusedAtTheOpening) {
    Switch(other);
    ASSERT_TRUE(BudgetSealHolds(budget));
    const std::string elsewhere = folders.Root() + "/elsewhere.sqlite";
    fs::rename(file, elsewhere);
    fs::create_symlink(elsewhere, file);
    const std::size_t bytes = Digest(elsewhere);
    EXPECT_FALSE(BudgetSealHolds(budget));
    try {
        dm.OpenBudget(budget);
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& refused) {
        EXPECT_EQ(std::string(refused.what()),
                  "The tables file is a symbolic link, not a file of the folder's own: " + file);
    }
    EXPECT_EQ(dm.TableObjects.DatabaseName(), other);
    EXPECT_EQ(Digest(elsewhere), bytes);
}

// A step of the journal after another program renamed a copy over the open budget's tables
// file: it fails naming the file and writes into neither file (the one the program held is kept
// here by a second name), nor into the log beside them. Closed, the budget leaves no seal and
// touches nothing at the path (the log there, the program's, holds nothing), and opens again as
// the new file alone.
TEST_F(BudgetSealing, AStepAfterAReplacementWritesNothingAndNamesTheFile) {
    const std::string copy = CraftedCopy("UPDATE Objects SET Name = 'Replaced' WHERE ID = 11");
    const std::string held = folders.Root() + "/held.sqlite";
    fs::create_hard_link(file, held);
    fs::rename(copy, file);
    const std::size_t bytes = Digest(file), heldBytes = Digest(held), log = Digest(file + "-wal");
    try {
        TTransWriter writer(kActRename, 11, otFolder, "Renamed");
        TRenameParts parts{0, 0, "", "Folder", ""};
        WriteParts(writer, parts);
        writer.Apply();
        ADD_FAILURE() << "written";
    } catch (const ETablesReplaced& replaced) {
        EXPECT_EQ(replaced.File(), file);
        EXPECT_NE(std::string(replaced.what()).find("Another program replaced the tables file"),
                  std::string::npos)
            << replaced.what();
    }
    EXPECT_EQ(Digest(file), bytes);
    EXPECT_EQ(Digest(held), heldBytes);
    EXPECT_EQ(Digest(file + "-wal"), log);
    Switch(other);
    EXPECT_EQ(Digest(file), bytes);
    EXPECT_EQ(Digest(file + "-wal"), log);
    EXPECT_FALSE(BudgetSealHolds(budget));
    Switch(budget);
    EXPECT_EQ(Column(tbl::Objects, fld::Name, Where(fld::ID) == 11),
              std::vector<TFieldValue>{TFieldValue("Replaced")});
}

// The program killed while it held the budget's tables file with a commit still in the log, and
// what then happened to the file before the next opening. A log is the file's own, and its commit
// opens with it, unless the file is provably another by its bytes: every change of the file's
// entry or times that touches no byte keeps it the file's own (its mode or owner set again, an
// extended attribute, a hard link made and removed, a touch, its time of change set back as a
// restore sets it, the folder copied with cp -a and put back, in place or renamed, which gives
// it other file numbers, as a disk mounted again does). A copy renamed over the file, copied over
// it in place, or given the file's number and times with other bytes (a copy written in place
// and its times put back, as a restore that keeps times does, and as a number freed by the file
// and taken over at once by a copy shows it) is another file: the opening keeps the log
// aside under a name that says what it is, names it in its warning, and opens the file without
// it, never copying into it pages written for the file it replaced. (A kill in the middle of the
// program's own write into the file: LostLogKilled.)
TEST_F(BudgetSealing, ALogLeftByAKilledProgramIsTheFilesOwnUnlessTheFileIsProvablyAnother) {
    const auto timesOf = [](const std::string& path) {
        struct stat status {};
        EXPECT_EQ(stat(path.c_str(), &status), 0);
        return std::array<timespec, 2>{status.st_atim, status.st_mtim};
    };
    const struct {
        const char* what;
        std::function<void(const std::string& copy)> change;
        bool own;
    } cases[] = {
        {"untouched", {}, true},
        {"touched",
         [&](const std::string&) {
             PassTheTimesOf(file);
             ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), nullptr, 0), 0);
         },
         true},
        {"the time of its bytes' last change set back, as a restore sets it",
         [&](const std::string&) {
             const timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
             ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
         },
         true},
        // What backup and sync tools do to the file's entry, none of which touches a byte: each
        // after the clock of file times has moved on, so that the time of the entry's change
        // moves with it.
        {"its mode set again as it is",
         [&](const std::string&) {
             struct stat status {};
             ASSERT_EQ(lstat(file.c_str(), &status), 0);
             PassTheTimesOf(file);
             ASSERT_EQ(chmod(file.c_str(), status.st_mode & 07777), 0);
         },
         true},
        {"its owner set again as it is",
         [&](const std::string&) {
             struct stat status {};
             ASSERT_EQ(lstat(file.c_str(), &status), 0);
             PassTheTimesOf(file);
             ASSERT_EQ(lchown(file.c_str(), status.st_uid, status.st_gid), 0);
         },
         true},
        {"an extended attribute written",
         [&](const std::string&) {
             PassTheTimesOf(file);
             // Where the file system keeps none, the case is the untouched one.
             setxattr(file.c_str(), "user.backup", "1", 1, 0);
         },
         true},
        {"a hard link made and removed",
         [&](const std::string&) {
             PassTheTimesOf(file);
             fs::create_hard_link(file, file + ".snapshot");
             fs::remove(file + ".snapshot");
         },
         true},
        {"the folder copied with cp -a and put back in place",
         [&](const std::string&) {
             PassTheTimesOf(file);
             const std::string saved = folders.Root() + "/saved";
             CopyAll(budget, saved);
             CopyAll(saved + "/.", budget);  // each file written again in place
             fs::remove_all(saved);
         },
         true},
        {"the folder copied with cp -a and the copy renamed into its place",
         [&](const std::string&) {
             const std::string saved = folders.Root() + "/saved";
             CopyAll(budget, saved);
             fs::remove_all(budget);
             fs::rename(saved, budget);
         },
         true},
        {"a copy renamed over it", [&](const std::string& copy) { fs::rename(copy, file); }, false},
        {"a copy written over it in place",
         [&](const std::string& copy) {
             PassTheTimesOf(file);
             WriteInPlace(file, crafted::Bytes(copy));
             fs::resize_file(file, fs::file_size(copy));
         },
         false},
        {"a copy with the file's number and times: written in place, its times put back",
         [&](const std::string& copy) {
             const std::array<timespec, 2> times = timesOf(file);
             WriteInPlace(file, crafted::Bytes(copy));
             fs::resize_file(file, fs::file_size(copy));
             ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times.data(), 0), 0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Switch(other);
        const std::string copies = folders.Root() + "/copies";
        fs::remove_all(copies);
        fs::create_directories(copies);
        const std::string copy = crafted::TablesFile(copies);
        fs::copy_file(file, copy);
        crafted::Run(copies, "UPDATE Objects SET Name = 'Copied' WHERE ID = 11");
        KillDuring([this](int pipe) {
            // The first change of a connection is written into the file with its commit; the
            // second stays in the log.
            const std::shared_ptr<TDatabase> held = TDatabase::Get(budget);
            for (const int id : {12, 13}) {
                TTransactionScope change(budget);
                TDatabase::Get(budget)->Execute(
                    ("INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
                     "VALUES (" +
                     std::to_string(id) + ", 11, 10, 0, 'N', 'Inner', '')")
                        .c_str());
                change.Commit();
            }
            PauseToBeKilled(pipe);
        });
        const std::string log = crafted::Bytes(file + "-wal");
        ASSERT_FALSE(log.empty());
        if (c.change) c.change(copy);
        const std::string warning = dm.OpenBudget(budget);
        shell.state.BudgetPath = budget;
        EXPECT_EQ(CountRows(tbl::Objects, Where(fld::ID) >= 12), c.own ? 2 : 0);
        EXPECT_EQ(Column(tbl::Objects, fld::Name, Where(fld::ID) == 11),
                  std::vector<TFieldValue>{TFieldValue(c.own ? "Folder" : "Copied")});
        const std::vector<std::string> aside = LogsKeptAside(budget);
        EXPECT_EQ(aside.size(), c.own ? 0u : 1u);
        if (aside.size() == 1) {
            EXPECT_EQ(crafted::Bytes(aside[0]), log);
            EXPECT_NE(warning.find(aside[0]), std::string::npos) << warning;
        } else {
            EXPECT_EQ(warning, "");
        }
        TDatabase::Get(budget)->Execute(
            "DELETE FROM Objects WHERE ID >= 12; UPDATE Objects SET Name = 'Folder' WHERE ID = 11");
        for (const std::string& each : aside) fs::remove(each);
    }
}

// While the budget is open with a change of the user's that only its log holds, a sync tool
// renames over its tables file another copy, with that copy's own log holding a row of its own,
// or without a log (the program's log then stays at the path). The next step fails and saves
// what the program held to a file in the budget's folder; the close touches nothing at the
// path. The next opening judges the file now there: its rows are whole, the newcomer's log's
// included, and no page of the program's log is copied into it (a log left at the path is kept
// aside). The user's change is in the saved file.
TEST_F(BudgetSealing, AFileRenamedOverWhileOpenKeepsItsRowsAndTheUsersAreSaved) {
    for (const bool withLog : {true, false}) {
        SCOPED_TRACE(withLog ? "with its log" : "alone");
        Switch(budget);
        CheckpointTables(budget);  // the sync tool's last copy
        AddObject(12, 11, otFolder, "Mine");
        const std::string newcomer = folders.Root() + "/newcomer";
        fs::remove_all(newcomer);
        fs::create_directories(newcomer);
        fs::copy_file(file, crafted::TablesFile(newcomer));
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(crafted::TablesFile(newcomer).c_str(), &db), SQLITE_OK);
            // As a program that had the copy open last leaves it: its commit in its log.
            if (withLog) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            EXPECT_EQ(sqlite3_exec(db,
                                   "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, "
                                   "Name, Descript) VALUES (13, 11, 10, 0, 'N', 'Theirs', '')",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        ASSERT_EQ(fs::exists(crafted::TablesFile(newcomer) + "-wal"), withLog);
        const std::string newcomerLog =
            withLog ? crafted::Bytes(crafted::TablesFile(newcomer) + "-wal") : "";
        if (withLog) fs::rename(crafted::TablesFile(newcomer) + "-wal", file + "-wal");
        fs::rename(crafted::TablesFile(newcomer), file);
        std::string saved;
        try {
            AddObject(14, 11, otFolder, "Later");
            ADD_FAILURE() << "written";
        } catch (const ETablesReplaced& replaced) {
            saved = replaced.Copy();
        }
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(fs::path(saved).parent_path(), fs::path(budget));
        Switch(other);
        if (withLog) {
            EXPECT_EQ(crafted::Bytes(file + "-wal"), newcomerLog);
        }
        EXPECT_FALSE(BudgetSealHolds(budget));
        Switch(budget);
        EXPECT_EQ(Column(tbl::Objects, fld::Name, Where(fld::ID) >= 12),
                  std::vector<TFieldValue>{TFieldValue("Theirs")});
        EXPECT_EQ(LogsKeptAside(budget).size(), withLog ? 0u : 1u);
        EXPECT_EQ(crafted::RowsOf(saved, "Objects WHERE ID = 12 AND Name = 'Mine'"), 1);
        EXPECT_EQ(crafted::RowsOf(saved, "Objects WHERE ID >= 13"), 0);
        fs::remove(saved);
        TDatabase::Get(budget)->Execute("DELETE FROM Objects WHERE ID = 13");
        for (const std::string& aside : LogsKeptAside(budget)) fs::remove(aside);
    }
}

// An outside write into the open budget's tables file, followed by a write of the program's own
// into it (a change large enough that SQLite writes its log into the file after it, or the
// complete write before a copy): the close does not seal the file, and the next opening judges
// it.
TEST_F(BudgetSealing, AnOutsideWriteIsSeenWhateverTheProgramWritesAfterIt) {
    AddObject(12, 11, otTable, "Readings");
    const struct {
        const char* what;
        std::function<void()> write;
    } cases[] = {
        {"a change of more than a thousand log pages", [this] { WriteThousandsOfPages(); }},
        {"the complete write before a copy", [this] { CheckpointTables(budget); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Switch(budget);
        ASSERT_TRUE(BudgetSealHolds(budget));
        AddObject(20, 11, otFolder, "Before");
        PassTheTimesOf(file);
        WriteInPlace(file, crafted::Bytes(file));  // its own bytes, by another program
        c.write();
        Switch(other);
        EXPECT_FALSE(BudgetSealHolds(budget));
        crafted::Run(budget, "DELETE FROM Objects WHERE ID = 20; DELETE FROM Tables");
    }
}

// A budget folder copied with links instead of bytes (as snapshot tools and "cp -al" make
// them), listed as a second budget: its tables file is the first budget's too, and its opening
// refuses it, naming the file and why, while the budget that was open stays open and the file
// keeps its bytes. The budget's own file, with one name, opens.
TEST_F(BudgetSealing, ATablesFileWithASecondNameIsRefusedAtTheOpening) {
    Switch(other);
    const std::string linked = folders.Root() + "/Linked";
    fs::copy(budget, linked, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    const std::size_t bytes = Digest(file);
    try {
        dm.OpenBudget(linked);
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& refused) {
        EXPECT_EQ(refused.File(), crafted::TablesFile(linked));
        EXPECT_NE(std::string(refused.what()).find("2 names (hard links)"), std::string::npos)
            << refused.what();
    }
    EXPECT_EQ(dm.TableObjects.DatabaseName(), other);
    EXPECT_EQ(Digest(file), bytes);
    fs::remove_all(linked);
    Switch(budget);
    EXPECT_EQ(dm.TableObjects.DatabaseName(), budget);
}

// While the budget is open with a change of the user's that only its log holds, a sync tool
// renames over that log the log of another computer's copy (holding a row of its own); the
// tables file stays the program's own. Whether a step comes first or the program just ends, the
// user's rows are written into the budget's own file, told once as a log replaced (nothing saved
// elsewhere), and the other log is kept aside as it came, never read into the file; the next
// opening names it.
TEST_F(BudgetSealing, ALogRenamedOverTheOpenBudgetsIsNeverReadIntoIt) {
    for (const bool step : {false, true}) {
        SCOPED_TRACE(step ? "a step, then the close" : "the close at the program's end");
        Switch(budget);
        CheckpointTables(budget);
        AddObject(12, 11, otFolder, "Mine");
        const std::string theirs = AnotherCopysLog();
        const std::string theirBytes = crafted::Bytes(theirs);
        TRecordedChanges changes;
        fs::rename(theirs, file + "-wal");
        std::vector<TFieldValue> mine{TFieldValue("Mine")};
        if (step) {
            AddObject(14, 11, otFolder, "After");
            mine.push_back(TFieldValue("After"));
            ASSERT_EQ(changes.Told.size(), 1u);  // at once
        }
        dm.FlushAndCloseTables();
        ASSERT_EQ(changes.Told.size(), 1u);
        EXPECT_EQ(changes.Told[0].first, TablesFolderKey(budget));
        EXPECT_EQ(changes.Told[0].second.Change, TTablesChange::LogReplaced);
        EXPECT_TRUE(changes.Told[0].second.Written);
        EXPECT_FALSE(fs::exists(file + "-wal"));
        EXPECT_EQ(SavedCopies(), std::vector<std::string>{});
        const std::string warning = dm.OpenBudget(budget);
        EXPECT_EQ(Added(), mine);
        const std::vector<std::string> aside =
            LogsKeptAside(budget, "tables.sqlite-wal of another copy, kept aside ");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(crafted::Bytes(aside[0]), theirBytes);
        EXPECT_NE(warning.find(aside[0]), std::string::npos) << warning;
        TDatabase::Get(budget)->Execute("DELETE FROM Objects WHERE ID >= 12");
        fs::remove(aside[0]);
    }
}

// While the budget is open with a change of the user's that only its log holds, a sync tool
// deletes the log and its index. The tables file is still the program's own: the user's rows,
// those committed before the deletion and after it, are written into it, and the one report
// says the log was deleted (nothing saved elsewhere), whether a step finds it first (and later
// steps go on) or the close at the program's end does. The next opening has every row.
TEST_F(BudgetSealing, ALogAndItsIndexDeletedUnderTheOpenBudgetLoseNoRow) {
    for (const bool steps : {false, true}) {
        SCOPED_TRACE(steps ? "steps after it" : "the close at the program's end");
        Switch(budget);
        CheckpointTables(budget);
        AddObject(12, 11, otFolder, "Before");
        TRecordedChanges changes;
        fs::remove(file + "-wal");
        fs::remove(file + "-shm");
        std::vector<TFieldValue> rows{TFieldValue("Before")};
        if (steps) {
            AddObject(13, 11, otFolder, "After");
            ASSERT_EQ(changes.Told.size(), 1u);  // at once
            AddObject(14, 11, otFolder, "Later");
            rows.insert(rows.end(), {TFieldValue("After"), TFieldValue("Later")});
        }
        dm.FlushAndCloseTables();
        ASSERT_EQ(changes.Told.size(), 1u);
        EXPECT_EQ(changes.Told[0].second.Change, TTablesChange::LogDeleted);
        EXPECT_TRUE(changes.Told[0].second.Written);
        EXPECT_EQ(SavedCopies(), std::vector<std::string>{});
        EXPECT_EQ(crafted::RowsOf(file, "Objects WHERE ID >= 12"),
                  static_cast<std::int64_t>(rows.size()));  // in the file itself
        EXPECT_EQ(dm.OpenBudget(budget), "");
        EXPECT_EQ(Added(), rows);
        TDatabase::Get(budget)->Execute("DELETE FROM Objects WHERE ID >= 12");
    }
}

// A look at the open budget's files without a step (as a timer or the window's activation makes
// one): a log deleted with its index under the open budget is put back and written into the file
// at once, told once as deleted; the next look finds nothing more to tell.
TEST_F(BudgetSealing, ALookWithoutAStepPutsALostLogBack) {
    Switch(budget);
    AddObject(12, 11, otFolder, "Before");
    TRecordedChanges changes;
    fs::remove(file + "-wal");
    fs::remove(file + "-shm");
    LookAtHeldFiles();
    ASSERT_EQ(changes.Told.size(), 1u);
    EXPECT_EQ(changes.Told[0].second.Change, TTablesChange::LogDeleted);
    EXPECT_TRUE(changes.Told[0].second.Written);
    EXPECT_EQ(crafted::RowsOf(file, "Objects WHERE ID = 12"), 1);  // in the file itself
    LookAtHeldFiles();
    EXPECT_EQ(changes.Told.size(), 1u);
}

}  // namespace

namespace {

// The kept-aside logs (or files) of the budget's folder that another program brought.
std::vector<std::string> OfAnotherCopy(const std::string& budget,
                                       const std::string& name = "tables.sqlite-wal") {
    return LogsKeptAside(budget, name + " of another copy, kept aside ");
}

}  // namespace

// The budget closed as the program closes it, then another copy's log brought beside its tables
// file (as a sync tool brings the log of a computer that has the budget open). Whichever door
// opens the budget first (a switch, the gate's check alone, a reading of its tables as the
// tree's build at the start reads them, the write of its log into the file before a backup
// copies the folder), the log is kept aside as it came, under a name that says so, and never
// read into the file: the user's rows of the last session are there, the other copy's are not,
// in the file itself too. The budget's next opening says once where the log is and where its
// rows came from.
TEST_F(BudgetSealing, ALogThatCameWhileTheBudgetWasClosedIsNeverReadIntoIt) {
    // Each door gives the warning of the opening it is, if it is one.
    const struct {
        const char* door;
        std::function<std::string()> open;
    } doors[] = {
        {"a switch", [this] { return dm.OpenBudget(budget); }},
        {"the gate's check",
         [this] {
             JudgeBudgetFolder(budget, "");
             return std::string();
         }},
        {"a reading of its tables",
         [this] {
             TTable objects;
             objects.SetDatabaseName(budget);
             objects.SetTableName(tbl::Objects);
             objects.SetReadOnly(true);
             objects.Open();
             return std::string();
         }},
        {"the write of its log before a backup",
         [this] {
             CheckpointTables(budget);
             return std::string();
         }},
    };
    for (const auto& d : doors) {
        SCOPED_TRACE(d.door);
        Switch(budget);
        AddObject(12, 11, otFolder, "Mine");
        Switch(other);
        const std::string theirs = crafted::Bytes(AnotherCopysLog());
        std::ofstream(folders.Root() + "/theirs.wal", std::ios::binary) << theirs;
        BringAs(folders.Root() + "/theirs.wal", file + "-wal");
        const std::string first = d.open();
        const std::vector<std::string> aside = OfAnotherCopy(budget);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(crafted::Bytes(aside[0]), theirs);
        EXPECT_EQ(crafted::RowsOf(file, "Objects WHERE Name = 'Theirs'"), 0);
        const std::string warning = first + dm.OpenBudget(budget);
        shell.state.BudgetPath = budget;
        EXPECT_EQ(Added(), std::vector<TFieldValue>{TFieldValue("Mine")});
        EXPECT_NE(warning.find("The log " + aside[0] +
                               " came beside the budget's tables file while Vemly had the budget "
                               "closed"),
                  std::string::npos)
            << warning;
        EXPECT_EQ(dm.OpenBudget(other), "");  // said once
        shell.state.BudgetPath = other;
        fs::remove(aside[0]);
        crafted::Run(budget, "DELETE FROM Objects WHERE ID >= 12");
    }
}

// The budget closed as the program closes it, then another copy's tables file and its log
// brought together (the other computer's program wrote a mark of its own into that file). They
// are judged on a copy before the budget uses them: a whole pair is the budget now, the other
// copy's rows in it; a pair that makes no whole budget (its log holds a datum the program never
// writes) has its log kept aside and a copy of the file as it came beside it, the file at the
// path opens alone and is never written from that log, and the opening says where both are and
// why.
TEST_F(BudgetSealing, AFileAndLogThatCameTogetherAreJudgedOnACopyFirst) {
    const struct {
        const char* what;
        std::string theirs;
        bool whole;
    } cases[] = {
        {"whole",
         "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
         "VALUES (13, 11, 10, 0, 'N', 'Theirs', '')",
         true},
        {"no whole budget",
         "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
         "VALUES (13, 11, 10, 0, 'N', 'The' || char(9) || 'irs', '')",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Switch(budget);
        Switch(other);
        const std::string log = AnotherCopysLog(c.theirs, "PRAGMA user_version = 4242");
        const std::string copy = fs::path(log).parent_path() / "tables.sqlite";
        const std::string theirFile = crafted::Bytes(copy), theirLog = crafted::Bytes(log);
        BringAs(copy, file);
        BringAs(log, file + "-wal");
        const std::string warning = dm.OpenBudget(budget);
        shell.state.BudgetPath = budget;
        const std::vector<std::string> logs = OfAnotherCopy(budget),
                                       files = OfAnotherCopy(budget, "tables.sqlite");
        if (c.whole) {
            EXPECT_EQ(Added(), std::vector<TFieldValue>{TFieldValue("Theirs")});
            EXPECT_EQ(logs.size() + files.size(), 0u);
            EXPECT_EQ(warning, "");
        } else {
            EXPECT_EQ(Added(), std::vector<TFieldValue>{});
            ASSERT_EQ(logs.size(), 1u);
            ASSERT_EQ(files.size(), 1u);
            EXPECT_EQ(crafted::Bytes(logs[0]), theirLog);
            EXPECT_EQ(crafted::Bytes(files[0]), theirFile);
            // Each is found from the other: a budget of the kept rows reads the log into it.
            EXPECT_EQ(KeptFileOfLog(logs[0]), files[0]);
            EXPECT_EQ(crafted::RowsOf(file, "Objects WHERE ID = 13"), 0);
            EXPECT_NE(warning.find("the log " + logs[0] + " beside it came from another copy"),
                      std::string::npos)
                << warning;
            EXPECT_NE(warning.find(files[0]), std::string::npos) << warning;
            EXPECT_NE(warning.find("Objects, object 13, field Name"), std::string::npos) << warning;
        }
        for (const std::string& each : logs) fs::remove(each);
        for (const std::string& each : files) fs::remove(each);
        TDatabase::Get(budget)->Execute("DELETE FROM Objects WHERE ID >= 12");
    }
}

// A file and log that came together while the disk has no room for their copies (a limit on the
// size of a file the process writes stands for it): the opening is refused naming the tables
// file and the system's reason, and both stay where and as they came, so that the next opening,
// with room again, judges them and finds the other copy's rows.
TEST_F(BudgetSealing, AFileAndLogThatCannotBeCopiedToBeJudgedAreLeftAsTheyCame) {
    Switch(budget);
    Switch(other);
    const auto [theirFile, theirLog] =
        BringTheirPair(file,
                       "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
                       "VALUES (13, 11, 10, 0, 'N', 'Theirs', '')",
                       "PRAGMA user_version = 4242");
    {
        // Every write past the first page fails (EFBIG) rather than ending the process.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit small{4096, limit.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        std::string refusal;
        try {
            dm.OpenBudget(budget);
        } catch (const EDatabaseError& refused) {
            EXPECT_EQ(refused.File(), file);
            refusal = refused.what();
        }
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, previous);
        EXPECT_NE(refusal.find("they cannot be copied to be judged ("), std::string::npos)
            << refusal;
    }
    EXPECT_EQ(crafted::Bytes(file), theirFile);
    EXPECT_EQ(crafted::Bytes(file + "-wal"), theirLog);
    EXPECT_EQ(OfAnotherCopy(budget).size() + OfAnotherCopy(budget, "tables.sqlite").size(), 0u);

    EXPECT_EQ(dm.OpenBudget(budget), "");
    shell.state.BudgetPath = budget;
    EXPECT_EQ(Added(), std::vector<TFieldValue>{TFieldValue("Theirs")});
    TDatabase::Get(budget)->Execute("DELETE FROM Objects WHERE ID >= 12");
}

// A program killed while it held the budget, whose tables file was then found with an index
// that lacks a row of its table (as a kill in the middle of writing a log into the file left
// files before): the next opening checks the file whole, rebuilds its indexes, says so, and a
// look-up through the index finds the row. A file damaged beyond its indexes (a page of a table
// overwritten) is refused, naming the file, and left as it was.
TEST_F(BudgetSealing, AnOpeningAfterACrashMendsIndexesAndRefusesOtherDamage) {
    const auto crashHolding = [this] {
        KillDuring([this](int pipe) {
            const std::shared_ptr<TDatabase> held = TDatabase::Get(budget);
            PauseToBeKilled(pipe);
        });
    };
    Switch(other);
    const std::int64_t index = RootPageOf(file, "Objects.Index01");
    const std::string before = PageOf(file, index);
    crafted::Run(budget,
                 "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
                 "VALUES (12, 11, 10, 0, 'N', 'Lost', '')");
    WritePage(file, index, before);
    crashHolding();
    const std::string warning = dm.OpenBudget(budget);
    shell.state.BudgetPath = budget;
    EXPECT_NE(warning.find("The tables file " + file +
                           " was left by a program that ended while writing it, and its indexes "
                           "no longer matched its tables ("),
              std::string::npos)
        << warning;
    EXPECT_EQ(Column(tbl::Objects, fld::Name, Where(fld::ID) == 12),
              std::vector<TFieldValue>{TFieldValue("Lost")});
    {
        TStatement check = TDatabase::Get(budget)->Prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check.Step());
        EXPECT_EQ(check.Column(0, TFieldKind::Text).Text(), "ok");
    }

    Switch(other);
    WritePage(file, RootPageOf(file, "Objects"),
              std::string(static_cast<std::size_t>(PageSize(file)), '\x7f'));
    crashHolding();
    const std::size_t damaged = Digest(file);
    try {
        dm.OpenBudget(budget);
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& refused) {
        EXPECT_EQ(refused.File(), file);
        EXPECT_NE(std::string(refused.what()).find("damaged beyond its indexes"), std::string::npos)
            << refused.what();
    }
    EXPECT_EQ(Digest(file), damaged);
    EXPECT_EQ(dm.TableObjects.DatabaseName(), other);
}

namespace {

// Passes what the opening's wait is told on to a watch that outlives it.
class TForwardedWatch final : public TGateWatch {
public:
    explicit TForwardedWatch(TGateWatch& to) : to_(to) {}
    void Progress(int done, int total) override { to_.Progress(done, total); }
    bool StopAsked() override { return to_.StopAsked(); }

private:
    TGateWatch& to_;
};

}  // namespace

// A file and log that came together, after a close and after a crash (where the whole check of
// the file is due too): the opening's wait is told of their judgement on the copy, and Stop there
// refuses the opening and leaves both as they came, nothing kept aside. Not stopped, they are
// judged once, on the copy, and taken: the gate's whole judgement runs there alone (in place
// only the folders' level, as for a sealed budget), and no check of the file in place follows.
TEST_F(BudgetSealing, AFileAndLogThatCameTogetherAreJudgedOnceUnderTheOpeningsWait) {
    const std::string seals = folders.UsersDataPath() + "Seals";
    const std::string work = HoldRecordFile(seals, TablesFolderKey(budget)).string() + ".pair";
    for (const bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "after a crash" : "after a close");
        Switch(budget);
        Switch(other);
        if (crash)
            KillDuring([this](int pipe) {
                const std::shared_ptr<TDatabase> held = TDatabase::Get(budget);
                PauseToBeKilled(pipe);
            });
        const auto [theirFile, theirLog] = BringTheirPair(
            file,
            "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
            "VALUES (13, 11, 10, 0, 'N', 'Theirs', '')",
            "PRAGMA user_version = 4242");

        TRecordingWatch stopping(work, 1);
        ExpectJudgementStopped(stopping);
        ASSERT_FALSE(stopping.Told.empty());
        EXPECT_TRUE(stopping.Told.front().OnTheCopy);
        EXPECT_EQ(crafted::Bytes(file), theirFile);
        EXPECT_EQ(crafted::Bytes(file + "-wal"), theirLog);
        EXPECT_EQ(OfAnotherCopy(budget).size() + OfAnotherCopy(budget, "tables.sqlite").size(), 0u);

        TRecordingWatch recording(work);
        shell.checkWait = [&](const std::string&) {
            return std::make_unique<TForwardedWatch>(recording);
        };
        EXPECT_EQ(dm.OpenBudget(budget), "");
        shell.checkWait = {};
        shell.state.BudgetPath = budget;
        EXPECT_EQ(Added(), std::vector<TFieldValue>{TFieldValue("Theirs")});
        EXPECT_EQ(recording.WholeJudgements(), (std::pair{1, 1}));
        for (const TRecordingWatch::TTold& told : recording.Told) {
            if (told.Total == 0) {
                EXPECT_TRUE(told.OnTheCopy) << "a check without a count ran in place";
            }
        }
        TDatabase::Get(budget)->Execute("DELETE FROM Objects WHERE ID >= 12");
    }
}

// After a crash, the whole check of the tables file runs under the opening's wait: told as a
// check without a count, asked whether to stop as it runs; Stop refuses the opening and leaves
// the file and its log byte for byte, and the check still due at the next opening, which makes
// it.
TEST_F(BudgetSealing, TheWholeCheckAfterACrashRunsUnderTheOpeningsWaitAndStops) {
    const std::string seals = folders.UsersDataPath() + "Seals";
    Switch(other);
    KillDuring([this](int pipe) {
        // The first change of a connection is written into the file with its commit; the
        // second stays in the log.
        const std::shared_ptr<TDatabase> held = TDatabase::Get(budget);
        for (const char* text : {"first", "crashed"}) {
            TTransactionScope change(budget);
            held->Execute(
                ("UPDATE Objects SET Descript = '" + std::string(text) + "' WHERE ID = 11")
                    .c_str());
            change.Commit();
        }
        PauseToBeKilled(pipe);
    });
    const std::string before = crafted::Bytes(file), log = crafted::Bytes(file + "-wal");
    ASSERT_FALSE(log.empty());
    TRecordingWatch stopping("", 1);
    ExpectJudgementStopped(stopping);
    ASSERT_FALSE(stopping.Told.empty());
    EXPECT_EQ(stopping.Told.front().Total, 0);  // a bar without an end
    EXPECT_EQ(crafted::Bytes(file), before);
    EXPECT_EQ(crafted::Bytes(file + "-wal"), log);
    const std::optional<THoldRecord> record = ReadHoldRecord(seals, TablesFolderKey(budget));
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->Checked);

    EXPECT_EQ(dm.OpenBudget(budget), "");
    shell.state.BudgetPath = budget;
    EXPECT_EQ(Column(tbl::Objects, fld::Descript, Where(fld::ID) == 11),
              std::vector<TFieldValue>{TFieldValue("crashed")});
}

// A file and log that came together whose copy SQLite's integrity check finds damaged (an index
// lacks a row of its table), though the gate, which reads the tables, would take it: they make
// no whole, and the log is kept aside with a copy of the file, the finding named.
TEST_F(BudgetSealing, APairThatFailsSQLitesIntegrityCheckOnItsCopyIsNoWhole) {
    Switch(budget);
    Switch(other);
    const std::string elsewhere = folders.Root() + "/elsewhere";
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    const std::string theirs = crafted::TablesFile(elsewhere);
    fs::copy_file(file, theirs);
    crafted::Run(elsewhere, "PRAGMA user_version = 4242");
    const std::int64_t index = RootPageOf(theirs, "Objects.Index01");
    const std::string before = PageOf(theirs, index);
    crafted::Run(elsewhere,
                 "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
                 "VALUES (12, 11, 10, 0, 'N', 'Unindexed', '')");
    WritePage(theirs, index, before);
    const std::string log = crafted::RunLeavingLog(
        elsewhere,
        "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
        "VALUES (13, 11, 10, 0, 'N', 'Theirs', '')");
    {
        // The gate alone takes the pair, read as SQLite reads it.
        const std::string judged = folders.Root() + "/judged";
        fs::create_directories(judged);
        for (const char* suffix : {"", "-wal"})
            fs::copy_file(theirs + suffix, crafted::TablesFile(judged) + suffix);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(crafted::TablesFile(judged).c_str(), &db), SQLITE_OK);
        EXPECT_TRUE(JudgeSet({db, theirs, TSetKind::Budget, fs::path(budget), 0}));
        sqlite3_close(db);
        fs::remove_all(judged);
    }
    BringAs(theirs, file);
    BringAs(log, file + "-wal");
    const std::string theirLog = crafted::Bytes(file + "-wal");
    const std::string warning = dm.OpenBudget(budget);
    shell.state.BudgetPath = budget;
    const std::vector<std::string> logs = OfAnotherCopy(budget),
                                   files = OfAnotherCopy(budget, "tables.sqlite");
    ASSERT_EQ(logs.size(), 1u);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(crafted::Bytes(logs[0]), theirLog);
    EXPECT_EQ(CountRows(tbl::Objects, Where(fld::ID) == 13), 0);
    EXPECT_NE(warning.find("(SQLite's integrity check: "), std::string::npos) << warning;
    EXPECT_NE(warning.find("missing from index"), std::string::npos) << warning;
}

// A file and log that came together and make no whole, in a budget folder whose disk is full
// (the judgement's copies, in the users-data folder, have room): the copy of the file that the
// log is kept aside with cannot be made, so the log stays with its file, and the opening is
// refused naming the file and saying why. With room again, the next opening keeps both aside.
TEST_F(BudgetSealing, ALogStaysWithItsFileWhenTheFilesCopyCannotBeMade) {
    const std::string small = folders.Root() + "/small";
    ScopedSmallDisk disk(small, "8m");
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    Switch(other);
    for (const fs::directory_entry& entry : fs::directory_iterator(budget))
        fs::copy(entry.path(), fs::path(small) / entry.path().filename(),
                 fs::copy_options::recursive);
    const std::string smallFile = crafted::TablesFile(small);
    Switch(small);
    Switch(other);
    const auto [theirFile, theirLog] =
        BringTheirPair(smallFile,
                       "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
                       "VALUES (13, 11, 10, 0, 'N', 'The' || char(9) || 'irs', '')",
                       "PRAGMA user_version = 4242");
    disk.Fill();
    try {
        dm.OpenBudget(small);
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& refused) {
        EXPECT_EQ(refused.File(), smallFile);
        EXPECT_NE(std::string(refused.what())
                      .find("a copy of the tables file cannot be made beside the log to keep it "
                            "aside with ("),
                  std::string::npos)
            << refused.what();
    }
    EXPECT_EQ(crafted::Bytes(smallFile), theirFile);
    EXPECT_EQ(crafted::Bytes(smallFile + "-wal"), theirLog);
    EXPECT_EQ(OfAnotherCopy(small).size() + OfAnotherCopy(small, "tables.sqlite").size(), 0u);

    fs::remove(small + "/filler");
    dm.OpenBudget(small);
    EXPECT_EQ(OfAnotherCopy(small).size(), 1u);
    EXPECT_EQ(OfAnotherCopy(small, "tables.sqlite").size(), 1u);
    Switch(other);
}
