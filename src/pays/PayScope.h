// The pays that a calendar rebuild or a recalculation works on: every pay of the budget, or a
// set of them with the day their runs end on.
#pragma once

#include <cstddef>
#include <set>

#include "pays/PayReads.h"
#include "platform/Dates.h"
#include "platform/TableFilter.h"

// The most pays one filter names: a filter names each pay of a set, and SQLite bounds how many
// terms one condition may join.
inline constexpr std::size_t kMostPaysNamed = 256;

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
    // Whether the pay is one of the scope's.
    bool Holds(int pay) const { return all_ || pays_.contains(pay); }
    // The last day of a set's runs; 0 for every pay.
    TDateTime LastDay() const { return lastDay_; }
    // The rows whose field names a pay of the scope: the empty filter for every pay.
    TFilter Rows(const char* field) const;
    // The object whose change reached the pays, 0 when none is known; a ring of reads among
    // them is told from it (RunOrderOf).
    int Origin() const { return origin_; }
    TPayScope ReachedFrom(int object) const {
        TPayScope scope = *this;
        scope.origin_ = object;
        return scope;
    }

    bool operator==(const TPayScope&) const = default;

private:
    std::set<int> pays_;
    TDateTime lastDay_ = 0;
    bool all_ = true;
    int origin_ = 0;
};

inline const TPayScope kEveryPay;

// What a change of an object, a pay or a number, from a day on reaches.
struct TChangeReach {
    // The pays whose derived data (calendar entries, automatic charges, balances) can change:
    // the object itself and every pay and number whose algorithm items (auto charges, number
    // items) read what changed of it through their initial data, transitively (a pay whose
    // charges a change reaches changes its charges and balances, a number its value); and
    // everything those read, transitively, so that a run of these pays alone writes every charge
    // and balance as a run of every pay writes them (what they read is written within the run,
    // in its place among each day's entries). The numbers of the chains stand in the set too; no
    // pay row names them. Every pay when the set would name more than kMostPaysNamed.
    TPayScope Pays;
    // Whether a derived row of a day before the change's can change: whether what changed of
    // the object or of one that reads it, transitively, is read for a day before the one whose
    // value it gives, through a pay's datum of a shifted day in the same or a later month or of
    // a month's events (which can lie after the charge's day), or through a number read before
    // its first item begins, when that item is an algorithm item (calculated for its own
    // beginning) that begins on or after the change's day.
    bool EarlierDays = false;
};
// The reach of a change of the object from `day` on; the set's runs end on `lastDay`. `changed`
// is what the change changes of a pay (a counter reading its readings, a payment its payments
// and balances, a charge its charges and balances); a number's change reaches every algorithm
// that reads the number.
TChangeReach ReachOfChange(int object, TDateTime day, TDateTime lastDay,
                           TPayDataSet changed = kAllPayData);

// Whether an algorithm's initial data read the pay's counter readings (its last reading at the
// day or at a shifted day): the only way a reading reaches a derived row, since a reading gives
// the calendar no entry and the balances no amount.
bool ReadingsRead(int pay);
