// The derived pay data that a journal step brings up to date in a running budget: only the pays
// that the changed pay or number can reach are recalculated, and every row comes out as a
// recalculation of every pay makes it.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "KindFixture.h"
#include "algorithms/Ugetdata.h"
#include "common/BudgetDump.h"
#include "common/ChildProcess.h"
#include "common/CraftedTables.h"
#include "common/JournalSteps.h"
#include "common/KillEachCall.h"
#include "common/KilledSteps.h"
#include "common/SourceDatum.h"
#include "pays/Uscheduler.h"
#include "platform/IniFile.h"
#include "store/BudgetSeal.h"
#include "store/TransBlockRows.h"
#include "store/TransKindContent.h"
#include "store/TransKindPay.h"

namespace {

// The content of DependentPays: pays 1 to 7 and numbers 10 to 12. Who reads whom (each pay's
// charge falls on the 5th of every month with priority 5, so that a day's charges of all pays
// meet):
//   2 reads the balance of 1 and number 10;  3 its own last reading and the balance of 4;
//   5 reads number 11, whose computed item reads the last reading of 3;  7 reads the balance
//   of 1 and number 12;  1, 4 and 6 read nothing.
enum : int { kRent = 1, kPower, kWater, kGarden, kHeat, kPhone, kShare };
enum : int { kTariff = 10, kMeter, kShareRate };
constexpr int kBalance = 11, kLastReading = 1;  // pay sub-sources

// The pay's charge on that day (the 5th unless given) of every month from `begin` on, with
// priority 5.
void StoreMonthlyCharge(int pay, TDateTime begin, const char* itemType, const char* value,
                        TAlgorithmBlock algorithm = {}, int day = 5, const char* activity = "A") {
    std::string months;
    for (int month = 0; month < 12; ++month)
        months += (day < 10 ? "Y0" : "Y") + std::to_string(day);
    StoreAutoCharge(pay, {.Name = "charge",
                          .Descript = "",
                          .DateBegin = begin,
                          .RestrictTime = "U",
                          .DateEnd = 0,
                          .Activity = activity,
                          .ItemType = itemType,
                          .ConstValue = value,
                          .Algorithm = std::move(algorithm),
                          .ScheduleId = 0,
                          .Periodicity = "M",
                          .UnitaryDate = 0,
                          .MonthesDays = months,
                          .WeekDays = "YYYYYYY",
                          .Priority = 5});
}

// A pay Q that reads a value of another pay W for a later day than its charge's, alone in a
// budget, and the event of W that changes that value: booked on the 20th of a month, it reaches
// Q's charge of the 5th of that month through a shifted day in the same month or the month's
// events, and through a number N read before its first item (an algorithm item that begins
// after the event, calculated for its own beginning). A reading read at the 28th of the month
// before, and one made after N's first item began, reach only later charges; an event of a kind
// that Q does not read (a payment where Q reads W's readings) reaches no charge of Q's. Q's
// charge is `[I001()] / 10 + 1`.
enum : int { kReader = 21, kRead = 31, kBetween = 41 };
struct TReadAheadCase {
    const char* what;
    bool throughNumber;  // Q reads N, whose item reads W
    int subSource;
    const char* day;
    const char* monthDecrement;
    int code;  // the event booked of W
    // The event's day of the month two months back; 0: afterNumberBegin days after N's first
    // item began.
    int eventDay;
    int afterNumberBegin;
    int chargeDay;      // the day of Q's monthly charge
    const char* scope;  // the pays the step recalculates
    bool earlier;   // Q's charges before the event can change: the run is from the beginning, else
                    // from the event's day
    bool changesQ;  // Q's charge of the event's month takes a new amount
    // W has a passive charge too, which reads Q's balance: were it counted, W and Q would read
    // each other in a ring that no run meets.
    bool passiveReadsBack = false;
};
constexpr int kShiftedReading = 2, kShiftedPayment = 8, kShiftedBalance = 12, kLastPayment = 7,
              kMonthCharges = 15, kLastChargeOfMonthAutomatic = 21, kLastPaymentOfMonth = 26;
constexpr TReadAheadCase kReadAheadCases[] = {
    {"a reading read at the 28th", false, kShiftedReading, "28", "0", kPayAddCounter, 20, 0, 5,
     "21,31", true, true},
    {"a payment read at the 28th", false, kShiftedPayment, "28", "0", kPayAddPayment, 20, 0, 5,
     "21,31", true, true},
    {"a charge read in the balance at the 28th", false, kShiftedBalance, "28", "0",
     kPayAddManualCharge, 20, 0, 5, "21,31", true, true},
    {"a payment read in the balance at the 28th", false, kShiftedBalance, "28", "0", kPayAddPayment,
     20, 0, 5, "21,31", true, true},
    {"a payment read among its month's", false, kLastPaymentOfMonth, "", "0", kPayAddPayment, 20, 0,
     5, "21,31", true, true},
    {"a reading read through a number before its first item", true, kLastReading, "", "",
     kPayAddCounter, 20, 0, 5, "21,31,41", true, true},
    {"a payment read through a number before its first item", true, kLastPayment, "", "",
     kPayAddPayment, 20, 0, 5, "21,31,41", true, true},
    {"a payment read in the balance through a number before its first item", true, kBalance, "", "",
     kPayAddPayment, 20, 0, 5, "21,31,41", true, true},
    {"a reading read at the 28th of the month before", false, kShiftedReading, "28", "1",
     kPayAddCounter, 20, 0, 5, "21,31", false, false},
    {"a reading made after the number's first item began", true, kLastReading, "", "",
     kPayAddCounter, 0, 5, 5, "21,31,41", false, false},
    // What the event changes of W that Q does not read reaches no charge of Q's: W alone runs,
    // from the event's day.
    {"a payment of a pay whose readings are read at the 28th", false, kShiftedReading, "28", "0",
     kPayAddPayment, 20, 0, 5, "31", false, false},
    {"a manual charge of a pay whose payments are read at the 28th", false, kShiftedPayment, "28",
     "0", kPayAddManualCharge, 20, 0, 5, "31", false, false},
    {"a payment of a pay whose readings a number reads before its first item", true, kLastReading,
     "", "", kPayAddPayment, 20, 0, 5, "31", false, false},
    // The boundaries of an earlier day: a number's first item calculated for the event's own day,
    // and a shifted day of 2 read by a charge of the 1st, read the event for an earlier charge;
    // a first item that began the day before and a shifted day of 1 do not.
    {"a reading on the day the number's first item begins", true, kLastReading, "", "",
     kPayAddCounter, 0, 0, 5, "21,31,41", true, true},
    {"a reading the day after the number's first item began", true, kLastReading, "", "",
     kPayAddCounter, 0, 1, 5, "21,31,41", false, false},
    {"a reading of the 2nd read at the 2nd by a charge of the 1st", false, kShiftedReading, "2",
     "0", kPayAddCounter, 2, 0, 1, "21,31", true, true},
    {"a reading of the 1st read at the 1st by a charge of the 1st", false, kShiftedReading, "1",
     "0", kPayAddCounter, 1, 0, 1, "21,31", false, true},
    // The month's charges are read through 21 too: whether the last of them is automatic.
    {"a manual charge read as the month's last charge, not automatic", false, kLastChargeOfMonthAutomatic, "", "0",
     kPayAddManualCharge, 20, 0, 5, "21,31", true, true},
    {"a payment read in the balance at the 28th of a pay whose passive charge reads the reader",
     false, kShiftedBalance, "28", "0", kPayAddPayment, 20, 0, 5, "21,31", true, true, true},
};
void PrintTo(const TReadAheadCase& c, std::ostream* out) {
    *out << c.what;
}

// Two budgets of the same content, this one with the mark of a complete run and the other
// without, so that each step there recalculates every pay from the beginning.
class DependentPays
    : public KindFixture<TAutoChargesChangeKind, TPayChangeOtherKind, TNumberChangeKind> {
protected:
    // The content above, or the pays of the read-ahead case.
    explicit DependentPays(const TReadAheadCase* readAhead = nullptr) {
        Register(std::make_unique<TPayEventAddKind>(kPayAddCounter));
        Register(std::make_unique<TPayEventAddKind>(kPayAddPayment));
        Register(std::make_unique<TPayEventAddKind>(kPayAddManualCharge));
        shell.state.BudgetState = 0;
        Fill(readAhead);
        other_ = folders.MakeBudget("Every pay");
        Use(other_, otherDm_);
        Fill(readAhead);
        Use(budget, dm);
    }
    ~DependentPays() override { DM = &dm; }

    const TDateTime today = Today();
    const TDateTime begin = today - 400;
    // The 20th of the month two months back, and the beginning of the numbers' first items
    // of the read-ahead pays.
    const TDateTime eventDay = [this] {
        const auto [year, month, day] = DecodeDate(IncMonth(today, -2));
        return EncodeDate(year, month, 20);
    }();
    const TDateTime numberBegin = eventDay + 20;

    // The pays, numbers, charges and events, and the derived data of a budget's start.
    void Fill(const TReadAheadCase* readAhead) {
        if (readAhead)
            FillReadAhead(*readAhead);
        else
            FillDependent();
        shell.RebuildCalendar(0, DM->LatestPayEventDate() + 5, kEveryPay);
        shell.RunAutoRecalc(true, today, kEveryPay);
    }
    void FillDependent() {
        const auto object = [](int id, int type, const char* name) {
            AddRow("Objects", {{"ID", id}, {"IDParent", 0}, {"Type", type}, {"Name", name}});
        };
        for (const auto& [id, name] : {std::pair{kRent, "Rent"},
                                       {kPower, "Power"},
                                       {kWater, "Water"},
                                       {kGarden, "Garden"},
                                       {kHeat, "Heat"},
                                       {kPhone, "Phone"},
                                       {kShare, "Share"}})
            object(id, otPay, name);
        object(kTariff, otNumber, "Tariff");
        object(kMeter, otNumber, "Meter");
        object(kShareRate, otNumber, "Share rate");
        Constant(kTariff, "3");
        Constant(kShareRate, "4");
        ReplaceNumberItems(kMeter, {{begin - 1, "A", "", "",
                                     Algorithm(kMeter, "[V001()] = [I001()]",
                                               {SourceDatum(1, kWater, otPay, kLastReading)})}});
        Charge(kRent, "C", "100");
        Charge(kPower, "A", "",
               Algorithm(
                   kPower, "[V001()] = [I001()] / 100 + [I002()]",
                   {SourceDatum(1, kRent, otPay, kBalance), SourceDatum(2, kTariff, otNumber, 0)}));
        Charge(kWater, "A", "",
               Algorithm(kWater, "[V001()] = [I001()] * 2 + [I002()] / 10",
                         {SourceDatum(1, kWater, otPay, kLastReading),
                          SourceDatum(2, kGarden, otPay, kBalance)}));
        Charge(kGarden, "C", "30");
        Charge(kHeat, "A", "",
               Algorithm(kHeat, "[V001()] = [I001()] + 1", {SourceDatum(1, kMeter, otNumber, 0)}));
        Charge(kPhone, "C", "20");
        Charge(kShare, "A", "",
               Algorithm(kShare, "[V001()] = [I001()] / 100 + [I002()]",
                         {SourceDatum(1, kRent, otPay, kBalance),
                          SourceDatum(2, kShareRate, otNumber, 0)}));
        int reading = 100;
        for (const TDateTime day : {begin + 50, begin + 150, begin + 250, begin + 350})
            Event(kWater, "CN", day, std::to_string(reading += 55));
        Event(kRent, "PY", begin + 100, "150");
        Event(kRent, "PY", begin + 300, "150");
        Event(kPhone, "PY", begin + 200, "50");
    }
    // Q and W of the case (with N between them), W charged 50 a month, with readings of 100
    // and 300 and a payment of 80.
    void FillReadAhead(const TReadAheadCase& c) {
        AddObject(kReader, 0, otPay, "Q");
        AddObject(kRead, 0, otPay, "W");
        ExtData datum = SourceDatum(1, kRead, otPay, c.subSource);
        datum.Param1 = c.day;
        datum.Param2 = c.monthDecrement;
        if (c.throughNumber) {
            AddObject(kBetween, 0, otNumber, "N");
            ReplaceNumberItems(kBetween, {{numberBegin, "A", "", "",
                                           Algorithm(kBetween, "[V001()] = [I001()]", {datum})}});
            datum = SourceDatum(1, kBetween, otNumber, 0);
        }
        Charge(kReader, "A", "", Algorithm(kReader, "[V001()] = [I001()] / 10 + 1", {datum}),
               c.chargeDay);
        Charge(kRead, "C", "50");
        if (c.passiveReadsBack)
            StoreMonthlyCharge(kRead, begin, "A", "",
                               Algorithm(kRead, "[V001()] = [I001()]",
                                         {SourceDatum(1, kReader, otPay, kBalance)}),
                               5, "P");
        Event(kRead, "CN", begin + 10, "100");
        Event(kRead, "CN", begin + 200, "300");
        Event(kRead, "PY", begin + 30, "80");
    }

    static TAlgorithmBlock Algorithm(int owner, const std::string& text, const TExtDataList& data) {
        TAlgorithmBlock algorithm{.OldId = 0,
                                  .Valid = 1,
                                  .IDParent = owner,
                                  .Name = "alg",
                                  .Descript = "",
                                  .VarOfResult = 1,
                                  .ExtData = {},
                                  .VarDescr = {},
                                  .TextPieces = AlgorithmTextPieces(text)};
        for (const ExtData& datum : data)
            algorithm.ExtData.push_back({datum.Name, datum.N, datum.IDObject, datum.TypeObject,
                                         owner, datum.SubSource, datum.Param1, datum.Param2, ""});
        return algorithm;
    }
    void Constant(int number, const char* value) const {
        ReplaceNumberItems(number, {{begin - 1, "C", value, "", {}}});
    }
    void Charge(int pay, const char* itemType, const char* value, TAlgorithmBlock algorithm = {},
                int day = 5) const {
        StoreMonthlyCharge(pay, begin, itemType, value, std::move(algorithm), day);
    }
    static void Event(int pay, const char* type, TDateTime day, const std::string& value) {
        THistoryEventBlock event;
        event.DateEvent = day;
        event.TypeEvent = type;
        event.NManOper = 1;
        (type[0] == 'C' ? event.Counter : event.Payment) = value;
        StoreHistoryEvent(pay, event);
    }

    void Use(const std::string& folder, TDM& data) {
        if (!data.TablejTrans.Active()) OpenBudgetIn(shell, data, folders, folder);
        shell.state.BudgetPath = folder;
        DM = &data;
    }

    // The change, prepared by `prepare` (its transaction's number), applied to this budget and
    // to the other one, whose "lr" names a day no run ended on, so that its step recalculates
    // every pay from the beginning. Gives the scope this budget's step recalculated, as the
    // services were told it ("" for every pay, "no run" when it ran none), and the two
    // transactions.
    // The day the run began on ("begin" from the beginning) is told too.
    struct TApplied {
        std::string scope, from;
        int nTrans, otherTrans;
    };
    TApplied ApplyToBoth(const std::function<int()>& prepare) {
        TApplied applied{};
        applied.scope = "no run";
        shell.calls.clear();
        applied.nTrans = prepare();
        EXPECT_GT(ApplyTransaction(applied.nTrans), 0);
        constexpr std::string_view kRun = "RunAutoRecalc ";
        for (const std::string& call : shell.calls)
            if (call.starts_with(kRun)) {
                const size_t pays = call.find(" pays ");
                applied.scope = pays == std::string::npos ? "" : call.substr(pays + 6);
                applied.from = call.substr(kRun.size(), pays - kRun.size());
            }
        Use(other_, otherDm_);
        WriteLastRecalcDate(1);
        applied.otherTrans = prepare();
        EXPECT_GT(ApplyTransaction(applied.otherTrans), 0);
        Use(budget, dm);
        return applied;
    }
    void UndoInBoth(const TApplied& applied) {
        EXPECT_TRUE(UndoTrans(applied.nTrans));
        Use(other_, otherDm_);
        WriteLastRecalcDate(1);
        EXPECT_TRUE(UndoTrans(applied.otherTrans));
        Use(budget, dm);
    }
    void RedoInBoth(const TApplied& applied) {
        EXPECT_TRUE(RedoTrans(applied.nTrans));
        Use(other_, otherDm_);
        WriteLastRecalcDate(1);
        EXPECT_TRUE(RedoTrans(applied.otherTrans));
        Use(budget, dm);
    }
    std::string Dump(const std::string& folder) const {
        return DumpBudget(folder, TDumpScope::WithoutJournal);
    }
    void ExpectBothAlike() const { EXPECT_EQ(Dump(budget), Dump(other_)); }
    // A run of every pay from the beginning, as the budget's start makes it, writes every row of
    // this budget as it stands.
    void ExpectAFullRunKeepsEveryRow() {
        const std::string before = Dump(budget);
        shell.RebuildCalendar(0, DM->LatestPayEventDate() + 5, kEveryPay);
        shell.RunAutoRecalc(true, today, kEveryPay);
        EXPECT_EQ(Dump(budget), before);
    }
    // This budget's derived rows with their record counters, which a row written anew does not
    // keep: the calendar's, and every event's but the readings'.
    static std::set<std::string> DerivedRows() {
        std::set<std::string> rows;
        const auto add = [&rows](TTable& table, std::initializer_list<const char*> fields) {
            std::string row = table.TableName();
            for (const char* field : fields)
                row += " " + table.FieldByName(field).Value().Describe();
            rows.insert(row);
        };
        for (TBudgetTable history(tbl::PayHistory, false, Where(fld::TypeEvent) != kEventCounter);
             !history.Eof(); history.Next())
            add(history, {fld::N, fld::ID, fld::DateEvent, fld::TypeEvent, fld::IDCharge,
                          fld::Charge, fld::Payment, fld::CurBalance, fld::ForPayment});
        for (TBudgetTable calendar(tbl::Calendar); !calendar.Eof(); calendar.Next())
            add(calendar, {fld::N, fld::Date, fld::Priority, fld::IDObject, fld::IDSchedule});
        return rows;
    }
    // The amounts of the pay's automatic charges, by day.
    static std::vector<std::string> Charges(int pay) {
        std::vector<std::string> charges;
        for (TBudgetTable history(tbl::PayHistory, false,
                                  Where(fld::ID) == pay && AutomaticCharges());
             !history.Eof(); history.Next())
            charges.push_back(DateToStr(history.FieldByName(fld::DateEvent).AsDateTime()) + " " +
                              history.FieldByName(fld::Charge).AsString());
        return charges;
    }

    // The amount of the pay's automatic charge of the day, "" for none.
    static std::string ChargeOn(int pay, TDateTime day) {
        TBudgetTable charge(
            tbl::PayHistory, false,
            Where(fld::ID) == pay && Where(fld::DateEvent) == day && AutomaticCharges());
        return charge.Eof() ? "" : charge.FieldByName(fld::Charge).AsString();
    }

    static int AddEvent(int pay, int code, TDateTime day, const char* value) {
        TTransWriter writer(kActChange, pay, otPay, "Pay");
        TPayEventParts parts{code, -1, value, "new", day};
        WriteParts(writer, parts);
        return writer.Ready();
    }
    int ChangeNumber(int number, const char* value) const {
        TNumberChangeParts parts{.NewItems = {{begin - 1, "C", value, "", {}}},
                                 .OldItems = {},
                                 .OldHalf = {},
                                 .EarliestDate = begin - 1};
        TBudgetTable old("Numbers", false, Where("ID") == number);
        for (; !old.Eof(); old.Next()) parts.OldItems.push_back(*NumberItemBlockOf(old));
        TTransWriter writer(kActChange, number, otNumber, "Number");
        WriteParts(writer, parts);
        return writer.Ready();
    }

private:
    std::string other_;
    TDM otherDm_;
};

// Each change recalculates the pays it can reach and what they read, and leaves the budget as
// a recalculation of every pay from the beginning leaves the other one; so do the undos. The
// changes follow one another, so that a run meets entries that earlier rebuilds of other pays
// left (a rebuild of some pays adds theirs after the others' of the day).
TEST_F(DependentPays, AChangeRecalculatesWhatItReachesAndLeavesEveryRowAsAFullRun) {
    ExpectBothAlike();
    const TDateTime back = today - 200;
    const TApplied power = ApplyToBoth([&] { return AddEvent(kPower, 6041, back, "40"); });
    EXPECT_EQ(power.scope, "1,2,10");  // what Power reads is written in its place again
    ExpectBothAlike();
    // Share reads Rent, whose entries the last rebuild added after Share's.
    const TApplied rate = ApplyToBoth([&] { return ChangeNumber(kShareRate, "6"); });
    EXPECT_EQ(rate.scope, "1,7,12");
    ExpectBothAlike();
    // Water reads Garden's balance of the day, before Garden's charge of the day.
    const TApplied reading = ApplyToBoth([&] { return AddEvent(kWater, 6021, back, "300"); });
    EXPECT_EQ(reading.scope, "3,4,5,11");
    ExpectBothAlike();
    const TApplied phone = ApplyToBoth([&] { return AddEvent(kPhone, 6041, back - 90, "10"); });
    EXPECT_EQ(phone.scope, "6");
    ExpectBothAlike();

    UndoInBoth(phone);
    ExpectBothAlike();
    UndoInBoth(reading);
    ExpectBothAlike();
    UndoInBoth(rate);
    UndoInBoth(power);
    ExpectBothAlike();
    EXPECT_TRUE(shell.fatalTexts.empty());
}

// A reading gives the calendar no entry and the balances no amount. One that no algorithm reads
// (Rent's, though Power and Share read Rent's balance) runs nothing and rewrites no derived row,
// nor does its undo; one that an algorithm reads (Water's, read by Water's own charge and through
// Meter by Heat's) recalculates what reads it, Water's later charges taking new amounts; one far
// ahead moves the runs' end and recalculates every pay. Each leaves every row as a run of every
// pay leaves the other budget, and so does its undo.
TEST_F(DependentPays, AReadingRecalculatesOnlyWhatAnAlgorithmReadsOfIt) {
    const TDateTime back = today - 200;
    const struct {
        const char* what;
        int pay;
        TDateTime day;
        const char* scope;
        bool rewrites;  // derived rows, and the pay's charges
    } cases[] = {
        {"Rent's reading", kRent, back, "no run", false},
        {"Water's reading", kWater, back, "3,4,5,11", true},
        {"Rent's reading far ahead", kRent, today + 40, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::set<std::string> before = DerivedRows();
        const std::vector<std::string> charges = Charges(c.pay);
        const TApplied reading =
            ApplyToBoth([&] { return AddEvent(c.pay, kPayAddCounter, c.day, "900"); });
        EXPECT_EQ(reading.scope, c.scope);
        EXPECT_EQ(DerivedRows() != before, c.rewrites);
        EXPECT_EQ(Charges(c.pay) != charges, c.rewrites);
        ExpectBothAlike();
        UndoInBoth(reading);
        if (!c.rewrites) {
            EXPECT_EQ(DerivedRows(), before);
        }
        EXPECT_EQ(Charges(c.pay), charges);
        ExpectBothAlike();
    }
    EXPECT_TRUE(shell.fatalTexts.empty());
}

class ReadAheadPays : public DependentPays, public ::testing::WithParamInterface<TReadAheadCase> {
protected:
    ReadAheadPays() : DependentPays(&GetParam()) {}
};

// An event that a charge before it reads (a shifted day later in the month, the month's events,
// a number before its computed first item) runs the pays it reaches from the beginning, where
// Q's charge of the event's month takes the event's value; an event that only later charges read
// runs from its own day, as an ordinary step, and one of a kind that Q does not read runs W
// alone. Every row comes out as a run of every pay leaves the other budget, after the event, its
// undo and its redo, and a run of every pay after the step changes no row of this one.
TEST_P(ReadAheadPays, AnEventReadByAnEarlierChargeLeavesEveryRowAsAFullRun) {
    const TReadAheadCase& c = GetParam();
    const TDateTime day =
        c.eventDay == 0 ? numberBegin + c.afterNumberBegin : eventDay - 20 + c.eventDay;
    const TDateTime charged = eventDay - 20 + c.chargeDay;  // Q's charge of the event's month
    const std::string charge = ChargeOn(kReader, charged);
    ASSERT_NE(charge, "");
    const TApplied applied = ApplyToBoth([&] { return AddEvent(kRead, c.code, day, "999"); });
    EXPECT_EQ(applied.scope, c.scope);
    EXPECT_EQ(applied.from, c.earlier ? "begin" : DateToStr(day));
    EXPECT_EQ(ChargeOn(kReader, charged) != charge, c.changesQ);
    ExpectBothAlike();
    ExpectAFullRunKeepsEveryRow();
    UndoInBoth(applied);
    EXPECT_EQ(ChargeOn(kReader, charged), charge);
    ExpectBothAlike();
    RedoInBoth(applied);
    ExpectBothAlike();
    ExpectAFullRunKeepsEveryRow();
    EXPECT_TRUE(shell.fatalTexts.empty());
}
INSTANTIATE_TEST_SUITE_P(Reads, ReadAheadPays, ::testing::ValuesIn(kReadAheadCases));

// Q's charge on the 1st reads the count of W's charges of the month after. A payment of Q, which
// nobody reads, 60 days ahead moves the end of the runs past W's next charge, which Q's charge of
// this month then counts; its undo moves the end back. Each leaves every row as a run of every
// pay from the beginning leaves the other budget.
constexpr TReadAheadCase kNextMonthsCharges{"the count of the next month's charges",
                                            false,
                                            kMonthCharges,
                                            "",
                                            "-1",
                                            kPayAddPayment,
                                            0,
                                            0,
                                            1,
                                            "",
                                            false,
                                            false};
class ReadOfTheNewDays : public DependentPays {
protected:
    ReadOfTheNewDays() : DependentPays(&kNextMonthsCharges) {}
};

TEST_F(ReadOfTheNewDays, AStepThatMovesTheEndWritesAgainTheChargesBeforeItThatReadTheNewDays) {
    const TDateTime first = FirstDayOfMonth(today);
    const std::string charge = ChargeOn(kReader, first);
    const TApplied applied =
        ApplyToBoth([&] { return AddEvent(kReader, kPayAddPayment, today + 60, "70"); });
    EXPECT_NE(ChargeOn(kReader, first), charge);
    ExpectBothAlike();
    ExpectAFullRunKeepsEveryRow();
    UndoInBoth(applied);
    EXPECT_EQ(ChargeOn(kReader, first), charge);
    ExpectBothAlike();
    ExpectAFullRunKeepsEveryRow();
    EXPECT_TRUE(shell.fatalTexts.empty());
}

// Q reads W's balance at the 28th. A step that gives W a charge reading Q's balance at the 28th
// makes a ring of two: it is reported under the algorithm the step gave W, the ring told from W,
// and no charge of Q or W changes.
constexpr TReadAheadCase kBalanceAtThe28th{"a balance read at the 28th",
                                           false,
                                           kShiftedBalance,
                                           "28",
                                           "0",
                                           kPayAddPayment,
                                           0,
                                           0,
                                           5,
                                           "",
                                           false,
                                           false};
class RingStep : public DependentPays {
protected:
    RingStep() : DependentPays(&kBalanceAtThe28th) {}
};

TEST_F(RingStep, AStepThatMakesARingNamesTheAlgorithmItChanged) {
    TAlgorithmBlock algorithm = Algorithm(kRead, "[V001()] = [I001()] / 10", {[] {
                                              ExtData datum = SourceDatum(1, kReader, otPay,
                                                                          kShiftedBalance);
                                              datum.Param1 = "28";
                                              datum.Param2 = "0";
                                              return datum;
                                          }()});
    algorithm.Name = "Share of Q";
    std::vector<TAutoChargeBlock> old;
    for (TBudgetTable rows(tbl::PayAutoCharges, false, Where(fld::ID) == int{kRead}); !rows.Eof();
         rows.Next())
        old.push_back(*AutoChargeBlockOf(rows));
    TAutoChargeBlock share = old.front();
    share.ItemType = "A";
    share.ConstValue = "";
    share.Algorithm = algorithm;
    share.ScheduleId = 0;
    TAutoChargesChangeParts parts;
    parts.EffectiveDate = begin;
    parts.NewCharges = {share};
    parts.OldCharges = old;
    TTransWriter writer(kActChange, kRead, otPay, "Pay");
    WriteParts(writer, parts);
    const std::vector<std::string> q = Charges(kReader);
    const std::vector<std::string> w = Charges(kRead);
    ResetGlobalErrors();
    EXPECT_GT(ApplyTransaction(writer.Ready()), 0);
    EXPECT_EQ(ErrWatch().NameAlg, "Share of Q");
    EXPECT_EQ(ErrWatch().NameObject, "W");
    ASSERT_EQ(ErrWatch().Errors.size(), 1u);
    EXPECT_EQ(ErrWatch().Errors[0].ErrCode, kErrDatumNotObtained);
    EXPECT_EQ(ErrWatch().Errors[0].Text,
              "\"W\" reads charges or balances of a later day of \"Q\", which depend on \"W\": "
              "\"W\" → \"Q\" → \"W\"");
    EXPECT_EQ(Charges(kReader), q);
    EXPECT_EQ(Charges(kRead), w);
    ResetGlobalErrors();
}

// An error that another budget's run left in the error context (a division by zero there,
// shown, that budget stopped) is not this budget's: the undo of a back-dated payment and a new
// event after it recalculate what they reach, and nothing is shown or stopped.
TEST_F(DependentPays, AnErrorLeftInTheContextByAnotherBudgetNeitherFailsNorStopsTheNextRuns) {
    const auto leaveAnError = [] {
        AddGlobalError("Gas", Error01{"Gas", 1, kErrDatumNotObtained, "division by zero"});
    };
    const TApplied payment = ApplyToBoth([&] { return AddEvent(kRent, 6041, today - 200, "75"); });
    ExpectBothAlike();
    leaveAnError();
    UndoInBoth(payment);
    ExpectBothAlike();
    leaveAnError();
    ApplyToBoth([&] { return AddEvent(kRent, 6041, today - 100, "30"); });
    ExpectBothAlike();
    EXPECT_FALSE(ErrWatch().HasErrors);
    EXPECT_EQ(shell.stopRequests, 0);
}

// The recalculation dialog's run from 300 days back, stopped after its first entry, leaves
// nothing of itself: a payment to Phone after it, which recalculates Phone alone, leaves every
// row as a recalculation of every pay does.
TEST_F(DependentPays, AStoppedRunThenAChangeOfOnePayLeaveEveryRowAsAFullRun) {
    struct TStopAfterFirst : TRecalcLog {
        bool stop = false;
        void ClearLog() override {}
        void AddLogLine(const std::string&) override { stop = true; }
    } log;
    const TDateTime from = today - 300;
    shell.RebuildCalendar(from, RecalcLastDay(today) + 5, kEveryPay);
    EXPECT_FALSE(RecalculateBudget(log.stop, &log, nullptr, from, today));
    const TApplied phone = ApplyToBoth([&] { return AddEvent(kPhone, 6041, today - 250, "5"); });
    EXPECT_EQ(phone.scope, "6");
    ExpectBothAlike();
}

}  // namespace

// ---- The mark of the last complete run, killed with the step that moves the run's end

namespace {

// As the folder frame's Start does: the whole calendar, then every pay from the beginning.
void RunFromTheBeginning() {
    RebuildCalendarEntries(0, DM->LatestPayEventDate() + 5);
    EXPECT_TRUE(RunAutomaticRecalc(true, Today(), nullptr));
}

// Two pays that read nothing, Rent 100 and Phone 20 on the 5th of every month from 100 days
// back, and their derived data as the budget's start writes them.
void FillTwoPays() {
    for (const auto& [pay, name, value] :
         {std::tuple{int{kRent}, "Rent", "100"}, std::tuple{int{kPhone}, "Phone", "20"}}) {
        AddObject(pay, 0, otPay, name);
        StoreMonthlyCharge(pay, Today() - 100, "C", value);
    }
    RunFromTheBeginning();
}

// A run of every pay from the beginning on a calendar built anew, whatever it held: what every
// row of a budget must equal.
void FullRun() {
    ClearRows(DM->TableCalendar, {});
    RunFromTheBeginning();
}

// An event of the pay (kPayAddPayment, kPayAddCounter ...), applied through the journal; its
// transaction's number, 0 when it failed.
int Book(int code, int pay, TDateTime day, const char* value) {
    TTransWriter writer(kActChange, pay, otPay, "Pay");
    TPayEventParts parts{code, -1, value, "booked", day};
    WriteParts(writer, parts);
    const int nTrans = writer.Ready();
    return ApplyTransaction(nTrans) > 0 ? nTrans : 0;
}

int Pay(int pay, TDateTime day, const char* value) {
    return Book(kPayAddPayment, pay, day, value);
}

int Read(int pay, TDateTime day, const char* value) {
    return Book(kPayAddCounter, pay, day, value);
}

// The kinds of the events these tests book.
void RegisterEventKinds(TRegisteredKinds<>& kinds) {
    kinds.Register(std::make_unique<TPayEventAddKind>(kPayAddPayment));
    kinds.Register(std::make_unique<TPayEventAddKind>(kPayAddCounter));
}

struct TMovedEndCase {
    const char* what;
    bool farPaymentBefore;       // the base holds the payment 40 days ahead
    std::function<bool()> step;  // killed
    std::function<bool()> next;  // the change after the opening that follows the kill
};

}  // namespace

// A step that moves the run's end (a payment 40 days ahead), its undo, and a back-dated
// reading, killed at each of their writes to the budget's folder: the budget opened again holds
// nothing beside it, and the next change (the far payment made again, a back-dated payment to
// the other pay), which recalculates only the pay it changes where the mark says every pay
// reaches the end, leaves every row as a recalculation of every pay from the beginning. Each
// step is killed in a copied folder, whose opening the gate judges (the mark forgotten, every
// pay recalculated), and in a folder that this program sealed in place, whose opening keeps
// the mark: there the killed step takes the narrow path that the mark lets it take.
TEST(MovedEndKilled, TheNextChangeAfterAKillOfTheStepOrItsUndoLeavesEveryRowAsAFullRun) {
    TRegisteredKinds<> kinds;
    RegisterEventKinds(kinds);
    const TDateTime far = Today() + 40;
    const TMovedEndCase cases[] = {
        {"the far payment", false, [&] { return Pay(kRent, far, "70") > 0; },
         [&] { return Pay(kRent, far, "70") > 0; }},
        {"its undo", true, [] { return UndoTrans(NewestTrans()); },
         [] { return Pay(kPhone, Today() - 60, "5") > 0; }},
        {"a back-dated reading", false, [] { return Read(kRent, Today() - 45, "1234") > 0; },
         [] { return Pay(kPhone, Today() - 60, "5") > 0; }},
    };
    TestFolders folders;
    const std::string base = folders.MakeBudget("base"), applied = folders.MakeBudget("applied"),
                      work = folders.MakeBudget("work"), full = folders.MakeBudget("full");
    TReopenedBudget budget(folders);
    const auto open = [&](const std::string& folder) {
        budget.Open(folder);
        budget.Shell().state.BudgetState = 0;
    };
    const auto close = [&] { budget.Close(); };
    open(base);
    FillTwoPays();
    close();
    CopyBudgetFolder(base, applied);
    open(applied);
    ASSERT_GT(Pay(kRent, far, "70"), 0);
    close();
    for (const TMovedEndCase& c : cases)
        for (const bool sealedInPlace : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (sealedInPlace ? ", sealed in place" : ", copied"));
            TKillRuns runs(
                [&] {
                    CopyBudgetFolder(c.farPaymentBefore ? applied : base, work);
                    if (!sealedInPlace) return;
                    // The copy's mark is forgotten at its opening: a run writes it again, and
                    // the close seals the folder with it.
                    open(work);
                    RunFromTheBeginning();
                    close();
                },
                [&](const std::string& point) {
                    open(work);
                    // Sealed in place, the mark is trusted: a step killed on the slow path
                    // would not be the one this run is for.
                    if (sealedInPlace && !ReadLastRecalcDate()) return false;
                    ArmKillPoint(point);
                    return c.step();
                },
                [&](const std::string& point) {
                    SCOPED_TRACE(point);
                    EXPECT_EQ(IntegrityOf(work), "ok");
                    open(work);
                    EXPECT_EQ(LeftOver(work), std::vector<std::string>{});
                    EXPECT_TRUE(c.next());
                    close();
                    CopyBudgetFolder(work, full);
                    open(full);
                    FullRun();
                    close();
                    EXPECT_EQ(DumpWithoutJournal(work), DumpWithoutJournal(full));
                });
            runs.AtEachCall("write", work);
            EXPECT_GT(runs.Killed(), 0);
        }
}

// The calendar's rows with their record counters, which a row written anew does not keep.
std::set<std::pair<int, TCalendarEntry>> CalendarRows() {
    std::set<std::pair<int, TCalendarEntry>> rows;
    for (TBudgetTable calendar(tbl::Calendar); !calendar.Eof(); calendar.Next())
        rows.emplace(calendar.FieldByName(fld::N).AsInteger(), CalendarEntryOf(calendar));
    return rows;
}

// Changes one after the other, each followed by a full run of a copy: a counter reading, which
// gives the calendar no entry, writes none; a payment adds its entry and its undo takes it
// away, every other entry staying in place; a charge renamed has its own entries written anew
// after the kept ones of the pay's other charge of the same day and priority, which the run
// still takes second, as a full run does. Every row comes out as the full run makes it.
TEST(CalendarRebuild, AChangeWritesOnlyTheCalendarEntriesItMovesAndEveryRowComesOutAsAFullRun) {
    TRegisteredKinds<> kinds;
    RegisterEventKinds(kinds);
    TestFolders folders;
    const std::string work = folders.MakeBudget("work"), full = folders.MakeBudget("full");
    TReopenedBudget budget(folders);
    const auto open = [&](const std::string& folder) {
        budget.Open(folder);
        budget.Shell().state.BudgetState = 0;
    };
    open(work);
    AddObject(kRent, 0, otPay, "Rent");
    AddObject(kPhone, 0, otPay, "Phone");
    StoreMonthlyCharge(kRent, Today() - 100, "C", "100");
    StoreMonthlyCharge(kRent, Today() - 100, "C", "40");  // the same days and priority
    StoreMonthlyCharge(kPhone, Today() - 100, "C", "20");
    RunFromTheBeginning();
    const auto renameFirstRentCharge = [] {
        TBudgetTable charges(tbl::PayAutoCharges, true, Where(fld::ID) == int{kRent});
        charges.Edit();
        charges.FieldByName(fld::Name).SetAsString("rent");
        charges.Post();
        UpdateDerivedPayData(TDerivedUpdate::CalendarAndRecalcFromDate, Today() - 100, kRent);
        return true;
    };
    const int firstRentEntries = static_cast<int>(
        TBudgetTable(tbl::Calendar, false,
                     Where(fld::NameCharge) == "charge" && Where(fld::IDObject) == int{kRent})
            .RecordCount() /
        2);
    const struct {
        const char* what;
        std::function<bool()> change;
        std::size_t removed, added;
    } cases[] = {
        {"a back-dated reading", [] { return Read(kRent, Today() - 60, "1234") > 0; }, 0, 0},
        {"a back-dated payment", [] { return Pay(kPhone, Today() - 30, "5") > 0; }, 0, 1},
        {"its undo", [] { return UndoTrans(NewestTrans()); }, 1, 0},
        {"a charge renamed", renameFirstRentCharge, std::size_t(firstRentEntries),
         std::size_t(firstRentEntries)},
    };
    ASSERT_GT(firstRentEntries, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::set<std::pair<int, TCalendarEntry>> before = CalendarRows();
        ASSERT_TRUE(c.change());
        const std::set<std::pair<int, TCalendarEntry>> after = CalendarRows();
        std::vector<std::pair<int, TCalendarEntry>> removed, added;
        std::ranges::set_difference(before, after, std::back_inserter(removed));
        std::ranges::set_difference(after, before, std::back_inserter(added));
        EXPECT_EQ(removed.size(), c.removed);
        EXPECT_EQ(added.size(), c.added);
        budget.Close();
        CopyBudgetFolder(work, full);
        open(full);
        FullRun();
        budget.Close();
        EXPECT_EQ(DumpWithoutJournal(work), DumpWithoutJournal(full));
        open(work);
    }
    budget.Close();
}

// A mark in doubt, then a payment 40 days ahead: the opening leaves no mark, so that the payment
// recalculates every pay from the beginning and writes the mark, and every row comes out as a
// full run makes it. A budget made before its tables kept the mark (its "lr" in VLBudget.ini,
// here one that a kill left ahead of the tables) gets the mark's table, empty, at its opening.
// Tables that the seal does not vouch for (a copied folder, say) may hold a mark that no run of
// this program wrote beside their charges, here one naming a day ahead of every charge: their
// opening forgets it. Tables this program alone wrote keep their mark, and their seal after the
// change.
TEST(MovedEnd, AMarkInDoubtIsNotTrustedAndTheNextChangeRecalculatesEveryPay) {
    TRegisteredKinds<> kinds;
    RegisterEventKinds(kinds);
    const TDateTime far = Today() + 40;
    const struct {
        const char* what;
        std::function<void(const std::string& folder)> doubt;
    } cases[] = {
        {"a budget made before the mark's table",
         [far](const std::string& folder) {
             crafted::Run(folder, "DROP TABLE RecalcEnd");
             TIniFile(folder + "/VLBudget.ini")
                 .WriteString("VLBudget", "lr", std::to_string(int(far)));
         }},
        {"tables the gate judges",
         [far](const std::string& folder) {
             crafted::Run(folder, "UPDATE RecalcEnd SET Day = " + std::to_string(int(far)));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolders folders;
        const std::string doubted = folders.MakeBudget("doubted"),
                          full = folders.MakeBudget("full");
        TReopenedBudget budget(folders);
        const auto open = [&](const std::string& folder) {
            budget.Open(folder);
            budget.Shell().state.BudgetState = 0;
        };
        open(doubted);
        FillTwoPays();
        const std::optional<TDateTime> end = ReadLastRecalcDate();
        ASSERT_NE(end, std::nullopt);
        budget.Close();
        open(doubted);
        EXPECT_EQ(ReadLastRecalcDate(), end);
        budget.Close();
        c.doubt(doubted);
        open(doubted);
        EXPECT_EQ(ReadLastRecalcDate(), std::nullopt);
        ASSERT_GT(Pay(kRent, far, "70"), 0);
        EXPECT_EQ(ReadLastRecalcDate(), far);
        budget.Close();
        EXPECT_TRUE(BudgetSealHolds(doubted));
        CopyBudgetFolder(doubted, full);
        open(full);
        FullRun();
        budget.Close();
        EXPECT_EQ(DumpWithoutJournal(doubted), DumpWithoutJournal(full));
    }
}
