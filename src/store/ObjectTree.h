// The shape of the open budget's object tree as its Objects rows give it, and the walks over it
// without recursion: a folder's branch.
#pragma once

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
    // Adds an object under its parent (0: the budget's root), after the parent's other children.
    // Of two rows with one ID the first gives the object's parent and type.
    void Add(int id, int parent, int type);

    // The branch of the object (0: the root, of type otBudget): the object, then depth first the
    // children of each folder in order, each child's branch before the next child; below an
    // object that is no folder nothing is walked. Each object once, so that rows whose parents
    // make a loop end the walk.
    std::vector<TMember> Branch(int id) const;

private:
    struct TNode {
        int Parent = 0;
        int Type = 0;
    };

    std::unordered_map<int, TNode> nodes_;
    std::unordered_map<int, std::vector<int>> children_;  // by parent, in order of adding
};
