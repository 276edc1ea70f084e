// The tree's shape at the journal's creation and move: a new object lies at most kMaxTreeDepth
// below the budget's root and under the root or a folder; a move keeps every object of the moved
// branch within the bound and never puts a branch into itself. Whatever path wrote such a change,
// its step refuses it and the budget stays as it was; right use at the bound passes. Chains far
// deeper than the bound and rows whose parents make a loop end every walk.
#include <functional>
#include <string>

#include "KindFixture.h"
#include "common/BudgetDump.h"
#include "common/FolderChain.h"
#include "common/JournalSteps.h"
#include "store/ObjectTree.h"
#include "store/TransKindObject.h"

namespace {

constexpr int kChain = 1000;  // Level k of the chain has the ID 999 + k and lies k deep
constexpr int kHome = 3, kNotes = 4, kTop = 5000, kInner = 5001;

int Level(int k) {
    return ChainLevel(kChain, k);
}

// A chain of kMaxTreeDepth folders under the root, so that its last folder lies at the bound; a
// folder 3 "Home" with a table 4 "Notes"; and a folder 5000 "Top" holding a folder 5001, a
// branch one level deep.
class TreeDepthTest
    : public KindFixture<TAddKind<TFolderContent>, TAddKind<TTableContent>, TMoveKind> {
protected:
    TreeDepthTest() {
        AddFolderChain(budget, kChain, 0, kMaxTreeDepth);
        AddObject(kHome, 0, otFolder, "Home");
        AddObject(kNotes, kHome, otTable, "Notes");
        AddObject(kTop, 0, otFolder, "Top");
        AddObject(kInner, kTop, otFolder, "Inner");
    }

    static int PrepareAdd(int parent) {
        TTransWriter writer("ADD", -1, otFolder, "New");
        TObjectParts<TFolderContent> parts{parent, 80, "", {}};
        WriteParts(writer, parts);
        return writer.Ready();
    }
    static int PrepareMove(int id, int parent) {
        TTransWriter writer("MOVE", id, otFolder, "Moved");
        TMoveParts parts{parent, ParentOf(id), "to", "from"};
        WriteParts(writer, parts);
        return writer.Ready();
    }
    static int ParentOf(int id) {
        return static_cast<int>(Column("Objects", "IDParent", Where("ID") == id).at(0).Integer());
    }

    // Applies the change, which its step must refuse: the budget stays as it was and the change
    // is taken out of the journal.
    void ExpectRefusedChange(const std::function<int()>& prepare) {
        const std::string before = DumpBudget(budget, TDumpScope::WithoutJournal);
        const int nTrans = prepare();
        ExpectRefused([&] { ApplyTransaction(nTrans); }, "IDParent");
        EXPECT_TRUE(DumpBudget(budget, TDumpScope::WithoutJournal) == before);
        EXPECT_LT(NewestTrans(), nTrans);
        EXPECT_TRUE(shell.fatalTexts.empty());
    }
};

}  // namespace

TEST_F(TreeDepthTest, ACreationLiesWithinTheBoundUnderTheRootOrAFolder) {
    const struct {
        const char* what;
        int parent;
        bool taken;
    } cases[] = {
        {"under the root", 0, true},
        {"under a folder one short of the bound: the new object lies at it",
         Level(kMaxTreeDepth - 1), true},
        {"under the folder at the bound", Level(kMaxTreeDepth), false},
        {"under a table", kNotes, false},
        {"under an object that has no row", 777, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.taken) {
            ExpectRefusedChange([&] { return PrepareAdd(c.parent); });
            continue;
        }
        const int nTrans = PrepareAdd(c.parent);
        const int id = ApplyTransaction(nTrans);
        ASSERT_GT(id, 0);
        EXPECT_EQ(ParentOf(id), c.parent);
        EXPECT_EQ(TObjectTree::OfOpenBudget().Depth(id), c.parent == 0 ? 1 : kMaxTreeDepth);
        // Its undo and redo go through as well.
        EXPECT_TRUE(UndoTrans(nTrans));
        EXPECT_TRUE(RedoTrans(nTrans));
    }
}

TEST_F(TreeDepthTest, AMoveKeepsTheBranchWithinTheBoundAndOutOfItself) {
    const struct {
        const char* what;
        int id, parent;
        bool taken;
    } cases[] = {
        {"a branch whose deepest object lands at the bound", kTop, Level(kMaxTreeDepth - 2), true},
        {"a branch whose deepest object would lie one past it", kTop, Level(kMaxTreeDepth - 1),
         false},
        {"a leaf into the folder one short of the bound", kInner, Level(kMaxTreeDepth - 1), true},
        {"a leaf into the folder at the bound", kInner, Level(kMaxTreeDepth), false},
        {"the chain, one level lower", Level(1), kHome, false},
        {"the chain's lower half, one level higher", Level(kMaxTreeDepth / 2), 0, true},
        {"a folder into its own child", Level(10), Level(11), false},
        {"a folder into its deepest folder", Level(1), Level(kMaxTreeDepth), false},
        {"a folder into itself", kTop, kTop, false},
        {"a folder under a table", kTop, kNotes, false},
        {"a folder under an object that has no row", kTop, 777, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.taken) {
            ExpectRefusedChange([&] { return PrepareMove(c.id, c.parent); });
            continue;
        }
        const int from = ParentOf(c.id);
        const int nTrans = PrepareMove(c.id, c.parent);
        EXPECT_EQ(ApplyTransaction(nTrans), c.id);
        EXPECT_EQ(ParentOf(c.id), c.parent);
        EXPECT_TRUE(UndoTrans(nTrans));
        EXPECT_EQ(ParentOf(c.id), from);
        EXPECT_TRUE(RedoTrans(nTrans));
        EXPECT_TRUE(UndoTrans(nTrans));
    }
}

// A chain far deeper than the bound (written by something other than the program) and rows
// whose parents make a loop: every walk ends, the chain's top cannot move into its own branch
// and nothing can be created below the bound.
TEST_F(TreeDepthTest, ChainsDeeperThanTheBoundAndLoopsEndEveryWalk) {
    constexpr int kDeep = 20000, kDeepLength = 10100;
    AddFolderChain(budget, kDeep, 0, kDeepLength);
    AddObject(9000, 9001, otFolder, "Ring A");
    AddObject(9001, 9000, otFolder, "Ring B");
    AddObject(9002, 9002, otFolder, "Own parent");

    const TObjectTree tree = TObjectTree::OfOpenBudget();
    EXPECT_EQ(tree.Depth(ChainLevel(kDeep, kMaxTreeDepth)), kMaxTreeDepth);
    EXPECT_EQ(tree.Depth(ChainLevel(kDeep, kMaxTreeDepth + 1)), std::nullopt);
    EXPECT_EQ(tree.Depth(9000), std::nullopt);
    EXPECT_EQ(tree.Branch(kDeep).size(), static_cast<size_t>(kDeepLength));
    EXPECT_EQ(tree.Branch(9000).size(), 2u);
    EXPECT_EQ(tree.Branch(9002).size(), 1u);
    // The object's parents alone answer as the whole tree does.
    for (const int id : {ChainLevel(kDeep, kMaxTreeDepth - 1), ChainLevel(kDeep, kMaxTreeDepth),
                         ChainLevel(kDeep, kMaxTreeDepth + 1), ChainLevel(kDeep, kDeepLength),
                         9000, 9002, kNotes, kInner, 777}) {
        SCOPED_TRACE(id);
        const TObjectTree ancestors = TObjectTree::AncestorsInOpenBudget(id);
        EXPECT_EQ(ancestors.Depth(id), tree.Depth(id));
        EXPECT_EQ(ancestors.TakesNewObject(id), tree.TakesNewObject(id));
    }

    for (const auto& [id, parent] :
         {std::pair{kDeep, ChainLevel(kDeep, kDeepLength)},
          std::pair{kDeep, ChainLevel(kDeep, 5000)}, std::pair{ChainLevel(kDeep, 5000), kHome},
          std::pair{kTop, 9000}, std::pair{kTop, 9002}}) {
        SCOPED_TRACE(std::to_string(id) + " into " + std::to_string(parent));
        ExpectRefusedChange([&] { return PrepareMove(id, parent); });
    }
    for (const int parent : {ChainLevel(kDeep, kDeepLength), 9001, 9002}) {
        SCOPED_TRACE("a creation under " + std::to_string(parent));
        ExpectRefusedChange([&] { return PrepareAdd(parent); });
    }
    // The part of the deep chain that fits moves out of it to the top level, and a folder of
    // the loop moved there takes the loop apart: the other folder then takes a new object.
    const int fits = ChainLevel(kDeep, kDeepLength - kMaxTreeDepth + 1);
    EXPECT_EQ(ApplyTransaction(PrepareMove(fits, 0)), fits);
    EXPECT_EQ(ApplyTransaction(PrepareMove(9000, 0)), 9000);
    EXPECT_EQ(TObjectTree::OfOpenBudget().Depth(9001), 2);
    EXPECT_GT(ApplyTransaction(PrepareAdd(9001)), 0);
}
