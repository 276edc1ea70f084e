// The calendar frame: the open budget's calendar in a read-only grid and the button that opens
// the recalculation dialog.
#include "pays/U_frcalendar.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "pays/U_frecalcbudget.h"
#include "platform/TableGridModel.h"
#include "platform/Text.h"
#include "schema/SchemaNames.h"
#include "shell/FrameWidgets.h"
#include "shell/ImageListTree.h"
#include "shell/MessageDlg.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"
#include "shell/Ulanguage_widgets.h"
#include "store/U_dm.h"

namespace {

// These indexes name the row fields in kFields' order, so the two must stay in step.
enum TCalendarField { FDate, FIDObject, FNameCharge, FStrSchedule };
const std::vector<std::string> kFields = {fld::Date, fld::IDObject, fld::NameCharge,
                                          fld::StrSchedule};
// The date, the pay, the charge and the schedule; the schedule, the last column, takes the width
// the others leave, never less than its width here, so that at the main window's default size
// all four show without scrolling sideways.
constexpr int kColumnWidths[] = {92, 220, 220, 150};
constexpr int kHelpTopic = 5000;

}  // namespace

TfrCalendar::TfrCalendar(TTable& calendar, const TImageListTree& icons, const QColor& memoColor,
                         QWidget* parent)
    : TFrameBase("TfrCalendar", "Calendar.lng", "Calendar", kHelpTopic, TFrameHeader::Budget,
                 parent),
      Image1(Named<QLabel>(this, "Image1")),
      MemoDescript(Named<QPlainTextEdit>(this, "MemoDescript")),
      DBGridCalendar(Named<QTableView>(this, "DBGridCalendar")),
      DBNavigatorCalendar(Named<QWidget>(this, "DBNavigatorCalendar")),
      BtnRecalcBudget(Named<QPushButton>(this, "BtnRecalcBudget")),
      calendar_(calendar),
      icons_(icons) {
    // text(field) builds a column function that shows the field's stored text.
    const auto text = [](int field) {
        return [field](const TTableGridModel::TRow& row) { return ToQString(row[field].Text()); };
    };
    // The four column entries follow kFields: the date is formatted, the pay's ID is turned into
    // its name through the object index of the open budget, and the charge name and schedule show
    // as stored.
    model_ = new TTableGridModel(
        kFields, fld::Date,
        {{{},
          [](const TTableGridModel::TRow& row) { return ToQString(DateToStr(row[FDate].Real())); }},
         {{},
          [](const TTableGridModel::TRow& row) {
              const TShellServices& services = ShellServices();
              return ToQString(services.Index().GetObjectName(
                  static_cast<int>(row[FIDObject].Integer()), services.BudgetPath()));
          }},
         {{}, text(FNameCharge)},
         {{}, text(FStrSchedule)}},
        this);

    SetTextKey(*Image1, "");
    Image1->setFixedSize(17, 17);
    StyleFrameHeader(*this);
    StyleDescriptionMemo(*MemoDescript, memoColor);
    DBGridCalendar->setModel(model_);
    // The grid is styled with the four widths of kColumnWidths.
    StyleTableGrid(*DBGridCalendar,
                   std::vector<int>(std::begin(kColumnWidths), std::end(kColumnWidths)));

    auto* navigator = new QHBoxLayout(DBNavigatorCalendar);
    navigator->setContentsMargins(0, 0, 0, 0);
    navigator->setSpacing(0);
    // The navigator targets clamp to the grid. With 10 rows, Next from row 9 stays at 9 (min(10,
    // 9)), Prior from 0 stays at 0, and Last goes to 9.
    navigator->addWidget(NavigatorButton("First", QStyle::SP_MediaSkipBackward,
                                         [](int, int) { return 0; }));
    navigator->addWidget(NavigatorButton("Prior", QStyle::SP_MediaSeekBackward,
                                         [](int row, int) { return std::max(row - 1, 0); }));
    navigator->addWidget(NavigatorButton("Next", QStyle::SP_MediaSeekForward,
                                         [](int row, int count) { return std::min(row + 1, count - 1); }));
    navigator->addWidget(NavigatorButton("Last", QStyle::SP_MediaSkipForward,
                                         [](int, int count) { return count - 1; }));
    connect(BtnRecalcBudget, &QPushButton::clicked, this, &TfrCalendar::BtnRecalcBudgetClick);

    auto* header = new QHBoxLayout;
    header->setSpacing(15);
    header->addWidget(Image1);
    header->addWidget(LabelHeader, 1);
    header->addWidget(ButtonHelp, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(18);
    buttons->addWidget(DBNavigatorCalendar);
    buttons->addWidget(BtnRecalcBudget);
    buttons->addStretch();
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(3, 8, 3, 3);
    frame->setSpacing(6);
    frame->addLayout(header);
    frame->addWidget(MemoDescript);
    frame->addWidget(DBGridCalendar, 1);
    frame->addLayout(buttons);
    // The frame stays hidden until ShowFor.
    hide();
}

TfrCalendar::~TfrCalendar() = default;

// A navigator button moves the grid's current row to target(current row, row count).
QToolButton* TfrCalendar::NavigatorButton(const char* name, int icon,
                                          int (*target)(int row, int count)) {
    QToolButton* button =
        NewNavigatorButton(*DBNavigatorCalendar, name, static_cast<QStyle::StandardPixmap>(icon));
    connect(button, &QToolButton::clicked, this, [this, target] {
        const int count = model_->rowCount();
        // An empty grid leaves the buttons without effect, which also keeps count - 1 from
        // reaching -1.
        if (count == 0) return;
        const QModelIndex current = DBGridCalendar->currentIndex();
        // Without a current cell, the move starts from row 0 and column 0. Otherwise the current
        // column is kept.
        const QModelIndex index = model_->index(target(current.isValid() ? current.row() : 0, count),
                                                current.isValid() ? current.column() : 0);
        DBGridCalendar->setCurrentIndex(index);
        DBGridCalendar->scrollTo(index);
    });
    return button;
}

QWidget* TfrCalendar::MainControl() const {
    return DBGridCalendar;
}

void TfrCalendar::ReadFrameTexts(const TLangFile& texts, const std::string& section) {
    headerText_ = texts.Read(section, "LabelHeader", "");
    // Column n's title is read from the key "ColGrid" followed by n, so the keys run from ColGrid0
    // to ColGrid3.
    for (int column = 0; column < static_cast<int>(kFields.size()); ++column)
        model_->SetTitle(column,
                         ToQString(texts.Read(section, "ColGrid" + std::to_string(column), "")));
    LoadDescription(ShellServices().LangPath() + "CalendarTxt01.lng", *MemoDescript);
}

void TfrCalendar::ShowFor(const ObjectInfo& node) {
    const TShellServices& services = ShellServices();
    const TObjectIndex& nodes = services.Index();
    const int at = nodes.IndexOf(node.ID, node.Path);
    // A node not found in the index shows an empty picture.
    Image1->setPixmap(at >= 0 ? icons_.Pixmap(nodes.Node(at).Image) : QPixmap());
    // The header text is followed by the open budget's name and a closing quote.
    LabelHeader->setText(ToQString(headerText_ + services.State().BudgetName + "'"));
    SetRecalcButton();
    show();
    // The grid is filled only after show(), because RefreshGrid does nothing while the frame is
    // hidden.
    RefreshGrid();
}

void TfrCalendar::HideFrame() {
    TFrameBase::HideFrame();
    // A hidden frame holds no rows, and the next ShowFor refills the model.
    model_->Clear();
}

void TfrCalendar::RefreshGrid() {
    if (isHidden()) return;
    RunShowingError(
        [this] {
            // The model is refilled from the calendar table. The first row becomes current only
            // when no cell is current yet, so a refresh keeps the user's place.
            model_->Follow(calendar_);
            if (model_->rowCount() > 0 && !DBGridCalendar->currentIndex().isValid())
                DBGridCalendar->setCurrentIndex(model_->index(0, 0));
        },
        this);
}

void TfrCalendar::SetRecalcButton() {
    // Recalculation is offered only while the budget's state is 0.
    BtnRecalcBudget->setEnabled(ShellServices().State().BudgetState == 0);
}

void TfrCalendar::BtnRecalcBudgetClick() {
    // The dialog sits over the top-level window and is given the Interactive and ReloadPay flags.
    auto* dialog = new TfRecalcBudget(window());
    dialog->Interactive = true;
    dialog->ReloadPay = true;
    // Each RunFinished refreshes the grid while the dialog is still open, and the grid is
    // refreshed once more after it closes.
    connect(dialog, &TfRecalcBudget::RunFinished, this, &TfrCalendar::RefreshGrid);
    // A failure while the dialog runs is shown over this frame.
    RunShowingError([dialog] { dialog->ExecModal(); }, this);
    RefreshGrid();
}

TfrCalendar& RegisterCalendarFrame(TFrameRegistry& frames, QWidget& parent,
                                   const TImageListTree& icons, const QColor& memoColor) {
    // std::make_unique frees the frame if RegisterFrame throws. Once registration returns,
    // ownership passes to the parent widget.
    auto frame = std::make_unique<TfrCalendar>(DM->TableCalendar, icons, memoColor, &parent);
    frames.RegisterFrame(otCalendar, *frame);
    return *frame.release();  // the panel owns it
}
