// The texts that name a budget the tree cannot read or open: its name and folder before the
// reason, wherever it shows.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "shell/RefusedBudgets.h"
#include "shell/Ulanguage.h"
#include "store/SetGate.h"

namespace {

// Each row: the refusal, and the text that names it. What a name, folder or reason holds is
// never read as a placeholder of the text.
TEST(RefusedBudgetText, NamesTheBudgetAndItsFolderBeforeTheReason) {
    struct Case {
        TBudgetRefusal refusal;
        std::string text;
    };
    const Case cases[] = {
        {{"Cottage", "/home/a/Cottage",
          "The tables file is damaged: /home/a/Cottage/tables.sqlite"},
         "The budget \"Cottage\" in the folder /home/a/Cottage cannot be opened, and nothing of "
         "it was changed. The tables file is damaged: /home/a/Cottage/tables.sqlite"},
        {{"", "/home/a/B", "Its check was stopped."},
         "The budget without a name in the folder /home/a/B cannot be opened, and nothing of it "
         "was changed. Its check was stopped."},
        {{"[Folder] & [Reason]", "/home/a/[Name]", "[Folder]"},
         "The budget \"[Folder] & [Reason]\" in the folder /home/a/[Name] cannot be opened, and "
         "nothing of it was changed. [Folder]"},
    };
    const TLangFile defaults("/nonexistent/Main.lng");
    for (const Case& c : cases)
        EXPECT_EQ(RefusedBudgetText(defaults, c.refusal), c.text) << c.refusal.Name;

    EXPECT_EQ(RefusedBudgetsText(defaults, {cases[0].refusal, cases[1].refusal}),
              "Some budgets of the list cannot be opened. They stay in the tree, marked; "
              "selecting one shows why and what you can do.\n\n" +
                  cases[0].text + "\n\n" + cases[1].text);
}

// A refused opening keeps the reason alone: the gate's, whose own text names the folder too, or
// any other error's text.
TEST(OpeningRefusalReason, IsTheReasonWithoutTheGatesLeadIn) {
    const EBudgetRefused gate =
        BudgetRefusal("/home/a/C", {TSetFault::Stopped, {}}, "/nonexistent/");
    EXPECT_EQ(std::string(gate.what()),
              "The budget in the folder /home/a/C was not opened, and nothing of it was changed. "
              "Its check was stopped.");
    EXPECT_EQ(OpeningRefusalReason(gate), "Its check was stopped.");
    EXPECT_EQ(OpeningRefusalReason(std::runtime_error("The tables file is damaged: f")),
              "The tables file is damaged: f");
}

}  // namespace
