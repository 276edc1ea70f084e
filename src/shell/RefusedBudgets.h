// The budgets of the list that the tree cannot read, each told to the user once: what the
// builds left untold, and the one box's text that names them.
#pragma once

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

// The one box's text naming the refused budgets (Main.lng StrBudgetsRefused), each on a paragraph
// of its own: its name (its folder when it has none) and why.
std::string RefusedBudgetsText(const TLangFile& texts, const std::vector<TBudgetRefusal>& refusals);
