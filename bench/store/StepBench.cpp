// One journal step against writing the same object-table rows directly. The journal's side is a
// budget opened as the program opens one (the start's preparation with its seals and schema
// reference, the opening's judgement, the program's journal kinds); each step is prepared and
// applied as its dialog does it. The direct side writes, into a budget of its own and with the
// same durability settings, only the rows of the object tables that the step leaves: one SQLite
// transaction of prepared statements, through SQLite as it comes (its own file layer, its
// automatic copy of the log at 1000 pages), where the journal's side goes through the program's
// connection (one write for a commit's log pages, the copy at 4000 pages: platform/LogWrites.h,
// Database.cpp).
// The two sides run in turns, step by step, so that the machine's moods reach both alike; the
// counters give each side's time per step and their ratio.
//
// AddTableAgainstDirect: a new table object with 10 rows under the root ("ADD"), against its
// Objects row and its 10 Tables rows inserted.
// RenameAgainstDirect: one of 100 table objects renamed ("REN"), against its Objects row updated.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchBudget.h"
#include "common/FakeShellServices.h"
#include "common/TestFolders.h"
#include "schema/SchemaNames.h"
#include "shell/JournalKinds.h"
#include "store/TransKindObject.h"
#include "store/U_dm.h"
#include "store/Utransactions.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kObjects = 100;  // table objects from ID 11 under the root
constexpr int kRows = 10;      // rows of an added table

std::string ObjectName(int id) {
    return "Table " + std::to_string(id);
}

// Both budgets get the same table objects before either is opened, as the program writes them.
void AddTableObjects(const std::string& folder) {
    sqlite3* db = OpenDirect(folder);
    {
        Statement begin(db, "BEGIN IMMEDIATE"), commit(db, "COMMIT");
        Statement insert(db,
                         "INSERT INTO Objects(ID,IDParent,Type,Image,Expanded,Name,Descript)"
                         " VALUES(?,0,20,20,'N',?,'')");
        begin.Run();
        for (int id = 11; id < 11 + kObjects; ++id) {
            sqlite3_bind_int(insert.stmt, 1, id);
            BindText(insert.stmt, 2, ObjectName(id));
            insert.Run();
        }
        commit.Run();
    }
    sqlite3_close(db);
}

std::vector<TTableRowBlock> TableRows() {
    std::vector<TTableRowBlock> rows;
    for (int row = 1; row <= kRows; ++row)
        rows.push_back({"Row " + std::to_string(row), "Value " + std::to_string(row)});
    return rows;
}

// The journal's side.
class TJournalSide {
public:
    explicit TJournalSide(const TestFolders& folders)
        : budget_(folders.MakeBudget("Journal")), shell_(folders.UsersDataPath()) {
        AddTableObjects(budget_);
        shell_.state.BudgetPath = budget_;
        shell_.state.LangPath = folders.DataPath() + "LangEN/";
        dm_.PrepareTables(folders.UsersDataPath());
        dm_.OpenBudget(budget_);
        DM = &dm_;
        RegisterJournalKinds();
    }
    ~TJournalSide() { DM = nullptr; }

    // The new table's ID, or 0 when it was not added.
    int AddTable(int step) {
        TTransWriter writer(kActAdd, -1, otTable, "New table " + std::to_string(step));
        TObjectParts<TTableContent> parts{0, 20, "", TTableContent{rows_}};
        WriteParts(writer, parts);
        return std::max(writer.Apply(), 0);
    }
    // False when the renaming was not applied.
    bool Rename(int id, const std::string& oldName, const std::string& newName) {
        TTransWriter writer(kActRename, id, otTable, newName);
        TRenameParts parts{20, 20, "", oldName, ""};
        WriteParts(writer, parts);
        return writer.Apply() == id;
    }

private:
    std::string budget_;
    FakeShellServices shell_;
    TDM dm_;
    const std::vector<TTableRowBlock> rows_ = TableRows();
};

// The direct side.
class TDirectSide {
public:
    explicit TDirectSide(const TestFolders& folders)
        : budget_(folders.MakeBudget("Direct")),
          db_((AddTableObjects(budget_), OpenDirect(budget_))) {}
    ~TDirectSide() {
        s_.reset();
        sqlite3_close(db_);
    }

    void AddTable(int id, int step) {
        s_->begin.Run();
        sqlite3_bind_int(s_->object.stmt, 1, id);
        BindText(s_->object.stmt, 2, "New table " + std::to_string(step));
        s_->object.Run();
        for (int row = 0; row < kRows; ++row) {
            sqlite3_bind_int(s_->row.stmt, 1, id);
            sqlite3_bind_int(s_->row.stmt, 2, row + 1);
            BindText(s_->row.stmt, 3, rows_[row].NameRow);
            BindText(s_->row.stmt, 4, rows_[row].ValueRow);
            s_->row.Run();
        }
        s_->commit.Run();
    }
    void Rename(int id, const std::string& newName) {
        s_->begin.Run();
        sqlite3_bind_int(s_->rename.stmt, 1, 20);
        BindText(s_->rename.stmt, 2, newName);
        BindText(s_->rename.stmt, 3, "");
        sqlite3_bind_int(s_->rename.stmt, 4, id);
        s_->rename.Run();
        s_->commit.Run();
    }

private:
    struct TStatements {
        explicit TStatements(sqlite3* db)
            : begin(db, "BEGIN IMMEDIATE"),
              commit(db, "COMMIT"),
              object(db,
                     "INSERT INTO Objects(ID,IDParent,Type,Image,Expanded,Name,Descript)"
                     " VALUES(?,0,20,20,'N',?,'')"),
              row(db, "INSERT INTO Tables(ID,NRow,NameRow,ValueRow) VALUES(?,?,?,?)"),
              rename(db, "UPDATE Objects SET Image=?,Name=?,Descript=? WHERE ID=?") {}
        Statement begin, commit, object, row, rename;
    };

    std::string budget_;
    sqlite3* db_;
    std::unique_ptr<TStatements> s_ = std::make_unique<TStatements>(db_);
    const std::vector<TTableRowBlock> rows_ = TableRows();
};

double Micros(Clock::duration time, benchmark::State& state) {
    return std::chrono::duration<double, std::micro>(time).count() /
           static_cast<double>(state.iterations());
}

void Report(benchmark::State& state, Clock::duration journal, Clock::duration direct) {
    state.counters["journal_us"] = Micros(journal, state);
    state.counters["direct_us"] = Micros(direct, state);
    state.counters["ratio"] = Micros(journal, state) / Micros(direct, state);
}

void AddTableAgainstDirect(benchmark::State& state) {
    const TestFolders folders;
    TJournalSide journal(folders);
    TDirectSide direct(folders);
    Clock::duration journalTime{}, directTime{};
    int step = 0;
    for (auto _ : state) {
        ++step;
        const Clock::time_point start = Clock::now();
        const int id = journal.AddTable(step);
        const Clock::time_point middle = Clock::now();
        direct.AddTable(10 + kObjects + step, step);
        journalTime += middle - start;
        directTime += Clock::now() - middle;
        if (id != 10 + kObjects + step) state.SkipWithError("not added");
    }
    Report(state, journalTime, directTime);
}

void RenameAgainstDirect(benchmark::State& state) {
    const TestFolders folders;
    TJournalSide journal(folders);
    TDirectSide direct(folders);
    std::vector<std::string> names;
    for (int id = 11; id < 11 + kObjects; ++id) names.push_back(ObjectName(id));
    Clock::duration journalTime{}, directTime{};
    int step = 0;
    for (auto _ : state) {
        ++step;
        const int id = 11 + step % kObjects;
        std::string& name = names[id - 11];
        const std::string newName = "Renamed " + std::to_string(step);
        const Clock::time_point start = Clock::now();
        const bool renamed = journal.Rename(id, name, newName);
        const Clock::time_point middle = Clock::now();
        direct.Rename(id, newName);
        journalTime += middle - start;
        directTime += Clock::now() - middle;
        if (!renamed) state.SkipWithError("not renamed");
        name = newName;
    }
    Report(state, journalTime, directTime);
}

}  // namespace

BENCHMARK(AddTableAgainstDirect)
    ->Iterations(2000)
    ->Repetitions(3)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(RenameAgainstDirect)
    ->Iterations(2000)
    ->Repetitions(3)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMicrosecond);
