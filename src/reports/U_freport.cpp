// The report window.
#include "reports/U_freport.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "algorithms/Ugetdata.h"
#include "algorithms/Uq519algtextformat.h"
#include "platform/Dates.h"
#include "platform/Text.h"
#include "reports/U_createtemplate.h"
#include "shell/MessageDlg.h"
#include "shell/ShellOpen.h"
#include "shell/ShellServices.h"
#include "shell/Swappable.h"
#include "shell/U_formmain.h"
#include "shell/Ulanguage_widgets.h"
#include "store/U_fileoperation.h"

namespace {

constexpr int kHelpTopic = 4000;

// A name typed without an extension gets ".rtf". The dialog does not ask about a file that
// exists: the window asks about the name it writes (AskSaveFile), whatever dialog the desktop has.
QString SaveWithDesktop(QWidget* parent, const QString& proposed) {
    // The filter offers only RTF files, and setDefaultSuffix adds ".rtf" to a name typed without
    // one, so "Report" comes back as "Report.rtf".
    QFileDialog dialog(parent, {}, proposed, QStringLiteral("Rich Text Format (*.rtf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("rtf"));
    // The overwrite question is left to AskSaveFile, so a picker set through SetReportSavePicker
    // meets the same question as the desktop dialog.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog, or one accepted with nothing selected, gives the empty string that
    // AskSaveFile takes as declined.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

TSwappable<QString(QWidget*, const QString&)>& SavePicker() {
    // The function-local static starts out as the desktop dialog, and AskSaveFile calls through
    // it, so a picker set through SetReportSavePicker answers every later save question.
    static TSwappable<QString(QWidget*, const QString&)> picker(SaveWithDesktop);
    return picker;
}

// The progress bar of the window as the generators move it.
class TBarProgress : public TReportProgress {
public:
    // The bar is held by reference, so the object must not outlive the window;
    // BitBtnCreateReportClick makes it on the stack for the length of one MakeReport call.
    explicit TBarProgress(QProgressBar& bar) : bar_(bar) {}
    void SetRange(int minimum, int maximum) override { bar_.setRange(minimum, maximum); }
    void SetPosition(int position) override { bar_.setValue(position); }

private:
    QProgressBar& bar_;
};

}  // namespace

TReportSavePicker SetReportSavePicker(TReportSavePicker picker) {
    return SavePicker().Set(std::move(picker));
}

// Only the widgets and layout are built here; the object's values, the texts and the template list
// wait for FormShow.
TfReport::TfReport(QWidget* parent, int idObject, TReportDataSource source)
    : TDialogBase("TfReport", parent, Qt::Tool), IDObject(idObject), source_(std::move(source)) {
    // With WA_DeleteOnClose the window deletes itself when it is closed, which is why
    // ShowReportWindow never deletes the pointer it makes.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(757, 429);
    QLabel* header = NewHeaderLabel(this);
    LabelFor = Named<QLabel>(this, "LabelFor");
    LabelStep1 = Named<QLabel>(this, "LabelStep1");
    LabelTemplates = Named<QLabel>(this, "LabelTemplates");
    // The grid starts with two rows and five columns: number, name, description, source file and
    // template file name; FillTemplateList sets the row count.
    StringGridTlt = Named<QTableWidget>(this, "StringGridTlt", 2, 5);
    StringGridTlt->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridTlt->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridTlt->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridTlt->verticalHeader()->hide();
    StringGridTlt->verticalHeader()->setDefaultSectionSize(18);
    int column = 0;
    // Only the four visible columns get widths; column 4 is hidden below.
    for (int width : {28, 219, 299, 170}) StringGridTlt->setColumnWidth(column++, width);
    // The description takes the width the others leave, so that the list never scrolls sideways.
    StringGridTlt->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // The template's file name is kept in the list, not shown.
    StringGridTlt->setColumnHidden(4, true);
    // Row 0 of the list is the title row, which the grid's header shows.
    StringGridTlt->setRowHidden(0, true);
    BitBtnCreateTlt = Named<QPushButton>(this, "BitBtnCreateTlt");
    BitBtnSaveTltSource = Named<QPushButton>(this, "BitBtnSaveTltSource");
    BitBtnDelTlt = Named<QPushButton>(this, "BitBtnDelTlt");
    ProgressBar1 = Named<QProgressBar>(this, "ProgressBar1");
    ProgressBar1->setTextVisible(false);
    MemoDescript = Named<QPlainTextEdit>(this, "MemoDescript");
    MemoDescript->setReadOnly(true);
    MemoDescript->setFixedWidth(170);
    // The memo takes the button colour as its background so the read-only text sits like part of
    // the frame; the text colour comes from the main form only when one exists.
    QPalette memo = MemoDescript->palette();
    memo.setColor(QPalette::Base, palette().color(QPalette::Button));
    if (fMain != nullptr) memo.setColor(QPalette::Text, fMain->MemoColor);
    MemoDescript->setPalette(memo);
    NewHelpButton(kHelpTopic);

    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(header, 1);
    headerRow->addWidget(ButtonHelp);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {BitBtnCreateTlt, BitBtnSaveTltSource, BitBtnDelTlt})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* list = new QVBoxLayout;
    list->addWidget(LabelFor);
    list->addWidget(LabelStep1);
    list->addWidget(LabelTemplates);
    list->addWidget(StringGridTlt, 1);
    list->addLayout(buttons);
    list->addWidget(ProgressBar1);
    auto* body = new QHBoxLayout;
    body->addLayout(list, 1);
    body->addWidget(MemoDescript);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(headerRow);
    layout->addLayout(body, 1);
    QHBoxLayout* footer = NewFooter(TFooter::OKExit, TFooterDefaults::Empty);
    // The footer's OK makes the report: it is the create button.
    BitBtnOK->hide();
    BitBtnCreateReport = Named<QPushButton>(this, "BitBtnCreateReport");
    BitBtnCreateReport->setDefault(true);
    // The create button goes in at the hidden OK's index, so it sits where OK would.
    footer->insertWidget(footer->indexOf(BitBtnOK), BitBtnCreateReport);
    layout->addLayout(footer);

    // Only the report click runs through RunGuarded; the template buttons connect directly.
    connect(BitBtnCreateReport, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { BitBtnCreateReportClick(); }); });
    connect(BitBtnCreateTlt, &QPushButton::clicked, this, &TfReport::BitBtnCreateTltClick);
    connect(BitBtnDelTlt, &QPushButton::clicked, this, &TfReport::BitBtnDelTltClick);
    connect(BitBtnSaveTltSource, &QPushButton::clicked, this, &TfReport::BitBtnSaveTltSourceClick);
    // Each selection change runs SelectionChanged, which turns the three template buttons on or
    // off.
    connect(StringGridTlt, &QTableWidget::itemSelectionChanged, this, &TfReport::SelectionChanged);
}

void TfReport::FormShow() {
    const TShellServices& services = ShellServices();
    // The object type is read first because the label key, the templates folder and the list
    // filter below all depend on it.
    ObjectType = services.Index().GetObjectType(IDObject, services.BudgetPath());
    ObjectName = services.Index().GetObjectName(IDObject, services.BudgetPath());
    ObjectDescript = services.Index().GetObjectDescript(IDObject, services.BudgetPath());
    const TLangFile texts = ReadTexts("Report.lng", "CreateReport");
    const auto read = [&texts](const char* key) { return texts.Read("CreateReport", key, ""); };
    std::string forText = read("LabelFor");
    // Each pass finds the first remaining "[name]" and replaces its 6 characters with the object's
    // name, until none is found.
    for (std::size_t at; (at = forText.find("[name]")) != std::string::npos;)
        forText.replace(at, 6, ObjectName);
    LabelFor->setText(ToQString(forText));
    LabelTemplates->setText(
        ToQString(read((std::string("Templates") + ObjectTypeWord(ObjectType)).c_str())));
    // Column 0, which holds the row number, and the hidden column 4 get no title.
    StringGridTlt->setHorizontalHeaderLabels({QString(), ToQString("   " + read("GridCol1")),
                                              ToQString("   " + read("GridCol2")),
                                              ToQString("   " + read("GridCol3")), QString()});
    questionDel_ = read("QuestionDel");
    reportFailed_ = read("ReportFailed");
    // Unlike the keys above, these two texts have English defaults; AskSaveFile replaces "[File]"
    // with the chosen path.
    questionReplace_ = texts.Read("CreateReport", "QuestionReplace",
                                  "The file [File] exists already. Replace it?");
    sourceNotSaved_ = texts.Read("CreateReport", "SourceNotSaved",
                                 "The source document could not be saved as");
    setWindowTitle(findChild<QLabel*>(QStringLiteral("LabelHeader"))->text());
    LoadDescription(services.LangPath() + "ReportTxt01.lng", *MemoDescript);
    // TemplatesDir has to be set before FillTemplateList, which lists that folder.
    TemplatesDir = TemplatesFolderOf(services.State().TemplatesPath, ObjectType);
    FillTemplateList();
}

void TfReport::FillTemplateList() {
    Templates = ListTemplates(TemplatesDir, ObjectType);
    StringGridTlt->clearContents();
    // The rows are the hidden title row 0, one row per template from row 1, and one trailing empty
    // row, so three templates give five rows.
    StringGridTlt->setRowCount(static_cast<int>(Templates.size()) + 2);
    for (std::size_t i = 0; i < Templates.size(); ++i) {
        const TTemplateEntry& entry = Templates[i];
        const int row = static_cast<int>(i) + 1;
        const std::string cells[] = {std::to_string(row), entry.Info.Name, entry.Info.Descript,
                                     entry.Info.SourceFile, entry.FileName};
        for (int c = 0; c < 5; ++c)
            StringGridTlt->setItem(row, c, new QTableWidgetItem(ToQString(cells[c])));
    }
    // Row 1 is the first template, or the empty row when there are none, in which case
    // SelectionChanged disables the template buttons.
    StringGridTlt->selectRow(1);
    SelectionChanged();
}

void TfReport::RefreshTemplateList() {
    const int selected = StringGridTlt->currentRow();
    FillTemplateList();
    // The old row is held within 1 to Templates.size(): after the template in row 5 of five is
    // deleted, four remain and row 4 is selected; with no templates the bound falls to row 1, the
    // empty row.
    StringGridTlt->selectRow(std::max(1, std::min(selected, StringGridTlt->rowCount() - 2)));
    SelectionChanged();
}

const TTemplateEntry* TfReport::SelectedTemplate() const {
    const int row = StringGridTlt->currentRow();
    // The hidden title row 0, the trailing empty row and -1, when no row is current, all give
    // null.
    if (row < 1 || row > static_cast<int>(Templates.size())) return nullptr;
    return &Templates[static_cast<std::size_t>(row - 1)];
}

void TfReport::SelectionChanged() {
    const bool onTemplate = SelectedTemplate() != nullptr;
    for (QPushButton* button : {BitBtnCreateReport, BitBtnDelTlt, BitBtnSaveTltSource})
        button->setEnabled(onTemplate);
}

TReportCommon TfReport::CommonValues() const {
    const TShellServices& services = ShellServices();
    TReportCommon common;
    // Date and time are taken when the report is made, not when the window opened.
    common.Date = DateToStr(Today());
    common.Time = TimeToStr(TimeNow());
    common.BudgetName = services.State().BudgetName;
    common.BudgetDescript = services.State().BudgetDescript;
    try {
        common.BudgetBalance = CalcTotalBalance();
    } catch (const EDataSourceError&) {
        // A stored balance that is no number leaves the budget's balance out of the report.
    }
    return common;
}

void TfReport::BitBtnCreateReportClick() {
    const TTemplateEntry* entry = SelectedTemplate();
    if (entry == nullptr || !source_) return;
    // The button is disabled for the run so that a second click cannot start another report;
    // SelectionChanged at the end enables it again from the selection.
    BitBtnCreateReport->setEnabled(false);
    const std::string templatePath = entry->Info.Path;
    const std::string report = AskSaveFile(entry->Info.SourceFile);
    if (!report.empty()) {
        // Pending events, such as the repaint after the save dialog closes, are handled before the
        // report's longer work starts.
        QApplication::processEvents();
        // The frame's callback builds the object's data from the name and description read in
        // FormShow.
        std::unique_ptr<TReportData> data = source_(ObjectName, ObjectDescript);
        TBarProgress progress(*ProgressBar1);
        std::string why;
        // Only kReportMade opens the file; any other result shows the failure text and the file
        // name, plus the reason on a second line when MakeReport gave one.
        if (MakeReport(templatePath, report, CommonValues(), *data, &progress, &why) ==
            kReportMade)
            OpenDocumentOrTell(report, this);
        else
            MessageDlg(reportFailed_ + " " + report + (why.empty() ? "" : "\n" + why),
                       TMsgDlgType::mtError, mbOK, this);
    }
    SelectionChanged();
}

void TfReport::BitBtnCreateTltClick() {
    auto* create =
        new TfCreateTemplate(this, ObjectType, TemplatesDir, [this] { RefreshTemplateList(); });
    create->ExecModal();  // it frees itself when it closes
}

void TfReport::BitBtnDelTltClick() {
    const TTemplateEntry* entry = SelectedTemplate();
    if (entry == nullptr) return;
    // No and Cancel both leave the template in place.
    if (MessageDlg(questionDel_ + " ", TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel,
                   this) != mrYes)
        return;
    // The index is taken from the pointer's place in Templates while the vector is still
    // unchanged, so that SourceStillUsed can skip this entry.
    const std::size_t index = static_cast<std::size_t>(entry - Templates.data());
    DeleteTemplateFiles(TemplatesDir, entry->FileName);
    // The source copy goes only when no other template was made from it.
    if (!entry->Info.SourceFile.empty() &&
        !SourceStillUsed(Templates, index, entry->Info.SourceFile)) {
        std::error_code error;
        // A failed removal of the source copy stays in the error code and is not shown.
        std::filesystem::remove(TemplatesDir + "Sources/" + entry->Info.SourceFile, error);
    }
    RefreshTemplateList();
}

void TfReport::BitBtnSaveTltSourceClick() {
    const TTemplateEntry* entry = SelectedTemplate();
    if (entry == nullptr) return;
    // The template's source file name is proposed in the documents folder.
    const std::string target = AskSaveFile(entry->Info.SourceFile);
    if (target.empty()) return;
    // The copy takes the file's place only once it is whole: one that fails leaves the file
    // there as it was.
    if (const std::error_code error =
            CopyOverWhole(TemplatesDir + "Sources/" + entry->Info.SourceFile, target)) {
        // The message names the target and adds the system's error text.
        MessageDlg(sourceNotSaved_ + " " + target + "\n" + error.message(), TMsgDlgType::mtError,
                   mbOK, this);
        return;
    }
    OpenDocumentOrTell(target, this);
}

std::string TfReport::AskSaveFile(const std::string& name) {
    const QString proposed = ToQString(GetMyDocumentsFolder() + "/" + name);
    const std::string chosen = ToStdString(SavePicker()(this, proposed));
    if (chosen.empty()) return {};
    std::error_code error;
    // With symlink_status, a link counts as existing even when its target is gone, so it is asked
    // about too; a status that cannot be read counts as not existing.
    if (std::filesystem::exists(std::filesystem::symlink_status(chosen, error)) &&
        MessageDlg(ReplaceAllText(questionReplace_, "[File]", chosen),
                   TMsgDlgType::mtConfirmation, mbYes | mbNo, this) != mrYes)
        return {};
    return chosen;
}

void ShowReportWindow(QWidget* parent, int idObject, TReportDataSource source) {
    auto* window = new TfReport(parent, idObject, std::move(source));
    window->ExecModal();
}
