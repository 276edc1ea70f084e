// The export and import dialog: the selected branch into an archive, or an archive under the
// selected node through the journal.
#include "exchange/U_fimpexp.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "exchange/ArchivePicker.h"
#include "exchange/Uimportexport.h"
#include "platform/Database.h"
#include "platform/EventLoop.h"
#include "platform/Text.h"
#include "shell/MessageDlg.h"
#include "shell/ObjectIndex.h"
#include "shell/ShellServices.h"
#include "shell/U_formmain.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"
#include "store/TransKindImport.h"
#include "tree/TreeChange.h"

namespace fs = std::filesystem;

namespace {

// Language file whose [Export] or [Import] section, chosen by Section, holds the dialog's texts.
constexpr const char* kFile = "ImpExp.lng";
constexpr int kExportTopic = 2050;
constexpr int kImportTopic = 2060;

// Any mode other than 'I' maps to "Export".
const char* Section(char mode) {
    return mode == 'I' ? "Import" : "Export";
}

}  // namespace

TfImpExp::TfImpExp(TfMain& main, char mode)
    : TDialogBase("TfImpExp", &main), Mode(mode), main_(main) {
    // The dialog deletes itself once closed, so no pointer to it may be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowFlag(Qt::Tool);

    LabelHeader = NewHeaderLabel(this);
    NewHelpButton(Mode == 'I' ? kImportTopic : kExportTopic);
    LabelBranchName = Named<QLabel>(this, "LabelBranchName");
    SetTextKey(*LabelBranchName, "");  // FormShow puts the name in
    LabelStep1 = Named<QLabel>(this, "LabelStep1");
    EditArcFile = Named<QLineEdit>(this, "EditArcFile");
    ApplyFieldRule(*EditArcFile, InputLineRule());
    BitBtnChoiceFile = Named<QPushButton>(this, "BitBtnChoiceFile", QStringLiteral("..."));
    BitBtnSource = Named<QPushButton>(this, "BitBtnSource", QStringLiteral("..."));
    for (QPushButton* button : {BitBtnChoiceFile, BitBtnSource}) SetTextKey(*button, "");
    MemoProcess = Named<QPlainTextEdit>(this, "MemoProcess");
    MemoProcess->setReadOnly(true);
    MemoProcess->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoDescript = Named<QPlainTextEdit>(this, "MemoDescript");
    MemoDescript->setReadOnly(true);
    MemoDescript->setFocusPolicy(Qt::NoFocus);
    // The description gets the button colour as its background, so it reads as part of the dialog
    // face rather than as an input.
    QPalette face = MemoDescript->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    MemoDescript->setPalette(face);

    auto* file = new QHBoxLayout;
    file->addWidget(EditArcFile, 1);
    file->addWidget(BitBtnSource);
    file->addWidget(BitBtnChoiceFile);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(NewHeaderRow(*LabelHeader, *ButtonHelp));
    layout->addWidget(LabelBranchName);
    layout->addWidget(MemoDescript, 1);
    layout->addWidget(LabelStep1);
    layout->addLayout(file);
    layout->addWidget(MemoProcess, 1);
    // The Stop button goes just before Exit in the footer. It starts disabled and is enabled only
    // around a phase that can be stopped. autoDefault is off so that Enter never presses it.
    QHBoxLayout* footer = NewFooter(TFooter::OKExit, TFooterDefaults::Empty);
    BitBtnStop = Named<QPushButton>(this, "BitBtnStop", QStringLiteral("Stop"));
    SetTextKey(*BitBtnStop, "BtnStop");
    BitBtnStop->setAutoDefault(false);
    BitBtnStop->setEnabled(false);
    footer->insertWidget(footer->indexOf(BtnExit), BitBtnStop);
    layout->addLayout(footer);
    resize(521, 420);

    connect(EditArcFile, &QLineEdit::textChanged, this, &TfImpExp::EditArcFileChange);
    connect(BitBtnChoiceFile, &QPushButton::clicked, this, &TfImpExp::BitBtnChoiceFileClick);
    connect(BitBtnSource, &QPushButton::clicked, this, &TfImpExp::BitBtnSourceClick);
    connect(BitBtnStop, &QPushButton::clicked, this, &TfImpExp::BitBtnStopClick);
}

TfImpExp::~TfImpExp() = default;

// Reads every phase text from the mode's section at each showing. Keys without a fallback become
// empty when the file lacks them.
void TfImpExp::FormShow() {
    const TMainState& state = ShellServices().State();
    const bool import = Mode == 'I';
    BranchName = ShellServices().Index().GetObjectName(state.IDObject, state.BudgetPath);
    const char* section = Section(Mode);
    const TLangFile texts = ReadTexts(kFile, section);
    setWindowTitle(LabelHeader->text());
    auto read = [&](const char* key, const char* fallback = "") {
        return texts.Read(section, key, fallback);
    };
    QString branch = ToQString(read("LabelBranchName"));
    // The "[BranchName]" placeholder takes the selected node's name, so "Export of [BranchName]"
    // becomes "Export of Food" for a branch named Food.
    branch.replace(QStringLiteral("[BranchName]"), ToQString(BranchName));
    LabelBranchName->setText(branch);
    Phase1 = read("Phase1");
    Phase1_InProcess = read("Phase1_InProcess");
    Phase1_OK = read("Phase1_OK");
    Phase1_ERROR = read("Phase1_ERROR");
    Phase1_DETAILED_ERROR = read("Phase1_DETAILED_ERROR");
    Phase2 = read("Phase2");
    Phase2_InProcess = read("Phase2_InProcess");
    Phase2_OK = read("Phase2_OK");
    Phase2_ERROR = read("Phase2_ERROR", "ERROR: the temporary folder cannot be prepared.");
    Phase2_UNFIT = read("Phase2_UNFIT",
                        "ERROR: the branch holds what its import would refuse; no archive was "
                        "written. Change it and export again:");
    Phase2_LEFTOUT = read("Phase2_LEFTOUT",
                          "These entries of the branch's albums and collections are not files of "
                          "the budget (a pipe, a socket, a device, or a link that leads to no "
                          "file, to a folder or out of the budget's folder), and the branch was "
                          "copied without them; a picture among them is missing from its album:");
    Phase3 = read("Phase3");
    Phase3_InProcess = read("Phase3_InProcess");
    Phase3_OK = read("Phase3_OK");
    Phase3_ERROR = read("Phase3_ERROR", "ERROR: the archiver failed; no archive was written.");
    NoBackupCommand = read("NoBackupCommand",
                           "No archiver is set: [Backup] BackupCommand in vemly.ini is empty.");
    LeftOut = read("LeftOut",
                   "The archive was written without these entries of the branch's albums and "
                   "collections, which are not files of the budget (a pipe, a socket, a device, "
                   "or a link that leads to no file, to a folder or out of the budget's "
                   "folder):");
    ReplaceQ = read("ReplaceQ");
    Stopped = read("Stopped", "stopped; no archive was written.");

    ImageLogo->setPixmap(QPixmap::fromImage(main_.LogoBitmap));
    QPalette colour = MemoDescript->palette();
    colour.setColor(QPalette::Text, main_.MemoColor);
    MemoDescript->setPalette(colour);
    LoadDescription(state.LangPath + (import ? "ImpExpTxt02.lng" : "ImpExpTxt01.lng"),
                    *MemoDescript);
    // Export shows only the target picker and import shows only the source picker.
    BitBtnChoiceFile->setVisible(!import);
    BitBtnSource->setVisible(import);
    // Export proposes ExportPath/<branch file name>.vlexport. Import starts empty, so OK stays off
    // until a real file is typed or picked.
    EditArcFile->setText(
        import ? QString()
               : ToQString(state.ExportPath + "/" + FileNameOf(BranchName) + ".vlexport"));
    EditArcFile->setCursorPosition(EditArcFile->text().size());
    // Called once here so that OK starts in the state the path demands.
    EditArcFileChange();
}

// Only import gates OK, on the path being a regular file. The error_code form turns a missing or
// unreadable path into false instead of an exception. Export leaves OK alone.
void TfImpExp::EditArcFileChange() {
    if (Mode != 'I') return;
    std::error_code error;
    BitBtnOK->setEnabled(fs::is_regular_file(ToStdString(EditArcFile->text()), error));
}

void TfImpExp::BitBtnChoiceFileClick() {
    // The export picker always starts from the branch's default name, not from what the field
    // holds now.
    const std::string start =
        ShellServices().State().ExportPath + "/" + FileNameOf(BranchName) + ".vlexport";
    const QString path = PickArchive(
        this, {true, ToQString(start), QStringLiteral("Vemly export files (*.vlexport)"),
               QStringLiteral("vlexport")});
    if (path.isEmpty()) return;
    EditArcFile->setText(path);
    EditArcFile->setCursorPosition(path.size());
}

void TfImpExp::BitBtnSourceClick() {
    // The import picker starts in ExportPath, accepts both archive kinds and gives no default
    // extension.
    const QString path =
        PickArchive(this, {false,
                           ToQString(ShellServices().State().ExportPath),
                           QStringLiteral("Vemly export and backup  files (*.vlexport *.vlbackup);;"
                                          "Vemly export files (*.vlexport);;"
                                          "Vemly backup files (*.vlbackup)"),
                           {}});
    if (path.isEmpty()) return;
    EditArcFile->setText(path);
    EditArcFile->setCursorPosition(path.size());
}

void TfImpExp::BitBtnStopClick() {
    // stop_ is read only by the phase that runs. Disabling the button makes one click enough and
    // keeps it from being pressed again.
    stop_ = true;
    BitBtnStop->setEnabled(false);
}

void TfImpExp::SetControlsEnabled(bool enabled) {
    // BitBtnStop is not in this list; the run phases switch it on their own.
    for (QWidget* control : std::initializer_list<QWidget*>{EditArcFile, BitBtnSource,
                                                            BitBtnChoiceFile, BitBtnOK, BtnExit})
        control->setEnabled(enabled);
}

void TfImpExp::AddLine(const std::string& line) {
    // lines_ is the memo's content. The whole text is rebuilt on each change so that SetLine can
    // replace any earlier line, and moving to End keeps the last line in view.
    lines_.push_back(ToQString(line));
    MemoProcess->setPlainText(lines_.join(u'\n'));
    MemoProcess->moveCursor(QTextCursor::End);
}

void TfImpExp::SetLine(int index, const std::string& line) {
    if (index >= lines_.size()) return AddLine(line);
    lines_[index] = ToQString(line);
    MemoProcess->setPlainText(lines_.join(u'\n'));
    MemoProcess->moveCursor(QTextCursor::End);
}

int TfImpExp::PhaseLine() const {
    // Index of the last line, and 0 when there is none. With three lines it gives 2, the line of
    // the phase added last.
    return std::max(0, static_cast<int>(lines_.size()) - 1);
}

void TfImpExp::Fail(int index, const std::string& line, const QStringList& details) {
    // The whole memo turns red, not only the failing line. The other inputs stay as accept
    // disabled them, so only Exit can be used.
    QPalette red = MemoProcess->palette();
    red.setColor(QPalette::Text, QColor(255, 0, 0));
    MemoProcess->setPalette(red);
    SetLine(index, line);
    for (const QString& detail : details) AddLine(ToStdString(detail));
    BitBtnOK->setEnabled(false);
    BtnExit->setEnabled(true);
}

void TfImpExp::ExportStopped(int index, const std::string& phase) {
    // The temp folder is emptied so that the partly copied branch set is not kept. The controls
    // come back for another try.
    ShellServices().ClearTempFolder();
    SetLine(index, phase + " " + Stopped);
    SetControlsEnabled(true);
}

bool TfImpExp::RunExport() {
    const std::string archive = ToStdString(EditArcFile->text());
    std::error_code error;
    // An existing target asks ReplaceQ. No and Cancel both end the run before anything is done. A
    // path whose existence cannot be told counts as absent and is not asked about.
    if (fs::exists(archive, error) &&
        MessageDlg(ReplaceQ, TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel, this) != mrYes) {
        SetControlsEnabled(true);
        return false;
    }
    const TMainState& state = ShellServices().State();
    const int id = state.IDObject;
    phase_ = Phase1;
    AddLine(Phase1 + " " + Phase1_InProcess);
    // Lets the "in process" line paint before the long step blocks.
    LetMessagesRun();
    TIDList outside;
    if (!CheckBranchData(id, state.TypeObject, outside)) {
        QStringList details{ToQString(Phase1_DETAILED_ERROR)};
        // Each member reported in `outside` is named on a line of its own, prefixed "> ".
        for (int member : outside)
            details << ToQString("> " +
                                 ShellServices().Index().GetObjectName(member, state.BudgetPath));
        Fail(0, Phase1 + " " + Phase1_ERROR, details);
        return false;
    }
    SetLine(0, Phase1 + " " + Phase1_OK);
    phase_ = Phase2;
    AddLine(Phase2 + " " + Phase2_InProcess);
    LetMessagesRun();
    TLeftOut leftOut;
    // stop_ is reset before each stoppable phase so that an earlier click cannot stop this one.
    stop_ = false;
    BitBtnStop->setEnabled(true);
    switch (BuildBranchSet(id, &leftOut, TProcessEvents::All, stop_)) {
        case TBranchSet::Built:
            break;
        case TBranchSet::NoTempFolder:
            Fail(1, Phase2 + " " + Phase2_ERROR, {});
            return false;
        case TBranchSet::Stopped:
            ExportStopped(1, Phase2);
            return false;
    }
    // Stop stays off between the build and the pack, since the check of the built set cannot be
    // stopped.
    BitBtnStop->setEnabled(false);
    // What an older version stored and its own import refuses (a name with a tab, say) is
    // named before anything is packed.
    if (const TArchiveCheck unfit = CheckBuiltBranchSet(); !unfit) {
        ShellServices().ClearTempFolder();
        const TProblemText refusal = ArchiveProblemText(unfit.Problem);
        // The refusal text is read from the [Import] section, because it is the import's refusal
        // being foretold.
        const std::string reason = TLangFile(ShellServices().LangPath() + kFile)
                                       .Read(Section('I'), refusal.Key, refusal.Text);
        // A picture that is a link out of the budget is left out of the set, whose check then
        // misses it: what was left out is named, so that the user learns the cause.
        QStringList details{ToQString(reason), ToQString(unfit.Detail)};
        if (!leftOut.empty()) details << ToQString(Phase2_LEFTOUT);
        for (const std::string& entry : leftOut) details << ToQString("> " + entry);
        Fail(1, Phase2 + " " + Phase2_UNFIT, details);
        return false;
    }
    SetLine(1, Phase2 + " " + Phase2_OK);
    phase_ = Phase3;
    AddLine(Phase3 + " " + Phase3_InProcess);
    LetMessagesRun();
    BitBtnStop->setEnabled(true);
    const TPackResult packed = PackBranchSet(archive, nullptr, stop_);
    BitBtnStop->setEnabled(false);
    switch (packed) {
        case TPackResult::Done:
            break;
        case TPackResult::NoCommand:
            Fail(2, Phase3 + " " + NoBackupCommand, {});
            return false;
        case TPackResult::Stopped:
            ExportStopped(2, Phase3);
            return false;
        case TPackResult::Failed:
            Fail(2, Phase3 + " " + Phase3_ERROR, {});
            return false;
    }
    SetLine(2, Phase3 + " " + Phase3_OK);
    // Left-out entries go both into the memo, with "> ", and into the warning box, one per line
    // without the prefix.
    if (!leftOut.empty()) {
        // The dialog closes once the run is done: the box tells what the archive lacks.
        std::string told = LeftOut;
        AddLine(LeftOut);
        for (const std::string& entry : leftOut) {
            AddLine("> " + entry);
            told += "\n" + entry;
        }
        MessageDlg(told, TMsgDlgType::mtWarning, mbOK, this);
    }
    return true;
}

bool TfImpExp::RunImport() {
    phase_ = Phase1;
    AddLine(Phase1 + " " + Phase1_InProcess);
    LetMessagesRun();
    // The archive is checked and unpacked once before anything is written, with the window
    // responsive and BitBtnStop able to end the check; the journal's applier checks it again
    // when it unpacks it, and then there is no stopping.
    stop_ = false;
    BitBtnStop->setEnabled(true);
    // The room counted takes in the journal's copy of the archive, written before the import.
    const std::string archive = ToStdString(EditArcFile->text());
    std::error_code error;
    // If the archive's size cannot be read, 0 is passed instead of the size.
    const std::uintmax_t archiveBytes = fs::file_size(archive, error);
    const TArchiveCheck check =
        UnpackBranchSet(archive, TProcessEvents::All, stop_, error ? 0 : archiveBytes,
                        ShellServices().State().IDObject);
    BitBtnStop->setEnabled(false);
    // The temp folder is emptied whatever the check gave, because the journal's applier unpacks
    // the archive again on its own.
    ShellServices().ClearTempFolder();
    if (!check) {
        const TProblemText refusal = ArchiveProblemText(check.Problem);
        const std::string reason = TLangFile(ShellServices().LangPath() + kFile)
                                       .Read(Section(Mode), refusal.Key, refusal.Text);
        if (check.Problem == TArchiveProblem::Stopped) {
            SetLine(0, Phase1 + " " + reason);
            SetControlsEnabled(true);
            EditArcFileChange();
            return false;
        }
        QStringList details{ToQString(reason)};
        // An empty detail adds no line.
        if (!check.Detail.empty()) details << ToQString("> " + check.Detail);
        Fail(0, Phase1 + " " + Phase1_ERROR, details);
        return false;
    }
    const int target = ShellServices().State().IDObject;
    SetLine(0, Phase1 + " " + Phase1_OK);
    phase_ = Phase2;
    AddLine(Phase2 + " " + Phase2_InProcess);
    LetMessagesRun();
    // A false result from ApplyTreeChange still returns true, so the dialog closes. Only the focus
    // on the tree and the OK line are skipped.
    if (!ApplyTreeChange([this] { return WriteImportTransaction(); }, target)) return true;
    main_.TreeViewMain->setFocus();
    SetLine(1, Phase2 + " " + Phase2_OK);
    return true;
}

std::unique_ptr<TTransWriter> TfImpExp::WriteImportTransaction() {
    // The target node, its type and the path are read when the transaction is written. The name is
    // LabelBranchName's caption, with the branch name already filled in.
    const TMainState& state = ShellServices().State();
    return ::WriteImportTransaction(ToStdString(EditArcFile->text()), state.IDObject,
                                    state.TypeObject, ToStdString(LabelBranchName->text()));
}

void TfImpExp::closeEvent(QCloseEvent* event) {
    // A close during a run is ignored and only remembered. accept acts on it once the run is over.
    if (!running_) return TDialogBase::closeEvent(event);
    closeAsked_ = true;
    event->ignore();
}

// OK runs the whole export or import inside accept. The controls are disabled and painted first so
// nothing can be pressed mid-run.
void TfImpExp::accept() {
    SetControlsEnabled(false);
    running_ = true;
    closeAsked_ = false;
    LetMessagesRun();
    lines_.clear();
    MemoProcess->clear();
    // A count taken before the run, so that IsReplacedTablesFailure can compare it with findings
    // made during this run.
    const std::uint64_t findings = TablesReplacedFindings();
    bool done = false;
    RunGuarded([&] {
        try {
            // An exception fails the memo line of the phase that was running, with that phase's
            // text and Phase1_ERROR as the error word whatever the phase.
            done = Mode == 'I' ? RunImport() : RunExport();
        } catch (const std::system_error& e) {
            // A full disk, a folder that cannot be written: the system's reason and the paths.
            ShellServices().ClearTempFolder();
            QStringList details{ToQString(e.code().message())};
            // A filesystem error adds each of its non-empty paths on a line of its own.
            if (const auto* paths = dynamic_cast<const fs::filesystem_error*>(&e))
                for (const fs::path& path : {paths->path1(), paths->path2()})
                    if (!path.empty()) details << ToQString("> " + path.string());
            Fail(PhaseLine(), phase_ + " " + Phase1_ERROR, details);
        } catch (const std::exception& e) {
            // A database error, or whatever else failed: its reason. A tables file found
            // replaced is the main window's to tell, once: the dialog, whose step can no longer
            // be done, closes (ShowFailure).
            ShellServices().ClearTempFolder();
            if (IsReplacedTablesFailure(e, findings))
                ShowFailure(e, findings, this);
            else
                Fail(PhaseLine(), phase_ + " " + Phase1_ERROR, {ToQString(e.what())});
        } catch (...) {
            ShellServices().ClearTempFolder();
            Fail(PhaseLine(), phase_ + " " + Phase1_ERROR, {});
        }
    });
    BitBtnStop->setEnabled(false);
    running_ = false;
    // The run did not finish: Exit comes back, and a close asked during the run now takes effect.
    if (!done) {
        BtnExit->setEnabled(true);
        if (closeAsked_) reject();
        return;
    }
    // The controls come back and paint before the base accept closes, and so deletes, the dialog.
    SetControlsEnabled(true);
    LetMessagesRun();
    TDialogBase::accept();
}
