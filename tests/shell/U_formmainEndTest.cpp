// The program's end and what it tells of a budget's kept files: a session's signals end it
// through its own close (rows written, seal kept, the helper stopped), a lost log is written
// back without a step, what the program could not tell before it ended is told at the next
// start, the change a replaced file kept from being made is named, and kept rows become a budget
// of the list.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "MainFramesFixture.h"
#include "common/ChildProcess.h"
#include "common/CraftedTables.h"
#include "common/InheritedPipe.h"
#include "exchange/ArchivePicker.h"
#include "platform/Database.h"
#include "platform/Text.h"
#include "shell/EndSignals.h"
#include "shell/JournalKinds.h"
#include "shell/ProgramRun.h"
#include "shell/U_fclose.h"
#include "shell/UntoldRecord.h"
#include "store/BudgetSeal.h"
#include "tree/U_frename.h"

namespace fs = std::filesystem;

namespace {

// The main window on the budgets of BudgetsFixture, Home open.
class ProgramEnd : public MainFramesFixture {
protected:
    std::string File() const { return crafted::TablesFile(home); }

    // A change of the user's that only Home's log holds, committed through the program's own
    // connection.
    void Describe(const std::string& text) {
        TTransactionScope change(home);
        TDatabase::Get(home)->Execute(
            ("UPDATE Objects SET Descript = '" + text + "' WHERE ID = 12").c_str());
        change.Commit();
    }
    // Whether the change is in Home's tables file itself (no log read beside it).
    bool InTheFile(const std::string& text) const {
        const std::string copy = folders.Root() + "/file only.sqlite";
        fs::copy_file(File(), copy, fs::copy_options::overwrite_existing);
        const bool in =
            crafted::RowsOf(copy, "Objects WHERE ID = 12 AND Descript = '" + text + "'") == 1;
        fs::remove(copy);
        return in;
    }
    void DeleteLog() const {
        fs::remove(File() + "-wal");
        fs::remove(File() + "-shm");
    }

    // Runs the program as main() does (RunProgram, then the end by its signal) in a child
    // process on the test's folders, its start selecting Home's root. Once Home is open, `work`
    // runs in the child's message loop; once `ready` answers yes there, the child says so and
    // the test sends it `signal`. How the child ended.
    int RunAndSignal(
        int signal, const std::function<void()>& work,
        const std::function<bool()>& ready = [] { return true; }) {
        crafted::Run(folders.UsersDataPath(),
                     "UPDATE Settings SET ValueInt = 0 WHERE PName = 'SelNode'");
        int said[2];
        EXPECT_EQ(::pipe(said), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(said[0]);
            QTimer look;
            bool worked = false;
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (!worked) {
                    if (fMain == nullptr || !fMain->isVisible() ||
                        fMain->State().BudgetPath != home || QApplication::activeModalWidget())
                        return;
                    worked = true;
                    work();
                }
                if (!ready()) return;
                look.stop();
                if (::write(said[1], "r", 1) != 1) ::_exit(3);
            });
            look.start(10);
            int ended = 0;
            const int code = RunProgram(ended);
            if (ended != 0) EndBySignal(ended);
            ::_exit(100 + code);
        }
        ::close(said[1]);
        char word = 0;
        const bool atWork = ::read(said[0], &word, 1) == 1;
        ::close(said[0]);
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(atWork) << "the child ended before its work";
        return status;
    }
};

bool EndedBy(int status, int signal) {
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// The rows only the log held, its log and index then deleted as a sync tool deletes them, and
// the session's signal with no step between: the program ends through its own close, by that
// signal, its rows are in the tables file and the next opening has them. Without a deleted log,
// its close seals the budget, so that its next opening need not judge it again.
TEST_F(ProgramEnd, ASignalOfTheSessionEndsTheProgramThroughItsClose) {
    const struct {
        int signal;
        bool logDeleted;
    } cases[] = {{SIGTERM, true}, {SIGHUP, true}, {SIGINT, true}, {SIGTERM, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signal) + (c.logDeleted ? " after the log's deletion" : ""));
        const std::string text = "Mine " + std::to_string(c.signal) + (c.logDeleted ? "d" : "");
        const int status = RunAndSignal(c.signal, [&] {
            Describe(text);
            if (c.logDeleted) DeleteLog();
        });
        EXPECT_TRUE(EndedBy(status, c.signal)) << status;
        EXPECT_TRUE(InTheFile(text));
        SetSealFolder(folders.UsersDataPath());
        if (!c.logDeleted) {
            EXPECT_TRUE(BudgetSealHolds(home));
        }
        EXPECT_EQ(ObjectField(home, 12, "Descript"), text);  // the next opening
    }
}

// The signal comes while a modal window waits for the user (the close dialog itself): no
// window is to be answered, the program ends through its close and the rows are in the file.
TEST_F(ProgramEnd, ASignalDuringAModalWindowEndsTheProgramAsSoundly) {
    const int status = RunAndSignal(
        SIGTERM,
        [&] {
            Describe("Mine");
            DeleteLog();
            QTimer::singleShot(0, [] { fMain->close(); });
        },
        [] { return qobject_cast<TfClose*>(QApplication::activeModalWidget()) != nullptr; });
    EXPECT_TRUE(EndedBy(status, SIGTERM)) << status;
    EXPECT_TRUE(InTheFile("Mine"));
}

// The signal comes while the start waits for its helper: the helper is asked to end as its Stop
// asks it (it says so), and the program ends by the signal once it has.
TEST_F(ProgramEnd, ASignalDuringTheStartupHelperEndsTheHelperFirst) {
    TInheritedPipe said;
    WriteHelper("VLStartup", "trap 'echo stopped > " + said.WritePath() +
                                 "; exit 143' TERM; echo started > " + said.WritePath() +
                                 "; while :; do sleep 0.05; done");
    AppendRow(folders.UsersDataPath(), "Settings",
              {{"PName", std::string("Startup")}, {"ValueInt", 20}});
    const pid_t child = ::fork();
    if (child == 0) {
        int ended = 0;
        RunProgram(ended);
        if (ended != 0) EndBySignal(ended);
        ::_exit(1);
    }
    EXPECT_EQ(said.NextLine(), "started");
    ::kill(child, SIGTERM);
    EXPECT_EQ(said.NextLine(), "stopped");
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(EndedBy(status, SIGTERM)) << status;
}

// The log deleted or replaced under the open budget, and no step after it: the window's coming
// back to the front, or the watch of the budget's folder, writes the user's rows into the file
// at once, and one message tells it; a later look tells nothing more.
TEST_F(ProgramEnd, ALostLogIsWrittenBackWithoutAStepAndToldOnce) {
    const struct {
        const char* what;
        bool activation;
    } cases[] = {{"the window comes back to the front", true}, {"the watch of the folder", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartWith({{otFolder, "folder"}, {otTable, "table"}});
        Click(4);  // Rent, Home is open
        Describe(c.what);
        const std::size_t told = messages.Texts().size();
        DeleteLog();
        if (c.activation) {
            QEvent activated(QEvent::ApplicationActivate);
            QCoreApplication::sendEvent(qApp, &activated);
            EXPECT_TRUE(InTheFile(c.what));  // at once, before any message
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return messages.Texts().size() > told; }, 10'000));
        ASSERT_EQ(messages.Texts().size(), told + 1);
        EXPECT_EQ(messages.Texts().back(),
                  "Another program deleted the log (tables.sqlite-wal) of the budget in the "
                  "folder " +
                      home +
                      " while Vemly had it open. Your changes are written into the budget's "
                      "tables file, which is still Vemly's own. The budget is now opened again.");
        EXPECT_TRUE(InTheFile(c.what));
        QEvent again(QEvent::ApplicationActivate);
        QCoreApplication::sendEvent(qApp, &again);
        QTest::qWait(50);
        EXPECT_EQ(messages.Texts().size(), told + 1);
        EXPECT_FALSE(fs::exists(UntoldRecordPath(folders.UsersDataPath())));
        fMain = nullptr;
        window.reset();
    }
}

// Exit right after a sync tool renamed another file over the open budget's (the close dialog's
// OK is the step that finds it): no raw error box, the program ends; the next start tells, in
// the user's words, what happened and where the rows are (the saved copy), offering to make it
// a budget, and the start after it tells nothing more.
TEST_F(ProgramEnd, ExitRightAfterTheFileIsReplacedIsToldAtTheNextStart) {
    StartWith({{otFolder, "folder"}, {otTable, "table"}});
    Click(4);  // Rent, Home is open
    Describe("Mine");
    WhenOpen<TfClose>([this](TfClose& close) {
        RenameChangedCopyOver(home, "UPDATE Objects SET Name = 'Flat elsewhere' WHERE ID = 11");
        close.BitBtnOK->click();
    });
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{});
    window->CloseAtEnd();
    fMain = nullptr;
    window.reset();

    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(home))
        if (entry.path().filename().string().starts_with("tables saved when replaced "))
            copies.push_back(entry.path().string());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(crafted::RowsOf(copies[0], "Objects WHERE ID = 12 AND Descript = 'Mine'"), 1);
    Start();
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Calls()[0].Buttons, mbYes | mbNo);
    EXPECT_EQ(messages.Texts()[0],
              "This happened while Vemly last ran, and it ended before it could tell you:\n\n"
              "Another program replaced the tables file of the budget in the folder " +
                  TablesFolderKey(home) +
                  " while Vemly had it open. What Vemly held of it, your changes included, is "
                  "saved in " +
                  copies[0] + ".\n\nVemly can make a new budget of the list of the rows in " +
                  copies[0] +
                  "; the budget and that file stay as they are (later too, with the command "
                  "\"Budget of kept rows\" of the menu Administration). Make that budget now?");
    fMain = nullptr;
    window.reset();
    Start();
    EXPECT_EQ(messages.Texts().size(), 1u);
}

// A log that another program renamed over the open budget's just before Exit: the user's rows
// are written into the file and the program ends; the next start says so, and names the other
// log, which it keeps aside, never read into the budget.
TEST_F(ProgramEnd, ALogReplacedJustBeforeExitIsToldAndNamedAtTheNextStart) {
    StartWith({{otFolder, "folder"}, {otTable, "table"}});
    Click(4);  // Rent, Home is open
    CheckpointTables(home);
    const std::string theirs = crafted::LogOfChangedCopy(
        home, folders.Root() + "/theirs", "UPDATE Objects SET Name = 'Theirs' WHERE ID = 11");
    Describe("Mine");
    WhenOpen<TfClose>([&](TfClose& close) {
        fs::rename(theirs, File() + "-wal");
        close.BitBtnOK->click();
    });
    window->close();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{});
    window->CloseAtEnd();
    fMain = nullptr;
    window.reset();
    EXPECT_TRUE(InTheFile("Mine"));

    Start();
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(home))
        if (entry.path().filename().string().starts_with("tables.sqlite-wal of another copy, "))
            aside.push_back(entry.path().string());
    ASSERT_EQ(aside.size(), 1u);
    ASSERT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(messages.Texts()[0],
              "This happened while Vemly last ran, and it ended before it could tell you:\n\n"
              "Another program put a file of its own in the place of the log (tables.sqlite-wal) "
              "of the budget in the folder " +
                  TablesFolderKey(home) +
                  " while Vemly had it open. Your changes are written into the budget's tables "
                  "file, which is still Vemly's own.");
    EXPECT_NE(messages.Texts()[1].find("The log " + aside[0] + " was put beside"),
              std::string::npos)
        << messages.Texts()[1];
    EXPECT_EQ(ObjectField(home, 11, "Name"), "Flat");
    fMain = nullptr;
    window.reset();
    Start();
    EXPECT_EQ(messages.Texts().size(), 2u);
}

// The session ends while the box that tells of a deleted log is up, unread: it stays in the
// record, and the next start tells it.
TEST_F(ProgramEnd, ABoxThatTheEndClosedIsToldAgainAtTheNextStart) {
    TfMain& main = StartWith({{otFolder, "folder"}, {otTable, "table"}});
    Click(4);  // Rent, Home is open
    Describe("Mine");
    std::vector<std::string> told;
    const TMessageDlgAnswerer before =
        SetMessageDlgAnswerer([&told, &main](const TMessageDlgCall& call) {
            told.push_back(call.Text);
            main.EndOnSignal(SIGTERM);
            return mrOk;
        });
    DeleteLog();
    QEvent activated(QEvent::ApplicationActivate);
    QCoreApplication::sendEvent(qApp, &activated);
    QCoreApplication::processEvents();
    SetMessageDlgAnswerer(before);
    ASSERT_EQ(told.size(), 1u);
    main.CloseAtEnd();
    fMain = nullptr;
    window.reset();
    Start();
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0],
              "This happened while Vemly last ran, and it ended before it could tell you:\n\n" +
                  told[0].substr(0, told[0].find(" The budget is now opened again.")));
}

// A dialog's step meets a replaced tables file: the dialog closes, and the one message names
// the change that was not made.
TEST_F(ProgramEnd, TheChangeAReplacedFileKeptFromBeingMadeIsNamed) {
    RegisterJournalKinds();
    StartWith({{otFolder, "folder"}, {otTable, "table"}});
    Click(4);  // Rent, Home is open
    auto* rename = new TfRename(*window);
    rename->show();
    QCoreApplication::processEvents();
    rename->EditName->setText(QStringLiteral("Lease"));
    RenameChangedCopyOver(home, "UPDATE Objects SET Name = 'Flat elsewhere' WHERE ID = 11");
    QTest::mouseClick(rename->BitBtnOK, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find(". The change you were making in \"Rename\" was not made. "
                                       "The budget is now opened from the file in its place"),
              std::string::npos)
        << messages.Texts()[0];
    EXPECT_EQ(ObjectField(home, 12, "Name"), "Rent");
}

// A kept file made a budget of the list, from the box that names it and from the command of the
// Administration menu: listed, its tree built and its root selected, holding the kept rows.
TEST_F(ProgramEnd, KeptRowsBecomeABudgetOfTheList) {
    for (const bool fromMenu : {false, true}) {
        SCOPED_TRACE(fromMenu ? "the menu's command" : "the box's Yes");
        // The box that names the copy is answered Yes, or No and the command used afterwards.
        std::vector<std::string> told;
        const TMessageDlgAnswerer before =
            SetMessageDlgAnswerer([&told, fromMenu](const TMessageDlgCall& call) {
                told.push_back(call.Text);
                return told.size() == 1 && fromMenu ? mrNo : mrYes;
            });
        StartWith({{otFolder, "folder"}, {otTable, "table"}});
        Click(4);  // Rent, Home is open
        Describe("Mine");
        RenameChangedCopyOver(home, "UPDATE Objects SET Name = 'Theirs' WHERE ID = 13");
        EXPECT_THROW(TTransactionScope{home}, ETablesReplaced);
        QCoreApplication::processEvents();
        std::string copy;
        for (const auto& entry : fs::directory_iterator(home))
            if (entry.path().filename().string().starts_with("tables saved when replaced "))
                copy = entry.path().string();
        if (fromMenu) {
            const TArchivePicker picker = SetArchivePicker([&](QWidget*, const TArchivePick& pick) {
                EXPECT_EQ(pick.Start, ToQString(home));
                return ToQString(copy);
            });
            window->findChild<QAction*>(QStringLiteral("KeptRows"))->trigger();
            SetArchivePicker(picker);
        }
        SetMessageDlgAnswerer(before);
        ASSERT_FALSE(copy.empty());
        ASSERT_EQ(told.size(), 2u);
        const std::string made = told.back();
        EXPECT_TRUE(
            made.starts_with("The rows in " + copy + " are now the budget \"Home, kept rows "))
            << made;
        const std::string folder = window->State().BudgetPath;
        EXPECT_TRUE(folder.starts_with(folders.UsersDataPath() + "Home, kept rows ")) << folder;
        EXPECT_EQ(window->Nodes().at(window->SelectedIndex())->Info().Path, folder);
        EXPECT_EQ(ObjectField(folder, 12, "Descript"), "Mine");
        EXPECT_EQ(ObjectField(folder, 13, "Name"), "Car");
        EXPECT_TRUE(fs::exists(copy));
        fMain = nullptr;
        window.reset();
        dm.FlushAndCloseTables();
        fs::remove_all(folder);
        fs::remove(copy);
        crafted::Run(folders.UsersDataPath(), "DELETE FROM Budgets WHERE ID > 5");
        crafted::Run(home, "UPDATE Objects SET Name = 'Car' WHERE ID = 13");
    }
}

}  // namespace
