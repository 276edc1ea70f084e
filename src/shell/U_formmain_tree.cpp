// The main window's tree of budgets and objects: its nodes, its build from the object index with
// the expanded states kept, the saved tree state, the lookups that select a node, and the budgets
// the tree cannot read or open, marked in it and told once each.
#include <QApplication>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Text.h"
#include "shell/AfterModal.h"
#include "shell/BudgetList.h"
#include "shell/MessageDlg.h"
#include "shell/U_formmain.h"
#include "shell/Ulanguage.h"
#include "store/U_dm.h"
#include "tree/U_fchoice.h"

// --- Nodes -------------------------------------------------------------------------------------

TTreeNode::TTreeNode(const TfMain& owner, int index) : Index(index), owner_(owner) {
    RefreshText();
    RefreshImages();
}

const TIndexNode& TTreeNode::Entry() const {
    return owner_.Index().Node(Index);
}

void TTreeNode::RefreshText() {
    const TIndexNode& entry = Entry();
    std::string text = entry.Info.Name;
    if (entry.IsRefused()) text += (text.empty() ? "" : " ") + owner_.RefusedMark();
    setText(0, ToQString(text));
    // As rich text, so that the tip wraps its lines instead of running across the screen, its
    // paths as a box shows them.
    setToolTip(0, entry.IsRefused()
                      ? QStringLiteral("<p>%1</p>")
                            .arg(ShownText(ToQString(owner_.RefusalText(entry)))
                                     .toHtmlEscaped()
                                     .replace(QLatin1Char('\n'), QStringLiteral("<br>")))
                      : QString());
}

void TTreeNode::RefreshImages() {
    const TIndexNode& entry = Entry();
    if (entry.IsRefused())
        setIcon(0, owner_.style()->standardIcon(QStyle::SP_MessageBoxWarning));
    else
        setIcon(0, owner_.ImageListTree.NodeIcon(entry.Image, entry.SelectedImage));
}

QVariant TTreeNode::data(int column, int role) const {
    if (role != Qt::FontRole || treeWidget() == nullptr) return QTreeWidgetItem::data(column, role);
    QFont font = treeWidget()->font();
    const qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
    const TMainState& state = owner_.State();
    const bool inOpenBudget = Info().Path == state.BudgetPath;
    if (IsRoot()) {
        font.setPointSizeF(size + 2);
        font.setUnderline(inOpenBudget);
    } else {
        font.setBold(inOpenBudget && Info().ID == state.IDObject);
    }
    return font;
}

// --- The tree ----------------------------------------------------------------------------------

void TfMain::RebuildTree() {
    state_.TypeObject = -1;
    {
        // The selection handler ignores every change meanwhile; the tree draws again at the
        // end, also when the budget list cannot be read.
        const QScopedValueRollback<bool> rebuilding(state_.TreeRebuilding, true);
        TreeViewMain->setUpdatesEnabled(false);
        const std::unique_ptr<QTreeWidget, void (*)(QTreeWidget*)> resume(
            TreeViewMain, [](QTreeWidget* tree) { tree->setUpdatesEnabled(true); });
        fChoice->Rebuild = true;

        // A budget list that cannot be read keeps the tree as it stands, and is told.
        TObjectIndex built;
        try {
            refusalsTold_.Built(built.Build(DM->TableBudgets, state_));
            built.KeepExpandedOf(index_);
            for (const auto& [folder, reason] : openingRefusals_) built.SetRefusal(folder, reason);
            index_ = std::move(built);
            listUnread_.clear();
        } catch (const EDatabaseError& error) {
            listUnread_ = error.what();
        }
        if (refusalsTold_.AnyUntold() || !listUnread_.empty())
            QTimer::singleShot(0, this, [this] { TellRefusedBudgets(); });

        TreeViewMain->clear();
        nodes_.clear();
        nodes_.reserve(index_.Nodes().size());
        QList<QTreeWidgetItem*> topLevel;
        for (int i = 0; i < index_.Count(); ++i) {
            auto* node = new TTreeNode(*this, i);
            nodes_.push_back(node);
            const int parent = index_.Node(i).Parent;
            if (parent < 0)
                topLevel.append(node);
            else
                nodes_[parent]->addChild(node);
        }
        TreeViewMain->addTopLevelItems(topLevel);
        // The widget's nodes take the expanded state the index holds (which has counted the
        // icons).
        for (int i = 0; i < index_.Count(); ++i)
            if (index_.Node(i).Expanded) nodes_[i]->setExpanded(true);
    }
    // Nothing is selected: every frame is hidden and the start panel is seen.
    ShowFrame();
    // What the build's reading found (a log kept aside, indexes rebuilt) is told now, not by some
    // later opening.
    NoteTablesFindings();
}

// Every expansion and collapse, by the user or by the program, goes into the index, whose icons
// follow (+1 while expanded); the node then shows them.
void TfMain::TreeViewMainExpanded(QTreeWidgetItem* item, bool expanded) {
    auto* node = static_cast<TTreeNode*>(item);
    index_.SetExpanded(node->Index, expanded);
    node->RefreshImages();
}

// Expands a node that has children (one without children cannot be expanded) or collapses it.
void TfMain::SetNodeExpanded(TTreeNode* node, bool expanded) {
    node->setExpanded(expanded && node->childCount() > 0);
}

void TfMain::SaveTreeState() {
    ::SaveTreeState(index_, SelectedIndex());
}

int TfMain::SelectObject(int id, const std::string& folder) {
    const int index = index_.IndexOf(id, folder);
    if (index < 0) return 0;
    TTreeNode* node = nodes_[index];
    TreeViewMain->setCurrentItem(node);
    TreeViewMain->setFocus();
    if (node->Info().Type == otBudget || node->Info().Type == otFolder) SetNodeExpanded(node, true);
    return 1;
}

int TfMain::SelectedIndex() const {
    for (const TTreeNode* node : nodes_)
        if (node->isSelected()) return node->Index;
    return -1;
}

int TfMain::NodeIndexOf(const TTreeNode* node) const {
    if (node == nullptr) return -1;
    return index_.IndexOf(node->IsRoot() ? 0 : node->Info().ID, node->Info().Path);
}

// --- Budgets that cannot be read or opened -----------------------------------------------------

std::string TfMain::TakeUntoldRefusals(const std::set<std::string>& toldOtherwise) {
    refusalsTold_.ToldOtherwise(toldOtherwise);
    std::vector<TBudgetRefusal> untold = refusalsTold_.TakeUntold();
    std::string text = std::exchange(listUnread_, {});
    if (untold.empty()) return text;
    const TLangFile texts(state_.LangPath + "Main.lng");
    return (text.empty() ? "" : text + "\n\n") + RefusedBudgetsText(texts, untold);
}

// Once no modal window runs (the step's dialog has closed) and no selection change is under way,
// one box names the budgets the last builds could not read and that were not told yet.
void TfMain::TellRefusedBudgets() {
    if (AfterModalWindow(this, [this] { TellRefusedBudgets(); })) return;
    if (state_.TreeChanging) {
        QTimer::singleShot(0, this, [this] { TellRefusedBudgets(); });
        return;
    }
    const std::string text = TakeUntoldRefusals({});
    if (!text.empty()) MessageDlg(text, TMsgDlgType::mtError, mbOK, this);
}

bool TfMain::BudgetRefused(const std::string& folder) const {
    const int root = index_.IndexOf(0, folder);
    return root >= 0 && index_.Node(root).IsRefused();
}

void TfMain::ShowRefusedBudget(const ObjectInfo& node) {
    refusedShown_ = node.Path;
    state_.IDObject = 0;
    state_.TypeObject = otRefusedBudget;
    TreeViewMain->viewport()->update();  // no object of the open budget stands bold
    ShowFrame();
}

const ObjectInfo* TfMain::FrameNode() const {
    if (state_.TypeObject == otRefusedBudget) return index_.FindObject(0, refusedShown_);
    return index_.FindObject(state_.IDObject, state_.BudgetPath);
}

void TfMain::TryBudgetAgain(const std::string& folder) {
    openingRefusals_.erase(folder);
    RebuildTree();
    refusalsTold_.ToldOtherwise({folder});  // the frame says it
    SelectBudget(folder);
}

void TfMain::MarkOpeningRefusal(const std::string& folder, const std::string& reason) {
    if (reason.empty()) {
        if (openingRefusals_.erase(folder) == 0) return;
    } else {
        openingRefusals_[folder] = reason;
    }
    if (!index_.SetRefusal(folder, reason)) return;
    TTreeNode* root = nodes_[index_.IndexOf(0, folder)];
    root->RefreshText();
    root->RefreshImages();
}

std::string TfMain::RefusedMark() const {
    return RefusedBudgetMark(TLangFile(state_.LangPath + "Main.lng"));
}

std::string TfMain::RefusalText(const TIndexNode& root) const {
    return RefusedBudgetText(TLangFile(state_.LangPath + "Main.lng"), root.AsRefusal());
}
