// The number frame: a number's dated items in a grid, the value in force today, a date chart,
// and in edit mode the changes of its items, applied as one journal transaction.
#include "numbers/U_frnumber.h"

#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <algorithm>

#include "algorithms/Ugetdata.h"
#include "numbers/U_fnumberchange.h"
#include "platform/EventLoop.h"
#include "platform/Text.h"
#include "reports/U_freport.h"
#include "reports/U_rtfreport_widgets.h"
#include "shell/FrameWidgets.h"
#include "shell/MessageDlg.h"
#include "shell/ShellOpen.h"
#include "shell/ShellServices.h"
#include "shell/U_formmain.h"
#include "shell/Ulanguage.h"
#include "shell/Ulanguage_widgets.h"

namespace {

// Passed to the frame base together with the language file and section below.
constexpr int kHelpTopic = 2400;
// Top of the grid in both layouts; only its left edge and width change between them.
constexpr int kGridTop = 94;
// Fixed height of every grid row. PlaceRowButtons divides the viewport height by it to count the
// rows in view, so it must match the vertical header's section size.
constexpr int kRowHeight = 19;
constexpr int kGridLeft = 3;       // the view layout
// Timer1Timer slides the grid's left edge between kGridLeft and this value. The edit width w - 35
// leaves 3 px on the right, as the view width w - 6 does.
constexpr int kGridLeftEdit = 32;  // the edit layout: the row buttons uncovered
// Widths of columns 0 to 2, 304 px in all. Column 3 takes whatever is left, through FitLastColumn.
constexpr int kColumnWidths[3] = {29, 92, 183};
// Background that the chart is drawn on.
const QColor kBackground(0xFF, 0xFF, 0xFF);

const char kNumberFile[] = "Number.lng";
const char kSection[] = "Number";

// Draws the row-kind icons at the right of the value cells.
class TNumberGridDelegate : public QStyledItemDelegate {
public:
    // Keeps the frame to read each row's Kind and the two icons. The frame is also the delegate's
    // Qt parent.
    TNumberGridDelegate(TfrNumber& frame) : QStyledItemDelegate(&frame), frame_(frame) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The cell is drawn normally first, so the icon is painted over its right end.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.column() != 2) return;
        // Kind 'V' is an algorithm item with a valid algorithm and 'I' an invalid one. Constant
        // rows ('C') and the empty row (0) get no icon.
        const char kind = frame_.Grid->Row(index.row()).Kind;
        const QPixmap* icon = kind == 'V'   ? &frame_.IconValid
                              : kind == 'I' ? &frame_.IconInvalid
                                            : nullptr;
        // The icons are loaded from files in ReadFrameTexts. A file that failed to load gives a
        // null pixmap, which is skipped rather than drawn.
        if (icon != nullptr && !icon->isNull())
            painter->drawPixmap(option.rect.right() - icon->width() - 2, option.rect.top() + 2,
                                *icon);
    }

private:
    TfrNumber& frame_;
};

}  // namespace

// ---- The grid's model ------------------------------------------------------------------------

int TNumberGridModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TNumberGridModel::columnCount(const QModelIndex& parent) const {
    // Columns: row number, date, value, description.
    return parent.isValid() ? 0 : 4;
}

QVariant TNumberGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TRow& row = rows_[static_cast<size_t>(index.row())];
    // A row is in force when its day equals the day set by SetDayInForce. The number column and
    // the empty row (Kind 0) are never marked.
    const bool inForce =
        row.Kind != 0 && index.column() > 0 && dayInForce_ && DayNumber(row.Date) == *dayInForce_;
    switch (role) {
        case Qt::DisplayRole:
            // Cells beyond the number of columns are never asked for, since columnCount is 4 and
            // Cells is indexed by column.
            return row.Cells[static_cast<size_t>(index.column())];
        case Qt::FontRole:
            if (inForce) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ForegroundRole:
            // Only the value of the row in force is coloured; its date and description are just
            // bold.
            if (inForce && index.column() == 2) return kChartNavy;
            return {};
        case Qt::BackgroundRole:
            // Grey marks the row-number column as a fixed column.
            if (index.column() == 0) return QColor(0xF0, 0xF0, 0xF0);
            return {};
        default:
            return {};
    }
}

QVariant TNumberGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The vertical header is hidden, so only the four horizontal titles are kept.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3)
        return {};
    return header_[static_cast<size_t>(section)];
}

// A model reset clears the view's current index. ShowChronology reads Row() before calling this
// and sets the row again afterwards.
void TNumberGridModel::SetRows(std::vector<TRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void TNumberGridModel::SetHeader(int column, const QString& text) {
    header_[static_cast<size_t>(column)] = text;
    // Tells the view to repaint that title; the texts arrive after the view is built.
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// Bold and colour in data() depend on this day, so every cell is reported changed.
void TNumberGridModel::SetDayInForce(std::optional<long> day) {
    dayInForce_ = day;
    // With no rows, index(rowCount() - 1, 3) would be invalid, so nothing is emitted.
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 3));
}

// ---- The frame -------------------------------------------------------------------------------

TfrNumber::TfrNumber(QWidget* parent)
    : TFrameBase("TfrNumber", kNumberFile, kSection, kHelpTopic, TFrameHeader::Node, parent) {
    BuildControls();
}

// Builds the child widgets and wires them. It ends in view mode with one empty row and the frame
// hidden until ShowFor or ShowKept.
void TfrNumber::BuildControls() {
    QFont header("Arial");
    header.setPixelSize(13);
    header.setBold(true);
    LabelHeader->setFont(header);
    QFont descript("Arial");
    descript.setPixelSize(11);
    LabelDescript->setFont(descript);

    LabelCurValueL = Named<QLabel>(this, "LabelCurValueL");
    LabeCurValue = Named<QLabel>(this, "LabeCurValue");
    SetTextKey(*LabeCurValue, "");
    QFont value("Tahoma");
    value.setPixelSize(19);
    value.setBold(true);
    LabeCurValue->setFont(value);
    LabeCurValue->setStyleSheet(QStringLiteral("color: #000080"));
    LabelHistory = Named<QLabel>(this, "LabelHistory");

    // The row buttons lie below the grid: in the view layout the grid covers them.
    BitBtnEditRow = Named<QPushButton>(this, "BitBtnEditRow");
    SetTextKey(*BitBtnEditRow, "");
    SetHintKey(*BitBtnEditRow, "EditRowH");
    ImageEditRow = Named<QLabel>(this, "ImageEditRow");
    SetTextKey(*ImageEditRow, "");
    ImageEditRow->setPixmap(RowButtonPicture(TRowPicture::Edit));
    BitBtnDelRow = Named<QPushButton>(this, "BitBtnDelRow");
    SetTextKey(*BitBtnDelRow, "");
    SetHintKey(*BitBtnDelRow, "DelRowH");
    ImageDelRow = Named<QLabel>(this, "ImageDelRow");
    SetTextKey(*ImageDelRow, "");
    ImageDelRow->setPixmap(RowButtonPicture(TRowPicture::Delete));
    // Both row buttons start hidden; PlaceRowButtons alone shows and moves them. NoFocus keeps the
    // keyboard focus on the grid when one is clicked.
    for (QPushButton* button : {BitBtnEditRow, BitBtnDelRow}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(3, 0, 28, kRowButtonHeight);
        button->hide();
    }
    // Each picture sits over its button. It lets mouse events through so that a click on it
    // reaches the button below.
    for (QLabel* image : {ImageEditRow, ImageDelRow}) {
        image->setGeometry(14, 0, 16, 8);
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(BitBtnEditRow, &QPushButton::clicked, this, &TfrNumber::BitBtnEditRowClick);
    connect(BitBtnDelRow, &QPushButton::clicked, this, &TfrNumber::BitBtnDelRowClick);

    StringGridItems = Named<QTableView>(this, "StringGridItems");
    // The view is the model's parent, so the model is deleted with the view.
    Grid = new TNumberGridModel(StringGridItems);
    StringGridItems->setModel(Grid);
    StringGridItems->setItemDelegate(new TNumberGridDelegate(*this));
    // One whole row is selected at a time, and cells cannot be edited in place; all changes go
    // through the value dialog.
    StringGridItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridItems->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridItems->verticalHeader()->hide();
    // A fixed row height keeps rowViewportPosition and the visible-row count in PlaceRowButtons
    // consistent.
    StringGridItems->verticalHeader()->setDefaultSectionSize(kRowHeight);
    StringGridItems->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGridItems->horizontalHeader()->setHighlightSections(false);
    StringGridItems->setWordWrap(false);
    StringGridItems->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int column = 0; column < 3; ++column)
        StringGridItems->setColumnWidth(column, kColumnWidths[column]);
    // Mouse clicks and keyboard moves both arrive here as a change of the current row.
    // ShowChronology blocks this signal while it restores the row after a refill.
    connect(StringGridItems->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { StringGridItemsClick(); });
    // Scrolling moves the selected row, so the row buttons are moved with it, or hidden once the
    // row leaves the view.
    connect(StringGridItems->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { PlaceRowButtons(SelectedRow); });

    LabeChart = Named<QLabel>(this, "LabeChart");
    const TChartControls chart = NewChartControls(*this);
    PanelChart = chart.Panel;
    ImageChart = chart.Image;
    ScrollBarChart = chart.ScrollBar;

    BitBtnEdit = Named<QPushButton>(this, "BitBtnEdit", QString());
    SetTextKey(*BitBtnEdit, "BtnEdit");
    BitBtnApply = Named<QPushButton>(this, "BitBtnApply", QString());
    SetTextKey(*BitBtnApply, "BtnApply");
    BitBtnCansel = Named<QPushButton>(this, "BitBtnCansel", QString());
    SetTextKey(*BitBtnCansel, "BtnCansel");
    BitBtnAdd = Named<QPushButton>(this, "BitBtnAdd", QString());
    SetTextKey(*BitBtnAdd, "BtnAdd");
    BitBtnClear = Named<QPushButton>(this, "BitBtnClear", QString());
    SetTextKey(*BitBtnClear, "BtnClear");
    BitBtnExpToXls = Named<QPushButton>(this, "BitBtnExpToXls");
    BitBtnExpToXls->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    SetTextKey(*BitBtnExpToXls, "");
    BitBtnReport = Named<QPushButton>(this, "BitBtnReport");
    BitBtnReport->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    SetTextKey(*BitBtnReport, "");
    SetHintKey(*BitBtnReport, "ReportH");
    // The two glyph buttons have no text, only icons, so they get a fixed size.
    for (QPushButton* glyph : {BitBtnExpToXls, BitBtnReport}) glyph->setFixedSize(23, 21);
    connect(BitBtnEdit, &QPushButton::clicked, this, &TfrNumber::BitBtnEditClick);
    connect(BitBtnApply, &QPushButton::clicked, this, &TfrNumber::BitBtnApplyClick);
    connect(BitBtnCansel, &QPushButton::clicked, this, &TfrNumber::BitBtnCanselClick);
    connect(BitBtnAdd, &QPushButton::clicked, this, &TfrNumber::BitBtnAddClick);
    connect(BitBtnClear, &QPushButton::clicked, this, &TfrNumber::BitBtnClearClick);
    connect(BitBtnExpToXls, &QPushButton::clicked, this, &TfrNumber::ExportToExcel);
    connect(BitBtnReport, &QPushButton::clicked, this, &TfrNumber::BitBtnReportClick);

    // Drives the sliding of the grid between the two layouts; see Timer1Timer.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TfrNumber::Timer1Timer);

    PMenuNumber = new QMenu(this);
    PMenuNumber->setObjectName(QStringLiteral("PMenuNumber"));
    AddValue = PMenuNumber->addAction(QString());
    EditValue = PMenuNumber->addAction(QString());
    DelValue = PMenuNumber->addAction(QString());
    connect(PMenuNumber, &QMenu::aboutToShow, this, &TfrNumber::PMenuNumberPopup);
    // The menu items just click the matching buttons, so a menu choice and a button click run the
    // same handler.
    connect(AddValue, &QAction::triggered, BitBtnAdd, &QPushButton::click);
    connect(EditValue, &QAction::triggered, BitBtnEditRow, &QPushButton::click);
    connect(DelValue, &QAction::triggered, BitBtnDelRow, &QPushButton::click);
    // The context menu opens where the right click was, mapped from viewport coordinates.
    connect(StringGridItems, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PMenuNumber->popup(StringGridItems->viewport()->mapToGlobal(at));
    });
    // F2 opens the popup menu beside the selected row.
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this, nullptr, nullptr,
                             Qt::WidgetWithChildrenShortcut);
    connect(f2, &QShortcut::activated, this, [this] {
        // SelCellBottom is recorded by StringGridItemsClick, so the menu opens just under the last
        // selected row, 30 px from the grid's left edge.
        PMenuNumber->popup(StringGridItems->mapToGlobal(QPoint(30, SelCellBottom)));
    });

    // The grid is never left without rows: an empty placeholder row stands in until items are
    // shown.
    ClearGrid();
    SetEditMode(false);
    hide();
}

QWidget* TfrNumber::MainControl() const {
    return StringGridItems;
}

// Column 0 gets no title. The icons are read from the data path here too, and LabelCurValueL is
// sized before FrameResize because the current-value label is placed right after its width.
void TfrNumber::ReadFrameTexts(const TLangFile& texts, const std::string& section) {
    Grid->SetHeader(1, ToQString(texts.Read(section, "FieldDate", "")));
    Grid->SetHeader(2, ToQString(texts.Read(section, "FieldValue", "")));
    Grid->SetHeader(3, ToQString(texts.Read(section, "FieldDescript", "")));
    StrErrorCalc = texts.Read(section, "StrErrorCalc", "");
    AddValue->setText(ToQString(texts.Read(section, "PMenu0", "")));
    EditValue->setText(ToQString(texts.Read(section, "PMenu1", "")));
    DelValue->setText(ToQString(texts.Read(section, "PMenu2", "")));
    const std::string data = ShellServices().State().DataPath;
    IconValid = QPixmap(ToQString(data + "formula01.bmp"));
    IconInvalid = QPixmap(ToQString(data + "formula01inv.bmp"));
    LabelCurValueL->adjustSize();
    FrameResize();
}

// ---- Showing ---------------------------------------------------------------------------------

void TfrNumber::ShowKept(const ObjectInfo& node) {
    // Shows the frame in the view layout without reloading anything. The slide is reset to 10 ms
    // ticks of 2 px, and any slide still running is stopped first.
    IDObject = node.ID;
    EditLayout = false;
    Timer1->stop();
    show();
    FrameResize();
    PlaceGrid(kGridLeft, width() - 6);
    SlideInterval = 10;
    SlideStep = 2;
    Interactive = true;
}

// The order matters. ShowChronology fills the grid that ShowCurrentValue reads its texts from, and
// SelectCurrentRow needs the DateInForce that ShowCurrentValue sets and the InForceCode found
// above.
void TfrNumber::ShowFor(const ObjectInfo& node) {
    ShowKept(node);
    Interactive = false;
    SetEditMode(false);
    LabelHeader->setText(ToQString(node.Name));
    LabelDescript->setText(ToQString(node.Descript));
    InForceCode = FindItemInForce(node.ID, DateInForce, Today());
    LoadChronology(node.ID);
    ShowChronology();
    ShowCurrentValue();
    // Selects the row in force, putting the current cell in the value column.
    SelectCurrentRow(2);
    Interactive = true;
}

void TfrNumber::HideFrame() {
    // Stops a slide so the timer does not keep moving a hidden grid.
    Timer1->stop();
    hide();
}

int TfrNumber::LoadChronology(int id) {
    const TShellServices& services = ShellServices();
    // For an object that is not a number, Items is left as it was and -1 is returned.
    if (services.Index().GetObjectType(id, services.BudgetPath()) != otNumber) return -1;
    Items = LoadNumberItems(id, ToStdString(LabelHeader->text()));
    return 0;
}

void TfrNumber::ClearGrid() {
    // Empties the grid to the single placeholder row, whose Kind 0 marks it as holding no item.
    RowKinds.clear();
    Grid->SetRows({TNumberGridModel::TRow{}});
}

// Rebuilds the grid and the chart from Items, after sorting Items in place. Only live items get
// rows, numbered from 1. Items marked deleted stay in Items for the journal but are not shown.
void TfrNumber::ShowChronology() {
    SortChronology(Items);
    RowKinds.clear();
    ChartItems.clear();
    std::vector<TNumberGridModel::TRow> rows;
    for (const NumberItemInfo& item : Items) {
        if (!item.IsLive()) continue;
        TNumberGridModel::TRow& row = rows.emplace_back();
        row.Date = item.DateBegin;
        row.Cells[0] = QString::number(rows.size());
        row.Cells[1] = ToQString(DateToStr(item.DateBegin));
        row.Cells[3] = ToQString(item.Descript);
        // An algorithm item whose algorithm is not valid shows the error text in brackets instead
        // of its value, and is marked 'I'. Its ConstValue still goes into the chart.
        if (item.ItemType == 'A' && !item.Algorithm01.Valid) {
            row.Cells[2] = ToQString("[" + StrErrorCalc + "]");
            row.Kind = 'I';
        } else {
            row.Cells[2] = ToQString(ShownValue(item.ConstValue));
            row.Kind = item.ItemType == 'A' ? 'V' : 'C';
        }
        RowKinds += row.Kind;
        ChartItems.push_back({item.DateBegin, item.ConstValue, kChartNavy, {}});
    }
    // With no live items the placeholder row keeps the grid non-empty.
    if (rows.empty()) rows.emplace_back();
    // The grid keeps its current row (within its new rows) as a refill does not move it.
    const int current = Row();
    Grid->SetRows(std::move(rows));
    // The old row number is clamped to the new row count. For example, if row 5 was current and 3
    // rows remain, row 3 (model index 2) becomes current. Signals are blocked, so SelectedRow and
    // the chart's highlighted date stay as they were.
    if (current > 0) {
        const QSignalBlocker quiet(StringGridItems->selectionModel());
        StringGridItems->setCurrentIndex(Grid->index(std::min(current, RowCount() - 1) - 1, 0));
        StringGridItems->viewport()->update();
    }
    // The chart is redrawn, then ChartDate is highlighted and scrolled into view again.
    DrawChart01(ChartItems, kBackground, *PanelChart, *ScrollBarChart, *ImageChart);
    HighlightChart01Date(ImageChart->Bitmap, kChartBlue, ChartItems, ChartDate);
    ImageChart->update();
    ScrollChart01ToDate(ImageChart->x(), PanelChart->width(), *ScrollBarChart, ChartItems,
                        ChartDate);
}

// ItemInForce gives the item in force today both as an index into Items and as a 1-based grid row.
void TfrNumber::ShowCurrentValue() {
    const std::optional<TInForce> inForce = ItemInForce(Items, Today());
    if (!inForce) {
        DateInForce = 0;
        ValueInForce.clear();
        DescriptInForce.clear();
    } else {
        DateInForce = Items[static_cast<size_t>(inForce->Index)].DateBegin;
        // The value and description are taken from the grid cells, so the label shows the same
        // text as the row, including the error text of an invalid algorithm.
        const TNumberGridModel::TRow& row = Grid->Row(inForce->Row - 1);
        ValueInForce = ToStdString(row.Cells[2]);
        DescriptInForce = ToStdString(row.Cells[3]);
    }
    LabeCurValue->setText(ToQString(ValueInForce));
    LabeCurValue->adjustSize();
    // The row is emphasised only when FindItemInForce succeeded and an item is in force today;
    // otherwise the emphasis is cleared.
    Grid->SetDayInForce(InForceCode >= 0 && inForce ? std::optional(DayNumber(DateInForce))
                                                    : std::nullopt);
}

// Row numbers are 1-based; 0 means no current cell.
int TfrNumber::Row() const {
    const QModelIndex current = StringGridItems->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

int TfrNumber::RowCount() const {
    // One more than the model's rows, so the last item row is RowCount() - 1. The clamps below use
    // that bound.
    return Grid->rowCount() + 1;
}

void TfrNumber::SetRow(int row) {
    // The current column is kept, or column 0 when there is no current cell.
    const int column = std::max(StringGridItems->currentIndex().column(), 0);
    StringGridItems->setCurrentIndex(Grid->index(row - 1, column));
}

// Counts the live items in Items order up to the first one on the date's day. This matches the
// grid only while Items is sorted as in the last ShowChronology. For example, with live items on
// days 10, 20 and 30, day 20 selects row 2. Day 25 runs through all of them and selects the last
// row, 3.
void TfrNumber::SelectDateRow(TDateTime date) {
    const long day = DayNumber(date);
    int count = 0;
    for (const NumberItemInfo& item : Items) {
        if (!item.IsLive()) continue;
        ++count;
        if (DayNumber(item.DateBegin) == day) break;
    }
    SetRow(std::clamp(count, 1, RowCount() - 1));
}

void TfrNumber::SelectCurrentRow(int column) {
    // A failed lookup of the item in force selects nothing.
    if (InForceCode < 0) return;
    const long day = DayNumber(DateInForce);
    for (int row = 0; row < Grid->rowCount(); ++row) {
        if (Grid->Row(row).Kind == 0 || DayNumber(Grid->Row(row).Date) != day) continue;
        StringGridItems->setCurrentIndex(
            Grid->index(row, column >= 0 ? column : StringGridItems->currentIndex().column()));
        // SelectedRow is set here too, so the row buttons follow even when the row did not change.
        SelectedRow = row + 1;
        return;
    }
}

void TfrNumber::StringGridItemsClick() {
    const int row = Row();
    // No current row, as after a model reset, leaves everything unchanged.
    if (row <= 0) return;
    SelectedRow = row;
    const QRect cell = StringGridItems->visualRect(Grid->index(row - 1, 0));
    // Bottom of the row in frame coordinates, where F2 opens the menu.
    SelCellBottom = StringGridItems->viewport()->y() + cell.bottom();
    if (EditLayout) PlaceRowButtons(SelectedRow);
    const TNumberGridModel::TRow& shown = Grid->Row(row - 1);
    // The placeholder row has no date, so the chart is left alone.
    if (shown.Kind == 0) return;
    // The old date is painted back in navy before the new one is highlighted in blue, so only one
    // date is highlighted on the chart.
    HighlightChart01Date(ImageChart->Bitmap, kChartNavy, ChartItems, ChartDate);
    ChartDate = shown.Date;
    HighlightChart01Date(ImageChart->Bitmap, kChartBlue, ChartItems, ChartDate);
    ImageChart->update();
    ScrollChart01ToDate(ImageChart->x(), PanelChart->width(), *ScrollBarChart, ChartItems,
                        ChartDate);
}

TNumberReportData TfrNumber::ReportData() const {
    // Columns 1 to 3 of a grid row: date, value and description as shown.
    const auto cells = [this](int row) {
        const auto& shown = Grid->Row(row).Cells;
        return TNumberReportData::TCells{ToStdString(shown[1]), ToStdString(shown[2]),
                                         ToStdString(shown[3])};
    };
    TNumberReportData data;
    // The row in force is reported only when the lookup at showing succeeded.
    if (InForceCode >= 0) data.InForce = {DateToStr(DateInForce), ValueInForce, DescriptInForce};
    const int selected = Row();
    if (selected >= 1 && selected < RowCount()) data.Selected = cells(selected - 1);
    // Every grid row is reported, so with no items the single empty row appears as one blank line.
    for (int row = 1; row < RowCount(); ++row) data.Rows.push_back(cells(row - 1));
    return data;
}

namespace {

// The number report with the frame's chart: picture 1 the chart as shown, 2 the chart without
// the highlight (drawn on a copy, so the frame's chart is never touched).
class TNumberChartReport : public TNumberReportData {
public:
    TNumberChartReport(TNumberReportData data, const TfrNumber& frame)
        : TNumberReportData(std::move(data)), frame_(frame) {}

    void WritePicture(FILE* report, int number, TLabelPictureSize size, int row) override {
        // Only pictures 1 and 2 of the report's top level (row 0) are written; any other request
        // writes nothing.
        if (row != 0 || (number != 1 && number != 2)) return;
        QImage chart = frame_.ImageChart->Bitmap;
        if (number == 2)
            HighlightChart01Date(chart, kChartNavy, frame_.ChartItems, frame_.ChartDate);
        WriteReportImage(chart, size, report, ShellServices().State().TempPath);
    }

private:
    const TfrNumber& frame_;
};

}  // namespace

std::unique_ptr<TReportData> TfrNumber::ReportSource(const std::string& name,
                                                     const std::string& descript) const {
    auto data = std::make_unique<TNumberChartReport>(ReportData(), *this);
    data->Name = name;
    data->Descript = descript;
    return data;
}

// Ignored in edit mode, where the Edit button is disabled.
void TfrNumber::BitBtnReportClick() {
    if (!BitBtnEdit->isEnabled()) return;
    ShowReportWindow(this, IDObject, [this](const std::string& name, const std::string& descript) {
        return ReportSource(name, descript);
    });
}

// ---- Editing ---------------------------------------------------------------------------------

void TfrNumber::SetEditMode(bool edit) {
    // Apply starts disabled on both entering and leaving edit mode. Only a deletion, a clearing or
    // the value dialog enables it.
    BitBtnEdit->setEnabled(!edit);
    BitBtnApply->setEnabled(false);
    BitBtnCansel->setEnabled(edit);
    BitBtnAdd->setEnabled(edit);
    BitBtnClear->setEnabled(edit);
    BitBtnExpToXls->setEnabled(!edit);
    BitBtnReport->setEnabled(!edit);
    if (!edit) PlaceRowButtons(0);
}

int TfrNumber::Ask(const char* key, const std::string& tail) {
    // The question is read from the language file on each call and the tail is appended to it.
    const std::string question =
        TLangFile(ShellServices().LangPath() + kNumberFile).Read(kSection, key, "") + tail;
    return MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel, this);
}

void TfrNumber::BitBtnEditClick() {
    Interactive = true;
    SetEditMode(true);
    // Starts one day after today. Each deletion or clearing lowers it to the earliest date
    // changed, and SaveChronology hands it to the journal.
    EarliestChange = Today() + 1;
    Timer1->setInterval(SlideInterval);
    SlideMode = 'e';
    // The first tick comes later from the event loop, after EditLayout below is already true.
    Timer1->start();
    EditLayout = true;
}

// Moves the grid SlideStep pixels per tick toward the target layout. With a step of 2, the edge
// goes 3, 5, … 31 and is then clamped to 32: 15 ticks of 10 ms to open. Closing takes the same
// number of ticks.
void TfrNumber::Timer1Timer() {
    const int w = width();
    const int left = StringGridItems->x();
    if (SlideMode == 'e') {
        const int v = std::min(left + SlideStep, kGridLeftEdit);
        PlaceGrid(v, w - v - 3);
        if (v >= kGridLeftEdit) {
            Timer1->stop();
            // The last tick sets the exact edit width and shows the row buttons beside the
            // selected row.
            PlaceGrid(kGridLeftEdit, w - 35);
            PlaceRowButtons(SelectedRow);
        }
    } else {
        const int v = std::max(left - SlideStep, kGridLeft);
        PlaceGrid(v, w - v - 3);
        if (v <= kGridLeft) {
            Timer1->stop();
            // Back in the view layout, the row buttons are already hidden by SetEditMode(false).
            PlaceGrid(kGridLeft, w - 6);
        }
    }
}

void TfrNumber::PlaceGrid(int left, int width) {
    // Only the left edge and width change; the height is set by FrameResize.
    StringGridItems->setGeometry(left, kGridTop, width, StringGridItems->height());
    FitLastColumn();
}

void TfrNumber::FitLastColumn() {
    // Column 3 fills the viewport less 2 px and the three fixed columns, but is never under 20 px.
    // For example, a 400 px viewport gives 400 − 2 − 304 = 94.
    int rest = StringGridItems->viewport()->width() - 2;
    for (int column = 0; column < 3; ++column) rest -= StringGridItems->columnWidth(column);
    StringGridItems->setColumnWidth(3, std::max(rest, 20));
}

// Shows the row buttons only in the edit layout, for an item row that is wholly in view; row 0
// hides them. For example, with a viewport 100 px high, 5 rows fit. With top row index 3, the
// buttons show for rows 4 to 8.
void TfrNumber::PlaceRowButtons(int row) {
    const int top = StringGridItems->rowAt(0);
    const int visible = StringGridItems->viewport()->height() / kRowHeight;
    const bool shown = EditLayout && RowCount() >= 2 && Grid->Row(0).Kind != 0 && row >= 1 &&
                       row - 1 >= top && row - 1 <= top + visible - 1 && row <= RowCount() - 1;
    for (QWidget* control :
         {static_cast<QWidget*>(BitBtnEditRow), static_cast<QWidget*>(ImageEditRow),
          static_cast<QWidget*>(BitBtnDelRow), static_cast<QWidget*>(ImageDelRow)})
        control->setVisible(shown);
    if (!shown) return;
    // Beside the row, centred on it: the edit button above the delete button. Together they are
    // a little taller than the row, so that each shows its picture whole.
    const int y = StringGridItems->y() + StringGridItems->viewport()->y() +
                  StringGridItems->rowViewportPosition(row - 1) +
                  (kRowHeight - 2 * kRowButtonHeight) / 2;
    BitBtnEditRow->move(3, y);
    ImageEditRow->move(3 + kRowPictureLeft, y + kRowPictureTop);
    BitBtnDelRow->move(3, y + kRowButtonHeight);
    ImageDelRow->move(3 + kRowPictureLeft, y + kRowButtonHeight + kRowPictureTop);
}

// exec() is modal, so the frame waits while the dialog changes Items and the grid. The value in
// force is then worked out again, because the change may have moved it.
void TfrNumber::OpenValueDialog(char mode) {
    auto* dialog = new TfNumberChange(*this);
    dialog->Mode = mode;
    dialog->IDObject = IDObject;
    dialog->NameObject = ToStdString(LabelHeader->text());
    dialog->exec();  // it frees itself when it closes
    ShowCurrentValue();
}

void TfrNumber::BitBtnAddClick() {
    OpenValueDialog('A');
}

void TfrNumber::BitBtnEditRowClick() {
    OpenValueDialog('E');
}

void TfrNumber::BitBtnDelRowClick() {
    const int row = Row();
    // The date is read from the grid for the question before any change is made.
    const std::string date = row >= 1 ? ToStdString(Grid->Row(row - 1).Cells[1]) : std::string();
    if (Ask("StrQuestionDel", " " + date + " ?") != mrYes) return;
    // The grid row's index counts live items only. So the item is found by counting live items in
    // Items, skipping deleted ones. With Items [live A, deleted B, live C], row 2 marks C.
    const int i = row - 1;
    if (i < 0 || i >= static_cast<int>(Items.size())) return;
    int live = -1;
    for (NumberItemInfo& item : Items) {
        if (!item.IsLive() || ++live != i) continue;
        // Marked deleted rather than erased, so the journal can still record the deletion.
        item.State = 'd';
        EarliestChange = std::min(EarliestChange, item.DateBegin);
        break;
    }
    ShowChronology();
    // The same row number is kept, clamped, so the selection falls on the next item or on the new
    // last row.
    SetRow(std::clamp(row, 1, RowCount() - 1));
    ShowCurrentValue();
    BitBtnApply->setEnabled(true);
}

void TfrNumber::BitBtnClearClick() {
    if (Ask("StrQuestionClear", " ") != mrYes) return;
    // Every item is marked deleted. Only the live ones lower EarliestChange, since the others were
    // already counted when they were deleted.
    for (NumberItemInfo& item : Items) {
        if (item.IsLive()) EarliestChange = std::min(EarliestChange, item.DateBegin);
        item.State = 'd';
    }
    ClearGrid();
    SetRow(1);
    LabeCurValue->setText(QString());
    Grid->SetDayInForce(std::nullopt);
    BitBtnApply->setEnabled(true);
}

void TfrNumber::SlideBack() {
    // When the user drives the change, the grid slides back; otherwise, as from Leave, it jumps
    // straight to the view layout.
    if (Interactive) {
        Timer1->setInterval(SlideInterval);
        SlideMode = 'c';
        Timer1->start();
    } else {
        Timer1->stop();
        PlaceGrid(kGridLeft, width() - 6);
    }
}

void TfrNumber::BitBtnCanselClick() {
    // Only unapplied changes need a question, and a reload from the store that throws the edits
    // away. Without a user present the question is skipped.
    if (BitBtnApply->isEnabled()) {
        if (Interactive && Ask("StrQuestionCancel", " ") != mrYes) return;
        LoadChronology(IDObject);
        ShowChronology();
    }
    SetEditMode(false);
    SlideBack();
    ShowCurrentValue();
    EditLayout = false;
    PlaceRowButtons(0);
}

int TfrNumber::SaveChronology() {
    // Returns the journal's result, which ApplyEdits treats as not applied when it is 0 or less.
    return JournalNumberChange(Items, IDObject, ToStdString(LabelHeader->text()), EarliestChange);
}

void TfrNumber::BitBtnApplyClick() {
    if (Ask("StrQuestionApply", " ") == mrYes) ApplyEdits();
}

bool TfrNumber::ApplyEdits() {
    // A stored constant that is no number cannot be written again: its row is shown for the
    // user to change, and edit mode goes on.
    if (const std::optional<size_t> malformed = FirstMalformedConstant(Items)) {
        // The offending item's row is selected so the user can change it there.
        SelectDateRow(Items[*malformed].DateBegin);
        MessageDlg(TLangFile(ShellServices().LangPath() + kNumberFile)
                       .Read("NumberChoiceEdit", "StrValIncorrect", ""),
                   TMsgDlgType::mtError, mbOK, this);
        return false;
    }
    // A change that was not applied leaves edit mode going on with the items as edited.
    if (SaveEdits([this] { return SaveChronology(); }) <= 0) return false;
    LetMessagesRun();
    SetEditMode(false);
    SlideBack();
    EditLayout = false;
    PlaceRowButtons(0);
    return true;
}

// Returns whether the frame may be left. Outside edit mode it always may. Interactive is turned
// off so that the Cancel click below neither asks again nor animates.
bool TfrNumber::Leave() {
    if (!BitBtnCansel->isEnabled()) return true;
    Interactive = false;
    if (BitBtnApply->isEnabled()) {
        // Cancel (also Esc and the closed box) keeps the user in the frame, in edit mode with
        // the changes; so does Yes when they could not be saved (the failure was shown). No
        // drops them.
        const int answer = Ask("StrQuestionApply", " ");
        if (answer == mrCancel || (answer == mrYes && !ApplyEdits())) {
            Interactive = true;
            return false;
        }
    }
    // After a successful apply, edit mode has ended and Cancel is disabled, so this runs only
    // after No. In that case the items are reloaded without a question.
    if (BitBtnCansel->isEnabled()) BitBtnCansel->click();
    return true;
}

void TfrNumber::PMenuNumberPopup() {
    // The Edit button is disabled exactly in edit mode.
    const bool edit = !BitBtnEdit->isEnabled();
    AddValue->setEnabled(edit);
    // Edit and Delete also need a real item: they are off while the first row is the empty
    // placeholder.
    const bool items = edit && !(RowCount() >= 2 && Grid->Row(0).Kind == 0);
    EditValue->setEnabled(items);
    DelValue->setEnabled(items);
}

// ---- Layout ----------------------------------------------------------------------------------

void TfrNumber::resizeEvent(QResizeEvent* event) {
    TFrameBase::resizeEvent(event);
    FrameResize();
}

void TfrNumber::FrameResize() {
    const int w = width(), h = height();
    // Updates are held off so that the moves below cause one repaint, not one each.
    setUpdatesEnabled(false);
    LabelHeader->setGeometry(8, 6, std::max(w - 40, 10), 18);
    LabelDescript->setGeometry(8, 26, std::max(w - 40, 10), 16);
    ButtonHelp->move(w - 25, 6);
    LabelCurValueL->move(8, 58);
    LabeCurValue->move(LabelCurValueL->x() + LabelCurValueL->width() + 5, 50);
    LabelHistory->move(8, 76);
    const int gridWidth = EditLayout ? w - 35 : w - 6;
    // The grid keeps its current left edge, which may be mid-slide, but takes the width of its
    // layout. Its height never drops below 40 px.
    StringGridItems->setGeometry(StringGridItems->x(), kGridTop, gridWidth, std::max(h - 216, 40));
    FitLastColumn();
    LabeChart->move(3, h - 112);
    PanelChart->setGeometry(3, h - 97, gridWidth, 56);
    ScrollBarChart->setGeometry(3, h - 41, gridWidth, 12);
    int left = 3;
    // Buttons are laid left to right, each at least 75 px wide and 4 px apart. A button sized to
    // 60 becomes 75, so the next starts at 3 + 75 + 4 = 82.
    for (QPushButton* button : {BitBtnEdit, BitBtnApply, BitBtnCansel, BitBtnAdd, BitBtnClear}) {
        button->adjustSize();
        button->setGeometry(left, h - 26, std::max(button->width(), 75), 23);
        left += button->width() + 4;
    }
    BitBtnExpToXls->move(w - 62, h - 25);
    BitBtnReport->move(w - 35, h - 25);
    setUpdatesEnabled(true);
    // The grid may have moved, so the row buttons are placed again.
    if (EditLayout) PlaceRowButtons(SelectedRow);
}

// ---- Export ----------------------------------------------------------------------------------

void TfrNumber::ExportToExcel() {
    const TMainState& state = ShellServices().State();
    const std::string name = TfMain::SanitizeFileName(ToStdString(LabelHeader->text()));
    // The file name is the sanitised header, an underscore and the current time as
    // yyyyMMdd-HHmmss, in ExportPath.
    const std::string path =
        state.ExportPath + "/" + name + "_" +
        ToStdString(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))) +
        ".xlsx";
    TNumberSheet sheet;
    sheet.Name = ToStdString(LabelHeader->text());
    sheet.Descript = ToStdString(LabelDescript->text());
    sheet.History = ToStdString(LabelHistory->text());
    for (int column = 1; column <= 3; ++column)
        sheet.Titles[static_cast<size_t>(column - 1)] =
            ToStdString(Grid->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    sheet.StrErrorCalc = StrErrorCalc;
    // Items is sorted in place, so the sheet lists the items in the grid's order.
    SortChronology(Items);
    const std::optional<std::string> written = WriteNumberWorkbook(path, sheet, Items);
    // No path back means the workbook was not written; the user is told, and nothing is opened.
    if (!written) {
        MessageDlg("Unable to open Excel", TMsgDlgType::mtError, mbOK, this);
        return;
    }
    OpenDocumentOrTell(*written, this);
}

TfrNumber& RegisterNumberFrame(TFrameRegistry& frames, QWidget& parent) {
    auto frame = std::make_unique<TfrNumber>(&parent);
    frames.RegisterFrame(otNumber, *frame);
    // The frame is a child of parent, which deletes it. The unique_ptr only covers a failure
    // before registration ends.
    return *frame.release();  // the panel owns it
}
