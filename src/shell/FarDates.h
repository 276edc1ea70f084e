// Which typed dates lie so far from the budget's own dates that the date field asks before it
// takes them (a year of another calendar, a slip of a digit).
#pragma once

#include <optional>
#include <string>

#include "platform/Dates.h"

// How far from today and from the budget's dates a typed date may lie without a question.
inline constexpr int kFarYears = 10;

struct TDaySpan {
    TDateTime First;
    TDateTime Last;
};

// The first and the last day of the budget's own dates in the folder: the days of its pays'
// events, its numbers' values and its automatic charges' beginnings, read without reading the
// rows one by one. Nothing when it holds none. Throws EDatabaseError as the opening of the
// budget's tables does.
std::optional<TDaySpan> BudgetDaySpan(const std::string& folder);

// Whether the day lies more than kFarYears before the first or after the last of today and the
// dates of the budget in the folder (today alone when the folder is empty or its tables cannot
// be read: then more dates are asked about, none fewer). The budget is read only for a day far
// from today.
bool FarFromTheBudget(TDateTime day, const std::string& folder);

// FarFromTheBudget for the budget open in the main window (its services' state); today alone
// while none is open: a folder closed before is another program's to change, and is not read.
bool FarFromTheOpenBudget(TDateTime day);
