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
    // The pays of the last of those sets that the run's own walk leaves as the sets wrote them:
    // no pay outside the set reads them for its own day or an earlier one, where the order of
    // the day's charges counts, nor does a pay of the set that the walk writes again. The walk
    // writes the set's other pays again, a day at a time.
    std::set<int> Kept;
    // Pays whose charges read a later day of a pay that depends on them in turn, so that none can
    // be written before the other: in reading order, each reads the next (the first one reads
    // the second for a later day), the last one the first; a pay that reads its own later day is
    // a ring of one. Empty when there is none.
    std::vector<int> Ring;
    // The algorithm of the first pay's charge that reads the second for a later day. Where the
    // run's pays were reached by a change of a pay in a ring, the ring begins with that pay.
    int RingAlgorithm = 0;
    // Whether the run goes month by month, each month's sets and then its own walk of the month
    // before the next month: the pays of a set read the pays that read them ahead only in
    // earlier months (a shifted day or the events of a month at a month decrement above 0),
    // which the months before have written. The sets then leave those reads out. Only where no
    // run of the whole period can write the pays, and none of their charges reads a later month.
    bool ByMonth = false;
    // The first day the run writes: the day it was asked to begin on, or an earlier one where a
    // charge before that day reads (ahead, directly or through a chain of reads) a day that the
    // run writes anew: such a charge read the day as an earlier run left it, before the days
    // moved (the first start of a day, a step that moves the end of the runs).
    TDateTime From = 0;
};

// The order of a run of the pays, from the algorithms of the open budget. The charges that read
// count only when active, since only they have calendar entries; the charges of the pays of a
// set read pays of the set only, as ReachOfChange makes it. A pay's read of its own charges of a
// later day is no read ahead: a run deletes them from its first day on, so that every run meets
// the same rows.
TRunOrder RunOrderOf(const TPayScope& pays, TDateTime from);
