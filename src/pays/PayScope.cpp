// The pays that a calendar rebuild or a recalculation works on, and the pays a change can reach
// through the algorithms' initial data.
#include "pays/PayScope.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "algorithms/Ugetdata.h"
#include "schema/SchemaNames.h"
#include "store/U_dm.h"

namespace {

// The pay sub-sources that read the last counter reading: at the day, and at a shifted day.
constexpr int kLastReading = 1, kShiftedLastReading = 2;
// The pay sub-sources that read at a shifted day (2 to 14, even; the day is Param1) and the
// events of a month (15 to 26), whose month decrement is Param2.
constexpr int kFirstShiftedDay = 2, kLastShiftedDay = 14, kFirstMonthEvents = 15,
              kLastMonthEvents = 26;

// The whole number of a datum's parameter, or nothing for a text that is none.
std::optional<int> ParamOf(const std::string& text) {
    try {
        return SourceParamToInt(text);
    } catch (const EDataSourceError&) {
        return std::nullopt;
    }
}

// Whether the pay's datum can read a day after the date it is read for: a shifted day of the
// date's own month after its first day or of a later month (a month decrement below 0), or the
// events of such a month, which hold the days after the date. Parameters that are no whole
// numbers count as reading ahead; the datum then reads nothing but an error.
bool ReadsAhead(int subSource, const std::string& day, const std::string& monthDecrement) {
    const bool shiftedDay =
        subSource >= kFirstShiftedDay && subSource <= kLastShiftedDay && subSource % 2 == 0;
    const bool monthEvents = subSource >= kFirstMonthEvents && subSource <= kLastMonthEvents;
    if (!shiftedDay && !monthEvents) return false;
    const std::optional<int> decrement = ParamOf(monthDecrement);
    if (!decrement || *decrement < 0) return true;
    if (*decrement > 0) return false;
    if (monthEvents) return true;
    const std::optional<int> first = ParamOf(day);
    return !first || *first > 1;
}

// The rows of algorithm items: an ItemType that begins with "A".
TFilter AlgorithmItems() {
    return Where(fld::ItemType) >= "A" && Where(fld::ItemType) < "B";
}

// Who reads whom through the algorithms: for every object, the numbers and pays whose algorithm
// items (number items, auto charges) have a datum reading it, and for every such reader, what
// its data read.
struct TReads {
    std::map<int, std::vector<int>> readers;  // by the object read
    std::map<int, std::vector<int>> read;     // by the reader
    // The pays that a datum of a reader reads at a later day than the one it is read for.
    std::set<int> readAhead;
    // The numbers whose first item is an algorithm item, by that item's beginning: read for a
    // day before it, they give the item's value, calculated for its own later beginning.
    std::map<int, TDateTime> computedFirst;

    TReads() {
        // The objects that own each algorithm, as their items name it.
        std::multimap<int, int> owners;
        for (const char* table : {tbl::PayAutoCharges, tbl::Numbers})
            for (TBudgetTable items(table, false, AlgorithmItems()); !items.Eof(); items.Next())
                owners.emplace(items.FieldByName(fld::IDAlg).AsInteger(),
                               items.FieldByName(fld::ID).AsInteger());
        for (TBudgetTable data(
                 tbl::AlgExtData, false,
                 Where(fld::TypeObject) == kSourceNumber || Where(fld::TypeObject) == kSourcePay);
             !data.Eof(); data.Next()) {
            const int object = data.FieldByName(fld::IDObject).AsInteger();
            const auto [first, last] = owners.equal_range(data.FieldByName(fld::IDAlg).AsInteger());
            for (auto owner = first; owner != last; ++owner) {
                readers[object].push_back(owner->second);
                read[owner->second].push_back(object);
            }
            if (first != last && data.FieldByName(fld::TypeObject).AsInteger() == kSourcePay &&
                ReadsAhead(data.FieldByName(fld::SubSource).AsInteger(),
                           data.FieldByName(fld::Param1).AsString(),
                           data.FieldByName(fld::Param2).AsString()))
                readAhead.insert(object);
        }
        std::map<int, std::pair<TDateTime, bool>> firstItems;  // beginning, an algorithm item
        for (TBudgetTable items(tbl::Numbers); !items.Eof(); items.Next()) {
            const TDateTime begin = items.FieldByName(fld::DateBegin).AsDateTime();
            const auto [item, added] =
                firstItems.try_emplace(items.FieldByName(fld::ID).AsInteger(), begin, false);
            if (added || begin < item->second.first)
                item->second = {begin,
                                items.FieldByName(fld::ItemType).AsString().starts_with('A')};
        }
        for (const auto& [number, item] : firstItems)
            if (item.second) computedFirst.emplace(number, item.first);
    }

    // Whether an object changed from the day on is read for an earlier day: a pay read ahead,
    // or a number whose first item, calculated for its beginning on or after the day, is read
    // for the days before that beginning.
    bool ReadBeforeChange(int object, TDateTime day) const {
        if (!readers.contains(object)) return false;
        if (readAhead.contains(object)) return true;
        const auto first = computedFirst.find(object);
        return first != computedFirst.end() && std::trunc(day) <= std::trunc(first->second);
    }
};

// Adds to `reached` everything that the edges lead to from `from`, transitively.
void Reach(const std::map<int, std::vector<int>>& edges, std::vector<int> from,
           std::set<int>& reached) {
    while (!from.empty()) {
        const int object = from.back();
        from.pop_back();
        const auto next = edges.find(object);
        if (next == edges.end()) continue;
        for (const int to : next->second)
            if (reached.insert(to).second) from.push_back(to);
    }
}

}  // namespace

TFilter TPayScope::Rows(const char* field) const {
    if (all_) return {};
    std::vector<TFilter> each;
    each.reserve(pays_.size());
    for (const int pay : pays_) each.push_back(Where(field) == pay);
    return TFilter::AnyOf(std::move(each));
}

TChangeReach ReachOfChange(int object, TDateTime day, TDateTime lastDay) {
    const TReads reads;
    // What can change with the object: it and every number and pay that reads it, transitively.
    std::set<int> scope{object};
    Reach(reads.readers, {object}, scope);
    // A chain of reads at days on or after their own carries the change to its day and later
    // days; the first read of an earlier day carries it back.
    const bool earlierDays = std::any_of(scope.begin(), scope.end(), [&](int changed) {
        return reads.ReadBeforeChange(changed, day);
    });
    // And what those read, so that every value they read is written within the run, in its
    // place among the day's entries, as a run of every pay writes it.
    Reach(reads.read, std::vector<int>(scope.begin(), scope.end()), scope);
    if (scope.size() > kMostPaysNamed) return {TPayScope(), earlierDays};
    return {TPayScope(std::move(scope), lastDay), earlierDays};
}

bool ReadingsRead(int pay) {
    const TBudgetTable data(tbl::AlgExtData, false,
                            Where(fld::TypeObject) == kSourcePay && Where(fld::IDObject) == pay &&
                                (Where(fld::SubSource) == kLastReading ||
                                 Where(fld::SubSource) == kShiftedLastReading));
    return !data.Eof();
}
