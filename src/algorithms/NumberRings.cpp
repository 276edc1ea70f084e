// The rings of numbers whose algorithms read each other: the reads, the ring a datum would close
// or a set holds, and the ring's text.
#include "algorithms/NumberRings.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <utility>

#include "algorithms/Ugetdata.h"
#include "platform/Database.h"
#include "schema/SchemaNames.h"
#include "shell/ObjectIndex.h"
#include "shell/ShellServices.h"
#include "store/U_dm.h"

// The reads are built in two passes: first the numbers are grouped by the algorithm their items
// use, then each datum gives every number of its algorithm an edge to the datum's read number. For
// example, items (1,10) and (2,10) with datum (10,3) give reads_[1] = {3} and reads_[2] = {3}.
TNumberReads::TNumberReads(const std::vector<TItem>& items, const std::vector<TDatum>& data) {
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> owners;  // by algorithm
    for (const TItem& item : items) owners[item.Algorithm].push_back(item.Number);
    for (const TDatum& datum : data) {
        const auto owner = owners.find(datum.Algorithm);
        // A datum whose algorithm no item uses adds no edge.
        if (owner == owners.end()) continue;
        for (const std::int64_t number : owner->second) reads_[number].push_back(datum.Reads);
    }
    // Sorting and removing repeats makes each list ascending with each number once; for example,
    // {5,3,5} becomes {3,5}.
    for (auto& [number, reads] : reads_) {
        std::sort(reads.begin(), reads.end());
        reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
    }
}

// An iterative depth-first search with three states per number. Reaching a number that is still on
// the walk closes a ring, and the search returns at the first one. Because reads_ is a std::map,
// the starts are tried in ascending order, so the result is repeatable.
std::vector<std::int64_t> TNumberReads::AnyRing() const {
    enum TState : char { kUnseen, kOnTheWalk, kDone };
    std::unordered_map<std::int64_t, TState> states;
    for (const auto& [start, unused] : reads_) {
        if (states[start] != kUnseen) continue;
        // The walk from `start`: each number with the index of the next of its reads to follow.
        std::vector<std::pair<std::int64_t, std::size_t>> walk{{start, 0}};
        states[start] = kOnTheWalk;
        while (!walk.empty()) {
            const std::int64_t number = walk.back().first;
            const auto reads = reads_.find(number);
            // A number that reads nothing has no entry in reads_. Such a number, or one whose
            // reads have all been followed, is finished and leaves the walk.
            if (reads == reads_.end() || walk.back().second == reads->second.size()) {
                states[number] = kDone;
                walk.pop_back();
                continue;
            }
            // The index is advanced before the search goes deeper, so that when the walk comes
            // back to this number it resumes at its next read.
            const std::int64_t next = reads->second[walk.back().second++];
            TState& state = states[next];
            // The ring is the part of the walk from `next` to its top. For example, with walk 1 →
            // 4 → 2 and 2 reading 4, the ring is {4, 2}.
            if (state == kOnTheWalk) {
                auto at = std::find_if(walk.begin(), walk.end(),
                                       [next](const auto& step) { return step.first == next; });
                std::vector<std::int64_t> ring;
                for (; at != walk.end(); ++at) ring.push_back(at->first);
                // Rotation keeps the reading order and puts the smallest number first, so {4, 2}
                // becomes {2, 4}.
                std::rotate(ring.begin(), std::min_element(ring.begin(), ring.end()), ring.end());
                return ring;
            }
            // A kDone number's reads were all followed without finding a ring, so it is not walked
            // again.
            if (state == kUnseen) {
                state = kOnTheWalk;
                walk.emplace_back(next, 0);
            }
        }
    }
    return {};
}

std::vector<std::int64_t> TNumberReads::RingClosedBy(std::int64_t number,
                                                     std::int64_t reads) const {
    // A number reading itself closes a ring of one without any search.
    if (reads == number) return {number};
    // A search by levels from `reads`, each number reached with the one it was reached from.
    std::unordered_map<std::int64_t, std::int64_t> reachedFrom{{reads, reads}};
    std::deque<std::int64_t> next{reads};
    while (!next.empty()) {
        const std::int64_t at = next.front();
        next.pop_front();
        const auto found = reads_.find(at);
        // A reached number that reads nothing is a dead end.
        if (found == reads_.end()) continue;
        for (const std::int64_t read : found->second) {
            // The first time `number` appears among the reads of a reached number, the path is one
            // of the fewest steps, because the search goes level by level.
            if (read == number) {
                std::vector<std::int64_t> back;
                // The walk back runs from `at` to just after `reads`. For example, with 2 → {3}
                // and 3 → {1}, RingClosedBy(1, 2) reaches 3 from 2, finds 1 among 3's reads, walks
                // back {3}, and gives {1, 2, 3}.
                for (std::int64_t step = at; step != reads; step = reachedFrom.at(step))
                    back.push_back(step);
                std::vector<std::int64_t> ring{number, reads};
                ring.insert(ring.end(), back.rbegin(), back.rend());
                return ring;
            }
            // emplace inserts only the first time, so each number is queued once and keeps the
            // earliest number it was reached from.
            if (reachedFrom.emplace(read, at).second) next.push_back(read);
        }
    }
    return {};
}

// Both tables are read under one read scope over the open budget's path. The items are Numbers
// rows of item type "A"; the data are AlgExtData rows whose object type is a source number.
TNumberReads NumberReadsOfOpenBudget() {
    const TReadScope snapshot(ShellServices().BudgetPath());
    std::vector<TNumberReads::TItem> items;
    for (TBudgetTable rows(tbl::Numbers, false, Where(fld::ItemType) == "A"); !rows.Eof();
         rows.Next())
        items.push_back(
            {rows.FieldByName(fld::ID).AsInteger(), rows.FieldByName(fld::IDAlg).AsInteger()});
    std::vector<TNumberReads::TDatum> data;
    for (TBudgetTable rows(tbl::AlgExtData, false, Where(fld::TypeObject) == int(kSourceNumber));
         !rows.Eof(); rows.Next())
        data.push_back({rows.FieldByName(fld::IDAlg).AsInteger(),
                        rows.FieldByName(fld::IDObject).AsInteger()});
    return TNumberReads(items, data);
}

// Each name is followed by an arrow, and the first name closes the text. For example, {1, 2} gives
// "A → B → A" and {1} gives "A → A"; an empty ring gives an empty string.
std::string RingText(const std::vector<std::int64_t>& ring,
                     const std::function<std::string(std::int64_t)>& name) {
    std::string text;
    for (const std::int64_t number : ring) text += name(number) + " → ";
    return ring.empty() ? text : text + name(ring.front());
}

std::string RingOfNames(const std::vector<std::int64_t>& ring) {
    const TShellServices& services = ShellServices();
    // The number is narrowed to int for the object index lookup.
    return RingText(ring, [&services](std::int64_t number) {
        return "\"" +
               services.Index().GetObjectName(static_cast<int>(number), services.BudgetPath()) +
               "\"";
    });
}
