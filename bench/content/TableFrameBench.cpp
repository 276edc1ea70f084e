// A table of 300,000 rows shown by its frame offscreen until the grid is drawn, against reading
// its rows with SQLite into memory, interleaved in one run; and the memory the frame holds then
// (resident, against before the first show) and needs on the way (the peak, reset before each
// show).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "FrameBenchBudget.h"
#include "content/U_frtable.h"

namespace {

using Clock = std::chrono::steady_clock;

// The row count the table is written with; ReadRows and the frame's UsedRowCount are both checked
// against it.
constexpr int kRows = 300000;
// The table's ID; WriteTable spells the same 40 in its SQL literals, so the two must change
// together.
constexpr int kTable = 40;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One prepared insert is stepped and reset for each row, with the texts bound as transient copies
// because name and value go out of scope each round.
void WriteTable(sqlite3* db) {
    Exec(db,
         "INSERT INTO Objects (ID, IDParent, Type, Image, Name, Descript, Expanded) VALUES "
         "(40, 0, 20, 5, 'Prices', 'Every article', 'N')");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Tables (ID, NRow, NameRow, ValueRow) VALUES (40, ?, ?, ?)",
                       -1, &insert, nullptr);
    for (int k = 1; k <= kRows; ++k) {
        const std::string name = "Article " + std::to_string(k);
        const std::string value = std::to_string(k) + ".25 EUR";
        sqlite3_bind_int(insert, 1, k);
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, value.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

// The table's rows read with SQLite into memory; seconds.
double ReadRows(sqlite3* db) {
    // The timing takes in the statement's preparing and finalizing as well as the reading.
    const auto start = Clock::now();
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT NameRow, ValueRow FROM Tables WHERE ID=? ORDER BY ID, NRow", -1,
                       &select, nullptr);
    sqlite3_bind_int(select, 1, kTable);
    std::vector<std::pair<std::string, std::string>> rows;
    while (sqlite3_step(select) == SQLITE_ROW)
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                          reinterpret_cast<const char*>(sqlite3_column_text(select, 1)));
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(rows.data());
    // -1 marks a short read, which the benchmark reports as an error; e.g. 299,999 rows give -1.
    return rows.size() == kRows ? Since(start) : -1;
}

// The process's resident memory and its peak since the last reset, in MB (/proc/self/status).
double StatusMb(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key)) return std::stod(line.substr(std::string(key).size())) / 1024;
    return 0;
}
void ResetPeak() {
    // Writing 5 to clear_refs sets the process's peak resident size (VmHWM) back to its current
    // resident size, so each show's peak is its own.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_ShowTableOf300000Rows(benchmark::State& state) {
    TFrameBenchBudget budget([](const std::string& folder) { WriteDirect(folder, WriteTable); });
    TfrTable& frame = RegisterTableFrame(budget.frames, budget.window);
    budget.Show(frame, 900, 700);
    sqlite3* db = nullptr;
    sqlite3_open_v2((budget.Folder() + "/tables.sqlite").c_str(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    // Taken after the window is first shown but before the loop's first ShowFor, so held_MB is
    // what the frame keeps beyond that.
    const double before = StatusMb("VmRSS:");
    double shown = 0, read = 0, held = 0, peak = 0;
    for (auto _ : state) {
        ResetPeak();
        const double base = StatusMb("VmRSS:");
        auto start = Clock::now();
        frame.ShowFor(budget.Node(kTable));
        // Painted at once so that the grid's drawing falls inside the timed span.
        budget.window.repaint();
        shown += Since(start);
        // The peak is measured from the resident size right after the reset; across rounds the
        // largest value of each counter is kept.
        peak = std::max(peak, StatusMb("VmHWM:") - base);
        held = std::max(held, StatusMb("VmRSS:") - before);
        if (frame.UsedRowCount() != kRows) state.SkipWithError("the table was not shown whole");
        const double seconds = ReadRows(db);
        if (seconds < 0) state.SkipWithError("rows missing");
        read += seconds;
    }
    sqlite3_close(db);
    state.counters["show_s"] = shown / state.iterations();
    state.counters["read_s"] = read / state.iterations();
    // Above 1 when the frame takes longer than the plain read; e.g. 3.0 s against 1.5 s gives 2.
    state.counters["ratio"] = shown / read;
    state.counters["held_MB"] = held;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_ShowTableOf300000Rows)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
