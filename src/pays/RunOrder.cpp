// The order in which a recalculation writes its pays where charges read later days of other
// pays.
#include "pays/RunOrder.h"

#include <deque>
#include <map>
#include <utility>

#include "pays/PayReads.h"

namespace {

// How a pay's charges read another pay's charges or balances: whether for a later day on some way
// there, and the algorithm that begins such a way (or the first way found).
struct TReadWay {
    bool Ahead = false;
    int Algorithm = 0;
};
using TPaysRead = std::map<int, TReadWay>;

// The pays whose charges or balances the pay's active charges read, directly or through numbers
// (a number's value is what its algorithms read), each with how. Readings and payments are left
// out: no run writes them.
TPaysRead PaysReadBy(const TAlgorithmReads& reads, int pay) {
    TPaysRead read;
    struct TStep {
        const TAlgorithmRead* datum;
        bool ahead;  // a read of a later day on the way to the datum
        int algorithm;
    };
    std::vector<TStep> next;
    for (const TAlgorithmRead& datum : reads.ReadsOf(pay))
        if (datum.Runs) next.push_back({&datum, false, datum.Algorithm});
    std::set<std::pair<int, bool>> numbersSeen;
    while (!next.empty()) {
        const TStep step = next.back();
        next.pop_back();
        const TAlgorithmRead& datum = *step.datum;
        const bool ahead = step.ahead || datum.Ahead;
        if (datum.OfPay) {
            if ((datum.Data & kDerivedPayData) == 0) continue;
            const auto [way, added] =
                read.try_emplace(datum.Object, TReadWay{ahead, step.algorithm});
            if (!added && ahead && !way->second.Ahead) way->second = {true, step.algorithm};
            continue;
        }
        if (!numbersSeen.insert({datum.Object, ahead}).second) continue;
        for (const TAlgorithmRead& inner : reads.ReadsOf(datum.Object))
            next.push_back({&inner, ahead, step.algorithm});
    }
    return read;
}

// The ways of the pays read, each pay's found once.
class TPayReads {
public:
    explicit TPayReads(const TAlgorithmReads& reads) : reads_(reads) {}

    const TPaysRead& Of(int pay) {
        const auto found = read_.find(pay);
        if (found != read_.end()) return found->second;
        return read_.emplace(pay, PaysReadBy(reads_, pay)).first->second;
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
    std::map<int, TPaysRead> read_;
};

// A ring among pays that read later days of each other, when the set writes first nothing
// smaller than itself: a pay of it whose charges read a later day of a pay that reads it back.
void FindRing(TPayReads& reads, const std::set<int>& pays, TRunOrder& order) {
    for (const int reader : pays)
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

}  // namespace

TRunOrder RunOrderOf(const TPayScope& pays) {
    const TAlgorithmReads algorithmReads;
    TPayReads reads(algorithmReads);
    TRunOrder order;
    std::vector<int> readers;
    for (const int reader : algorithmReads.PayReaders())
        if (pays.Holds(reader)) readers.push_back(reader);
    // Each set holds what the pays of the next read for a later day, with what those read; it
    // lies within the next, so the sets shrink until nothing is read ahead, or one stays the same
    // size: then its pays read later days of each other in a ring.
    for (std::set<int> first = reads.WithWhatTheyRead(reads.ReadAheadBy(readers)); !first.empty();
         first = reads.WithWhatTheyRead(reads.ReadAheadBy(readers))) {
        if (!order.WrittenFirst.empty() && first.size() == order.WrittenFirst.front().size()) {
            FindRing(reads, first, order);
            return order;
        }
        readers.assign(first.begin(), first.end());
        order.WrittenFirst.insert(order.WrittenFirst.begin(), std::move(first));
    }
    return order;
}
