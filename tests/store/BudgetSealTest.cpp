// The seal vouches only for the tables file the program judged. A budget's file renamed over,
// written outside SQLite or committed to by another connection while the budget is open is not
// sealed at the close, and the next opening judges it; a link in its place is refused; a step
// after a replacement writes nothing and names the file; a log the program left when it ended
// holding a file that has since been replaced is never copied into the new file. The budget that
// the program alone wrote keeps its seal from its closing to its next opening.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "common/BudgetDump.h"
#include "common/ChildProcess.h"
#include "common/CraftedTables.h"
#include "common/OpenBudget.h"
#include "platform/Database.h"
#include "store/BudgetSeal.h"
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

    const std::string other = folders.MakeBudget("Other");
    const std::string file = crafted::TablesFile(budget);
};

// Opened, changed with a change large enough that SQLite writes its log into the file on the
// way, written out once more and closed: the seal holds, and the next opening takes the rows
// without judging them, which it shows by taking a datum that the program alone wrote and the
// gate would refuse. Its close seals it again.
TEST_F(BudgetSealing, TheBudgetTheProgramAloneWroteKeepsItsSeal) {
    AddObject(12, 11, otTable, "Readings");
    {
        TTransactionScope change(budget);
        TDatabase::Get(budget)->Execute(
            "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 3000) "
            "INSERT INTO Tables (ID, NRow, NameRow, ValueRow) "
            "SELECT 12, n, 'Row ' || n, printf('%.2000c', 'x') FROM r");
        change.Commit();
    }
    // The log was written into the file after that commit: it holds no more than one commit's.
    EXPECT_LT(fs::file_size(file + "-wal"), fs::file_size(file));
    CheckpointTables(budget);
    TDatabase::Get(budget)->Execute(kTabInAName.c_str());
    Switch(other);
    EXPECT_TRUE(BudgetSealHolds(budget));
    EXPECT_EQ(NextOpening(), std::nullopt);
    EXPECT_TRUE(BudgetSealHolds(budget));
    EXPECT_EQ(crafted::Rows(budget, "Tables"), 3000);
}

// While the budget is open, another program renames over its tables file a copy holding a tree
// loop (as sync tools replace files), writes into it a copy's bytes holding a datum the program
// never writes, or commits that datum through a connection of its own. The close seals none of
// them, and the next opening judges the file and refuses it, naming the fault, while the budget
// that was open stays open and the refused folder stays as it was; no log of the program's is
// left beside the file.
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
        EXPECT_FALSE(fs::exists(file + "-wal"));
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
// here by a second name), nor into the log beside them. Closed, the budget leaves no log and no
// seal, and opens again as the new file alone.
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
    EXPECT_FALSE(fs::exists(file + "-wal"));
    EXPECT_FALSE(BudgetSealHolds(budget));
    Switch(budget);
    EXPECT_EQ(Column(tbl::Objects, fld::Name, Where(fld::ID) == 11),
              std::vector<TFieldValue>{TFieldValue("Replaced")});
}

// The program killed while it held the budget's tables file with a commit still in the log:
// when another file has since been renamed over the tables file, the opening refuses it, naming
// the log, rather than let SQLite copy into it pages written for the file it replaced; moved
// away, the new file opens alone. Not replaced, the log is the file's own and its commit opens
// with it.
TEST_F(BudgetSealing, ALogLeftByAKilledProgramIsNeverCopiedIntoAFileThatReplacedItsOwn) {
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "not replaced");
        Switch(other);
        const std::string copy = folders.Root() + "/copy.sqlite";
        fs::remove(copy);
        fs::copy_file(file, copy);
        KillDuring([this](int pipe) {
            TTransactionScope change(budget);
            TDatabase::Get(budget)->Execute(
                "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
                "VALUES (12, 11, 10, 0, 'N', 'Inner', '')");
            change.Commit();
            PauseToBeKilled(pipe);
        });
        ASSERT_GT(fs::file_size(file + "-wal"), 0u);
        if (replaced) {
            fs::rename(copy, file);
            const std::size_t bytes = Digest(file);
            try {
                dm.OpenBudget(budget);
                ADD_FAILURE() << "opened";
            } catch (const EDatabaseError& refused) {
                EXPECT_EQ(refused.File(), file);
                EXPECT_NE(std::string(refused.what()).find("(" + file + "-wal)"), std::string::npos)
                    << refused.what();
            }
            EXPECT_EQ(Digest(file), bytes);
            fs::remove(file + "-wal");
            fs::remove(file + "-shm");
        }
        Switch(budget);
        EXPECT_EQ(CountRows(tbl::Objects, Where(fld::ID) == 12), replaced ? 0 : 1);
        if (!replaced) {
            TDatabase::Get(budget)->Execute("DELETE FROM Objects WHERE ID = 12");
        }
    }
}

}  // namespace
