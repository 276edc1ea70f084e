// The set gate with someone waiting for it: told how far it got, and stopped wherever the watch
// asks, inside a long statement too, reading nothing after; a stopped check at a budget's
// opening leaves the budget unopened and its folder as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/BudgetDump.h"
#include "common/CraftedTables.h"
#include "common/OpenBudget.h"
#include "platform/TableDef.h"
#include "shell/JournalKinds.h"
#include "store/BudgetSeal.h"
#include "store/SetGate.h"

namespace fs = std::filesystem;

namespace {

// What a judgement told its watch, and where the watch stopped it: at its `stopAtQuestion`-th
// question or at the first question after its `stopAtProgress`-th progress (0: never).
struct TRecordingWatch {
    int stopAtQuestion = 0;
    int stopAtProgress = 0;
    std::vector<std::pair<int, int>> progress;  // done, total
    int questions = 0;
    // For each question, whether SQLite asked it inside a statement (no progress told since the
    // question before; a rule's beginning tells progress, then asks).
    std::vector<bool> inStatement;
    bool stopped = false;
    int progressAfterStop = 0;

    void Progress(int done, int total) {
        if (stopped) ++progressAfterStop;
        progress.emplace_back(done, total);
    }
    bool StopAsked() {
        inStatement.push_back(progress.size() == progressAtLastQuestion);
        progressAtLastQuestion = progress.size();
        ++questions;
        stopped = stopped || questions == stopAtQuestion ||
                  (stopAtProgress > 0 && static_cast<int>(progress.size()) >= stopAtProgress);
        return stopped;
    }

private:
    std::size_t progressAtLastQuestion = 0;
};

// The gate's watch, passing everything to the test's record (which outlives it).
class TWatchOf final : public TGateWatch {
public:
    explicit TWatchOf(TRecordingWatch& record) : record_(record) {}
    void Progress(int done, int total) override { record_.Progress(done, total); }
    bool StopAsked() override { return record_.StopAsked(); }

private:
    TRecordingWatch& record_;
};

constexpr int kRows = 5000;

class GateWatch : public OpenBudget {
protected:
    // A second budget whose table holds kRows rows: a statement reading them runs long enough
    // for SQLite to ask the watch inside it.
    GateWatch() { AddReadings(large); }

    // Adds to the budget's tables, through a connection of the test's own, the table 11 of
    // kRows rows.
    static void AddReadings(const std::string& folder) {
        crafted::Run(folder,
                     "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
                     "VALUES (11, 0, 20, 0, 'N', 'Readings', ''); "
                     "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < " +
                         std::to_string(kRows) +
                         ") INSERT INTO Tables (ID, NRow, NameRow, ValueRow) "
                         "SELECT 11, n, 'Row ' || n, n || ',25 kWh' FROM r");
    }

    // Opens the budget with its check watched by `record`, which stops it: the refusal, or
    // nothing (a failure of the test) when the budget opened.
    std::optional<EBudgetRefused> OpenStopped(const std::string& folder, TRecordingWatch& record) {
        shell.checkWait = [&record,
                           folder](const std::string& checked) -> std::unique_ptr<TGateWatch> {
            EXPECT_EQ(checked, folder);
            return std::make_unique<TWatchOf>(record);
        };
        try {
            dm.OpenBudget(folder);
        } catch (const EBudgetRefused& refused) {
            EXPECT_EQ(refused.Verdict().Fault, TSetFault::Stopped);
            return refused;
        }
        ADD_FAILURE() << "opened";
        return std::nullopt;
    }

    // Judges the large budget's tables whole through a connection of the test's own.
    TSetVerdict Judge(TRecordingWatch& record) {
        TWatchOf watch(record);
        return JudgeSet({db_, crafted::TablesFile(large), TSetKind::Budget, large, 0, &watch});
    }

    void SetUp() override {
        ASSERT_EQ(sqlite3_open_v2(crafted::TablesFile(large).c_str(), &db_, SQLITE_OPEN_READONLY,
                                  nullptr),
                  SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(db_); }

    const std::string large = folders.MakeBudget("Large");

private:
    sqlite3* db_ = nullptr;
};

// Wherever the watch says stop (before a level or rule, or inside a statement while SQLite runs
// it), the verdict is Stopped and the judgement tells nothing more. Unstopped, the same set passes
// with its progress rising to short of the whole.
TEST_F(GateWatch, AJudgementStopsWhereverItsWatchAsks) {
    TRecordingWatch whole;
    ASSERT_EQ(Judge(whole), TSetVerdict{});
    ASSERT_FALSE(whole.progress.empty());
    const int total = whole.progress.front().second;
    EXPECT_GT(total, 0);
    for (std::size_t p = 0; p < whole.progress.size(); ++p) {
        EXPECT_EQ(whole.progress[p].second, total);
        EXPECT_LT(whole.progress[p].first, total);
        if (p > 0) {
            EXPECT_GE(whole.progress[p].first, whole.progress[p - 1].first);
        }
    }
    // SQLite asked inside statements too, not only as each rule began.
    ASSERT_GT(std::count(whole.inStatement.begin(), whole.inStatement.end(), true), 0);

    const int stride = std::max(1, whole.questions / 60);
    for (int question = 1; question <= whole.questions; question += stride) {
        SCOPED_TRACE("stopped at question " + std::to_string(question));
        TRecordingWatch stopping;
        stopping.stopAtQuestion = question;
        EXPECT_EQ(Judge(stopping).Fault, TSetFault::Stopped);
        EXPECT_EQ(stopping.questions, question);
        EXPECT_EQ(stopping.progressAfterStop, 0);
    }
}

// A budget of many rows: the Stop of the wait of its opening's check, at a chosen progress or
// inside a statement,
// leaves it unopened (the open budget's tables stay where they were) and its folder exactly as
// it was, the folder of no object included, whether its rows are judged (no seal) or only its
// folders and file work (sealed). The check unstopped opens it, and the opening then removes
// that folder.
TEST_F(GateWatch, TheOpeningsCheckStoppedLeavesTheBudgetUnopenedAndUnchanged) {
    TRecordingWatch whole;
    ASSERT_EQ(Judge(whole), TSetVerdict{});
    // The first question past half that SQLite asks inside a statement.
    const auto inside =
        std::find(whole.inStatement.begin() + whole.questions / 2, whole.inStatement.end(), true);
    ASSERT_NE(inside, whole.inStatement.end());
    const int halfway = static_cast<int>(inside - whole.inStatement.begin()) + 1;
    const struct {
        const char* what;
        bool sealed;
        int stopAtProgress;
        int stopAtQuestion = 0;
    } cases[] = {
        {"every row judged, stopped at the 20th progress", false, 20},
        {"every row judged, stopped at the first", false, 1},
        {"every row judged, stopped inside a statement halfway", false, 0, halfway},
        {"sealed, stopped at the first progress", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sealed) {
            dm.OpenBudget(large);  // trusted from its closing on
            dm.OpenBudget(budget);
            ASSERT_TRUE(BudgetSealHolds(large));
        } else {
            fs::remove_all(folders.UsersDataPath() + "Seals");
        }
        fs::create_directories(large + "/Files/DIR99");
        const std::string before = DumpBudget(large);
        TRecordingWatch record;
        record.stopAtProgress = c.stopAtProgress;
        record.stopAtQuestion = c.stopAtQuestion;
        if (const auto refused = OpenStopped(large, record)) {
            EXPECT_EQ(std::string(refused->what()),
                      "The budget in the folder " + large +
                          " was not opened, and nothing of it was changed. Its check was "
                          "stopped.");
        }
        if (c.stopAtProgress > 0) {
            EXPECT_EQ(static_cast<int>(record.progress.size()), c.stopAtProgress);
        } else {
            EXPECT_EQ(record.questions, c.stopAtQuestion);
        }
        EXPECT_EQ(record.progressAfterStop, 0);
        EXPECT_EQ(DumpBudget(large), before);
        EXPECT_TRUE(fs::exists(large + "/Files/DIR99"));
        EXPECT_EQ(dm.TableObjects.DatabaseName(), budget);
        EXPECT_EQ(BudgetSealHolds(large), c.sealed);

        TRecordingWatch unstopped;
        shell.checkWait = [&](const std::string&) -> std::unique_ptr<TGateWatch> {
            return std::make_unique<TWatchOf>(unstopped);
        };
        dm.OpenBudget(large);
        EXPECT_FALSE(unstopped.progress.empty());
        EXPECT_FALSE(fs::exists(large + "/Files/DIR99"));
        shell.checkWait = nullptr;
        dm.OpenBudget(budget);
    }
}

// Mend: a budget with a great many records of pending file work was checked, and then carried
// the work out with no window and no Stop. The check now reads the records too, telling how far
// it got through them: a Stop there leaves the budget unopened and its folder, files and records
// as they were. Unstopped, the opening then carries out the work a step of the journal made
// (here the album change 3's deletions of pictures, ten of them still there), telling the wait
// how far it got, and empties the table.
TEST_F(GateWatch, TheOpeningsPendingFileWorkIsReadWithinTheCheckAndStoppedUnchanged) {
    RegisterJournalKinds();
    constexpr int kRecords = 20000, kThere = 10;
    crafted::Run(large,
                 "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
                 "VALUES (12, 0, 30, 0, 'N', 'Album', ''); "
                 "INSERT INTO jTrans (NTrans, Act, Type, Status, IDObject, NameObject) "
                 "VALUES (3, 'CHANG', 30, 'APPLY', 12, 'Album'); "
                 "WITH RECURSIVE r(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM r WHERE n < " +
                     std::to_string(kRecords - 1) +
                     ") INSERT INTO jTrAfterCommit (Path, Source, NTrans) "
                     "SELECT 'Images/IMG12/p' || n || '.jpg', '', 3 FROM r");
    fs::create_directories(large + "/Images/IMG12");
    for (int n = 0; n < kThere; ++n)
        std::ofstream(large + "/Images/IMG12/p" + std::to_string(n) + ".jpg") << n;
    fs::remove_all(folders.UsersDataPath() + "Seals");

    // The check alone: the records are read in its last level, told every 4096 of them.
    TRecordingWatch whole;
    ASSERT_EQ(Judge(whole), TSetVerdict{});
    const int total = whole.progress.back().second, lastLevel = total - total / 6;
    const auto inLastLevel = std::count_if(whole.progress.begin(), whole.progress.end(),
                                           [&](const auto& p) { return p.first >= lastLevel; });
    EXPECT_GE(inLastLevel, kRecords / 4096);

    const std::string before = DumpBudget(large);
    TRecordingWatch stopping;
    stopping.stopAtProgress = static_cast<int>(whole.progress.size()) - 2;
    OpenStopped(large, stopping);
    EXPECT_GE(stopping.progress.back().first, lastLevel);
    EXPECT_EQ(DumpBudget(large), before);
    EXPECT_EQ(crafted::Rows(large, "jTrAfterCommit"), kRecords);
    for (int n = 0; n < kThere; ++n)
        EXPECT_TRUE(fs::exists(large + "/Images/IMG12/p" + std::to_string(n) + ".jpg")) << n;
    EXPECT_EQ(dm.TableObjects.DatabaseName(), budget);

    TRecordingWatch unstopped;
    shell.checkWait = [&](const std::string&) -> std::unique_ptr<TGateWatch> {
        return std::make_unique<TWatchOf>(unstopped);
    };
    EXPECT_EQ(dm.OpenBudget(large), "");
    shell.checkWait = nullptr;
    // The work after the check, told over the records.
    EXPECT_GE(std::count_if(unstopped.progress.begin(), unstopped.progress.end(),
                            [](const auto& p) { return p.second == kRecords; }),
              kRecords / 4096);
    for (int n = 0; n < kThere; ++n)
        EXPECT_FALSE(fs::exists(large + "/Images/IMG12/p" + std::to_string(n) + ".jpg")) << n;
    EXPECT_EQ(crafted::Rows(large, "jTrAfterCommit"), 0);
    dm.OpenBudget(budget);
}

// Every entry below the folder, links not followed: a file's size and the hash of its bytes, or
// what else it is.
std::map<std::string, std::string> EveryByte(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        const fs::file_type type = entry.symlink_status().type();
        const std::string bytes =
            type == fs::file_type::regular ? crafted::Bytes(entry.path()) : std::string();
        entries[name] = type == fs::file_type::regular
                            ? "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                                  std::to_string(std::hash<std::string>{}(bytes))
                        : type == fs::file_type::directory ? "folder"
                                                           : "other";
    }
    return entries;
}

// Commits the statement to the folder's tables file as a program killed after it leaves it:
// in the log, with the log's index, nothing of it copied into the file.
void CommitIntoTheLog(const std::string& folder, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(crafted::TablesFile(folder).c_str(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    ASSERT_GT(fs::file_size(crafted::TablesFile(folder) + "-wal"), 0u);
}

// A budget folder of many rows as this program leaves it (its tables file alone) and as a killed
// program leaves it (a log holding a commit, with the log's index and without it): the Stop of
// its opening's check, at a progress or inside a statement, once left a log and an index beside a
// tables file that had none while saying that nothing was changed; now the folder stays byte for
// byte as it was, a log that was there included. Unstopped, the folder opens, with the commit
// that its log holds.
TEST_F(GateWatch, AStoppedCheckLeavesTheFolderByteForByte) {
    const struct {
        const char* what;
        bool log;
        bool index;
    } cases[] = {
        {"the tables file alone", false, false},
        {"a killed program's log and its index", true, true},
        {"a log without its index", true, false},
    };
    fs::remove_all(folders.UsersDataPath() + "Seals");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = folders.MakeBudget("Quiet" + std::to_string(++n));
        AddReadings(folder);
        if (c.log) CommitIntoTheLog(folder, "UPDATE Objects SET Name = 'In the log' WHERE ID = 11");
        if (c.log && !c.index) fs::remove(crafted::TablesFile(folder) + "-shm");
        const std::map<std::string, std::string> before = EveryByte(folder);
        for (const auto& [stopAtProgress, stopAtQuestion] : {std::pair{20, 0}, std::pair{0, 40}}) {
            TRecordingWatch record;
            record.stopAtProgress = stopAtProgress;
            record.stopAtQuestion = stopAtQuestion;
            OpenStopped(folder, record);
            EXPECT_EQ(EveryByte(folder), before);
        }
        shell.checkWait = nullptr;
        dm.OpenBudget(folder);
        ASSERT_EQ(dm.TableObjects.DatabaseName(), folder);
        ASSERT_TRUE(dm.TableObjects.Locate(fld::ID, {11}));
        EXPECT_EQ(dm.TableObjects.FieldByName(fld::Name).AsString(),
                  c.log ? "In the log" : "Readings");
        dm.OpenBudget(budget);
    }
}

// The index that the pay history gained later, as the opening of a budget made before it adds
// it: over a history of many events that takes a while, so the wait of the opening's check
// shows it (a bar without an end) and its Stop is heard while the index is made. A Stop at the
// first question leaves the budget unopened with the check's message, its folder byte for byte
// as it was and the index not added (the add alone, stopped so, says so too); unstopped, the
// opening adds it as the empty budget has it.
TEST_F(GateWatch, AnIndexAddedAtTheOpeningIsStoppedAtItsFirstQuestionLeavingTheBudgetAsItWas) {
    constexpr int kEvents = 20000;
    constexpr const char* kIndex = "PayHistory.Index_Kind";
    const std::string older = folders.MakeBudget("Older");
    const std::string file = crafted::TablesFile(older);
    crafted::Run(older,
                 "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
                 "VALUES (12, 0, 60, 0, 'N', 'Rent', ''); "
                 "INSERT INTO Pays (ID, Direction, FilterMode) VALUES (12, 'O', '111111111111111'); "
                 "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < " +
                     std::to_string(kEvents) +
                     ") INSERT INTO PayHistory (ID, DateEvent, TypeEvent, NManOper, Payment) "
                     "SELECT 12, 40000 + n, 'PY', 1, '500' FROM r; "
                     "DROP INDEX \"" + kIndex + "\"");
    fs::remove_all(folders.UsersDataPath() + "Seals");
    const std::map<std::string, std::string> before = EveryByte(older);
    // The check alone, through a connection of the test's own, closed before the folder is
    // taken in.
    TRecordingWatch check;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    TWatchOf watch(check);
    const TSetVerdict verdict = JudgeSet({db, file, TSetKind::Budget, older, 0, &watch});
    sqlite3_close(db);
    ASSERT_EQ(verdict, TSetVerdict{}) << verdict.Detail;

    int asked = 0;
    EXPECT_FALSE(AddEntriesAddedLater(older, [&] { return ++asked > 0; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(EveryByte(older), before);

    TRecordingWatch record;
    record.stopAtProgress = static_cast<int>(check.progress.size()) + 1;
    if (const auto refused = OpenStopped(older, record)) {
        EXPECT_EQ(std::string(refused->what()),
                  "The budget in the folder " + older +
                      " was not opened, and nothing of it was changed. Its check was stopped.");
    }
    EXPECT_EQ(record.questions, check.questions + 1);
    EXPECT_EQ(record.progress.back(), std::pair(0, 0));
    EXPECT_EQ(record.progressAfterStop, 0);
    EXPECT_EQ(EveryByte(older), before);
    EXPECT_EQ(crafted::EntrySql(older, kIndex), "");
    EXPECT_EQ(dm.TableObjects.DatabaseName(), budget);

    TRecordingWatch unstopped;
    shell.checkWait = [&](const std::string&) -> std::unique_ptr<TGateWatch> {
        return std::make_unique<TWatchOf>(unstopped);
    };
    dm.OpenBudget(older);
    shell.checkWait = nullptr;
    EXPECT_EQ(dm.TableObjects.DatabaseName(), older);
    // The index was made last, asked inside its statement.
    EXPECT_EQ(unstopped.progress.back(), std::pair(0, 0));
    EXPECT_TRUE(unstopped.inStatement.back());
    dm.OpenBudget(budget);
    EXPECT_EQ(crafted::EntrySql(older, kIndex),
              crafted::EntrySql(folders.DataPath() + "EmptyBases", kIndex));
    EXPECT_NE(crafted::EntrySql(older, kIndex), "");
}

}  // namespace
