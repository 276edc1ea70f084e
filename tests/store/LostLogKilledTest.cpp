// A log that another program took from under the open budget (deleted, with its index or not; an
// older log of the program's own, or another copy's log, renamed over it), and the step that
// finds it (a change, or a mere read), killed at each of its file calls. Mend: the step wrote
// the lost log into the file from a descriptor that no path named any more, and a kill in the
// middle of those page writes left the file torn (indexes missing rows of their tables, or
// worse), while the rows committed after the finding went into that unnamed file too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/CraftedTables.h"
#include "common/KillEachCall.h"
#include "common/KilledSteps.h"
#include "common/OpenBudget.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include "platform/TableFilter.h"

namespace fs = std::filesystem;

namespace {

// What happened to the open budget's log before the step.
enum class TLoss { None, Deleted, DeletedWithIndex, OlderOwnLog, AnotherCopysLog };

struct TLostLogScenario {
    const char* name;
    TLoss loss;
    bool read;  // the step only reads
};

void PrintTo(const TLostLogScenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

class LostLogKilled : public ::testing::TestWithParam<TLostLogScenario> {};

// The commits before the loss, in order: the folders 12 to 14, one a step, then the rows of the
// table 18 in one step, pages that the write-back copies into the file one by one.
constexpr int kFolders = 3;
constexpr int kTableRows = 40;
constexpr int kTable = 18;
// The step's own row, once it is committed.
constexpr int kAfter = 30;

// Another copy of the budget in `folder`, with a folder of its own committed in its log, as a
// program that has that copy open leaves it; its log's bytes.
std::string AnotherCopysLog(const std::string& base, const std::string& folder) {
    fs::create_directories(folder);
    fs::copy_file(crafted::TablesFile(base), crafted::TablesFile(folder));
    return crafted::Bytes(crafted::RunLeavingLog(
        folder,
        "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
        "VALUES (40, 11, 10, 0, 'N', 'Theirs', '')"));
}

// Puts the bytes at the path as a sync tool does: into a file of a temporary name, renamed over.
void BringAs(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".sync-tmp";
    std::ofstream(temporary, std::ios::binary) << bytes;
    fs::rename(temporary, path);
}

// How many of the commits before the loss the open budget holds, when it holds the first ones
// in order and nothing else of them; -1 when it holds any other set (a torn state), or a row of
// another copy.
int CommitsHeld() {
    std::vector<int> folders;
    for (const TFieldValue& id : Column(tbl::Objects, fld::ID, Where(fld::ID) >= 12))
        folders.push_back(static_cast<int>(id.Integer()));
    std::erase(folders, kTable);
    std::erase(folders, kAfter);
    const int rows = CountRows(tbl::Tables, Where(fld::ID) == kTable);
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (folders[i] != 12 + static_cast<int>(i)) return -1;
    const int held = static_cast<int>(folders.size());
    if (rows == kTableRows && held == kFolders) return held + 1;
    return rows == 0 ? held : -1;
}

// The entries of the folder that a kill or the next opening may leave: the copies of the log
// being written back, and what was kept aside (with the reason in its name).
std::vector<std::string> LeftBeside(const std::string& folder) {
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("log of tables.sqlite written back") ||
            name.find("kept aside") != std::string::npos)
            left.push_back(name);
    }
    return left;
}

// SQLite's integrity check of the open budget's file, through the program's own connection.
std::string Integrity(const std::string& budget) {
    TStatement check = TDatabase::Get(budget)->Prepare("PRAGMA integrity_check");
    return check.Step() ? check.Column(0, TFieldKind::Text).Text() : "no answer";
}

}  // namespace

// At every kill the next opening, through the program's own path, finds a sound file (SQLite's
// integrity check) that holds the commits made before the loss as one of the states the budget
// had (the first of them in order, none torn); the step's row only with them all. Once the
// program's copy of its log lies whole in the folder, no kill loses a row any more: kills at
// later writes and at every renaming and deletion find them all. The control: the same kills of
// a step that writes the log into the file with the log left alone.
TEST_P(LostLogKilled, TheNextOpeningFindsASoundFileAndNoRowLostOnceWrittenBack) {
    const TLostLogScenario& s = GetParam();
    TestFolders folders;
    const std::string base = folders.MakeBudget("base"), work = folders.MakeBudget("work");
    const std::string seals = folders.UsersDataPath() + "Seals";
    const std::string log = crafted::TablesFile(work) + "-wal";
    TReopenedBudget budget(folders);
    budget.Open(base);
    AddObject(11, 0, otFolder, "Folder");
    AddObject(kTable, 11, otTable, "Readings");
    budget.Close();
    const std::string theirs =
        s.loss == TLoss::AnotherCopysLog ? AnotherCopysLog(base, folders.Root() + "/theirs") : "";

    bool wholeSeen = false;  // a kill before this one found every commit
    bool mustBeWhole = s.loss == TLoss::None;
    TKillRuns runs(
        [&] {
            CopyBudgetFolder(base, work);
            fs::remove_all(seals);
        },
        [&](const std::string& point) {
            budget.Open(work);
            std::string older;
            for (int n = 0; n < kFolders; ++n) {
                AddObject(12 + n, 11, otFolder, "Mine " + std::to_string(n));
                if (n == 0) older = crafted::Bytes(log);
            }
            {
                TTransactionScope rows(work);
                TRowWriter table(work, tbl::Tables);
                for (int n = 1; n <= kTableRows; ++n)
                    table.Insert({{fld::ID, kTable},
                                  {fld::NRow, n},
                                  {fld::NameRow, "Row " + std::to_string(n)},
                                  {fld::ValueRow, std::string(1000, 'x')}});
                rows.Commit();
            }
            switch (s.loss) {
                case TLoss::None:
                    break;
                case TLoss::Deleted:
                    fs::remove(log);
                    break;
                case TLoss::DeletedWithIndex:
                    fs::remove(log);
                    fs::remove(crafted::TablesFile(work) + "-shm");
                    break;
                case TLoss::OlderOwnLog:
                    BringAs(log, older);
                    break;
                case TLoss::AnotherCopysLog:
                    BringAs(log, theirs);
                    break;
            }
            ArmKillPoint(point);
            if (s.loss == TLoss::None) {
                CheckpointTables(work);
            } else if (s.read) {
                const TReadScope read(work);
            } else {
                AddObject(kAfter, 11, otFolder, "After");
            }
            return true;
        },
        [&](const std::string& point) {
            SCOPED_TRACE(point);
            try {
                budget.Open(work);
            } catch (const std::exception& refused) {
                ADD_FAILURE() << refused.what();
                return;
            }
            EXPECT_EQ(Integrity(work), "ok");
            // No copy of the log is left, and nothing of the program's own is kept aside as
            // another program's: only the log another program put in the place of its own.
            const std::vector<std::string> left = LeftBeside(work);
            const bool brought = s.loss == TLoss::OlderOwnLog || s.loss == TLoss::AnotherCopysLog;
            EXPECT_LE(left.size(), brought ? 1u : 0u) << ::testing::PrintToString(left);
            for (const std::string& name : left) {
                EXPECT_TRUE(name.starts_with("tables.sqlite-wal of another copy, kept aside "))
                    << name;
            }
            const int held = CommitsHeld();
            EXPECT_GE(held, 0);
            const bool whole = held == kFolders + 1;
            EXPECT_TRUE(whole || !(mustBeWhole || wholeSeen)) << held << " commits held";
            wholeSeen = wholeSeen || whole;
            if (CountRows(tbl::Objects, Where(fld::ID) == kAfter) > 0) {
                EXPECT_TRUE(whole);
            }
            budget.Close();
        });
    runs.AtEachCall("write", work + "/tables.sqlite");
    EXPECT_TRUE(wholeSeen);
    if (s.loss != TLoss::None) {
        wholeSeen = false;
        runs.AtEachCall("write", "written back");
    }
    mustBeWhole = true;
    if (s.loss != TLoss::None) runs.AtEachRenameAndDeletion(work);
    EXPECT_GT(runs.Killed(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryLoss, LostLogKilled,
    ::testing::Values(TLostLogScenario{"TheLogLeftAlone", TLoss::None, false},
                      TLostLogScenario{"TheLogDeleted", TLoss::Deleted, false},
                      TLostLogScenario{"TheLogAndItsIndexDeleted", TLoss::DeletedWithIndex, false},
                      TLostLogScenario{"AnOlderLogOfItsOwnRenamedOver", TLoss::OlderOwnLog, false},
                      TLostLogScenario{"AnotherCopysLogRenamedOver", TLoss::AnotherCopysLog, false},
                      TLostLogScenario{"TheLogDeletedThenAMereRead", TLoss::Deleted, true}),
    [](const ::testing::TestParamInfo<TLostLogScenario>& info) { return info.param.name; });
