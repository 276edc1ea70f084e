// The tree's dialogs in the real main window, run from their commands with the event loop, while
// another listed budget cannot be read: each step of the open budget is written once, its dialog
// closes, and the other budget is never the step's failure; it is named once, after the dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/PastedText.h"
#include "common/ShownBoxes.h"
#include "common/SideFileEntries.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "shell/BudgetsFixture.h"
#include "shell/JournalKinds.h"
#include "tree/U_fchoice.h"
#include "tree/U_fcreatebudget.h"
#include "tree/U_fcreateobject.h"
#include "tree/U_fdelobject.h"
#include "tree/U_frename.h"

namespace fs = std::filesystem;

namespace {

// A tree dialog as the user runs it: its command (a popup's on its node, or a main menu's), how
// the n-th run fills it and presses OK, and how many times the n-th run's change was written.
struct TStep {
    const char* what;
    std::function<QAction*(TfMain&)> command;
    std::function<void(QDialog&, int run)> fill;
    std::function<int(int run)> written;
};

// What keeps Cottage's tables file from being read: a named pipe as its rollback journal, or a
// second name of it, as a snapshot made with hard links leaves, and the words its refusal has.
enum class TObstacle { FifoJournal, SecondName };

class StepBesideARefusedBudgetTest : public BudgetsFixture {
protected:
    StepBesideARefusedBudgetTest() {
        for (int id = 40; id < 44; ++id) {
            AddObject(home, id, 0, otTable, 16, "Bin " + std::to_string(id));
            AddObject(home, id + 10, 0, otTable, 16, "Box " + std::to_string(id + 10));
        }
        RegisterJournalKinds();
    }

    // Makes the obstacle; it lasts until Clear.
    void Block(TObstacle obstacle) {
        if (obstacle == TObstacle::FifoJournal) {
            pipe = std::make_unique<sidefile::Entry>(cottage + "/tables.sqlite-journal",
                                                     sidefile::Kind::Fifo);
        } else {
            fs::create_directories(snapshot);
            fs::create_hard_link(cottage + "/tables.sqlite", snapshot + "/tables.sqlite");
        }
    }
    void Clear() {
        pipe.reset();
        fs::remove_all(snapshot);
    }
    static const char* Named(TObstacle obstacle) {
        return obstacle == TObstacle::FifoJournal ? "is a named pipe (fifo)"
                                                  : "has 2 names (hard links)";
    }

    // Runs the command with the event loop as the user does: the step's fill acts on its dialog
    // once it is the open modal window. A dialog still open afterwards gets OK again, as a user
    // who sees it open presses it, and is then left with Exit.
    void Run(const TStep& step, int run) {
        QAction* command = step.command(*window);
        ASSERT_NE(command, nullptr);
        leftOpen = false;
        QTimer::singleShot(0, [this, fill = step.fill, run] { Fill(fill, run); });
        command->trigger();
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    }
    void Fill(const std::function<void(QDialog&, int)>& fill, int run) {
        QWidget* modal = QApplication::activeModalWidget();
        auto* choice = qobject_cast<TfChoice*>(modal);
        if (choice != nullptr && !choice->BtnExit->isEnabled()) {  // it prepares itself first
            QTimer::singleShot(0, [this, fill, run] { Fill(fill, run); });
            return;
        }
        auto* dialog = qobject_cast<QDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        fill(*dialog, run);
        QTimer::singleShot(0, [this, open = QPointer<QDialog>(dialog)] { SecondTry(open); });
    }
    void SecondTry(const QPointer<QDialog>& open) {
        if (open.isNull() || !open->isVisible()) return;
        leftOpen = true;
        auto* ok = open->findChild<QPushButton*>(QStringLiteral("BitBtnOK"));
        if (ok != nullptr && ok->isEnabled()) ok->click();
        if (!open.isNull() && open->isVisible()) open->reject();
    }

    // The popup's command with the node selected.
    QAction* Popup(const char* name, int id, const std::string& folder) {
        if (id == 0)
            window->SelectBudget(folder);
        else
            window->SelectObject(id, folder);
        window->PMenuTreePopup();
        return window->PMenuTree->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Rows of a table of the budget that the condition takes.
    static int Rows(const std::string& folder, const char* table,
                    const std::function<bool(TTable&)>& takes) {
        TTable rows;
        rows.SetDatabaseName(folder);
        rows.SetTableName(table);
        rows.SetReadOnly(true);
        rows.Open();
        int count = 0;
        for (; !rows.Eof(); rows.Next()) count += takes(rows) ? 1 : 0;
        return count;
    }
    // The journal's rows of the act on the object of that name.
    int Journaled(const char* act, const std::string& name) const {
        return Rows(home, "jTrans", [&](TTable& row) {
            return row.FieldByName("Act").AsString() == act &&
                   row.FieldByName("NameObject").AsString() == name;
        });
    }
    int BudgetsNamed(const std::string& name) const {
        return Rows(folders.UsersDataPath(), "Budgets",
                    [&](TTable& row) { return row.FieldByName("Name").AsString() == name; });
    }
    static std::string Numbered(const char* name, int run) { return name + std::to_string(run); }

    // Every dialog on a step's path, each run on Home; a move or deletion takes an object of
    // its own each run (Box 50 ..., Bin 40 ...).
    std::vector<TStep> Steps() {
        return {
            {"create object", [this](TfMain&) { return Popup("CreateObject", 11, home); },
             [](QDialog& dialog, int run) {
                 auto& create = static_cast<TfCreateObject&>(dialog);
                 QTest::mouseClick(create.RadioButtonPayIn, Qt::LeftButton);
                 TypeReplacing(create.EditName, ToQString(Numbered("M", run)));
                 create.BitBtnOK->click();
             },
             [this](int run) { return Journaled("ADD", Numbered("M", run)); }},
            {"rename object", [this](TfMain&) { return Popup("Rename", 12, home); },
             [](QDialog& dialog, int run) {
                 auto& rename = static_cast<TfRename&>(dialog);
                 TypeReplacing(rename.EditName, ToQString(Numbered("Rent ", run)));
                 rename.BitBtnOK->click();
             },
             [this](int run) { return Journaled("REN", Numbered("Rent ", run)); }},
            {"rename budget", [this](TfMain&) { return Popup("Rename", 0, home); },
             [](QDialog& dialog, int run) {
                 auto& rename = static_cast<TfRename&>(dialog);
                 TypeReplacing(rename.EditName, ToQString(Numbered("Home ", run)));
                 rename.BitBtnOK->click();
             },
             [this](int run) { return BudgetsNamed(Numbered("Home ", run)); }},
            {"move", [this](TfMain&) { return Popup("Move", target = 50 + moved++, home); },
             [](QDialog& dialog, int) {
                 auto& choice = static_cast<TfChoice&>(dialog);
                 for (QTreeWidgetItemIterator it(choice.TreeViewChoice); *it != nullptr; ++it)
                     if (static_cast<TChoiceNode*>(*it)->Info.ID == 13)  // Car
                         choice.TreeViewChoice->setCurrentItem(*it);
                 choice.BitBtnOK->click();
             },
             [this](int) { return Journaled("MOVE", Numbered("Box ", target)); }},
            {"delete object",
             [this](TfMain&) { return Popup("Delete", target = 40 + deleted++, home); },
             [](QDialog& dialog, int) {
                 auto& del = static_cast<TfDelObject&>(dialog);
                 QTest::keyClicks(del.EditYes, QStringLiteral("YES"));
                 del.BitBtnOK->click();
             },
             [this](int) { return Journaled("DEL", Numbered("Bin ", target)); }},
            {"create budget",
             [](TfMain& main) {
                 return main.menuBar()->findChild<QAction*>(QStringLiteral("CreateBudget"));
             },
             [](QDialog& dialog, int run) {
                 auto& create = static_cast<TfCreateBudget&>(dialog);
                 TypeReplacing(create.EditName, ToQString(Numbered("New ", run)));
                 create.BitBtnOK->click();
             },
             [this](int run) { return BudgetsNamed(Numbered("New ", run)); }},
        };
    }

    const std::string snapshot = folders.Root() + "/snapshot";
    std::unique_ptr<sidefile::Entry> pipe;
    bool leftOpen = false;
    int deleted = 0, moved = 0;
    int target = 0;  // the object the last move or deletion was given
};

// Mend: with Cottage refused at the start, a step of Home committed, then its dialog showed
// Cottage's error over itself as the step's failure and stayed open with OK live, so that a
// second OK made the object again. Every dialog now closes on its one change, and nothing more
// is said of Cottage, which the start named.
TEST_F(StepBesideARefusedBudgetTest, ACommittedStepIsWrittenOnceAndItsDialogClosesSideFile) {
    for (const TObstacle obstacle : {TObstacle::FifoJournal, TObstacle::SecondName}) {
        SCOPED_TRACE(Named(obstacle));
        Block(obstacle);
        {
            const ShownBoxes boxes;
            Start();
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_NE(boxes.Boxes()[0].Text.find(Named(obstacle)), std::string::npos)
                << boxes.Boxes()[0].Text;
        }
        int run = obstacle == TObstacle::FifoJournal ? 0 : 10;
        for (const TStep& step : Steps()) {
            SCOPED_TRACE(step.what);
            const ShownBoxes boxes;
            Run(step, ++run);
            EXPECT_FALSE(leftOpen);
            EXPECT_EQ(step.written(run), 1);
            for (const ShownBoxes::Box& box : boxes.Boxes()) ADD_FAILURE() << box.Text;
            const int cottageRoot = window->Index().IndexOf(0, cottage);
            ASSERT_GE(cottageRoot, 0);
            EXPECT_TRUE(window->Index().Node(cottageRoot).IsRefused());
        }
        Clear();
        window.reset();
    }
    EXPECT_TRUE(messages.Calls().empty());
}

// Mend: a budget that could be read at the start and cannot now (a snapshot tool gave its tables
// file a second name, or a named pipe took its journal's place) refused every step of Home,
// whose tree state was written into every listed budget first. The step is made, its dialog
// closes, and one box then names Cottage, marked in the tree; the next step says nothing more.
TEST_F(StepBesideARefusedBudgetTest, ABudgetThatBecomesUnreadableNeverRefusesAStepSideFile) {
    Start();
    int run = 20;
    for (const TObstacle obstacle : {TObstacle::SecondName, TObstacle::FifoJournal}) {
        for (const TStep& step : Steps()) {
            SCOPED_TRACE(std::string(Named(obstacle)) + ", " + step.what);
            Block(obstacle);
            const ShownBoxes boxes;
            Run(step, ++run);
            EXPECT_FALSE(leftOpen);
            EXPECT_EQ(step.written(run), 1);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            const ShownBoxes::Box& told = boxes.Boxes()[0];
            EXPECT_TRUE(told.Text.starts_with("These budgets cannot be opened.")) << told.Text;
            EXPECT_NE(told.Text.find("\n\nCottage: "), std::string::npos) << told.Text;
            EXPECT_NE(told.Text.find(Named(obstacle)), std::string::npos) << told.Text;
            EXPECT_TRUE(told.Beneath.empty()) << told.Beneath.front();
            const int root = window->Index().IndexOf(0, cottage);
            ASSERT_GE(root, 0);
            EXPECT_TRUE(window->Index().Node(root).IsRefused());

            // Told once: another step says nothing more of it.
            const ShownBoxes again;
            Run(Steps()[1], ++run);
            EXPECT_EQ(Steps()[1].written(run), 1);
            EXPECT_TRUE(again.Boxes().empty());

            // Readable again, it is shown whole at the next build.
            Clear();
            window->RebuildTree();
            ASSERT_GE(window->Index().IndexOf(2, cottage), 0);
        }
    }
    EXPECT_TRUE(messages.Calls().empty());
}

}  // namespace
