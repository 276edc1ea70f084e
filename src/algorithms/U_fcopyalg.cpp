// Copying an algorithm: the algorithms of the open budget listed, and the chosen one loaded into
// the algorithm editor in place of the one being edited, whose identity stays.
#include "algorithms/U_fcopyalg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "algorithms/U_fcalculation.h"
#include "algorithms/Ugetdata.h"
#include "algorithms/Uq519algtextformat.h"
#include "platform/Table.h"
#include "platform/TableFilter.h"
#include "platform/TableGridModel.h"
#include "platform/Text.h"
#include "shell/FrameWidgets.h"
#include "shell/ShellServices.h"
#include "shell/U_formmain.h"
#include "shell/Ulanguage_widgets.h"
#include "store/U_dm.h"

namespace {

// Column indices into a model row, in the order of the fields given to the model in the
// constructor (ID, Name, Descript); changing that field list means changing these.
constexpr int FID = 0, FName = 1, FDescript = 2;

// The edited algorithm's own row is drawn in the grey-text colour on the window colour.
class TOwnRowDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the dialog and freed with it. It keeps references to the editor
    // and the model, so both must outlive it: the model is a child of the dialog, and the editor
    // is the dialog's parent widget.
    explicit TOwnRowDelegate(TfCopyAlg& dialog, const TfCalculation& editor,
                             TTableGridModel& model)
        : QStyledItemDelegate(&dialog), editor_(editor), model_(model) {}

protected:
    // Only the row whose ID equals the editor's AlgID is restyled; every other row keeps the
    // default look. Clearing State_Selected keeps that row from ever looking highlighted, even
    // when it is the current row. For example, with AlgID 5, the row with ID 5 is drawn grey on
    // the window colour.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const TTableGridModel::TRow* row = model_.Row(index.row());
        if (row == nullptr || (*row)[FID].Integer() != editor_.AlgID) return;
        option->state.setFlag(QStyle::State_Selected, false);
        option->backgroundBrush = option->palette.brush(QPalette::Base);
        option->palette.setColor(QPalette::Text,
                                 option->palette.color(QPalette::Disabled, QPalette::Text));
    }

private:
    const TfCalculation& editor_;
    TTableGridModel& model_;
};

// The numbers that the algorithm's data read, in the data's order.
std::vector<std::int64_t> NumbersRead(int algorithm) {
    std::vector<std::int64_t> numbers;
    for (TBudgetTable data(
             tbl::AlgExtData, false,
             Where(fld::IDAlg) == algorithm && Where(fld::TypeObject) == int(kSourceNumber));
         !data.Eof(); data.Next())
        numbers.push_back(data.FieldByName(fld::IDObject).AsInteger());
    return numbers;
}

}  // namespace

// WA_DeleteOnClose makes the dialog delete itself once closed, so nothing may keep a pointer to it
// afterwards. The model keys rows by ID and has one column, whose text is the row's Name. That
// column's title is left empty here and set from NameAlgStr in FormShow.
TfCopyAlg::TfCopyAlg(TfCalculation& editor)
    : TDialogBase("TfCopyAlg", &editor, Qt::Tool), editor_(editor) {
    setAttribute(Qt::WA_DeleteOnClose);
    resize(571, 368);
    QLabel* header = NewHeaderLabel(this);
    QLabel* descript = Named<QLabel>(this, "LabeDescript");
    model_ = new TTableGridModel(
        {fld::ID, fld::Name, fld::Descript}, fld::ID,
        {{{}, [](const TTableGridModel::TRow& row) { return ToQString(row[FName].Text()); }}},
        this);
    DBGridAlgList = Named<QTableView>(this, "DBGridAlgList");
    DBGridAlgList->setModel(model_);
    DBGridAlgList->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridAlgList->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridAlgList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridAlgList->verticalHeader()->hide();
    DBGridAlgList->verticalHeader()->setDefaultSectionSize(18);
    DBGridAlgList->horizontalHeader()->setStretchLastSection(true);
    QFont bold = DBGridAlgList->horizontalHeader()->font();
    bold.setBold(true);
    DBGridAlgList->horizontalHeader()->setFont(bold);
    // The delegate compares each row's ID with editor_.AlgID at paint time, so the grey row
    // follows whatever the editor holds.
    DBGridAlgList->setItemDelegate(new TOwnRowDelegate(*this, editor_, *model_));
    // The name column shows a long name whole, also beside the scroll bar of a long list.
    FitListTo(CellWidth(*DBGridAlgList, CharactersWidth(*DBGridAlgList, kWholeNameLength)));
    RichEditDetail = Named<QTextEdit>(this, "RichEditDetail");
    RichEditDetail->setReadOnly(true);
    RichEditDetail->setFixedHeight(65);
    RichEditDetail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoDescript = Named<QPlainTextEdit>(this, "MemoDescript");
    MemoDescript->setReadOnly(true);
    QPalette memo = MemoDescript->palette();
    // The read-only memo takes the button colour as its background, and the main form's MemoColor
    // as its text colour only when the main form exists.
    memo.setColor(QPalette::Base, palette().color(QPalette::Button));
    if (fMain != nullptr) memo.setColor(QPalette::Text, fMain->MemoColor);
    MemoDescript->setPalette(memo);
    MemoDescript->setFixedWidth(150);
    NewHelpButton(std::nullopt);
    ButtonHelp->hide();

    auto* list = new QVBoxLayout;
    list->addWidget(descript);
    list->addWidget(DBGridAlgList, 1);
    list->addWidget(RichEditDetail);
    auto* body = new QHBoxLayout;
    body->addLayout(list, 1);
    body->addWidget(MemoDescript);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(body, 1);
    layout->addLayout(NewFooter(TFooter::OKExit, TFooterDefaults::Empty));
    // Both a change of the current row and a model reset rerun DataSource1DataChange. This keeps
    // the detail text and the OK button in step when Follow reloads the list in FormShow.
    connect(DBGridAlgList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfCopyAlg::DataSource1DataChange);
    connect(model_, &QAbstractItemModel::modelReset, this, &TfCopyAlg::DataSource1DataChange);
}

TfCopyAlg::~TfCopyAlg() = default;

// The texts are read first because DataSource1DataChange uses them. reads_ is taken once here, so
// every ring check while the dialog is open uses this snapshot of the budget.
void TfCopyAlg::FormShow() {
    const TLangFile texts = ReadTexts("CopyAlg.lng", "CopyAlg");
    NameAlgStr = texts.Read("CopyAlg", "NameAlgStr", "");
    DescrAlgStr = texts.Read("CopyAlg", "DescrAlgStr", "");
    ReadsOwnerStr = texts.Read("CopyAlg", "ReadsOwnerStr",
                               "Its data read the number whose algorithm is being edited, which "
                               "cannot be its own initial datum.");
    ClosesRingStr = texts.Read("CopyAlg", "ClosesRingStr",
                               "Its data read a number whose value is calculated from the number "
                               "whose algorithm is being edited: the numbers would read each "
                               "other in a ring, [Ring].");
    reads_ = NumberReadsOfOpenBudget();
    LoadDescription(ShellServices().LangPath() + "CopyAlgTxt01.lng", *MemoDescript);
    setWindowTitle(findChild<QLabel*>(QStringLiteral("LabelHeader"))->text());
    model_->SetTitle(0, ToQString(NameAlgStr));
    // Every algorithm of the budget, in the table's order.
    borrowed_ = std::make_unique<TFilterScope>(DM->TableAlgorithms, TFilter{});
    model_->Follow(DM->TableAlgorithms);
    if (model_->rowCount() > 0) DBGridAlgList->selectRow(0);
    // A name wider still widens the list.
    FitListTo(ColumnTextsWidth(*DBGridAlgList, 0));
    DataSource1DataChange();
}

// Only ever raises the minimum width, never lowers it. For example, a 300 px column with a 1 px
// frame and a 16 px scroll bar gives 300 + 2 + 16 = 318; if the minimum is already 350, it stays
// 350.
void TfCopyAlg::FitListTo(int columnWidth) {
    DBGridAlgList->setMinimumWidth(
        std::max(DBGridAlgList->minimumWidth(),
                 columnWidth + 2 * DBGridAlgList->frameWidth() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBGridAlgList)));
}

// The model is cleared before the scope is released, so the grid no longer shows the table's rows
// when the table's former filter returns.
void TfCopyAlg::FormClose() {
    model_->Clear();
    borrowed_.reset();
}

// Returns 0 when there is no valid current index or the model has no row at it. The ID is narrowed
// to int.
int TfCopyAlg::CurrentID() const {
    const QModelIndex current = DBGridAlgList->currentIndex();
    const TTableGridModel::TRow* row = current.isValid() ? model_->Row(current.row()) : nullptr;
    return row != nullptr ? static_cast<int>((*row)[FID].Integer()) : 0;
}

// The cases run as follows. For the edited algorithm's own row, no ring check is made, the text is
// grey and OK is disabled. A ring of one number shows ReadsOwnerStr; a longer ring shows
// ClosesRingStr with its members' names. In both ring cases the text is red and OK is disabled.
// With no ring, the text is normal and OK is enabled. accept repeats these checks.
void TfCopyAlg::DataSource1DataChange() {
    const QModelIndex current = DBGridAlgList->currentIndex();
    const TTableGridModel::TRow* row = current.isValid() ? model_->Row(current.row()) : nullptr;
    RichEditDetail->clear();
    if (row != nullptr) {
        RichEditDetail->append(ToQString(NameAlgStr + ": " + (*row)[FName].Text()));
        RichEditDetail->append(ToQString(DescrAlgStr + ": " + (*row)[FDescript].Text()));
    }
    // A new algorithm has the ID 0, as an empty list does: nothing to copy then either.
    const bool own = CurrentID() == editor_.AlgID;
    const std::vector<std::int64_t> ring = own ? std::vector<std::int64_t>() : RingClosed();
    if (ring.size() == 1)
        RichEditDetail->append(ToQString(ReadsOwnerStr));
    else if (!ring.empty())
        RichEditDetail->append(
            ToQString(ReplaceAllText(ClosesRingStr, "[Ring]", RingOfNames(ring))));
    BitBtnOK->setEnabled(!own && ring.empty());
    QPalette palette = RichEditDetail->palette();
    palette.setColor(QPalette::Text,
                     own ? QApplication::palette().color(QPalette::Disabled, QPalette::Text)
                     : !ring.empty()
                         ? QColor(Qt::red)
                         : QApplication::palette().color(QPalette::Active, QPalette::Text));
    RichEditDetail->setPalette(palette);
}

// Tries the numbers the candidate reads, in their data order. Each is checked as if the number
// owning the edited algorithm (AlgIDParent) read it, and the first non-empty ring is returned. For
// example, if the candidate reads 12 and then 40, and only 40 closes a ring, the ring for 40 is
// returned.
std::vector<std::int64_t> TfCopyAlg::RingClosed() const {
    if (CurrentID() == 0) return {};
    for (const std::int64_t number : NumbersRead(CurrentID()))
        if (std::vector<std::int64_t> ring = reads_.RingClosedBy(editor_.AlgIDParent, number);
            !ring.empty())
            return ring;
    return {};
}

// Acts only in the cases where DataSource1DataChange would enable OK; otherwise it returns and the
// dialog stays open. The edited algorithm's ID, owner, name and description are saved before the
// copied one is loaded and written back afterwards, so only the algorithm's content is taken from
// the copy.
void TfCopyAlg::accept() {
    const int id = CurrentID();
    if (id == 0 || id == editor_.AlgID || !RingClosed().empty()) return;
    const int algId = editor_.AlgID;
    const int parent = editor_.AlgIDParent;
    const std::string name = editor_.AlgName;
    const std::string descript = editor_.AlgDescript;
    editor_.ClearAll();
    editor_.ShowAlgorithm(DM->LoadAlgorithm(id));
    editor_.AlgID = algId;
    editor_.AlgIDParent = parent;
    editor_.AlgName = name;
    editor_.AlgDescript = descript;
    // Rows 0 and 1 of the title grid show the name and the description, so they are rewritten with
    // the kept identity.
    editor_.StringGridTitle->item(0, 1)->setText(ToQString(name));
    editor_.StringGridTitle->item(1, 1)->setText(ToQString(descript));
    // The lines are coloured again only after the identity has been restored.
    editor_.ColorAllLines();
    TDialogBase::accept();
}
