// A budget recovered from its backup as the program does it: the request carried out as the
// start-up helper carries it out at a start, then the main window's start shows the budget. A
// budget that was running comes back running, its charges and balances written anew from its events
// before it is shown; one that was stopped stays stopped; an algorithm that fails where they are
// written anew stops the budget, and the error window says why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "algorithms/U_fglobalerror.h"
#include "common/FakeShellServices.h"
#include "common/OpenBudget.h"
#include "common/ScopedHome.h"
#include "exchange/RestartRequests.h"
#include "pays/Uscheduler.h"
#include "platform/Text.h"
#include "shell/MainFrames.h"
#include "shell/MainWindowFixture.h"
#include "shell/U_frfolder.h"
#include "store/Usettings.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPay = 11;

// Closes each error window of the algorithms as soon as it shows, counting them.
class ErrorWindowCloser : public QObject {
public:
    ErrorWindowCloser() { qApp->installEventFilter(this); }
    ~ErrorWindowCloser() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* window = qobject_cast<TfGlobalError*>(watched)) {
                ++shown;
                QTimer::singleShot(0, window, &QDialog::reject);
            }
        return false;
    }
};

class RecoveredBudget : public MainWindowTest {
protected:
    // Home, listed with the state, holds the pay Power: a charge of 40 ten days ago (an
    // automatic one, or one that divides by zero), a payment of 15 five days ago; when it runs,
    // every charge and balance was written. It is backed up and recovered from the backup, and
    // the next start selects it.
    void BackedUpAndRecovered(int state, const char* chargeText = nullptr) {
        AddBudgetRow(1, "Home", home, state, state == 0 ? 0 : 4);
        FakeShellServices shell(folders.UsersDataPath());
        shell.state.DataPath = folders.DataPath();
        OpenBudgetIn(shell, dm, folders, home);
        ::AddObject(kPay, 0, otPay, "Power");
        AddRow(tbl::Pays,
               {{fld::ID, kPay}, {fld::Direction, "O"}, {fld::FilterMode, "011110000000000"}});
        Schedule once;
        SetDefaultSchedule(once);
        once.Periodicity = 'U';
        once.UnitaryDate = Today() - 10;
        int algorithm = 0;
        if (chargeText != nullptr) {
            Algorithm01 tariff;
            tariff.Name = "Tariff";
            tariff.IDParent = kPay;
            tariff.Text = chargeText;
            algorithm = dm.SaveAlgorithm(tariff);
        }
        AddRow(tbl::PayAutoCharges, {{fld::ID, kPay},
                                     {fld::Name, "Monthly"},
                                     {fld::DateBegin, Today() - 30},
                                     {fld::RestrictTime, "U"},
                                     {fld::Activity, "A"},
                                     {fld::ItemType, chargeText != nullptr ? "A" : "C"},
                                     {fld::ConstValue, "40"},
                                     {fld::IDAlg, algorithm},
                                     {fld::IDSchedule, SaveSchedule(once)}});
        AddRow(tbl::PayHistory, {{fld::ID, kPay},
                                 {fld::DateEvent, Today() - 5},
                                 {fld::TypeEvent, "PY"},
                                 {fld::Payment, "15"},
                                 {fld::NManOper, 1}});
        if (state == 0 && chargeText == nullptr) {
            RebuildCalendarEntries(0, Today() + 5);
            EXPECT_TRUE(RunAutomaticRecalc(true, Today(), nullptr));
            EXPECT_EQ(History(), kWritten);
        }
        dm.FlushAndCloseTables();
        dm.TableBudgets.Close();
        CheckpointTables(home);
        EXPECT_EQ(BackupBudget(home, backup), std::nullopt);
        WriteRestartRequest(kRequestRecovery, home, backup);
        EXPECT_EQ(CarryOutRequest(shell.state, Now()), std::nullopt);
        SetSettingInt("SelNode", 0);
    }

    // The pay's charges and payments: "type amount balance, made by an automatic charge".
    static std::vector<std::string> History() {
        std::vector<std::string> rows;
        for (TBudgetTable events(tbl::PayHistory, false, Where(fld::ID) == kPay); !events.Eof();
             events.Next()) {
            const std::string type = events.FieldByName(fld::TypeEvent).AsString();
            rows.push_back(
                type + " " +
                events.FieldByName(type == "CH" ? fld::Charge : fld::Payment).AsString() + " " +
                events.FieldByName(fld::CurBalance).AsString() +
                (events.FieldByName(fld::IDCharge).AsInteger() != 0 ? ", automatic" : ""));
        }
        return rows;
    }

    // The start after the recovery: the window shows the selected node.
    TfrFolder& StartAfterTheRecovery() {
        Create();
        RegisterMainFrames(*window);
        for (TFrameBase* frame : window->Frames().Frames()) frame->LoadTexts();
        window->resize(1100, 700);
        window->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(window->State().BudgetPath, home);
        auto* frame = dynamic_cast<TfrFolder*>(window->Frames().FrameFor(otBudget));
        EXPECT_NE(frame, nullptr);
        return *frame;
    }

    // What the window shows, kept beside the test's folders for a look.
    QImage Screenshot(const char* name) const {
        QCoreApplication::processEvents();
        const QImage picture = window->grab().toImage();
        picture.save(QString::fromStdString(folders.Root() + "/" + name + ".png"));
        return picture;
    }

    // Whether the label is drawn with text of that colour.
    static bool DrawnIn(const QImage& picture, const QLabel& label, QColor colour) {
        const QRect area(label.mapTo(label.window(), QPoint(0, 0)), label.size());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (picture.pixelColor(x, y) == colour) return true;
        return false;
    }

    static std::string Text(const QLabel& label) { return ToStdString(label.text()); }

    // The pay's history as a full run writes it.
    const std::vector<std::string> kWritten = {"CH 40 -40, automatic", "PY 15 -25"};
    ScopedHome trash{folders.Root()};
    const std::string home = folders.MakeBudget("Home");
    const std::string backup = folders.Root() + "/home.vlbackup";
};

// The budget ran before its recovery: the window shows it running, with the balance and the
// automatic charge that a full run writes, never "???".
TEST_F(RecoveredBudget, ARunningBudgetIsFirstShownRunningWithItsBalances) {
    BackedUpAndRecovered(0);
    TfrFolder& frame = StartAfterTheRecovery();
    ASSERT_TRUE(frame.isVisible());
    const QImage picture = Screenshot("recovered-running");
    EXPECT_EQ(Text(*frame.LabelBudgetStatus), "running");
    EXPECT_EQ(Text(*frame.LabelBalansBudgetValue), "-25");
    EXPECT_TRUE(DrawnIn(picture, *frame.LabelBalansBudgetValue, QColor(255, 0, 0)));
    EXPECT_FALSE(frame.LabelWarning->isVisible());
    EXPECT_EQ(window->State().BudgetState, 0);
    EXPECT_EQ(BudgetField(1, "State"), "0");
    EXPECT_EQ(History(), kWritten);
}

// The budget was stopped before its recovery: it stays stopped, and says so.
TEST_F(RecoveredBudget, AStoppedBudgetStaysStopped) {
    BackedUpAndRecovered(3);
    TfrFolder& frame = StartAfterTheRecovery();
    ASSERT_TRUE(frame.isVisible());
    Screenshot("recovered-stopped");
    EXPECT_EQ(Text(*frame.LabelBudgetStatus), "stopped");
    EXPECT_EQ(Text(*frame.LabelBalansBudgetValue), "???");
    EXPECT_TRUE(frame.LabelWarning->isVisible());
    EXPECT_EQ(BudgetField(1, "State"), "3");
    EXPECT_EQ(History(), std::vector<std::string>{"PY 15 "});
}

// The charge's algorithm divides by zero where the charges are written anew: the error window
// says so, and the budget is shown stopped.
TEST_F(RecoveredBudget, AnAlgorithmErrorAtTheFirstOpeningStopsTheBudgetAndSaysWhy) {
    BackedUpAndRecovered(0, "[V001()] = 1 / 0");
    ErrorWindowCloser errors;
    TfrFolder& frame = StartAfterTheRecovery();
    ASSERT_TRUE(frame.isVisible());
    EXPECT_EQ(errors.shown, 1);
    EXPECT_EQ(Text(*frame.LabelBudgetStatus), "stopped");
    EXPECT_EQ(Text(*frame.LabelBalansBudgetValue), "???");
    EXPECT_EQ(BudgetField(1, "State"), "3");
    EXPECT_EQ(History(), std::vector<std::string>{"PY 15 "});
}

}  // namespace
