// The kinds of journal transaction: the kind type with its step data and hooks, the registry
// by which the journal finds a row's kind, and the writing and reading of a kind's typed layout.
#include "store/TransKind.h"

#include <algorithm>
#include <limits>

#include "pays/PayScope.h"
#include "pays/Uscheduler.h"
#include "shell/ShellServices.h"
#include "store/U_dm.h"

EFileNotRestored::EFileNotRestored(const std::filesystem::path& kept,
                                   const std::filesystem::path& target, std::error_code error)
    : std::runtime_error("The file " + target.string() +
                         " could not be copied back: " + error.message() +
                         ".\nNothing of the change was done; the journal keeps "
                         "the file as " +
                         kept.string()),
      error_(error) {}

std::optional<int> TTransKind::Apply(TStep&) const {
    return std::nullopt;
}

std::optional<int> TTransKind::Undo(TStep&) const {
    return std::nullopt;
}

void TTransKind::Detail(const TTransRow&, const TWords&, std::vector<std::string>&) const {}

TPreparationLeft TTransKind::TakeBackPreparation(const std::string&, const TTransRow&) const {
    return TPreparationLeft::Redoable;
}

std::optional<TDateTime> TTransKind::DerivedFrom(const TTransRow&, bool) const {
    return TDateTime(0);
}

bool TTransKind::RecordsFileWork(const TTransRow&, std::string_view, bool) const {
    return false;
}

// ---- Derived pay data after a step

namespace {

// What a step of its object with the update changed of a pay (a counter reading its readings, a
// payment its payments and balances, a manual charge or the auto charges its charges and
// balances): that reaches the algorithms that read it. A number's change reaches every algorithm
// that reads the number.
TPayDataSet ChangedPayData(TDerivedUpdate update) {
    switch (update) {
        case TDerivedUpdate::ReadingsFromDate:
            return kPayReadings;
        case TDerivedUpdate::PaymentsFromDate:
            return kPayPayments | kPayBalances;
        case TDerivedUpdate::CalendarAndRecalcFromDate:
            return kDerivedPayData;
        default:
            return kAllPayData;
    }
}

}  // namespace

void UpdateDerivedPayData(TDerivedUpdate update, TDateTime from, std::optional<int> object) {
    TShellServices& services = ShellServices();
    if (update == TDerivedUpdate::None || services.State().BudgetState != 0) return;
    constexpr TDateTime kCalendarMargin = 5;  // days after the last pay event
    // The last complete run wrote every pay's automatic charges up to its last day, and its
    // mark lies in the tables beside them. Without the mark nobody knows where the charges
    // reach: the calendar and every pay's charges are written anew from the beginning.
    const std::optional<TDateTime> lastEnd = ReadLastRecalcDate();
    if (!lastEnd) {
        services.RebuildCalendar(0, DM->LatestPayEventDate() + kCalendarMargin, kEveryPay);
        services.RunAutoRecalc(true, Today(), kEveryPay);
        return;
    }
    // A change that moved the end (a far event added or taken away, a new day) has every pay's
    // charges written or deleted after the earlier of the two ends, so that they follow the end.
    // After a run that ended today, a change of one object that gave it no event after today
    // ends today too: every other pay's events are those that run saw, none after today.
    const bool endsToday =
        object && *lastEnd == Today() && DM->LatestPayEventDate(*object) == Today();
    const TDateTime end = endsToday ? Today() : DM->LatestPayEventDate();
    const bool endMoved = *lastEnd != end;
    const TDateTime afterEarlierEnd = std::min(*lastEnd, end) + 1;
    const TPayDataSet changed = ChangedPayData(update);
    if (update == TDerivedUpdate::ReadingsFromDate) {
        // A reading has no calendar entry and no balance: it reaches the charges only through
        // the algorithms that read it.
        if (!endMoved && object && !ReadingsRead(*object)) return;
        update = TDerivedUpdate::CalendarAndRecalcFromDate;
    }
    if (update == TDerivedUpdate::PaymentsFromDate)
        update = TDerivedUpdate::CalendarAndRecalcFromDate;
    if (update == TDerivedUpdate::CalendarFromDayZero) from = 0;
    if (endMoved) from = std::min(from, afterEarlierEnd);
    const std::optional<TChangeReach> reach =
        object ? std::optional(ReachOfChange(*object, from, end, changed)) : std::nullopt;
    // Every other pay's charges reach the end already, as a run of every pay leaves them.
    const TPayScope pays =
        (reach && !endMoved ? reach->Pays : kEveryPay).ReachedFrom(object.value_or(0));
    // A charge before the change's day that reads its day (a shifted day later in the month, a
    // number before its computed first item) is written anew with every balance after it: the
    // pays run from the beginning, as after a number's change.
    if (update == TDerivedUpdate::CalendarAndRecalcFromDate && reach && reach->EarlierDays)
        update = TDerivedUpdate::CalendarFromDateRecalcFromBeginning;
    if (update != TDerivedUpdate::RecalcFromBeginning)
        services.RebuildCalendar(from, end + kCalendarMargin, pays);
    switch (update) {
        case TDerivedUpdate::RecalcFromBeginning:
        case TDerivedUpdate::CalendarFromDateRecalcFromBeginning:
            services.RunAutoRecalc(true, Today(), pays);
            break;
        case TDerivedUpdate::CalendarAndRecalcFromDate:
            services.RunAutoRecalc(false, from, pays);
            break;
        case TDerivedUpdate::CalendarFromDayZero:
            if (endMoved) services.RunAutoRecalc(false, afterEarlierEnd, kEveryPay);
            break;
        case TDerivedUpdate::None:
        case TDerivedUpdate::ReadingsFromDate:
        case TDerivedUpdate::PaymentsFromDate:
            break;
    }
}

// ---- The registry

std::unique_ptr<TTransKind> TTransKinds::Add(std::unique_ptr<TTransKind> kind) {
    const TKindKey key = kind->Key();
    if (key.Code != kNoCode) chosenByCode_.emplace(key.Act, key.Type);
    std::unique_ptr<TTransKind>& entry = kinds_[key];
    std::swap(entry, kind);
    return kind;
}

std::unique_ptr<TTransKind> TTransKinds::Remove(const TKindKey& key) {
    const auto entry = kinds_.find(key);
    if (entry == kinds_.end()) return nullptr;
    std::unique_ptr<TTransKind> kind = std::move(entry->second);
    kinds_.erase(entry);
    const bool codesLeft = std::any_of(kinds_.begin(), kinds_.end(), [&](const auto& other) {
        return other.first.Act == key.Act && other.first.Type == key.Type &&
               other.first.Code != kNoCode;
    });
    if (!codesLeft) chosenByCode_.erase({key.Act, key.Type});
    return kind;
}

const TTransKind* TTransKinds::Find(const TKindKey& key) const {
    const auto entry = kinds_.find(key);
    return entry == kinds_.end() ? nullptr : entry->second.get();
}

const TTransKind* TTransKinds::ForActAndType(std::string_view act, int type, int nTrans) const {
    const TKindKey key{std::string(act), type, kNoCode};
    if (chosenByCode_.contains({key.Act, type})) {
        // A code without a kind of its own, and a missing code part, fall to the kind of the Act
        // and Type registered without a code, when there is one.
        const std::optional<int> code = TTransReader(nTrans).Int(1);
        if (code)
            if (const TTransKind* kind = Find({key.Act, type, *code})) return kind;
    }
    return Find(key);
}

bool TTransKinds::RecordsFileWork(const TTransRow& row, std::string_view path,
                                  bool renaming) const {
    // The kinds of the Act and Type, else those of the Act for every Type, as KindOf looks.
    for (const int type : {row.Type, kAnyType}) {
        bool registered = false, records = false;
        for (auto kind = kinds_.lower_bound({row.Act, type, std::numeric_limits<int>::min()});
             kind != kinds_.end() && kind->first.Act == row.Act && kind->first.Type == type;
             ++kind) {
            registered = true;
            records = records || kind->second->RecordsFileWork(row, path, renaming);
        }
        if (registered) return records;
    }
    return false;
}

const TTransKind* TTransKinds::KindOf(const TTransRow& row) const {
    if (const TTransKind* kind = ForActAndType(row.Act, row.Type, row.NTrans)) return kind;
    return ForActAndType(row.Act, kAnyType, row.NTrans);
}

std::optional<int> TTransKinds::Step(TStep& step, bool undo) const {
    const TTransKind* kind = KindOf(step.Row);
    if (kind == nullptr) return std::nullopt;
    step.Files.ForStep(step.Row.NTrans);
    const std::optional<int> result = undo ? Undo(step) : kind->Apply(step);
    if (!result || *result < (undo ? 0 : 1)) return result;
    const TDerivedUpdate update = undo ? kind->Steps().AfterUndo : kind->Steps().AfterApply;
    // A stopped budget's derived data wait for its start: the day is not even looked for.
    if (update == TDerivedUpdate::None || ShellServices().State().BudgetState != 0) return result;
    if (const std::optional<TDateTime> from = kind->DerivedFrom(step.Row, undo))
        UpdateDerivedPayData(
            update, *from,
            kind->Steps().DerivedOfItsObject ? std::optional(step.Row.IDObject) : std::nullopt);
    return result;
}

std::optional<int> TTransKinds::Undo(TStep& step) const {
    const TTransKind* kind = KindOf(step.Row);
    if (kind == nullptr) return std::nullopt;
    if (kind->Steps().UndoBy == TUndoBy::OwnUndo) return kind->Undo(step);
    const TTransRow& row = step.Row;
    const TTransKind* add =
        KindOf({row.NTrans, std::string(kActAdd), row.IDObject, row.Type, row.NameObject});
    if (add == nullptr) return std::nullopt;
    return add->Apply(step);
}

TTransKinds& TransKinds() {
    static TTransKinds kinds;
    return kinds;
}

// ---- Typed layouts

bool TPartsReader::Complete() const {
    for (const std::optional<TPartStream>* stream : {&ints_, &texts_, &dates_})
        if (*stream && (*stream)->Missed()) return false;
    return true;
}

bool TPartsReader::Sound() const {
    return Complete() && !negativeCount_ &&
           std::all_of(marks_.begin(), marks_.end(),
                       [](const auto& mark) { return *mark.first == mark.second; });
}

TPartStream& TPartsReader::Stream(std::optional<TPartStream>& stream, TOpen open) {
    if (!stream) stream.emplace((parts_.*open)(1));
    return *stream;
}

int TPartsReader::TakeCount(const void* blocks) {
    const auto entry = std::find_if(counts_.begin(), counts_.end(),
                                    [&](const auto& count) { return count.first == blocks; });
    if (entry == counts_.end()) return 0;
    const int count = entry->second;
    counts_.erase(entry);
    return count;
}
