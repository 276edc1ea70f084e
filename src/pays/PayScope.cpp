// The pays that a calendar rebuild or a recalculation works on, and the pays a change can reach
// through the algorithms' initial data.
#include "pays/PayScope.h"

#include <map>
#include <vector>

#include "algorithms/Ugetdata.h"
#include "schema/SchemaNames.h"
#include "store/U_dm.h"

namespace {

// A set of more pays than this is taken as every pay: a filter names each pay of a set, and
// SQLite bounds how many terms one condition may join.
constexpr std::size_t kMostPaysNamed = 256;
// The pay sub-sources that read the last counter reading: at the day, and at a shifted day.
constexpr int kLastReading = 1, kShiftedLastReading = 2;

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
        }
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

TPayScope PaysDependingOn(int object, TDateTime lastDay) {
    const TReads reads;
    // What can change with the object: it and every number and pay that reads it, transitively.
    std::set<int> scope{object};
    Reach(reads.readers, {object}, scope);
    // And what those read, so that every value they read is written within the run, in its
    // place among the day's entries, as a run of every pay writes it.
    Reach(reads.read, std::vector<int>(scope.begin(), scope.end()), scope);
    if (scope.size() > kMostPaysNamed) return TPayScope();
    return TPayScope(std::move(scope), lastDay);
}

bool ReadingsRead(int pay) {
    const TBudgetTable data(tbl::AlgExtData, false,
                            Where(fld::TypeObject) == kSourcePay && Where(fld::IDObject) == pay &&
                                (Where(fld::SubSource) == kLastReading ||
                                 Where(fld::SubSource) == kShiftedLastReading));
    return !data.Eof();
}
