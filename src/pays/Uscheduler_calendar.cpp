// The calendar of the open budget: the entries of the auto charges' schedules and of the manual
// charges and payments, rebuilt from a day on.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "pays/Upaytables.h"
#include "pays/Uscheduler.h"
#include "platform/EventLoop.h"
#include "schema/SchemaNames.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"
#include "store/FieldRules.h"
#include "store/U_dm.h"

namespace {

constexpr int kFebruary = 1;
// A schedule's priority orders the charges of one day; stored values outside this range (an
// imported row) are brought into it, so that an automatic charge never sorts as a manual event.
constexpr int kLowestPriority = 1;
constexpr int kHighestPriority = 10;

TDateTime WholeDay(TDateTime date) {
    return std::trunc(date);
}

void AppendEntry(TTable& calendar, const TCalendarEntry& entry) {
    calendar.Append();
    calendar.FieldByName(fld::Date).SetAsDateTime(entry.Date);
    calendar.FieldByName(fld::Deleting).SetAsInteger(1);
    calendar.FieldByName(fld::Priority).SetAsInteger(entry.Priority);
    calendar.FieldByName(fld::IDObject).SetAsInteger(entry.IDObject);
    calendar.FieldByName(fld::IDSchedule).SetAsInteger(entry.IDSchedule);
    calendar.FieldByName(fld::NameCharge).SetAsString(entry.NameCharge);
    calendar.FieldByName(fld::StrSchedule).SetAsString(entry.StrSchedule);
    calendar.Post();
}

// The days from start to end on which the schedule falls, in ascending order.
std::vector<TDateTime> ScheduleDays(const Schedule& schedule, TDateTime start, TDateTime end) {
    std::vector<TDateTime> days;
    start = WholeDay(start);
    end = WholeDay(end);
    if (end < start) return days;
    switch (schedule.Periodicity) {
        case 'U': {
            const TDateTime day = WholeDay(schedule.UnitaryDate);
            if (day >= start && day <= end) days.push_back(day);
            break;
        }
        case 'M': {
            // Month by month: the one day a month can take, when it lies within the period.
            const TYearMonthDay first = DecodeDate(start);
            const TYearMonthDay last = DecodeDate(end);
            for (int year = first.year, month = first.month;
                 year < last.year || (year == last.year && month <= last.month);) {
                const ScheduleMonth& rule = schedule.Months[month - 1];
                if (rule.On) {
                    const int day = month - 1 == kFebruary && rule.LastDay
                                        ? (IsLeapYear(year) ? 29 : 28)
                                        : rule.Day;
                    if (day >= 1 && day <= DaysInMonth(year, month)) {
                        const TDateTime date = EncodeDate(year, month, day);
                        if (date >= start && date <= end) days.push_back(date);
                    }
                }
                if (++month > 12) {
                    month = 1;
                    ++year;
                }
            }
            break;
        }
        case 'W':
            for (TDateTime day = start; day <= end; ++day)
                if (schedule.WeekDays[(DayOfWeek(day) + 5) % 7]) days.push_back(day);
            break;
        default:
            break;
    }
    return days;
}

// How far NextScheduleDays looks: the longest time between two days of a schedule, a 29
// February (2096 to 2104), and a year more.
constexpr int kLookAheadYears = 9;

// The entries of the schedule from start to end, in ascending order of their days.
void ExpandScheduleInto(std::vector<TCalendarEntry>& entries, int payId, int idSchedule,
                        const std::string& nameCharge, TDateTime start, TDateTime end) {
    Schedule schedule;
    if (LoadSchedule(idSchedule, schedule) != 1) return;
    const std::vector<TDateTime> days = ScheduleDays(schedule, start, end);
    if (days.empty()) return;
    // The description is the same for every entry of the schedule: built once.
    const std::string description = DescribeSchedule(schedule);
    const int priority = std::clamp(schedule.Priority, kLowestPriority, kHighestPriority);
    for (const TDateTime day : days)
        entries.push_back({day, priority, payId, schedule.ID, nameCharge, description});
}

bool StartsWith(const std::string& text, char letter) {
    return !text.empty() && text.front() == letter;
}

// The entries that the pays' active auto charges and manual charges and payments give the days
// from `from` to `to`: the charges' in the order of their rows, each schedule's by day, then
// the events'.
std::vector<TCalendarEntry> CalendarEntriesDue(TDateTime from, TDateTime to,
                                               const TPayScope& pays) {
    from = WholeDay(from);
    to = WholeDay(to);
    std::vector<TCalendarEntry> entries;
    for (TBudgetTable charges(tbl::PayAutoCharges, false, pays.Rows(fld::ID)); !charges.Eof();
         charges.Next()) {
        if (!StartsWith(charges.FieldByName(fld::Activity).AsString(), 'A')) continue;
        const TDateTime dateBegin = charges.FieldByName(fld::DateBegin).AsDateTime();
        if (dateBegin <= 0) continue;  // no beginning: the charge was never given one
        const TDateTime dateEnd = charges.FieldByName(fld::DateEnd).AsDateTime();
        const bool unlimited = StartsWith(charges.FieldByName(fld::RestrictTime).AsString(), 'U');
        ExpandScheduleInto(entries, charges.FieldByName(fld::ID).AsInteger(),
                           charges.FieldByName(fld::IDSchedule).AsInteger(),
                           charges.FieldByName(fld::Name).AsString(), std::max(dateBegin, from),
                           unlimited || to < dateEnd ? to : dateEnd);
    }

    const TLangFile texts(ShellServices().LangPath() + "Pay.lng");
    const std::string manualCharge = texts.Read("Pay", "StrManualCharge", "");
    const std::string payment = texts.Read("Pay", "StrPayment", "");
    for (TBudgetTable events(tbl::PayHistory, false,
                             pays.Rows(fld::ID) && Where(fld::DateEvent) >= from &&
                                 Where(fld::DateEvent) <= to && Where(fld::PrtyCharge) == 0 &&
                                 Where(fld::IDCharge) == 0 &&
                                 Where(fld::TypeEvent) != kEventCounter);
         !events.Eof(); events.Next()) {
        const bool charge = events.FieldByName(fld::TypeEvent).AsString() == kEventCharge;
        entries.push_back({events.FieldByName(fld::DateEvent).AsDateTime(),
                           events.FieldByName(fld::NManOper).AsInteger() - kManualPriorityBase,
                           events.FieldByName(fld::ID).AsInteger(), 0,
                           charge ? manualCharge : payment, "-"});
    }
    return entries;
}

}  // namespace

std::vector<TDateTime> NextScheduleDays(const Schedule& schedule, TDateTime from, int count) {
    std::vector<TDateTime> next;
    from = WholeDay(std::max(from, FirstProgramDay()));
    const TDateTime horizon = std::min(from + kLookAheadYears * 366.0, LastProgramDay());
    // A year at a time, so that a schedule of every day does not list nine years of them.
    for (TDateTime start = from; start <= horizon && std::ssize(next) < count; start += 366) {
        for (const TDateTime day : ScheduleDays(schedule, start, std::min(start + 365, horizon))) {
            if (std::ssize(next) == count) break;
            next.push_back(day);
        }
    }
    return next;
}

int ExpandSchedule(int payId, int idSchedule, const std::string& nameCharge, TDateTime start,
                   TDateTime end) {
    std::vector<TCalendarEntry> entries;
    ExpandScheduleInto(entries, payId, idSchedule, nameCharge, start, end);
    TBudgetTable calendar(tbl::Calendar, true);
    for (const TCalendarEntry& entry : entries) AppendEntry(calendar, entry);
    return static_cast<int>(entries.size());
}

TCalendarEntry CalendarEntryOf(TTable& calendar) {
    return {calendar.FieldByName(fld::Date).AsDateTime(),
            calendar.FieldByName(fld::Priority).AsInteger(),
            calendar.FieldByName(fld::IDObject).AsInteger(),
            calendar.FieldByName(fld::IDSchedule).AsInteger(),
            calendar.FieldByName(fld::NameCharge).AsString(),
            calendar.FieldByName(fld::StrSchedule).AsString()};
}

void RebuildCalendarEntries(TDateTime from, TDateTime to, const TPayScope& pays) {
    LetMessagesRun();
    from = WholeDay(from);
    TTransactionScope scope(ShellServices().BudgetPath());
    const std::vector<TCalendarEntry> due = CalendarEntriesDue(from, to, pays);
    // How many of each entry the calendar lacks: the entries due, less those it holds already.
    std::map<TCalendarEntry, int> missing;
    for (const TCalendarEntry& entry : due) ++missing[entry];
    // An entry in place stays where it is; only what is no longer due goes, so that a change
    // that moves no entry writes none, and one that does writes the entries it moves.
    const TFilter heldRows = Where(fld::Date) >= from && pays.Rows(fld::IDObject);
    std::vector<int> notDue;  // the record counters of the rows to delete
    bool anyKept = false;
    for (TBudgetTable held(tbl::Calendar, false, heldRows, idx::Index_Pay); !held.Eof();
         held.Next()) {
        const auto entry = missing.find(CalendarEntryOf(held));
        const bool kept = entry != missing.end() && entry->second > 0 &&
                          held.FieldByName(fld::Deleting).AsInteger() == 1;
        if (kept)
            --entry->second;
        else
            notDue.push_back(held.FieldByName(fld::N).AsInteger());
        anyKept = anyKept || kept;
    }
    TBudgetTable calendar(tbl::Calendar, true);
    calendar.SetFiltered(true);
    const auto remove = [&calendar](TFilter rows) {
        calendar.SetFilter(std::move(rows));
        calendar.DeleteAll();
    };
    if (anyKept) {
        for (const int row : notDue) remove(Where(fld::N) == row);
    } else if (!notDue.empty()) {
        remove(heldRows);  // none stays: one deletion of them all
    }
    calendar.SetFiltered(false);
    for (const TCalendarEntry& entry : due) {
        int& lacking = missing[entry];
        if (lacking == 0) continue;
        --lacking;
        AppendEntry(calendar, entry);
    }
    scope.Commit();
    LetMessagesRun();
}
