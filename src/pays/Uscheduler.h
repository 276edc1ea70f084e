// Schedules of the automatic charges: the record, its stored texts, the schedule store of the
// open budget and the one-line description of a schedule.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decimal/Large_fix.h"
#include "pays/PayScope.h"
#include "platform/Dates.h"

class TTable;

// One month of a by-month schedule.
struct ScheduleMonth {
    bool On = false;  // the month takes part
    // The day of the month, 1 to 31; February's last-day choice gives 30 in the schedule dialog
    // and 32 when read back from the table.
    int Day = 1;
    bool LastDay = false;  // the month's last day; only February's is set and honoured
};

// When one automatic charge falls due; a plain record copied by value.
struct Schedule {
    int ID = 0;                              // Schedules.db ID; 0 for a schedule not stored yet
    char Periodicity = 0;                    // 'U' on one date, 'M' by month, 'W' by week
    TDateTime UnitaryDate = 0;               // the date of a unitary schedule, a whole day
    std::array<ScheduleMonth, 12> Months{};  // January first
    std::array<bool, 7> WeekDays{};          // Monday first
    int Priority = 0;                        // 1 to 10, among the charges of one day
};

// The 7-character week text: 'Y' or 'N' per weekday, Monday first.
std::string EncodeWeekDays(const Schedule& schedule);

// The 36-character month text: per month, January first, 'Y' or 'N' for On, then "32" when its
// LastDay is set, else its Day as two digits.
std::string EncodeMonthesDays(const Schedule& schedule);

// Reads the two texts back into the record (the table's row and the journal's schedule block
// store them alike): a month is on for 'Y', its Day is the number of its two digits and 32
// also sets LastDay; a weekday is on for 'Y'. Characters missing from a short text read as
// 'N', and a day whose two digits are not both there reads as day 0, which no day matches.
void DecodeMonthesDays(std::string_view text, Schedule& schedule);
void DecodeWeekDays(std::string_view text, Schedule& schedule);

// The schedule of a new automatic charge: ID 0, by month, today, every month on day 1 without
// the last day, every weekday on, priority 5.
void SetDefaultSchedule(Schedule& schedule);

// The description shown in the auto-charge list, the auto-charge editor and the calendar, in
// the texts of "Schedule.lng" of the language folder (read at every call; a missing key reads
// as empty): "UnitaryStr" with the date, the months as "MM.DD" (February's last day as
// "LastDayStr"), "EachMmonthOnOneStr" when all twelve months fall on one day, where the user's
// calendar is not the Gregorian one followed by a blank and "GregorianMonthsStr" (which reads
// "(Gregorian months)" where the language lacks it), the weekday names, "EachDaysStr" for all
// seven, "EmptyScheduleStr" when none is on; then ", " and "PriorityStr". Empty for an unknown
// periodicity.
std::string DescribeSchedule(const Schedule& schedule);

// Where the user's calendar is not the Gregorian one (DateCalendar: the Persian solar calendar),
// a by-month schedule's months are still Gregorian ones, so that a day chosen lands on another
// day of the user's months (day 1 falls on the 9th to the 12th of the Persian months): the text
// that says so and shows the first days on which the schedule falls due from `from` on, in the
// user's calendar ("NextDaysStr" of "Schedule.lng" [ScheduleStr] with "[from]" and "[days]": up
// to kShownScheduleDays days, NextScheduleDays). Empty under the Gregorian calendar, for another
// periodicity and for a schedule that does not fall due.
inline constexpr int kShownScheduleDays = 3;
std::string GregorianMonthsText(const Schedule& schedule, TDateTime from);

// The store: Schedules.db of the open budget, through a table of each call's own.
//
// 1 + the largest ID of the table (1 when it is empty); lets the message loop run once first.
int NextScheduleId();

// Appends one row for the schedule and returns its ID: the record's ID, or NextScheduleId when
// that is 0 or when a row with the record's ID exists already (an ID never names two
// schedules). Never updates a row and never changes the record; lets the message loop run once
// after the row is written.
int SaveSchedule(const Schedule& schedule);

// Deletes the row with that ID: true, or false when there is none.
bool DeleteSchedule(int id);

// Fills the record from the row with that ID and returns 1; 0, with the record untouched, when
// there is no such row.
int LoadSchedule(int id, Schedule& schedule);

// ---------------------------------------------------------------------------------------------
// The calendar (Uscheduler_calendar.cpp): Calendar.db of the open budget, derived from the
// active auto charges and the manual charges and payments, never journaled.

// Appends the calendar entries of one auto charge for the days start to end, both included, in
// ascending order: its schedule's unitary date, the days of the months that are on (February's
// last day: the 29th in a leap year, the 28th otherwise; a day the month lacks never falls), or
// the weekdays that are on. Each entry: Deleting 1, the schedule's Priority (kept within 1 to
// 10), the pay, the schedule's ID, the charge's name and the schedule's description. A schedule
// that cannot be loaded or has another periodicity adds nothing. Returns the entries added.
int ExpandSchedule(int payId, int idSchedule, const std::string& nameCharge, TDateTime start,
                   TDateTime end);

// The first `count` days, from the whole day `from` on, on which the schedule falls, in
// ascending order, found as ExpandSchedule finds them; fewer where it falls less often within the
// next nine years or the program's days (a unitary date, no month or weekday on, a day that no
// month chosen has).
std::vector<TDateTime> NextScheduleDays(const Schedule& schedule, TDateTime from, int count);

// One entry of the calendar: its Deleting is 1.
struct TCalendarEntry {
    TDateTime Date;
    int Priority;
    int IDObject;
    int IDSchedule;
    std::string NameCharge;
    std::string StrSchedule;
    auto operator<=>(const TCalendarEntry&) const = default;
};

// The entry of the calendar table's row.
TCalendarEntry CalendarEntryOf(TTable& calendar);

// Rebuilds the calendar from the day `from` (day 0: the whole calendar) so that from that day on
// it holds exactly the entries of the days from to to of every active auto charge (from its
// DateBegin, or from `from` when that is later, to its DateEnd when limited and earlier than
// `to`, else to `to`) and one entry per manual charge and payment (PrtyCharge and IDCharge 0;
// Priority NManOper - 9000, IDSchedule 0, NameCharge "StrManualCharge" or "StrPayment" of the
// language folder's "Pay.lng" [Pay], StrSchedule "-"). A charge without a DateBegin (day 0 or
// before) falls nowhere. It writes only what differs: the entries held that are not due (or
// not with Deleting 1) are deleted and the entries due that are missing added, each once for
// each time it is due, so that a change that moves no entry (a counter reading) writes none.
// One store transaction: it is all written or, on an error, not at all. Lets paint and timer
// events run at its start and end. Given pays, it rebuilds their entries only; the other pays'
// entries stay as they are.
void RebuildCalendarEntries(TDateTime from, TDateTime to, const TPayScope& pays = kEveryPay);

// ---------------------------------------------------------------------------------------------
// Automatic charges, balances and the recalculation (Uscheduler_recalc.cpp). They write
// PayHistory.db directly, outside the journal. An amount stored as text that is no number (an
// imported row) counts as 0: an error 1020 naming the pay, the day and the text enters the
// action's error context and is reported (ReportGlobalErrors), which stops the open budget.

// Reads the amounts stored for one pay's event. A text that is no number counts as 0, and an
// error naming the pay, the day and the text enters the action's error context; Failed() then
// tells the caller to report it (ReportGlobalErrors) once its work is written.
class TAmountReader {
public:
    TAmountReader(int payId, TDateTime date) : payId_(payId), date_(date) {}
    large_fix Read(const std::string& text);
    bool Failed() const { return failed_; }
    // The day of the events read next (the error names it).
    void SetDate(TDateTime date) { date_ = date; }

private:
    int payId_;
    TDateTime date_;
    bool failed_ = false;
};

// Appends the automatic charge of the pay's auto charge with that IDSchedule for the day and
// returns 0: a constant charge's ConstValue unrounded, an algorithm's result for the day
// rounded to 2 decimals (0 when it failed: its errors are reported), 0 for another ItemType;
// CurBalance the pay's balance at the day (GetPayBalanceAt) less the value, ForPayment what is
// due. Returns -2 and writes nothing when the pay has no such auto charge, and
// kFatalObject (-3, reported by the algorithm storage) when its algorithm does not exist.
int ComputeAutoCharge(int payId, int idSchedule, int priority, TDateTime date);

// Recomputes CurBalance (and for a charge ForPayment) of the pay's manual charge or payment of
// that day and NManOper, chained on the CurBalance of the pay's charge or payment just before
// it (0 when there is none or it is empty). Nothing when there is no such event.
void RecomputeEventBalance(int payId, int nManOper, TDateTime date);

// Deletes every automatic charge ("CH" with IDCharge above 0) of the pays (every pay by
// default) dated that day or later.
void DeleteAutoChargeRows(TDateTime date, const TPayScope& pays = kEveryPay);

// Takes the derived pay data of the tables in the folder (an unpacked archive's, before they
// reach a budget) as not yet computed: every automatic charge and calendar entry is deleted, and
// the CurBalance and ForPayment of every other event emptied, as on events that no run has
// reached yet, and the mark of the last complete run forgotten (ForgetRecalcEnd). A run (or the
// budget's start) then writes them anew from the events, so that nothing of them is taken from
// the archive. One store transaction.
void ClearDerivedPayData(const std::string& folder);

// The mark of the derived pay data: the day on which the last complete run of every pay ended,
// the one row of the open budget's table RecalcEnd. Written as the date's day number, replacing
// the row, in the store transaction that is open (the run's own, inside the caller's), so that
// it reaches the disk with the charges it describes or not at all.
void WriteLastRecalcDate(TDateTime date);
// The day the mark names; nothing when the table holds no row or more than one: then no run is
// known to have left every pay's charges in place. With it, every pay's automatic charges reach
// that day and none lies later. ("lr" of an older VLBudget.ini is no such mark: it was written
// beside the store, not with it.)
std::optional<TDateTime> ReadLastRecalcDate();
// Deletes the mark of the tables in the folder; nothing when they hold none or lack its table
// (tables made before it existed), and then writes nothing. In the store transaction that is
// open, if any.
void ForgetRecalcEnd(const std::string& folder);

// The log of a run (the recalculation dialog's memo): cleared at the start, one line per entry.
class TRecalcLog {
public:
    virtual void ClearLog() = 0;
    virtual void AddLogLine(const std::string& line) = 0;

protected:
    ~TRecalcLog() = default;
};

// The progress of a run (the dialog's progress bar), counted in days from its first day.
class TRecalcProgress {
public:
    // Minimum 0, the maximum given, position 0.
    virtual void StartProgress(int maximum) = 0;
    virtual void SetProgress(int position) = 0;

protected:
    ~TRecalcProgress() = default;
};

// The day a run asked to end on `to` ends on: `to`, or the latest pay event
// (TDM::LatestPayEventDate, today at the earliest) when that lies later; for a set of pays the
// set's last day in place of the latest pay event. Callers rebuild the calendar up to it (and
// their margin) before the run.
TDateTime RecalcLastDay(TDateTime to, const TPayScope& pays = kEveryPay);

// Recalculates the open budget's automatic charges and balances from the day `from` on:
// deletes the automatic charges from `from` on, then handles the calendar's entries of the days
// from `from` to RecalcLastDay(to, pays) in order (ComputeAutoCharge for Priority 0 or more,
// RecomputeEventBalance for the manual ones). The run goes on past `to` to the latest pay event
// so that every automatic charge and balance after `to` is what a run from the beginning
// makes: a period ends where the caller says or later, never earlier. The run starts a clean
// error context (ResetGlobalErrors): an error an earlier action left there is not the run's.
// After every entry it reads the error context's HasErrors and `stop`, and ends there with
// false when either is set: an error (reported as the algorithm errors are, ReportGlobalErrors)
// or a stop rolls the whole run back, so that the budget holds every row as before the run, its
// mark included. After the last entry a run of every pay writes the mark (WriteLastRecalcDate of
// the day the run ended on) in the run's store transaction, before its commit, and the run
// returns true. A first day
// after that day handles no entry and returns true.
// The log, when given, gets ">>> date: pay, charge name, schedule." per entry; the progress,
// when given, runs from 0 to the days from `from` to the run's last day (0 when below 1), moved
// by the entries strictly between the first and the last day and set to its maximum at the end.
// Paint and timer events run at most every 50 ms.
// One store transaction (a savepoint inside an open one): an error, a fatal error (a missing
// algorithm) or a failure of the store rolls the whole run back and returns false or throws.
// Given pays, the run deletes and writes their charges and balances only, the entries of each
// day in the order a run of every pay takes them (by day, Priority and pay): a run of the pays
// a change can reach (ReachOfChange) thus leaves every row as a run of every pay would.
// The pays whose charges or balances the run's charges read for a later day (RunOrderOf) are
// walked first, whole, and the run's own walk writes them again a day at a time, so that such a
// read meets what this run writes there and the rows depend on the budget's data alone (a month
// at a time where they read each other back only in earlier months). A charge before `from` that
// reads a day the run writes anew has the run begin at its month (RunOrderOf's From), so that no
// row depends on the day the runs began. Pays that read later days of each other in a ring are
// reported before anything is written (an error 1020 naming them, which stops the budget), and
// the run returns false.
bool RecalculateBudget(const bool& stop, TRecalcLog* log, TRecalcProgress* progress, TDateTime from,
                       TDateTime to, const TPayScope& pays = kEveryPay);

// The first day of the open budget's pay data: the earlier of the calendar's first day and the
// earliest pay event (each today when there is none), so never after today; for a set of pays
// the same of their entries and events.
TDateTime RecalcFromBeginDate(const TPayScope& pays = kEveryPay);

// The recalculation of the pays that follows a change while the budget runs: RecalculateBudget
// from the date, or from RecalcFromBeginDate when fromBeginning is set, to its last day
// (RecalcLastDay of today), without a log and never stopped by the caller; then the number and
// pay frames reload at their next show (their reload marks are reset). The calendar is not
// rebuilt here: callers rebuild it before. Returns what RecalculateBudget returns.
bool RunAutomaticRecalc(bool fromBeginning, TDateTime date, TRecalcProgress* progress,
                        const TPayScope& pays = kEveryPay);
