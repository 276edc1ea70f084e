// Which typed dates lie so far from the budget's own dates that the date field asks before it
// takes them (a year of another calendar, a slip of a digit).
#include "shell/FarDates.h"

#include <algorithm>
#include <cmath>

#include "platform/Database.h"
#include "platform/TableRange.h"
#include "schema/SchemaNames.h"
#include "shell/ShellServices.h"

namespace {

// kFarYears in days, a leap day every fourth year.
constexpr double kFarDays = kFarYears * 365.25;

bool Far(TDateTime day, const TDaySpan& span) {
    return day < span.First - kFarDays || day > span.Last + kFarDays;
}

}  // namespace

std::optional<TDaySpan> BudgetDaySpan(const std::string& folder) {
    const std::pair<const char*, const char*> dates[] = {{tbl::PayHistory, fld::DateEvent},
                                                         {tbl::Numbers, fld::DateBegin},
                                                         {tbl::PayAutoCharges, fld::DateBegin}};
    std::optional<TDaySpan> span;
    for (const auto& [table, field] : dates) {
        const std::optional<TValueRange> range = FieldRange(folder, table, field);
        // A file from elsewhere may hold anything; what is no day tells nothing of the budget.
        if (!range || !std::isfinite(range->Least) || !std::isfinite(range->Greatest)) continue;
        span = span ? TDaySpan{std::min(span->First, range->Least),
                               std::max(span->Last, range->Greatest)}
                    : TDaySpan{range->Least, range->Greatest};
    }
    return span;
}

bool FarFromTheBudget(TDateTime day, const std::string& folder) {
    const TDateTime today = Today();
    if (!Far(day, {today, today})) return false;
    if (folder.empty()) return true;
    try {
        const std::optional<TDaySpan> span = BudgetDaySpan(folder);
        return !span || Far(day, {std::min(span->First, today), std::max(span->Last, today)});
    } catch (const EDatabaseError&) {
        return true;
    }
}

bool FarFromTheOpenBudget(TDateTime day) {
    std::string folder;
    if (ShellServicesInstalled() && ShellServices().State().IDBudget >= 0)
        folder = ShellServices().BudgetPath();
    return FarFromTheBudget(day, folder);
}
