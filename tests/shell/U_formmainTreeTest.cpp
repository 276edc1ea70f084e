// The tree of budgets and objects in the main window: built from the object index, icons,
// selection, the saved tree state and budgets whose folders or tables are gone or damaged.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFontMetrics>
#include <QScrollBar>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>

#include "BudgetsFixture.h"
#include "common/CraftedTables.h"
#include "common/FakeShellServices.h"
#include "common/FolderChain.h"
#include "common/ShownBoxes.h"
#include "common/SideFileEntries.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "store/Usettings.h"

namespace fs = std::filesystem;

namespace {

class TreeTest : public BudgetsFixture {
protected:
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const TTreeNode* node : window->Nodes()) texts.push_back(node->Info().Name);
        return texts;
    }
    TTreeNode* Node(int index) const { return window->Nodes().at(index); }
};

TEST_F(TreeTest, ShowsEveryCompleteBudgetWithItsObjectsInOrder) {
    const TfMain& main = Start();
    EXPECT_TRUE(messages.Calls().empty());
    EXPECT_EQ(Texts(), kTree);
    EXPECT_EQ(main.TreeViewMain->topLevelItemCount(), 3);
    EXPECT_EQ(main.SelectedIndex(), -1);
    EXPECT_EQ(main.State().TypeObject, -1);
    EXPECT_FALSE(main.State().TreeRebuilding);

    // Node i of the tree stands for node i of the index, under the node of its parent.
    ASSERT_EQ(main.Nodes().size(), main.Index().Nodes().size());
    for (size_t i = 0; i < main.Nodes().size(); ++i) {
        EXPECT_EQ(Node(i)->Index, int(i));
        EXPECT_EQ(&Node(i)->Info(), &main.Index().Node(i).Info);
        const int parent = main.Index().Node(i).Parent;
        EXPECT_EQ(Node(i)->parent(), parent < 0 ? nullptr : Node(parent));
    }
    EXPECT_EQ(Node(0)->Info().Path, home);
    EXPECT_EQ(Node(4)->Info().Name, "Rent");
    EXPECT_EQ(Node(12)->Info().IDBudget, 2);
    EXPECT_EQ(Node(3)->parent(), Node(0));
    EXPECT_EQ(Node(4)->parent(), Node(3));
}

// The stored icon is the collapsed one; every expanded node shows the next one. A file
// collection shows the next one while selected. A node without children cannot be expanded.
TEST_F(TreeTest, IconsFollowTypeStateAndExpansion) {
    Start();
    for (const TIconCase& c : kIconCases) {
        SCOPED_TRACE(Texts()[c.index]);
        EXPECT_EQ(Node(c.index)->Entry().Image, c.image);
        EXPECT_EQ(Node(c.index)->Entry().SelectedImage, c.selectedImage);
        EXPECT_EQ(Node(c.index)->isExpanded(), c.expanded);
    }
    Node(3)->setExpanded(false);
    EXPECT_EQ(Node(3)->Entry().Image, 80);
    Node(10)->setExpanded(true);
    EXPECT_EQ(Node(10)->Entry().Image, 5);
}

// A name longer than the tree is wide stands whole, in the larger font of a budget's root too:
// the tree scrolls sideways to it.
TEST_F(TreeTest, LongNamesStandWholeAndTheTreeScrollsSideways) {
    const std::string folder =
        "Wohnung in Łódź, ulica Piotrkowska 104 m. 12, mit Keller und Stellplatz";
    const std::string budget = "Haushalt Müller-Żółkiewski 2026 – gemeinsame Kasse der Familie";
    AddObject(home, 19, 11, otFolder, 80, folder);
    {
        TTable budgets;
        budgets.SetDatabaseName(folders.UsersDataPath());
        budgets.SetTableName("Budgets.db");
        budgets.Open();
        ASSERT_TRUE(budgets.Locate("ID", {1}));
        budgets.Edit();
        budgets.FieldByName("Name").SetAsString(budget);
        budgets.Post();
    }
    TfMain& main = Start();
    QTreeWidget& tree = *main.TreeViewMain;
    int checked = 0;
    for (const TTreeNode* node : main.Nodes()) {
        if (node->Info().Name != folder && node->Info().Name != budget) continue;
        SCOPED_TRACE(node->Info().Name);
        ++checked;
        const int text = QFontMetrics(node->font(0))
                             .horizontalAdvance(QString::fromStdString(node->Info().Name));
        EXPECT_GE(tree.visualItemRect(node).width(), text + tree.iconSize().width());
    }
    EXPECT_EQ(checked, 2);
    EXPECT_GE(tree.columnWidth(0), static_cast<QAbstractItemView&>(tree).sizeHintForColumn(0));
    EXPECT_GT(tree.horizontalScrollBar()->maximum(), 0);
}

TEST_F(TreeTest, SelectingNodesAndFindingTheirIndexes) {
    TfMain& main = Start();
    EXPECT_EQ(main.SelectObject(0, cottage), 1);
    EXPECT_EQ(main.SelectedIndex(), 10);
    EXPECT_TRUE(Node(10)->isExpanded());
    EXPECT_EQ(main.SelectObject(99, home), 0);
    EXPECT_EQ(main.SelectedIndex(), 10);
    EXPECT_EQ(main.SelectObject(13, home), 1);
    EXPECT_EQ(main.SelectedIndex(), 7);
    EXPECT_TRUE(Node(7)->isExpanded());
    EXPECT_EQ(main.SelectBudget(home), 1);
    EXPECT_EQ(main.SelectedIndex(), 0);
    EXPECT_EQ(main.SelectBudget(folders.UsersDataPath() + "Gone"), 0);
    EXPECT_EQ(main.SelectedIndex(), 0);

    EXPECT_EQ(main.NodeIndexOf(Node(4)), 4);
    EXPECT_EQ(main.NodeIndexOf(Node(14)), 14);
    EXPECT_EQ(main.NodeIndexOf(nullptr), -1);
}

TEST_F(TreeTest, TreeStateSurvivesSavingAndRebuilding) {
    TfMain& main = Start();
    Node(3)->setExpanded(false);  // Flat
    Node(7)->setExpanded(true);   // Car
    Node(10)->setExpanded(true);  // Cottage
    main.SelectObject(14, home);  // Papers
    ASSERT_EQ(main.SelectedIndex(), 8);
    // An object whose parent is gone, which the tree leaves out: its state is not written.
    AddObject(home, 18, 99, otImages, 18, "Lost photos");

    main.SaveTreeState();
    {
        const FakeShellServices settings(folders.UsersDataPath());
        EXPECT_EQ(GetSettingInt("SelNode", -1), 8);
    }
    EXPECT_EQ(BudgetField(1, "Expanded"), "Y");
    EXPECT_EQ(BudgetField(2, "Expanded"), "Y");
    EXPECT_EQ(BudgetField(3, "Expanded"), "Y");  // no node: not written
    EXPECT_EQ(ObjectField(home, 11, "Expanded"), "N");
    EXPECT_EQ(ObjectField(home, 13, "Expanded"), "Y");
    EXPECT_EQ(ObjectField(home, 17, "Expanded"), "N");
    EXPECT_EQ(ObjectField(home, 18, "Expanded"), "N");
    EXPECT_EQ(ObjectField(cottage, 2, "Expanded"), "N");

    main.RebuildTree();
    EXPECT_EQ(Texts(), kTree);
    EXPECT_EQ(main.SelectedIndex(), -1);
    EXPECT_FALSE(Node(3)->isExpanded());
    EXPECT_EQ(Node(3)->Entry().Image, 80);
    EXPECT_TRUE(Node(7)->isExpanded());
    EXPECT_EQ(Node(7)->Entry().Image, 83);
    EXPECT_TRUE(Node(10)->isExpanded());
    EXPECT_EQ(Node(10)->Entry().Image, 5);

    main.SaveTreeState();
    const FakeShellServices settings(folders.UsersDataPath());
    EXPECT_EQ(GetSettingInt("SelNode", -1), 0);
}

// Before any budget has been opened the Objects table has no folder: the state is saved all
// the same, and the table stays closed instead of being opened on no folder.
TEST_F(TreeTest, SavingWithNoBudgetOpenCreatesNoFile) {
    TfMain& main = Start();
    ASSERT_TRUE(dm.TableObjects.DatabaseName().empty());
    Node(7)->setExpanded(true);
    main.SaveTreeState();
    EXPECT_FALSE(dm.TableObjects.Active());
    EXPECT_TRUE(dm.TableObjects.DatabaseName().empty());
    EXPECT_EQ(ObjectField(home, 13, "Expanded"), "Y");
    EXPECT_FALSE(fs::exists(ProgramDir() + "tables.sqlite"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "tables.sqlite"));
    EXPECT_FALSE(fs::exists("/tables.sqlite"));
}

TEST_F(TreeTest, SavingPutsTheObjectsTableBackOnTheOpenBudget) {
    TfMain& main = Start();
    main.State().BudgetPath = cottage;
    dm.OpenBudget(cottage);
    main.SaveTreeState();
    EXPECT_TRUE(dm.TableObjects.Active());
    EXPECT_EQ(dm.TableObjects.DatabaseName(), cottage);
    EXPECT_FALSE(dm.TableObjects.ReadOnly());
    EXPECT_FALSE(dm.TableBudgets.ReadOnly());
}

// A budget whose tables or whose row of the budget list cannot be read keeps its root in the
// tree, marked and without objects, and the start names it.
TEST_F(TreeTest, ABudgetThatCannotBeReadStaysMarkedAndIsReported) {
    struct Case {
        const char* name;
        std::function<void()> damage;
        const char* named;  // what the report names
    };
    const std::vector<Case> cases = {
        {"damaged tables",
         [this] {
             std::ofstream(cottage + "/tables.sqlite", std::ios::binary | std::ios::trunc)
                 << std::string(4096, 'x');
         },
         "Cottage"},
        {"an ID too large",
         [this] {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open((folders.UsersDataPath() + "tables.sqlite").c_str(), &db),
                       SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db, "UPDATE Budgets SET ID=99999999999 WHERE ID=2", nullptr,
                                    nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
         },
         "ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        const ScopedMessageDlg answers;
        const TfMain& main = Start();
        ASSERT_EQ(answers.Calls().size(), 1u);
        EXPECT_EQ(answers.Calls()[0].Type, TMsgDlgType::mtError);
        EXPECT_NE(answers.Calls()[0].Text.find("\n\nCottage: "), std::string::npos)
            << answers.Calls()[0].Text;
        EXPECT_NE(answers.Calls()[0].Text.find(c.named), std::string::npos);
        EXPECT_EQ(main.TreeViewMain->topLevelItemCount(), 3);
        EXPECT_EQ(Texts().size(), kTree.size() - 3);  // Cottage's objects are not shown
        for (const TTreeNode* node : main.Nodes()) EXPECT_EQ(node->treeWidget(), main.TreeViewMain);
        const int root = main.Index().IndexOf(0, cottage);
        ASSERT_GE(root, 0);
        EXPECT_EQ(ToStdString(Node(root)->text(0)), "Cottage (cannot be opened)");
        EXPECT_EQ(Node(root)->childCount(), 0);
        EXPECT_TRUE(Node(root)->Entry().IsRefused());
        EXPECT_FALSE(main.State().TreeRebuilding);
        EXPECT_TRUE(main.TreeViewMain->updatesEnabled());
        window.reset();
        fs::remove_all(cottage);
        fs::copy(TestFolders::GeneratedEmptyBases(), cottage, fs::copy_options::recursive);
    }
}

// A listed budget whose journal or log is no regular file (a named pipe, a link) is not read at
// the start: it stays in the tree, marked, and the message names the entry. The start reaches
// its window instead of waiting at its splash screen (SQLite's look for a journal to roll back
// would wait on the pipe for a writer; the test holds the pipe open for writing, so that a start
// that reached it fails instead). The other budgets are shown.
TEST_F(TreeTest, ASideFileThatIsNoFileKeepsItsBudgetMarkedNamingIt) {
    const std::string file = cottage + "/tables.sqlite";
    using enum sidefile::Kind;
    const sidefile::Case cases[] = {
        {"-journal", Fifo},
        {"-wal", Link, home + "/tables.sqlite"},
    };
    for (const auto& c : cases) {
        const std::string entry = file + c.suffix;
        SCOPED_TRACE(entry);
        const sidefile::Entry made(entry, c.kind, c.target);
        const ScopedMessageDlg answers;
        const TfMain& main = Start();
        ASSERT_EQ(answers.Calls().size(), 1u);
        EXPECT_EQ(answers.Calls()[0].Type, TMsgDlgType::mtError);
        EXPECT_NE(answers.Calls()[0].Text.find(entry + " beside the tables file is " +
                                               sidefile::Named(c.kind)),
                  std::string::npos)
            << answers.Calls()[0].Text;
        EXPECT_TRUE(main.isVisible());
        EXPECT_EQ(Texts().size(), kTree.size() - 3);
        const int root = main.Index().IndexOf(0, cottage);
        ASSERT_EQ(root, 10);
        EXPECT_TRUE(main.Index().Node(root).IsRefused());
        window.reset();
    }
    const ScopedMessageDlg none;
    Start();
    EXPECT_TRUE(none.Calls().empty());
    EXPECT_EQ(Texts(), kTree);
}

// Mend: with two budgets refused at one start, one box named the first, both vanished from the
// tree and nothing named the second. One box, shown with the event loop running, names both;
// both stay in the tree, marked; selecting one shows why and opens nothing, and the budget open
// before stays open. A rebuild after a step says nothing more of them.
TEST_F(TreeTest, EveryBudgetRefusedAtOneStartIsNamedInOneBoxAndMarkedSideFile) {
    const sidefile::Entry journal(cottage + "/tables.sqlite-journal", sidefile::Kind::Fifo);
    const sidefile::Entry index(nameless + "/tables.sqlite-shm", sidefile::Kind::Link,
                                home + "/tables.sqlite-shm");
    {
        const ShownBoxes boxes;
        Start();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const std::string& told = boxes.Boxes()[0].Text;
        EXPECT_TRUE(
            told.starts_with("These budgets cannot be opened. They stay in the tree, "
                             "marked, and nothing of them was changed; selecting one "
                             "shows why:\n\nCottage: The entry " +
                             cottage +
                             "/tables.sqlite-journal beside the tables file is "
                             "a named pipe (fifo)"))
            << told;
        EXPECT_NE(told.find("\n\n" + nameless + ": The entry " + nameless +
                            "/tables.sqlite-shm beside the tables file is a symbolic link"),
                  std::string::npos)
            << told;
    }
    std::vector<std::string> shown;
    for (const TTreeNode* node : window->Nodes())
        if (node->IsRoot()) shown.push_back(ToStdString(node->text(0)));
    EXPECT_EQ(shown, (std::vector<std::string>{"Home", "Cottage (cannot be opened)",
                                               "(cannot be opened)"}));
    for (const std::string& folder : {cottage, nameless}) {
        SCOPED_TRACE(folder);
        const int root = window->Index().IndexOf(0, folder);
        ASSERT_GE(root, 0);
        EXPECT_FALSE(Node(root)->icon(0).isNull());
        EXPECT_NE(Node(root)->toolTip(0).indexOf(QStringLiteral("beside the tables file")), -1);
    }

    window->SelectObject(12, home);  // Rent: Home is open
    for (const std::string& folder : {cottage, nameless}) {
        SCOPED_TRACE(folder);
        const ShownBoxes boxes;
        window->SelectBudget(folder);
        for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_TRUE(boxes.Boxes()[0].Text.starts_with("The entry " + folder))
            << boxes.Boxes()[0].Text;
        EXPECT_EQ(window->State().BudgetPath, home);
        EXPECT_EQ(window->State().IDObject, 12);
        EXPECT_EQ(ToStdString(window->TreeViewMain->currentItem()->text(0)), "Rent");
    }

    const ShownBoxes none;
    window->RebuildTree();
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_TRUE(none.Boxes().empty());
    EXPECT_TRUE(window->Index().Node(window->Index().IndexOf(0, nameless)).IsRefused());
}

// A budget that its opening refuses when the user selects one of its objects (its tree is read
// as it stands, but the check of the whole budget refuses an object of no known type) is marked
// in the tree from then on, also after a rebuild; selecting its root shows why and tries
// nothing, and selecting an object once the cause is gone opens it and takes the mark away.
TEST_F(TreeTest, ABudgetItsOpeningRefusesIsMarkedUntilItOpens) {
    Start();
    window->SelectObject(12, home);
    crafted::Run(cottage, "UPDATE Objects SET Type = 77 WHERE ID = 2");
    const int root = window->Index().IndexOf(0, cottage);
    std::string refusal;
    {
        const ScopedMessageDlg answers;
        window->SelectObject(2, cottage);  // Shed
        ASSERT_EQ(answers.Calls().size(), 1u);
        refusal = answers.Calls()[0].Text;
        EXPECT_TRUE(refusal.starts_with("The budget in the folder " + cottage + " was not opened"))
            << refusal;
    }
    EXPECT_EQ(window->State().BudgetPath, home);
    window->RebuildTree();
    ASSERT_EQ(window->Index().IndexOf(0, cottage), root);
    EXPECT_TRUE(window->Index().Node(root).IsRefused());
    EXPECT_EQ(ToStdString(Node(root)->text(0)), "Cottage (cannot be opened)");
    EXPECT_EQ(Node(root)->childCount(), 3);

    crafted::Run(cottage, "UPDATE Objects SET Type = 10 WHERE ID = 2");
    {
        const ScopedMessageDlg answers;
        window->SelectBudget(cottage);
        EXPECT_EQ(answers.Texts(), std::vector<std::string>{refusal});
        EXPECT_EQ(window->State().BudgetPath, home);
    }
    window->SelectObject(2, cottage);
    EXPECT_EQ(window->State().BudgetPath, cottage);
    EXPECT_FALSE(window->Index().Node(root).IsRefused());
    EXPECT_EQ(ToStdString(Node(root)->text(0)), "Cottage");
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.Calls().empty());
}

// The expanded states live in the tree between its builds: a rebuild (as after every step)
// keeps what the user opened and closed without writing it into any budget; a node new to the
// tree takes its stored state.
TEST_F(TreeTest, ARebuildKeepsTheExpandedStatesWithoutStoringThem) {
    TfMain& main = Start();
    Node(3)->setExpanded(false);  // Flat
    Node(7)->setExpanded(true);   // Car
    Node(10)->setExpanded(true);  // Cottage
    AddObject(home, 19, 13, otFolder, 80, "Glovebox", "Y");
    AddObject(home, 20, 19, otTable, 16, "Receipts");
    main.RebuildTree();
    EXPECT_FALSE(Node(3)->isExpanded());
    EXPECT_TRUE(Node(7)->isExpanded());
    EXPECT_TRUE(Node(10 + 2)->isExpanded());  // Cottage, after Glovebox and Receipts
    const int glovebox = main.Index().IndexOf(19, home);
    ASSERT_GE(glovebox, 0);
    EXPECT_TRUE(Node(glovebox)->isExpanded());
    EXPECT_EQ(ObjectField(home, 11, "Expanded"), "Y");
    EXPECT_EQ(ObjectField(home, 13, "Expanded"), "N");
    EXPECT_EQ(BudgetField(2, "Expanded"), "N");
}

// Mend: the tree's state was written into every listed budget, and one that could not be
// written now (a second name given to its tables file since the start) made the save fail, and
// with it the backup's and recovery's requests and, before, every step. The others are saved;
// a refused budget is passed over.
TEST_F(TreeTest, SavingPassesOverABudgetThatCannotBeWritten) {
    TfMain& main = Start();
    const std::string snapshot = folders.Root() + "/snapshot";
    fs::create_directories(snapshot);
    fs::create_hard_link(cottage + "/tables.sqlite", snapshot + "/tables.sqlite");
    Node(7)->setExpanded(true);   // Car
    Node(10)->setExpanded(true);  // Cottage
    main.SaveTreeState();
    EXPECT_EQ(ObjectField(home, 13, "Expanded"), "Y");
    EXPECT_EQ(BudgetField(2, "Expanded"), "Y");

    main.RebuildTree();  // Cottage is now refused, and passed over
    QCoreApplication::processEvents();
    Node(7)->setExpanded(false);
    main.SaveTreeState();
    EXPECT_EQ(ObjectField(home, 13, "Expanded"), "N");
    EXPECT_EQ(BudgetField(2, "Expanded"), "Y");
}

TEST_F(TreeTest, ObjectsWhoseParentsFormALoopAreShownOnce) {
    AddObject(home, 30, 0, otFolder, 80, "Loop A", "Y");
    AddObject(home, 31, 30, otFolder, 80, "Loop B", "Y");
    AddObject(home, 30, 31, otFolder, 80, "Loop C", "Y");
    Start();
    std::vector<std::string> texts = Texts();
    const auto a = std::find(texts.begin(), texts.end(), "Loop A");
    ASSERT_NE(a, texts.end());
    EXPECT_EQ(std::vector<std::string>(a, a + 3),
              (std::vector<std::string>{"Loop A", "Loop B", "Loop C"}));
    EXPECT_EQ(texts.size(), kTree.size() + 3);
    std::string path;
    EXPECT_EQ(window->Index().GetObjectPath(path, "/", 30, home), 0);
    EXPECT_EQ(path, "Home/Loop A/");
}

// A chain of folders far deeper than the program lets a tree grow (written straight into the
// table, the budget sealed as if the program had left it so) is shown whole, its deepest folder
// selected with its frame, and rebuilt.
TEST_F(TreeTest, AChainDeeperThanTheBoundIsShownAndRebuilt) {
    constexpr int kFirst = 100, kLength = 10100;
    AddFolderChain(home, kFirst, 0, kLength);
    SealAsLeftByTheProgram(home);
    Start();
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        EXPECT_EQ(window->Nodes().size(), kTree.size() + kLength);
        ASSERT_EQ(window->SelectObject(ChainLevel(kFirst, kLength), home), 1);
        int depth = 0;
        for (QTreeWidgetItem* item = window->TreeViewMain->currentItem(); item->parent() != nullptr;
             item = item->parent())
            ++depth;
        EXPECT_EQ(depth, kLength);
        EXPECT_EQ(window->TreeViewMain->currentItem()->text(0),
                  QString::fromStdString("Level " + std::to_string(kLength)));
        window->RebuildTree();
    }
}

}  // namespace
