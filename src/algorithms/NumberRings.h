// The rings of numbers whose algorithms read each other: what each number's algorithm items read
// of other numbers, and the ring a datum would close or a set holds.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A number's value is its item in force, an algorithm item calculated from the data its algorithm
// reads; a number whose algorithms read, through other numbers, the number itself would be
// calculated from itself without end. These are the edges of that reading, number -> number,
// made from the tables' rows whatever holds them, so that the set gate, the data chooser, the
// copy of an algorithm and the import judge a ring alike.
class TNumberReads {
public:
    // An algorithm item of the number (Numbers, ItemType "A"): number ID, IDAlg.
    struct TItem {
        std::int64_t Number = 0;
        std::int64_t Algorithm = 0;
    };
    // A datum of an algorithm that reads a number (AlgExtData, TypeObject 50): IDAlg, IDObject.
    struct TDatum {
        std::int64_t Algorithm = 0;
        std::int64_t Reads = 0;
    };

    TNumberReads() = default;
    TNumberReads(const std::vector<TItem>& items, const std::vector<TDatum>& data);

    // A ring of the reads: its numbers in reading order (each reads the next, the last the
    // first), found from the smallest number on; empty when there is none. A number that reads
    // itself is a ring of one.
    std::vector<std::int64_t> AnyRing() const;
    // The ring that an algorithm of `number` reading `reads` would close: `number`, `reads` and
    // the numbers by which `reads` comes back to `number` (fewest first), in reading order;
    // empty when `reads` does not lead back to `number`. `reads` == `number` is a ring of one.
    std::vector<std::int64_t> RingClosedBy(std::int64_t number, std::int64_t reads) const;

private:
    // Each number with the numbers its algorithms read, ascending, each once.
    std::map<std::int64_t, std::vector<std::int64_t>> reads_;
};

// The reads of the open budget's numbers.
TNumberReads NumberReadsOfOpenBudget();

// The ring as its numbers named by `name`, each followed by the one it reads and the first again
// at the end: "A → B → A".
std::string RingText(const std::vector<std::int64_t>& ring,
                     const std::function<std::string(std::int64_t)>& name);
// The ring of the open budget's numbers by their names in quotes: "\"A\" → \"B\" → \"A\"".
std::string RingOfNames(const std::vector<std::int64_t>& ring);
