// The pays that a calendar rebuild or a recalculation works on, and the pays a change can reach
// through the algorithms' initial data.
#include "pays/PayScope.h"

#include <cmath>
#include <map>
#include <vector>

#include "algorithms/Ugetdata.h"
#include "schema/SchemaNames.h"
#include "store/U_dm.h"

namespace {

// The pay sub-sources that read the last counter reading: at the day, and at a shifted day.
constexpr int kLastReading = 1, kShiftedLastReading = 2;

// Whether the datum that reads what changed of its object reads it for a day before the one
// whose value it gives: a pay's datum of a later day, or a number read before its computed first
// item, when that item begins on or after the change's day.
bool ReadBeforeChange(const TAlgorithmReads& reads, const TAlgorithmRead& read, TDateTime day) {
    if (read.OfPay) return read.Ahead;
    const std::optional<TDateTime> first = reads.ComputedFirst(read.Object);
    return first && std::trunc(day) <= std::trunc(*first);
}

}  // namespace

TFilter TPayScope::Rows(const char* field) const {
    if (all_) return {};
    std::vector<TFilter> each;
    each.reserve(pays_.size());
    for (const int pay : pays_) each.push_back(Where(field) == pay);
    return TFilter::AnyOf(std::move(each));
}

TChangeReach ReachOfChange(int object, TDateTime day, TDateTime lastDay, TPayDataSet changed) {
    const TAlgorithmReads reads;
    // What can change, and what of it: the object, and every number and pay that reads what
    // changed of one of them, transitively. A chain of reads at days on or after their own
    // carries the change to its day and later days; the first read of an earlier day carries it
    // back.
    std::map<int, TPayDataSet> changes{{object, changed}};
    bool earlierDays = false;
    for (std::vector<int> next{object}; !next.empty();) {
        const int at = next.back();
        next.pop_back();
        const TPayDataSet what = changes[at];
        for (const TAlgorithmRead& read : reads.ReadersOf(at)) {
            if ((read.Data & what) == 0) continue;
            earlierDays = earlierDays || ReadBeforeChange(reads, read, day);
            TPayDataSet& readers = changes[read.Reader];
            const TPayDataSet reached =
                readers | (read.ReaderIsPay ? kDerivedPayData : kAllPayData);
            if (reached == readers) continue;
            readers = reached;
            next.push_back(read.Reader);
        }
    }
    // And what those read, so that every value they read is written within the run, in its
    // place among the day's entries, as a run of every pay writes it.
    std::set<int> scope;
    std::vector<int> next;
    for (const auto& [reached, what] : changes)
        if (scope.insert(reached).second) next.push_back(reached);
    while (!next.empty()) {
        const int reader = next.back();
        next.pop_back();
        for (const TAlgorithmRead& read : reads.ReadsOf(reader))
            if (scope.insert(read.Object).second) next.push_back(read.Object);
    }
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
