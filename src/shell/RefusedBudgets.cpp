// The budgets of the list that the tree cannot read or open: what the builds left untold, the
// texts that name each of them with its reason, and the one box's text that names them.
#include "shell/RefusedBudgets.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "shell/Ulanguage.h"
#include "store/SetGate.h"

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

namespace {

// The text with each placeholder replaced by its value in one pass over the text, so that a
// value holding a placeholder's name (a budget named "[Folder]") stays as it is.
std::string FillIn(const std::string& text,
                   const std::vector<std::pair<std::string_view, std::string_view>>& values) {
    std::string filled;
    for (size_t at = 0; at < text.size();) {
        const auto placeholder = std::find_if(values.begin(), values.end(), [&](const auto& value) {
            return std::string_view(text).substr(at).starts_with(value.first);
        });
        if (placeholder == values.end()) {
            filled += text[at++];
            continue;
        }
        filled += placeholder->second;
        at += placeholder->first.size();
    }
    return filled;
}

}  // namespace

std::string RefusedBudgetMark(const TLangFile& texts) {
    return texts.Read("Main", "StrBudgetRefusedMark", "(cannot be opened)");
}

std::string RefusedBudgetText(const TLangFile& texts, const TBudgetRefusal& refusal) {
    const std::string text =
        refusal.Name.empty()
            ? texts.Read("Main", "StrNamelessBudgetCannotOpen",
                         "The budget without a name in the folder [Folder] cannot be opened, "
                         "and nothing of it was changed. [Reason]")
            : texts.Read("Main", "StrBudgetCannotOpen",
                         "The budget \"[Name]\" in the folder [Folder] cannot be opened, and "
                         "nothing of it was changed. [Reason]");
    return FillIn(
        text, {{"[Name]", refusal.Name}, {"[Folder]", refusal.Path}, {"[Reason]", refusal.Reason}});
}

std::string RefusedBudgetsText(const TLangFile& texts,
                               const std::vector<TBudgetRefusal>& refusals) {
    std::string text = texts.Read("Main", "StrBudgetsRefused",
                                  "Some budgets of the list cannot be opened. They stay in the "
                                  "tree, marked; selecting one shows why and what you can do.");
    for (const TBudgetRefusal& refusal : refusals)
        text += "\n\n" + RefusedBudgetText(texts, refusal);
    return text;
}

std::string OpeningRefusalReason(const std::exception& refused) {
    const auto* gate = dynamic_cast<const EBudgetRefused*>(&refused);
    return gate != nullptr ? gate->Reason() : refused.what();
}
