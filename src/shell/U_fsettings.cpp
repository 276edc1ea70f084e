// The settings dialog: backup copies, backup folder, daily backup and the journal length that
// packing keeps.
#include "shell/U_fsettings.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>

#include "platform/Database.h"
#include "platform/EventLoop.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "decimal/NumberReading.h"
#include "platform/Text.h"
#include "shell/MainState.h"
#include "shell/MessageDlg.h"
#include "shell/NumberRefusal.h"
#include "shell/U_formmain.h"
#include "shell/Ulanguage.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"
#include "store/Usettings.h"
#include "tree/U_fcreatebudget.h"

namespace {

constexpr int kHelpTopic = 7500;
constexpr int kArrowsMaximum = 1000;

QLabel* NewWrappedLabel(QWidget* parent, const char* name) {
    auto* label = Named<QLabel>(parent, name);
    label->setWordWrap(true);
    return label;
}

// The arrows beside a count: one step up or down within 0 ... 1000; a text that is no count
// steps from 0.
QWidget* NewUpDown(QWidget* parent, const char* name, QLineEdit& edit) {
    auto* arrows = Named<QWidget>(parent, name);
    auto* layout = new QVBoxLayout(arrows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const int step : {1, -1}) {
        auto* button = new QToolButton(arrows);
        button->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
        button->setFixedSize(16, 11);
        button->setAutoRepeat(true);
        QObject::connect(button, &QToolButton::clicked, &edit, [edit = &edit, step] {
            const int value = ParseCount(ToStdString(edit->text())).value_or(0) + step;
            edit->setText(QString::number(std::clamp(value, 0, kArrowsMaximum)));
        });
        layout->addWidget(button);
    }
    return arrows;
}

QGroupBox* NewGroup(QWidget* parent, const char* name, const std::vector<QWidget*>& rows) {
    auto* group = Named<QGroupBox>(parent, name);
    auto* layout = new QVBoxLayout(group);
    for (QWidget* row : rows) layout->addWidget(row);
    return group;
}

// An edit with its arrows or button on one line.
QWidget* NewEditRow(QWidget* parent, QWidget& edit, QWidget& beside) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(&edit);
    layout->addWidget(&beside);
    layout->addStretch(0);
    return row;
}

// A backup folder as typed that can be one: not empty, on one line, without control characters.
bool IsFolderText(const std::string& folder) {
    return !folder.empty() && std::none_of(folder.begin(), folder.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

}  // namespace

std::optional<int> ParseCount(std::string_view text) {
    // A count has no decimals: a mark that the locale groups thousands with groups thousands.
    const TNumberReading reading = ReadNumber(text);
    if (reading.Kind != TNumberReading::TKind::Number && !reading.OwnGroupMark) return std::nullopt;
    const std::string& digits = reading.Text;
    int value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (error != std::errc() || stop != end || digits[0] == '-') return std::nullopt;
    return value;
}

TfSettings::TfSettings(TfMain& main) : TDialogBase("TfSettings", &main, Qt::Tool), main_(main) {
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(460);
    LabelHeader = NewHeaderLabel(this);
    NewHelpButton(kHelpTopic);

    NewCountGroup(
        {"GroupBoxCopiesCount", "CopiesCount", "LabelCopiesCount", "EditCopiesCount", "UpDown1"},
        GroupBoxCopiesCount, LabelCopiesCount, EditCopiesCount, UpDown1);

    LabeBackupFolder = NewWrappedLabel(this, "LabeBackupFolder");
    EditBackupFolder = Named<QLineEdit>(this, "EditBackupFolder");
    ApplyFieldRule(*EditBackupFolder, InputLineRule());
    EditBackupFolder->setMinimumWidth(330);
    BitBtnSource = Named<QToolButton>(this, "BitBtnSource");
    BitBtnSource->setText(QStringLiteral("..."));
    SetTextKey(*BitBtnSource, "");
    connect(BitBtnSource, &QToolButton::clicked, this, &TfSettings::BitBtnSourceClick);
    GroupBoxBackupFolder =
        NewGroup(this, "GroupBoxBackupFolder",
                 {LabeBackupFolder, NewEditRow(this, *EditBackupFolder, *BitBtnSource)});
    SetTextKey(*GroupBoxBackupFolder, "BackupFolder");

    CheckBoxDailyBackup = Named<QCheckBox>(this, "CheckBoxDailyBackup");
    GroupBoxDailyBackup = NewGroup(this, "GroupBoxDailyBackup", {CheckBoxDailyBackup});
    SetTextKey(*GroupBoxDailyBackup, "DailyBackup");

    NewCountGroup(
        {"GroupBoxTransCount", "TransCount", "LabeTransCount", "EditTransCount", "UpDown2"},
        GroupBoxTransCount, LabeTransCount, EditTransCount, UpDown2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(NewHeaderRow(*LabelHeader, *ButtonHelp));
    for (QWidget* group :
         {GroupBoxCopiesCount, GroupBoxBackupFolder, GroupBoxDailyBackup, GroupBoxTransCount})
        layout->addWidget(group);
    QHBoxLayout* footer = NewFooter(TFooter::OKExit, TFooterDefaults::Empty);
    BtnDefault = Named<QPushButton>(this, "BtnDefault");
    connect(BtnDefault, &QPushButton::clicked, this, &TfSettings::BtnDefaultClick);
    footer->insertWidget(footer->indexOf(BitBtnOK) + 1, BtnDefault);
    layout->addLayout(footer);
}

void TfSettings::NewCountGroup(const TCountNames& names, QGroupBox*& group, QLabel*& label,
                               QLineEdit*& edit, QWidget*& arrows) {
    label = NewWrappedLabel(this, names.Label);
    edit = Named<QLineEdit>(this, names.Edit);
    ApplyFieldRule(*edit, InputLineRule());
    edit->setFixedWidth(70);
    arrows = NewUpDown(this, names.Arrows, *edit);
    group = NewGroup(this, names.Group, {label, NewEditRow(this, *edit, *arrows)});
    SetTextKey(*group, names.GroupKey);
}

void TfSettings::FormShow() {
    ImageLogo->setPixmap(QPixmap::fromImage(main_.LogoBitmap));
    const TLangFile texts = ReadTexts("Settings.lng", "Settings");
    backupFolderCaption_ = texts.Read("Settings", "BackupFolderQ", "");
    countError_ = texts.Read("Settings", "CountError", "Type a whole number of 0 or more.");
    folderError_ = texts.Read("Settings", "FolderError", "The backup folder cannot be created.");
    wholePathError_ = texts.Read(
        "Settings", "FolderWholePath",
        "Type the backup folder's whole path, beginning with \"/\" (such as /home/you/Backups).");
    EditCopiesCount->setText(QString::number(GetSettingInt("BackupCount", 370)));
    EditBackupFolder->setText(ToQString(main_.State().BackupPath));
    CheckBoxDailyBackup->setChecked(GetSettingInt("DeilyBackup", 1) == 1);
    EditTransCount->setText(QString::number(GetSettingInt("TransCount", 500)));
    SetControlsEnabled(true);
    adjustSize();
    FitHeightToTexts();
}

void TfSettings::BtnDefaultClick() {
    EditCopiesCount->setText(QStringLiteral("100"));
    EditBackupFolder->setText(ToQString(main_.State().UsersDataPath + "BACKUP"));
    CheckBoxDailyBackup->setChecked(true);
    EditTransCount->setText(QStringLiteral("1000"));
}

void TfSettings::BitBtnSourceClick() {
    const QString picked =
        PickFolder(this, ToQString(backupFolderCaption_), EditBackupFolder->text());
    if (!picked.isEmpty()) EditBackupFolder->setText(picked);
}

void TfSettings::SetControlsEnabled(bool enabled) {
    for (QWidget* control :
         {static_cast<QWidget*>(EditCopiesCount), UpDown1, static_cast<QWidget*>(EditBackupFolder),
          static_cast<QWidget*>(BitBtnSource), static_cast<QWidget*>(CheckBoxDailyBackup),
          static_cast<QWidget*>(EditTransCount), UpDown2, static_cast<QWidget*>(BitBtnOK),
          static_cast<QWidget*>(BtnDefault), static_cast<QWidget*>(BtnExit)})
        control->setEnabled(enabled);
}

void TfSettings::Refuse(const std::string& text, QWidget* focus) {
    MessageDlg(text, TMsgDlgType::mtError, mbOK, this);
    SetControlsEnabled(true);
    if (focus != nullptr) focus->setFocus();
}

void TfSettings::RefuseCount(QLineEdit& edit) {
    const std::string text = ToStdString(edit.text().trimmed());
    Refuse(NumberRefusal(text, ReadNumber(text), countError_), &edit);
}

void TfSettings::accept() {
    SetControlsEnabled(false);
    LetMessagesRun();
    const std::optional<int> copies = ParseCount(ToStdString(EditCopiesCount->text()));
    if (!copies) return RefuseCount(*EditCopiesCount);
    const std::optional<int> transactions = ParseCount(ToStdString(EditTransCount->text()));
    if (!transactions) return RefuseCount(*EditTransCount);
    const std::string folder = ToStdString(EditBackupFolder->text());
    if (!IsFolderText(folder)) return Refuse(folderError_, EditBackupFolder);
    if (!IsWholePath(folder)) return Refuse(wholePathError_, EditBackupFolder);
    // The values are stored together or not at all, the typed ones staying in the open dialog
    // for OK again once the cause is gone: the settings in one transaction (which another
    // process's hold refuses before anything else happens), committed only once the folder is
    // there and vemly.ini names it. A folder made here goes again, and vemly.ini gets the old
    // folder back, when a later step fails.
    const QString path = ToQString(folder);
    bool made = false;
    try {
        TTransactionScope store(main_.State().UsersDataPath);
        SetSettingInt("BackupCount", *copies);
        SetSettingInt("TransCount", *transactions);
        SetSettingInt("DeilyBackup", CheckBoxDailyBackup->isChecked() ? 1 : 0);
        if (!QDir(path).exists()) {
            if (MakePrivateFolder(folder) != 0) return Refuse(folderError_, EditBackupFolder);
            made = true;
        }
        TIniFile ini(main_.State().DataPath + "vemly.ini");
        ini.WriteString("Common", "BACKUP", folder);
        try {
            store.Commit();
        } catch (const std::exception&) {
            ini.WriteString("Common", "BACKUP", main_.State().BackupPath);
            throw;
        }
    } catch (const std::exception& error) {
        if (made) QDir().rmdir(path);
        return Refuse(error.what(), nullptr);
    }
    main_.State().BackupPath = folder;
    TDialogBase::accept();
}
