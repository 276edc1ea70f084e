// Automatic charges and balances of the open budget's pays, and the recalculation that writes
// them anew for a period of the calendar.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "algorithms/NumberRings.h"
#include "algorithms/Ugetdata.h"
#include "algorithms/Uq519algorithm01.h"
#include "decimal/Large_fix.h"
#include "pays/RunOrder.h"
#include "pays/Upaytables.h"
#include "pays/Uscheduler.h"
#include "platform/Database.h"
#include "platform/EventLoop.h"
#include "schema/SchemaNames.h"
#include "shell/ShellServices.h"
#include "store/U_dm.h"
#include "store/Utransactions.h"

namespace {

constexpr int kNoAutoCharge = -2;
// Paint and timer events run at most this often during a run.
constexpr std::chrono::milliseconds kEventInterval(50);

TDateTime WholeDay(TDateTime date) {
    return std::trunc(date);
}

// The pay's name: from the main window's index, or, where that holds no name for it (the start
// of a day recalculates before the tree is built), from the budget's objects; "" for a pay that
// is gone.
std::string PayName(int payId) {
    const TShellServices& services = ShellServices();
    std::string name = services.Index().GetObjectName(payId, services.BudgetPath());
    if (!name.empty()) return name;
    TBudgetTable objects(tbl::Objects);
    return objects.Locate(fld::ID, {payId}) ? objects.FieldByName(fld::Name).AsString() : "";
}

bool StartsWith(const std::string& text, char letter) {
    return !text.empty() && text.front() == letter;
}

// The value of an auto charge for the day: its constant unrounded, its algorithm's result
// rounded to cents (0 when the calculation failed: its errors are reported at once), 0 for
// another kind. kFatalObject in `fatal` when the algorithm does not exist.
large_fix ChargeValue(TTable& charge, int payId, TDateTime date, TAmountReader& amounts,
                      bool& fatal) {
    const std::string itemType = charge.FieldByName(fld::ItemType).AsString();
    if (StartsWith(itemType, 'C'))
        return amounts.Read(charge.FieldByName(fld::ConstValue).AsString());
    if (!StartsWith(itemType, 'A')) return large_fix();
    const bool fatalBefore = ShellServices().FatalClose();
    const Algorithm01 algorithm = DM->LoadAlgorithm(charge.FieldByName(fld::IDAlg).AsInteger());
    if (!fatalBefore && ShellServices().FatalClose()) {
        fatal = true;
        return large_fix();
    }
    ResetGlobalErrors();
    const Error01 result = CalculateAlgorithm(date, algorithm);
    // The errors are shown under the pay's name, looked up only for them.
    if (ErrWatch().HasErrors) ErrWatch().NameObject = PayName(payId);
    ReportGlobalErrors();
    if (result.ErrCode != 0) return large_fix();
    return amounts.Read(result.Text).Round(2);
}

void SetAmount(TTable& row, std::string_view field, const large_fix& value) {
    row.FieldByName(field).SetAsString(value.ToString());
}

// The place of each auto charge (by pay and IDSchedule) in its pay's list, in the order of the
// rows: the order in which a rebuild adds the entries of one pay's charges.
std::map<std::pair<int, int>, int> ChargePlaces(const TPayScope& pays) {
    std::map<std::pair<int, int>, int> places;
    for (TBudgetTable charges(tbl::PayAutoCharges, false, pays.Rows(fld::ID)); !charges.Eof();
         charges.Next())
        places.try_emplace({charges.FieldByName(fld::ID).AsInteger(),
                            charges.FieldByName(fld::IDSchedule).AsInteger()},
                           static_cast<int>(places.size()));
    return places;
}

// The pays' calendar entries of the days from to to, in the order a run takes them: by day and
// Priority, then by pay, then by the place of the entry's charge in its pay's list (as a
// rebuild of every pay adds them to an empty calendar), then as they were added. So the order
// is a full rebuild's whatever order the entries were added in: a rebuild of some pays adds
// theirs after the others', and a rebuild keeps the entries in place and adds the missing
// ones after them.
std::vector<TCalendarEntry> EntriesOf(TDateTime from, TDateTime to, const TPayScope& pays) {
    std::vector<std::pair<int, TCalendarEntry>> placed;
    const std::map<std::pair<int, int>, int> places = ChargePlaces(pays);
    for (TBudgetTable calendar(
             tbl::Calendar, false,
             Where(fld::Date) >= from && Where(fld::Date) <= to && pays.Rows(fld::IDObject));
         !calendar.Eof(); calendar.Next()) {
        TCalendarEntry entry = CalendarEntryOf(calendar);
        const auto place = places.find({entry.IDObject, entry.IDSchedule});
        placed.emplace_back(place == places.end() ? 0 : place->second, std::move(entry));
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        return std::tie(a.second.Date, a.second.Priority, a.second.IDObject, a.first) <
               std::tie(b.second.Date, b.second.Priority, b.second.IDObject, b.first);
    });
    std::vector<TCalendarEntry> entries;
    entries.reserve(placed.size());
    for (auto& [place, entry] : placed) entries.push_back(std::move(entry));
    return entries;
}

// Lets paint and timer events run when the interval has passed since they last ran.
class TEventThrottle {
public:
    void LetMessagesRun() {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < kEventInterval) return;
        last_ = now;
        ::LetMessagesRun();
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The tables a run reads and writes, open for the whole run: the auto charges looked up, the
// history appended to, and two views of the history whose filter each step replaces (the
// balance before a charge, the charges and payments of a manual event's pay).
struct TChargeTables {
    TBudgetTable charges{tbl::PayAutoCharges};
    TBudgetTable history{tbl::PayHistory, true};
    TBudgetTable balances{tbl::PayHistory};
    TBudgetTable events{tbl::PayHistory, true};
};

int ComputeAutoCharge(TChargeTables& tables, int payId, int idSchedule, int priority,
                      TDateTime date) {
    date = WholeDay(date);
    TTable& charge = tables.charges;
    if (!charge.Locate("ID;IDSchedule", {payId, idSchedule})) return kNoAutoCharge;
    const std::string name = charge.FieldByName(fld::Name).AsString();
    TAmountReader amounts(payId, date);
    bool fatal = false;
    const large_fix value = ChargeValue(charge, payId, date, amounts, fatal);
    if (fatal) return kFatalObject;
    const large_fix balance = BalanceAfterEvent(
        kEventCharge, amounts.Read(GetPayBalanceAt(tables.balances, payId, date)), value);

    TTable& history = tables.history;
    history.Append();
    history.FieldByName(fld::ID).SetAsInteger(payId);
    history.FieldByName(fld::DateEvent).SetAsDateTime(date);
    history.FieldByName(fld::TypeEvent).SetAsString(kEventCharge);
    history.FieldByName(fld::IDCharge).SetAsInteger(idSchedule);
    history.FieldByName(fld::PrtyCharge).SetAsInteger(priority);
    history.FieldByName(fld::NManOper).SetAsInteger(0);
    SetAmount(history, fld::Charge, value);
    SetAmount(history, fld::ForPayment, ForPaymentOf(balance));
    SetAmount(history, fld::CurBalance, balance);
    history.FieldByName(fld::Descript).SetAsString(name);
    history.Post();
    if (amounts.Failed()) ReportGlobalErrors();
    return 0;
}

void RecomputeEventBalance(TChargeTables& tables, int payId, int nManOper, TDateTime date) {
    date = WholeDay(date);
    TTable& events = tables.events;
    events.SetFilter(Where(fld::ID) == payId && Where(fld::TypeEvent) != kEventCounter);
    events.SetFiltered(true);
    if (!events.Locate("ID;DateEvent;NManOper", {payId, date, nManOper})) return;
    TAmountReader amounts(payId, date);
    large_fix previous;
    events.Prior();
    if (!events.Bof()) {
        previous = amounts.Read(events.FieldByName(fld::CurBalance).AsString());
        events.Next();
    }
    const std::string typeEvent = events.FieldByName(fld::TypeEvent).AsString();
    const bool charge = typeEvent == kEventCharge;
    const large_fix amount =
        amounts.Read(events.FieldByName(charge ? fld::Charge : fld::Payment).AsString());
    const large_fix balance =
        BalanceAfterEvent(charge ? kEventCharge : kEventPayment, previous, amount);
    events.Edit();
    SetAmount(events, fld::CurBalance, balance);
    if (charge) SetAmount(events, fld::ForPayment, ForPaymentOf(balance));
    events.Post();
    if (amounts.Failed()) ReportGlobalErrors();
}

// The automatic charges of pays that an earlier walk of the run wrote, deleted a day at a time as
// the walk that writes them again reaches the day: each entry of a day then meets the pays'
// charges of the day that come before it and none after it, as a walk that deleted them all
// first, while a read of a later day finds them written.
class TWrittenAhead {
public:
    TWrittenAhead(const std::set<int>& pays, TDateTime from) : cleared_(from - 1) {
        std::vector<TFilter> named;
        for (const int pay : pays) {
            named.push_back(Where(fld::ID) == pay);
            if (named.size() < kMostPaysNamed && pay != *pays.rbegin()) continue;
            pays_.push_back(TFilter::AnyOf(std::exchange(named, {})));
        }
    }

    // Deletes the pays' automatic charges after the last day cleared, up to the day.
    void ClearUpTo(TDateTime day) {
        if (day <= cleared_) return;
        for (const TFilter& pays : pays_) {
            history_.SetFilter(pays && Where(fld::DateEvent) > cleared_ &&
                               Where(fld::DateEvent) <= day && AutomaticCharges());
            history_.SetFiltered(true);
            history_.DeleteAll();
        }
        cleared_ = day;
    }

private:
    std::vector<TFilter> pays_;  // each names at most kMostPaysNamed pays
    TDateTime cleared_;
    TBudgetTable history_{tbl::PayHistory, true};
};

// The walks of one run over its entries, in the run's order, with the tables they share.
class TRunWalks {
public:
    TRunWalks(const bool& stop, TDateTime from) : stop_(stop), from_(from) {}

    // Writes the automatic charges and balances of the entries of the pays (every pay's when
    // null) but the `keptPays`, deleting day by day those of `writtenBefore` (when given) that
    // an earlier walk wrote; the run's own walk logs and shows its progress (maximum: the run's
    // days). False when an error, a fatal error or the stop ended it.
    // The entries are those of the days from `first` on.
    bool Walk(std::span<const TCalendarEntry> entries, TDateTime first, const std::set<int>* pays,
              const std::set<int>* writtenBefore, TRecalcLog* log = nullptr,
              TRecalcProgress* progress = nullptr, int maximum = 0,
              const std::set<int>* keptPays = nullptr) {
        std::optional<TWrittenAhead> ahead;
        if (writtenBefore != nullptr && !writtenBefore->empty()) ahead.emplace(*writtenBefore, first);
        for (const TCalendarEntry& entry : entries) {
            if (pays != nullptr && !pays->contains(entry.IDObject)) continue;
            if (ahead) ahead->ClearUpTo(entry.Date);
            if (log != nullptr)
                log->AddLogLine(">>> " + DateToStr(entry.Date) + ": " + PayName(entry.IDObject) +
                                ", " + entry.NameCharge + ", " + entry.StrSchedule + ".");
            // A kept pay's entries an earlier walk wrote as this one would write them.
            const bool kept = keptPays != nullptr && keptPays->contains(entry.IDObject);
            if (!kept && !Write(entry)) return false;
            const int position = static_cast<int>(entry.Date - from_);
            if (progress != nullptr && position > 0 && position < maximum)
                progress->SetProgress(position);
            events_.LetMessagesRun();
            // An error (already reported) fails the run, and the caller's stop ends it: either
            // way it is rolled back whole, so that no run leaves some pays' charges deleted and
            // not written again, which no mark could tell.
            if (ErrWatch().HasErrors || stop_) return false;
        }
        return true;
    }

private:
    // Writes the entry's automatic charge, or the balance of its manual event. False when a fatal
    // error ends the program: the run leaves nothing of itself behind.
    bool Write(const TCalendarEntry& entry) {
        if (entry.Priority < 0) {
            RecomputeEventBalance(tables_, entry.IDObject, entry.Priority + kManualPriorityBase,
                                  entry.Date);
            return true;
        }
        return ComputeAutoCharge(tables_, entry.IDObject, entry.IDSchedule, entry.Priority,
                                 entry.Date) != kFatalObject;
    }

    const bool& stop_;
    TDateTime from_;
    TEventThrottle events_;
    TChargeTables tables_;
};

// The name of the algorithm, "" when there is none.
std::string AlgorithmName(int id) {
    TBudgetTable algorithms(tbl::Algorithms);
    return algorithms.Locate(fld::ID, {id}) ? algorithms.FieldByName(fld::Name).AsString() : "";
}

// Reports the ring of pays that read later days of each other under the algorithm of its first
// pay that reads the second so (an error 1020 naming them), which stops the budget.
void ReportRing(const TRunOrder& order) {
    const auto quoted = [](std::int64_t pay) {
        return "\"" + PayName(static_cast<int>(pay)) + "\"";
    };
    const std::string reader = quoted(order.Ring.front());
    const std::vector<std::int64_t> ring(order.Ring.begin(), order.Ring.end());
    const std::string text = ring.size() == 1
                                 ? reader + " reads its own charges or balances of a later day"
                                 : reader + " reads charges or balances of a later day of " +
                                       quoted(ring[1]) + ", which depend on " + reader + ": " +
                                       RingText(ring, quoted);
    const std::string algorithm = AlgorithmName(order.RingAlgorithm);
    GlobatErrWatch& watch = ErrWatch();
    watch.NameObject = PayName(order.Ring.front());
    watch.NameAlg = algorithm;  // the one whose calculation the ring keeps from starting
    AddGlobalError(algorithm, Error01{algorithm, -1, kErrDatumNotObtained, text});
    ReportGlobalErrors();
}

}  // namespace

int ComputeAutoCharge(int payId, int idSchedule, int priority, TDateTime date) {
    TChargeTables tables;
    return ComputeAutoCharge(tables, payId, idSchedule, priority, date);
}

void RecomputeEventBalance(int payId, int nManOper, TDateTime date) {
    TChargeTables tables;
    RecomputeEventBalance(tables, payId, nManOper, date);
}

void DeleteAutoChargeRows(TDateTime date, const TPayScope& pays) {
    TTransactionScope scope(ShellServices().BudgetPath());
    {
        TBudgetTable charges(
            tbl::PayHistory, true,
            pays.Rows(fld::ID) && Where(fld::DateEvent) >= WholeDay(date) && AutomaticCharges());
        charges.DeleteAll();
    }
    scope.Commit();
}

void ClearDerivedPayData(const std::string& folder) {
    TTransactionScope scope(folder);
    {
        TTable history;
        history.SetDatabaseName(folder);
        history.SetTableName(tbl::PayHistory);
        history.SetFilter(AutomaticCharges());
        history.SetFiltered(true);
        history.Open();
        history.DeleteAll();
        history.SetFiltered(false);
        for (history.First(); !history.Eof(); history.Next()) {
            if (history.FieldByName(fld::CurBalance).AsString().empty() &&
                history.FieldByName(fld::ForPayment).AsString().empty())
                continue;
            history.Edit();
            history.FieldByName(fld::CurBalance).SetAsString("");
            history.FieldByName(fld::ForPayment).SetAsString("");
            history.Post();
        }
        TTable calendar;
        calendar.SetDatabaseName(folder);
        calendar.SetTableName(tbl::Calendar);
        calendar.Open();
        calendar.DeleteAll();
        ForgetRecalcEnd(folder);
    }
    scope.Commit();
}

void WriteLastRecalcDate(TDateTime date) {
    const std::string& folder = ShellServices().BudgetPath();
    TTransactionScope scope(folder);
    {
        TBudgetTable end(tbl::RecalcEnd, true, {}, "");
        DeleteAllRows(end);
        end.Append();
        end.FieldByName(fld::Day).SetAsInteger(static_cast<int>(WholeDay(date)));
        end.Post();
    }
    scope.Commit();
}

std::optional<TDateTime> ReadLastRecalcDate() {
    TBudgetTable end(tbl::RecalcEnd, false, {}, "");
    if (end.Eof()) return std::nullopt;
    const int day = end.FieldByName(fld::Day).AsInteger();
    end.Next();
    // A second row is no mark the runs wrote.
    if (!end.Eof()) return std::nullopt;
    return TDateTime(day);
}

void ForgetRecalcEnd(const std::string& folder) {
    TTable end;
    end.SetDatabaseName(folder);
    end.SetTableName(tbl::RecalcEnd);
    try {
        end.Open();
    } catch (const ETableMissing&) {
        return;  // tables made before the mark existed hold none
    }
    // Tables without a mark are not written: their seal and stamp stay as they are.
    if (!end.Eof()) end.DeleteAll();
}

TDateTime RecalcLastDay(TDateTime to, const TPayScope& pays) {
    return std::max(WholeDay(to), WholeDay(pays.All() ? DM->LatestPayEventDate() : pays.LastDay()));
}

bool RecalculateBudget(const bool& stop, TRecalcLog* log, TRecalcProgress* progress, TDateTime from,
                       TDateTime to, const TPayScope& pays) {
    // Every automatic charge from `from` on is deleted below: the run writes them all anew, and
    // the balances after them, up to the latest pay event even when `to` lies before it. So does
    // it from an earlier day where a charge before `from` reads what it writes.
    const TRunOrder order = RunOrderOf(pays, WholeDay(from));
    from = order.From;
    to = RecalcLastDay(to, pays);
    if (log != nullptr) log->ClearLog();
    // The run's errors are its own: what an earlier action left in the context must neither
    // fail this run nor be shown with its errors.
    ResetGlobalErrors();
    const int maximum = std::max(0, static_cast<int>(to - from));
    if (progress != nullptr) progress->StartProgress(maximum);
    if (!order.Ring.empty()) {
        ReportRing(order);
        return false;
    }

    TTransactionScope scope(ShellServices().BudgetPath());
    DeleteAutoChargeRows(from, pays);
    const std::vector<TCalendarEntry> entries = EntriesOf(from, to, pays);
    TRunWalks walks(stop, from);
    // The pays of the last set that the run's own walk writes again.
    std::set<int> writtenAgain;
    if (!order.WrittenFirst.empty())
        std::set_difference(order.WrittenFirst.back().begin(), order.WrittenFirst.back().end(),
                            order.Kept.begin(), order.Kept.end(),
                            std::inserter(writtenAgain, writtenAgain.end()));
    // The whole period at once, or a month at a time (TRunOrder::ByMonth), each part's entries
    // in turn: the pays whose later days the run's charges read are written first, each set
    // whole, so that such a read meets what this run writes there.
    for (auto part = entries.begin(); part != entries.end();) {
        const TDateTime first = part == entries.begin() ? from : FirstDayOfMonth(part->Date);
        const auto end =
            !order.ByMonth ? entries.end()
                           : std::find_if(part, entries.end(), [&](const TCalendarEntry& entry) {
                                 return entry.Date > LastDayOfMonth(part->Date);
                             });
        const std::span<const TCalendarEntry> entriesOfPart(part, end);
        const std::set<int>* writtenBefore = nullptr;
        for (const std::set<int>& firstSet : order.WrittenFirst) {
            if (!walks.Walk(entriesOfPart, first, &firstSet, writtenBefore)) return false;
            writtenBefore = &firstSet;
        }
        if (!walks.Walk(entriesOfPart, first, nullptr,
                        writtenBefore != nullptr ? &writtenAgain : nullptr, log, progress, maximum,
                        &order.Kept))
            return false;
        part = end;
    }
    if (pays.All()) WriteLastRecalcDate(to);
    scope.Commit();
    if (progress != nullptr) progress->SetProgress(maximum);
    return true;
}

TDateTime RecalcFromBeginDate(const TPayScope& pays) {
    if (pays.All()) return std::min(DM->FirstCalendarDate(), DM->EarliestPayEventDate());
    TDateTime first = Today();
    for (const int pay : pays.Pays()) {
        TBudgetTable entries(tbl::Calendar, false, Where(fld::IDObject) == pay);
        if (!entries.Eof()) first = std::min(first, entries.FieldByName(fld::Date).AsDateTime());
        TBudgetTable events(tbl::PayHistory, false, Where(fld::ID) == pay);
        if (!events.Eof()) first = std::min(first, events.FieldByName(fld::DateEvent).AsDateTime());
    }
    return first;
}

bool RunAutomaticRecalc(bool fromBeginning, TDateTime date, TRecalcProgress* progress,
                        const TPayScope& pays) {
    const bool stop = false;
    const TDateTime from = fromBeginning ? RecalcFromBeginDate(pays) : date;
    const bool complete = RecalculateBudget(stop, nullptr, progress, from, Today(), pays);
    ShellServices().ResetShownMark(TShownMark::Number);
    ShellServices().ResetShownMark(TShownMark::Pay);
    return complete;
}

large_fix TAmountReader::Read(const std::string& text) {
    try {
        return large_fix(text.c_str());
    } catch (const LargeError&) {
        const std::string name = PayName(payId_);
        GlobatErrWatch& watch = ErrWatch();
        if (watch.NameObject.empty()) watch.NameObject = name;
        AddGlobalError(name, Error01{name, -1, kErrDatumNotObtained,
                                     "The amount '" + text + "' stored for " + name + " on " +
                                         DateToStr(date_) + " is not a number"});
        failed_ = true;
        return large_fix();
    }
}
