// The template creation dialog.
#include "reports/U_createtemplate.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <vector>

#include "platform/Folders.h"
#include "platform/Text.h"
#include "reports/U_freport_templates.h"
#include "reports/U_rtfreport.h"
#include "shell/FrameWidgets.h"
#include "shell/MessageDlg.h"
#include "shell/ShellOpen.h"
#include "shell/ShellServices.h"
#include "shell/Swappable.h"
#include "shell/U_formmain.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"
#include "store/U_fileoperation.h"

namespace fs = std::filesystem;

namespace {

// The dialog's help button opens topic kHelpTopic; the button beside the first step opens
// kHelpMarkersTopic.
constexpr int kHelpTopic = 4100;
constexpr int kHelpMarkersTopic = 4110;

QString OpenWithDesktop(QWidget* parent, const QString& folder) {
    return QFileDialog::getOpenFileName(parent, {}, folder,
                                        QStringLiteral("Rich Text Format (*.rtf)"), nullptr,
                                        QFileDialog::ReadOnly);
}

// One static slot, made on first use with OpenWithDesktop, that every dialog's Source button
// calls.
TSwappable<QString(QWidget*, const QString&)>& SourcePicker() {
    static TSwappable<QString(QWidget*, const QString&)> picker(OpenWithDesktop);
    return picker;
}

}  // namespace

// Replaces the picker for every later Source click of any dialog, since the slot is shared; the
// result is what TSwappable::Set gives back.
TSourcePicker SetTemplateSourcePicker(TSourcePicker picker) {
    return SourcePicker().Set(std::move(picker));
}

TfCreateTemplate::TfCreateTemplate(QWidget* parent, int objectType, std::string templatesDir,
                                   std::function<void()> onMade)
    : TDialogBase("TfCreateTemplate", parent, Qt::Tool),
      ObjectType(objectType),
      templatesDir_(std::move(templatesDir)),
      onMade_(std::move(onMade)) {
    // Closing deletes the dialog, so the close() that ends a successful create must be its last
    // step.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(514, 455);
    QLabel* header = NewHeaderLabel(this);
    LabelFor = Named<QLabel>(this, "LabelFor");
    std::vector<QLabel*> steps;
    // The order of `steps` matters: the layout below places steps[0] to steps[5] between the
    // inputs they introduce.
    for (const char* name :
         {"LabelStep1", "LabelStep2", "LabelStep3", "LabelStep4", "LabelStep5", "LabelStep6"}) {
        steps.push_back(Named<QLabel>(this, name));
        steps.back()->setWordWrap(true);
    }
    BitBtnHelpCreate = Named<QPushButton>(this, "BitBtnHelpCreate");
    EditSource = Named<QLineEdit>(this, "EditSource");
    ApplyFieldRule(*EditSource, InputLineRule());
    BitBtnSource = Named<QPushButton>(this, "BitBtnSource", QStringLiteral("..."));
    // The name and the description are lines of the template's header: a paste loses the
    // breaks around it, as in every one-line field.
    EditName = Named<QLineEdit>(this, "EditName");
    ApplyFieldRule(*EditName, InputLineRule(kTemplateNameLength));
    // A long name shows whole; the source's path and the description have as much room.
    EditName->setMinimumWidth(FieldWidth(*EditName, CharactersWidth(*EditName, kWholeNameLength)));
    EditDescript = Named<QLineEdit>(this, "EditDescript");
    ApplyFieldRule(*EditDescript, InputLineRule(kTemplateDescriptLength));
    ComboBoxOffice = Named<QComboBox>(this, "ComboBoxOffice");
    ComboBoxOffice->addItems(
        {QStringLiteral("Microsoft Office (Word)"), QStringLiteral("OpenOffice / LibreOffice Writer")});
    ComboBoxCharSet = Named<QComboBox>(this, "ComboBoxCharSet");
    ButtonCharSetSystem = Named<QPushButton>(this, "ButtonCharSetSystem");
    MemoDescript = Named<QPlainTextEdit>(this, "MemoDescript");
    MemoDescript->setReadOnly(true);
    MemoDescript->setFixedWidth(170);
    NewHelpButton(kHelpTopic);

    auto* source = new QHBoxLayout;
    source->addWidget(EditSource, 1);
    source->addWidget(BitBtnSource);
    auto* charset = new QHBoxLayout;
    charset->addWidget(ComboBoxCharSet, 1);
    charset->addWidget(ButtonCharSetSystem);
    auto* inputs = new QVBoxLayout;
    inputs->addWidget(LabelFor);
    inputs->addWidget(steps[0]);
    inputs->addWidget(BitBtnHelpCreate, 0, Qt::AlignLeft);
    inputs->addWidget(steps[1]);
    inputs->addLayout(source);
    inputs->addWidget(steps[2]);
    inputs->addWidget(EditName);
    inputs->addWidget(steps[3]);
    inputs->addWidget(EditDescript);
    inputs->addWidget(steps[4]);
    inputs->addWidget(ComboBoxOffice);
    inputs->addWidget(steps[5]);
    inputs->addLayout(charset);
    inputs->addStretch(1);
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(header, 1);
    headerRow->addWidget(ButtonHelp);
    auto* body = new QHBoxLayout;
    body->addLayout(inputs, 1);
    body->addWidget(MemoDescript);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(headerRow);
    layout->addLayout(body, 1);
    layout->addLayout(NewFooter(TFooter::OKExit, TFooterDefaults::Empty));
    // The footer's OK is the create button.
    BitBtnOK->setObjectName(QStringLiteral("BitBtnCreateTlt"));
    // OK starts disabled; InputsChanged enables it once a source file and a name are given.
    BitBtnOK->setEnabled(false);
    // Drops whatever the footer connected from OK to this dialog, so a click only runs the create
    // step, and the dialog closes only when a template was made.
    disconnect(BitBtnOK, nullptr, this, nullptr);
    connect(BitBtnOK, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { BitBtnCreateTltClick(); }); });
    connect(BitBtnSource, &QPushButton::clicked, this, &TfCreateTemplate::BitBtnSourceClick);
    connect(ButtonCharSetSystem, &QPushButton::clicked, this,
            &TfCreateTemplate::ButtonCharSetSystemClick);
    connect(BitBtnHelpCreate, &QPushButton::clicked, this,
            [this] { ShowHelp(HelpFile(), kHelpMarkersTopic, this); });
    // Only the source and the name decide whether OK is enabled; the description may stay empty.
    connect(EditSource, &QLineEdit::textChanged, this, &TfCreateTemplate::InputsChanged);
    connect(EditName, &QLineEdit::textChanged, this, &TfCreateTemplate::InputsChanged);
}

// The error and question texts used by BitBtnCreateTltClick are read here; until FormShow has run
// they are empty.
void TfCreateTemplate::FormShow() {
    const TShellServices& services = ShellServices();
    if (fMain != nullptr) {
        QPalette memo = MemoDescript->palette();
        memo.setColor(QPalette::Text, fMain->MemoColor);
        MemoDescript->setPalette(memo);
    }
    const TLangFile texts = ReadTexts("Report.lng", "CreateTemplate");
    const auto read = [&texts](const char* key, const char* fallback) {
        return texts.Read("CreateTemplate", key, fallback);
    };
    // The key is "For" followed by the object type's word; the label stays empty when the language
    // file lacks that key.
    LabelFor->setText(
        ToQString(read((std::string("For") + ObjectTypeWord(ObjectType)).c_str(), "")));
    noFreeName_ = read("NoFreeName", "Every template name of this kind is taken: delete a template first.");
    compileFailed_ = read("CompileFailed", "The template could not be made from the document:");
    copyFailed_ = read("CopyFailed", "The document could not be copied into the templates' sources:");
    replaceSourceQ_ = read("ReplaceSourceQ",
                           "A source document of this name is kept already. Replace it?");
    setWindowTitle(findChild<QLabel*>(QStringLiteral("LabelHeader"))->text());
    LoadDescription(services.LangPath() + "ReportTxt02.lng", *MemoDescript);
    // Fills the charset list with its configured choice, then sets OK for whatever the fields
    // already hold.
    ButtonCharSetSystemClick();
    InputsChanged();
}

// The error_code overload returns false instead of throwing, so a missing path, a folder or an
// unreadable path all keep OK disabled.
void TfCreateTemplate::InputsChanged() {
    std::error_code error;
    const std::string source = ToStdString(EditSource->text());
    BitBtnOK->setEnabled(!source.empty() && fs::is_regular_file(fs::path(source), error) &&
                         !EditName->text().isEmpty());
}

// For example, choosing "/home/u/Invoice.rtf" with an empty name fills the name with "Invoice"; a
// name already typed is kept. The name is set before the source, so the source's textChanged sees
// both.
void TfCreateTemplate::BitBtnSourceClick() {
    const QString chosen = SourcePicker()(this, ToQString(GetMyDocumentsFolder()));
    if (chosen.isEmpty()) return;
    if (EditName->text().isEmpty())
        EditName->setText(ToQString(fs::path(ToStdString(chosen)).stem().string()));
    EditSource->setText(chosen);
}

// The list is cleared first so repeated clicks do not duplicate entries. When ReadCharsetConfig
// returns nonzero, the list stays empty and no charset is passed on; otherwise FontIndex selects
// the configured entry.
void TfCreateTemplate::ButtonCharSetSystemClick() {
    ComboBoxCharSet->clear();
    std::vector<std::string> fonts;
    strFCharsetInfo info;
    info.Fonts = &fonts;
    info.Path = ShellServices().State().DataPath + "fcharset.cfg";
    if (ReadCharsetConfig(info) != 0) return;
    for (const std::string& font : fonts) ComboBoxCharSet->addItem(ToQString(font));
    if (!fonts.empty()) ComboBoxCharSet->setCurrentIndex(info.FontIndex);
}

void TfCreateTemplate::BitBtnCreateTltClick() {
    TNewTemplate made;
    made.Source = ToStdString(EditSource->text());
    made.Name = ToStdString(EditName->text());
    made.Descript = ToStdString(EditDescript->text());
    // Index 1 is the second entry added above, the Writer one.
    made.Writer = ComboBoxOffice->currentIndex() == 1;
    const std::string charset = ToStdString(ComboBoxCharSet->currentText());
    // Only the part before the first colon is kept ("X:Y" gives "X"). An entry without a colon, or
    // an empty list, leaves Charset as TNewTemplate sets it.
    if (const std::size_t colon = charset.find(':'); colon != std::string::npos)
        made.Charset = charset.substr(0, colon);
    const std::string fileName = fs::path(made.Source).filename().string();
    std::error_code error;
    // templatesDir_ is joined directly with "Sources/", so it must end with a separator. A kept
    // source of the same file name needs a Yes to be replaced; any other answer returns with the
    // dialog open. A failing check counts as no such file.
    if (fs::exists(fs::path(templatesDir_ + "Sources/" + fileName), error) &&
        MessageDlg(replaceSourceQ_ + " " + fileName, TMsgDlgType::mtConfirmation, mbYes | mbNo,
                   this) != mrYes)
        return;
    MakePrivateFolders(fs::absolute(fs::path(templatesDir_)).string());
    std::string templatePath;
    const int result = MakeTemplate(templatesDir_, ObjectType, ShellServices().State().TempPath,
                                    made, templatePath);
    // On any failure, the message names the cause and the dialog stays open, so the user can
    // change the inputs and try again.
    if (result == kTemplateNoFreeName) {
        MessageDlg(noFreeName_, TMsgDlgType::mtError, mbOK, this);
        return;
    }
    if (result != kCompileDone) {
        const std::string& text = result == kTemplateSourceNotCopied ? copyFailed_ : compileFailed_;
        MessageDlg(text + " " + made.Source, TMsgDlgType::mtError, mbOK, this);
        return;
    }
    // The callback runs while the dialog still exists; close() then deletes it.
    if (onMade_) onMade_();
    close();
}
