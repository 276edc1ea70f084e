// What the set gate costs at the opening of a budget ten times a household's size: 200 pays over
// ten years (four events a month each, two auto charges, one of an algorithm reading a number),
// 20 numbers of an algorithm reading a pay and the calendar, ten tables of 10,000 rows, the
// calendar and a journal of 500 steps. The baseline reads the same rows the gate judges (every
// column of every row of the set's tables) through a connection of its own; the gate judges
// them (JudgeSet); and the opening of the data module (TDM::OpenBudget) runs with its rows
// judged (the seal removed first, as for a folder this program did not leave so) and with its
// seal matching (the folder as this program left it), against the opening of the same tables
// without the gate. The gate with a watch (as the main window's wait watches the opening's
// check) against the gate alone; and an opening with a million records of pending file work,
// with the peak memory it takes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchBudget.h"
#include "algorithms/Uq519algorithm01.h"
#include "common/FakeShellServices.h"
#include "store/BudgetSeal.h"
#include "store/SetGate.h"
#include "store/U_dm.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPays = 200, kMonths = 120, kNumbers = 20, kTables = 10, kTableRows = 10000;
constexpr int kJournal = 500;
constexpr int kFirstPay = 1000, kFirstNumber = 30, kFirstTable = 20;
constexpr int kFirstDay = 41000;  // days of the events: one month is 30 of them here

void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(text + " in " + sql);
    }
}

// Runs the statement once for each row of values the callback binds.
template <class Bind>
void Insert(sqlite3* db, const char* sql, int rows, Bind bind) {
    Statement insert(db, sql);
    for (int row = 0; row < rows; ++row) {
        bind(insert.stmt, row);
        insert.Run();
    }
}

void Text(sqlite3_stmt* stmt, int position, const std::string& text) {
    BindText(stmt, position, text);
}

std::string Q(const std::string& text) {
    return "'" + text + "'";
}

// An algorithm of the owner whose data read the sources (ID, type, sub-source), marked valid by
// the algorithm checker.
void WriteAlgorithm(sqlite3* db, int id, int owner, const std::vector<std::array<int, 3>>& sources,
                    const std::string& text) {
    TExtDataList data;
    for (std::size_t n = 0; n < sources.size(); ++n) {
        ExtData& datum = data.emplace_back();
        datum.N = static_cast<int>(n) + 1;
        datum.Name = "I00" + std::to_string(n + 1);
        datum.IDObject = sources[n][0];
        datum.TypeObject = sources[n][1];
        datum.SubSource = sources[n][2];
        Exec(db,
             "INSERT INTO AlgExtData (IDAlg, Name, Ni, IDObject, TypeObject, ParentObject, "
             "SubSource, Param1, Param2, Param3) VALUES (" +
                 std::to_string(id) + ", " + Q(datum.Name) + ", " + std::to_string(datum.N) + ", " +
                 std::to_string(datum.IDObject) + ", " + std::to_string(datum.TypeObject) +
                 ", 0, " + std::to_string(datum.SubSource) + ", '1', '0', '')");
    }
    const bool valid = PrepareAlgorithm(text, data).Errors.empty();
    Exec(db, "INSERT INTO Algorithms (ID, Valid, IDParent, Name, Descript, VarOfResult) VALUES (" +
                 std::to_string(id) + ", " + (valid ? "1" : "0") + ", " + std::to_string(owner) +
                 ", 'algorithm', 'of the bench', 1)");
    Exec(db, "INSERT INTO AlgVarDescr (IDAlg, NVar, Descript) VALUES (" + std::to_string(id) +
                 ", 1, 'the result')");
    Exec(db, "INSERT INTO AlgText (IDAlg, NPart, PartText) VALUES (" + std::to_string(id) +
                 ", 1, " + Q(text) + ")");
}

void WriteObject(sqlite3* db, int id, int parent, int type, const std::string& name) {
    Exec(db, "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) VALUES (" +
                 std::to_string(id) + ", " + std::to_string(parent) + ", " + std::to_string(type) +
                 ", 0, 'N', " + Q(name) + ", 'of the bench')");
}

void WriteLargeBudget(const std::string& folder) {
    sqlite3* db = OpenDirect(folder);
    Exec(db, "BEGIN");
    WriteObject(db, 11, 0, 10, "Pays");
    WriteObject(db, 12, 0, 10, "Tables");
    WriteObject(db, 13, 0, 10, "Numbers");
    int algorithm = 1, schedule = 1;
    for (int t = 0; t < kTables; ++t) {
        const int id = kFirstTable + t;
        WriteObject(db, id, 12, 20, "Table " + std::to_string(t));
        Insert(db, "INSERT INTO Tables (ID, NRow, NameRow, ValueRow) VALUES (?, ?, ?, ?)",
               kTableRows, [id](sqlite3_stmt* stmt, int row) {
                   sqlite3_bind_int(stmt, 1, id);
                   sqlite3_bind_int(stmt, 2, row + 1);
                   Text(stmt, 3, "Row " + std::to_string(row + 1));
                   Text(stmt, 4, std::to_string(row * 7 % 1000) + ",25 kWh");
               });
    }
    for (int n = 0; n < kNumbers; ++n) {
        const int id = kFirstNumber + n;
        WriteObject(db, id, 13, 50, "Number " + std::to_string(n));
        Exec(db,
             "INSERT INTO Numbers (ID, DateBegin, ItemType, ConstValue, IDAlg, Descript) "
             "VALUES (" +
                 std::to_string(id) + ", 40000, 'C', '12,5', 0, 'first')");
        WriteAlgorithm(db, algorithm, id, {{kFirstPay + n, 60, 1}, {9, 9500, 1}},
                       "[V001()] = [I001()] + [I002()]");
        Exec(db,
             "INSERT INTO Numbers (ID, DateBegin, ItemType, ConstValue, IDAlg, Descript) "
             "VALUES (" +
                 std::to_string(id) + ", 41000, 'A', '', " + std::to_string(algorithm++) +
                 ", 'then')");
    }
    for (int p = 0; p < kPays; ++p) {
        const int id = kFirstPay + p;
        WriteObject(db, id, 11, 60, "Pay " + std::to_string(p));
        Exec(db,
             "INSERT INTO Pays (ID, Direction, FilterMode, FilterDateFrom, FilterDateTo) "
             "VALUES (" +
                 std::to_string(id) + ", 'O', '011110000000000', 45000, 45000)");
        const int byAlgorithm = schedule++, constant = schedule++;
        std::string firstOfEveryMonth;
        for (int month = 0; month < 12; ++month) firstOfEveryMonth += "Y01";
        for (const int s : {byAlgorithm, constant})
            Exec(db,
                 "INSERT INTO Schedules (ID, Periodicity, UnitaryDate, MonthesDays, WeekDays, "
                 "Priority) VALUES (" +
                     std::to_string(s) + ", 'M', 41000, " + Q(firstOfEveryMonth) + ", 'NNNNNNN', " +
                     std::to_string(s == byAlgorithm ? 1 : 2) + ")");
        WriteAlgorithm(db, algorithm, id, {{kFirstNumber + p % kNumbers, 50, 0}},
                       "[V001()] = [I001()] / 10");
        Exec(db,
             "INSERT INTO PayAutoCharges (ID, Name, Descript, DateBegin, RestrictTime, "
             "DateEnd, Activity, ItemType, ConstValue, IDAlg, IDSchedule) VALUES (" +
                 std::to_string(id) +
                 ", 'by the number', '', 41000, 'U', 41000, 'A', 'A', "
                 "'', " +
                 std::to_string(algorithm++) + ", " + std::to_string(byAlgorithm) + ")");
        Exec(db,
             "INSERT INTO PayAutoCharges (ID, Name, Descript, DateBegin, RestrictTime, "
             "DateEnd, Activity, ItemType, ConstValue, IDAlg, IDSchedule) VALUES (" +
                 std::to_string(id) +
                 ", 'fixed', '', 41000, 'U', 41000, 'A', 'C', '12,50', "
                 "0, " +
                 std::to_string(constant) + ")");
        Insert(db,
               "INSERT INTO PayHistory (ID, DateEvent, TypeEvent, Counter, IDCharge, PrtyCharge, "
               "NManOper, Charge, ForPayment, Payment, CurBalance, Descript) VALUES "
               "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               4 * kMonths, [&](sqlite3_stmt* stmt, int row) {
                   const int kind = row % 4, month = row / 4;
                   const bool automatic = kind < 2;
                   sqlite3_bind_int(stmt, 1, id);
                   sqlite3_bind_int(stmt, 2, kFirstDay + 30 * month + (kind == 3 ? 5 : 0));
                   Text(stmt, 3, kind < 2 ? "CH" : kind == 2 ? "CN" : "PY");
                   Text(stmt, 4, kind == 2 ? std::to_string(1000 + month * 17) + ",5" : "");
                   sqlite3_bind_int(stmt, 5, automatic ? (kind == 0 ? byAlgorithm : constant) : 0);
                   sqlite3_bind_int(stmt, 6, automatic ? kind + 1 : 0);
                   sqlite3_bind_int(stmt, 7, automatic ? 0 : 1);
                   Text(stmt, 8, automatic ? "12,50" : "");
                   Text(stmt, 9, automatic ? "25" : "");
                   Text(stmt, 10, kind == 3 ? "25" : "");
                   Text(stmt, 11, kind == 2 ? "" : std::to_string(month % 7) + ",5");
                   Text(stmt, 12, automatic ? "charged" : "by hand");
               });
        Insert(db,
               "INSERT INTO Calendar (Date, Deleting, Priority, IDObject, IDSchedule, NameCharge, "
               "StrSchedule) VALUES (?, 1, ?, ?, ?, 'charge', 'monthly')",
               2 * kMonths, [&](sqlite3_stmt* stmt, int row) {
                   sqlite3_bind_int(stmt, 1, kFirstDay + 30 * (row / 2));
                   sqlite3_bind_int(stmt, 2, row % 2 + 1);
                   sqlite3_bind_int(stmt, 3, id);
                   sqlite3_bind_int(stmt, 4, row % 2 == 0 ? byAlgorithm : constant);
               });
    }
    {
        TDirectJournal journal(db);
        for (int n = 1; n <= kJournal; ++n) {
            journal.Row(n, "REN", kFirstTable + n % kTables, 20, "Table");
            journal.Int(n, 1, 0);
            journal.Int(n, 2, 0);
            journal.Text(n, 1, "of the bench");
            journal.Text(n, 2, "Table");
            journal.Text(n, 3, "of the bench");
        }
    }
    Exec(db, "COMMIT");
    Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
}

// The large budget with its users-data and data folders, made once.
class LargeBudget {
public:
    LargeBudget() : budget_(0) {
        WriteLargeBudget(budget_.Folder());
        usersData_ = budget_.Folder() + "-users";
        fs::copy(VEMLY_GENERATED_DIR "/UsersData", usersData_, fs::copy_options::recursive);
    }
    ~LargeBudget() { fs::remove_all(usersData_); }
    const std::string& Folder() const { return budget_.Folder(); }
    const std::string& UsersData() const { return usersData_; }

private:
    Budget budget_;
    std::string usersData_;
};

const LargeBudget& Large() {
    static const std::unique_ptr<LargeBudget> budget = std::make_unique<LargeBudget>();
    return *budget;
}

// The set's tables whose rows the gate reads.
constexpr const char* kJudgedTables[] = {
    "Objects",     "Tables",     "Images",  "Numbers",    "Algorithms",     "AlgExtData",
    "AlgVarDescr", "AlgText",    "Pays",    "PayHistory", "PayAutoCharges", "Schedules",
    "jTrans",      "jTrInteger", "jTrText", "jTrDate",    "jTrAfterCommit",
};

sqlite3* OpenReading(const std::string& folder) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((folder + "/tables.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    return db;
}

// The baseline: every column of every row of the tables the gate reads.
void BM_ReadTheRows(benchmark::State& state) {
    const std::string& folder = Large().Folder();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        sqlite3* db = OpenReading(folder);
        for (const char* table : kJudgedTables) {
            Statement rows(db, (std::string("SELECT * FROM \"") + table + "\"").c_str());
            while (sqlite3_step(rows.stmt) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(rows.stmt); ++c) {
                    sqlite3_column_text(rows.stmt, c);
                    bytes += sqlite3_column_bytes(rows.stmt, c);
                }
        }
        sqlite3_close(db);
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_ReadTheRows)->Unit(benchmark::kMillisecond);

// The gate on the same tables file: every level.
void BM_JudgeTheBudget(benchmark::State& state) {
    const std::string& folder = Large().Folder();
    for (auto _ : state) {
        sqlite3* db = OpenReading(folder);
        const TSetVerdict verdict =
            JudgeSet({db, folder + "/tables.sqlite", TSetKind::Budget, fs::path(folder)});
        sqlite3_close(db);
        if (!verdict) state.SkipWithError(("refused: " + verdict.Detail).c_str());
    }
}
BENCHMARK(BM_JudgeTheBudget)->Unit(benchmark::kMillisecond);

// A watch that is told everything and never stops the judgement, as the main window's wait is
// before its window shows.
class TQuietWatch final : public TGateWatch {
public:
    void Progress(int done, int) override { benchmark::DoNotOptimize(done); }
    bool StopAsked() override { return ++questions_ < 0; }

private:
    long questions_ = 0;
};

// The gate with a watch: told each level's and rule's progress and asked to stop inside every
// statement, against BM_JudgeTheBudget.
void BM_JudgeTheBudgetWatched(benchmark::State& state) {
    const std::string& folder = Large().Folder();
    for (auto _ : state) {
        sqlite3* db = OpenReading(folder);
        TQuietWatch watch;
        const TSetVerdict verdict = JudgeSet(
            {db, folder + "/tables.sqlite", TSetKind::Budget, fs::path(folder), 0, &watch});
        sqlite3_close(db);
        if (!verdict) state.SkipWithError(("refused: " + verdict.Detail).c_str());
    }
}
BENCHMARK(BM_JudgeTheBudgetWatched)->Unit(benchmark::kMillisecond);

// The gate's part of an opening of the folder as this program left it (its seal matching): the
// structure, the folders and the pending file work; no row judged.
void BM_JudgeTheSealedFolder(benchmark::State& state) {
    const LargeBudget& large = Large();
    FakeShellServices shell(large.UsersData());
    shell.state.DataPath = VEMLY_GENERATED_DIR "/";
    TDM dm;
    DM = &dm;
    dm.PrepareTables(large.UsersData());
    dm.OpenBudget(large.Folder());
    dm.FlushAndCloseTables();
    for (auto _ : state) JudgeBudgetFolder(large.Folder(), "");
    if (!BudgetSealHolds(large.Folder())) state.SkipWithError("the seal did not hold");
    DM = nullptr;
}
BENCHMARK(BM_JudgeTheSealedFolder)->Unit(benchmark::kMillisecond);

// The data module's opening of the budget and its closing, as the main window's switch does it.
// `sealed`: the seal matches; otherwise it is removed before each opening (untimed), so that the
// gate judges every row.
void Open(benchmark::State& state, bool sealed, bool withoutGate = false) {
    const LargeBudget& large = Large();
    FakeShellServices shell(large.UsersData());
    shell.state.DataPath = VEMLY_GENERATED_DIR "/";
    shell.state.BudgetPath = large.Folder();
    TDM dm;
    DM = &dm;
    dm.PrepareTables(large.UsersData());
    dm.OpenBudget(large.Folder());  // seals it once closed
    dm.FlushAndCloseTables();
    for (auto _ : state) {
        if (!sealed) {
            state.PauseTiming();
            fs::remove_all(large.UsersData() + "/Seals");
            state.ResumeTiming();
        }
        if (withoutGate) {
            dm.OpenTables();
        } else {
            dm.OpenBudget(large.Folder());
        }
        dm.FlushAndCloseTables();
    }
    if (sealed && !BudgetSealHolds(large.Folder())) state.SkipWithError("the seal did not hold");
    DM = nullptr;
}
void BM_OpenJudgingEveryRow(benchmark::State& state) {
    Open(state, false);
}
void BM_OpenSealed(benchmark::State& state) {
    Open(state, true);
}
// The seventeen tables opened on the folder and closed, nothing judged or settled.
void BM_OpenTheTablesAlone(benchmark::State& state) {
    Open(state, true, true);
}
BENCHMARK(BM_OpenJudgingEveryRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSealed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTheTablesAlone)->Unit(benchmark::kMillisecond);

// The process's peak of resident memory so far, in MB.
double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The opening of a budget whose last step left a million records of file work (deletions of
// pictures that are gone), its seal broken by their writing: the gate judges each record, and
// the opening finishes the work and empties the table; against the check alone of the same
// budget (JudgeBudgetFolder), which the work after it is to cost no more than. The peak memory of
// the process, before the first opening and at the end, tells what the opening holds at once;
// run it alone (--benchmark_filter) to read it.
void OpenWithPendingFileWork(benchmark::State& state, bool checkAlone) {
    const int records = static_cast<int>(state.range(0));
    Budget budget;
    fs::create_directories(budget.Folder() + "/Images");
    const std::string usersData = budget.Folder() + "-users";
    fs::copy(VEMLY_GENERATED_DIR "/UsersData", usersData, fs::copy_options::recursive);
    FakeShellServices shell(usersData);
    shell.state.DataPath = VEMLY_GENERATED_DIR "/";
    TDM dm;
    DM = &dm;
    dm.PrepareTables(usersData);
    const double before = PeakMegabytes();
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = OpenDirect(budget.Folder());
        Exec(db, "BEGIN");
        Insert(db, "INSERT INTO jTrAfterCommit (Path, Source) VALUES (?, '')", records,
               [](sqlite3_stmt* stmt, int row) {
                   Text(stmt, 1, "Images/IMG13/picture" + std::to_string(row) + ".jpg");
               });
        Exec(db, "COMMIT");
        sqlite3_close(db);
        state.ResumeTiming();
        if (checkAlone) {
            JudgeBudgetFolder(budget.Folder(), "");
            state.PauseTiming();
            Exec(db = OpenDirect(budget.Folder()), "DELETE FROM jTrAfterCommit");
            sqlite3_close(db);
            state.ResumeTiming();
            continue;
        }
        dm.OpenBudget(budget.Folder());
        dm.FlushAndCloseTables();
    }
    state.counters["peakMBBefore"] = before;
    state.counters["peakMB"] = PeakMegabytes();
    DM = nullptr;
    fs::remove_all(usersData);
}
void BM_OpenWithPendingFileWork(benchmark::State& state) {
    OpenWithPendingFileWork(state, false);
}
void BM_CheckWithPendingFileWork(benchmark::State& state) {
    OpenWithPendingFileWork(state, true);
}
BENCHMARK(BM_OpenWithPendingFileWork)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckWithPendingFileWork)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
