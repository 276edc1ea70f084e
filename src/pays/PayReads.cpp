// What the algorithms of the open budget's pays and numbers read of each other.
#include "pays/PayReads.h"

#include <algorithm>
#include <cmath>

#include "algorithms/Ugetdata.h"
#include "pays/Uscheduler.h"
#include "schema/SchemaNames.h"
#include "store/U_dm.h"

namespace {

// The pay sub-sources that read at a shifted day (2 to 14, even; the day is Param1) and the
// events of a month (15 to 26, the charges' up to 21), whose month decrement is Param2.
constexpr int kLastMonthDay = 31;
constexpr int kFirstShiftedDay = 2, kLastShiftedDay = 14, kFirstMonthEvents = 15,
              kLastMonthCharges = 21, kLastMonthEvents = 26;

// The whole number of a datum's parameter, or nothing for a text that is none.
std::optional<int> ParamOf(const std::string& text) {
    try {
        return SourceParamToInt(text);
    } catch (const EDataSourceError&) {
        return std::nullopt;
    }
}

// The rows of algorithm items: an ItemType that begins with "A".
TFilter AlgorithmItems() {
    return Where(fld::ItemType) >= "A" && Where(fld::ItemType) < "B";
}

// An algorithm item: its owner, when it begins, whether a run calculates it and the first day of
// a month it falls on (an auto charge's by its schedule; 1 for a number's item, which is read on
// any day).
struct TItem {
    int Owner;
    bool OfPay;
    TDateTime Begin;
    bool Runs;
    int FirstDay = 1;
};

// The first day of a month on which a charge of the schedule falls: the earliest day of the
// months that are on (February's last day the 28th), a unitary schedule's day, 1 by week.
int FirstDayOf(TTable& schedules) {
    const std::string periodicity = schedules.FieldByName(fld::Periodicity).AsString();
    if (periodicity.starts_with('U'))
        return DecodeDate(schedules.FieldByName(fld::UnitaryDate).AsDateTime()).day;
    if (!periodicity.starts_with('M')) return 1;
    Schedule schedule;
    DecodeMonthesDays(schedules.FieldByName(fld::MonthesDays).AsString(), schedule);
    int first = kLastMonthDay;
    for (const ScheduleMonth& month : schedule.Months)
        if (month.On && month.Day >= 1) first = std::min(first, month.LastDay ? 28 : month.Day);
    return first;
}

// The first day of a month of each schedule, by its ID.
std::map<int, int> ScheduleFirstDays() {
    std::map<int, int> days;
    for (TBudgetTable schedules(tbl::Schedules); !schedules.Eof(); schedules.Next())
        days.emplace(schedules.FieldByName(fld::ID).AsInteger(), FirstDayOf(schedules));
    return days;
}

}  // namespace

TPayDataSet PayDataOfSubSource(int subSource) {
    if (subSource < 1 || subSource > kLastMonthEvents) return 0;
    if (subSource >= kFirstMonthEvents)
        return subSource <= kLastMonthCharges ? kPayCharges : kPayPayments;
    // 1 and 2 readings, 3 to 6 charges, 7 to 10 payments, 11 to 14 balances.
    constexpr TPayDataSet kByPair[] = {kPayReadings, kPayCharges,  kPayCharges, kPayPayments,
                                       kPayPayments, kPayBalances, kPayBalances};
    return kByPair[(subSource - 1) / 2];
}

std::optional<int> ReadsAhead(int subSource, const std::string& day,
                              const std::string& monthDecrement, int firstDay) {
    const bool shiftedDay =
        subSource >= kFirstShiftedDay && subSource <= kLastShiftedDay && subSource % 2 == 0;
    const bool monthEvents = subSource >= kFirstMonthEvents && subSource <= kLastMonthEvents;
    if (!shiftedDay && !monthEvents) return std::nullopt;
    const std::optional<int> decrement = ParamOf(monthDecrement);
    if (!decrement) return kAnyMonths;
    if (*decrement < 0) return -*decrement;
    if (*decrement > 0) return std::nullopt;
    if (monthEvents) return 0;
    const std::optional<int> shifted = ParamOf(day);
    if (!shifted) return kAnyMonths;
    return *shifted > firstDay ? std::optional(0) : std::nullopt;
}

bool ReadsEarlierMonths(int subSource, const std::string& monthDecrement) {
    const bool shiftedDay =
        subSource >= kFirstShiftedDay && subSource <= kLastShiftedDay && subSource % 2 == 0;
    const bool monthEvents = subSource >= kFirstMonthEvents && subSource <= kLastMonthEvents;
    const std::optional<int> decrement = ParamOf(monthDecrement);
    return (shiftedDay || monthEvents) && decrement && *decrement > 0;
}

TAlgorithmReads::TAlgorithmReads() {
    std::multimap<int, TItem> items;  // by algorithm
    const std::map<int, int> firstDays = ScheduleFirstDays();
    for (TBudgetTable charges(tbl::PayAutoCharges, false, AlgorithmItems()); !charges.Eof();
         charges.Next()) {
        const auto firstDay = firstDays.find(charges.FieldByName(fld::IDSchedule).AsInteger());
        items.emplace(charges.FieldByName(fld::IDAlg).AsInteger(),
                      TItem{charges.FieldByName(fld::ID).AsInteger(), true,
                            charges.FieldByName(fld::DateBegin).AsDateTime(),
                            charges.FieldByName(fld::Activity).AsString().starts_with('A'),
                            firstDay == firstDays.end() ? 1 : firstDay->second});
    }
    std::map<int, std::pair<TDateTime, bool>> firstItems;  // beginning, an algorithm item
    for (TBudgetTable numbers(tbl::Numbers); !numbers.Eof(); numbers.Next()) {
        const int number = numbers.FieldByName(fld::ID).AsInteger();
        const TDateTime begin = numbers.FieldByName(fld::DateBegin).AsDateTime();
        const bool algorithm = numbers.FieldByName(fld::ItemType).AsString().starts_with('A');
        if (algorithm)
            items.emplace(numbers.FieldByName(fld::IDAlg).AsInteger(),
                          TItem{number, false, begin, true});
        const auto [first, added] = firstItems.try_emplace(number, begin, algorithm);
        if (!added && begin < first->second.first) first->second = {begin, algorithm};
    }
    for (const auto& [number, first] : firstItems)
        if (first.second) computedFirst_.emplace(number, first.first);

    for (TBudgetTable data(
             tbl::AlgExtData, false,
             Where(fld::TypeObject) == kSourceNumber || Where(fld::TypeObject) == kSourcePay);
         !data.Eof(); data.Next()) {
        const int algorithm = data.FieldByName(fld::IDAlg).AsInteger();
        const int object = data.FieldByName(fld::IDObject).AsInteger();
        const bool ofPay = data.FieldByName(fld::TypeObject).AsInteger() == kSourcePay;
        const int subSource = data.FieldByName(fld::SubSource).AsInteger();
        const std::string day = data.FieldByName(fld::Param1).AsString();
        const std::string decrement = data.FieldByName(fld::Param2).AsString();
        const bool earlierMonths = ofPay && ReadsEarlierMonths(subSource, decrement);
        const std::optional<TDateTime> computed = ofPay ? std::nullopt : ComputedFirst(object);
        const auto [first, last] = items.equal_range(algorithm);
        for (auto item = first; item != last; ++item) {
            const TItem& owner = item->second;
            const std::optional<int> ahead =
                ofPay ? ReadsAhead(subSource, day, decrement, owner.FirstDay)
                : computed && std::trunc(owner.Begin) < std::trunc(*computed)
                    ? std::optional(kAnyMonths)
                    : std::nullopt;
            const TAlgorithmRead read{.Reader = owner.Owner,
                                      .ReaderIsPay = owner.OfPay,
                                      .Runs = owner.Runs,
                                      .Algorithm = algorithm,
                                      .Object = object,
                                      .OfPay = ofPay,
                                      .Data = ofPay ? PayDataOfSubSource(subSource) : kAllPayData,
                                      .Ahead = ahead.has_value(),
                                      .MonthsAhead = ahead.value_or(0),
                                      .EarlierMonths = earlierMonths};
            byObject_[object].push_back(read);
            byReader_[owner.Owner].push_back(read);
        }
    }
}

const std::vector<TAlgorithmRead>& TAlgorithmReads::ReadersOf(int object) const {
    static const std::vector<TAlgorithmRead> kNone;
    const auto found = byObject_.find(object);
    return found == byObject_.end() ? kNone : found->second;
}

const std::vector<TAlgorithmRead>& TAlgorithmReads::ReadsOf(int reader) const {
    static const std::vector<TAlgorithmRead> kNone;
    const auto found = byReader_.find(reader);
    return found == byReader_.end() ? kNone : found->second;
}

std::vector<int> TAlgorithmReads::PayReaders() const {
    std::vector<int> readers;
    for (const auto& [reader, reads] : byReader_)
        if (reads.front().ReaderIsPay) readers.push_back(reader);
    return readers;
}

std::optional<TDateTime> TAlgorithmReads::ComputedFirst(int number) const {
    const auto found = computedFirst_.find(number);
    if (found == computedFirst_.end()) return std::nullopt;
    return found->second;
}
