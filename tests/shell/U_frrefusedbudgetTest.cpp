// A budget that cannot be opened, selected in the main window with the program's frames: the
// tree's keys pass it without a box, its frame names it, says why and what the user can do, shows
// nothing of the budget open before, and Try again opens it once it can be opened.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "MainFramesFixture.h"
#include "common/BudgetDump.h"
#include "common/CraftedTables.h"
#include "common/ShownBoxes.h"
#include "common/SideFileEntries.h"
#include "common/TypedKeys.h"
#include "platform/Text.h"
#include "shell/MessageDlg.h"
#include "shell/U_frfolder.h"
#include "shell/U_frrefusedbudget.h"

namespace {

class RefusedBudgetFrameTest : public MainFramesFixture {
protected:
    // Starts with the program's frames, the start's box answered with the event loop running,
    // and makes the window the active one.
    void StartShown() {
        {
            const ShownBoxes boxes;
            StartWithProgramFrames();
            for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
            startBoxes = boxes.Boxes();
        }
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    TfrRefusedBudget& Refused() const { return FrameOf<TfrRefusedBudget>(otRefusedBudget); }
    std::string Selected() const {
        const QTreeWidgetItem* current = window->TreeViewMain->currentItem();
        return current != nullptr ? ToStdString(current->text(0)) : "(none)";
    }
    // The frames shown in the frame panel, by class.
    std::vector<std::string> ShownFrames() const {
        std::vector<std::string> shown;
        for (const TFrameBase* frame : window->Frames().Frames())
            if (frame->isVisible()) shown.push_back(frame->metaObject()->className());
        return shown;
    }
    // The commands of the popup and of the Administration menu that are enabled now.
    std::vector<std::string> EnabledCommands() const {
        std::vector<std::string> enabled;
        window->PMenuTreePopup();
        auto* admin = window->menuBar()->findChild<QMenu*>(QStringLiteral("Admin"));
        emit admin->aboutToShow();
        for (const QMenu* menu : {window->PMenuTree, admin})
            for (const QAction* item : menu->actions())
                if (item->isEnabled() && !item->objectName().isEmpty())
                    enabled.push_back(item->objectName().toStdString());
        return enabled;
    }
    // What the frame of a refused budget says, its labels in order.
    std::vector<std::string> RefusedTexts() const {
        std::vector<std::string> texts;
        for (const QLabel* label : {Refused().LabelHeader, Refused().LabelReason})
            texts.push_back(ToStdString(WithoutShownMarks(label->text())));
        return texts;
    }

    std::vector<ShownBoxes::Box> startBoxes;
};

// Mend: walking the tree with the arrow keys, a budget that cannot be opened stopped the user
// with a box at every pass and put the selection back. Down, Down, Up, Up, typed as a keyboard
// types them, now pass it like any node: on it, its frame alone shows (nothing of the budget open
// before, which stays open, and no command that would act on that budget), and no box comes.
TEST_F(RefusedBudgetFrameTest, TheArrowKeysPassABudgetThatCannotBeOpenedSideFile) {
    const sidefile::Entry journal(cottage + "/tables.sqlite-journal", sidefile::Kind::Fifo);
    StartShown();
    ASSERT_EQ(startBoxes.size(), 1u);  // the start names it, once
    ClickNamed("Empty");               // Home's last node: Home is open
    ASSERT_EQ(window->State().BudgetPath, home);

    using Strings = std::vector<std::string>;
    const Strings onFolder = {"CreateObject", "Rename",   "Move",    "Delete",
                              "Export",       "Import",   "Backup",  "Recovery",
                              "KeptRows",     "Language", "Settings"};
    const Strings onRoot = {"CreateObject", "Rename",   "Delete",   "Import",  "Backup",
                            "Recovery",     "KeptRows", "Language", "Settings"};
    const Strings onRefused = {"Language", "Settings"};
    const std::string told = "The budget \"Cottage\" in the folder " + cottage +
                             " cannot be opened, and nothing of it was changed. The entry " +
                             cottage + "/tables.sqlite-journal beside the tables file is " +
                             "a named pipe (fifo), not a file of the folder's own, so the tables " +
                             "file is not opened: " + cottage + "/tables.sqlite";
    struct Step {
        Qt::Key key;
        const char* selected;  // the node's text
        std::string open;      // the budget open afterwards
        const char* frame;
        const Strings& commands;  // those enabled
    };
    const Step steps[] = {
        {Qt::Key_Down, "Cottage (cannot be opened)", home, "TfrRefusedBudget", onRefused},
        {Qt::Key_Down, "", nameless, "TfrFolder", onRoot},
        {Qt::Key_Up, "Cottage (cannot be opened)", nameless, "TfrRefusedBudget", onRefused},
        {Qt::Key_Up, "Empty", home, "TfrFolder", onFolder},
    };
    const ShownBoxes boxes;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.key == Qt::Key_Down ? "Down to " : "Up to ") + step.selected);
        TypeKeys({KeyOf(step.key)});
        EXPECT_EQ(Selected(), step.selected);
        EXPECT_EQ(window->State().BudgetPath, step.open);
        EXPECT_EQ(dm.TableObjects.DatabaseName(), step.open);
        EXPECT_EQ(ShownFrames(), Strings{step.frame});
        EXPECT_FALSE(window->Panel2->isVisible());
        const bool refused = std::string(step.frame) == "TfrRefusedBudget";
        if (refused) {
            EXPECT_EQ(RefusedTexts(), (Strings{"Cottage (cannot be opened)", told}));
            EXPECT_FALSE(Refused().LabelDescript->isVisible());
            EXPECT_TRUE(Refused().LabelWhatToDo->text().contains(QStringLiteral("Try again")));
            EXPECT_TRUE(Refused().BitBtnTryAgain->isVisible());
        }
        EXPECT_EQ(EnabledCommands(), step.commands);
    }
    EXPECT_EQ(QApplication::focusWidget(), window->TreeViewMain);
    for (const ShownBoxes::Box& box : boxes.Boxes()) ADD_FAILURE() << box.Text;
}

// A budget whose opening is refused when the user selects one of its objects (the gate refuses
// an object of a type the program never writes): no box; its frame names it, with the gate's
// reason, as its root's tool tip does. Try again while the cause stands shows the same again, and
// says it in no box; once the cause is gone it opens the budget at its root, whose mark goes.
TEST_F(RefusedBudgetFrameTest, TryAgainOpensTheBudgetOnceItsCauseIsGone) {
    StartShown();
    ASSERT_TRUE(startBoxes.empty());
    ClickNamed("Rent");
    crafted::Run(cottage, "UPDATE Objects SET Type = 77 WHERE ID = 2");
    const std::string before = DumpBudget(cottage);
    const ShownBoxes boxes;
    ClickNamed("Shed");
    const std::string told = "The budget \"Cottage\" in the folder " + cottage +
                             " cannot be opened, and nothing of it was changed. Its tables hold " +
                             "a value or rows this program never writes:";
    ASSERT_EQ(ShownFrames(), std::vector<std::string>{"TfrRefusedBudget"});
    EXPECT_EQ(Selected(), "Shed");
    EXPECT_EQ(RefusedTexts()[0], "Cottage (cannot be opened)");
    EXPECT_TRUE(RefusedTexts()[1].starts_with(told)) << RefusedTexts()[1];
    const int root = window->Index().IndexOf(0, cottage);
    EXPECT_TRUE(
        WithoutShownMarks(window->Nodes().at(root)->toolTip(0))
            .startsWith(QStringLiteral("<p>") + QString::fromStdString(told).toHtmlEscaped()));

    QTest::mouseClick(Refused().BitBtnTryAgain, Qt::LeftButton);
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(ShownFrames(), std::vector<std::string>{"TfrRefusedBudget"});
    EXPECT_EQ(Selected(), "Cottage (cannot be opened)");
    EXPECT_TRUE(RefusedTexts()[1].starts_with(told)) << RefusedTexts()[1];
    EXPECT_EQ(window->State().BudgetPath, home);
    EXPECT_EQ(DumpBudget(cottage), before);

    crafted::Run(cottage, "UPDATE Objects SET Type = 10 WHERE ID = 2");
    QTest::mouseClick(Refused().BitBtnTryAgain, Qt::LeftButton);
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(window->State().BudgetPath, cottage);
    EXPECT_EQ(Selected(), "Cottage");
    EXPECT_EQ(ShownFrames(), std::vector<std::string>{"TfrFolder"});
    EXPECT_EQ(ToStdString(FrameOf<TfrFolder>(otFolder).LabelHeader->text()), "Budget 'Cottage'");
    EXPECT_TRUE(window->Nodes().at(root)->toolTip(0).isEmpty());
    for (const ShownBoxes::Box& box : boxes.Boxes()) ADD_FAILURE() << box.Text;
}

}  // namespace
