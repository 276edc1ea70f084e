// The algorithm editor's tables: the initial data with their sources and values, the variables
// with their descriptions, and the values of the initial data written into the text.
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "algorithms/U_fcalculation.h"
#include "algorithms/Ugetdata.h"
#include "algorithms/Uq519algtextformat.h"
#include "platform/Text.h"
#include "schema/SchemaNames.h"
#include "shell/DateField.h"
#include "shell/MessageDlg.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"

namespace {

// The height in pixels of each grid row; with the 1-pixel margins of RowButton it fits a 17-pixel
// button exactly, since 1 + 17 + 1 = 19.
constexpr int kRowHeight = 19;

// "I" or "V" and n with three digits.
std::string RowName(char kind, int n) {
    // The digits are padded to three with zeros: RowName('I', 7) gives "I007" and RowName('V',
    // 100) gives "V100" with no padding.
    std::string digits = std::to_string(n);
    return kind + std::string(3 - digits.size(), '0') + digits;
}

// A cell that the user cannot change, in the colours of its column.
QTableWidgetItem* FixedCell(const std::string& text, const QBrush& background,
                            std::uint32_t color) {
    auto* item = new QTableWidgetItem(ToQString(text));
    // Without ItemIsEditable, the cell can be selected but never opened for editing.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setBackground(background);
    // The colour holds red in its lowest byte, then green, then blue, so 0x0000FF gives pure red
    // and 0xFF0000 pure blue.
    item->setForeground(QColor(static_cast<int>(color & 0xFF),
                               static_cast<int>((color >> 8) & 0xFF),
                               static_cast<int>((color >> 16) & 0xFF)));
    return item;
}

QTableWidgetItem* PlainCell(bool editable) {
    auto* item = new QTableWidgetItem;
    item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                            : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// A row button of 20 x 17 pixels at the right edge of its cell, hidden until the mode shows it.
QPushButton* RowButton(QTableWidget& grid, int row, int column, const std::string& name,
                       const QIcon& glyph) {
    // The button sits in a holder widget because a cell widget fills the whole cell. The stretch
    // before the button pushes it to the right edge.
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->addStretch();
    auto* button = new QPushButton(cell);
    button->setObjectName(ToQString(name));
    button->setFixedSize(20, 17);
    button->setIcon(glyph);
    // The button takes no focus and is never the dialog's default, so a click leaves the focus
    // where it was and Enter does not press it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->hide();
    layout->addWidget(button);
    grid.setCellWidget(row, column, cell);
    return button;
}

void StyleGrid(QTableWidget& grid, const std::vector<int>& widths) {
    grid.verticalHeader()->hide();
    grid.verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid.horizontalHeader()->setHighlightSections(false);
    // Widths go to the first columns in order; any further column keeps its default width.
    for (size_t c = 0; c < widths.size(); ++c)
        grid.setColumnWidth(static_cast<int>(c), widths[c]);
}

}  // namespace

void TfCalculation::BuildGrids() {
    // The seven columns are: the row name, the value, the insert, edit and delete buttons, the
    // source path and the sub-source.
    StringGridIN = Named<QTableWidget>(this, "StringGridIN", kVariableCount, 7);
    StyleGrid(*StringGridIN, {35, 72, 21, 21, 21, 193, 129});
    // The source column takes the width that the others leave.
    StringGridIN->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    StringGridIN->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridIN->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridIN->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridVars = Named<QTableWidget>(this, "StringGridVars", kVariableCount, 3);
    StyleGrid(*StringGridVars, {35, 43, 230});
    StringGridVars->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    StringGridVars->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ApplyFieldRule(*StringGridVars, FieldRule(tbl::AlgVarDescr, fld::Descript));

    const QString data = ToQString(ShellServices().State().DataPath);
    const QIcon ok(data + QStringLiteral("ok01.bmp"));
    const QIcon edit(data + QStringLiteral("edit01.bmp"));
    const QIcon del(data + QStringLiteral("del01.bmp"));
    const QBrush face = palette().brush(QPalette::Button);
    const QBrush window = palette().brush(QPalette::Base);
    // Each initial-datum record is reset here. An IDObject of -1 marks a row that holds no datum;
    // ShowRowButtons, InDataValue and FetchTrialInputs all test for it.
    for (int n = 1; n <= kVariableCount; ++n) {
        const int row = n - 1;
        ExtData& d = inData_[static_cast<size_t>(row)];
        d = ExtData{};
        d.Name = RowName('I', n);
        d.N = n;
        d.IDObject = -1;
        d.ParentObject = 0;
        d.DataStr = "0";
        StringGridIN->setItem(row, 0, FixedCell(" " + d.Name, face, clMaroon));
        StringGridIN->setItem(row, 1, FixedCell("", window, clMaroon));
        for (const int column : {2, 3, 4, 5, 6}) StringGridIN->setItem(row, column, PlainCell(false));
        InsertIn[row] = RowButton(*StringGridIN, row, 2, "ins_" + d.Name, ok);
        EditIn[row] = RowButton(*StringGridIN, row, 3, "edit_" + d.Name, edit);
        DelIn[row] = RowButton(*StringGridIN, row, 4, "del_" + d.Name, del);
        // The handlers get n, numbered from 1, not the table row, because InData and the click
        // methods count from 1.
        connect(InsertIn[row], &QPushButton::clicked, this, [this, n] { BitBtnGridINInsertClick(n); });
        connect(EditIn[row], &QPushButton::clicked, this, [this, n] { BitBtnGridINEditClick(n); });
        connect(DelIn[row], &QPushButton::clicked, this, [this, n] { BitBtnGridINDelClick(n); });

        const std::string var = RowName('V', n);
        StringGridVars->setItem(row, 0, FixedCell(" " + var, face, clNavy));
        StringGridVars->setItem(row, 1, PlainCell(false));
        StringGridVars->setItem(row, 2, PlainCell(true));
        // The button's object name is the variable name, such as "V001". BitBtnGridVarsClick reads
        // it back to type "[V001()]".
        InsertVar[row] = RowButton(*StringGridVars, row, 1, var, ok);
        connect(InsertVar[row], &QPushButton::clicked, this, [this, n] { BitBtnGridVarsClick(n); });
    }
    // Changes made before shown_ is set, such as filling the grids, do not enable OK. Only the
    // description column counts.
    connect(StringGridVars, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (shown_ && item->column() == 2) EnableOK();
    });
    // Only the title grid's second column counts, and only while the grid is visible.
    connect(StringGridTitle, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (shown_ && item->column() == 1 && !StringGridTitle->isHidden()) EnableOK();
    });
}

void TfCalculation::ShowRowButtons() {
    for (int n = 1; n <= kVariableCount; ++n) {
        // Insert and delete appear only on rows that hold a datum. Edit and variable insert appear
        // on every row, but only in edit mode.
        const bool held = InData(n).IDObject != -1;
        InsertIn[n - 1]->setVisible(EditMode && held);
        DelIn[n - 1]->setVisible(EditMode && held);
        EditIn[n - 1]->setVisible(EditMode);
        InsertVar[n - 1]->setVisible(EditMode);
    }
}

std::string TfCalculation::SourcePath(int id) const {
    const std::string& separator = ShellServices().State().NamesSep;
    std::string path;
    ShellServices().Index().GetObjectPath(path, separator, id, ShellServices().BudgetPath());
    // A trailing separator is cut off: with the separator "/", "Budget/Item/" becomes
    // "Budget/Item". The emptiness test skips a zero-length cut.
    if (!separator.empty() && path.ends_with(separator)) path.resize(path.size() - separator.size());
    return path;
}

std::string TfCalculation::Shortened(const std::string& text, int column) const {
    const QFontMetrics metrics(StringGridIN->font());
    // Nine pixels of the column are kept as margin. ShortenPath keeps asking whether a candidate
    // fits within the rest.
    const int width = StringGridIN->columnWidth(column) - 9;
    return ShortenPath(text, ShellServices().State().NamesSep, [&](const std::string& candidate) {
        return metrics.horizontalAdvance(ToQString(candidate)) <= width;
    });
}

void TfCalculation::ShowSource(int row) {
    const ExtData& d = InData(row);
    // The full path and sub-source text stay in the tooltips, because the cells may show shortened
    // forms.
    StringGridIN->item(row - 1, 1)->setText(ToQString(d.DataStr));
    const std::string path = SourcePath(d.IDObject);
    StringGridIN->item(row - 1, 5)->setText(ToQString(Shortened(path, 5)));
    StringGridIN->item(row - 1, 5)->setToolTip(ToQString(path));
    std::string part;
    // Only pay and calendar sources have a sub-source description; for any other type, column 6 is
    // emptied.
    if (d.TypeObject == kSourcePay)
        part = DescribeSubSource(d.SubSource, d.Param1, d.Param2);
    else if (d.TypeObject == kSourceCalendar)
        part = DescribeSubDate(d.SubSource, d.Param1, d.Param2);
    StringGridIN->item(row - 1, 6)->setText(ToQString(Shortened(part, 6)));
    StringGridIN->item(row - 1, 6)->setToolTip(ToQString(part));
}

void TfCalculation::SetInDataRow(int row, const ExtData& d) {
    // Rows outside 1..kVariableCount are ignored, so the record and the grid are left unchanged.
    if (row < 1 || row > kVariableCount) return;
    ExtData& record = InData(row);
    record = d;
    // The row's name is the one its references use, whatever was stored.
    record.Name = RowName('I', row);
    record.N = row;
    ShowSource(row);
}

std::string TfCalculation::InDataValue(int row) const {
    const ExtData& d = inData_[static_cast<size_t>(row - 1)];
    // A row without a datum gives an empty text, even though its DataStr holds "0".
    return d.IDObject != -1 ? d.DataStr : std::string();
}

void TfCalculation::ApplyChanges(int base, const std::string& text, const TTextChanges& changes) {
    if (changes.empty()) return;
    QTextDocument& document = *RichEditAlg_->document();
    const QTextCursor saved = RichEditAlg_->textCursor();
    const int caret = saved.position();
    int shift = 0;  // how far the changes before the caret moved it
    {
        // ChangeTracking is off while the changes are written, so its handling does not treat them
        // as typing. It is then restored to its earlier value, not forced on.
        const bool tracking = ChangeTracking;
        ChangeTracking = false;
        QTextCursor cursor(&document);
        // The edit block makes all the replacements a single undo step.
        cursor.beginEditBlock();
        // From the last to the first, so that the positions before each change stay valid.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
            const std::string_view all(text);
            // Byte positions become edit positions by counting UTF-16 units in the byte prefix.
            // For "é=[I001(5)]", '[' is byte 4, and the prefix "é=" is 3 bytes but 2 units, so
            // from = base + 2.
            const int from = base + Utf16Units(all.substr(0, static_cast<size_t>(it->Start - 1)));
            const int length = Utf16Units(all.substr(static_cast<size_t>(it->Start - 1),
                                                     static_cast<size_t>(it->Length)));
            const QString value = ToQString(it->Text);
            cursor.setPosition(from);
            cursor.setPosition(from + length, QTextCursor::KeepAnchor);
            cursor.insertText(value);
            // Only a change that ends at or before the caret moves it. Replacing "5" by "12.5"
            // before the caret gives a shift of 4 - 1 = 3.
            if (from + length <= caret) shift += static_cast<int>(value.size()) - length;
        }
        cursor.endEditBlock();
        ChangeTracking = tracking;
    }
    QTextCursor restored(&document);
    // The caret is clamped to characterCount() - 1, the last valid position, because the document
    // ends with a paragraph separator.
    restored.setPosition(std::min(caret + shift, document.characterCount() - 1));
    RichEditAlg_->setTextCursor(restored);
}

void TfCalculation::ShowInDataValues(int n) {
    const std::string text = ToStdString(RichEditAlg_->toPlainText());
    // Numbers outside 1..kVariableCount get an empty value, and so do rows without a datum.
    ApplyChanges(0, text, ReferenceValueChanges(text, 'I', n, [this](int number) {
                     return number >= 1 && number <= kVariableCount ? InDataValue(number)
                                                                    : std::string();
                 }));
}

std::string TfCalculation::BeginFetch() {
    ResetGlobalErrors();
    // The caller's record supplies the parent object and name when it is set; otherwise the form's
    // own fields do.
    ErrWatch().NameObject = ShellServices().Index().GetObjectName(
        Algorithm != nullptr ? Algorithm->IDParent : AlgIDParent, ShellServices().BudgetPath());
    return Algorithm != nullptr ? Algorithm->Name : AlgName;
}

void TfCalculation::FetchTrialInputs(TDateTime date) {
    const std::string algName = BeginFetch();
    for (int n = 1; n <= kVariableCount; ++n) {
        ExtData& d = InData(n);
        if (d.IDObject == -1) continue;
        d.Date = date;
        // The flag is cleared for each datum, so one failure does not mark the data that follow it
        // as failed too.
        ErrWatch().HasErrors = false;
        GetExtDataValue(d, algName);
        if (ErrWatch().HasErrors) {
            // The datum stays part of the algorithm with the value 0; the error says why.
            d.DataStr = "0";
            AddGlobalError(algName, Error01{algName, 0, kErrDatumNotObtained, d.Name});
        }
        StringGridIN->item(n - 1, 1)->setText(ToQString(d.DataStr));
    }
    // Because of those per-datum resets, the flag is set again here if any error was collected at
    // all.
    if (!ErrWatch().Errors.empty()) ErrWatch().HasErrors = true;
    ReportGlobalErrors();
}

void TfCalculation::DateTimePDateCalcCloseUp() {
    const TDateTime date = FromQDate(DateTimePDateCalc->date());
    // A close-up on the same date fetches nothing again. fetchedDate_ starts at -1, so the first
    // close-up fetches.
    if (date == fetchedDate_) return;
    fetchedDate_ = date;
    FetchTrialInputs(date);
    ShowInDataValues(0);
}

void TfCalculation::BitBtnGridINInsertClick(int row) {
    StringGridIN->setCurrentCell(row - 1, 0);
    const ExtData& d = InData(row);
    // A datum I003 whose value is 5 is typed as "[I003(5)]", with operand spacing.
    TypeToken("[" + d.Name + "(" + d.DataStr + ")]", kOperandSpacing);
}

void TfCalculation::BitBtnGridVarsClick(int row) {
    StringGridVars->setCurrentCell(row - 1, 0);
    TypeToken("[" + InsertVar[row - 1]->objectName().toStdString() + "()]", kOperandSpacing);
}

void TfCalculation::BitBtnGridINEditClick(int row) {
    StringGridIN->setCurrentCell(row - 1, 0);
    ExtData& d = InData(row);
    const ExtData before = d;
    // The number of the object being edited is excluded, so a datum cannot take that object as its
    // source.
    host_.ChooseSource(d, ShellServices().State().IDObject);
    // A row that is still empty after the chooser, for example after Exit on an unused row, is
    // left as it is.
    if (d.IDObject == -1) return;
    d.Date = FromQDate(DateTimePDateCalc->date());
    // The value is fetched for the date now in the date field, which may differ from fetchedDate_.
    GetExtDataValue(d, BeginFetch());
    ReportGlobalErrors();
    if (ErrWatch().HasErrors) {
        // The choice is not taken: the datum is what it was before the chooser opened.
        d = before;
        return;
    }
    ShowSource(row);
    ShowRowButtons();
    ShowInDataValues(row);
    // OK is enabled only when a new source was taken and its value fetched without error.
    BitBtnOK->setEnabled(true);
}

void TfCalculation::BitBtnGridINDelClick(int row) {
    StringGridIN->setCurrentCell(row - 1, 0);
    ExtData& d = InData(row);
    const TLangFile texts(ShellServices().LangPath() + "Calculation.lng");
    const std::string question =
        texts.Read("Calculation", "QuestionStrDelIn", "Do you want to remove initial given") + " " +
        d.Name + " ?";
    // Both No and Cancel leave the datum in place.
    if (MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel, this) != mrYes)
        return;
    std::vector<std::string> lines;
    for (QTextBlock block = RichEditAlg_->document()->begin(); block.isValid(); block = block.next())
        lines.push_back(ToStdString(block.text()));
    // A datum still named in the text is kept, and the user gets an error, so the text has no
    // reference to a freed row.
    if (IsInitialDatumUsed(d.Name, lines)) {
        MessageDlg(texts.Read("Calculation", "WInExistsInText1", "") + "\n" +
                       texts.Read("Calculation", "WInExistsInText2", "") + "\n" +
                       texts.Read("Calculation", "WInExistsInText3", ""),
                   TMsgDlgType::mtError, mbOK, this);
        return;
    }
    // Freeing the row returns it to the state BuildGrids gives it: IDObject -1 and value "0". Its
    // value, source and sub-source cells are emptied.
    d.IDObject = -1;
    d.DataStr = "0";
    for (const int column : {1, 5, 6}) StringGridIN->item(row - 1, column)->setText({});
    ShowRowButtons();
    BitBtnOK->setEnabled(true);
}
