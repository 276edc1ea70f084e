// The frame of a budget that cannot be opened: which budget, why, and what the user can do.
#pragma once

#include <functional>
#include <string>

#include "shell/FrameRegistry.h"

class QLabel;
class QPushButton;

// Shows, for a node of a budget that the tree could not read or whose opening was refused (the
// root's TIndexNode::Refusal), the budget's name and folder with the reason, and what the user
// can do: Try again reads the budget anew and opens it where nothing refuses it. It holds no
// edits and never refuses to be left; it shows nothing of the budget open before.
class TfrRefusedBudget : public TFrameBase {
    Q_OBJECT

public:
    // `tryAgain`: what Try again does for the budget in the folder shown.
    TfrRefusedBudget(std::function<void(const std::string& folder)> tryAgain, QWidget* parent);

    // Fills the frame for the root of a refused budget (its refusal read from the object index)
    // and shows it.
    void ShowFor(const ObjectInfo& root) override;
    QWidget* MainControl() const override;

    QLabel* Image1;  // the warning icon
    QLabel* LabelReason;
    QLabel* LabelWhatToDo;
    QPushButton* BitBtnTryAgain;

protected:
    void ReadFrameTexts(const TLangFile& texts, const std::string& section) override;

private:
    std::function<void(const std::string& folder)> tryAgain_;
    std::string folder_;  // the budget shown
};

// Makes the frame of a refused budget in the main window's frame panel `parent` (hidden; the main
// window places it to fill the panel) and registers it for otRefusedBudget. The main window calls
// it once at start, after the folder frame's registration.
TfrRefusedBudget& RegisterRefusedBudgetFrame(
    TFrameRegistry& frames, QWidget& parent,
    std::function<void(const std::string& folder)> tryAgain);
