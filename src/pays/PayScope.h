// The pays that a calendar rebuild or a recalculation works on: every pay of the budget, or a
// set of them with the day their runs end on.
#pragma once

#include <set>

#include "platform/Dates.h"
#include "platform/TableFilter.h"

class TPayScope {
public:
    // Every pay.
    TPayScope() = default;
    // The pays of the set (none for an empty set), whose runs end on `lastDay`: the day every
    // pay's automatic charges reach, which the change that reached these pays did not move.
    TPayScope(std::set<int> pays, TDateTime lastDay)
        : pays_(std::move(pays)), lastDay_(lastDay), all_(false) {}

    bool All() const { return all_; }
    // The pays of a set; empty for every pay.
    const std::set<int>& Pays() const { return pays_; }
    // The last day of a set's runs; 0 for every pay.
    TDateTime LastDay() const { return lastDay_; }
    // The rows whose field names a pay of the scope: the empty filter for every pay.
    TFilter Rows(const char* field) const;

    bool operator==(const TPayScope&) const = default;

private:
    std::set<int> pays_;
    TDateTime lastDay_ = 0;
    bool all_ = true;
};

inline const TPayScope kEveryPay;

// The pays whose derived data (calendar entries, automatic charges, balances) can change when
// the object, a pay or a number, changes: the object itself and every pay and number whose
// algorithm items (auto charges, number items) read it through their initial data,
// transitively; and everything those read, transitively, so that a run of these pays alone
// writes every charge and balance as a run of every pay writes them (what they read is written
// within the run, in its place among each day's entries). The numbers of the chains stand in
// the set too; no pay row names them. The set's runs end on `lastDay`. Every pay when the set
// would name more than a few hundred.
TPayScope PaysDependingOn(int object, TDateTime lastDay);

// Whether an algorithm's initial data read the pay's counter readings (its last reading at the
// day or at a shifted day): the only way a reading reaches a derived row, since a reading gives
// the calendar no entry and the balances no amount.
bool ReadingsRead(int pay);
