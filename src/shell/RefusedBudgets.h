// The budgets of the list that the tree cannot read or open: what the builds left untold, the
// texts that name each of them with its reason, and the one box's text that names them.
#pragma once

#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/ObjectIndex.h"

class TLangFile;

// Which refusals of the tree's builds the user was told of. A budget refused again for the same
// reason is not told again; one refused for another reason, or again after a build could read
// it, is.
class TRefusalsTold {
public:
    // The refusals of a build (TObjectIndex::Build), which replace those of the last one.
    void Built(const std::vector<TBudgetRefusal>& refusals);
    // The budgets in these folders were named otherwise (the start's daily phases named them).
    void ToldOtherwise(const std::set<std::string>& folders);
    bool AnyUntold() const { return !untold_.empty(); }
    // The refusals not told yet, in the list's order; from now on they count as told.
    std::vector<TBudgetRefusal> TakeUntold();

private:
    std::map<std::string, std::string> told_;  // folder -> the reason told
    std::vector<TBudgetRefusal> untold_;
};

// What stands after the name of a refused budget's root in the tree (Main.lng
// StrBudgetRefusedMark).
std::string RefusedBudgetMark(const TLangFile& texts);
// The one text that says a budget cannot be opened, wherever that shows (the tree's tool tip,
// the frame of a refused budget, the box that names the refused budgets): the budget's name (a
// budget without one is said to have none) and folder, that nothing of it was changed, then the
// reason (Main.lng StrBudgetCannotOpen, StrNamelessBudgetCannotOpen).
std::string RefusedBudgetText(const TLangFile& texts, const TBudgetRefusal& refusal);
// The one box's text naming the refused budgets (Main.lng StrBudgetsRefused), each by
// RefusedBudgetText on a paragraph of its own.
std::string RefusedBudgetsText(const TLangFile& texts, const std::vector<TBudgetRefusal>& refusals);
// The reason alone of a refused opening: the gate's reason of an EBudgetRefused (whose text also
// names the folder), any other error's text.
std::string OpeningRefusalReason(const std::exception& refused);
