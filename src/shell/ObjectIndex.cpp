// The budgets and objects of the main tree as records, without the tree widget: the object
// index with its lookups by object ID and budget folder.
#include "shell/ObjectIndex.h"

#include <algorithm>

#include "platform/EventLoop.h"
#include "schema/SchemaNames.h"
#include "shell/BudgetList.h"
#include "shell/MainState.h"

namespace {

// One row of a budget's Objects table.
struct TObjectRow {
    ObjectInfo Info;
    int Image;
    bool Expanded;
};

// A node with its saved expanded state, before the children are known.
struct TPendingNode {
    TIndexNode Node;
    bool SavedExpanded;
};

// Reads the budget's Objects table once and appends the subtree below the root (at `root`)
// depth first, each parent's children in the table's order. A row is added at most once, so
// that a damaged table whose parents form a loop cannot make the tree endless.
void AddObjectNodes(std::vector<TPendingNode>& nodes, int root, const TMainState& state) {
    // Taken before the table is read; it is used only in the block below, before any push_back
    // that could move the vector's storage.
    const ObjectInfo& budget = nodes[root].Node.Info;
    std::vector<TObjectRow> rows;
    // Parent ID to the indexes in `rows` of its children, in the table's order: rows with IDParent
    // 0 hang below the root.
    std::unordered_map<int, std::vector<size_t>> children;
    {
        TTable objects;
        objects.SetDatabaseName(budget.Path);
        objects.SetTableName(tbl::Objects);
        objects.SetIndexName(idx::Index01);
        objects.SetReadOnly(true);
        objects.Open();
        TField& id = objects.FieldByName(fld::ID);
        TField& parent = objects.FieldByName(fld::IDParent);
        TField& type = objects.FieldByName(fld::Type);
        TField& name = objects.FieldByName(fld::Name);
        TField& descript = objects.FieldByName(fld::Descript);
        TField& image = objects.FieldByName(fld::Image);
        TField& expanded = objects.FieldByName(fld::Expanded);
        // The rows come in the order of Index01, which sets each parent's children's order in the
        // tree.
        for (objects.First(); !objects.Eof(); objects.Next()) {
            TObjectRow row{{budget.IDBudget, type.AsInteger(), id.AsInteger(), parent.AsInteger(),
                            name.AsString(), descript.AsString(), budget.Path},
                           image.AsInteger(),
                           expanded.AsString() == "Y"};
            // Calendar and log nodes show the captions from the state, not the names stored in the
            // table.
            if (row.Info.Type == otCalendar) row.Info.Name = state.CalendarCaption;
            if (row.Info.Type == otLog) row.Info.Name = state.LogCaption;
            children[row.Info.IDParent].push_back(rows.size());
            rows.push_back(std::move(row));
        }
    }

    // A row marked here is never added again, even when duplicate IDs or a loop of parents lead to
    // it twice.
    std::vector<bool> added(rows.size(), false);
    // Depth first: a node, then its children's subtrees in order.
    std::vector<std::pair<int, size_t>> stack;  // (parent node, row)
    // Pushes in reverse so that the first child pops first: children at rows 3 and 5 go on the
    // stack as 5, 3, and 3 is added first.
    const auto pushChildren = [&](int node, int id) {
        const auto found = children.find(id);
        if (found == children.end()) return;
        for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
            if (!added[*it]) stack.emplace_back(node, *it);
    };
    // The root's children are the rows whose IDParent is 0; a row whose chain of parents never
    // reaches 0 is never pushed.
    pushChildren(root, 0);
    while (!stack.empty()) {
        const auto [parent, index] = stack.back();
        stack.pop_back();
        // The same row can still be on the stack twice, pushed by two nodes of one ID before
        // either copy was added.
        if (added[index]) continue;
        added[index] = true;
        const TObjectRow& row = rows[index];
        // The fields in order: Info, Image, SelectedImage, Expanded, Parent, Children, Refusal. A
        // files node shows the next icon while selected, such as 40 and 41; both start collapsed.
        TIndexNode node{row.Info, row.Image, row.Info.Type == otFiles ? row.Image + 1 : row.Image,
                        false,    parent,    {},
                        {}};
        // The index the node will have once pushed, recorded in its parent's Children before the
        // push.
        const int at = static_cast<int>(nodes.size());
        nodes[parent].Node.Children.push_back(at);
        nodes.push_back({std::move(node), row.Expanded});
        pushChildren(at, row.Info.ID);
    }
}

}  // namespace

std::vector<TBudgetRefusal> TObjectIndex::Build(TTable& budgets, const TMainState& state) {
    std::vector<TBudgetRefusal> refusals;
    std::vector<TPendingNode> pending;
    for (budgets.First(); !budgets.Eof(); budgets.Next()) {
        // The index where this budget's root will stand, and where its objects are cut off on
        // failure.
        const size_t first = pending.size();
        TBudgetRefusal budget;
        try {
            budget.Path = budgets.FieldByName(fld::Path).AsString();
            budget.Name = budgets.FieldByName(fld::Name).AsString();
            if (!IsBudgetComplete(state.DataPath, budget.Path)) continue;
            // The root stands from here on, so that a budget whose row or tables fail to read
            // keeps it, refused.
            pending.push_back(
                {{{0, otBudget, 0, -1, budget.Name, {}, budget.Path}, 0, 0, false, -1, {}, {}},
                 false});
            // Used only before AddObjectNodes, whose pushes could move the vector and leave this
            // reference dangling.
            TPendingNode& root = pending.back();
            root.Node.Info.IDBudget = root.Node.Info.ID = budgets.FieldByName(fld::ID).AsInteger();
            root.Node.Image = root.Node.SelectedImage = budgets.FieldByName(fld::Image).AsInteger();
            root.Node.Info.Descript = budgets.FieldByName(fld::Descript).AsString();
            root.SavedExpanded = budgets.FieldByName(fld::Expanded).AsString() == "Y";
            AddObjectNodes(pending, static_cast<int>(first), state);
        } catch (const EDatabaseError& error) {
            // The budget's objects read so far go; its root stays, refused and collapsed.
            budget.Reason = error.what();
            // Keeps at most the root: with first 4 and 9 nodes read, 5 remain. A failure while
            // reading Path or Name comes before the root was pushed, so the size stays at first
            // and the check below skips.
            pending.resize(std::min(pending.size(), first + 1));
            if (pending.size() > first) {
                pending[first].Node.Children.clear();
                pending[first].Node.Refusal = budget.Reason;
                pending[first].SavedExpanded = false;
            }
            refusals.push_back(std::move(budget));
        }
    }

    // Built aside and moved in only at the end, so an exception thrown from the budget list's own
    // steps, outside the try, leaves the current index as it was.
    TObjectIndex built;
    built.nodes_.reserve(pending.size());
    for (TPendingNode& node : pending) {
        built.nodes_.push_back(std::move(node.Node));
        const int at = built.Count() - 1;
        const ObjectInfo& info = built.nodes_.back().Info;
        // emplace does not overwrite, so with a duplicate folder or ID the first node in tree
        // order stays in the map.
        if (info.IDParent == -1)
            built.roots_.emplace(info.Path, at);
        else
            built.objects_[info.Path].emplace(info.ID, at);
        // Applied here, with the node's children already known, so SetExpanded can keep a
        // childless node collapsed and shift both icons by one.
        if (node.SavedExpanded) built.SetExpanded(at, true);
    }
    *this = std::move(built);
    return refusals;
}

void TObjectIndex::KeepExpandedOf(const TObjectIndex& earlier) {
    for (int at = 0; at < Count(); ++at) {
        const TIndexNode& node = nodes_[at];
        // A root is looked up by ID 0 and its folder, as the lookup rule asks.
        const int before = earlier.IndexOf(node.IsRoot() ? 0 : node.Info.ID, node.Info.Path);
        if (before < 0) continue;
        const TIndexNode& was = earlier.Node(before);
        // A refused node was forced collapsed by Build, so its state is not carried over.
        if (!was.IsRefused() && was.IsRoot() == node.IsRoot()) SetExpanded(at, was.Expanded);
    }
}

bool TObjectIndex::SetRefusal(const std::string& folder, const std::string& reason) {
    const int root = IndexOf(0, folder);
    if (root < 0) return false;
    nodes_[root].Refusal = reason;
    return true;
}

void TObjectIndex::SetExpanded(int index, bool expanded) {
    TIndexNode& node = nodes_.at(index);
    // A node without children is treated as a request to collapse.
    expanded = expanded && !node.Children.empty();
    if (node.Expanded == expanded) return;
    node.Expanded = expanded;
    // A stored icon 12 shows as 13 while expanded and 12 again once collapsed; both icons shift
    // together.
    const int step = expanded ? 1 : -1;
    node.Image += step;
    node.SelectedImage += step;
}

void TObjectIndex::SetImage(int index, int image) {
    TIndexNode& node = nodes_.at(index);
    // Both icons get the same value: image 20 on an expanded node gives 21 for each.
    node.Image = node.SelectedImage = image + (node.Expanded ? 1 : 0);
}

int TObjectIndex::IndexOf(int id, const std::string& folder) const {
    // ID 0 is only looked up among roots and any other ID only among object nodes, so a root's
    // stored budget ID never matches here.
    if (id == 0) {
        const auto root = roots_.find(folder);
        return root != roots_.end() ? root->second : -1;
    }
    const auto budget = objects_.find(folder);
    if (budget == objects_.end()) return -1;
    const auto object = budget->second.find(id);
    return object != budget->second.end() ? object->second : -1;
}

const ObjectInfo* TObjectIndex::FindObject(int id, const std::string& folder) const {
    const int index = IndexOf(id, folder);
    return index >= 0 ? &nodes_[index].Info : nullptr;
}

std::string TObjectIndex::GetObjectName(int id, const std::string& folder) const {
    const ObjectInfo* info = FindObject(id, folder);
    return info != nullptr ? info->Name : std::string();
}

std::string TObjectIndex::GetObjectDescript(int id, const std::string& folder) const {
    const ObjectInfo* info = FindObject(id, folder);
    return info != nullptr ? info->Descript : std::string();
}

int TObjectIndex::GetObjectImage(int id, const std::string& folder) const {
    const int index = IndexOf(id, folder);
    return index >= 0 ? nodes_[index].Image : 0;
}

int TObjectIndex::GetObjectType(int id, const std::string& folder) const {
    const ObjectInfo* info = FindObject(id, folder);
    return info != nullptr ? info->Type : 0;
}

int TObjectIndex::GetObjectPath(std::string& path, const std::string& separator, int id,
                                const std::string& folder) const {
    const int object = IndexOf(id, folder);
    if (object < 0) return -1;
    // Up the parents' links, which lead to the root without a loop (a node's parent stands before
    // it in the index), then the names from the root down, joined once.
    std::vector<int> ancestry;
    // Ends after the root, whose Parent is -1; the object itself is the first entry.
    for (int at = object; at >= 0; at = nodes_[at].Parent) {
        // Only the steps through object nodes let messages run; the root step does not.
        if (!nodes_[at].IsRoot()) LetMessagesRun();
        ancestry.push_back(at);
    }
    std::string names;
    for (auto at = ancestry.rbegin(); at != ancestry.rend(); ++at)
        names += nodes_[*at].Info.Name + separator;
    // With names "Home/Bills/" and path "x.txt", the path becomes "Home/Bills/x.txt".
    path = names + path;
    return 0;
}

bool TObjectIndex::IsAncestor(int ancestorId, int objectId, const std::string& folder) const {
    const int object = IndexOf(objectId, folder);
    if (object < 0) return false;
    // Stops at the root without testing its IDParent of -1; a top-level object's IDParent is 0, so
    // ancestor 0 is true for every object, and for a root itself the loop does not run and false
    // is returned.
    for (int at = object; !nodes_[at].IsRoot(); at = nodes_[at].Parent)
        if (nodes_[at].Info.IDParent == ancestorId) return true;
    return false;
}

int TObjectIndex::NameExists(int parentId, int excludedId, const std::string& name,
                             const std::string& folder) const {
    // Scans every node rather than the maps, so duplicates of an ID count too.
    for (const TIndexNode& node : nodes_) {
        if (node.Info.Path == folder && node.Info.IDParent == parentId && node.Info.Name == name &&
            node.Info.ID != excludedId)
            return 1;
    }
    return 0;
}

int TObjectIndex::HasNoChildren(int id, const std::string& folder) const {
    // A linear scan as well: any node of the folder whose IDParent equals `id` counts, the first
    // one found answers 0.
    for (const TIndexNode& node : nodes_)
        if (node.Info.Path == folder && node.Info.IDParent == id) return 0;
    return 1;
}
