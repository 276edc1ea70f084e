// The recovery dialog.
#include "exchange/U_frecovery.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "exchange/ArchivePicker.h"
#include "exchange/RestartRequests.h"
#include "platform/Text.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"

namespace {
// Help topic that the constructor hands to TRestartDialog.
constexpr int kHelpTopic = 7200;
}  // namespace

TfRecovery::TfRecovery(TfMain& main)
    : TRestartDialog(main, "TfRecovery", "Recovery", kHelpTopic) {
    LabelStep1 = Named<QLabel>(this, "LabelStep1");
    LabelStep2 = Named<QLabel>(this, "LabelStep2");
    // Only the second step label wraps its words.
    LabelStep2->setWordWrap(true);
    LabelStep3 = Named<QLabel>(this, "LabelStep3");
    EditArcFile = Named<QLineEdit>(this, "EditArcFile");
    ApplyFieldRule(*EditArcFile, InputLineRule());
    BitBtnSource = Named<QPushButton>(this, "BitBtnSource", QStringLiteral("..."));
    SetTextKey(*BitBtnSource, "");
    CheckBoxYBackup = Named<QCheckBox>(this, "CheckBoxYBackup");
    // Checked by default, so RequestCode gives kRequestBackupRecovery unless the user clears the
    // box.
    CheckBoxYBackup->setChecked(true);
    auto* file = new QHBoxLayout;
    file->addWidget(EditArcFile, 1);
    file->addWidget(BitBtnSource);
    Body()->addWidget(LabelStep1);
    Body()->addLayout(file);
    Body()->addWidget(LabelStep2);
    Body()->addWidget(CheckBoxYBackup);
    Body()->addWidget(LabelStep3);
    // The typed confirmation that YesTyped checks is part of what OKAllowed needs.
    Body()->addWidget(NewEditYES());
    resize(521, 283);
    connect(EditArcFile, &QLineEdit::textChanged, this, &TfRecovery::UpdateOK);
    connect(BitBtnSource, &QPushButton::clicked, this, &TfRecovery::BitBtnSourceClick);
}

// OK needs both the typed confirmation and an existing regular file. The error_code form makes a
// path that cannot be examined give false instead of throwing.
bool TfRecovery::OKAllowed() const {
    std::error_code error;
    return YesTyped() && std::filesystem::is_regular_file(ToStdString(EditArcFile->text()), error);
}

int TfRecovery::RequestCode() const {
    // The box chooses between the two restart requests; the archive comes from RequestArchive
    // either way.
    return CheckBoxYBackup->isChecked() ? kRequestBackupRecovery : kRequestRecovery;
}

std::optional<std::string> TfRecovery::RequestArchive() const {
    return ToStdString(EditArcFile->text());
}

QList<QWidget*> TfRecovery::Inputs() const {
    return {EditArcFile, BitBtnSource, CheckBoxYBackup, EditYES};
}

void TfRecovery::BitBtnSourceClick() {
    // The picker starts in BackupPath with the false flag and no default extension. An empty
    // result, as on cancel, leaves the field unchanged.
    const QString path = PickArchive(
        this, {false, ToQString(ShellServices().State().BackupPath),
               QStringLiteral("Vemly backup files (*.vlbackup);;All files (*)"), {}});
    if (path.isEmpty()) return;
    EditArcFile->setText(path);
    EditArcFile->setCursorPosition(path.size());
}
