// The tree dialogs in the real main window on a tree as deep as the program lets it grow and on
// a chain of folders far deeper (written straight into the table): creating, renaming, moving
// and deleting at the bound work; the create-object and move dialogs refuse, with their warning,
// what would pass it; the chain's top never moves into its own branch.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "common/FolderChain.h"
#include "common/PastedText.h"
#include "platform/Text.h"
#include "shell/BudgetsFixture.h"
#include "shell/JournalKinds.h"
#include "store/FieldRules.h"
#include "tree/U_fchoice.h"
#include "tree/U_fcreateobject.h"
#include "tree/U_fdelobject.h"
#include "tree/U_frchoicefolder.h"
#include "tree/U_frename.h"

namespace {

constexpr int kChain = 1000;  // Level k of the chain has the ID 999 + k and lies k deep

int Level(int k) {
    return ChainLevel(kChain, k);
}

// The budgets of the main window's tests (Home: Flat with Rent, Meter and Power; Car with Papers;
// Empty) and a chain of kMaxTreeDepth folders under Home's root, its last one at the bound.
class DeepTreeTest : public BudgetsFixture {
protected:
    DeepTreeTest() {
        AddFolderChain(home, kChain, 0, kMaxTreeDepth);
        RegisterJournalKinds();
        Start();
    }

    template <class Dialog>
    Dialog& OpenOn(int id) {
        window->SelectObject(id, home);
        auto* dialog = new Dialog(*window);
        dialog->show();
        QCoreApplication::processEvents();
        return *dialog;
    }
    static void CloseDialogs() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The chooser shown on the object, with the folder chosen as the target.
    TfChoice& Choose(int moved, int target) {
        window->SelectObject(moved, home);
        TfChoice& choice = *window->fChoice;
        choice.Mode = TfChoice::kModeMove;
        choice.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(choice.SelectChoiceNode(target));
        return choice;
    }
    int ParentOf(int id) const { return std::stoi(ObjectField(home, id, "IDParent")); }
};

}  // namespace

TEST_F(DeepTreeTest, AnObjectIsCreatedAtTheBoundAndNotBelowIt) {
    // Below the folder at the bound: the warning from the show on, and OK stays off.
    TfCreateObject& full = OpenOn<TfCreateObject>(Level(kMaxTreeDepth));
    EXPECT_EQ(ToStdString(full.LabelWarning->text()),
              "No object can be created in this folder: it lies 2000 levels below the budget, "
              "the deepest the tree goes.");
    EXPECT_TRUE(full.Warning.Timer1->isActive());
    full.RadioButtonFolder->click();
    TypeReplacing(full.EditName, QStringLiteral("Deeper"));
    EXPECT_FALSE(full.BitBtnOK->isEnabled());
    EXPECT_FALSE(full.LabelWarning->text().isEmpty());
    full.BtnExit->click();
    CloseDialogs();

    // One level above it: created at the bound, without a warning.
    TfCreateObject& create = OpenOn<TfCreateObject>(Level(kMaxTreeDepth - 1));
    EXPECT_TRUE(create.LabelWarning->text().isEmpty());
    create.RadioButtonFolder->click();
    TypeReplacing(create.EditName, QStringLiteral("Deepest"));
    ASSERT_TRUE(create.BitBtnOK->isEnabled());
    create.BitBtnOK->click();
    CloseDialogs();
    const int id = window->State().IDObject;
    EXPECT_EQ(ObjectField(home, id, "Name"), "Deepest");
    EXPECT_EQ(ParentOf(id), Level(kMaxTreeDepth - 1));
    EXPECT_TRUE(messages.Calls().empty());
}

TEST_F(DeepTreeTest, TheObjectAtTheBoundIsRenamedAndDeleted) {
    TfRename& rename = OpenOn<TfRename>(Level(kMaxTreeDepth));
    TypeReplacing(rename.EditName, QStringLiteral("Bottom"));
    ASSERT_TRUE(rename.BitBtnOK->isEnabled());
    rename.BitBtnOK->click();
    CloseDialogs();
    EXPECT_EQ(ObjectField(home, Level(kMaxTreeDepth), "Name"), "Bottom");

    TfDelObject& del = OpenOn<TfDelObject>(Level(kMaxTreeDepth));
    del.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&del));
    QTest::keyClicks(del.EditYes, "YES");
    ASSERT_TRUE(del.BitBtnOK->isEnabled());
    del.BitBtnOK->click();
    CloseDialogs();
    EXPECT_EQ(ObjectField(home, Level(kMaxTreeDepth), "Name"), "<no row>");
    EXPECT_EQ(window->State().IDObject, Level(kMaxTreeDepth - 1));
    EXPECT_TRUE(messages.Calls().empty());
}

// A branch moves where its deepest object lands at the bound; one level further the folder is
// shown with the warning and OK stays off. Shown several times, as the chooser is kept.
TEST_F(DeepTreeTest, ABranchMovesToTheBoundAndNoFurther) {
    const struct {
        const char* what;
        int moved, target;
        bool taken;
    } cases[] = {
        {"Flat, one level deep, one past the bound", 11, Level(kMaxTreeDepth - 1), false},
        {"Empty, a folder alone, into the folder at the bound", 17, Level(kMaxTreeDepth), false},
        {"Flat, its objects landing at the bound", 11, Level(kMaxTreeDepth - 2), true},
        {"Empty, landing at the bound", 17, Level(kMaxTreeDepth - 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TfChoice& choice = Choose(c.moved, c.target);
        TfrChoiceFolder& frame = *choice.FrameFolder;
        EXPECT_EQ(ToStdString(frame.LabelFolderTo->text()),
                  "Level " + std::to_string(c.target - kChain + 1));
        EXPECT_EQ(choice.BitBtnOK->isEnabled(), c.taken);
        if (!c.taken) {
            EXPECT_EQ(ToStdString(frame.LabelWarning->text()),
                      "The object cannot move into this folder: its objects would lie deeper than "
                      "2000 levels below the budget.");
            EXPECT_TRUE(frame.Warning.Timer1->isActive());
            // The warning stands whole, its wrapped lines not cut.
            EXPECT_GE(frame.LabelWarning->height(),
                      frame.LabelWarning->heightForWidth(frame.LabelWarning->width()));
            // Another folder that takes it clears the warning.
            choice.SelectChoiceNode(13);
            EXPECT_TRUE(frame.LabelWarning->text().isEmpty());
            EXPECT_TRUE(choice.BitBtnOK->isEnabled());
            choice.BtnExit->click();
            continue;
        }
        EXPECT_TRUE(frame.LabelWarning->text().isEmpty());
        choice.BitBtnOK->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(choice.isVisible());
        EXPECT_EQ(ParentOf(c.moved), c.target);
    }
    EXPECT_TRUE(messages.Calls().empty());
}

// A chain of 10,100 folders, far deeper than the bound (the budget sealed as if the program had
// left it so, since its opening refuses such a tree): the chooser shows it whole, and its top
// is never offered a folder of its own branch, however deep (the test that gave up after 10,000
// levels let the root's branch move under its own descendant and leave the tree).
TEST_F(DeepTreeTest, AChainDeeperThanTheBoundNeverMovesIntoItself) {
    constexpr int kDeep = 20000, kLength = 10100;
    AddFolderChain(home, kDeep, 0, kLength);
    SealAsLeftByTheProgram(home);
    window->RebuildTree();
    for (int show = 0; show < 2; ++show) {
        SCOPED_TRACE(show);
        for (const int target : {ChainLevel(kDeep, kLength), ChainLevel(kDeep, 10001)}) {
            TfChoice& choice = Choose(kDeep, target);
            EXPECT_EQ(choice.SelectedNode()->Info.ID, target);
            EXPECT_FALSE(choice.BitBtnOK->isEnabled());
            EXPECT_EQ(choice.FrameFolder->LabelFolderTo->text(), QString());
            choice.BtnExit->click();
        }
    }
    // Its deepest folder moves out to a folder outside the chain, and not back into it.
    TfChoice& out = Choose(ChainLevel(kDeep, kLength), 13);
    ASSERT_TRUE(out.BitBtnOK->isEnabled());
    out.BitBtnOK->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(ParentOf(ChainLevel(kDeep, kLength)), 13);
    TfChoice& back = Choose(ChainLevel(kDeep, kLength), ChainLevel(kDeep, kLength - 1));
    EXPECT_FALSE(back.BitBtnOK->isEnabled());
    EXPECT_FALSE(back.FrameFolder->LabelWarning->text().isEmpty());
    back.BtnExit->click();
    EXPECT_EQ(ParentOf(kDeep), 0);
    EXPECT_TRUE(messages.Calls().empty());
}
