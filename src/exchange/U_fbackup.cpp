// The backup dialog.
#include "exchange/U_fbackup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "exchange/ArchivePicker.h"
#include "exchange/RestartRequests.h"
#include "platform/Text.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"

namespace {
// Help topic that the constructor hands to TRestartDialog.
constexpr int kHelpTopic = 7100;
// Two filter entries separated by ";;", the backup files first and everything else second.
const QString kFilter = QStringLiteral("Vemly backup files (*.vlbackup);;All files (*)");
}  // namespace

// Lays out the step label and the path line with its "..." button in the body that TRestartDialog
// provides. Every edit of the path calls UpdateOK.
TfBackup::TfBackup(TfMain& main) : TRestartDialog(main, "TfBackup", "Backup", kHelpTopic) {
    LabelStep1 = Named<QLabel>(this, "LabelStep1");
    EditArcFile = Named<QLineEdit>(this, "EditArcFile");
    ApplyFieldRule(*EditArcFile, InputLineRule());
    BitBtnChoiceFile = Named<QPushButton>(this, "BitBtnChoiceFile", QStringLiteral("..."));
    SetTextKey(*BitBtnChoiceFile, "");
    auto* file = new QHBoxLayout;
    file->addWidget(EditArcFile, 1);
    file->addWidget(BitBtnChoiceFile);
    Body()->addWidget(LabelStep1);
    Body()->addLayout(file);
    resize(521, 363);
    connect(EditArcFile, &QLineEdit::textChanged, this, &TfBackup::UpdateOK);
    connect(BitBtnChoiceFile, &QPushButton::clicked, this, &TfBackup::BitBtnChoiceFileClick);
}

// Any non-empty path allows OK. Nothing checks here whether the file exists or its folder can be
// written.
bool TfBackup::OKAllowed() const { return !EditArcFile->text().isEmpty(); }

void TfBackup::ShowInputs() {
    const TMainState& state = ShellServices().State();
    // The proposed name comes from BackupPath, BudgetPath and the current time, so each showing
    // proposes a name made at that moment. The cursor goes to the end so the name's tail stays in
    // view.
    EditArcFile->setText(ToQString(DefaultBackupName(state.BackupPath, state.BudgetPath, Now())));
    EditArcFile->setCursorPosition(EditArcFile->text().size());
}

int TfBackup::RequestCode() const { return kRequestBackup; }

// The typed path is returned as it stands and never as nullopt.
std::optional<std::string> TfBackup::RequestArchive() const {
    return ToStdString(EditArcFile->text());
}

QList<QWidget*> TfBackup::Inputs() const { return {EditArcFile, BitBtnChoiceFile}; }

void TfBackup::BitBtnChoiceFileClick() {
    // The picker gets the same true flag as the export's target picker and "vlbackup" as the
    // extension. An empty result, as on cancel, leaves the field as it was.
    const QString path =
        PickArchive(this, {true, EditArcFile->text(), kFilter, QStringLiteral("vlbackup")});
    if (path.isEmpty()) return;
    EditArcFile->setText(path);
    EditArcFile->setCursorPosition(path.size());
}
