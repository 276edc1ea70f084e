// The order in which a recalculation writes its pays where charges read later days of other
// pays.
#include "pays/RunOrder.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "algorithms/Ugetdata.h"
#include "pays/PayReads.h"

namespace {

// How a pay's charges read another pay's charges or balances: whether for a later day on some way
// there, and the algorithm that begins such a way (or the first way found); whether for the day
// or an earlier one on some way.
struct TReadWay {
    bool Ahead = false;
    int Algorithm = 0;
    bool Behind = false;
};
using TPaysRead = std::map<int, TReadWay>;

// The pays whose charges or balances the pay's active charges read, directly or through numbers
// (a number's value is what its algorithms read), each with how. Readings and payments are left
// out: no run writes them. So are reads of earlier months unless `earlierMonths`: a run that goes
// month by month has written them before the month. A pay's read of its own charges reads no
// later day that a run writes: a run deletes them from its first day on, so that each charge
// meets its pay's charges up to itself, whichever run writes it.
TPaysRead PaysReadBy(const TAlgorithmReads& reads, int pay, bool earlierMonths) {
    TPaysRead read;
    struct TStep {
        const TAlgorithmRead* datum;
        bool ahead;  // a read of a later day on the way to the datum
        int algorithm;
    };
    std::vector<TStep> next;
    const auto follows = [earlierMonths](const TAlgorithmRead& datum) {
        return earlierMonths || !datum.EarlierMonths;
    };
    for (const TAlgorithmRead& datum : reads.ReadsOf(pay))
        if (datum.Runs && follows(datum)) next.push_back({&datum, false, datum.Algorithm});
    std::set<std::pair<int, bool>> numbersSeen;
    while (!next.empty()) {
        const TStep step = next.back();
        next.pop_back();
        const TAlgorithmRead& datum = *step.datum;
        if (datum.OfPay) {
            const TPayDataSet data = datum.Data & kDerivedPayData;
            if (data == 0) continue;
            const bool ahead = (step.ahead || datum.Ahead) && !(datum.Object == pay && data == kPayCharges);
            const auto [way, added] =
                read.try_emplace(datum.Object, TReadWay{ahead, step.algorithm, !ahead});
            if (!added && ahead && !way->second.Ahead)
                way->second = {true, step.algorithm, way->second.Behind};
            way->second.Behind = way->second.Behind || !ahead;
            continue;
        }
        const bool ahead = step.ahead || datum.Ahead;
        if (!numbersSeen.insert({datum.Object, ahead}).second) continue;
        for (const TAlgorithmRead& inner : reads.ReadsOf(datum.Object))
            if (follows(inner)) next.push_back({&inner, ahead, step.algorithm});
    }
    return read;
}

// The ways of the pays read, each pay's found once.
class TPayReads {
public:
    TPayReads(const TAlgorithmReads& reads, bool earlierMonths)
        : reads_(reads), earlierMonths_(earlierMonths) {}

    const TPaysRead& Of(int pay) {
        const auto found = read_.find(pay);
        if (found != read_.end()) return found->second;
        return read_.emplace(pay, PaysReadBy(reads_, pay, earlierMonths_)).first->second;
    }

    // The pays that the readers' charges read for a later day.
    std::set<int> ReadAheadBy(const std::vector<int>& readers) {
        std::set<int> read;
        for (const int reader : readers)
            for (const auto& [pay, way] : Of(reader))
                if (way.Ahead) read.insert(pay);
        return read;
    }

    // The pays and everything their charges read, transitively.
    std::set<int> WithWhatTheyRead(const std::set<int>& pays) {
        std::set<int> all = pays;
        for (std::vector<int> next(pays.begin(), pays.end()); !next.empty();) {
            const int pay = next.back();
            next.pop_back();
            for (const auto& [read, way] : Of(pay))
                if (all.insert(read).second) next.push_back(read);
        }
        return all;
    }

    // The pays by which `from` comes to `to` through what their charges read (fewest first),
    // `from` first and `to` left out; empty when it does not.
    std::vector<int> Way(int from, int to) {
        std::map<int, int> reachedFrom{{from, from}};
        for (std::deque<int> next{from}; !next.empty(); next.pop_front())
            for (const auto& [read, way] : Of(next.front())) {
                if (read == to) {
                    std::vector<int> back{next.front()};
                    while (back.back() != from) back.push_back(reachedFrom.at(back.back()));
                    return {back.rbegin(), back.rend()};
                }
                if (reachedFrom.emplace(read, next.front()).second) next.push_back(read);
            }
        return {};
    }

private:
    const TAlgorithmReads& reads_;
    bool earlierMonths_;
    std::map<int, TPaysRead> read_;
};

// A ring among pays that read later days of each other, when the set writes first nothing
// smaller than itself: a pay of it whose charges read a later day of a pay that reads it back,
// `first` tried first (the pay whose change reached the others).
void FindRing(TPayReads& reads, const std::set<int>& pays, int first, TRunOrder& order) {
    std::vector<int> readers;
    if (pays.contains(first)) readers.push_back(first);
    for (const int pay : pays)
        if (pay != first) readers.push_back(pay);
    for (const int reader : readers)
        for (const auto& [read, way] : reads.Of(reader)) {
            if (!way.Ahead) continue;
            std::vector<int> back = read == reader ? std::vector<int>{} : reads.Way(read, reader);
            if (read != reader && back.empty()) continue;
            order.Ring = {reader};
            order.Ring.insert(order.Ring.end(), back.begin(), back.end());
            order.RingAlgorithm = way.Algorithm;
            return;
        }
}

// The pays of the last set that the run's own walk need not write again: no pay outside the set
// reads them for its own day or an earlier one (only such a read meets the order of a day's
// charges), nor does a pay of the set that it writes again. The set's walks wrote them as the
// run's own walk would, since their charges read pays of the set only.
std::set<int> KeptOf(TPayReads& reads, const std::vector<int>& readers, const std::set<int>& last) {
    std::set<int> again;
    for (const int reader : readers)
        if (!last.contains(reader))
            for (const auto& [read, way] : reads.Of(reader))
                if (way.Behind && last.contains(read)) again.insert(read);
    again = reads.WithWhatTheyRead(again);
    std::set<int> kept;
    std::set_difference(last.begin(), last.end(), again.begin(), again.end(),
                        std::inserter(kept, kept.end()));
    return kept;
}

// The order of a run of the pays by what their charges read, reads of earlier months included
// or not.
TRunOrder OrderOf(const TAlgorithmReads& algorithmReads, const TPayScope& pays,
                  bool earlierMonths) {
    TPayReads reads(algorithmReads, earlierMonths);
    TRunOrder order;
    std::vector<int> readers;
    for (const int reader : algorithmReads.PayReaders())
        if (pays.Holds(reader)) readers.push_back(reader);
    const std::vector<int> everyReader = readers;
    // Each set holds what the pays of the next read for a later day, with what those read; it
    // lies within the next, so the sets shrink until nothing is read ahead, or one stays the same
    // size: then its pays read later days of each other in a ring.
    for (std::set<int> first = reads.WithWhatTheyRead(reads.ReadAheadBy(readers)); !first.empty();
         first = reads.WithWhatTheyRead(reads.ReadAheadBy(readers))) {
        if (!order.WrittenFirst.empty() && first.size() == order.WrittenFirst.front().size()) {
            FindRing(reads, first, pays.Origin(), order);
            return order;
        }
        readers.assign(first.begin(), first.end());
        order.WrittenFirst.insert(order.WrittenFirst.begin(), std::move(first));
    }
    if (!order.WrittenFirst.empty()) order.Kept = KeptOf(reads, everyReader, order.WrittenFirst.back());
    return order;
}

// Whether a charge of the pays reads a later month than its own: a run that goes month by month
// has not written it yet.
bool ReadsLaterMonths(const TAlgorithmReads& reads, const TPayScope& pays) {
    for (const int reader : reads.PayReaders()) {
        if (!pays.Holds(reader)) continue;
        for (std::vector<int> next{reader}, seen{reader}; !next.empty();) {
            const int at = next.back();
            next.pop_back();
            for (const TAlgorithmRead& datum : reads.ReadsOf(at)) {
                if (!datum.Runs) continue;
                if (datum.MonthsAhead > 0) return true;
                if (!datum.OfPay && std::find(seen.begin(), seen.end(), datum.Object) == seen.end()) {
                    seen.push_back(datum.Object);
                    next.push_back(datum.Object);
                }
            }
        }
    }
    return false;
}

// The first day of the month `months` months before the day's month; day 0 for kAnyMonths.
TDateTime MonthsBefore(TDateTime day, int months) {
    constexpr int kMostMonths = 12 * 200;
    if (months > kMostMonths) return 0;
    return IncMonth(FirstDayOfMonth(day), -months);
}

// The first day whose charges read what a run of the pays writes from `from` on: every pay's
// derived data change from `from`, a charge that reads them changes from the day it reads them
// for (for a read ahead, as early as the first day of its month, or of as many months before as
// it reaches), and so on through the chains of reads. A chain that does not settle (a ring of
// reads back through earlier months) goes back to the beginning.
TDateTime FirstDayRead(const TAlgorithmReads& reads, const TPayScope& pays, TDateTime from) {
    std::map<int, TDateTime> changed;  // by pay or number, the first day that changes
    const auto changedFrom = [&](int object) -> std::optional<TDateTime> {
        const auto found = changed.find(object);
        if (found != changed.end()) return found->second;
        if (pays.Holds(object)) return from;
        return std::nullopt;
    };
    std::set<const TAlgorithmRead*> written;  // the reads whose readers the run writes
    for (const int reader : reads.PayReaders())
        for (std::vector<int> next{reader}; !next.empty() && pays.Holds(reader);) {
            const int at = next.back();
            next.pop_back();
            for (const TAlgorithmRead& datum : reads.ReadsOf(at))
                if (datum.Runs && written.insert(&datum).second && !datum.OfPay)
                    next.push_back(datum.Object);
        }
    if (std::none_of(written.begin(), written.end(),
                     [](const TAlgorithmRead* datum) { return datum->Ahead; }))
        return from;
    TDateTime first = from;
    for (std::size_t round = 0; round <= written.size(); ++round) {
        bool moved = false;
        for (const TAlgorithmRead* datum : written) {
            const std::optional<TDateTime> read = changedFrom(datum->Object);
            if (!read) continue;
            const TDateTime day = datum->Ahead ? MonthsBefore(*read, datum->MonthsAhead) : *read;
            const std::optional<TDateTime> reader = changedFrom(datum->Reader);
            if (reader && *reader <= day) continue;
            changed[datum->Reader] = day;
            first = std::min(first, day);
            moved = true;
        }
        if (!moved) return first;
    }
    return 0;
}

}  // namespace

TRunOrder RunOrderOf(const TPayScope& pays, TDateTime from) {
    const TAlgorithmReads reads;
    TRunOrder order = OrderOf(reads, pays, true);
    order.From = FirstDayRead(reads, pays, from);
    if (order.Ring.empty()) return order;
    // Pays that read each other back only through earlier months are written month by month,
    // each month after the ones before it; so they cannot be where a charge reads a later month.
    TRunOrder byMonth = OrderOf(reads, pays, false);
    if (!byMonth.Ring.empty()) return byMonth;
    if (ReadsLaterMonths(reads, pays)) return order;
    byMonth.ByMonth = true;
    byMonth.From = order.From;
    return byMonth;
}
