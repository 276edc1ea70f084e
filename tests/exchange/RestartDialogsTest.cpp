// The backup, recovery and delete-budget dialogs in the real main window: what each proposes,
// the "YES" rule, the request each writes, the restart message and the close; Exit writes
// nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>

#include "../tree/PopupCommand.h"
#include "common/PastedText.h"
#include "exchange/ArchivePicker.h"
#include "common/HeldUsersData.h"
#include "exchange/RestartRequests.h"
#include "exchange/U_delbudget.h"
#include "exchange/U_fbackup.h"
#include "exchange/U_frecovery.h"
#include "platform/Text.h"
#include "shell/BudgetsFixture.h"
#include "store/Usettings.h"

namespace fs = std::filesystem;

namespace {

void Screenshot(QWidget& widget, const std::string& name) {
    if (const char* folder = std::getenv("VEMLY_SCREENSHOTS")) {
        fs::create_directories(folder);
        widget.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
}

class RestartDialogsTest : public BudgetsFixture {
protected:
    RestartDialogsTest() {
        Start();
        window->SelectObject(11, home);  // Flat of Home: Home is the open budget
    }
    ~RestartDialogsTest() override { SetArchivePicker({}); }

    // Triggers the command and runs `use` on the dialog of that class once it is shown.
    template <class Dialog>
    void Use(QAction* command, const std::function<void(Dialog&)>& use) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* open = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(open, nullptr);
            shown = true;
            use(*open);
        });
        command->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown);
    }
    QAction* Menu(const char* name) const {
        return window->menuBar()->findChild<QAction*>(QString::fromLatin1(name));
    }
    static void Type(QLineEdit& edit, const char* text) {
        edit.clear();
        QTest::keyClicks(&edit, QString::fromLatin1(text));
    }
    // The request as the settings hold it.
    static std::string Request() {
        return std::to_string(GetSettingInt("Startup", 0)) + " " + GetSettingStr("Startup", "") +
               " " + GetSettingStr("Startup1", "-");
    }
    // The node selected now, whose place the tree's state stores; the stored one is another.
    int SelectedNode() const {
        SetSettingInt("SelNode", 0);
        EXPECT_GT(window->SelectedIndex(), 0);
        return window->SelectedIndex();
    }
    // The last box was the restart notice: a warning with OK alone.
    void ExpectRestartNotice() const {
        ASSERT_FALSE(messages.Calls().empty());
        EXPECT_EQ(messages.Calls().back().Type, TMsgDlgType::mtWarning);
        EXPECT_EQ(messages.Calls().back().Buttons, static_cast<TMsgDlgButtons>(mbOK));
    }
};

// The backup names the archive as its field shows it, and its restart opens the tree on the
// node selected (the tree's state was not saved: it opened on a node saved long before).
TEST_F(RestartDialogsTest, BackupProposesANameAndRequestsTheBackup) {
    const int selected = SelectedNode();
    const std::string chosen = folders.Root() + "/my backup.vlbackup";
    SetArchivePicker([&](QWidget*, const TArchivePick& pick) {
        EXPECT_TRUE(pick.Save);
        return QString::fromStdString(chosen);
    });
    Use<TfBackup>(Menu("Backup"), [&](TfBackup& backup) {
        const std::string proposed = ToStdString(backup.EditArcFile->text());
        EXPECT_TRUE(proposed.starts_with(window->State().BackupPath + "/Home_")) << proposed;
        EXPECT_TRUE(proposed.ends_with(".vlbackup"));
        EXPECT_EQ(backup.LabelBudgetName->text(), QStringLiteral("'Home'"));
        EXPECT_TRUE(backup.BitBtnOK->isEnabled());
        backup.EditArcFile->clear();
        EXPECT_FALSE(backup.BitBtnOK->isEnabled()) << "no request for an empty path";
        backup.BitBtnChoiceFile->click();
        EXPECT_TRUE(backup.BitBtnOK->isEnabled());
        Screenshot(backup, "backup");
        backup.BitBtnOK->click();
    });
    EXPECT_EQ(Request(), "1 " + home + " " + chosen);
    EXPECT_EQ(GetSettingInt("SelNode", 0), selected);
    ExpectRestartNotice();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{
                                    "The program restarts now and backs up the budget before it "
                                    "starts again."});
    EXPECT_TRUE(window->State().RestartRequested);
    EXPECT_FALSE(window->isVisible());
}

// A request that cannot be written (another process holds the settings) is said with the
// reason; nothing is written, the dialog stays open with what was entered, and OK writes it once
// the hold is gone.
TEST_F(RestartDialogsTest, ARequestThatCannotBeWrittenKeepsTheDialogOpen) {
    const QString chosen = QString::fromStdString(folders.Root() + "/kept.vlbackup");
    Use<TfBackup>(Menu("Backup"), [&](TfBackup& backup) {
        backup.EditArcFile->setText(chosen);
        {
            HeldUsersData other(folders.UsersDataPath());
            ASSERT_TRUE(other.Held());
            backup.BitBtnOK->click();
        }
        EXPECT_TRUE(backup.isVisible());
        EXPECT_EQ(backup.EditArcFile->text(), chosen);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 backup.EditArcFile, backup.BitBtnOK, backup.BtnExit})
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        ASSERT_EQ(messages.Calls().size(), 1u);
        EXPECT_EQ(messages.Calls()[0].Type, TMsgDlgType::mtError);
        EXPECT_TRUE(messages.Calls()[0].Text.starts_with(
            "The request could not be written; nothing was changed"))
            << messages.Calls()[0].Text;
        EXPECT_EQ(Request(), "0  -");
        backup.BitBtnOK->click();
    });
    EXPECT_EQ(Request(), "1 " + home + " " + chosen.toStdString());
    ExpectRestartNotice();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(RestartDialogsTest, RecoveryNeedsAnExistingArchiveAndYes) {
    const int selected = SelectedNode();
    const std::string archive = folders.Root() + "/old.vlbackup";
    std::ofstream(archive) << "x";
    struct Case {
        std::string path;
        const char* typed;
        const char* shown;
        bool enabled;
    } cases[] = {
        {archive, "yes", "YES", true},     {archive, "YES ", "YES ", false},
        {archive, "yess", "YESS", false},  {"", "yes", "YES", false},
        {archive + "x", "YES", "YES", false},
    };
    Use<TfRecovery>(Menu("Recovery"), [&](TfRecovery& recovery) {
        EXPECT_FALSE(recovery.BitBtnOK->isEnabled());
        EXPECT_TRUE(recovery.CheckBoxYBackup->isChecked());
        for (const Case& c : cases) {
            recovery.EditArcFile->setText(QString::fromStdString(c.path));
            Type(*recovery.EditYES, c.typed);
            EXPECT_EQ(recovery.EditYES->text(), QString::fromLatin1(c.shown)) << c.typed;
            EXPECT_EQ(recovery.BitBtnOK->isEnabled(), c.enabled) << c.path << " " << c.typed;
        }
        // Choosing the archive after "YES" enables OK; clearing it disables OK again.
        SetArchivePicker([&](QWidget*, const TArchivePick&) { return QString::fromStdString(archive); });
        recovery.EditArcFile->clear();
        EXPECT_FALSE(recovery.BitBtnOK->isEnabled());
        recovery.BitBtnSource->click();
        EXPECT_TRUE(recovery.BitBtnOK->isEnabled());
        recovery.CheckBoxYBackup->setChecked(false);
        Screenshot(recovery, "recovery");
        recovery.BitBtnOK->click();
    });
    EXPECT_EQ(Request(), "20 " + home + " " + archive);
    EXPECT_EQ(GetSettingInt("SelNode", 0), selected);
    ExpectRestartNotice();
    EXPECT_FALSE(window->isVisible());
}

// An archive's path and "YES" pasted with a tab and a line break, as a text copied from a mail
// or a table comes, are taken without them: the backup is written under exactly the name the
// field shows (a name ending in a line break was never listed by the choosers), and the
// recovery's and deletion's OK is enabled (it stayed greyed with no reason).
TEST_F(RestartDialogsTest, PastedPathsAndYesLoseTheBreaksAroundThem) {
    const std::string archive = folders.Root() + "/home backup.vlbackup";
    Use<TfBackup>(Menu("Backup"), [&](TfBackup& backup) {
        PasteInto(*backup.EditArcFile, QString::fromStdString("\t" + archive + "\r\n"));
        EXPECT_EQ(ToStdString(backup.EditArcFile->text()), archive);
        backup.BitBtnOK->click();
    });
    EXPECT_EQ(Request(), "1 " + home + " " + archive);
}

TEST_F(RestartDialogsTest, PastedRecoveryPathAndYesEnableOk) {
    const std::string archive = folders.Root() + "/old.vlbackup";
    std::ofstream(archive) << "x";
    Use<TfRecovery>(Menu("Recovery"), [&](TfRecovery& recovery) {
        PasteInto(*recovery.EditArcFile, QString::fromStdString("\t" + archive + "\n"));
        PasteInto(*recovery.EditYES, QStringLiteral("\tYES\r\n"));
        EXPECT_EQ(ToStdString(recovery.EditArcFile->text()), archive);
        EXPECT_EQ(recovery.EditYES->text(), QStringLiteral("YES"));
        EXPECT_TRUE(recovery.BitBtnOK->isEnabled());
        recovery.BitBtnOK->click();
    });
    EXPECT_EQ(Request(), "21 " + home + " " + archive);
}

TEST_F(RestartDialogsTest, DeletingABudgetFromItsRootsPopup) {
    SetSettingStr("Startup1", "earlier");
    QAction* del = PopupCommand(*window, "Delete", {{0, true}});
    ASSERT_NE(del, nullptr);
    Use<TfDelBudget>(del, [&](TfDelBudget& dialog) {
        EXPECT_FALSE(dialog.BitBtnOK->isEnabled());
        Type(*dialog.EditYES, "yes");
        EXPECT_TRUE(dialog.BitBtnOK->isEnabled());
        PasteInto(*dialog.EditYES, QStringLiteral("yes\n\t"));
        EXPECT_EQ(dialog.EditYES->text(), QStringLiteral("YES"));
        EXPECT_TRUE(dialog.BitBtnOK->isEnabled());
        dialog.CheckBoxYBackup->setChecked(false);
        Screenshot(dialog, "delete-budget");
        dialog.BitBtnOK->click();
    });
    EXPECT_EQ(Request(), "30 " + home + " earlier");
    ExpectRestartNotice();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(RestartDialogsTest, BackupFirstGivesTheOtherCodes) {
    QAction* del = PopupCommand(*window, "Delete", {{0, true}});
    ASSERT_NE(del, nullptr);
    Use<TfDelBudget>(del, [&](TfDelBudget& dialog) {
        Type(*dialog.EditYES, "YES");
        dialog.BitBtnOK->click();
    });
    EXPECT_EQ(GetSettingInt("Startup", 0), kRequestBackupDelete);
}

TEST_F(RestartDialogsTest, ExitWritesNothing) {
    const std::string archive = folders.Root() + "/old.vlbackup";
    std::ofstream(archive) << "x";
    Use<TfBackup>(Menu("Backup"), [](TfBackup& backup) { backup.BtnExit->click(); });
    Use<TfRecovery>(Menu("Recovery"), [&](TfRecovery& recovery) {
        recovery.EditArcFile->setText(QString::fromStdString(archive));
        Type(*recovery.EditYES, "YES");
        QTest::keyClick(&recovery, Qt::Key_Escape);
    });
    EXPECT_EQ(Request(), "0  -");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->State().RestartRequested);
    EXPECT_TRUE(messages.Calls().empty());
}

}  // namespace
