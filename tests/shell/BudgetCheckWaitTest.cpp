// The wait of a budget's check at its opening: nothing for its quiet moment, then a modal window
// naming the budget with the check's progress and a Stop; the main window's switch to a budget
// whose check is stopped there keeps the budget it had and says why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "MainFramesFixture.h"
#include "common/BudgetDump.h"
#include "common/CraftedTables.h"
#include "platform/HeldLog.h"
#include "platform/Text.h"
#include "shell/BudgetCheckWait.h"
#include "store/HoldRecord.h"

namespace {

using std::chrono::milliseconds;

class CheckWaitTest : public MainFramesFixture {};

// Clicks the Stop of the wait of a budget's check as soon as its window shows.
class TStopWhenShown : public QObject {
public:
    explicit TStopWhenShown(std::function<void()> atShow = {}) : atShow_(std::move(atShow)) {
        qApp->installEventFilter(this);
    }
    ~TStopWhenShown() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show &&
            watched->objectName() == QStringLiteral("BudgetCheckWait")) {
            ++shown;
            if (atShow_) atShow_();
            auto* stop = watched->findChild<QPushButton*>();
            EXPECT_NE(stop, nullptr);
            if (stop != nullptr)
                QMetaObject::invokeMethod(stop, &QPushButton::click, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> atShow_;
};

// A check shorter than the quiet moment shows nothing. Past it, the first question puts up a
// window over the main window, modal, that names the folder and shows the progress told so far
// and from then on; its Stop makes every later question answer yes.
TEST_F(CheckWaitTest, TheWaitShowsAfterItsQuietMomentAndItsStopStopsTheCheck) {
    TfMain& main = StartWith({});
    const std::string langPath = main.State().LangPath;
    {
        TBudgetCheckWait quick(&main, cottage, langPath, std::chrono::hours(1));
        quick.Progress(3, 10);
        EXPECT_FALSE(quick.StopAsked());
        EXPECT_EQ(quick.Window(), nullptr);
    }
    TBudgetCheckWait wait(&main, cottage, langPath, milliseconds(0));
    wait.Progress(250, 1000);
    EXPECT_FALSE(wait.StopAsked());
    QProgressDialog* window = wait.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window->parentWidget(), &main);
    EXPECT_EQ(ToStdString(window->findChild<QLabel*>()->text()),
              "Vemly is checking the budget in the folder " + cottage +
                  " before it opens it. Stop leaves the budget unopened, and nothing of it is "
                  "changed.");
    EXPECT_EQ(window->maximum(), 1000);
    EXPECT_EQ(window->value(), 250);
    wait.Progress(600, 1000);
    EXPECT_EQ(window->value(), 600);
    EXPECT_FALSE(wait.StopAsked());

    auto* stop = window->findChild<QPushButton*>();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(ToStdString(stop->text()), "Stop");
    stop->click();
    EXPECT_TRUE(wait.StopAsked());
    EXPECT_TRUE(wait.StopAsked());
}

// The Stop of the wait window while the check of another budget runs: no box; the stopped
// budget's root is marked with the stop, the budget open before stays open, and the stopped
// budget's folder is as it was. Selecting it again tries nothing; trying again opens it.
TEST_F(CheckWaitTest, ABudgetWhoseCheckIsStoppedIsNamedAndTheOpenOneStays) {
    TfMain& main = StartWith({{otFolder, "folder"}, {otTable, "table"}});
    Click(4);  // Rent, Home is open
    const std::string before = DumpBudget(cottage);
    main.BudgetCheckQuiet = milliseconds(0);
    {
        TStopWhenShown stopper;
        Click(11);  // Shed, in Cottage
        EXPECT_EQ(stopper.shown, 1);
    }
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(main.Index().Node(10).Refusal, "Its check was stopped.");
    EXPECT_EQ(main.State().BudgetPath, home);
    EXPECT_EQ(main.State().TypeObject, otRefusedBudget);
    EXPECT_EQ(main.SelectedIndex(), 11);
    EXPECT_EQ(dm.TableObjects.DatabaseName(), home);
    EXPECT_FALSE(Probe(otTable).isVisible());
    EXPECT_EQ(DumpBudget(cottage), before);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    {
        TStopWhenShown none;
        Click(10);  // Cottage's root
        EXPECT_EQ(none.shown, 0);
    }
    EXPECT_EQ(main.State().BudgetPath, home);
    main.TryBudgetAgain(cottage);
    EXPECT_EQ(main.State().BudgetPath, cottage);
    EXPECT_TRUE(messages.Texts().empty());
}

// A budget left by a crash: the whole check of its tables file, due before it opens, runs under
// the wait, whose window shows while that check runs, with the events running; its Stop leaves
// the budget unopened, its tables file byte for byte as it was, and the budget open before
// stays open.
TEST_F(CheckWaitTest, TheCheckOfAFileLeftByACrashShowsTheWaitAndItsStopLeavesTheFile) {
    TfMain& main = StartWith({{otFolder, "folder"}, {otTable, "table"}});
    Click(4);  // Rent, Home is open
    const std::string seals = folders.UsersDataPath() + "Seals";
    const std::string key = TablesFolderKey(cottage), file = crafted::TablesFile(cottage);
    // What a program killed with the budget open leaves: the record of the file it held.
    WriteHoldRecord(seals, key, {false, {FileHeaderOf(file), {}, true, 0}, false});
    const std::string before = crafted::Bytes(file);
    main.BudgetCheckQuiet = milliseconds(0);
    bool checkDue = false;
    {
        TStopWhenShown stopper([&] {
            const std::optional<THoldRecord> record = ReadHoldRecord(seals, key);
            checkDue = record && !record->Checked;
        });
        Click(11);  // Shed, in Cottage
        EXPECT_EQ(stopper.shown, 1);
    }
    EXPECT_TRUE(checkDue) << "the window showed only once the whole check was over";
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(main.Index().Node(10).Refusal, "Its check was stopped.");
    EXPECT_EQ(main.State().BudgetPath, home);
    EXPECT_EQ(crafted::Bytes(file), before);
    EXPECT_FALSE(LogHoldsFrames(file + "-wal"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
