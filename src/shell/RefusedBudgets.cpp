// The budgets of the list that the tree cannot read, each told to the user once: what the
// builds left untold, and the one box's text that names them.
#include "shell/RefusedBudgets.h"

#include <utility>

#include "shell/Ulanguage.h"

void TRefusalsTold::Built(const std::vector<TBudgetRefusal>& refusals) {
    std::map<std::string, std::string> told;
    untold_.clear();
    for (const TBudgetRefusal& refusal : refusals) {
        const auto before = told_.find(refusal.Path);
        if (before != told_.end() && before->second == refusal.Reason)
            told.insert(*before);
        else
            untold_.push_back(refusal);
    }
    told_ = std::move(told);
}

void TRefusalsTold::ToldOtherwise(const std::set<std::string>& folders) {
    std::erase_if(untold_, [&](const TBudgetRefusal& refusal) {
        if (folders.count(refusal.Path) == 0) return false;
        told_[refusal.Path] = refusal.Reason;
        return true;
    });
}

std::vector<TBudgetRefusal> TRefusalsTold::TakeUntold() {
    for (const TBudgetRefusal& refusal : untold_) told_[refusal.Path] = refusal.Reason;
    return std::exchange(untold_, {});
}

std::string RefusedBudgetsText(const TLangFile& texts,
                               const std::vector<TBudgetRefusal>& refusals) {
    std::string text = texts.Read("Main", "StrBudgetsRefused",
                                  "These budgets cannot be opened. They stay in the tree, marked, "
                                  "and nothing of them was changed; selecting one shows why:");
    for (const TBudgetRefusal& refusal : refusals)
        text +=
            "\n\n" + (refusal.Name.empty() ? refusal.Path : refusal.Name) + ": " + refusal.Reason;
    return text;
}
