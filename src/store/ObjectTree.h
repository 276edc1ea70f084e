// The shape of the open budget's object tree as its Objects rows give it, and the walks over it
// without recursion: a folder's branch, how deep an object lies, and whether a new or moved
// object stays within the tree's depth bound (kMaxTreeDepth).
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

class TObjectTree {
public:
    struct TMember {
        int ID = 0;
        int Type = 0;
    };

    // The open budget's Objects rows, read once, each parent's children in the order of Index01.
    static TObjectTree OfOpenBudget();
    // Only the open budget's Objects rows of the object and its parents, found by ID one by one
    // up to the root, and no further than the walks look (kMaxTreeDepth steps, a parent met
    // again, an ID without a row): Depth and TakesNewObject of that object answer as over the
    // whole tree, at the cost of the object's depth instead of the budget's size.
    static TObjectTree AncestorsInOpenBudget(int id);
    // Adds an object under its parent (0: the budget's root), after the parent's other children.
    // Of two rows with one ID the first gives the object's parent and type.
    void Add(int id, int parent, int type);

    // The branch of the object (0: the root, of type otBudget): the object, then depth first the
    // children of each folder in order, each child's branch before the next child; below an
    // object that is no folder nothing is walked. Each object once, so that rows whose parents
    // make a loop end the walk.
    std::vector<TMember> Branch(int id) const;
    // How deep the object lies: 0 for the budget's root (ID 0), 1 right under it. Nothing when
    // its parents do not lead to the root within kMaxTreeDepth steps: it lies deeper than the
    // bound, or its parents make a loop or name an object without a row.
    std::optional<int> Depth(int id) const;
    // Whether an object created under `parent` lies within the bound: the parent is the root, or
    // a folder at most kMaxTreeDepth - 1 deep.
    bool TakesNewObject(int parent) const;
    // Whether the object may move under `parent`: the parent is the root or a folder outside the
    // object's branch, and no object of the branch then lies deeper than kMaxTreeDepth.
    bool TakesMovedObject(int id, int parent) const;

private:
    struct TNode {
        int Parent = 0;
        int Type = 0;
    };
    // The depth of `id` as Depth gives it; nothing as well when the way up meets `avoided`.
    std::optional<int> DepthAvoiding(int id, int avoided) const;
    // Whether no object of the object's branch lies more than `levels` below it, each object
    // walked once and the walk ended as soon as one does.
    bool BranchWithin(int id, int levels) const;
    // Whether the object is the root or a folder.
    bool IsFolderOrRoot(int id) const;

    std::unordered_map<int, TNode> nodes_;
    std::unordered_map<int, std::vector<int>> children_;  // by parent, in order of adding
};
