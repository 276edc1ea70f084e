// The shape of the open budget's object tree as its Objects rows give it, and the walks over it
// without recursion: a folder's branch, how deep an object lies, and whether a new or moved
// object stays within the tree's depth bound (kMaxTreeDepth).
#include "store/ObjectTree.h"

#include <unordered_set>
#include <utility>

#include "schema/SchemaNames.h"
#include "shell/ObjectIndex.h"
#include "store/FieldRules.h"
#include "store/U_dm.h"

// The root (ID 0) has no row, so nodes_ never holds 0, and children_[0] lists the top-level
// objects.
TObjectTree TObjectTree::OfOpenBudget() {
    TObjectTree tree;
    TBudgetTable objects(tbl::Objects);
    TField& id = objects.FieldByName(fld::ID);
    TField& parent = objects.FieldByName(fld::IDParent);
    TField& type = objects.FieldByName(fld::Type);
    for (; !objects.Eof(); objects.Next())
        tree.Add(id.AsInteger(), parent.AsInteger(), type.AsInteger());
    return tree;
}

// The chain is followed upward by Locate. It stops at the root, at a missing row, at an ID already
// added (a loop), or after kMaxTreeDepth + 1 rows. The resulting tree holds only ancestors, so
// Depth works on it but Branch does not.
TObjectTree TObjectTree::AncestorsInOpenBudget(int id) {
    TObjectTree tree;
    if (id == 0) return tree;  // the root has no row
    TBudgetTable objects(tbl::Objects);
    for (int at = id, read = 0; at != 0 && read <= kMaxTreeDepth && !tree.nodes_.contains(at);
         ++read) {
        if (!objects.Locate(fld::ID, {at})) break;
        const int parent = objects.FieldByName(fld::IDParent).AsInteger();
        tree.Add(at, parent, objects.FieldByName(fld::Type).AsInteger());
        at = parent;
    }
    return tree;
}

// For a duplicate ID, emplace keeps the first node, while children_ still lists the ID under each
// parent it was added with.
void TObjectTree::Add(int id, int parent, int type) {
    nodes_.emplace(id, TNode{parent, type});
    children_[parent].push_back(id);
}

// The walk is depth-first. Children are pushed in reverse so they come out in stored order.
// `walked` stops loops. Only folders and the root are expanded, and an ID without a node is given
// Type 0.
std::vector<TObjectTree::TMember> TObjectTree::Branch(int id) const {
    std::vector<TMember> branch;
    std::unordered_set<int> walked;
    std::vector<int> next{id};
    while (!next.empty()) {
        const int at = next.back();
        next.pop_back();
        if (!walked.insert(at).second) continue;
        const auto node = nodes_.find(at);
        const TMember member{at, node != nodes_.end() ? node->second.Type : 0};
        branch.push_back(member);
        if (member.Type != otFolder && at != 0) continue;
        if (const auto children = children_.find(at); children != children_.end())
            next.insert(next.end(), children->second.rbegin(), children->second.rend());
    }
    return branch;
}

std::optional<int> TObjectTree::Depth(int id) const {
    return DepthAvoiding(id, 0);  // the walk ends at the root before it could meet it
}

// The steps up to the root are counted. For example, an object in a top-level folder gives 2:
// itself, then the folder, then 0. Meeting `avoided` or kMaxTreeDepth steps (which also ends a
// loop) gives nothing.
std::optional<int> TObjectTree::DepthAvoiding(int id, int avoided) const {
    int depth = 0;
    for (int at = id; at != 0; ++depth) {
        if (at == avoided || depth == kMaxTreeDepth) return std::nullopt;
        const auto node = nodes_.find(at);
        if (node == nodes_.end()) return std::nullopt;
        at = node->second.Parent;
    }
    return depth;
}

// The result is true when nothing lies more than `levels` below `id`. With levels 0, `id` must
// have no children.
bool TObjectTree::BranchWithin(int id, int levels) const {
    std::unordered_set<int> walked{id};
    std::vector<std::pair<int, int>> next{{id, 0}};  // (object, levels below `id`)
    while (!next.empty()) {
        const auto [at, level] = next.back();
        next.pop_back();
        const auto children = children_.find(at);
        if (children == children_.end()) continue;
        for (const int child : children->second) {
            if (!walked.insert(child).second) continue;
            if (level + 1 > levels) return false;
            next.emplace_back(child, level + 1);
        }
    }
    return true;
}

bool TObjectTree::IsFolderOrRoot(int id) const {
    if (id == 0) return true;
    const auto node = nodes_.find(id);
    return node != nodes_.end() && node->second.Type == otFolder;
}

// The new object would lie at depth + 1, which must not exceed kMaxTreeDepth.
bool TObjectTree::TakesNewObject(int parent) const {
    const std::optional<int> depth = Depth(parent);
    return IsFolderOrRoot(parent) && depth && *depth < kMaxTreeDepth;
}

// Avoiding `id` refuses a parent inside the moved branch. The moved object lands at depth + 1, so
// its branch may reach kMaxTreeDepth - depth - 1 levels below it: with the parent at depth 2, that
// is kMaxTreeDepth - 3 levels.
bool TObjectTree::TakesMovedObject(int id, int parent) const {
    if (!IsFolderOrRoot(parent)) return false;
    const std::optional<int> depth = DepthAvoiding(parent, id);
    return depth && *depth < kMaxTreeDepth && BranchWithin(id, kMaxTreeDepth - *depth - 1);
}
