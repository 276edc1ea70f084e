// The services of the main window for the helper programs, which have no main window: the
// program's folders and settings, the temp folder, and the fatal texts kept for one message.
#pragma once

#include <string>
#include <vector>

#include "shell/ShellServices.h"
#include "store/SetGate.h"

// Installed while it lives. The folders are found as the program finds them, and the seals'
// folder set (store/BudgetSeal.h) as the program sets it; the window's
// actions (tree, selection, frames, budget state, calendar, busy messages, help) do nothing; the
// wait of a budget's check is told on the standard output.
class THelperServices : public TShellServices {
public:
    THelperServices();
    ~THelperServices() override;
    THelperServices(const THelperServices&) = delete;
    THelperServices& operator=(const THelperServices&) = delete;

    const TMainState& State() const override { return state; }
    const TObjectIndex& Index() const override { return index_; }
    void ResetShownMark(TShownMark) override {}
    // Keeps the text and marks the state fatal.
    void CloseFatally(const std::string& text) override;
    void FatalError(int code, std::error_code error) override;
    void Close() override {}
    int ClearTempFolder() override { return ::ClearTempFolder(state); }
    void SaveTreeState() override {}
    void RebuildTree() override {}
    int SelectObject(int, const std::string&) override { return 0; }
    int SelectBudget(const std::string&) override { return 0; }
    void StartBudget() override {}
    void StopBudget() override {}
    void RebuildCalendar(TDateTime, TDateTime, const TPayScope&) override {}
    void RunAutoRecalc(bool, TDateTime, const TPayScope&) override {}
    void ShowBusyMessage(TBusyKind) override {}
    void HideBusyMessage() override {}
    void ShowHelp(int) override {}
    // Tells the check's progress on the standard output (kCheckProgressWord), for the
    // program's start-up wait; never stops the check, as the wait's Stop ends the helper whole.
    std::unique_ptr<TGateWatch> BudgetCheckWait(const std::string& folder) override;

    TMainState state;
    std::vector<std::string> fatalTexts;
    // Why the data folders hold what is not the user's own (OwnDataRefusal), or empty; where
    // not empty, vemly.ini was not read (the state's language and backup folders are empty) and
    // the helper does no work.
    std::string ownDataRefusal;

private:
    TObjectIndex index_;
    TShellServices* previous_;
};
