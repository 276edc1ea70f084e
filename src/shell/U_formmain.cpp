// The main window: the program's folders and start and stop, the budget list and the open
// budget, the frame switch, the commands and keys, and the services every part calls (the tree
// of budgets and objects is U_formmain_tree.cpp).
#include "shell/U_formmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <tuple>

#include "algorithms/U_fglobalerror.h"
#include "algorithms/Uq519algorithm01.h"
#include "algorithms/Uq519algtextformat.h"
#include "exchange/StartupHelper.h"
#include "exchange/U_delbudget.h"
#include "exchange/U_fbackup.h"
#include "exchange/U_fimpexp.h"
#include "exchange/U_frecovery.h"
#include "exchange/Uimportexport.h"
#include "pays/U_fmakecalendar.h"
#include "pays/U_frecalcbudget.h"
#include "platform/Database.h"
#include "platform/EventLoop.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/KernelLock.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "reports/U_rtfreport.h"
#include "schema/SchemaNames.h"
#include "shell/AfterModal.h"
#include "shell/BudgetList.h"
#include "shell/EndSignals.h"
#include "shell/HeldFilesWatch.h"
#include "shell/InstalledData.h"
#include "shell/MessageDlg.h"
#include "shell/ProgramIcon.h"
#include "shell/ShellOpen.h"
#include "shell/ShellServices.h"
#include "shell/StartFolders.h"
#include "shell/StartupHelperRun.h"
#include "shell/TreePopup.h"
#include "shell/U_fabout.h"
#include "shell/U_fclose.h"
#include "shell/U_finit.h"
#include "shell/U_finprocess1.h"
#include "shell/U_flanguage.h"
#include "shell/U_fsettings.h"
#include "shell/Ulanguage.h"
#include "shell/UntoldRecord.h"
#include "store/U_dm.h"
#include "store/U_fileoperation.h"
#include "store/Usettings.h"
#include "tree/U_fchoice.h"
#include "tree/U_fcreatebudget.h"
#include "tree/U_fcreateobject.h"
#include "tree/U_fdelobject.h"
#include "tree/U_frename.h"

TfMain* fMain = nullptr;

namespace {

// The two tables of the users-data folder and the fatal text of each one missing.
struct TUsersDataTable {
    const char* Name;
    const char* Missing;
};
constexpr TUsersDataTable kUsersDataTables[] = {
    {"Budgets.DB", "Fatal error ! Does not exist table of the budgets 'Budgets.DB'."},
    {"Settings.db", "Fatal error ! Does not exist table of the budgets 'Settings.db'."},
};

// Creates one folder level for the user alone (MakePrivateFolder); a failure is not reported
// (later uses of the folder fail).
void MakeFolder(const std::string& path) {
    MakePrivateFolder(path);
}

// The main tree. While a selection change runs (TreeChanging) it refuses every new selection,
// and a node is never deselected without another taking its place (Ctrl+click on the selected
// node), so that the selected node always stands for the frame shown. A rebuild clears it
// freely.
class TTreeView : public QTreeWidget {
public:
    TTreeView(const TMainState& state, QWidget* parent) : QTreeWidget(parent), state_(state) {}

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        const QItemSelectionModel::SelectionFlags command =
            QTreeWidget::selectionCommand(index, event);
        if (state_.TreeRebuilding) return command;
        const bool deselects =
            (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) &&
            !(command & QItemSelectionModel::Select);
        return state_.TreeChanging || deselects ? QItemSelectionModel::NoUpdate : command;
    }

private:
    const TMainState& state_;
};

// Sets a flag for the life of a scope and clears it on every way out, an error's included.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
};

constexpr const char* kBudgetNotFound = "FATAL ERROR: Unable to find budget in 'Budgets.DB'";

// The keys that click a named button of the shown frame: the node types whose frame has it,
// the modifier the key needs (none: any), whether the tree must be without the focus, whether
// the button must be visible (else enabled), and when the key is consumed.
enum class TConsumed { Never, Always, WhenClicked };
struct TButtonKey {
    int Key;
    Qt::KeyboardModifier Modifier;
    std::initializer_list<int> Types;
    const char* Button;
    bool OutsideTree;
    bool WhenVisible;
    TConsumed Consumed;
};
const TButtonKey kButtonKeys[] = {
    {Qt::Key_F3,
     Qt::NoModifier,
     {otTable, otImages, otNumber},
     "BitBtnEdit",
     true,
     false,
     TConsumed::Never},
    {Qt::Key_F4,
     Qt::NoModifier,
     {otTable, otImages, otNumber},
     "BitBtnApply",
     true,
     false,
     TConsumed::Never},
    {Qt::Key_F6,
     Qt::NoModifier,
     {otTable, otImages, otNumber, otPay},
     "BitBtnReport",
     true,
     false,
     TConsumed::Always},
    {Qt::Key_F,
     Qt::AltModifier,
     {otPay},
     "SpeedButtonFilter",
     false,
     false,
     TConsumed::WhenClicked},
    {Qt::Key_S, Qt::AltModifier, {otPay}, "ButtonFilterSetting", false, false, TConsumed::Never},
    {Qt::Key_PageUp,
     Qt::ControlModifier,
     {otImages},
     "BitBtnPictureUp",
     true,
     true,
     TConsumed::Never},
    {Qt::Key_PageDown,
     Qt::ControlModifier,
     {otImages},
     "BitBtnPictureDown",
     true,
     true,
     TConsumed::Never},
};

}  // namespace

// --- Creation, first show and close ------------------------------------------------------------

TfMain::TfMain() : previousServices_(shell_services_detail::installed) {
    // A signal that ends the session ends the program through its close from now on, the
    // start-up helper's wait included.
    endSignals_ = std::make_unique<TEndSignals>([this](int signal) { EndOnSignal(signal); });
    SetShellServices(this);
    SetGlobalErrorsWindow(ShowGlobalErrors);
    SetProgramIcon();
    BuildWindow();
    fInProcess1 = new TfInProcess1(this);
    fChoice = new TfChoice(*this);
    FormCreate();
    SetTablesReplacedHandler([this](const std::string& folder, const TTablesChanged& changed) {
        // Kept until told, whatever ends the program first: the next start tells it.
        RecordUntold(state_.UsersDataPath, {folder, changed, std::nullopt});
        if (replacedTables_.empty())
            QTimer::singleShot(0, this, [this] { ReportReplacedTables(); });
        replacedTables_.emplace_back(folder, changed);
    });
    heldFilesWatch_ = std::make_unique<THeldFilesWatch>(this);
}

TfMain::~TfMain() {
    SetTablesReplacedHandler({});
    RemoveOwnTempFolder(state_);
    SetGlobalErrorsWindow({});
    SetShellServices(previousServices_);
}

QAction* TfMain::AddAction(QMenu* menu, const char* name) {
    QAction* action = menu->addAction(QString::fromLatin1(name));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void TfMain::BuildWindow() {
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(QStringLiteral("Vemly"));
    BuildMenus();

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    setCentralWidget(splitter);

    auto* panel1 = new QFrame(splitter);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto* leftLayout = new QVBoxLayout(panel1);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    TreeViewMain = new TTreeView(state_, panel1);
    TreeViewMain->setObjectName(QStringLiteral("TreeViewMain"));
    TreeViewMain->setHeaderHidden(true);
    // Names stand whole: a long one makes the tree scroll sideways instead of being cut.
    TreeViewMain->header()->setStretchLastSection(false);
    TreeViewMain->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TreeViewMain->setIndentation(19);
    TreeViewMain->setFocusPolicy(Qt::ClickFocus);
    TreeViewMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeViewMain, &QTreeWidget::itemSelectionChanged, this, &TfMain::TreeViewMainChange);
    connect(TreeViewMain, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PMenuTree->popup(TreeViewMain->viewport()->mapToGlobal(at));
    });
    connect(TreeViewMain, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { TreeViewMainExpanded(item, true); });
    connect(TreeViewMain, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { TreeViewMainExpanded(item, false); });
    leftLayout->addWidget(TreeViewMain);
    Panel3 = new QFrame(panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(75);
    ImageLogo = new QLabel(Panel3);
    ImageLogo->setObjectName(QStringLiteral("ImageLogo"));
    ImageLogo->setAlignment(Qt::AlignCenter);
    (new QHBoxLayout(Panel3))->addWidget(ImageLogo);
    leftLayout->addWidget(Panel3);

    PanelFrames = new QFrame(splitter);
    PanelFrames->setObjectName(QStringLiteral("PanelFrames"));
    PanelFrames->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelFrames->installEventFilter(this);
    BuildStartPanel();
    LabelFrameHeader = new QLabel(PanelFrames);
    LabelFrameHeader->setObjectName(QStringLiteral("LabelFrameHeader"));
    QFont headerFont = LabelFrameHeader->font();
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.4);
    headerFont.setBold(true);
    LabelFrameHeader->setFont(headerFont);
    LabelFrameHeader->setContentsMargins(12, 8, 12, 8);
    LabelFrameHeader->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelFrameHeader->hide();

    splitter->addWidget(panel1);
    splitter->addWidget(PanelFrames);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({233, 1007 - 233});

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBarText = new QLabel(StatusBar1);
    StatusBarText->setObjectName(QStringLiteral("SimpleText"));
    StatusBar1->addWidget(StatusBarText, 1);
    setStatusBar(StatusBar1);

    resize(1007, 651);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The window sees every key before the control that has the focus.
    qApp->installEventFilter(this);
}

QAction* TfMain::AddCommand(QMenu* menu, const char* name, std::function<void()> run) {
    QAction* item = AddAction(menu, name);
    item->setEnabled(run != nullptr);
    if (run) connect(item, &QAction::triggered, this, run);
    return item;
}

// The main menu and the tree's popup menu. A command whose dialog is not part of the program
// yet has no action and stays disabled.
void TfMain::BuildMenus() {
    auto* mainMenu = new QMenuBar(this);
    mainMenu->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(mainMenu);
    const auto addMenu = [&](const char* name) {
        QMenu* menu = mainMenu->addMenu(QString::fromLatin1(name));
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    QMenu* budget = addMenu("Budget");
    // The commands that rebuild the tree or restart the program first leave the shown frame, as
    // a selection change does: the tree comes back without the frame's pending edits.
    AddCommand(budget, "CreateBudget",
               AfterLeaving([this] { (new TfCreateBudget(this))->exec(); }));
    AddCommand(budget, "Exit", [this] { close(); });
    QMenu* admin = addMenu("Admin");
    // Backup, recovery and kept rows are of the open budget: without one they stay disabled, and
    // so they do while a budget that cannot be opened is selected, which they would not act on.
    QAction* backup =
        AddCommand(admin, "Backup", AfterLeaving([this] { (new TfBackup(*this))->exec(); }));
    QAction* recovery =
        AddCommand(admin, "Recovery", AfterLeaving([this] { (new TfRecovery(*this))->exec(); }));
    QAction* keptRows = AddCommand(admin, "KeptRows", AfterLeaving([this] { KeptRowsCommand(); }));
    connect(admin, &QMenu::aboutToShow, this, [this, backup, recovery, keptRows] {
        for (QAction* item : {backup, recovery, keptRows})
            item->setEnabled(!state_.BudgetPath.empty() && state_.TypeObject != otRefusedBudget);
    });
    AddCommand(admin, "Language", [this] { (new TfLanguage(*this))->exec(); });
    AddCommand(admin, "Settings", [this] { (new TfSettings(*this))->exec(); });
    QMenu* help = addMenu("Help");
    AddCommand(help, "Help1", [this] { ShowHelp(0); });
    AddCommand(help, "About", [this] { (new TfAbout(*this))->exec(); });

    PMenuTree = new QMenu(this);
    PMenuTree->setObjectName(QStringLiteral("PMenuTree"));
    // The popup's commands with their dialogs; PMenuTreePopup enables them by the selection.
    const std::map<std::string, std::function<void()>> popupRuns = {
        {"CreateObject", AfterLeaving([this] { (new TfCreateObject(*this))->exec(); })},
        {"Rename", AfterLeaving([this] { (new TfRename(*this))->exec(); })},
        {"Move", AfterLeaving([this] {
             fChoice->Mode = TfChoice::kModeMove;
             fChoice->exec();
         })},
        {"Delete", AfterLeaving([this] {
             if (state_.TypeObject == otBudget)
                 (new TfDelBudget(*this))->exec();
             else
                 (new TfDelObject(*this))->exec();
         })},
        {"Export", [this] { (new TfImpExp(*this, 'E'))->ExecModal(); }},
        {"Import", AfterLeaving([this] { (new TfImpExp(*this, 'I'))->ExecModal(); })},
    };
    const auto addPopupCommand = [&](const char* name) {
        const auto run = popupRuns.find(name);
        const std::function<void()> action = run != popupRuns.end() ? run->second : nullptr;
        popupCommands_.push_back({AddCommand(PMenuTree, name, action), action});
    };
    for (const char* name : {"CreateObject", "Rename", "Move", "Delete"}) addPopupCommand(name);
    PMenuTree->addSeparator()->setEnabled(false);
    for (const char* name : {"Export", "Import"}) addPopupCommand(name);
    connect(PMenuTree, &QMenu::aboutToShow, this, &TfMain::PMenuTreePopup);
}

// The start panel: the program's logo and name, seen while no node is selected.
void TfMain::BuildStartPanel() {
    Panel2 = new QFrame(PanelFrames);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedSize(345, 137);
    auto* layout = new QHBoxLayout(Panel2);
    auto* image = new QLabel(Panel2);
    image->setObjectName(QStringLiteral("Image1"));
    QPixmap logo(64, 64);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2E8B57));
    painter.drawRoundedRect(QRectF(4, 16, 56, 44), 8, 8);
    painter.setBrush(QColor(0xF2C94C));
    painter.drawEllipse(QRectF(20, 2, 24, 24));
    painter.setBrush(QColor(0x1F5F3B));
    painter.drawRoundedRect(QRectF(22, 28, 20, 4), 2, 2);
    painter.end();
    image->setPixmap(logo);
    layout->addWidget(image);

    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Vemly"), Panel2);
    title->setObjectName(QStringLiteral("Label1"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2.2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* subtitle = new QLabel(QStringLiteral("The books of a household"), Panel2);
    subtitle->setObjectName(QStringLiteral("Label2"));
    texts->addStretch();
    texts->addWidget(title);
    texts->addWidget(subtitle);
    texts->addStretch();
    layout->addLayout(texts, 1);
}

void TfMain::FormCreate() {
    SetProgramFolders(state_);
    // A second copy ends silently before it makes or touches anything (no data folders in its
    // session's HOME either): above all, the start-up helper must not carry out a request on a
    // budget that the running copy has open. So does a start that cannot hold the program's
    // lock, after saying why.
    if (AnotherCopyRuns()) {
        state_.FatalClose = true;
        return;
    }
    WaitForEarlierHelper();
    if (state_.FatalClose) return;
    // The folders of the user's data must be this user's and writable before anything is
    // written there; what the copy of the installed data meets is said in the same way.
    std::string refusal = StartFoldersRefusal(state_);
    if (refusal.empty()) refusal = CopyInstalledData();
    if (!refusal.empty()) {
        MessageDlg(FolderNotUsableText(ConfiguredLangPath(), refusal), TMsgDlgType::mtError, mbOK,
                   this);
        state_.FatalClose = true;
        return;
    }
    // The temp folder lies in a folder that every user of the machine shares: one that is not
    // this user's alone is refused, and a folder of the program's own serves in its place. Such
    // folders that killed runs left go first.
    RemoveLeftTempFolders(state_);
    if (const std::string refusal = MakeTempFolder(state_); !refusal.empty()) {
        MessageDlg(refusal, TMsgDlgType::mtError, mbOK, this);
        state_.FatalClose = true;
    }
    MakeFolder(state_.ExportPath);

    CheckUsersDataTables();
    if (state_.FatalClose) return;

    const bool firstStartOfDay = DatePart(GetSettingDate("LastStart", 0)) < DatePart(Today());
    const int pendingRequest = GetSettingInt("Startup", 0);
    const bool setupMode =
        TIniFile(state_.DataPath + "vemly.ini").ReadString("Common", "VLSMode", "0") == "1";
    QDir::setCurrent(ToQString(state_.ProgramPath));
    if (setupMode || (!firstStartOfDay && pendingRequest < 1)) return;
    RunStartupHelper();
}

// The installed data (<prefix>/share/vemly beside the program's bin folder) makes the data
// folder and the users-data folder on a new machine and brings what the package added or
// changed into an existing data folder, before the start-up checks look at them. Returns what
// kept it from a folder (BringInstalledData), or empty.
std::string TfMain::CopyInstalledData() const {
    return BringInstalledData(InstalledDataFolder(state_.ProgramPath), state_.DataPath,
                              state_.UsersDataPath);
}

// The budget list and the settings must be tables of the users-data folder; each one that is
// missing or cannot be opened is reported, and the start becomes fatal. Where the tables file is
// there but cannot be opened (damaged, not a tables file, unreadable), a second line names the
// file and the reason: such a file may be repaired, and must not be taken for a missing one.
// A users-data folder that is missing after CopyInstalledData, where there is no installed data
// to make it of (a program started from a prefix without share/vemly), is said so once, naming
// the folder of the installed data looked for: the tables are only what that lacks.
void TfMain::CheckUsersDataTables() {
    const std::string installed = InstalledDataFolder(state_.ProgramPath);
    std::error_code error;
    if (!std::filesystem::exists(state_.UsersDataPath, error) &&
        !std::filesystem::is_directory(installed, error)) {
        MessageDlg("Fatal error ! The program's installed data were not found in the folder '" +
                       installed + "', of which the users-data folder '" + state_.UsersDataPath +
                       "' is made at the first start. Install the program again.",
                   TMsgDlgType::mtError, mbOK, this);
        state_.FatalClose = true;
        return;
    }
    for (const TUsersDataTable& table : kUsersDataTables) {
        std::string text;
        try {
            TTable check;
            check.SetDatabaseName(state_.UsersDataPath);
            check.SetTableName(table.Name);
            check.SetReadOnly(true);
            check.Open();
            continue;
        } catch (const ETableMissing&) {
            text = table.Missing;
        } catch (const EDatabaseError& error) {
            text = std::string(table.Missing) + "\n" + error.what();
        }
        MessageDlg(text, TMsgDlgType::mtError, mbOK, this);
        state_.FatalClose = true;
    }
}

// The helper's work at most starts takes a moment; one that lasts longer shows the wait
// (RunStartupHelperProgram), soon enough that the start is never a silent pause (the first start
// of a day packs every budget). The day is recorded only when the helper's daily work all went
// well (StartupWorkEnded); what it could not do, it said in its own box, and any other end is
// said in one box here, shown once the wait is gone.
void TfMain::RunStartupHelper() {
    const THelperRunEnd end =
        RunStartupHelperProgram(state_.ProgramPath + "VLStartup", ConfiguredLangPath());
    startupWorkEnded_ = end.DayDone;
    // An end on a signal ends the program now: no box is shown for the helper it stopped.
    if (!end.Box.empty() && !state_.FatalClose) MessageDlg(end.Box, TMsgDlgType::mtError, mbOK, this);
}

// A start-up helper whose program was killed while it worked goes on working, holding its
// lock: this start touches nothing until it has ended (WaitForHelperLock). Stop while another
// process holds the lock ends the start, saying so: the start never waits without a window.
void TfMain::WaitForEarlierHelper() {
    const auto lock = MakeStartupLock(state_);
    const std::string refusal =
        WaitForHelperLock(*lock, state_.ProgramPath + "VLStartup", ConfiguredLangPath());
    if (refusal.empty() || state_.FatalClose) return;
    MessageDlg(refusal, TMsgDlgType::mtError, mbOK, this);
    state_.FatalClose = true;
}

// The language folder that vemly.ini names, before the start has read the configured folders;
// none (every text its default) while the data folders hold what another user may change.
std::string TfMain::ConfiguredLangPath() const {
    if (!OwnDataRefusal(state_).empty()) return {};
    TMainState configured = state_;
    ReadConfiguredFolders(configured);
    return configured.LangPath;
}

void TfMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    try {
        FormShow();
    } catch (const std::exception& error) {
        MessageDlg(error.what(), TMsgDlgType::mtError, mbOK, this);
    }
}

void TfMain::FormShow() {
    if (state_.FatalClose) {
        CloseLater();
        return;
    }
    const TIniFile ini(state_.DataPath + "vemly.ini");
    if (ini.ReadString("Common", "VLSMode", "0") == "1") {
        SetupRun();
        return;
    }
    const std::optional<std::string> unused = ReadConfiguredFolders(state_);
    MakeFolder(state_.BackupPath);
    if (unused) TellUnusedBackupFolder(*unused);
    RemoveRecordedPartialArchive();
    TellLastRun();
    RunStartUp();
}

// A backup folder that vemly.ini names as no whole path is not used (ReadConfiguredFolders): the
// start names it and the default folder that takes its place, at each start until the user
// chooses a backup folder in the settings.
void TfMain::TellUnusedBackupFolder(const std::string& stored) {
    const TLangFile texts(state_.LangPath + "Main.lng");
    const std::string text = texts.Read(
        "Main", "StrBackupFolderNotWhole",
        "vemly.ini names the backup folder \"[Folder]\", which is no whole path (an earlier "
        "version stored it as typed and took it inside the program's folder). The backups go "
        "into the folder [Default] until you choose a backup folder in the settings.");
    MessageDlg(
        ReplaceAllText(ReplaceAllText(text, "[Folder]", stored), "[Default]", state_.BackupPath),
        TMsgDlgType::mtWarning, mbOK, this);
}

// Only one copy of the program runs for a user: the first holds the program's lock until its
// process ends; the kernel gives it up with the process, so a crash or a power cut leaves no
// lock behind, whatever its file holds. A start that cannot hold the lock at all (its folder
// cannot be used, a folder that is not empty stands at its name) cannot know whether another
// copy runs, nor keep a later start from running beside it: it says so, names what keeps it
// from the lock, and does not start.
bool TfMain::AnotherCopyRuns() {
    copyLock_ = MakeCopyLock(state_);
    const TLockTry tried = copyLock_->TryLock();
    if (tried == TLockTry::Taken) return false;
    if (tried == TLockTry::Refused)
        MessageDlg(LockRefusalText(ConfiguredLangPath(), "ProgramNotHeld", copyLock_->Refusal()),
                   TMsgDlgType::mtError, mbOK, this);
    copyLock_.reset();
    return true;
}

// The one start after an installation with [Common] VLSMode "1": the backup folder, the
// language module and the budget paths are set up, and the program closes. It closes also when
// a step fails, after showing the error: nothing else of the program is loaded in this start.
void TfMain::SetupRun() {
    try {
        TIniFile ini(state_.DataPath + "vemly.ini");
        ini.WriteString("Common", "BACKUP", state_.UsersDataPath + "BACKUP");
        strFCharsetInfo charset;
        charset.Path = state_.DataPath + "fcharset.cfg";
        ReadCharsetConfig(charset);
        // Russian-speaking users get the Russian module and everybody else the English one, as
        // long as the chosen one is installed; otherwise the other.
        std::string language = charset.Charset == "204" ? "LangRU" : "LangEN";
        if (!FolderExists(state_.DataPath + language))
            language = language == "LangRU" ? "LangEN" : "LangRU";
        ini.WriteString("Common", "VLLang", language);
        ini.WriteString("Common", "VLSMode", "0");
        DM->ResolveBudgetPaths();
    } catch (const std::exception& error) {
        MessageDlg(error.what(), TMsgDlgType::mtError, mbOK, this);
    }
    state_.FatalClose = true;
    CloseLater();
}

// The work of a normal start, before the window appears: the start-up form with its phases
// (which build the tree and select the saved node), then the smoothed logo below the tree.
void TfMain::RunStartUp() {
    TfInit::Run(*this);
    ImageLogo->setPixmap(QPixmap::fromImage(MainLogoBitmap));
}

void TfMain::CloseLater() {
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TfMain::closeEvent(QCloseEvent* event) {
    // Every close request but a fatal close and a restart first leaves the shown frame (unless a
    // selection change, which left it already, asks for the close) and then asks; a frame that
    // must stay and the answer Exit keep the program running. A fatal close and a restart leave
    // the frame alone: nothing is asked or dropped, and pictures staged in an album's edit stay
    // in its staging folders.
    if (!state_.FatalClose && !state_.RestartRequested &&
        ((!state_.TreeChanging && !LeaveFrame()) ||
         (new TfClose(*this))->exec() != QDialog::Accepted)) {
        event->ignore();
        return;
    }
    // What is still to be told stays in its record for the next start: no box after the window.
    closed_ = true;
    QDir::setCurrent(ToQString(state_.ProgramPath));
    // The lock stays held until this process has ended; the restart helper waits for this
    // process and then for the lock before it starts the program again.
    if (state_.RestartRequested)
        QProcess::startDetached(ToQString(state_.ProgramPath + "VLRestart"),
                                {QString::number(QCoreApplication::applicationPid())});
    event->accept();
}

bool TfMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PanelFrames && event->type() == QEvent::Resize) {
        CentreStartPanel();
        PlaceFrames();
    }
    // A key reaches the window first while it is the active window: once, on its way to the
    // focus widget (or to the window itself when nothing has the focus).
    if (event->type() == QEvent::KeyPress && QApplication::activeWindow() == this) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        if (watched == target) return FormKeyDown(*static_cast<QKeyEvent*>(event));
    }
    return QMainWindow::eventFilter(watched, event);
}

// The start panel stays in the middle of the frame panel while no node is selected.
void TfMain::CentreStartPanel() {
    if (state_.TypeObject != -1) return;
    Panel2->move(PanelFrames->width() / 2 - Panel2->width() / 2,
                 PanelFrames->height() / 2 - Panel2->height() / 2);
}

// --- Services --------------------------------------------------------------------------------

void TfMain::ResetShownMark(TShownMark mark) {
    state_.ResetShownMark(mark);
}

void TfMain::FatalError(int code, std::error_code error) {
    const std::string text = code == kFolderNotCreated ? "Fatal error ! Unable to create directory."
                             : code == kFolderNotDeleted
                                 ? "Fatal error ! Unable to delete directory."
                                 : "Fatal error !";
    CloseFatally(text + "\n" + error.message());
}

void TfMain::CloseFatally(const std::string& text) {
    MessageDlg(text, TMsgDlgType::mtError, mbOK, this);
    state_.FatalClose = true;
    close();
    LetMessagesRun();
    // Ends every running message loop, a modal dialog's included.
    QCoreApplication::exit(0);
}

void TfMain::Close() {
    close();
}

int TfMain::ClearTempFolder() {
    return ::ClearTempFolder(state_);
}

TDateTime TfMain::DatePart(TDateTime date) {
    return std::trunc(date);
}

void TfMain::ShowBusyMessage(TBusyKind kind) {
    const std::string& text = kind == TBusyKind::Prepare ? state_.MesPrepare
                              : kind == TBusyKind::Load  ? state_.MesLoad
                                                         : state_.MesProcessing;
    fInProcess1->LabelMessage->setText(ToQString(text));
    fInProcess1->show();
    LetMessagesRun();
}

void TfMain::HideBusyMessage() {
    fInProcess1->hide();
    LetMessagesRun();
}

void TfMain::ShowHelp(int topic) {
    ::ShowHelp(state_.HelpFile, topic, this);
}

std::unique_ptr<TGateWatch> TfMain::BudgetCheckWait(const std::string& folder) {
    return std::make_unique<TBudgetCheckWait>(this, folder, state_.LangPath, BudgetCheckQuiet);
}

// --- Budget list and the open budget ---------------------------------------------------------

int TfMain::FolderExists(const std::string& path) {
    return QFileInfo(ToQString(path)).isDir() ? 1 : 0;
}

void TfMain::StartBudget() {
    SetBudgetState(0, 0);
}

void TfMain::StopBudget() {
    SetBudgetState(3, 4);
}

void TfMain::RebuildCalendar(TDateTime from, TDateTime to, const TPayScope& pays) {
    ::RebuildCalendar(from, to, this, pays);
}

void TfMain::RunAutoRecalc(bool fromBeginning, TDateTime date, const TPayScope& pays) {
    ::RunAutoRecalc(fromBeginning, date, this, pays);
}

void TfMain::SetBudgetState(int budgetState, int image) {
    const int root = ::SetBudgetState(state_, index_, budgetState, image);
    if (root >= 0 && root < static_cast<int>(nodes_.size())) nodes_[root]->RefreshImages();
    emit BudgetStateChanged();
}

void TfMain::SetSelectedImage(int image) {
    const int at = SelectedIndex();
    if (at < 0 || at >= static_cast<int>(nodes_.size())) return;
    index_.SetImage(at, image);
    nodes_[at]->RefreshImages();
}

int TfMain::SelectBudget(const std::string& folder) {
    const int root = index_.IndexOf(0, folder);
    if (root < 0 || index_.Node(root).Info.Type != otBudget) return 0;
    TreeViewMain->setCurrentItem(nodes_[root]);
    TreeViewMain->setFocus();
    return 1;
}

QChar TfMain::FilterPathChar(QChar c) {
    return QStringLiteral("\"*/:<>?\\^|").contains(c) ? QChar(0) : c;
}

std::string TfMain::SanitizeFileName(const std::string& text) {
    std::string result = text;
    for (char& c : result)
        if (std::strchr("\"*/:<>?\\^|", c) != nullptr && c != '\0') c = '_';
    return result;
}

// --- Selection and frame switching -------------------------------------------------------------

TTreeNode* TfMain::SelectedNode() const {
    const QList<QTreeWidgetItem*> selected = TreeViewMain->selectedItems();
    return selected.isEmpty() ? nullptr : static_cast<TTreeNode*>(selected.first());
}

// The selection moved to another node. While the change runs the tree refuses every new
// selection; the guard is cleared on every way out, also when the change fails, which is shown
// as the message loop shows an error (ShowFailure), so that the tree takes selections again
// afterwards. A replaced tables file found during the change (closing the budget left at a
// switch finds it) is told once the change is over: building the tree anew within it would
// free the nodes the tree's selection is still working on.
void TfMain::TreeViewMainChange() {
    if (state_.TreeRebuilding) return;
    const TTreeNode* selected = SelectedNode();
    if (selected == nullptr) return;
    {
        const TFlagScope changing(state_.TreeChanging);
        const std::uint64_t findings = TablesReplacedFindings();
        try {
            // A copy: the frame being left may change the tables the index was read from.
            ChangeSelection(ObjectInfo(selected->Info()));
        } catch (const std::exception& error) {
            ShowFailure(error, findings, this);
        }
    }
    if (!replacedTables_.empty()) QTimer::singleShot(0, this, [this] { ReportReplacedTables(); });
    if (!tablesFindings_.empty()) QTimer::singleShot(0, this, [this] { TellTablesFindings(); });
}

void TfMain::ChangeSelection(const ObjectInfo& node) {
    if (!LeaveFrame()) {
        ReselectShownNode();
        return;
    }
    if (BudgetRefused(node.Path) || (node.IDBudget != state_.IDBudget && !SwitchBudget(node))) {
        ShowRefusedBudget(node);
        return;
    }
    state_.IDObject = node.Type == otBudget ? 0 : node.ID;
    state_.TypeObject = node.Type;
    LetMessagesRun();
    ShowFrame();
}

// The node belongs to another budget: it becomes the open budget, with its budget list row's
// name, description and state, and its seventeen tables are opened on its folder. A budget
// that is missing from the budget list is reported and the window is asked to close; should
// the program go on, the budget's name and description come from its root node and it counts
// as stopped, so that nothing calculates into a budget whose state is unknown. A budget whose
// folder the opening refuses (EBudgetRefused: its folder and the reason; or its tables file,
// EDatabaseError) is not opened: its root is marked with the reason, the budget open before
// stays open, and the answer is false. File work that the opening left undone because no step of
// the budget's journal made it is named in a warning. A budget that a recovery listed as running
// before it (kRecoveredRunning) gets its derived pay data anew and runs before anything shows it
// (StartRecoveredBudget).
bool TfMain::SwitchBudget(const ObjectInfo& node) {
    auto before = std::tie(state_.IDBudget, state_.BudgetPath, state_.BudgetState,
                           state_.BudgetName, state_.BudgetDescript);
    const auto kept = std::make_tuple(state_.IDBudget, state_.BudgetPath, state_.BudgetState,
                                      state_.BudgetName, state_.BudgetDescript);
    state_.IDBudget = node.IDBudget;
    state_.BudgetPath = node.Path;
    fChoice->Rebuild = true;
    fChoice->LastChoice = -1;
    TTable& budgets = DM->TableBudgets;
    if (budgets.Locate(fld::ID, {node.IDBudget})) {
        state_.BudgetState = budgets.FieldByName(fld::State).AsInteger();
        state_.BudgetName = budgets.FieldByName(fld::Name).AsString();
        state_.BudgetDescript = budgets.FieldByName(fld::Descript).AsString();
    } else {
        MessageDlg(kBudgetNotFound, TMsgDlgType::mtError, mbOK, this);
        Close();
        const ObjectInfo* root = index_.FindObject(0, node.Path);
        state_.BudgetName = root != nullptr ? root->Name : std::string();
        state_.BudgetDescript = root != nullptr ? root->Descript : std::string();
        state_.BudgetState = 3;
    }
    std::string dropped;
    try {
        dropped = DM->OpenBudget(node.Path);
    } catch (const std::exception& refused) {  // EBudgetRefused, or a tables file refused
        before = kept;
        MarkOpeningRefusal(node.Path, OpeningRefusalReason(refused));
        return false;
    }
    MarkOpeningRefusal(node.Path, {});
    if (!dropped.empty()) MessageDlg(dropped, TMsgDlgType::mtWarning, mbOK, this);
    if (state_.BudgetState == kRecoveredRunning) StartRecoveredBudget();
    // The underlined root moves to the open budget.
    TreeViewMain->viewport()->update();
    return true;
}

// Another program replaced a budget's tables file while it was open, or replaced or deleted its
// log, and its connection wrote what it held into its own file (only the log changed) or saved
// it (replacedTables_). Once no modal window runs (the failed step's dialog is closed first),
// one message for each says what happened and where the user's changes are. The open budget is
// closed, touching nothing at its path, and opened again from the file now there, which the gate
// judges as any file the seal does not vouch for (its opening keeps aside a log that another
// program put in place of the budget's own, and names it), and the tree is built anew on it; the
// message then adds that, or the opening's refusal (no budget is then open), or the warning of
// its opening. A budget already closed (found at the switch to another) is judged at its next
// opening; the tree is built anew, so that its branch shows the file now at its path.
void TfMain::ReportReplacedTables() {
    if (state_.TreeChanging) return;  // TreeViewMainChange asks again once the change is over
    if (closed_) return;  // the next start tells it (UntoldRecord.h)
    if (AfterModalWindow(this, [this] { ReportReplacedTables(); })) return;
    const TLangFile texts(state_.LangPath + "Main.lng");
    while (!replacedTables_.empty()) {
        const auto [key, changed] = replacedTables_.front();
        replacedTables_.erase(replacedTables_.begin());
        const bool open = key == TablesFolderKey(state_.BudgetPath);
        const std::string folder = open ? state_.BudgetPath : key;
        std::string text = ChangedText(folder, changed);
        // The step that met the change, whose dialog closed without writing.
        for (const std::string& step : TakeStepsNotMade())
            text += " " + (step.empty() ? texts.Read("Main", "StrStepNotMadeUnnamed",
                                                     "The change you were making was not made.")
                                        : ReplaceAllText(texts.Read("Main", "StrStepNotMade",
                                                                    "The change you were making in "
                                                                    "\"[Step]\" was not made."),
                                                         "[Step]", step));
        // What the user may make a budget of: the copy that holds the rows, or a log kept aside.
        std::string offered = changed.Copy;
        TMsgDlgType type = TMsgDlgType::mtWarning;
        if (open) {
            const int id = state_.IDObject;  // the tree's state cannot be saved into the file
            state_.TypeObject = -1;
            ShowFrame();  // no frame keeps the budget's tables
            DM->FlushAndCloseTables();
            try {
                std::vector<TTablesFinding> findings;
                const std::string warning = DM->OpenBudget(folder, &findings);
                text += " " + (changed.Change == TTablesChange::FileReplaced
                                   ? texts.Read("Main", "StrTablesReopened",
                                                "The budget is now opened from the file in its "
                                                "place, which was checked first.")
                                   : texts.Read("Main", "StrTablesOpenedAgain",
                                                "The budget is now opened again."));
                if (!warning.empty()) text += "\n\n" + warning;
                // The connection's own log of the replaced file: the copy holds what it held.
                for (const TTablesFinding& finding : findings) {
                    text += "\n\n";
                    if (finding.Kind == TTablesFindingKind::LogOfReplacedFile &&
                        !changed.Copy.empty()) {
                        text += ReplaceAllText(
                            ReplaceAllText(
                                texts.Read("Main", "StrKeptLogInCopy",
                                           "The log [File] that Vemly had written for the "
                                           "replaced file was kept aside under that name and "
                                           "never read into the file now in its place; what it "
                                           "holds is in [Copy] too."),
                                "[File]", finding.Path),
                            "[Copy]", changed.Copy);
                        continue;
                    }
                    text += TablesFindingText(finding, state_.LangPath);
                    if (offered.empty() && KeptALog(finding)) offered = finding.Path;
                }
            } catch (const std::exception& refused) {  // EBudgetRefused, or a file refused
                text += "\n\n" + std::string(refused.what());
                type = TMsgDlgType::mtError;
                state_.IDBudget = -1;
                state_.BudgetPath.clear();
            }
            RebuildTreeTelling(text, type);
            if (!state_.BudgetPath.empty() && SelectObject(id, folder) == 0)
                SelectObject(0, folder);
        } else {
            // The closed budget's branch shows the file now at its path.
            const int id = state_.IDObject;
            RebuildTreeTelling(text, type);
            if (!state_.BudgetPath.empty() && SelectObject(id, state_.BudgetPath) == 0)
                SelectObject(0, state_.BudgetPath);
        }
        TellOffering(text, type, offered);
        Told({key, changed, std::nullopt});
    }
}

// RebuildTree, adding to `text` the budgets it could not read that were not told yet.
void TfMain::RebuildTreeTelling(std::string& text, TMsgDlgType& type) {
    RebuildTree();
    if (const std::string refused = TakeUntoldRefusals({}); !refused.empty()) {
        text += "\n\n" + refused;
        type = TMsgDlgType::mtError;
    }
}

// The open budget was running when a recovery cleared the derived pay data that its backup held:
// its whole calendar and every charge and balance are written anew from its events, and it runs
// again, as before the recovery. An algorithm error met there stops it, the error window having
// said why; any other failure is shown, and the budget, still listed so, is tried again at its
// next opening.
void TfMain::StartRecoveredBudget() {
    try {
        StartOpenBudget();
    } catch (const std::exception& error) {
        MessageDlg(error.what(), TMsgDlgType::mtError, mbOK, this);
    }
}

bool TfMain::LeaveFrame() {
    TFrameBase* frame = frames_.FrameFor(state_.TypeObject);
    return frame == nullptr || frame->Leave();
}

// The frame refused to be left: the selection goes back to its node, which the members still
// describe, without a selection change (the frame keeps what it shows).
void TfMain::ReselectShownNode() {
    const int index = index_.IndexOf(state_.IDObject, state_.BudgetPath);
    const QSignalBlocker quiet(TreeViewMain);
    if (index < 0) {
        TreeViewMain->setCurrentItem(nullptr);
        return;
    }
    // Straight to the selection model: the tree refuses selections while a change runs.
    TreeViewMain->setCurrentItem(nodes_[index], 0, QItemSelectionModel::ClearAndSelect);
    TreeViewMain->scrollToItem(nodes_[index]);
}

std::function<void()> TfMain::AfterLeaving(std::function<void()> run) {
    return [this, run = std::move(run)] {
        if (LeaveFrame()) run();
    };
}

void TfMain::ShowFrame() {
    const int type = state_.TypeObject;
    TFrameBase* shown = frames_.FrameFor(type);
    for (TFrameBase* frame : frames_.Frames())
        if (frame != shown) frame->HideFrame();
    const ObjectInfo* node = type == -1 ? nullptr : FrameNode();
    Panel2->setVisible(node == nullptr);
    LabelFrameHeader->setVisible(node != nullptr && shown == nullptr);
    if (node == nullptr) {
        CentreStartPanel();
        return;
    }
    PlaceFrames();
    if (shown == nullptr) {
        LabelFrameHeader->setText(ToQString(node->Name));
        return;
    }
    const std::optional<TShownMark> mark = ShownMarkOf(type);
    if (mark && state_.IsShown(*mark, state_.IDObject, state_.BudgetPath))
        shown->ShowKept(*node);
    else
        shown->ShowFor(*node);
    if (mark) state_.SetShown(*mark, state_.IDObject, state_.BudgetPath);
}

void TfMain::RefreshFrameHeader() {
    const int type = state_.TypeObject;
    if (type < otFolder || type > otPay) return;
    const ObjectInfo* node = index_.FindObject(state_.IDObject, state_.BudgetPath);
    if (node == nullptr) return;
    if (TFrameBase* frame = frames_.FrameFor(type))
        frame->RefreshHeader(*node);
    else
        LabelFrameHeader->setText(ToQString(node->Name));
}

// The frames and the empty area's header fill the frame panel.
void TfMain::PlaceFrames() {
    const QRect area = PanelFrames->contentsRect();
    for (TFrameBase* frame : frames_.Frames()) frame->setGeometry(area);
    LabelFrameHeader->setGeometry(area);
}

// --- Commands and keys -------------------------------------------------------------------------

void TfMain::PMenuTreePopup() {
    const TTreePopupItems allowed = TreePopupItems(state_.TypeObject);
    const bool rules[] = {allowed.CreateObject, allowed.Rename, allowed.Move,
                          allowed.Delete,       allowed.Export, allowed.Import};
    for (size_t i = 0; i < popupCommands_.size(); ++i)
        popupCommands_[i].Item->setEnabled(rules[i] && popupCommands_[i].Run != nullptr);
}

// F2 in the tree opens its popup menu beside the selected node, near the tree's right edge;
// with nothing selected there is no node to place it at and nothing happens.
void TfMain::TreeViewMainKeyDown(const QKeyEvent& key) {
    if (key.key() != Qt::Key_F2) return;
    const TTreeNode* node = SelectedNode();
    if (node == nullptr) return;
    const QRect rect = TreeViewMain->visualItemRect(node);
    PMenuTree->popup(
        TreeViewMain->viewport()->mapToGlobal(QPoint(TreeViewMain->width() - 50, rect.bottom())));
}

// The window's keys, before the focus widget sees them. Answers true when the key is consumed
// (no control sees it).
bool TfMain::FormKeyDown(const QKeyEvent& key) {
    const int type = state_.TypeObject;
    const bool inTree = QApplication::focusWidget() == TreeViewMain;
    TFrameBase* frame = frames_.FrameFor(type);
    const Qt::KeyboardModifiers modifiers =
        key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);

    if (key.key() == Qt::Key_Tab && modifiers == Qt::ControlModifier) {
        if (!inTree)
            TreeViewMain->setFocus(Qt::TabFocusReason);
        else if (frame != nullptr && frame->MainControl() != nullptr)
            frame->MainControl()->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (key.key() == Qt::Key_F1) {
        if (inTree)
            ShowHelp(0);
        else if (frame != nullptr)
            frame->ButtonHelp->click();
        return false;
    }
    if (key.key() == Qt::Key_F2 && inTree) {
        TreeViewMainKeyDown(key);
        return false;
    }
    // In the images frame every key lets the pictures being drawn appear first.
    if (type == otImages && !inTree) LetMessagesRun();
    for (const TButtonKey& entry : kButtonKeys) {
        if (key.key() != entry.Key) continue;
        if (entry.Modifier != Qt::NoModifier && modifiers != entry.Modifier) continue;
        if (std::find(entry.Types.begin(), entry.Types.end(), type) == entry.Types.end()) continue;
        bool clicked = false;
        if (frame != nullptr && !(entry.OutsideTree && inTree)) {
            auto* button = frame->findChild<QAbstractButton*>(QString::fromLatin1(entry.Button));
            if (button != nullptr &&
                (entry.WhenVisible ? button->isVisible() : button->isEnabled())) {
                button->click();
                clicked = true;
            }
        }
        return entry.Consumed == TConsumed::Always ||
               (entry.Consumed == TConsumed::WhenClicked && clicked);
    }
    // F6 keeps the focus in the tree whatever the node.
    return key.key() == Qt::Key_F6;
}
