// Automatic charges and balances: the chain rule, the recalculation's log, progress, early ends,
// periods and bad data, and a recalculation killed half-way.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

#include "algorithms/Ugetdata.h"
#include "common/BudgetDump.h"
#include "common/ChildProcess.h"
#include "common/OpenBudget.h"
#include "common/SourceDatum.h"
#include "pays/PayBudget.h"
#include "platform/IniFile.h"
#include "store/U_dm.h"
#include "store/Utransactions.h"

namespace {

// What a run showed: its log, its progress and the error windows, one line each.
class TRecorder : public TRecalcLog, public TRecalcProgress {
public:
    void ClearLog() override { shown.push_back("clear"); }
    void AddLogLine(const std::string& line) override {
        shown.push_back(line);
        if (++lines == stopAfter) stop = true;
    }
    void StartProgress(int maximum) override {
        shown.push_back("start " + std::to_string(maximum));
    }
    void SetProgress(int position) override { shown.push_back("at " + std::to_string(position)); }

    std::vector<std::string> shown;
    bool stop = false;
    int lines = 0;
    int stopAfter = -1;  // sets the stop flag after that many log lines
};

class Recalc : public PayBudget {
public:
    Recalc() {
        AddPay(1, "Flat");
        previousWindow_ = SetGlobalErrorsWindow([this] {
            ++errorWindows;
            shell.StopBudget();
        });
    }
    ~Recalc() override { SetGlobalErrorsWindow(previousWindow_); }

    // An auto charge of the pay on one day (a unitary schedule of that priority).
    int AddChargeOn(TDateTime date, const char* value, int pay = 1, int priority = 5,
                    const char* itemType = "C", int idAlg = 0) {
        TCharge charge;
        charge.Pay = pay;
        charge.IDSchedule = AddSchedule('U', priority, date);
        charge.ItemType = itemType;
        charge.ConstValue = value;
        charge.IDAlg = idAlg;
        AddCharge(charge);
        return charge.IDSchedule;
    }

    // An auto charge of the pay computed by an algorithm of that text and data.
    int AddAlgorithmChargeOn(TDateTime date, const std::string& text, const TExtDataList& data = {},
                             int pay = 1) {
        Algorithm01 algorithm;
        algorithm.Name = "Tariff";
        algorithm.IDParent = pay;
        algorithm.Text = text;
        algorithm.INDataList = data;
        return AddChargeOn(date, "", pay, 5, "A", dm.SaveAlgorithm(algorithm));
    }

    bool Run(TDateTime from, TDateTime to) {
        RebuildCalendarEntries(from, to);
        return RecalculateBudget(recorder.stop, &recorder, &recorder, from, to);
    }

    // The mark of the last complete run, as its day number, or "none".
    static std::string LastRecalc() {
        const std::optional<TDateTime> day = ReadLastRecalcDate();
        return day ? DayText(*day) : "none";
    }

    static std::string DayText(TDateTime date) {
        return std::to_string(static_cast<long long>(date));
    }

    TRecorder recorder;
    int errorWindows = 0;

private:
    std::function<void()> previousWindow_;
};

using THistory = std::vector<std::string>;

}  // namespace

// ---- The chain of balances

struct TChainCase {
    const char* what;
    std::function<void(Recalc&)> setup;  // events of pay 1 in January
    THistory history;                    // of pay 1 after recalculating January
};

using ChainRule = Recalc;

TEST_F(ChainRule, EachEventChainsOnThePreviousBalanceByItsKind) {
    const TChainCase cases[] = {
        {"a constant is charged unrounded",
         [](Recalc& r) { r.AddChargeOn(Day(1, 10), "12,345"); },
         {"CH 12,345 -12,345 12,345"}},
        {"an algorithm's result is rounded to cents",
         [](Recalc& r) { r.AddAlgorithmChargeOn(Day(1, 10), Decimal("[V001()] = 12,345")); },
         {"CH 12,35 -12,35 12,35"}},
        {"half a cent below zero rounds away from zero",
         [](Recalc& r) { r.AddAlgorithmChargeOn(Day(1, 10), Decimal("[V001()] = 0 - 0,005")); },
         {"CH -0,01 0,01 0"}},
        {"a charge, a payment above it and a charge that evens it out",
         [](Recalc& r) {
             r.AddChargeOn(Day(1, 10), "100");
             AddManual(1, Day(1, 12), "PY", "150");
             r.AddChargeOn(Day(1, 14), "50");
         },
         {"CH 100 -100 100", "PY 150 50 ", "CH 50 0 0"}},
        {"a manual charge without an amount keeps the balance",
         [](Recalc& r) {
             r.AddChargeOn(Day(1, 10), "10");
             AddManual(1, Day(1, 12), "CH", "");
         },
         {"CH 10 -10 10", "CH  -10 10"}},
        {"manual events of a day come before its automatic charges, whatever the order added",
         [](Recalc& r) {
             r.AddChargeOn(Day(1, 10), "1", 1, 2);
             AddManual(1, Day(1, 10), "PY", "20", 2);
             AddManual(1, Day(1, 10), "CH", "5", 1);
         },
         {"CH 5 -5 5", "PY 20 15 ", "CH 1 14 0"}},
    };
    for (const TChainCase& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRows(dm.TablePayHistory, {});
        ClearRows(dm.TableAutoCharges, {});
        c.setup(*this);
        EXPECT_TRUE(Run(Day(1, 1), Day(1, 31)));
        EXPECT_EQ(History(1), c.history);
    }
    EXPECT_EQ(errorWindows, 0);
}

TEST_F(ChainRule, AManualEventChainsOnlyOnTheRowBeforeItAnAutomaticChargeWalksBackPastEmptyOnes) {
    AddPay(2, "Power");
    for (int pay : {1, 2}) {
        AddEvent(pay, Day(1, 5), "PY", "30", "30");
        AddManual(pay, Day(1, 8), "CH", "7");  // not recalculated: its balance stays empty
    }
    AddManual(1, Day(1, 9), "PY", "5");
    AddChargeOn(Day(1, 9), "1", 2);
    EXPECT_TRUE(Run(Day(1, 9), Day(1, 31)));
    EXPECT_EQ(History(1), (THistory{"PY 30 30 ", "CH 7  ", "PY 5 5 "}));
    EXPECT_EQ(History(2), (THistory{"PY 30 30 ", "CH 7  ", "CH 1 29 0"}));
}

// ---- The run

TEST_F(Recalc, TheLogNamesEachEntryAndTheProgressCountsDaysToTheRunsLastDay) {
    const auto described = [](int idSchedule) {
        Schedule schedule;
        LoadSchedule(idSchedule, schedule);
        return DescribeSchedule(schedule);
    };
    const int first = AddChargeOn(Day(1, 1), "10");
    AddManual(1, Day(1, 15), "PY", "10");
    const int last = AddChargeOn(Day(1, 31), "10");
    // January of a past year: the run goes on to today, the latest pay event.
    EXPECT_TRUE(Run(Day(1, 1), Day(1, 31)));
    const std::string days = DayText(Today() - Day(1, 1));
    EXPECT_EQ(recorder.shown,
              (std::vector<std::string>{
                  "clear", "start " + days,
                  ">>> " + DateToStr(Day(1, 1)) + ": Flat, Rent, " + described(first) + ".",
                  ">>> " + DateToStr(Day(1, 15)) + ": Flat, Payment, -.", "at 14",
                  ">>> " + DateToStr(Day(1, 31)) + ": Flat, Rent, " + described(last) + ".",
                  "at 30", "at " + days}));
    EXPECT_EQ(LastRecalc(), DayText(Today()));
}

TEST_F(Recalc, AnEntryOfADeletedPayIsLoggedWithoutAName) {
    AddChargeOn(Day(1, 3), "10", 7);
    EXPECT_TRUE(Run(Day(1, 1), Day(1, 5)));
    ASSERT_EQ(recorder.shown.size(), 5u);
    EXPECT_EQ(recorder.shown[2].rfind(">>> " + DateToStr(Day(1, 3)) + ": , Rent, ", 0), 0u)
        << recorder.shown[2];
}

// A stopped run is rolled back whole, as a failing one is: no pay keeps its charges deleted
// and not written again, and the mark keeps its day.
TEST_F(Recalc, TheStopFlagEndsTheRunAfterTheEntryAndRollsItBackWhole) {
    WriteLastRecalcDate(Day(12, 1, 2023));
    AddChargeOn(Day(1, 10), "10");
    AddChargeOn(Day(1, 20), "20");
    AddEvent(1, Day(1, 25), "CH", "99", "-99", 77);  // an old automatic charge of the period
    RebuildCalendarEntries(Day(1, 1), Day(1, 31));
    const std::string before = DumpBudget(budget);
    recorder.stopAfter = 1;
    EXPECT_FALSE(RecalculateBudget(recorder.stop, &recorder, &recorder, Day(1, 1), Day(1, 31)));
    EXPECT_EQ(DumpBudget(budget), before);
    EXPECT_EQ(LastRecalc(), DayText(Day(12, 1, 2023)));
    EXPECT_EQ(std::count_if(recorder.shown.begin(), recorder.shown.end(),
                            [](const std::string& line) { return line.starts_with(">>> "); }),
              1);
}

// A run that meets an algorithm error shows the errors, stops the budget and is rolled back
// whole: the charges it had deleted (another pay's, written by an earlier run) are all there
// again, and "lr" keeps its day. Numbers whose algorithms read each other in a ring (a budget
// made before the dialogs refused one may hold them) end at the limit of calculations: the
// first error shown is the innermost one's 1030, under a number's algorithm of the ring.
TEST_F(Recalc, AnAlgorithmErrorShowsTheErrorsStopsTheBudgetAndLeavesEveryRowAsItWas) {
    const struct {
        const char* what;
        std::string text;
        std::function<TExtDataList()> data;  // the algorithm's initial data
        std::string ring = {};  // for a ring, the algorithm of the innermost calculation
    } cases[] = {
        {"a division by zero", "[V001()] = 1 / 0", [] { return TExtDataList{}; }},
        {"a number that reads itself", "[V001()] = [I001()]",
         [this] {
             AddNumberReading(30, "Loop", {30});
             IndexObjects();
             return TExtDataList{SourceDatum(1, 30, kSourceNumber, 0)};
         },
         "Loop"},
        {"two numbers that read each other", "[V001()] = [I001()]",
         [this] {
             AddNumberReading(31, "Ping", {32});
             AddNumberReading(32, "Pong", {31});
             IndexObjects();
             return TExtDataList{SourceDatum(1, 31, kSourceNumber, 0)};
         },
         "Pong"},  // calculation 1 the charge's, then Ping, Pong, ...: the 101st is Pong's
        {"a datum that names no object", "[V001()] = [I001()]",
         [] { return TExtDataList{SourceDatum(1, -1, kSourceNumber, 0)}; }},
    };
    AddPay(2, "Gas");
    WriteLastRecalcDate(Day(12, 1, 2023));
    AddChargeOn(Day(1, 5), "10");
    const int gas = AddChargeOn(Day(1, 20), "20", 2);
    // What an earlier run wrote: Gas's charge of the 20th, which the failing run deletes first.
    AddEvent(2, Day(1, 20), "CH", "20", "-20", gas);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetGlobalErrors();
        errorWindows = 0;
        shell.stopRequests = 0;
        const int failing = AddAlgorithmChargeOn(Day(1, 10), c.text, c.data());
        RebuildCalendarEntries(Day(1, 1), Day(1, 31));
        const std::string before = DumpBudget(budget);
        EXPECT_FALSE(RecalculateBudget(recorder.stop, nullptr, nullptr, Day(1, 1), Day(1, 31)));
        EXPECT_EQ(DumpBudget(budget), before);
        EXPECT_EQ(errorWindows, 1);
        EXPECT_EQ(shell.stopRequests, 1);
        EXPECT_EQ(ErrWatch().NameObject, "Flat");
        if (!c.ring.empty()) {
            ASSERT_FALSE(ErrWatch().Errors.empty());
            EXPECT_EQ(ErrWatch().Errors.front().ErrCode, kErrTooManyCalculations);
            EXPECT_EQ(ErrWatch().Errors.front().NameAlg, c.ring);
        }
        EXPECT_TRUE(shell.fatalTexts.empty());
        ClearRows(dm.TableAutoCharges, Where(fld::IDSchedule) == failing);
    }

    // Without an error window (no main window), the budget is stopped all the same.
    SetGlobalErrorsWindow({});
    ResetGlobalErrors();
    AddAlgorithmChargeOn(Day(1, 10), "[V001()] = 1 / 0");
    EXPECT_FALSE(Run(Day(1, 1), Day(1, 31)));
    EXPECT_EQ(shell.stopRequests, 2);
}

TEST_F(Recalc, TheRunDeletesEveryPaysAutomaticChargesFromItsFirstDayOnAndKeepsTheOtherEvents) {
    AddPay(2, "Power");
    for (int pay : {1, 2}) {
        AddEvent(pay, Day(12, 31, 2023), "CH", "1", "-1", 50);  // before the period: kept
        AddEvent(pay, Day(1, 10), "CH", "2", "-3", 50);
        AddEvent(pay, Day(3, 10), "CH", "3", "-6", 50);  // after the last day asked for
        AddManual(pay, Day(3, 11), "CH", "4");
        AddEvent(pay, Day(3, 12), "CN", "100");
    }
    EXPECT_TRUE(Run(Day(1, 1), Day(1, 31)));
    for (int pay : {1, 2}) {
        SCOPED_TRACE(pay);
        EXPECT_EQ(History(pay), (THistory{"CH 1 -1 ", "CH 4  "}));
        EXPECT_EQ(
            CountRows(tbl::PayHistory, Where(fld::ID) == pay && Where(fld::TypeEvent) == "CN"), 1);
    }
}

TEST_F(Recalc, AFirstDayAfterTheRunsLastDayHandlesNoEntryAndIsComplete) {
    const TDateTime today = Today();
    AddChargeOn(today + 7, "10");
    RebuildCalendarEntries(today, today + 30);
    EXPECT_TRUE(RecalculateBudget(recorder.stop, &recorder, &recorder, today + 10, today + 5));
    EXPECT_EQ(History(1), THistory{});
    EXPECT_EQ(recorder.shown, (std::vector<std::string>{"clear", "start 0", "at 0"}));
    EXPECT_EQ(LastRecalc(), DayText(today + 5));
}

// ---- A period within the budget's charges

// Two pays with half a year of charges before today and half a year after it: a monthly rent
// of 45,20 and a weekly 3,15 for power, payments and a manual charge among them, and a payment
// half a year ahead as the latest event. Recalculated from the beginning first, as starting the
// budget does.
class PeriodRun : public Recalc {
public:
    PeriodRun() {
        AddPay(2, "Power");
        const TDateTime today = Today();
        TCharge rent;
        rent.IDSchedule = AddSchedule();
        rent.DateBegin = today - 185;
        rent.ConstValue = Decimal("45,20");
        AddCharge(rent);
        TCharge power;
        power.Pay = 2;
        power.Name = "Power";
        power.IDSchedule = AddSchedule('W', 3, 0, "YNNNNNN");
        power.DateBegin = today - 185;
        power.ConstValue = Decimal("3,15");
        AddCharge(power);
        AddManual(1, today - 100, "PY", "150");
        AddManual(2, today - 60, "CH", "7");
        AddManual(2, today - 20, "PY", "40");
        AddManual(1, today + 180, "PY", "300");
        FullRun();
    }

    // As the folder frame's Start does: the whole calendar, then a run from the beginning.
    void FullRun() {
        RebuildCalendarEntries(0, DM->LatestPayEventDate() + 5);
        EXPECT_TRUE(RunAutomaticRecalc(true, Today(), nullptr));
    }

    // As the recalculation dialog's OK does with the first day not ticked.
    bool PeriodOnly(TDateTime from, TDateTime to) {
        RebuildCalendarEntries(from, RecalcLastDay(to) + 5);
        return RecalculateBudget(recorder.stop, nullptr, nullptr, from, to);
    }

    static std::vector<std::string> BalancesToday() {
        return {GetPayBalanceAt(1, Today()), GetPayBalanceAt(2, Today())};
    }
};

// A payment booked within the period that no run has seen yet: the period's run leaves the
// budget exactly as a full run over the same data, every charge after the period, its
// balances and the balances today included.
TEST_F(PeriodRun, APeriodRunLeavesEverythingAfterItAsAFullRunMakesIt) {
    const TDateTime today = Today();
    const std::pair<TDateTime, TDateTime> periods[] = {
        {today - 120, today - 60}, {today - 30, today + 30}, {today + 90, today + 150}};
    int operation = 10;
    for (const auto& [from, to] : periods) {
        SCOPED_TRACE(DateToStr(from) + " - " + DateToStr(to));
        AddManual(2, from + 10, "PY", "25", ++operation);
        const int charges = CountRows(tbl::PayHistory, Where(fld::IDCharge) > 0);
        EXPECT_TRUE(PeriodOnly(from, to));
        EXPECT_EQ(CountRows(tbl::PayHistory, Where(fld::IDCharge) > 0), charges);
        const std::string period = DumpBudget(budget);
        const std::vector<std::string> balances = BalancesToday();
        FullRun();
        EXPECT_EQ(BalancesToday(), balances);
        EXPECT_EQ(DumpBudget(budget), period);
    }
}

TEST_F(Recalc, EntriesWithoutTheirChargeOrEventAreSkippedAndTheRunGoesOn) {
    const int gone = AddChargeOn(Day(1, 10), "10");
    AddChargeOn(Day(1, 20), "20");
    AddManual(1, Day(1, 25), "PY", "5", 9000);  // its entry reads as an automatic one
    RebuildCalendarEntries(Day(1, 1), Day(1, 31));
    ClearRows(dm.TableAutoCharges, Where(fld::IDSchedule) == gone);
    ClearRows(dm.TablePayHistory, Where(fld::TypeEvent) == "PY");
    AddManual(1, Day(1, 25), "PY", "5", 9000);
    EXPECT_EQ(ComputeAutoCharge(1, gone, 5, Day(1, 10)), -2);
    EXPECT_TRUE(RecalculateBudget(recorder.stop, nullptr, nullptr, Day(1, 1), Day(1, 31)));
    EXPECT_EQ(History(1), (THistory{"CH 20 -20 20", "PY 5  "}));
}

TEST_F(Recalc, AMissingAlgorithmIsFatalAndTheRunLeavesNothingOfItself) {
    AddChargeOn(Day(1, 5), "10");
    AddChargeOn(Day(1, 10), "", 1, 5, "A", 404);
    AddEvent(1, Day(1, 20), "CH", "2", "-2", 50);
    RebuildCalendarEntries(Day(1, 1), Day(1, 31));
    const std::string before = DumpBudget(budget);
    EXPECT_FALSE(RecalculateBudget(recorder.stop, nullptr, nullptr, Day(1, 1), Day(1, 31)));
    EXPECT_EQ(shell.fatalTexts.size(), 1u);
    EXPECT_EQ(DumpBudget(budget), before);
}

struct TBadAmountCase {
    const char* what;
    std::function<void(Recalc&)> setup;
};

using BadAmounts = Recalc;

// An amount stored as a text that is no number is reported, naming the pay and the day, and
// fails the run, which leaves every row as it was.
TEST_F(BadAmounts, AnAmountThatIsNoNumberIsReportedAndTheRunLeavesEveryRowAsItWas) {
    const TBadAmountCase cases[] = {
        {"a constant charge", [](Recalc& r) { r.AddChargeOn(Day(1, 10), "12x"); }},
        {"the balance an automatic charge chains on",
         [](Recalc& r) {
             AddEvent(1, Day(12, 31, 2023), "PY", "1", "1;2");
             r.AddChargeOn(Day(1, 10), "3");
         }},
        {"the balance a manual event chains on",
         [](Recalc&) {
             AddEvent(1, Day(12, 31, 2023), "PY", "1", "abc");
             AddManual(1, Day(1, 10), "PY", "4");
         }},
        {"a manual charge", [](Recalc&) { AddManual(1, Day(1, 10), "CH", "1,2,3"); }},
        {"a payment", [](Recalc&) { AddManual(1, Day(1, 10), "PY", "x"); }},
    };
    for (const TBadAmountCase& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRows(dm.TablePayHistory, {});
        ClearRows(dm.TableAutoCharges, {});
        ResetGlobalErrors();
        errorWindows = 0;
        c.setup(*this);
        AddChargeOn(Day(1, 20), "7");  // never reached
        RebuildCalendarEntries(Day(1, 1), Day(1, 31));
        const std::string before = DumpBudget(budget);
        EXPECT_FALSE(RecalculateBudget(recorder.stop, nullptr, nullptr, Day(1, 1), Day(1, 31)));
        EXPECT_EQ(DumpBudget(budget), before);
        EXPECT_EQ(errorWindows, 1);
        ASSERT_EQ(ErrWatch().Errors.size(), 1u);
        EXPECT_EQ(ErrWatch().Errors[0].ErrCode, kErrDatumNotObtained);
        const std::string& text = ErrWatch().Errors[0].Text;
        EXPECT_NE(text.find("Flat"), std::string::npos) << text;
        EXPECT_NE(text.find(DateToStr(Day(1, 10))), std::string::npos) << text;
    }
}

// The mark is the one row of its table; anything else, the "lr" that an older version wrote
// into VLBudget.ini included, reads as no mark.
TEST_F(Recalc, TheMarkIsItsTablesOneRowAndAnythingElseReadsAsNone) {
    const struct {
        const char* what;
        const char* rows;  // inserted into the mark's table
        std::string read;
    } cases[] = {
        {"no row", "", "none"},
        {"one day", "(45351)", "45351"},
        {"two rows", "(45351), (45352)", "none"},
    };
    TIniFile(budget + "/VLBudget.ini").WriteString("VLBudget", "lr", "45300");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<TDatabase> db = TDatabase::Get(budget);
        db->Execute("DELETE FROM RecalcEnd");
        if (*c.rows != 0)
            db->Execute((std::string("INSERT INTO RecalcEnd (Day) VALUES ") + c.rows).c_str());
        EXPECT_EQ(LastRecalc(), c.read);
    }
    WriteLastRecalcDate(Day(2, 3) + 0.75);
    EXPECT_EQ(LastRecalc(), DayText(Day(2, 3)));
    WriteLastRecalcDate(Day(2, 4));
    EXPECT_EQ(LastRecalc(), DayText(Day(2, 4)));
    ForgetRecalcEnd(budget);
    EXPECT_EQ(LastRecalc(), "none");
}

TEST_F(Recalc, ARunInsideAnOuterTransactionIsUndoneWithIt) {
    AddChargeOn(Day(1, 10), "10");
    RebuildCalendarEntries(Day(1, 1), Day(1, 31));
    const std::string before = DumpBudget(budget, TDumpScope::WithoutJournal);
    {
        TTransactionScope outer(budget);
        RebuildCalendarEntries(0, Day(2, 28));
        EXPECT_TRUE(RecalculateBudget(recorder.stop, nullptr, nullptr, Day(1, 1), Day(2, 28)));
        EXPECT_EQ(History(1), (THistory{"CH 10 -10 10"}));
        EXPECT_EQ(LastRecalc(), DayText(Today()));
    }
    // The mark goes with the rows it describes, files included.
    EXPECT_EQ(LastRecalc(), "none");
    EXPECT_EQ(DumpBudget(budget, TDumpScope::WithoutJournal), before);
}

// ---- Charges that read a later day of a pay

namespace {

constexpr int kMeter = 40;
constexpr int kReading = 1, kChargeSum = 5, kBalance = 11, kShiftedBalance = 12;  // sub-sources

// Water's balance at the 28th of the month.
ExtData WatersBalanceAtThe28th(int pay = 2) {
    ExtData datum = SourceDatum(1, pay, kSourcePay, kShiftedBalance);
    datum.Param1 = "28";
    datum.Param2 = "0";
    return datum;
}

// Water, charged 100 on the 10th of January, February and March 2024 and paid 500 on 20
// February, and Meter, a number whose first item, from 28 March on, is Water's balance: read
// before that day, Meter gives Water's balance of 28 March.
class LaterDays : public Recalc {
public:
    LaterDays() {
        AddPay(2, "Water");
        for (const int month : {1, 2, 3}) AddChargeOn(Day(month, 10), "100", 2);
        AddManual(2, Day(2, 20), "PY", "500");
        AddObject(kMeter, 0, kSourceNumber, "Meter");
        IndexObjects();
        Algorithm01 meter;
        meter.Name = "Meter";
        meter.IDParent = kMeter;
        meter.Text = "[V001()] = [I001()]";
        meter.INDataList = {SourceDatum(1, 2, kSourcePay, kBalance)};
        AddRow(tbl::Numbers, {{"ID", kMeter},
                              {"DateBegin", Day(3, 28)},
                              {"ItemType", "A"},
                              {"IDAlg", dm.SaveAlgorithm(meter)}});
    }

    // Flat's charges of the 5th of January, February and March: 20 and a tenth of the datum.
    void FlatReads(const ExtData& datum) {
        for (const int month : {1, 2, 3})
            AddAlgorithmChargeOn(Day(month, 5), "[V001()] = 20 + [I001()] / 10", {datum});
    }
    // Water's charge of 15 January: 1 and the datum, which reads Flat.
    void WaterReads(const ExtData& datum) {
        AddAlgorithmChargeOn(Day(1, 15), "[V001()] = 1 + [I001()]", {datum}, 2);
    }
};

struct TLaterDayCase {
    const char* what;
    std::function<ExtData()> datum;  // what Flat's charges read of Water
    THistory flat;
    const char* balanceToday;  // Flat's
};

class LaterDayCharges : public LaterDays, public ::testing::WithParamInterface<TLaterDayCase> {};

const TLaterDayCase kLaterDayCases[] = {
    // Water's balance is -100 on 28 January, 300 on 28 February and 200 on 28 March.
    {"a shifted day of the month",
     [] { return WatersBalanceAtThe28th(); },
     {"CH 10 -10 10", "CH 50 -60 60", "CH 40 -100 100"},
     "-100"},
    {"a number before its first item",
     [] { return SourceDatum(1, kMeter, kSourceNumber, 0); },
     {"CH 40 -40 40", "CH 40 -80 80", "CH 40 -120 120"},
     "-120"},
};
void PrintTo(const TLaterDayCase& c, std::ostream* out) {
    *out << c.what;
}

}  // namespace

// Each of Flat's charges meets Water's balance of the later day as the run itself writes it,
// whatever an earlier run left there: two runs in a row write the hand-computed rows.
TEST_P(LaterDayCharges, ARunMeetsTheLaterDayAsItWritesItAndASecondRunWritesTheSame) {
    FlatReads(GetParam().datum());
    for (const char* run : {"the first run", "the second run"}) {
        SCOPED_TRACE(run);
        EXPECT_TRUE(Run(Day(1, 1), Day(3, 31)));
        EXPECT_EQ(History(1), GetParam().flat);
        EXPECT_EQ(History(2),
                  (THistory{"CH 100 -100 100", "CH 100 -200 200", "PY 500 300 ", "CH 100 200 0"}));
        EXPECT_EQ(GetPayBalanceAt(1, Today()), GetParam().balanceToday);
    }
    EXPECT_EQ(errorWindows, 0);
}
INSTANTIATE_TEST_SUITE_P(Reads, LaterDayCharges, ::testing::ValuesIn(kLaterDayCases));

namespace {

struct TRingCase {
    const char* what;
    std::function<void(LaterDays&)> reads;
    const char* error;  // the ring's error; "" when there is no ring and the run goes through
};

class LaterDayRings : public LaterDays, public ::testing::WithParamInterface<TRingCase> {};

const char* const kFlatAndWater =
    "\"Flat\" reads charges or balances of a later day of \"Water\", which depend on \"Flat\": "
    "\"Flat\" → \"Water\" → \"Flat\"";
const TRingCase kRingCases[] = {
    {"a pay that reads its own later balance",
     [](LaterDays& budget) { budget.FlatReads(WatersBalanceAtThe28th(1)); },
     "\"Flat\" reads its own charges or balances of a later day"},
    {"a later balance of a pay that reads the reader's balance",
     [](LaterDays& budget) {
         budget.FlatReads(WatersBalanceAtThe28th());
         budget.WaterReads(SourceDatum(1, 1, kSourcePay, kBalance));
     },
     kFlatAndWater},
    {"a number before its first item that reads a pay that reads the reader's charges",
     [](LaterDays& budget) {
         budget.FlatReads(SourceDatum(1, kMeter, kSourceNumber, 0));
         budget.WaterReads(SourceDatum(1, 1, kSourcePay, kChargeSum));
     },
     kFlatAndWater},
    {"a later balance of a pay that reads the reader's readings",
     [](LaterDays& budget) {
         budget.FlatReads(WatersBalanceAtThe28th());
         budget.WaterReads(SourceDatum(1, 1, kSourcePay, kReading));
     },
     ""},
};
void PrintTo(const TRingCase& c, std::ostream* out) {
    *out << c.what;
}

}  // namespace

// Pays whose charges read a later day of a pay that depends on them in turn: no run can write
// either before the other. The run reports the ring as an error 1020 under the algorithm that
// reads the later day, naming the pays, stops the budget and leaves every row as it was; so it
// does at the start of a day, which recalculates before the tree (and its index of names) is
// built. Reading the readings of a pay is no ring: a run writes none.
TEST_P(LaterDayRings, ARingOfReadsOfLaterDaysIsReportedAndTheRunLeavesEveryRowAsItWas) {
    const TRingCase& c = GetParam();
    c.reads(*this);
    RebuildCalendarEntries(Day(1, 1), Day(3, 31));
    const std::string before = DumpBudget(budget);
    const bool ring = *c.error != '\0';
    for (const bool treeBuilt : {true, false}) {
        SCOPED_TRACE(treeBuilt ? "with the tree" : "before the tree is built");
        if (!treeBuilt) shell.index = TObjectIndex();
        errorWindows = 0;
        shell.stopRequests = 0;
        EXPECT_EQ(RecalculateBudget(recorder.stop, nullptr, nullptr, Day(1, 1), Day(3, 31)), !ring);
        EXPECT_EQ(errorWindows, ring ? 1 : 0);
        EXPECT_EQ(shell.stopRequests, ring ? 1 : 0);
        if (!ring) continue;
        EXPECT_EQ(DumpBudget(budget), before);
        EXPECT_EQ(ErrWatch().NameObject, "Flat");
        EXPECT_EQ(ErrWatch().NameAlg, "Tariff");
        ASSERT_EQ(ErrWatch().Errors.size(), 1u);
        EXPECT_EQ(ErrWatch().Errors[0].ErrCode, kErrDatumNotObtained);
        EXPECT_EQ(ErrWatch().Errors[0].NameAlg, "Tariff");
        EXPECT_EQ(ErrWatch().Errors[0].Text, c.error);
    }
}
INSTANTIATE_TEST_SUITE_P(Reads, LaterDayRings, ::testing::ValuesIn(kRingCases));

// ---- Charges of a household that read their own month or each other's months

namespace {

constexpr int kMonthCharges = 15, kFirstChargeOfMonth = 17;  // sub-sources

// The pay's datum of that sub-source, day and month decrement.
ExtData PayDatum(int pay, int subSource, const char* day, const char* monthDecrement) {
    ExtData datum = SourceDatum(1, pay, kSourcePay, subSource);
    datum.Param1 = day;
    datum.Param2 = monthDecrement;
    return datum;
}

// Pays of the first quarter of 2024 whose charges fall on one day of every month, started as a
// budget's start runs them: the whole calendar, then every pay from the beginning.
class HouseholdReads : public Recalc {
public:
    using PayBudget::AddManual;

    // The pay's charge on that day of every month from January to `last`: a constant, or an
    // algorithm of the text reading the datum.
    void MonthlyOn(int pay, int day, const char* value, const std::string& text = "",
                   const ExtData& datum = {}, TDateTime last = Day(3, 31)) {
        Schedule schedule;
        SetDefaultSchedule(schedule);
        for (ScheduleMonth& month : schedule.Months) month.Day = day;
        TCharge charge;
        charge.Pay = pay;
        charge.IDSchedule = SaveSchedule(schedule);
        charge.RestrictTime = "L";
        charge.DateEnd = last;
        charge.ConstValue = value;
        if (!text.empty()) {
            Algorithm01 algorithm;
            algorithm.Name = "Tariff";
            algorithm.IDParent = pay;
            algorithm.Text = text;
            algorithm.INDataList = {datum};
            charge.ItemType = "A";
            charge.IDAlg = dm.SaveAlgorithm(algorithm);
        }
        AddCharge(charge);
    }

    void Start() {
        RebuildCalendarEntries(0, DM->LatestPayEventDate() + 5);
        EXPECT_TRUE(RunAutomaticRecalc(true, Today(), nullptr));
    }
};

struct THouseholdCase {
    const char* what;
    std::function<void(HouseholdReads&)> fill;  // pay 1, Flat, and pay 2, Water
    THistory flat, water;
};

class HouseholdBudgets : public HouseholdReads,
                         public ::testing::WithParamInterface<THouseholdCase> {
public:
    HouseholdBudgets() { AddPay(2, "Water"); }
};

const THouseholdCase kHouseholdCases[] = {
    {"a card charged by hand, and a fee on the 28th for each charge of its month",
     [](HouseholdReads& budget) {
         for (const int day : {3, 10, 17}) budget.AddManual(1, Day(1, day), "CH", "20", day);
         budget.AddManual(1, Day(2, 6), "CH", "20");
         budget.MonthlyOn(1, 28, "", "[V001()] = [I001()] / 2",
                          PayDatum(1, kMonthCharges, "", "0"));
     },
     {"CH 20 -20 20", "CH 20 -40 40", "CH 20 -60 60", "CH 1,5 -61,5 61,5", "CH 20 -81,5 81,5",
      "CH 0,5 -82 82", "CH 0 -82 82"},
     {}},
    {"a base fee on the 1st, and on the 28th a tax of its month's first charge",
     [](HouseholdReads& budget) {
         budget.MonthlyOn(1, 1, "30");
         budget.MonthlyOn(1, 28, "", "[V001()] = [I001()] * 19 / 100",
                          PayDatum(1, kFirstChargeOfMonth, "", "0"));
     },
     {"CH 30 -30 30", "CH 5,7 -35,7 35,7", "CH 30 -65,7 65,7", "CH 5,7 -71,4 71,4",
      "CH 30 -101,4 101,4", "CH 5,7 -107,1 107,1"},
     {}},
    {"a loan whose interest on the 28th is read in its own balance at the 27th",
     [](HouseholdReads& budget) {
         budget.AddManual(1, Day(1, 2), "CH", "1000");
         budget.MonthlyOn(1, 28, "", "[V001()] = 0 - [I001()] / 200",
                          PayDatum(1, kShiftedBalance, "27", "0"));
     },
     {"CH 1000 -1000 1000", "CH 5 -1005 1005", "CH 5,03 -1010,03 1010,03",
      "CH 5,05 -1015,08 1015,08"},
     {}},
    {"a reserve on the 1st of its month's rent, and the rent on the 3rd reading the reserve's "
     "balance at the 28th of the month before",
     [](HouseholdReads& budget) {
         budget.MonthlyOn(1, 1, "", "[V001()] = [I001()]",
                          PayDatum(2, kFirstChargeOfMonth, "", "0"));
         budget.MonthlyOn(2, 3, "", "[V001()] = 700 + [I001()] / 10",
                          PayDatum(1, kShiftedBalance, "28", "1"));
     },
     {"CH 700 -700 700", "CH 630 -1330 1330", "CH 567 -1897 1897"},
     {"CH 700 -700 700", "CH 630 -1330 1330", "CH 567 -1897 1897"}},
};
void PrintTo(const THouseholdCase& c, std::ostream* out) {
    *out << c.what;
}

}  // namespace

// Budgets that read their own charges later in the month, their own balance of an earlier day,
// or each other across the boundary of a month are no rings: each starts, its charges take the
// amounts worked out by hand, and a second start writes every row again as it was.
TEST_P(HouseholdBudgets, AHouseholdsBudgetStartsAndASecondStartWritesTheSameRows) {
    GetParam().fill(*this);
    Start();
    EXPECT_EQ(History(1), GetParam().flat);
    EXPECT_EQ(History(2), GetParam().water);
    const std::string first = DumpBudget(budget);
    Start();
    EXPECT_EQ(DumpBudget(budget), first);
    EXPECT_EQ(errorWindows, 0);
    EXPECT_EQ(shell.stopRequests, 0);
}
INSTANTIATE_TEST_SUITE_P(Reads, HouseholdBudgets, ::testing::ValuesIn(kHouseholdCases));

namespace {

// Q's charge on the 5th reads what W's charge of the 25th writes: W's balance at the 28th of the
// month, or the count of W's charges of the month.
struct TReadOfTheMonth {
    const char* what;
    int subSource;
    const char* day;
};
const TReadOfTheMonth kReadsOfTheMonth[] = {
    {"the balance at the 28th", kShiftedBalance, "28"},
    {"the count of the month's charges", kMonthCharges, ""},
};
void PrintTo(const TReadOfTheMonth& c, std::ostream* out) {
    *out << c.what;
}

class DailyStart : public HouseholdReads, public ::testing::WithParamInterface<TReadOfTheMonth> {};

}  // namespace

// The program ran on 10 November and starts again on 14 December: the first start of the day
// runs from the last start, when W's charge of 25 November is written for the first time, and
// Q's charge of 5 November, which reads it, is written again with it. Every row comes out as a
// full recalculation writes it.
TEST_P(DailyStart, TheFirstStartOfADayWritesAgainTheChargesBeforeTheLastStartThatReadItsDays) {
    const TDateTime lastStart = Day(11, 10), today = Day(12, 14);
    AddPay(2, "W");
    AddPay(3, "P");
    MonthlyOn(2, 25, "100", "", {}, Day(12, 31));
    MonthlyOn(1, 5, "", "[V001()] = 1 + [I001()] / 10",
              PayDatum(2, GetParam().subSource, GetParam().day, "0"), Day(12, 31));
    MonthlyOn(3, 15, "7", "", {}, Day(12, 31));
    RebuildCalendarEntries(0, lastStart + 5);
    ASSERT_TRUE(RecalculateBudget(recorder.stop, nullptr, nullptr, Day(1, 1), lastStart));
    const std::string november = GetPayBalanceAt(1, Day(11, 30));

    RebuildCalendarEntries(lastStart - 5, today + 5);
    ASSERT_TRUE(RecalculateBudget(recorder.stop, nullptr, nullptr, lastStart, today));
    const std::string daily = DumpBudget(budget);
    EXPECT_NE(GetPayBalanceAt(1, Day(11, 30)), november);

    RebuildCalendarEntries(0, today + 5);
    ASSERT_TRUE(RecalculateBudget(recorder.stop, nullptr, nullptr, Day(1, 1), today));
    EXPECT_EQ(DumpBudget(budget), daily);
    EXPECT_EQ(errorWindows, 0);
}
INSTANTIATE_TEST_SUITE_P(Reads, DailyStart, ::testing::ValuesIn(kReadsOfTheMonth));

// ---- A crash in the middle

TEST(RecalcAtomicity, AProcessKilledDuringARecalculationLeavesHistoryAndCalendarAsBefore) {
    TestFolders folders;
    const std::string budget = folders.MakeBudget();
    std::string before;
    {
        FakeShellServices shell(folders.UsersDataPath());
        TDM dm;
        OpenBudgetIn(shell, dm, folders, budget);
        for (int pay = 1; pay <= 20; ++pay) {
            Schedule schedule;
            SetDefaultSchedule(schedule);
            schedule.Periodicity = 'W';
            TBudgetTable charges(tbl::PayAutoCharges, true);
            charges.Append();
            charges.FieldByName(fld::ID).SetAsInteger(pay);
            charges.FieldByName(fld::Name).SetAsString("Daily");
            charges.FieldByName(fld::DateBegin).SetAsDateTime(Day(1, 1));
            charges.FieldByName(fld::RestrictTime).SetAsString("U");
            charges.FieldByName(fld::Activity).SetAsString("A");
            charges.FieldByName(fld::ItemType).SetAsString("C");
            charges.FieldByName(fld::ConstValue).SetAsString("1");
            charges.FieldByName(fld::IDSchedule).SetAsInteger(SaveSchedule(schedule));
            charges.Post();
        }
        RebuildCalendarEntries(0, Day(12, 31));
        bool stop = false;
        ASSERT_TRUE(RecalculateBudget(stop, nullptr, nullptr, Day(1, 1), Day(6, 30)));
        DM = nullptr;
    }
    before = DumpBudget(budget);

    // Killed while the recalculation from the first day has written part of its rows.
    struct TKillAt : TRecalcProgress {
        int ready = -1;
        void StartProgress(int) override {}
        void SetProgress(int position) override {
            if (position == 200) {
                PauseToBeKilled(ready);
            }
        }
    };
    KillDuring([&](int ready) {
        FakeShellServices shell(folders.UsersDataPath());
        TDM dm;
        OpenBudgetIn(shell, dm, folders, budget);
        TKillAt progress;
        progress.ready = ready;
        bool stop = false;
        RebuildCalendarEntries(0, Day(12, 31));
        RecalculateBudget(stop, nullptr, &progress, Day(1, 1), Day(12, 31));
    });

    EXPECT_EQ(IntegrityOf(budget), "ok");
    EXPECT_EQ(DumpBudget(budget), before);
}
