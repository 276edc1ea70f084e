// What the algorithms of the open budget's pays and numbers read of each other.
#include "pays/PayReads.h"

#include <cmath>

#include "algorithms/Ugetdata.h"
#include "schema/SchemaNames.h"
#include "store/U_dm.h"

namespace {

// The pay sub-sources that read at a shifted day (2 to 14, even; the day is Param1) and the
// events of a month (15 to 26, the charges' up to 21), whose month decrement is Param2.
constexpr int kFirstShiftedDay = 2, kLastShiftedDay = 14, kFirstMonthEvents = 15,
              kLastMonthCharges = 21, kLastMonthEvents = 26;

// The whole number of a datum's parameter, or nothing for a text that is none.
std::optional<int> ParamOf(const std::string& text) {
    try {
        return SourceParamToInt(text);
    } catch (const EDataSourceError&) {
        return std::nullopt;
    }
}

// The rows of algorithm items: an ItemType that begins with "A".
TFilter AlgorithmItems() {
    return Where(fld::ItemType) >= "A" && Where(fld::ItemType) < "B";
}

// An algorithm item: its owner, when it begins and whether a run calculates it.
struct TItem {
    int Owner;
    bool OfPay;
    TDateTime Begin;
    bool Runs;
};

}  // namespace

TPayDataSet PayDataOfSubSource(int subSource) {
    if (subSource < 1 || subSource > kLastMonthEvents) return 0;
    if (subSource >= kFirstMonthEvents)
        return subSource <= kLastMonthCharges ? kPayCharges : kPayPayments;
    // 1 and 2 readings, 3 to 6 charges, 7 to 10 payments, 11 to 14 balances.
    constexpr TPayDataSet kByPair[] = {kPayReadings, kPayCharges,  kPayCharges, kPayPayments,
                                       kPayPayments, kPayBalances, kPayBalances};
    return kByPair[(subSource - 1) / 2];
}

bool ReadsAhead(int subSource, const std::string& day, const std::string& monthDecrement) {
    const bool shiftedDay =
        subSource >= kFirstShiftedDay && subSource <= kLastShiftedDay && subSource % 2 == 0;
    const bool monthEvents = subSource >= kFirstMonthEvents && subSource <= kLastMonthEvents;
    if (!shiftedDay && !monthEvents) return false;
    const std::optional<int> decrement = ParamOf(monthDecrement);
    if (!decrement || *decrement < 0) return true;
    if (*decrement > 0) return false;
    if (monthEvents) return true;
    const std::optional<int> first = ParamOf(day);
    return !first || *first > 1;
}

TAlgorithmReads::TAlgorithmReads() {
    std::multimap<int, TItem> items;  // by algorithm
    for (TBudgetTable charges(tbl::PayAutoCharges, false, AlgorithmItems()); !charges.Eof();
         charges.Next())
        items.emplace(charges.FieldByName(fld::IDAlg).AsInteger(),
                      TItem{charges.FieldByName(fld::ID).AsInteger(), true,
                            charges.FieldByName(fld::DateBegin).AsDateTime(),
                            charges.FieldByName(fld::Activity).AsString().starts_with('A')});
    std::map<int, std::pair<TDateTime, bool>> firstItems;  // beginning, an algorithm item
    for (TBudgetTable numbers(tbl::Numbers); !numbers.Eof(); numbers.Next()) {
        const int number = numbers.FieldByName(fld::ID).AsInteger();
        const TDateTime begin = numbers.FieldByName(fld::DateBegin).AsDateTime();
        const bool algorithm = numbers.FieldByName(fld::ItemType).AsString().starts_with('A');
        if (algorithm)
            items.emplace(numbers.FieldByName(fld::IDAlg).AsInteger(),
                          TItem{number, false, begin, true});
        const auto [first, added] = firstItems.try_emplace(number, begin, algorithm);
        if (!added && begin < first->second.first) first->second = {begin, algorithm};
    }
    for (const auto& [number, first] : firstItems)
        if (first.second) computedFirst_.emplace(number, first.first);

    for (TBudgetTable data(
             tbl::AlgExtData, false,
             Where(fld::TypeObject) == kSourceNumber || Where(fld::TypeObject) == kSourcePay);
         !data.Eof(); data.Next()) {
        const int algorithm = data.FieldByName(fld::IDAlg).AsInteger();
        const int object = data.FieldByName(fld::IDObject).AsInteger();
        const bool ofPay = data.FieldByName(fld::TypeObject).AsInteger() == kSourcePay;
        const int subSource = data.FieldByName(fld::SubSource).AsInteger();
        const bool payAhead =
            ofPay && ReadsAhead(subSource, data.FieldByName(fld::Param1).AsString(),
                                data.FieldByName(fld::Param2).AsString());
        const std::optional<TDateTime> computed = ofPay ? std::nullopt : ComputedFirst(object);
        const auto [first, last] = items.equal_range(algorithm);
        for (auto item = first; item != last; ++item) {
            const TItem& owner = item->second;
            const TAlgorithmRead read{
                .Reader = owner.Owner,
                .ReaderIsPay = owner.OfPay,
                .Runs = owner.Runs,
                .Algorithm = algorithm,
                .Object = object,
                .OfPay = ofPay,
                .Data = ofPay ? PayDataOfSubSource(subSource) : kAllPayData,
                .Ahead =
                    ofPay ? payAhead : computed && std::trunc(owner.Begin) < std::trunc(*computed)};
            byObject_[object].push_back(read);
            byReader_[owner.Owner].push_back(read);
        }
    }
}

const std::vector<TAlgorithmRead>& TAlgorithmReads::ReadersOf(int object) const {
    static const std::vector<TAlgorithmRead> kNone;
    const auto found = byObject_.find(object);
    return found == byObject_.end() ? kNone : found->second;
}

const std::vector<TAlgorithmRead>& TAlgorithmReads::ReadsOf(int reader) const {
    static const std::vector<TAlgorithmRead> kNone;
    const auto found = byReader_.find(reader);
    return found == byReader_.end() ? kNone : found->second;
}

std::vector<int> TAlgorithmReads::PayReaders() const {
    std::vector<int> readers;
    for (const auto& [reader, reads] : byReader_)
        if (reads.front().ReaderIsPay) readers.push_back(reader);
    return readers;
}

std::optional<TDateTime> TAlgorithmReads::ComputedFirst(int number) const {
    const auto found = computedFirst_.find(number);
    if (found == computedFirst_.end()) return std::nullopt;
    return found->second;
}
