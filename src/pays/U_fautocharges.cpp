// The auto-charge list dialog: a pay's automatic charges in a grid, changed in memory in an edit
// mode and applied as one journal transaction.
#include "pays/U_fautocharges.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "pays/U_fautochargechange.h"
#include "platform/EventLoop.h"
#include "platform/Text.h"
#include "shell/FrameWidgets.h"
#include "shell/MessageDlg.h"
#include "shell/ObjectIndex.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage_widgets.h"

namespace {

constexpr int kHelpTopic = 2510;
const char kFile[] = "AutoCharges.lng";
const char kSection[] = "AutoCharges";
constexpr int kViewLeft = 3;   // the grid's left edge in view mode
constexpr int kEditLeft = 32;  // in edit mode, uncovering the row buttons
constexpr int kRowHeight = 19;
// Pixel widths of the seven columns, in the order of kHeaderKeys: number, name, activity, begin
// date, end date, value and schedule. The name column's width is only a start, since
// SetNameColumnWidth recomputes it from the others.
const int kColumnWidths[7] = {29, 278, 71, 83, 86, 79, 281};
constexpr int kValueColumn = 5;
// Language keys of the column titles. Column 0, the row number, has no key, and FormShow leaves
// its title empty.
const char* const kHeaderKeys[7] = {"", "FieldName", "FieldActivity", "FieldDateBegin",
                                    "FieldDateEnd", "FieldValue", "FieldSchedule"};

}  // namespace

// Qt::WA_DeleteOnClose makes the dialog free itself once it closes, so openers such as
// EditAutoCharges create it with new and never delete it.
TfAutoCharges::TfAutoCharges(QWidget* parent) : TDialogBase("TfAutoCharges", parent, Qt::Tool) {
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
}

void TfAutoCharges::BuildControls() {
    resize(828, 442);
    setSizeGripEnabled(true);
    QLabel* header = NewHeaderLabel(this);
    LabelFor = Named<QLabel>(this, "LabelFor");
    SetTextKey(*LabelFor, "");
    NewHelpButton(kHelpTopic);

    PanelGrid = Named<QWidget>(this, "PanelGrid");
    BitBtnEditRow = Named<QPushButton>(PanelGrid, "BitBtnEditRow");
    BitBtnDelRow = Named<QPushButton>(PanelGrid, "BitBtnDelRow");
    SetHintKey(*BitBtnEditRow, "EditRowH");
    SetHintKey(*BitBtnDelRow, "DelRowH");
    // The icons pair with the loop below by position: the first goes to BitBtnEditRow, the second
    // to BitBtnDelRow.
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_FileDialogDetailedView,
                                               QStyle::SP_DialogDiscardButton};
    int at = 0;
    for (QPushButton* button : {BitBtnEditRow, BitBtnDelRow}) {
        SetTextKey(*button, "");
        button->setIcon(style()->standardIcon(pictures[at++]));
        button->setIconSize(QSize(8, 8));
        // Each button is 9 pixels high, so the two stacked buttons fit within one 19-pixel row,
        // since PlaceRowButtons puts the second 10 pixels below the first.
        button->setFixedSize(24, 9);
        button->setFocusPolicy(Qt::NoFocus);
        // Both stay hidden until edit mode places them beside the current row.
        button->hide();
    }
    // The grid starts with one row of seven columns. It always keeps at least one row, because
    // ClearGrid sets one and ShowCharges sets at least one.
    StringGridItems = Named<QTableWidget>(PanelGrid, "StringGridItems", 1, 7);
    StringGridItems->verticalHeader()->hide();
    StringGridItems->verticalHeader()->setDefaultSectionSize(kRowHeight);
    StringGridItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridItems->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place; changes go through the editor dialog, the row buttons and
    // Clear.
    StringGridItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridItems->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int column = 0; column < 7; ++column)
        StringGridItems->setColumnWidth(column, kColumnWidths[column]);
    // The grid is kept above its strip's other children, so at kViewLeft it covers the row buttons
    // at x 4. Only the slide to kEditLeft uncovers them.
    StringGridItems->raise();

    RichEditDetail = Named<QTextEdit>(this, "RichEditDetail");
    RichEditDetail->setReadOnly(true);
    RichEditDetail->setFixedHeight(96);
    MemoDescript = Named<QPlainTextEdit>(this, "MemoDescript");
    MemoDescript->setReadOnly(true);
    MemoDescript->setStyleSheet(QStringLiteral("background: palette(button); color: #505050"));
    MemoDescript->setFixedWidth(150);

    BitBtnEdit = Named<QPushButton>(this, "BitBtnEdit", QStringLiteral("Edit"));
    BitBtnApply = Named<QPushButton>(this, "BitBtnApply", QStringLiteral("Apply"));
    BitBtnCansel = Named<QPushButton>(this, "BitBtnCansel", QStringLiteral("Cansel"));
    BtnExit = Named<QPushButton>(this, "BtnExit", QStringLiteral("Exit"));
    BitBtnAdd = Named<QPushButton>(this, "BitBtnAdd", QStringLiteral("Add"));
    BitBtnClear = Named<QPushButton>(this, "BitBtnClear", QStringLiteral("Clear"));
    SetTextKey(*BitBtnEdit, "BtnEdit");
    SetTextKey(*BitBtnApply, "BtnApply");
    SetTextKey(*BitBtnCansel, "BtnCansel");
    SetTextKey(*BitBtnAdd, "BtnAdd");
    SetTextKey(*BitBtnClear, "BtnClear");
    ImageLogo = Named<QLabel>(this, "ImageLogo");
    SetTextKey(*ImageLogo, "");

    PMenuCharges = new QMenu(this);
    PMenuCharges->setObjectName(QStringLiteral("PMenuCharges"));
    AddCharge = PMenuCharges->addAction(QString());
    EditCharge = PMenuCharges->addAction(QString());
    DelCharge = PMenuCharges->addAction(QString());
    Timer1 = new QTimer(this);
    // The filter lets eventFilter re-place the grid whenever the strip is resized.
    PanelGrid->installEventFilter(this);

    auto* grid = new QVBoxLayout;
    grid->addWidget(PanelGrid, 1);
    grid->addWidget(RichEditDetail);
    auto* body = new QHBoxLayout;
    body->addLayout(grid, 1);
    body->addWidget(MemoDescript);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button :
         {BitBtnEdit, BitBtnApply, BitBtnCansel, BtnExit, BitBtnAdd, BitBtnClear})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(ImageLogo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(NewHeaderRow(*header, *ButtonHelp));
    layout->addWidget(LabelFor);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // The dialog starts in view mode, where only Edit and Exit can be used.
    for (QPushButton* button : {BitBtnApply, BitBtnCansel, BitBtnAdd, BitBtnClear})
        button->setEnabled(false);
    connect(BitBtnEdit, &QPushButton::clicked, this, &TfAutoCharges::BitBtnEditClick);
    connect(BitBtnApply, &QPushButton::clicked, this, &TfAutoCharges::BitBtnApplyClick);
    connect(BitBtnCansel, &QPushButton::clicked, this, &TfAutoCharges::BitBtnCanselClick);
    connect(BtnExit, &QPushButton::clicked, this, &TfAutoCharges::BtnExitClick);
    connect(BitBtnAdd, &QPushButton::clicked, this, &TfAutoCharges::BitBtnAddClick);
    connect(BitBtnClear, &QPushButton::clicked, this, &TfAutoCharges::BitBtnClearClick);
    connect(BitBtnEditRow, &QPushButton::clicked, this, &TfAutoCharges::BitBtnEditRowClick);
    connect(BitBtnDelRow, &QPushButton::clicked, this, &TfAutoCharges::BitBtnDelRowClick);
    // The popup's actions call the buttons' click, so they run the same handlers as the buttons.
    connect(AddCharge, &QAction::triggered, BitBtnAdd, &QPushButton::click);
    connect(EditCharge, &QAction::triggered, BitBtnEditRow, &QPushButton::click);
    connect(DelCharge, &QAction::triggered, BitBtnDelRow, &QPushButton::click);
    connect(StringGridItems, &QTableWidget::cellClicked, this,
            &TfAutoCharges::StringGridItemsClick);
    // A new current cell moves the row buttons along in edit mode and refreshes the detail text.
    connect(StringGridItems, &QTableWidget::currentCellChanged, this, [this] {
        if (EditMode) PlaceRowButtons(Row());
        StringGridItemsClick();
    });
    // Scrolling moves rows within the viewport, so in edit mode the buttons follow the current row
    // or are hidden.
    connect(StringGridItems->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (EditMode) PlaceRowButtons(Row());
    });
    // The items are enabled for the current state before the menu pops up. `at` is in viewport
    // coordinates, so it is mapped from the viewport.
    connect(StringGridItems, &QTableWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                PMenuChargesPopup();
                PMenuCharges->popup(StringGridItems->viewport()->mapToGlobal(at));
            });
    connect(Timer1, &QTimer::timeout, this, &TfAutoCharges::Timer1Timer);
}

void TfAutoCharges::FormShow() {
    const TLangFile texts = ReadTexts(kFile, kSection);
    // The path is kept so that Ask can reopen the language file for each question.
    texts_ = ShellServices().LangPath() + kFile;
    const auto text = [&](const char* key) { return texts.Read(kSection, key, ""); };
    StrErrorCalc = text("StrErrorCalc");
    StrActive = text("StrActive");
    StrPassive = text("StrPassive");
    StrTimeUnlimited = text("StrTimeUnlimited");
    StrDescript = text("StrDescript");
    StrAlgorithm = text("StrAlgorithm");
    StrTimeTable = text("StrTimeTable");
    QStringList titles;
    for (int column = 0; column < 7; ++column) {
        header_[column] = column == 0 ? QString() : ToQString(text(kHeaderKeys[column]));
        titles << header_[column];
    }
    StringGridItems->setHorizontalHeaderLabels(titles);
    AddCharge->setText(ToQString(text("PMenu0")));
    EditCharge->setText(ToQString(text("PMenu1")));
    DelCharge->setText(ToQString(text("PMenu2")));
    const TShellServices& shell = ShellServices();
    // The caption names the pay by IDPay, which the opener must set before the dialog is shown.
    LabelFor->setText(ToQString(text("LabelFor") + " '" +
                                shell.Index().GetObjectName(IDPay, shell.BudgetPath()) + "'"));
    LoadDescription(shell.LangPath() + "AutoChargesTxt01.lng", *MemoDescript);

    // The dialog opens with the grid at its view-mode edge.
    PlaceGrid(kViewLeft);
    LoadCharges(IDPay);
    ShowCharges();
    // Tomorrow is later than any day a change sets, so each std::min in the delete handlers can
    // only lower it.
    FirstChangedDate = Today() + 1;
    SetRow(1);
    StringGridItemsClick();
}

int TfAutoCharges::Row() const {
    // currentRow() is -1 when no row is current, which gives 0 here.
    return StringGridItems->currentRow() + 1;
}

void TfAutoCharges::SetRow(int row) {
    // The row is clamped to the rows there are: with 3 rows, SetRow(5) selects row 3 (index 2).
    // Column 1, the name, becomes the current cell.
    StringGridItems->setCurrentCell(std::clamp(row, 1, StringGridItems->rowCount()) - 1, 1);
}

int TfAutoCharges::GridLeft() const {
    return StringGridItems->x();
}

int TfAutoCharges::LoadCharges(int idPay) {
    const int loaded = ::LoadCharges(idPay, Charges);
    // On a negative count, LoadedCount keeps its previous value.
    if (loaded < 0) return -1;
    LoadedCount = loaded;
    return 0;
}

void TfAutoCharges::ClearGrid() {
    // ClearGrid leaves one row with an empty item in every cell. The empty name in row 0 is what
    // PlaceRowButtons and PMenuChargesPopup test to recognise an empty list.
    RowKinds.clear();
    StringGridItems->setRowCount(1);
    for (int column = 0; column < 7; ++column)
        StringGridItems->setItem(0, column, new QTableWidgetItem);
    RichEditDetail->clear();
}

void TfAutoCharges::ShowCharges() {
    // The list is sorted before the rows are built, so the grid shows it in sorted order.
    SortCharges(Charges);
    ClearGrid();
    const std::string data = ShellServices().State().DataPath;
    const QIcon valid(ToQString(data + "formula01.bmp"));
    const QIcon invalid(ToQString(data + "formula01inv.bmp"));
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    StringGridItems->setRowCount(std::max(1, ShownCount(Charges)));
    int row = 0;
    for (const AutoChargeInfo& charge : Charges) {
        // A charge that is not shown gets neither a row nor a RowKinds letter, so row numbers
        // count only shown charges.
        if (!charge.IsShown()) continue;
        QString cells[7];
        cells[0] = QString::number(row + 1);
        cells[1] = ToQString(charge.Name);
        cells[2] = ToQString(charge.Active ? StrActive : StrPassive);
        cells[3] = ToQString(DateToStr(charge.DateBegin));
        // An unrestricted charge shows StrTimeUnlimited instead of an end date.
        cells[4] = ToQString(charge.Restricted ? DateToStr(charge.DateEnd) : StrTimeUnlimited);
        char kind = 'C';
        // Algorithm charges ('A') show no value text when valid, only the icon, and the bracketed
        // error text when invalid. Every other charge shows its constant value.
        if (charge.ItemType == 'A') {
            kind = charge.Algorithm.Valid ? 'V' : 'I';
            if (kind == 'I') cells[5] = ToQString("[" + StrErrorCalc + "]");
        } else {
            cells[5] = ToQString(charge.ConstValue);
        }
        RowKinds += kind;
        cells[6] = ToQString(DescribeSchedule(charge.Schedule));
        // A passive row is recognised by its activity text, and every column after the number is
        // drawn in the disabled text colour.
        const bool passive = cells[2] == ToQString(StrPassive);
        for (int column = 0; column < 7; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            if (passive && column > 0) item->setForeground(grey);
            // Only algorithm rows get an icon: the valid one for 'V', the invalid one for 'I'.
            if (column == 5 && kind != 'C') item->setIcon(kind == 'V' ? valid : invalid);
            StringGridItems->setItem(row, column, item);
        }
        ++row;
    }
    // The value column widens to show long amounts whole; the name column gives up the room.
    WidenColumnToTexts(*StringGridItems, kValueColumn, kColumnWidths[kValueColumn]);
    SetNameColumnWidth();
}

AutoChargeInfo TfAutoCharges::GetVisibleItem(int n) const {
    const int index = ShownIndex(Charges, n);
    // A negative index, meaning no shown charge has number n, yields a default charge that is
    // marked active.
    if (index >= 0) return Charges[static_cast<size_t>(index)];
    AutoChargeInfo empty;
    empty.Active = true;
    return empty;
}

void TfAutoCharges::StringGridItemsClick() {
    const int row = Row();
    // With no current row, the detail keeps its text.
    if (row < 1) return;
    const auto cell = [&](int column) {
        const QTableWidgetItem* item = StringGridItems->item(row - 1, column);
        return item ? item->text() : QString();
    };
    // An activity cell of fewer than two characters, as in the empty row of an empty list, leaves
    // the detail as it is.
    if (cell(2).size() < 2) return;
    const AutoChargeInfo charge = GetVisibleItem(row);
    QStringList lines;
    lines << header_[1] + QStringLiteral(": ") + cell(1);
    lines << ToQString(StrDescript + ": " + charge.Descript);
    for (int column = 2; column <= 4; ++column)
        lines << header_[column] + QStringLiteral(": ") + cell(column);
    // A constant charge shows the value cell. An algorithm charge names its algorithm instead.
    if (charge.ItemType == 'C')
        lines << header_[5] + QStringLiteral(": ") + cell(5);
    else
        lines << header_[5] + ToQString(": " + StrAlgorithm + " '" + charge.Algorithm.Name + "'");
    lines << ToQString(StrTimeTable + ": ") + cell(6);
    RichEditDetail->setPlainText(lines.join(u'\n'));
}

void TfAutoCharges::PlaceRowButtons(int row) {
    const auto hide = [this] {
        BitBtnEditRow->hide();
        BitBtnDelRow->hide();
    };
    const QTableWidgetItem* first = StringGridItems->item(0, 1);
    // With an empty list or a row outside the grid, the buttons are hidden.
    if (!first || first->text().isEmpty() || row < 1 || row > StringGridItems->rowCount())
        return hide();
    const int top = StringGridItems->rowViewportPosition(row - 1);
    // A row that is even partly out of view hides the buttons. For example, a row top of 200 in a
    // viewport 210 high fails, because 200 + 19 > 210.
    if (top < 0 || top + kRowHeight > StringGridItems->viewport()->height()) return hide();
    // This converts the row top from viewport to strip coordinates: the grid's y, plus the
    // viewport's offset inside the grid (below the header), plus the row's top.
    const int y = StringGridItems->y() + StringGridItems->viewport()->y() + top;
    // x 4 lies in the 32-pixel gap that edit mode opens to the left of the grid.
    BitBtnEditRow->move(4, y);
    BitBtnDelRow->move(4, y + 10);
    BitBtnEditRow->show();
    BitBtnDelRow->show();
}

void TfAutoCharges::PlaceGrid(int left) {
    // The grid is as wide as the strip minus its left edge. For example, a strip 800 wide with
    // left 32 gives 768, and the width never goes below 0.
    StringGridItems->setGeometry(left, 0, std::max(0, PanelGrid->width() - left),
                                 PanelGrid->height());
    SetNameColumnWidth();
}

void TfAutoCharges::SetNameColumnWidth() {
    int others = 0;
    for (const int column : {0, 2, 3, 4, 5}) others += StringGridItems->columnWidth(column);
    // The name column takes the viewport width left after columns 0 and 2 to 5, less 7, with at
    // least 60. For example, a viewport of 790 with the start widths 29+71+83+86+79 = 348 gives
    // 790-348-7 = 435.
    StringGridItems->setColumnWidth(
        1, std::max(60, StringGridItems->viewport()->width() - others - 7));
}

bool TfAutoCharges::eventFilter(QObject* watched, QEvent* event) {
    // GridLeft keeps whatever edge the slide has reached.
    if (watched == PanelGrid && event->type() == QEvent::Resize) PlaceGrid(GridLeft());
    return TDialogBase::eventFilter(watched, event);
}

void TfAutoCharges::StartSlide(char direction) {
    SlideDirection = direction;
    // The timer repeats every SlideInterval ms until Timer1Timer stops it.
    Timer1->start(SlideInterval);
}

void TfAutoCharges::Timer1Timer() {
    if (SlideDirection == 'e') {
        // Direction 'e' moves right by SlideStep up to kEditLeft. From 3 with step 2, it takes 15
        // ticks (3+2×14 = 31, then min(33, 32) = 32), about 150 ms at 10 ms.
        const int x = std::min(GridLeft() + SlideStep, kEditLeft);
        PlaceGrid(x);
        if (x >= kEditLeft) Timer1->stop();
        // The buttons are placed on every step, so the moving grid uncovers them as it goes.
        PlaceRowButtons(Row());
        return;
    }
    // Any other direction ('c' here) slides left down to kViewLeft, stopping the timer once it is
    // reached.
    const int x = std::max(GridLeft() - SlideStep, kViewLeft);
    PlaceGrid(x);
    if (x > kViewLeft) return;
    Timer1->stop();
    // Only Apply sets CloseAfterSlide, so the slide that Cansel starts leaves the dialog open.
    if (CloseAfterSlide) accept();
}

int TfAutoCharges::Ask(const char* key, const std::string& tail) {
    const TLangFile texts(texts_);
    // The question's text comes from the language file, and the tail follows it after a space.
    // Callers go on only on mrYes; No and Cancel both keep things as they are.
    return MessageDlg(texts.Read(kSection, key, "") + " " + tail, TMsgDlgType::mtConfirmation,
                      mbYes | mbNo | mbCancel, this);
}

void TfAutoCharges::BitBtnEditClick() {
    // EditEntered is never reset, so later Cansel and Exit clicks with pending changes keep
    // asking.
    EditEntered = true;
    EditMode = true;
    BitBtnEdit->setEnabled(false);
    // Apply stays disabled until an editor's OK, a deletion or Clear.
    BitBtnApply->setEnabled(false);
    for (QPushButton* button : {BitBtnCansel, BitBtnAdd, BitBtnClear}) button->setEnabled(true);
    StartSlide('e');
}

void TfAutoCharges::OpenEditor(char mode) {
    // The editor is built on this dialog and given the mode ('A' from Add, 'E' from the row
    // button) and the pay.
    auto* editor = new TfAutoChargeChange(*this);
    editor->Mode = mode;
    editor->IDPay = IDPay;
    // Only the editor's OK changes the list: left any other way, there is nothing to apply or
    // to drop.
    if (editor->ExecModal() == QDialog::Accepted) BitBtnApply->setEnabled(true);
    // The detail is refreshed for the current row after the editor closes, however it was left.
    StringGridItemsClick();
}

void TfAutoCharges::BitBtnAddClick() {
    OpenEditor('A');
}

void TfAutoCharges::BitBtnEditRowClick() {
    // The editor opens only when the current row names a shown charge.
    if (ShownIndex(Charges, Row()) >= 0) OpenEditor('E');
}

void TfAutoCharges::BitBtnDelRowClick() {
    const int row = Row();
    const QTableWidgetItem* name = StringGridItems->item(row - 1, 1);
    // The question ends with the row's name quoted on a new line, or empty quotes when the cell
    // has no item.
    const std::string tail = "\n'" + (name ? ToStdString(name->text()) : std::string()) + "' ?";
    if (Ask("StrQuestionDel", tail) != mrYes) return;
    // The row names a shown charge only up to the number of shown charges.
    if (row >= 1 && row <= ShownCount(Charges)) {
        AutoChargeInfo& charge = Charges[static_cast<size_t>(ShownIndex(Charges, row))];
        // The charge is marked with state 'd' and stays in Charges. FirstChangedDate drops to its
        // begin day without the time, so a begin of 45000.6 counts as 45000.
        charge.State = 'd';
        FirstChangedDate = std::min(FirstChangedDate, std::trunc(charge.DateBegin));
    }
    ShowCharges();
    // SetRow clamps the row to the rows the rebuilt grid has.
    SetRow(row);
    StringGridItemsClick();
    BitBtnApply->setEnabled(true);
}

void TfAutoCharges::BitBtnClearClick() {
    if (Ask("StrQuestionClear") != mrYes) return;
    // Every charge is marked, shown or not, and the earliest begin day lowers FirstChangedDate.
    for (AutoChargeInfo& charge : Charges) {
        charge.State = 'd';
        FirstChangedDate = std::min(FirstChangedDate, std::trunc(charge.DateBegin));
    }
    // The grid is emptied directly rather than rebuilt from the list.
    ClearGrid();
    SetRow(1);
    BitBtnApply->setEnabled(true);
}

void TfAutoCharges::BitBtnCanselClick() {
    // An enabled Apply means unapplied changes, and only those are reloaded. Declining the
    // question keeps edit mode and the changes.
    if (BitBtnApply->isEnabled()) {
        if (EditEntered && Ask("StrQuestionCancel") != mrYes) return;
        LoadCharges(IDPay);
        ShowCharges();
        SetRow(1);
        StringGridItemsClick();
        // After the reload nothing is pending, so the date returns to tomorrow.
        FirstChangedDate = Today() + 1;
    }
    BitBtnEdit->setEnabled(true);
    for (QPushButton* button : {BitBtnApply, BitBtnCansel, BitBtnAdd, BitBtnClear})
        button->setEnabled(false);
    BitBtnEditRow->hide();
    BitBtnDelRow->hide();
    EditMode = false;
    // The grid slides back to view mode, and the dialog stays open.
    StartSlide('c');
}

int TfAutoCharges::WriteChargesTransaction() {
    return JournalAutoCharges(Charges, IDPay, FirstChangedDate);
}

void TfAutoCharges::BitBtnApplyClick() {
    if (!BitBtnApply->isEnabled() || Ask("StrQuestionSave") != mrYes) return;
    BitBtnEditRow->hide();
    BitBtnDelRow->hide();
    // Every button is disabled while the write runs, so nothing can be clicked a second time
    // meanwhile.
    for (QPushButton* button :
         {BitBtnEdit, BitBtnApply, BitBtnCansel, BtnExit, BitBtnAdd, BitBtnClear})
        button->setEnabled(false);
    EditMode = false;
    LetMessagesRun();
    // RunShowingError reports false when the write failed.
    if (!RunShowingError([this] { WriteChargesTransaction(); }, this)) {
        // The charges could not be written (the failure was shown): edit mode goes on with
        // them as edited, for Apply again once the cause is gone.
        EditMode = true;
        // Edit stays disabled, as it is in edit mode.
        for (QPushButton* button : {BitBtnApply, BitBtnCansel, BtnExit, BitBtnAdd, BitBtnClear})
            button->setEnabled(true);
        PlaceRowButtons(Row());
        return;
    }
    LetMessagesRun();
    // On success, the slide back ends in accept() in Timer1Timer.
    CloseAfterSlide = true;
    StartSlide('c');
}

void TfAutoCharges::BtnExitClick() {
    // Exit asks only when there are unapplied changes after Edit was entered. reject() closes the
    // dialog, which then frees itself.
    if (BitBtnApply->isEnabled() && EditEntered && Ask("StrQuestionCancel") != mrYes) return;
    reject();
}

void TfAutoCharges::PMenuChargesPopup() {
    // A disabled Edit means edit mode or a running Apply, and only then can the items be used.
    const bool editing = !BitBtnEdit->isEnabled();
    for (QAction* item : {AddCharge, EditCharge, DelCharge}) item->setEnabled(editing);
    const QTableWidgetItem* first = StringGridItems->item(0, 1);
    // With an empty list, only Add stays usable.
    if (!first || first->text().isEmpty()) {
        EditCharge->setEnabled(false);
        DelCharge->setEnabled(false);
    }
}

void TfAutoCharges::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F2: {
            PMenuChargesPopup();
            // F2 opens the popup below the current row, 150 pixels left of the name column's right
            // end. For example, with a name column of 435, x is 29 + 435 - 150 = 314, and y is the
            // row top plus 19.
            const int row = std::max(0, Row() - 1);
            const QPoint at(kColumnWidths[0] + StringGridItems->columnWidth(1) - 150,
                            StringGridItems->rowViewportPosition(row) + kRowHeight);
            PMenuCharges->popup(StringGridItems->viewport()->mapToGlobal(at));
            return;
        }
        case Qt::Key_F3:
            // F3 and F4 are the keyboard forms of Edit and Apply and act only while that button is
            // enabled.
            if (BitBtnEdit->isEnabled()) BitBtnEdit->click();
            return;
        case Qt::Key_F4:
            if (BitBtnApply->isEnabled()) BitBtnApply->click();
            return;
        default:
            // Every other key gets the base dialog's handling.
            TDialogBase::keyPressEvent(event);
    }
}

void EditAutoCharges(QWidget* parent, int idPay) {
    auto* dialog = new TfAutoCharges(parent);
    // IDPay must be set before ExecModal, because FormShow reads it. The dialog frees itself when
    // it closes.
    dialog->IDPay = idPay;
    dialog->ExecModal();
}
