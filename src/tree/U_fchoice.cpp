// The tree chooser: the open budget's tree, from which the user picks a node; in its move mode
// the folder (or the budget's top level) that the selected object of the main tree moves into.
#include "tree/U_fchoice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSpinBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "platform/EventLoop.h"
#include "platform/Text.h"
#include "shell/MessageDlg.h"
#include "shell/ShellServices.h"
#include "shell/U_formmain.h"
#include "shell/Ulanguage_widgets.h"
#include "store/TransKindObject.h"
#include "store/Utransactions.h"
#include "tree/TreeChange.h"
#include "tree/U_frchoicefolder.h"
#include "algorithms/U_frchoicedatasource.h"
#include "algorithms/Ugetdata.h"
#include "algorithms/Uq519algtextformat.h"
#include "decimal/Uchecksymbols.h"

namespace {

// The file and the section that FormShow reads the chooser's and its frames' texts from.
constexpr const char* kFile = "Choice.lng";
constexpr const char* kSection = "Choice";
const QColor kGreen(0, 128, 0);

// Draws each node in the colours that the chooser gives it.
class TChoiceDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the tree widget, so it is deleted with the tree. It holds the
    // chooser by reference.
    explicit TChoiceDelegate(TfChoice& choice)
        : QStyledItemDelegate(choice.TreeViewChoice), choice_(choice) {}

protected:
    // The base class fills the option first. The chooser then changes its colours and its selected
    // flag. Every item is made by NewNode, so the cast to TChoiceNode holds.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (const auto* node =
                static_cast<const TChoiceNode*>(choice_.TreeViewChoice->itemFromIndex(index)))
            choice_.TreeViewChoiceCustomDrawItem(*node, *option);
    }

private:
    TfChoice& choice_;
};

}  // namespace

TChoiceNode::TChoiceNode(ObjectInfo info, int image) : Info(std::move(info)), Image(image) {
    setText(0, ToQString(Info.Name));
}

// The tree is on the left (Panel4). On the right, Panel3 shows the preparation label and later
// hosts the mode's frame, above the footer (Panel2). FormShow makes the frames.
TfChoice::TfChoice(TfMain& main) : TDialogBase("fChoice", &main), main_(main) {
    setModal(true);
    resize(720, 440);

    Panel4 = Named<QFrame>(this, "Panel4");
    TreeViewChoice = Named<QTreeWidget>(Panel4, "TreeViewChoice");
    TreeViewChoice->setHeaderHidden(true);
    // Names stand whole: a long one makes the tree scroll sideways instead of being cut.
    TreeViewChoice->header()->setStretchLastSection(false);
    TreeViewChoice->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TreeViewChoice->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewChoice->setIconSize(QSize(16, 16));
    TreeViewChoice->setItemDelegate(new TChoiceDelegate(*this));
    // The selection is drawn on the node's text only, so that a node drawn unselected shows
    // no highlight beside it either.
    TreeViewChoice->setStyleSheet(QStringLiteral("QTreeView { show-decoration-selected: 0; }"));
    auto* treeLayout = new QVBoxLayout(Panel4);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(TreeViewChoice);

    Panel3 = Named<QFrame>(this, "Panel3");
    LabelPrepare = Named<QLabel>(Panel3, "LabelPrepare", QStringLiteral("Preparation ..."));
    LabelPrepare->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(Panel3))->addWidget(LabelPrepare);

    Panel2 = Named<QFrame>(this, "Panel2");
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(Panel3, 1);
    rightLayout->addWidget(Panel2);
    QHBoxLayout* footer = NewFooter(TFooter::OKExit);
    footer->setContentsMargins(0, 0, 0, 0);
    Panel2->setLayout(footer);

    Splitter1 = Named<QSplitter>(this, "Splitter1", Qt::Horizontal);
    Splitter1->addWidget(Panel4);
    Splitter1->addWidget(right);
    // The right side takes any extra width. The starting sizes add up to the dialog's width of
    // 720.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({280, 440});
    (new QVBoxLayout(this))->addWidget(Splitter1);

    // FormActivate blocks this signal while it builds and selects, and then calls the handler once
    // itself.
    connect(TreeViewChoice, &QTreeWidget::currentItemChanged, this,
            &TfChoice::TreeViewChoiceChange);
}

TfChoice::~TfChoice() = default;

// Mode must be set before showing, and Source too in the data-source mode. An unknown mode or a
// missing object throws logic_error. The tree stays hidden, and both buttons stay disabled, until
// FormActivate has hosted the frame.
void TfChoice::FormShow() {
    ImageLogo->setPixmap(QPixmap::fromImage(main_.LogoBitmap));
    const TLangFile texts = ReadTexts(kFile, kSection);
    LabelPrepare->show();
    BitBtnOK->setEnabled(false);
    BtnExit->setEnabled(false);
    TreeViewChoice->hide();

    const TMainState& state = ShellServices().State();
    const TObjectIndex& index = ShellServices().Index();
    switch (Mode) {
        case kModeMove: {
            // Nodes of any type outside AllowedTypes are drawn greyed and without highlight
            // (TreeViewChoiceCustomDrawItem).
            AllowedTypes = {otFolder, otBudget};
            folder_ = state.BudgetPath;
            const ObjectInfo* moved = index.FindObject(state.IDObject, folder_);
            // ID 0 is the budget itself, which the check refuses to move, as it does a negative
            // ID.
            if (moved == nullptr || state.IDObject <= 0)
                throw std::logic_error("The tree chooser moves the selected object only");
            moved_ = *moved;
            // A copy of the open budget's tree, used only to check the depth of a move.
            tree_ = TObjectTree::OfOpenBudget();
            FrameFolder = new TfrChoiceFolder(Panel3, main_.MemoColor);
            FrameFolder->hide();
            FrameFolder->ReadTexts(texts);
            setWindowTitle(FrameFolder->LabelHeader->text());
            // Shows the image, name and description of the object with the given ID in one group
            // of the frame. The object goes in the Object group and its current parent in the From
            // group.
            const auto show = [&](TfrChoiceFolder::TGroup group, int id) {
                FrameFolder->ShowGroup(
                    group, main_.ImageListTree.Pixmap(index.GetObjectImage(id, folder_)),
                    index.GetObjectName(id, folder_), index.GetObjectDescript(id, folder_));
            };
            show(TfrChoiceFolder::TGroup::Object, moved_.ID);
            show(TfrChoiceFolder::TGroup::From, moved_.IDParent);
            break;
        }
        case kModeDataSource: {
            if (Source == nullptr)
                throw std::logic_error("The tree chooser needs the datum to choose a source for");
            AllowedTypes = {otNumber, otPay, otCalendar};
            folder_ = state.BudgetPath;
            FrameDataSource = new TfrChoiceDataSource(Panel3, main_.MemoColor);
            FrameDataSource->hide();
            const TfrChoiceDataSource::TWarnings warnings = FrameDataSource->ReadTexts(texts);
            WarningText = warnings.Excluded;
            RingWarningText = warnings.Ring;
            // These reads let DataSourceChange find the ring that choosing a number would close.
            reads_ = NumberReadsOfOpenBudget();
            setWindowTitle(FrameDataSource->LabelHeader->text());
            break;
        }
        default:
            throw std::logic_error("The tree chooser has no mode " + std::to_string(Mode));
    }
}

void TfChoice::showEvent(QShowEvent* event) {
    TDialogBase::showEvent(event);
    // Only a show made by the program queues FormActivate, so the dialog first paints with its
    // preparation label. A show from the window system, such as a restore, builds nothing again.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, &TfChoice::FormActivate, Qt::QueuedConnection);
}

void TfChoice::FormActivate() {
    // A dialog closed before its first paint has nothing left to prepare.
    QFrame* frame = HostedFrame();
    // A dialog closed before this queued call runs, or one whose frame FormClose has deleted, has
    // nothing left to do.
    if (!isVisible() || frame == nullptr) return;
    // Lets the preparation label paint before the tree is built.
    LetMessagesRun();
    {
        // The selection handler runs once at the end, for the node finally selected.
        const QSignalBlocker quiet(TreeViewChoice);
        // The tree is built again only while Rebuild is set. Otherwise the nodes built before are
        // kept and only collapsed.
        if (Rebuild) {
            TreeViewChoice->setUpdatesEnabled(false);
            TreeViewChoice->clear();
            const TObjectIndex& index = ShellServices().Index();
            const int root = index.IndexOf(0, folder_);
            // The budget's root node is made by hand, with ID 0 and parent -1, from the shell's
            // name for the budget.
            ObjectInfo budget{.Type = otBudget,
                              .ID = 0,
                              .IDParent = -1,
                              .Name = ShellServices().BudgetName(),
                              .Descript = index.GetObjectDescript(0, folder_),
                              .Path = folder_};
            TChoiceNode* rootNode = NewNode(std::move(budget), index.GetObjectImage(0, folder_));
            AddChoiceNodes(root, rootNode);
            TreeViewChoice->addTopLevelItem(rootNode);
            TreeViewChoice->setUpdatesEnabled(true);
            Rebuild = false;
        }
        // After all nodes are collapsed, SelectChoiceNode expands only the ancestors of the node
        // it selects.
        TreeViewChoice->collapseAll();
        LabelPrepare->hide();
        Panel3->layout()->addWidget(frame);
        frame->show();
        if (Mode == kModeMove)
            SelectChoiceNode(moved_.ID);
        else
            RestoreSourceSelection();
    }
    // Runs once, after the blocker has ended, for whatever node is now current. This call also
    // enables OK when that node qualifies.
    TreeViewChoiceChange();
    BtnExit->setEnabled(true);
    TreeViewChoice->show();
    TreeViewChoice->setFocus();
}

void TfChoice::AddChoiceNodes(int parentIndex, QTreeWidgetItem* parentNode) {
    const TObjectIndex& index = ShellServices().Index();
    // A list of the nodes whose children are still to add, so that any depth is built.
    std::vector<std::pair<int, QTreeWidgetItem*>> next{{parentIndex, parentNode}};
    while (!next.empty()) {
        const auto [at, parent] = next.back();
        next.pop_back();
        // Each parent gets its children in the index's order. The stack only changes which parent
        // is filled next.
        for (const int child : index.Node(at).Children) {
            const TIndexNode& entry = index.Node(child);
            // The chooser shows every node with its stored (collapsed) icon.
            TChoiceNode* node = NewNode(entry.Info, entry.Image - (entry.Expanded ? 1 : 0));
            parent->addChild(node);
            next.emplace_back(child, node);
        }
    }
}

TChoiceNode* TfChoice::NewNode(ObjectInfo info, int image) const {
    auto* node = new TChoiceNode(std::move(info), image);
    node->setIcon(0, QIcon(main_.ImageListTree.Pixmap(image)));
    return node;
}

// Walks every node and selects the first one with the ID, expanding its ancestors. When no node
// has the ID, the tree has no current item, and the handler then sees none.
bool TfChoice::SelectChoiceNode(int id) {
    for (QTreeWidgetItemIterator it(TreeViewChoice); *it != nullptr; ++it) {
        auto* node = static_cast<TChoiceNode*>(*it);
        if (node->Info.ID != id) continue;
        for (QTreeWidgetItem* above = node->parent(); above != nullptr; above = above->parent())
            above->setExpanded(true);
        TreeViewChoice->setCurrentItem(node);
        TreeViewChoice->scrollToItem(node);
        TreeViewChoice->setFocus();
        return true;
    }
    TreeViewChoice->setCurrentItem(nullptr);
    return false;
}

const TChoiceNode* TfChoice::SelectedNode() const {
    return static_cast<const TChoiceNode*>(TreeViewChoice->currentItem());
}

// A target is a folder or the budget. It is neither the moved object, nor its current parent
// (which would change nothing), nor any node below the moved object. For example, folder 5 under
// the budget refuses both 5 and 0.
bool TfChoice::IsMoveTarget(const ObjectInfo& target) const {
    return (target.Type == otFolder || target.Type == otBudget) && target.ID != moved_.ID &&
           target.ID != moved_.IDParent &&
           !ShellServices().Index().IsAncestor(moved_.ID, target.ID, folder_);
}

// The frame of the current mode, or null once FormClose has deleted it.
QFrame* TfChoice::HostedFrame() const {
    if (Mode == kModeDataSource) return FrameDataSource.data();
    return FrameFolder.data();
}

void TfChoice::RestoreSourceSelection() {
    const ExtData& source = *Source;
    // A source with no object yet (-1) selects the last node chosen here, or, failing that, the
    // main tree's selected object.
    if (source.IDObject == -1) {
        SelectChoiceNode(LastChoice != -1 ? LastChoice : ShellServices().State().IDObject);
        return;
    }
    SelectChoiceNode(source.IDObject);
    if (source.TypeObject == kSourcePay || source.TypeObject == kSourceCalendar) {
        QComboBox* combo = source.TypeObject == kSourcePay ? FrameDataSource->ComboBoxSubSource
                                                           : FrameDataSource->ComboBoxSubDate;
        // A sub-source outside the list leaves none selected.
        combo->setCurrentIndex(source.SubSource >= 1 && source.SubSource <= combo->count()
                                   ? source.SubSource - 1
                                   : -1);
    }
    // Parameters of digits only; anything else leaves the frame's default.
    const auto restore = [](const std::string& text, QSpinBox& spin) {
        // At most 9 digits keeps std::stoi inside int: the largest such value is 999999999.
        if (!text.empty() && IsDigitString(text) && text.size() <= 9)
            spin.setValue(std::stoi(text));
    };
    restore(source.Param1, *FrameDataSource->UpDownDay);
    restore(source.Param2, *FrameDataSource->UpDownMonthDecr);
}

void TfChoice::DataSourceChange(const TChoiceNode* node) {
    TfrChoiceDataSource& frame = *FrameDataSource;
    const int type = node != nullptr ? node->Info.Type : -1;
    frame.ChosenType = ChosenType;
    frame.ShowSubSource(0);
    // The number with ID IDExcluded can never be chosen. Any other number is refused when
    // RingClosedBy finds a ring that choosing it would close. The warning then names the ring in
    // place of "[Ring]".
    const bool excluded = type == otNumber && node->Info.ID == IDExcluded;
    const std::vector<std::int64_t> ring = type == otNumber && !excluded
                                               ? reads_.RingClosedBy(IDExcluded, node->Info.ID)
                                               : std::vector<std::int64_t>();
    const bool allowed =
        (type == otNumber && !excluded && ring.empty()) || type == otPay || type == otCalendar;
    // Only a number, a pay or a calendar can be allowed, so the node is not null here.
    if (allowed)
        frame.ShowObject(main_.ImageListTree.Pixmap(node->Image), node->Info.Name,
                         node->Info.Descript);
    else
        frame.ShowObject(QPixmap(), "", "");
    frame.ShowWarning(excluded ? WarningText
                      : ring.empty()
                          ? std::string()
                          : ReplaceAllText(RingWarningText, "[Ring]", RingOfNames(ring)));
    // ShowSubSource(0) above hides the sub-source controls of the previous node. They are shown
    // again only for a pay or a calendar.
    if (type == otPay || type == otCalendar) frame.ShowSubSource(type);
    BitBtnOK->setEnabled(allowed);
}

void TfChoice::WriteSource() {
    const TChoiceNode* node = SelectedNode();
    if (node == nullptr || Source == nullptr) return;
    ExtData& source = *Source;
    source.IDObject = node->Info.ID;
    source.TypeObject = node->Info.Type;
    // A number keeps its Param1 and Param2 unchanged. A pay or a calendar stores the combo's
    // position plus one (0 when nothing is selected) and the frame's day and month texts.
    if (node->Info.Type == otNumber) {
        source.SubSource = 0;
    } else {
        const QComboBox* combo = node->Info.Type == otPay ? FrameDataSource->ComboBoxSubSource
                                                          : FrameDataSource->ComboBoxSubDate;
        source.SubSource = combo->currentIndex() + 1;
        source.Param1 = FrameDataSource->DayText();
        source.Param2 = FrameDataSource->MonthDecrText();
    }
    // Remembered so that the next source with no object opens on this node.
    LastChoice = node->Info.ID;
}

void TfChoice::TreeViewChoiceChange() {
    const TChoiceNode* target = SelectedNode();
    // With no node selected, ChosenType is 0.
    ChosenType = target != nullptr ? target->Info.Type : 0;
    if (Mode == kModeDataSource) {
        // After FormClose the frame pointers are null, so a late selection change does nothing.
        if (!FrameDataSource.isNull()) DataSourceChange(target);
        return;
    }
    if (FrameFolder.isNull()) return;
    const bool valid = target != nullptr && IsMoveTarget(target->Info);
    if (valid)
        FrameFolder->ShowGroup(TfrChoiceFolder::TGroup::To,
                               main_.ImageListTree.Pixmap(target->Image), target->Info.Name,
                               target->Info.Descript);
    else
        FrameFolder->ShowGroup(TfrChoiceFolder::TGroup::To, QPixmap(), "", "");
    // A folder that takes the object, but so deep that its branch would pass the tree's bound.
    const bool tooDeep = valid && !tree_.TakesMovedObject(moved_.ID, target->Info.ID);
    FrameFolder->ShowTooDeep(tooDeep);
    BitBtnOK->setEnabled(valid && !tooDeep);
}

void TfChoice::TreeViewChoiceCustomDrawItem(const TChoiceNode& node,
                                            QStyleOptionViewItem& option) const {
    const bool allowed =
        std::find(AllowedTypes.begin(), AllowedTypes.end(), node.Info.Type) != AllowedTypes.end();
    // The moved object is green only while it is not selected. A node of a type that is not
    // allowed loses its highlight even when it is current. OK still depends on the change handler
    // alone.
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QPalette& palette = option.palette;
    // The moved object is green whatever its type: a pay or a table as much as a folder.
    if (!selected && Mode == kModeMove && node.Info.ID == moved_.ID) {
        palette.setColor(QPalette::Text, kGreen);
    } else if (!allowed) {
        option.state.setFlag(QStyle::State_Selected, false);
        palette.setColor(QPalette::Text, palette.color(QPalette::Disabled, QPalette::WindowText));
    }
}

// Runs only through accept, and OK is enabled only for a valid target, so a node is selected. The
// parts carry the new and old parents' IDs and names.
std::unique_ptr<TTransWriter> TfChoice::WriteMoveTransaction() {
    const TChoiceNode* target = SelectedNode();
    auto writer = std::make_unique<TTransWriter>(kActMove, moved_.ID, moved_.Type, moved_.Name);
    TMoveParts parts{target->Info.ID, moved_.IDParent, target->Info.Name,
                     ShellServices().Index().GetObjectName(moved_.IDParent, folder_)};
    WriteParts(*writer, parts);
    return writer;
}

void TfChoice::accept() {
    // Both buttons are disabled, and their state is painted, before the move is written, so that a
    // second click cannot start another.
    BitBtnOK->setEnabled(false);
    BtnExit->setEnabled(false);
    LetMessagesRun();
    if (Mode == kModeDataSource) {
        WriteSource();
        return TDialogBase::accept();
    }

    // Rebuilding the main tree marks this tree stale too. A move that could not be written (the
    // failure was shown) leaves the dialog open on the chosen folder, for OK again once the
    // cause is gone, if the folder still takes the object.
    bool applied = false;
    // RunShowingError gives false when it has shown an exception.
    if (!RunShowingError([&] { applied = ApplyTreeChange([this] { return WriteMoveTransaction(); }); },
                         this)) {
        BtnExit->setEnabled(true);
        return TreeViewChoiceChange();
    }
    // The move was not applied and nothing changed, so the dialog closes as cancelled.
    if (!applied) return TDialogBase::reject();
    main_.TreeViewMain->setFocus();
    TDialogBase::accept();
}

// Deleting the frames nulls their pointers, which the handlers and F1 check. The label is shown
// again for the next opening.
void TfChoice::FormClose() {
    delete FrameFolder;
    delete FrameDataSource;
    LabelPrepare->show();
}

void TfChoice::keyPressEvent(QKeyEvent* event) {
    // F1 works only while a frame is hosted, and it clicks the Help button of whichever frame
    // exists.
    if (event->key() == Qt::Key_F1 && HostedFrame() != nullptr) {
        if (!FrameFolder.isNull()) FrameFolder->ButtonHelp->click();
        if (!FrameDataSource.isNull()) FrameDataSource->ButtonHelp->click();
        return;
    }
    TDialogBase::keyPressEvent(event);
}
