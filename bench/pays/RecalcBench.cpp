// Building the calendar and recalculating a budget of 200 pays over 10 years, against writing
// the same Calendar and PayHistory rows directly with SQLite in one transaction, and against
// the same in a budget without the pay history's index by kind; a counter
// reading booked months back in that budget, through the journal, against the same reading in a
// budget that holds its pay alone; and, in a budget of 100 pays whose charges read a later day of
// the first pay, a payment of that pay booked months back against a run of every pay, and the
// run of every pay where they read its balance there against the same where they read it at
// their own day.
//
// Each pay has a monthly constant charge and a monthly payment; 20 of them also a daily charge,
// 10 a monthly charge computed by an algorithm that reads two numbers and the pay's balance (in
// the reading's budgets its last counter reading too).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "algorithms/Ugetdata.h"
#include "common/FakeShellServices.h"
#include "common/JournalSteps.h"
#include "common/SourceDatum.h"
#include "common/TestFolders.h"
#include "pays/Uscheduler.h"
#include "platform/Database.h"
#include "schema/SchemaNames.h"
#include "shell/JournalKinds.h"
#include "store/BenchBudget.h"
#include "store/TransKindPay.h"
#include "store/U_dm.h"

namespace {

constexpr int kPays = 200;
constexpr int kDailyPays = 20;
constexpr int kAlgorithmPays = 10;
constexpr int kFirstYear = 2015;
constexpr int kYears = 10;
constexpr int kFirstPay = 100;
constexpr int kNumbers[] = {20, 21};

void AddCharge(int pay, const std::string& name, const std::string& itemType,
               const std::string& value, int idAlg, const Schedule& schedule) {
    TBudgetTable charges(tbl::PayAutoCharges, true);
    charges.Append();
    charges.FieldByName(fld::ID).SetAsInteger(pay);
    charges.FieldByName(fld::Name).SetAsString(name);
    charges.FieldByName(fld::DateBegin).SetAsDateTime(EncodeDate(kFirstYear, 1, 1));
    charges.FieldByName(fld::RestrictTime).SetAsString("U");
    charges.FieldByName(fld::Activity).SetAsString("A");
    charges.FieldByName(fld::ItemType).SetAsString(itemType);
    charges.FieldByName(fld::ConstValue).SetAsString(value);
    charges.FieldByName(fld::IDAlg).SetAsInteger(idAlg);
    charges.FieldByName(fld::IDSchedule).SetAsInteger(SaveSchedule(schedule));
    charges.Post();
}

Schedule Monthly(int day, int priority) {
    Schedule schedule;
    SetDefaultSchedule(schedule);
    schedule.Priority = priority;
    for (ScheduleMonth& month : schedule.Months) month.Day = day;
    return schedule;
}

// The pays of the budget by their place among the 200 (0 to 199; the first 20 have the daily
// charge, the first 10 the computed one), with the numbers. `readingsRead`: the computed charge
// reads the pay's last counter reading too, so that a reading changes the charges after it.
void AddObject(int id, int type, const std::string& name) {
    TBudgetTable objects(tbl::Objects, true);
    objects.Append();
    objects.FieldByName(fld::ID).SetAsInteger(id);
    objects.FieldByName(fld::Type).SetAsInteger(type);
    objects.FieldByName(fld::Name).SetAsString(name);
    objects.Post();
}

void FillBudget(TDM& dm, const std::vector<int>& places, bool readingsRead = false) {
    TTransactionScope scope(ShellServices().BudgetPath());
    for (int number : kNumbers) {
        AddObject(number, kSourceNumber, "Rate " + std::to_string(number));
        TBudgetTable numbers(tbl::Numbers, true);
        numbers.Append();
        numbers.FieldByName(fld::ID).SetAsInteger(number);
        numbers.FieldByName(fld::DateBegin).SetAsDateTime(EncodeDate(kFirstYear, 1, 1));
        numbers.FieldByName(fld::ItemType).SetAsString("C");
        numbers.FieldByName(fld::ConstValue).SetAsString(number == kNumbers[0] ? "3,25" : "12");
        numbers.Post();
    }
    Schedule daily = Monthly(1, 1);
    daily.Periodicity = 'W';
    TBudgetTable history(tbl::PayHistory, true);
    for (const int i : places) {
        const int pay = kFirstPay + i;
        AddObject(pay, kSourcePay, "Pay " + std::to_string(i));
        AddCharge(pay, "Rent", "C", "450,5", 0, Monthly(5, 5));
        if (i < kDailyPays) AddCharge(pay, "Parking", "C", "1,2", 0, daily);
        if (i < kAlgorithmPays) {
            Algorithm01 algorithm;
            algorithm.Name = "Power";
            algorithm.IDParent = pay;
            algorithm.Text = "[V001()] = [I001()] * [I002()] + [I003()] / 100";
            algorithm.INDataList = {SourceDatum(1, kNumbers[0], kSourceNumber, 0),
                                    SourceDatum(2, kNumbers[1], kSourceNumber, 0),
                                    SourceDatum(3, pay, kSourcePay, 11)};
            if (readingsRead) {
                algorithm.Text += " + [I004()] / 1000";
                algorithm.INDataList.push_back(SourceDatum(4, pay, kSourcePay, 1));
            }
            AddCharge(pay, "Power", "A", "", dm.SaveAlgorithm(algorithm), Monthly(10, 6));
        }
        for (int year = kFirstYear; year < kFirstYear + kYears; ++year)
            for (int month = 1; month <= 12; ++month) {
                history.Append();
                history.FieldByName(fld::ID).SetAsInteger(pay);
                history.FieldByName(fld::DateEvent).SetAsDateTime(EncodeDate(year, month, 20));
                history.FieldByName(fld::TypeEvent).SetAsString("PY");
                history.FieldByName(fld::NManOper).SetAsInteger(1);
                history.FieldByName(fld::Payment).SetAsString("500");
                history.Post();
            }
    }
    scope.Commit();
}

void BM_RebuildAndRecalculate(benchmark::State& state) {
    TestFolders folders;
    const std::string budget = folders.MakeBudget();
    FakeShellServices shell(folders.UsersDataPath());
    shell.state.BudgetPath = budget;
    shell.state.LangPath = folders.DataPath() + "LangEN/";
    TDM dm;
    dm.PrepareTables(folders.UsersDataPath());
    dm.OpenBudget(budget);
    DM = &dm;
    std::vector<int> every(kPays);
    for (int i = 0; i < kPays; ++i) every[i] = i;
    FillBudget(dm, every);
    const TDateTime to = EncodeDate(kFirstYear + kYears, 1, 5);

    double rebuild = 0, engine = 0, direct = 0;
    double rows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        RebuildCalendarEntries(0, to);
        rebuild += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bool stop = false;
        if (!RecalculateBudget(stop, nullptr, nullptr, dm.FirstCalendarDate(), to))
            state.SkipWithError("the recalculation ended early");
        engine += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        sqlite3* db = nullptr;
        sqlite3_open_v2((budget + "/tables.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        const std::vector<std::pair<std::string, TRows>> tables = {
            {"Calendar", ReadRows(db, "Calendar")}, {"PayHistory", ReadRows(db, "PayHistory")}};
        rows = 0;
        for (const auto& [name, table] : tables) rows += table.values.size() / table.columns;
        direct += WriteDirect(db, tables);
        sqlite3_close(db);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["rows"] = rows;
    state.counters["engine_rows_per_s"] = rows * runs / engine;
    state.counters["direct_rows_per_s"] = rows * runs / direct;
    state.counters["ratio"] = engine / direct;
    state.counters["rebuild_s"] = rebuild / runs;
    state.counters["recalculation_s"] = (engine - rebuild) / runs;
    DM = nullptr;
}
BENCHMARK(BM_RebuildAndRecalculate)->Unit(benchmark::kSecond)->Iterations(1);

// The open budget's history rows that the filter keeps, as text, in the history's order.
std::vector<std::string> HistoryRows(TFilter filter) {
    std::vector<std::string> rows;
    for (TBudgetTable history(tbl::PayHistory, false, std::move(filter)); !history.Eof();
         history.Next()) {
        std::string row;
        for (const char* field : {fld::ID, fld::DateEvent, fld::TypeEvent, fld::Charge,
                                  fld::Payment, fld::CurBalance, fld::ForPayment})
            row += history.FieldByName(field).Value().Describe() + " ";
        rows.push_back(row);
    }
    return rows;
}

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A budget of the 200 pays open in a data module of its own, with the program's indexes and
// page cache, or as the program had them before the pay history's index by kind: that index
// dropped, opened with no schema to hold it to (the opening would add the index again), which
// ends that rule for the budgets opened after it, and SQLite's default page cache of 2 MB.
class TRecalcBudget {
public:
    TRecalcBudget(const TestFolders& folders, FakeShellServices& shell, const std::string& name,
                  bool withoutIndexByKind)
        : shell_(shell), folder_(folders.MakeBudget(name)) {
        dm_.PrepareTables(folders.UsersDataPath());
        if (withoutIndexByKind) {
            SetSchemaReference({});
            sqlite3* db = nullptr;
            sqlite3_open_v2((folder_ + "/tables.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE,
                            nullptr);
            const int rc =
                sqlite3_exec(db, "DROP INDEX \"PayHistory.Index_Kind\"", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            if (rc != SQLITE_OK) throw std::runtime_error("the index by kind was not dropped");
        }
        Use();
        dm_.OpenBudget(folder_);
        if (withoutIndexByKind) TDatabase::Get(folder_)->Execute("PRAGMA cache_size=-2000");
        std::vector<int> every(kPays);
        for (int i = 0; i < kPays; ++i) every[i] = i;
        FillBudget(dm_, every);
    }

    // Makes it the open budget.
    void Use() {
        shell_.state.BudgetPath = folder_;
        DM = &dm_;
    }

    // Rebuilds the calendar up to the day and recalculates from its first day; the seconds of
    // the processor's time the thread took (on a loaded machine steadier than the time on the
    // clock), and those on the clock in `wall`.
    double RebuildAndRecalculate(TDateTime to, double& wall) {
        Use();
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ThreadSeconds();
        RebuildCalendarEntries(0, to);
        bool stop = false;
        if (!RecalculateBudget(stop, nullptr, nullptr, dm_.FirstCalendarDate(), to))
            throw std::runtime_error("the recalculation ended early");
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ThreadSeconds() - cpu;
    }

    // Every history row as text, in the history's order.
    std::vector<std::string> History() {
        Use();
        return HistoryRows({});
    }

private:
    FakeShellServices& shell_;
    std::string folder_;
    TDM dm_;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The rebuild and recalculation of BM_RebuildAndRecalculate in a budget with the program's
// indexes and cache against the same in a budget as the program had it before the index by kind,
// alternating which goes first: the medians of the processor's time and the median of the
// ratios of each pair (and of the clock's ratios). The two budgets end with the same history
// rows.
void BM_RecalculateAgainstTheIndexesBefore(benchmark::State& state) {
    TestFolders folders;
    FakeShellServices shell(folders.UsersDataPath());
    shell.state.LangPath = folders.DataPath() + "LangEN/";
    TRecalcBudget current(folders, shell, "Current", false);
    TRecalcBudget before(folders, shell, "Before", true);
    const TDateTime to = EncodeDate(kFirstYear + kYears, 1, 5);
    std::vector<double> now, old, ratios, wallRatios;
    for (auto _ : state) {
        double pair[2], wall[2];
        if (now.size() % 2 == 0) {
            pair[0] = current.RebuildAndRecalculate(to, wall[0]);
            pair[1] = before.RebuildAndRecalculate(to, wall[1]);
        } else {
            pair[1] = before.RebuildAndRecalculate(to, wall[1]);
            pair[0] = current.RebuildAndRecalculate(to, wall[0]);
        }
        now.push_back(pair[0]);
        old.push_back(pair[1]);
        ratios.push_back(pair[0] / pair[1]);
        wallRatios.push_back(wall[0] / wall[1]);
    }
    if (current.History() != before.History())
        state.SkipWithError("the history rows differ between the budgets");
    DM = nullptr;
    state.counters["current_s"] = Median(now);
    state.counters["before_s"] = Median(old);
    state.counters["ratio"] = Median(ratios);
    state.counters["wall_ratio"] = Median(wallRatios);
}
BENCHMARK(BM_RecalculateAgainstTheIndexesBefore)->Unit(benchmark::kSecond)->Iterations(7);

// A budget of the journal's benchmarks, open in a data module of its own, filled by `fill` and
// its calendar and charges brought up to date as the budget's start does.
class TStartedBudget {
public:
    TStartedBudget(const TestFolders& folders, FakeShellServices& shell, const std::string& name,
                   const std::function<void(TDM&)>& fill)
        : shell_(shell), folder_(folders.MakeBudget(name)) {
        dm_.PrepareTables(folders.UsersDataPath());
        Use();
        dm_.OpenBudget(folder_);
        fill(dm_);
        double unused = 0;
        RunEveryPay(unused);
    }

    // Makes it the open budget.
    void Use() {
        shell_.state.BudgetPath = folder_;
        DM = &dm_;
    }

    // As the folder frame's Start does: the whole calendar, then every pay from the beginning;
    // the seconds of the processor's time the thread took, and those on the clock in `wall`.
    double RunEveryPay(double& wall) {
        Use();
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ThreadSeconds();
        RebuildCalendarEntries(0, dm_.LatestPayEventDate() + 5);
        if (!RunAutomaticRecalc(true, Today(), nullptr))
            throw std::runtime_error("the recalculation ended early");
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ThreadSeconds() - cpu;
    }

    // Books an event of the pay (the code's: a counter reading, a payment) on the day through the
    // journal and takes it back with an undo; adds the seconds on the clock each took.
    void BookAndUndo(int code, int pay, TDateTime day, double& booked, double& undo) {
        Use();
        const auto start = std::chrono::steady_clock::now();
        TTransWriter writer(kActChange, pay, otPay, "Pay");
        TPayEventParts parts{code, -1, "1234", "booked", day};
        WriteParts(writer, parts);
        const int nTrans = writer.Ready();
        if (ApplyTransaction(nTrans) != pay) throw std::runtime_error("the event failed");
        const auto done = std::chrono::steady_clock::now();
        if (!UndoTrans(nTrans)) throw std::runtime_error("the undo failed");
        booked += std::chrono::duration<double>(done - start).count();
        undo += std::chrono::duration<double>(std::chrono::steady_clock::now() - done).count();
    }

    // The history rows that the filter keeps as text, in the history's order.
    std::vector<std::string> History(TFilter rows = {}) {
        Use();
        return HistoryRows(std::move(rows));
    }

private:
    FakeShellServices& shell_;
    std::string folder_;
    TDM dm_;
};

// A counter reading booked `months` back in a pay of the 200 and undone, against the same in a
// budget of that pay alone, interleaved. Arguments: the months back, and the pay's place: 0 the
// busiest pay (daily and computed charges, the computed one reading the reading: its charges
// from the reading's day on are recalculated), 199 one with its rent and payments only (no
// algorithm reads its readings: nothing derived changes).
void BM_BackdatedReading(benchmark::State& state) {
    const int months = static_cast<int>(state.range(0));
    const int place = static_cast<int>(state.range(1));
    const int pay = kFirstPay + place;
    TestFolders folders;
    FakeShellServices shell(folders.UsersDataPath());
    shell.state.LangPath = folders.DataPath() + "LangEN/";
    shell.state.BudgetState = 0;
    RegisterJournalKinds();
    std::vector<int> every(kPays);
    for (int i = 0; i < kPays; ++i) every[i] = i;
    TStartedBudget full(folders, shell, "Full", [&every](TDM& dm) { FillBudget(dm, every, true); });
    TStartedBudget alone(folders, shell, "Alone",
                         [place](TDM& dm) { FillBudget(dm, {place}, true); });
    const TDateTime day = IncMonth(Today(), -months);

    double reading[2] = {}, undo[2] = {};
    // One reading in each budget before the timed ones: the first change after a budget's
    // filling reads in what the filling pushed out of the caches, a cost that grows with the
    // budget and is no part of what a reading changes.
    for (TStartedBudget* budget : {&full, &alone}) {
        double unused = 0;
        budget->BookAndUndo(kPayAddCounter, pay, day, unused, unused);
    }
    for (auto _ : state) {
        int k = 0;
        for (TStartedBudget* budget : {&full, &alone}) {
            budget->BookAndUndo(kPayAddCounter, pay, day, reading[k], undo[k]);
            ++k;
        }
    }
    const std::vector<std::string> rows = full.History(Where(fld::ID) == pay);
    if (alone.History(Where(fld::ID) == pay) != rows)
        state.SkipWithError("the pay's rows differ between the budgets");
    DM = nullptr;
    const double runs = static_cast<double>(state.iterations());
    state.counters["reading_s"] = reading[0] / runs;
    state.counters["alone_reading_s"] = reading[1] / runs;
    state.counters["reading_ratio"] = reading[0] / reading[1];
    state.counters["undo_s"] = undo[0] / runs;
    state.counters["alone_undo_s"] = undo[1] / runs;
    state.counters["undo_ratio"] = undo[0] / undo[1];
}
BENCHMARK(BM_BackdatedReading)
    ->ArgsProduct({{6, 114}, {0, kPays - 1}})
    ->ArgNames({"months", "place"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The 100 pays of the read-ahead benchmarks: those of FillBudget, each but the first with a
// monthly charge on the 12th computed from the first pay's datum (`subSource`, at the 28th of
// the month for a shifted one), and the first pay read once a month.
constexpr int kReadAheadPays = 100;

void FillReadAheadBudget(TDM& dm, int subSource) {
    std::vector<int> places(kReadAheadPays);
    for (int i = 0; i < kReadAheadPays; ++i) places[i] = i;
    FillBudget(dm, places);
    TTransactionScope scope(ShellServices().BudgetPath());
    for (int i = 1; i < kReadAheadPays; ++i) {
        const int pay = kFirstPay + i;
        Algorithm01 algorithm;
        algorithm.Name = "Share";
        algorithm.IDParent = pay;
        algorithm.Text = "[V001()] = [I001()] / 1000";
        algorithm.INDataList = {SourceDatum(1, kFirstPay, kSourcePay, subSource)};
        algorithm.INDataList[0].Param1 = "28";
        algorithm.INDataList[0].Param2 = "0";
        AddCharge(pay, "Share", "A", "", dm.SaveAlgorithm(algorithm), Monthly(12, 7));
    }
    TBudgetTable history(tbl::PayHistory, true);
    for (int year = kFirstYear; year < kFirstYear + kYears; ++year)
        for (int month = 1; month <= 12; ++month) {
            history.Append();
            history.FieldByName(fld::ID).SetAsInteger(kFirstPay);
            history.FieldByName(fld::DateEvent).SetAsDateTime(EncodeDate(year, month, 25));
            history.FieldByName(fld::TypeEvent).SetAsString("CN");
            history.FieldByName(fld::NManOper).SetAsInteger(1);
            history.FieldByName(fld::Counter).SetAsString(std::to_string(year * 100 + month));
            history.Post();
        }
    scope.Commit();
}

// A payment of the first pay booked `months` back and undone, in the budget whose charges read
// that pay's last reading at the 28th: no charge reads its payments or balances, so the step
// recalculates that pay alone from the payment's day. The baseline is a run of every pay from the
// beginning in the same budget, as the budget's start makes it. After the payment's undo the
// budget holds the rows of such a run.
void BM_PaymentOfAPayWhoseReadingsAreReadAhead(benchmark::State& state) {
    const int months = static_cast<int>(state.range(0));
    TestFolders folders;
    FakeShellServices shell(folders.UsersDataPath());
    shell.state.LangPath = folders.DataPath() + "LangEN/";
    shell.state.BudgetState = 0;
    RegisterJournalKinds();
    constexpr int kShiftedReading = 2;
    TStartedBudget budget(folders, shell, "Readings",
                          [](TDM& dm) { FillReadAheadBudget(dm, kShiftedReading); });
    const TDateTime day = IncMonth(Today(), -months);
    const std::vector<std::string> rows = budget.History();
    double payment = 0, undo = 0, unused = 0;
    // One payment before the timed ones: the first change after the filling reads in what the
    // filling pushed out of the caches.
    budget.BookAndUndo(kPayAddPayment, kFirstPay, day, unused, unused);
    std::vector<double> runs;
    for (auto _ : state) {
        budget.BookAndUndo(kPayAddPayment, kFirstPay, day, payment, undo);
        double wall = 0;
        budget.RunEveryPay(wall);
        runs.push_back(wall);
    }
    if (budget.History() != rows) state.SkipWithError("the rows differ from a run of every pay");
    DM = nullptr;
    const double n = static_cast<double>(state.iterations());
    state.counters["payment_s"] = payment / n;
    state.counters["undo_s"] = undo / n;
    state.counters["every_pay_s"] = Median(runs);
    state.counters["payment_ratio"] = payment / n / Median(runs);
}
BENCHMARK(BM_PaymentOfAPayWhoseReadingsAreReadAhead)
    ->Arg(6)
    ->ArgName("months")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// A run of every pay in the budget whose charges read the first pay's balance at the 28th of the
// month, which a run writes first (and its own walk then leaves as written), against the same in
// a budget whose charges read it at their own day, alternating which goes first: the medians of
// the processor's time and of the ratios of each pair. The baseline is the read-ahead budget's
// work in the order of a run without reads ahead, one walk in the order of what the pays read:
// the same pays, charges and schedules, one datum's day apart. The read-ahead budget itself has
// no way to be run in that order, and the calls that write one charge open the pays' tables for
// each, which is not the run's work.
void BM_EveryPayWithABalanceReadAhead(benchmark::State& state) {
    TestFolders folders;
    FakeShellServices shell(folders.UsersDataPath());
    shell.state.LangPath = folders.DataPath() + "LangEN/";
    constexpr int kBalanceAt = 11, kShiftedBalance = 12;
    TStartedBudget ahead(folders, shell, "Ahead",
                         [](TDM& dm) { FillReadAheadBudget(dm, kShiftedBalance); });
    TStartedBudget atTheDay(folders, shell, "AtTheDay",
                            [](TDM& dm) { FillReadAheadBudget(dm, kBalanceAt); });
    std::vector<double> aheadTimes, dayTimes, ratios;
    for (auto _ : state) {
        double pair[2], wall = 0;
        if (aheadTimes.size() % 2 == 0) {
            pair[0] = ahead.RunEveryPay(wall);
            pair[1] = atTheDay.RunEveryPay(wall);
        } else {
            pair[1] = atTheDay.RunEveryPay(wall);
            pair[0] = ahead.RunEveryPay(wall);
        }
        aheadTimes.push_back(pair[0]);
        dayTimes.push_back(pair[1]);
        ratios.push_back(pair[0] / pair[1]);
    }
    DM = nullptr;
    state.counters["ahead_s"] = Median(aheadTimes);
    state.counters["at_the_day_s"] = Median(dayTimes);
    state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_EveryPayWithABalanceReadAhead)->Unit(benchmark::kSecond)->Iterations(5);

}  // namespace
