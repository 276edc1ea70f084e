// The language dialog: the language modules installed in the data folder, and the choice of
// the one the program uses from its next start.
#include "shell/U_flanguage.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/IniFile.h"
#include "platform/Text.h"
#include "shell/FrameWidgets.h"
#include "shell/MessageDlg.h"
#include "shell/U_formmain.h"
#include "shell/Ulanguage.h"
#include "shell/Ulanguage_widgets.h"

namespace {

// The help button's topic. Column 6 holds each row's folder. The widths go one to each of the
// seven columns and serve as minimums when FormShow widens a column to fit its texts.
constexpr int kHelpTopic = 7400;
constexpr int kFolderColumn = 6;
constexpr int kColumnWidths[] = {28, 131, 95, 128, 197, 183, 2};

}  // namespace

// The menu creates this dialog with new and runs exec on it, so WA_DeleteOnClose frees it when it
// closes. The grid starts with one row, and FormShow fills it.
TfLanguage::TfLanguage(TfMain& main) : TDialogBase("TfLanguage", &main, Qt::Tool), main_(main) {
    setAttribute(Qt::WA_DeleteOnClose);
    LabelHeader = NewHeaderLabel(this);
    NewHelpButton(kHelpTopic);
    StringGridLang = Named<QTableWidget>(this, "StringGridLang", 1, 7);
    StringGridLang->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridLang->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridLang->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridLang->verticalHeader()->hide();
    StringGridLang->setWordWrap(false);
    StringGridLang->horizontalHeader()->setStretchLastSection(false);
    for (int column = 0; column < 7; ++column)
        StringGridLang->setColumnWidth(column, kColumnWidths[column]);
    // The folder's column only keeps the folder of each row.
    StringGridLang->setColumnHidden(kFolderColumn, true);
    StringGridLang->setMinimumSize(790, 200);
    connect(StringGridLang, &QTableWidget::itemSelectionChanged, this,
            &TfLanguage::StringGridLangSelectCell);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(NewHeaderRow(*LabelHeader, *ButtonHelp));
    layout->addWidget(StringGridLang);
    layout->addLayout(NewFooter(TFooter::OKExit, TFooterDefaults::Empty));
}

// Returns an empty string for a row that has no folder cell, such as the blank row that FormShow
// adds after the last module.
std::string TfLanguage::FolderOfRow(int row) const {
    const QTableWidgetItem* item = StringGridLang->item(row, kFolderColumn);
    return item != nullptr ? ToStdString(item->text()) : std::string();
}

void TfLanguage::FormShow() {
    ImageLogo->setPixmap(QPixmap::fromImage(main_.LogoBitmap));
    // The first and last headers stay blank. Columns 1 to 5 take the texts GridCol1 to GridCol5,
    // each preceded by three spaces.
    const TLangFile texts = ReadTexts("Language.lng", "Language");
    QStringList headers{QString()};
    for (const char* key : {"GridCol1", "GridCol2", "GridCol3", "GridCol4", "GridCol5"})
        headers << ToQString("   " + texts.Read("Language", key, ""));
    headers << QString();
    StringGridLang->setHorizontalHeaderLabels(headers);
    applyText_ = texts.Read("Language", "Apply", "");

    const TMainState& state = main_.State();
    const std::vector<TLanguageModule> modules = ListLanguageModules(state.DataPath);
    StringGridLang->clearContents();
    // One row more than there are modules. The last row stays empty and has no folder, so
    // selecting it disables OK.
    StringGridLang->setRowCount(static_cast<int>(modules.size()) + 1);
    int selected = 0;
    for (int row = 0; row < static_cast<int>(modules.size()); ++row) {
        const TLanguageModule& module = modules[row];
        const std::string cells[] = {
            std::to_string(row + 1), module.Name,       module.Lang,  module.Author,
            module.AuthorMail,       module.AuthorSite, module.Folder};
        for (int column = 0; column < 7; ++column)
            StringGridLang->setItem(row, column, new QTableWidgetItem(ToQString(cells[column])));
        // A row counts as current when DataPath + Folder + "/" equals LangPath: for example, "/d/"
        // + "LangEN" + "/" matches "/d/LangEN/". If no row matches, row 0 is selected.
        if (state.DataPath + module.Folder + "/" == state.LangPath) selected = row;
    }
    // A column narrower than its texts widens to show them whole.
    for (int column = 1; column < kFolderColumn; ++column)
        WidenColumnToTexts(*StringGridLang, column, kColumnWidths[column]);
    StringGridLang->selectRow(selected);
    // Called directly so that the OK button's state is set for the first selection, whatever
    // signals selectRow sent.
    StringGridLangSelectCell();
}

void TfLanguage::StringGridLangSelectCell() {
    const QModelIndexList rows = StringGridLang->selectionModel()->selectedRows();
    const std::string folder = rows.isEmpty() ? std::string() : FolderOfRow(rows.first().row());
    const TMainState& state = main_.State();
    // OK is enabled only for a row with a folder that is not the language already in use.
    BitBtnOK->setEnabled(!folder.empty() && state.DataPath + folder + "/" != state.LangPath);
}

void TfLanguage::accept() {
    const QModelIndexList rows = StringGridLang->selectionModel()->selectedRows();
    // Writes nothing unless the button's rule holds, so the empty row and the current language
    // never reach vemly.ini.
    if (rows.isEmpty() || !BitBtnOK->isEnabled()) return;
    try {
        TIniFile(main_.State().DataPath + "vemly.ini")
            .WriteString("Common", "VLLang", FolderOfRow(rows.first().row()));
    } catch (const std::exception& error) {
        // If the write fails, the error is shown and the dialog stays open.
        MessageDlg(error.what(), TMsgDlgType::mtError, mbOK, this);
        return;
    }
    // applyText_ is the text that FormShow read. After this box, the dialog closes.
    MessageDlg(applyText_, TMsgDlgType::mtInformation, mbYes, this);
    TDialogBase::accept();
}
