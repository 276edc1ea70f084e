// What the algorithms of the open budget's pays and numbers read of each other: each datum that
// reads a pay or a number, with what of the pay it reads and whether it reads a later day than
// the one its item is calculated for.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dates.h"

// What of a pay a datum reads, and what a change of a pay changes; a set of them is an or.
enum TPayData : unsigned {
    kPayReadings = 1,  // the counter readings
    kPayPayments = 2,  // the payments
    kPayCharges = 4,   // the charges, manual and automatic
    kPayBalances = 8,  // the balances after the charges and payments
};
using TPayDataSet = unsigned;
// Everything of a pay; what a number's change is to the algorithms that read the number.
constexpr TPayDataSet kAllPayData = kPayReadings | kPayPayments | kPayCharges | kPayBalances;
// What a recalculation writes of a pay: its automatic charges and every balance. Readings and
// payments are the user's alone.
constexpr TPayDataSet kDerivedPayData = kPayCharges | kPayBalances;

// What a pay sub-source (1 to 26) reads: readings (1, 2), charges (3 to 6, and the month's
// charges, 15 to 21), payments (7 to 10, and the month's payments, 22 to 26) or balances (11 to
// 14); nothing for any other.
TPayDataSet PayDataOfSubSource(int subSource);

// Whether a pay datum reads a day after the day it is read for, and then how many months past
// that day's month it reaches: a shifted day of the same month after `firstDay` (the first day
// of a month on which the item reading it falls; 1 when it may fall on any day), of a later
// month (a month decrement below 0), or the events of such a month, which hold the days after
// the day. Nothing for a datum that reads no later day: the day itself or an earlier one, or an
// earlier month. Parameters that are no whole numbers read ahead by kAnyMonths; the datum then
// reads nothing but an error.
inline constexpr int kAnyMonths = 1 << 20;
std::optional<int> ReadsAhead(int subSource, const std::string& day,
                              const std::string& monthDecrement, int firstDay = 1);
// Whether the pay datum reads only days of months before the month of the day it is read for:
// a shifted day or the events of a month at a month decrement above 0.
bool ReadsEarlierMonths(int subSource, const std::string& monthDecrement);

// One datum of an algorithm item (an auto charge's or a number's) that reads a pay or a number.
struct TAlgorithmRead {
    int Reader = 0;  // the pay or number whose item holds the algorithm
    bool ReaderIsPay = false;
    // Whether a recalculation calculates the item: a number's item (whenever it is read), or an
    // active auto charge, which has calendar entries.
    bool Runs = false;
    int Algorithm = 0;
    int Object = 0;  // the pay or number read
    bool OfPay = false;
    TPayDataSet Data = 0;  // what of the pay it reads; kAllPayData for a number
    // Whether it reads a day after the one the item is calculated for: a pay's datum that
    // ReadsAhead, or a number whose first item is an algorithm item beginning after the reader's
    // item begins (read before that beginning, the number gives the item's value calculated for
    // the later day).
    bool Ahead = false;
    // How many months past the reader's item's month a read ahead reaches (ReadsAhead;
    // kAnyMonths for a number read before its computed first item); 0 when not Ahead.
    int MonthsAhead = 0;
    // Whether it reads only earlier months than the one its item is calculated for
    // (ReadsEarlierMonths): what it reads is written before the month when a run goes month
    // by month.
    bool EarlierMonths = false;
};

// Every such datum of the open budget's algorithm items, read from its tables once.
class TAlgorithmReads {
public:
    TAlgorithmReads();

    // The data that read the object, and those of the reader's items.
    const std::vector<TAlgorithmRead>& ReadersOf(int object) const;
    const std::vector<TAlgorithmRead>& ReadsOf(int reader) const;
    // Every pay with an auto charge whose algorithm reads a pay or a number.
    std::vector<int> PayReaders() const;
    // The beginning of the number's first item when that is an algorithm item.
    std::optional<TDateTime> ComputedFirst(int number) const;

private:
    std::map<int, std::vector<TAlgorithmRead>> byObject_, byReader_;
    std::map<int, TDateTime> computedFirst_;
};
