// One cell (of the middle row) edited in a table of 100,000 rows through the journal, and its undo,
// against the same work done directly with SQLite on a connection of its own, interleaved in one
// run: the edit (the frame's Apply: the change written and applied) against reading the table's
// stored rows and writing the one cell that differs, in one transaction; the undo (marked and run
// as the undo dialog runs it) against writing that cell back in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/FakeShellServices.h"
#include "content/U_frtable_change.h"
#include "shell/JournalKinds.h"
#include "store/BenchBudget.h"
#include "store/TransBlockRows.h"
#include "store/U_dm.h"
#include "store/Utransactions.h"
#include "store/Utransactions_undo.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTable = 11;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A budget open as the program opens one, with one table object of `rows` rows.
class TTableBudget {
public:
    explicit TTableBudget(int rows) : budget_(1), shell_(budget_.Folder()) {
        shell_.state.BudgetPath = budget_.Folder();
        DM = &dm_;
        dm_.OpenBudget(budget_.Folder());
        RegisterJournalKinds();
        for (int k = 1; k <= rows; ++k)
            rows_.push_back({"Row " + std::to_string(k), std::to_string(k * 7) + ".50"});
        TTransactionScope scope(budget_.Folder());
        ReplaceTableRows(kTable, rows_);
        scope.Commit();
    }
    ~TTableBudget() { DM = nullptr; }

    const std::string& Folder() const { return budget_.Folder(); }
    // The grid's rows as the frame holds them.
    std::vector<TTableRowBlock>& Rows() { return rows_; }

private:
    Budget budget_;
    FakeShellServices shell_;
    TDM dm_;
    std::vector<TTableRowBlock> rows_;
};

// The direct side: the table's rows read, then (`read` or not) one cell written in one
// transaction; seconds.
double DirectEdit(sqlite3* db, bool read, int nRow, const std::string& value) {
    const auto start = Clock::now();
    if (read) {
        Statement select(db, "SELECT NameRow, ValueRow FROM Tables WHERE ID=? ORDER BY ID, NRow");
        sqlite3_bind_int(select.stmt, 1, kTable);
        std::vector<TTableRowBlock> rows;
        while (sqlite3_step(select.stmt) == SQLITE_ROW)
            rows.push_back({reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 0)),
                            reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 1))});
        benchmark::DoNotOptimize(rows.data());
    }
    Statement begin(db, "BEGIN IMMEDIATE"), commit(db, "COMMIT");
    Statement edit(db, "UPDATE Tables SET ValueRow=? WHERE ID=? AND NRow=?");
    begin.Run();
    BindText(edit.stmt, 1, value);
    sqlite3_bind_int(edit.stmt, 2, kTable);
    sqlite3_bind_int(edit.stmt, 3, nRow);
    edit.Run();
    commit.Run();
    return Since(start);
}

void BM_EditAndUndoOneCell(benchmark::State& state) {
    TTableBudget budget(static_cast<int>(state.range(0)));
    sqlite3* db = OpenDirect(budget.Folder());
    // Both sides start from the rows in the tables file, none in its log.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    const int edited = static_cast<int>(state.range(0)) / 2;  // the middle row, 0-based
    const std::string stored = budget.Rows()[edited].ValueRow;
    double edit = 0, editDirect = 0, undo = 0, undoDirect = 0;
    int round = 0;
    for (auto _ : state) {
        const std::string value = "1." + std::to_string(++round);
        budget.Rows()[edited].ValueRow = value;
        auto start = Clock::now();
        if (JournalTableChange(kTable, "Prices", budget.Rows()) != kTable)
            state.SkipWithError("the edit failed");
        edit += Since(start);
        editDirect += DirectEdit(db, true, edited + 1, value);

        start = Clock::now();
        const int nTrans = NextTransNumber() - 1;
        const bool stop = false;
        if (MarkUndo(nTrans) <= 0) state.SkipWithError("the undo was not marked");
        TJournalRun run = RunUndo(stop);
        while (run.Step()) {
        }
        if (run.Result() != 1) state.SkipWithError("the undo failed");
        undo += Since(start);
        undoDirect += DirectEdit(db, false, edited + 1, stored);
        budget.Rows()[edited].ValueRow = stored;
    }
    sqlite3_close(db);
    state.counters["edit_s"] = edit / state.iterations();
    state.counters["edit_ratio"] = edit / editDirect;
    state.counters["undo_s"] = undo / state.iterations();
    state.counters["undo_ratio"] = undo / undoDirect;
}
BENCHMARK(BM_EditAndUndoOneCell)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
