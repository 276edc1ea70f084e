// The main window: the program's start and stop, the tree of budgets and objects built from the
// object index, the frame switch, its commands and keys, and the services every part calls (its
// state and index live outside it).
#pragma once

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QTreeWidgetItem>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Database.h"
#include "platform/Dates.h"
#include "shell/BudgetCheckWait.h"
#include "shell/FrameRegistry.h"
#include "shell/ImageListTree.h"
#include "shell/MainState.h"
#include "shell/MessageDlg.h"
#include "shell/ObjectIndex.h"
#include "shell/RefusedBudgets.h"
#include "shell/ShellServices.h"
#include "store/BudgetSeal.h"

class QAction;
class QFrame;
class QKeyEvent;
class QLabel;
class TKernelLock;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QTreeWidget;
class TfChoice;
class TfInProcess1;
class TfMain;
class TEndSignals;
class THeldFilesWatch;
struct TUntold;

// A node of the main tree: it stands for the node of the object index at the same position.
class TTreeNode : public QTreeWidgetItem {
public:
    TTreeNode(const TfMain& owner, int index);

    const int Index;  // the position in tree order, in the tree and in the index

    const TIndexNode& Entry() const;
    const ObjectInfo& Info() const { return Entry().Info; }
    bool IsRoot() const { return Entry().IsRoot(); }
    // Shows the node's name; a refused root's ends with the main window's RefusedMark, and its
    // tool tip says why.
    void RefreshText();
    // Shows the icons that the index holds for the node; a refused root shows a warning.
    void RefreshImages();
    // The node's font: a root larger, underlined while its budget is open; an object bold while
    // it is the selected object of the open budget.
    QVariant data(int column, int role) const override;

private:
    const TfMain& owner_;
};

class TfMain : public QMainWindow, public TShellServices {
    Q_OBJECT

public:
    // Builds the window and works out the folders: the program's, the data folder, the
    // users-data folder, temp, templates and export. It brings the installed data into the
    // data folder and users-data folder (BringInstalledData of InstalledData.h). Then it checks
    // the temp folder, the budget list and the settings tables (one refused or missing is
    // reported and makes the start fatal) and runs the start-up helper when it is due. It
    // installs itself as the shell services.
    TfMain();
    ~TfMain() override;

    // The main window's state; the window, its start-up and its dialogs write it.
    TMainState& State() { return state_; }

    // The font colour of the status bar and of description memos.
    QColor MemoColor{0x50, 0x50, 0x50};

    // The smoothed logos that the load phase makes: the main window's, shown below the tree
    // after start-up, and the small one of the dialogs.
    QImage MainLogoBitmap;
    QImage LogoBitmap;
    // The number frame's formula pictures (data folder's "formula01.bmp" and
    // "formula01inv.bmp"), read by the load phase; empty when a file is missing or unreadable.
    QImage FormulaIcon;
    QImage FormulaIconInv;

    // --- Frames ---------------------------------------------------------------------------

    // The frames of the frame panel by node type. Each frame's unit registers its frame here
    // at start, in the order in which the load phase reads their texts.
    TFrameRegistry& Frames() { return frames_; }
    // Lets the frame of the selected node (TypeObject) finish its edits before the selection
    // moves on, the window closes or a command rebuilds the tree. False when the frame must
    // stay (edits the user chose to keep could not be saved): the caller then stays on the node.
    bool LeaveFrame();
    // Shows the frame of the selected node's type for it and hides every other frame. A frame
    // with a reload mark (images, files, number, pay) loads the node only when its mark names
    // another node or budget, and the mark then names the node. With nothing selected the
    // start panel is seen; a type whose frame does not exist shows the empty frame area with
    // the node's name as its header.
    void ShowFrame();
    // After a rename: the header of the selected folder's or object's frame shows the node's
    // name and description.
    void RefreshFrameHeader();

    // --- Services of the main window (TShellServices) --------------------------------------

    const TMainState& State() const override { return state_; }
    const TObjectIndex& Index() const override { return index_; }
    void ResetShownMark(TShownMark mark) override;
    void CloseFatally(const std::string& text) override;
    using TShellServices::FatalError;
    void FatalError(int code, std::error_code error) override;
    void Close() override;
    int ClearTempFolder() override;
    // Stores SelNode and the expanded states (SaveTreeState of BudgetList.h).
    void SaveTreeState() override;
    // Builds the index again (TObjectIndex::Build) and the tree from it, each node expanded as
    // it was in the tree before (a node new to the tree as last saved). A budget whose tables
    // cannot be read keeps its root, marked (TTreeNode::RefreshText) and without objects, as
    // does one that its last opening refused; selecting such a root or one of its objects opens
    // nothing and shows why in the frame of a refused budget (ShowRefusedBudget). The budgets it
    // could not read that were not told yet are named in one box once no modal window is open
    // (the step's dialog has closed), unless a caller takes them first (TakeUntoldRefusals). A budget list that cannot be read keeps the tree as it was, and is
    // told the same way. Leaves nothing selected; throws nothing of the budgets, so that a step
    // that rebuilds the tree after its commit is never reported failed.
    void RebuildTree() override;
    int SelectObject(int id, const std::string& folder) override;
    int SelectBudget(const std::string& folder) override;
    // SetBudgetState of BudgetList.h with State 0 / icon 0 and State 3 / icon 4; the root's
    // icons in the tree follow.
    void StartBudget() override;
    void StopBudget() override;
    // The calendar's rebuild window (RebuildCalendar of src/pays/U_fmakecalendar.h) and the
    // automatic recalculation dialog (RunAutoRecalc of src/pays/U_frecalcbudget.h).
    void RebuildCalendar(TDateTime from, TDateTime to, const TPayScope& pays) override;
    void RunAutoRecalc(bool fromBeginning, TDateTime date, const TPayScope& pays) override;
    // The busy window with the busy text of that kind, and its hide.
    void ShowBusyMessage(TBusyKind kind) override;
    void HideBusyMessage() override;
    void ShowHelp(int topic) override;
    // The wait window of a budget's check (TBudgetCheckWait) over the main window, after
    // BudgetCheckQuiet.
    std::unique_ptr<TGateWatch> BudgetCheckWait(const std::string& folder) override;

    // The day of a date, at midnight (the fraction cut toward zero).
    static TDateTime DatePart(TDateTime date);
    // --- The end of the program and what is told of kept files -------------------------------

    // The system or the session asked the program to end (SIGTERM, SIGHUP or SIGINT, heard in
    // the event loop through TEndSignals): it ends at once through its own close, asking nothing
    // (a fatal close: no close dialog, the shown frame not left, so that edits not applied stay
    // unwritten; no journal step begins), every running window's loop ending with the program's
    // own; the start-up helper and the archiver that run beside it are stopped with everything
    // they started. The tables are closed after the loop (CloseAtEnd), which writes into them
    // what their connections hold.
    void EndOnSignal(int signal);
    // The signal that ended the program (its end is then that signal's, EndBySignal), or 0.
    int EndingSignal() const;
    // Once the message loop has ended: the frames let go of their tables and the budget's and the
    // budget list's tables close while this window still hears what their close finds (a log
    // deleted or replaced is written into its file, a replaced file's rows saved), which goes
    // into the record of what is still to be told (UntoldRecord.h), as do the logs that were
    // kept aside, so that the next start names them.
    void CloseAtEnd();
    // The command of the Admin menu and of the boxes that name a kept file: makes the saved copy
    // or kept-aside log `kept` a new budget of the list (MakeBudgetOfKeptRows), listed, its tree
    // built and its root selected; a refusal is shown naming the file and why. True when made.
    bool MakeBudgetOfKept(const std::string& kept);

    // Whether the start-up helper that this start ran did the day's work well (true when none
    // ran; THelperRunEnd::DayDone): false when it could not be started, was stopped, killed or
    // ended in a way none of its own, or said that a daily backup failed, so that the day is not
    // recorded as done and the next start runs the helper's daily backups again.
    bool StartupWorkEnded() const { return startupWorkEnded_; }

    // --- Budget list ------------------------------------------------------------------------

    // 1 when a folder of that name exists (relative names against the current folder).
    static int FolderExists(const std::string& path);
    // The character, or 0 for the ten characters that a folder name field refuses:
    // " * / : < > ? \ ^ |
    static QChar FilterPathChar(QChar c);
    // The text with each of " * / : < > ? \ ^ | replaced by "_": a budget's name gives one
    // folder name, never a deeper path.
    static std::string SanitizeFileName(const std::string& text);

    // --- Object tree ----------------------------------------------------------------------

    // The index in tree order of the selected node, or -1.
    int SelectedIndex() const;
    // Gives the selected node a new stored icon (a pay's direction): the index and the tree
    // show it.
    void SetSelectedImage(int image);
    // The tree index of the node for the same root or object as the given node, or -1.
    int NodeIndexOf(const TTreeNode* node) const;
    // The nodes in tree order, node i standing for node i of the index.
    const std::vector<TTreeNode*>& Nodes() const { return nodes_; }
    // The text of one box that names what the tree's builds could not read and nobody was told
    // of yet (RefusedBudgetsText, after the budget list's error if any), which counts as told
    // from now on; empty when there is nothing new. The budgets in `toldOtherwise` were named
    // already and are left out.
    std::string TakeUntoldRefusals(const std::set<std::string>& toldOtherwise);
    // What ends the name of a refused budget's root (Main.lng StrBudgetRefusedMark).
    std::string RefusedMark() const;
    // The budget's refusal as the tree's tool tip and the frame of a refused budget say it: its
    // name and folder, then the reason (RefusedBudgetText).
    std::string RefusalText(const TIndexNode& root) const;
    // The frame of a refused budget's Try again: the budget in the folder is tried anew. Its
    // opening's mark goes, the tree is built anew (which reads every budget again) and its root
    // is selected, which opens it where nothing refuses it and otherwise shows why again; what
    // the frame then says is not told again in a box.
    void TryBudgetAgain(const std::string& folder);

    // --- Widgets, by their names ----------------------------------------------------------
    QTreeWidget* TreeViewMain;
    QFrame* PanelFrames;
    QFrame* Panel2;  // the start panel
    QFrame* Panel3;  // below the tree, holds ImageLogo
    QLabel* ImageLogo;
    QLabel* LabelFrameHeader;  // the header of the empty frame area
    QStatusBar* StatusBar1;
    QLabel* StatusBarText;  // the status bar's one simple panel
    QMenu* PMenuTree;
    TImageListTree ImageListTree;
    TfInProcess1* fInProcess1;  // the busy window, made with the main window
    // The tree chooser, made with the main window and reused; its tree is marked stale
    // whenever the main tree is rebuilt or another budget gets selected.
    TfChoice* fChoice;
    // How long a budget's check at its opening goes without its wait window (tests: none).
    std::chrono::milliseconds BudgetCheckQuiet = TBudgetCheckWait::kQuiet;

    // The popup menu's items allowed now: by the selection's type, and only where the command
    // exists.
    void PMenuTreePopup();

signals:
    // The open budget was started or stopped (the frames whose buttons follow its state).
    void BudgetStateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TfInit;  // the load phase fills the texts, pictures and logos

    // A command of a menu: its item and what it does; an item without an action stays
    // disabled (its dialog is not part of the program yet).
    struct TCommand {
        QAction* Item;
        std::function<void()> Run;
    };

    void BuildWindow();
    void BuildMenus();
    void BuildStartPanel();
    QAction* AddAction(QMenu* menu, const char* name);
    QAction* AddCommand(QMenu* menu, const char* name, std::function<void()> run);
    void FormCreate();
    void FormShow();
    std::string CopyInstalledData() const;
    void TellUnusedBackupFolder(const std::string& stored);
    void CheckUsersDataTables();
    bool AnotherCopyRuns();
    void RunStartupHelper();
    void WaitForEarlierHelper();
    std::string ConfiguredLangPath() const;
    void SetupRun();
    void RunStartUp();
    void CloseLater();
    void CentreStartPanel();
    void PlaceFrames();
    TTreeNode* SelectedNode() const;
    void TreeViewMainChange();
    void ChangeSelection(const ObjectInfo& node);
    void ReselectShownNode();
    // The command runs only once the shown frame let itself be left.
    std::function<void()> AfterLeaving(std::function<void()> run);
    bool SwitchBudget(const ObjectInfo& node);
    void StartRecoveredBudget();
    void ReportReplacedTables();
    void RebuildTreeTelling(std::string& text, TMsgDlgType& type);
    void TellRefusedBudgets();
    // Whether the root of the budget in the folder is marked refused.
    bool BudgetRefused(const std::string& folder) const;
    // A node of a budget that cannot be opened was selected: nothing is opened (the budget open
    // before stays open, its frame hidden, no object of it selected) and the frame of a refused
    // budget shows the budget's name, folder and reason (TypeObject otRefusedBudget). That frame
    // never refuses to be left.
    void ShowRefusedBudget(const ObjectInfo& node);
    // The node the frame switch shows: the selected object of the open budget, or the root of
    // the refused budget selected; null when there is none.
    const ObjectInfo* FrameNode() const;
    // Marks the root of the budget in the folder refused by its opening for the reason, also in
    // later builds of the tree; an empty reason (an opening that succeeded) takes the mark away.
    void MarkOpeningRefusal(const std::string& folder, const std::string& reason);
    // What the user is told of a change of another program (ReportReplacedTables, and the next
    // start's telling of what was left untold): what happened and where the rows are.
    std::string ChangedText(const std::string& folder, const TTablesChanged& changed) const;
    // Shows the text in a box of that type; where `offered` names a saved copy or a kept-aside
    // log, the box offers to make it a budget of the list (Yes runs MakeBudgetOfKept).
    void TellOffering(std::string text, TMsgDlgType type, const std::string& offered);
    // Takes what openings found beside a tables file and did (TakeTablesFindings: logs and pairs
    // kept aside, indexes rebuilt) into the record of what is still to be told and tells each
    // once no window runs.
    void NoteTablesFindings();
    void TellTablesFindings();
    // At a start: what the record held from the last run, told once the start is over.
    void TellLastRun();
    // The box that tells the entry was shown: it leaves the record, unless the program's end
    // closed the box.
    void Told(const TUntold& untold);
    void KeptRowsCommand();
    bool FormKeyDown(const QKeyEvent& key);
    void TreeViewMainKeyDown(const QKeyEvent& key);
    void SetBudgetState(int budgetState, int image);
    void SetNodeExpanded(TTreeNode* node, bool expanded);
    void TreeViewMainExpanded(QTreeWidgetItem* item, bool expanded);

    TMainState state_;
    TObjectIndex index_;
    TFrameRegistry frames_;
    std::vector<TCommand> popupCommands_;  // PMenuTree's items in their order
    bool shown_ = false;
    bool closed_ = false;  // the window closed: nothing more is told (the record keeps it)
    bool startupWorkEnded_ = true;
    // The tables files found replaced while open, or their logs replaced or deleted, by folder,
    // with where their connection's rows are, until ReportReplacedTables has told of them.
    std::vector<std::pair<std::string, TTablesChanged>> replacedTables_;
    // Which budgets the tree could not read the user has been told of; the budget list's own
    // error until told; the reasons of the budgets their last opening refused, by folder.
    TRefusalsTold refusalsTold_;
    std::string listUnread_;
    std::map<std::string, std::string> openingRefusals_;
    std::string refusedShown_;  // the folder of the refused budget selected (otRefusedBudget)
    // What openings found meanwhile, until TellTablesFindings has told of it.
    std::vector<TTablesFinding> tablesFindings_;
    std::unique_ptr<TEndSignals> endSignals_;
    std::unique_ptr<THeldFilesWatch> heldFilesWatch_;
    std::unique_ptr<TKernelLock> copyLock_;  // held while the program runs
    TShellServices* previousServices_;
    std::vector<TTreeNode*> nodes_;
};

extern TfMain* fMain;
