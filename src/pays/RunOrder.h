// The order in which a recalculation writes its pays where charges read later days of other
// pays: the pays read so are written first, whole, or, where they read their readers back, form
// a ring that no order can calculate.
#pragma once

#include <set>
#include <vector>

#include "pays/PayScope.h"

// A run walks its entries in the order of the days, so a charge that reads a pay's charges or
// balances of a later day (a shifted day later in the month, the month's events, a number read
// before its computed first item) would meet what an earlier run left there. The pays it reads so
// are written before the run's own walk, by a walk of their own over the same period, with
// everything their charges read; the run's walk then writes them again, a day at a time, so that
// each day's charges meet the day's other charges as a run without such reads does, and every
// later day holds what this run writes there.
struct TRunOrder {
    // The sets of pays written whole before the run's own walk, the first one first: each holds
    // the pays whose charges or balances the pays of the next set (the last: the run's pays) read
    // for a later day, and everything their charges read, directly or through numbers; each
    // lies within the next. Empty when no charge of the run reads a later day of a pay.
    std::vector<std::set<int>> WrittenFirst;
    // Pays whose charges read a later day of a pay that depends on them in turn, so that none can
    // be written before the other: in reading order, each reads the next (the first one reads
    // the second for a later day), the last one the first; a pay that reads its own later day is
    // a ring of one. Empty when there is none.
    std::vector<int> Ring;
    // The algorithm of the first pay's charge that reads the second for a later day.
    int RingAlgorithm = 0;
};

// The order of a run of the pays, from the algorithms of the open budget. The charges that read
// count only when active, since only they have calendar entries; the charges of the pays of a
// set read pays of the set only, as ReachOfChange makes it.
TRunOrder RunOrderOf(const TPayScope& pays);
