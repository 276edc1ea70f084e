// The rings of numbers whose algorithms read each other: the reads made of the items' and the
// data's rows, a ring of the whole, the ring a new datum would close, and the ring's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "algorithms/NumberRings.h"

namespace {

using TNumbers = std::vector<std::int64_t>;

// Reads made of "number reads numbers" lines: each number's one algorithm is 100 + the number.
TNumberReads Reads(const std::vector<std::pair<std::int64_t, TNumbers>>& numbers) {
    std::vector<TNumberReads::TItem> items;
    std::vector<TNumberReads::TDatum> data;
    for (const auto& [number, reads] : numbers) {
        items.push_back({number, 100 + number});
        for (const std::int64_t read : reads) data.push_back({100 + number, read});
    }
    return TNumberReads(items, data);
}

TEST(NumberRings, AnyRingFindsARingOfTheWholeFromItsSmallestNumber) {
    const struct {
        const char* what;
        std::vector<std::pair<std::int64_t, TNumbers>> numbers;
        TNumbers ring;
    } cases[] = {
        {"no reads", {}, {}},
        {"a chain", {{1, {2}}, {2, {3}}}, {}},
        {"two ways to one number", {{1, {2, 3}}, {2, {4}}, {3, {4}}}, {}},
        {"a number reading itself", {{5, {5}}}, {5}},
        {"two", {{1, {2}}, {2, {1}}}, {1, 2}},
        {"three behind a tail, found from the tail",
         {{1, {5}}, {3, {4}}, {4, {5}}, {5, {3}}},
         {3, 4, 5}},
        {"a ring beside a chain", {{1, {2}}, {2, {9}}, {20, {30}}, {30, {20}}}, {20, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Reads(c.numbers).AnyRing(), c.ring);
    }
}

// Only a number's algorithm items make its reads: two items read for one number, and an
// algorithm that no item names (an auto charge's) reads for none.
TEST(NumberRings, TheReadsAreTheNumbersItemsAlgorithmsData) {
    const TNumberReads reads({{1, 10}, {1, 11}, {3, 12}}, {{10, 2}, {11, 3}, {12, 1}, {13, 3}});
    EXPECT_EQ(reads.AnyRing(), (TNumbers{1, 3}));
    EXPECT_EQ(reads.RingClosedBy(2, 1), (TNumbers{2, 1}));  // number 1 reads 2 through alg 10
    const TNumberReads charge({{1, 10}}, {{10, 2}, {13, 1}});
    EXPECT_EQ(charge.AnyRing(), TNumbers{});
}

TEST(NumberRings, RingClosedByLeadsBackTheFewestWay) {
    const TNumberReads reads =
        Reads({{2, {3, 1}}, {3, {1}}, {4, {5}}, {5, {4, 6}}, {6, {7}}, {7, {1}}});
    const struct {
        std::int64_t number, reads;
        TNumbers ring;
    } cases[] = {
        {1, 1, {1}},              // the number itself
        {1, 2, {1, 2}},           // 2 reads 1 directly, and through 3
        {1, 3, {1, 3}},           //
        {1, 4, {1, 4, 5, 6, 7}},  // through a ring of 4 and 5 that does not hold 1
        {3, 2, {3, 2}},           //
        {2, 3, {}},               // 3 reads 1 only, which reads nothing
        {1, 99, {}},              // a number that reads nothing
        {8, 4, {}},               // the ring of 4 and 5 ends the search
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " reading " + std::to_string(c.reads));
        EXPECT_EQ(reads.RingClosedBy(c.number, c.reads), c.ring);
    }
}

TEST(NumberRings, TheRingsTextEndsWhereItBegins) {
    const auto name = [](std::int64_t n) { return "n" + std::to_string(n); };
    EXPECT_EQ(RingText({3}, name), "n3 → n3");
    EXPECT_EQ(RingText({3, 1, 2}, name), "n3 → n1 → n2 → n3");
}

}  // namespace
