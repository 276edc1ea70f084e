// The shape of the open budget's object tree as its Objects rows give it, and the walks over it
// without recursion: a folder's branch.
#include "store/ObjectTree.h"

#include <unordered_set>
#include <utility>

#include "schema/SchemaNames.h"
#include "shell/ObjectIndex.h"
#include "store/U_dm.h"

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

void TObjectTree::Add(int id, int parent, int type) {
    nodes_.emplace(id, TNode{parent, type});
    children_[parent].push_back(id);
}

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
