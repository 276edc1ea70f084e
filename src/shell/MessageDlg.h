// Message boxes of the program: one function shows them all, and tests can answer it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

class QString;
class QWidget;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// The buttons of a box, combined with "|".
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using TMsgDlgButtons = unsigned;

// The button the user pressed. Closing the box without a button (Esc, the title bar) answers
// mrCancel when the box has Cancel, else mrNo when it has No, else mrOk.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Shows the text in a modal box with the type's icon and caption ("Warning", "Error",
// "Information", "Confirm") and the buttons, in the order Yes, No, OK, Cancel; the default button
// (the one Enter presses) is `defaultButton` where the box has it, else the first. Returns the
// button pressed. The text is shown as it is, line breaks included;
// a path's folders stand from left to right whatever their letters, and a long path or word
// wraps within the box (invisible marks that the box adds, and that a copy from the box, of
// its selection or of the whole box with Ctrl+C, leaves out).
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
               QWidget* parent = nullptr, TMsgDlgBtn defaultButton = {});
// The text of a shown box without the marks that the box added to it: the text it was given.
QString WithoutShownMarks(QString shown);
// The text as a box shows it, for any label that shows paths: a LEFT-TO-RIGHT MARK after each
// "/", so that a path's folders stand from left to right whatever their letters, and a place to
// break (a ZERO WIDTH SPACE) after each "/" and after every 32 characters of a run without
// blanks, never inside a character or before its combining marks, so that a long path wraps
// within its label rather than running past its edge.
QString ShownText(const QString& text);

// Runs `work`; an exception it throws is shown (ShowFailure) and gives false.
// The savers of frames and dialogs use it: after a failed save the frame keeps its edits and
// the dialog stays open with what the user typed, for a new try once the cause is gone.
bool RunShowingError(const std::function<void()>& work, QWidget* parent);

// Whether the failure is one of the tables (EDatabaseError) during which a replaced tables file
// was found (TablesReplacedFindings grew from `findingsBefore`), or a step on a tables file found
// replaced before (ETablesReplaced): the main window says in one message what happened (the
// replaced handler was told), so no box of its own is shown for it.
bool IsReplacedTablesFailure(const std::exception& failure, std::uint64_t findingsBefore);

// Shows a failure of work over `parent` in an error box, unless IsReplacedTablesFailure: the main
// window then says in one message what happened, which change was not made and opens the budget
// again from the file now at its path, so no box is shown, and the dialog of `parent`, whose
// step can no longer be done, closes (rejected). The change not made is noted (StepsNotMade)
// where `parent` lies in a dialog or a frame: the header of the nearest window or frame around
// it (its LabelHeader), or an empty text where it has none. Returns whether the box was shown.
bool ShowFailure(const std::exception& failure, std::uint64_t findingsBefore, QWidget* parent);

// The changes that ShowFailure found not made since the last call (each its window's or frame's
// header, or empty), and forgets them.
std::vector<std::string> TakeStepsNotMade();

// What a box would have shown.
struct TMessageDlgCall {
    std::string Text;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    TMsgDlgBtn DefaultButton = {};  // as given to MessageDlg
};

// While an answerer is set, MessageDlg shows nothing: it passes each box to the answerer and
// returns its answer. An empty function shows boxes again. Tests set one. Returns the answerer
// that was set before.
using TMessageDlgAnswerer = std::function<int(const TMessageDlgCall&)>;
TMessageDlgAnswerer SetMessageDlgAnswerer(TMessageDlgAnswerer answerer);
