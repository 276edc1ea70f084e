// The start-up form in the real main window, and the close, settings, language and about
// dialogs reached from its menu, with their help topics.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "BudgetsFixture.h"
#include "common/FakeShellServices.h"
#include "common/HeldUsersData.h"
#include "common/PastedNumbers.h"
#include "common/PastedText.h"
#include "common/TextsFit.h"
#include "decimal/SeparatorScope.h"
#include "decimal/Uchecksymbols.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "shell/Hookmousewheel.h"
#include "shell/ShellOpen.h"
#include "shell/U_fabout.h"
#include "shell/U_fclose.h"
#include "shell/U_finit.h"
#include "shell/U_flanguage.h"
#include "shell/U_fsettings.h"
#include "store/Usettings.h"
#include "tree/U_fcreatebudget.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// The settings store of the test's users-data folder, read and written whether or not the main
// window runs.
class TSettings {
public:
    explicit TSettings(std::string usersData) : usersData_(std::move(usersData)) {}
    void SetInt(const std::string& key, int value) const {
        const FakeShellServices use(usersData_);
        SetSettingInt(key, value);
    }
    void SetDate(const std::string& key, TDateTime value) const {
        const FakeShellServices use(usersData_);
        SetSettingDate(key, value);
    }
    int Int(const std::string& key, int defaultValue) const {
        const FakeShellServices use(usersData_);
        return GetSettingInt(key, defaultValue);
    }
    TDateTime Date(const std::string& key, TDateTime defaultValue) const {
        const FakeShellServices use(usersData_);
        return GetSettingDate(key, defaultValue);
    }
    void Clear(const std::string& key) const {
        TTable rows;
        rows.SetDatabaseName(usersData_);
        rows.SetTableName("Settings");
        rows.SetFilter(Where("PName") == key);
        rows.SetFiltered(true);
        rows.Open();
        rows.DeleteAll();
    }

private:
    std::string usersData_;
};

void Trigger(TfMain& main, const char* item) {
    main.menuBar()->findChild<QAction*>(QString::fromLatin1(item))->trigger();
}

class StartupDialogs : public BudgetsFixture {
protected:
    StartupDialogs() {
        SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url.fragment());
            return true;
        });
    }
    ~StartupDialogs() override {
        SetUrlOpener({});
        SetFolderPicker({});
    }

    std::vector<QString> opened;
    TSettings settings{folders.UsersDataPath()};
};

// --- The start-up form ---------------------------------------------------------------------

class StartupForm : public StartupDialogs {
protected:
    // A first start of the day runs the start-up helper, whose work is no part of these tests:
    // one that does nothing stands in the program folder.
    StartupForm() { WriteHelper("VLStartup", "exit 0"); }
    std::string LastStartText() const { return DateToStr(settings.Date("LastStart", -1)); }
};

TEST_F(StartupForm, RunsItsPhasesOnceAndSelectsTheSavedNode) {
    const struct {
        const char* what;
        std::optional<TDateTime> lastStart;
        int selNode;
        int selected;  // the index selected afterwards, -1 none
        bool daily;    // the day's phases ran
    } cases[] = {
        {"no LastStart", std::nullopt, 3, 3, true},
        {"LastStart today", Today(), 0, 0, false},
        {"LastStart later (clock set back)", Today() + 4, 16, 16, false},
        {"SelNode beyond the tree", Today() - 1, 17, -1, true},
        {"SelNode negative", Today(), -1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        settings.Clear("LastStart");
        if (c.lastStart) settings.SetDate("LastStart", *c.lastStart);
        settings.SetInt("SelNode", c.selNode);
        TfMain& main = Start();
        EXPECT_EQ(main.SelectedIndex(), c.selected);
        EXPECT_EQ(LastStartText(), DateToStr(Today()));
        // Only the day's phases or a selection open a budget.
        EXPECT_EQ(main.State().BudgetPath.empty(), !c.daily && c.selected < 0);
    }
}

// The form: its memo, after a first start of the day, holds the load line and the lines of
// both phases, the stopped budgets packed only; a screenshot of it is kept for a look.
TEST_F(StartupForm, ShowsTheLinesOfEveryPhase) {
    Create();
    window->State().LangPath = folders.DataPath() + "LangEN/";
    TfInit form(*window);
    form.show();
    settings.Clear("LastStart");
    form.FormActivate();
    const Strings lines = [&] {
        Strings result;
        for (const QString& line : form.MemoProcess->toPlainText().split('\n'))
            result.push_back(ToStdString(line));
        return result;
    }();
    EXPECT_EQ(lines,
              (Strings{"Loading the program: done.", "Packing the budgets:", "Packing \"Home\"...",
                       "Packing \"Cottage\"...", "Packing \"\"...", "The budgets are packed.",
                       "Recalculating the running budgets:", "Recalculating \"Home\"...",
                       "The budgets are recalculated."}));
    EXPECT_EQ(form.ProgressBar1->value(), 0);
    EXPECT_FALSE(form.isVisible());
    // Activated again, it does nothing more.
    form.FormActivate();
    EXPECT_EQ(form.MemoProcess->toPlainText().count('\n'), 8);
    if (const char* shots = std::getenv("VEMLY_SCREENSHOTS")) {
        form.show();
        form.grab().save(QString::fromUtf8(shots) + "/startup.png");
    }
}

// A budget that a phase cannot handle is reported once; the next start runs the day's phases
// again, since LastStart stays.
TEST_F(StartupForm, ABudgetThatFailsKeepsLastStartForTheNextStart) {
    std::ofstream(cottage + "/tables.sqlite", std::ios::trunc) << "not a tables file";
    settings.Clear("LastStart");
    Start();
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find("Cottage"), std::string::npos) << messages.Texts()[0];
    EXPECT_EQ(LastStartText(), DateToStr(-1));
}

// --- The close dialog ----------------------------------------------------------------------

TEST_F(StartupDialogs, ClosingAsksFirstAndOnlyOKEndsTheProgram) {
    TfMain& main = Start();
    main.TreeViewMain->setCurrentItem(main.Nodes()[3]);
    const struct {
        const char* what;
        std::function<void(TfClose&)> answer;
        bool ends;
    } cases[] = {
        {"Exit", [](TfClose& dialog) { dialog.BtnExit->click(); }, false},
        {"Escape", [](TfClose& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }, false},
        {"close box", [](TfClose& dialog) { dialog.close(); }, false},
        {"OK", [](TfClose& dialog) { dialog.BitBtnOK->click(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string question;
        WhenOpen<TfClose>([&](TfClose& dialog) {
            question = ToStdString(dialog.LabelHeader->text());
            c.answer(dialog);
        });
        settings.SetInt("SelNode", 0);
        EXPECT_EQ(main.close(), c.ends);
        EXPECT_EQ(question, "Close Vemly?");
        EXPECT_EQ(main.isVisible(), !c.ends);
        // OK saves the tree state and removes the wheel rule; the others keep everything.
        EXPECT_EQ(settings.Int("SelNode", 0), c.ends ? 3 : 0);
        EXPECT_EQ(MouseWheelHookHandle() == nullptr, c.ends);
        EXPECT_EQ(main.LogoBitmap.isNull(), c.ends);
    }
}

TEST_F(StartupDialogs, ExitFromTheMenuAndTheCloseBoxGoThroughTheDialog) {
    TfMain& main = Start();
    int asked = 0;
    WhenOpen<TfClose>([&](TfClose& dialog) {
        ++asked;
        dialog.BtnExit->click();
    });
    Trigger(main, "Exit");
    EXPECT_TRUE(main.isVisible());
    WhenOpen<TfClose>([&](TfClose& dialog) {
        ++asked;
        dialog.BtnExit->click();
    });
    QCloseEvent close;
    QApplication::sendEvent(&main, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(asked, 2);
}

TEST_F(StartupDialogs, WithAnEmptyTreeOKSavesNothing) {
    TfMain& main = Start();
    settings.Clear("SelNode");
    TTable budgets;
    budgets.SetDatabaseName(folders.UsersDataPath());
    budgets.SetTableName("Budgets");
    budgets.Open();
    budgets.DeleteAll();
    budgets.Close();
    dm.TableBudgets.Refresh();
    main.RebuildTree();
    ASSERT_TRUE(main.Nodes().empty());
    WhenOpen<TfClose>([](TfClose& dialog) { dialog.BitBtnOK->click(); });
    EXPECT_TRUE(main.close());
    EXPECT_EQ(settings.Int("SelNode", 77), 77);
}

// --- The settings dialog -------------------------------------------------------------------

class SettingsDialog : public StartupDialogs {
protected:
    // Opens the dialog from the menu and lets `act` work in it.
    void Open(const std::function<void(TfSettings&)>& act) {
        WhenOpen<TfSettings>([&](TfSettings& dialog) {
            act(dialog);
            if (dialog.isVisible()) dialog.BtnExit->click();
        });
        Trigger(*window, "Settings");
    }
    static std::string Text(const QLineEdit* edit) { return ToStdString(edit->text()); }
};

TEST_F(SettingsDialog, MissingKeysShowTheirValuesAndOKStoresThem) {
    Start();
    for (const char* key : {"BackupCount", "DeilyBackup", "TransCount"}) settings.Clear(key);
    Open([&](TfSettings& dialog) {
        EXPECT_EQ(Text(dialog.EditCopiesCount), "370");
        EXPECT_TRUE(dialog.CheckBoxDailyBackup->isChecked());
        EXPECT_EQ(Text(dialog.EditTransCount), "500");
        EXPECT_EQ(Text(dialog.EditBackupFolder), window->State().BackupPath);
        EXPECT_EQ(ToStdString(dialog.LabelHeader->text()), "Settings");
        dialog.BitBtnOK->click();
    });
    EXPECT_EQ(settings.Int("BackupCount", -1), 370);
    EXPECT_EQ(settings.Int("DeilyBackup", -1), 1);
    EXPECT_EQ(settings.Int("TransCount", -1), 500);
}

// The explanations of the counts wrap onto as many lines as they need; nothing is cut.
TEST_F(SettingsDialog, EveryTextShowsWhole) {
    Start();
    for (int show = 0; show < 2; ++show)
        Open([](TfSettings& dialog) {
            QCoreApplication::processEvents();
            EXPECT_EQ(CutLabels(dialog), std::vector<std::string>{});
        });
}

TEST_F(SettingsDialog, DefaultsTakeEffectOnlyWithOK) {
    Start();
    Open([](TfSettings& dialog) {
        dialog.BtnDefault->click();
        dialog.BtnExit->click();
    });
    EXPECT_EQ(settings.Int("TransCount", -1), -1);
    Open([](TfSettings& dialog) {
        dialog.CheckBoxDailyBackup->setChecked(false);
        dialog.BtnDefault->click();
        dialog.BitBtnOK->click();
    });
    EXPECT_EQ(settings.Int("BackupCount", -1), 100);
    EXPECT_EQ(settings.Int("TransCount", -1), 1000);
    EXPECT_EQ(settings.Int("DeilyBackup", -1), 1);
    EXPECT_EQ(window->State().BackupPath, folders.UsersDataPath() + "BACKUP");
    EXPECT_EQ(ReadIni("Common", "BACKUP"), folders.UsersDataPath() + "BACKUP");
}

// A new folder is made and becomes the backup folder at once and at the next start; the other
// lines of vemly.ini stay; unchecking the box stores 0.
TEST_F(SettingsDialog, ANewFolderIsCreatedAndStored) {
    WriteIni("Common", "Keep", "this");
    Start();
    const std::string folder = folders.Root() + "/new backups";
    Open([&](TfSettings& dialog) {
        dialog.EditBackupFolder->setText(ToQString(folder));
        dialog.CheckBoxDailyBackup->setChecked(false);
        dialog.EditCopiesCount->setText(QStringLiteral(" 1200 "));
        dialog.BitBtnOK->click();
    });
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(window->State().BackupPath, folder);
    EXPECT_EQ(ReadIni("Common", "BACKUP"), folder);
    EXPECT_EQ(ReadIni("Common", "Keep"), "this");
    EXPECT_EQ(settings.Int("DeilyBackup", -1), 0);
    EXPECT_EQ(settings.Int("BackupCount", -1), 1200);
}

// Each field takes a text pasted with a tab and a line break, as copied from a mail or a file
// manager, without them: the folder pasted so is made and stored (it was refused with "An INI
// value cannot hold a line break (key 'BACKUP')").
TEST_F(SettingsDialog, PastedTextsLoseTheBreaksAroundThem) {
    Start();
    const std::string folder = folders.Root() + "/pasted backups";
    Open([&](TfSettings& dialog) {
        PasteInto(*dialog.EditBackupFolder, ToQString("\t" + folder + "\r\n"));
        PasteInto(*dialog.EditCopiesCount, QStringLiteral("12\n"));
        PasteInto(*dialog.EditTransCount, QStringLiteral("\t800\t"));
        EXPECT_EQ(Text(dialog.EditBackupFolder), folder);
        EXPECT_EQ(Text(dialog.EditCopiesCount), "12");
        EXPECT_EQ(Text(dialog.EditTransCount), "800");
        dialog.BitBtnOK->click();
    });
    EXPECT_TRUE(messages.Calls().empty());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(ReadIni("Common", "BACKUP"), folder);
    EXPECT_EQ(settings.Int("BackupCount", -1), 12);
    EXPECT_EQ(settings.Int("TransCount", -1), 800);
}

// A count that is no whole number of 0 or more, or a folder that cannot be made, is shown; the
// controls are enabled again and nothing is stored.
TEST_F(SettingsDialog, RefusedInputStoresNothing) {
    Start();
    const struct {
        const char* copies;
        const char* transactions;
        std::string folder;
        const char* error;
    } cases[] = {
        {"abc", "10", "", "Type a whole number of 0 or more."},
        {"5", "-5", "", "Type a whole number of 0 or more."},
        {"99999999999999999999", "10", "", "Type a whole number of 0 or more."},
        {"5", "", "", "Type a whole number of 0 or more."},
        {"5", "10", folders.Root() + "/missing/parent/backup",
         "The backup folder cannot be created."},
        // A folder that is no whole path would be made in the folder the program runs in.
        {"5", "10", "rel-backups", "Type the backup folder's whole path"},
        {"5", "10", "~/backups", "Type the backup folder's whole path"},
        {"5", "10", "./backups", "Type the backup folder's whole path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.copies) + " / " + c.transactions + " / " + c.folder);
        Open([&](TfSettings& dialog) {
            dialog.EditCopiesCount->setText(QString::fromLatin1(c.copies));
            dialog.EditTransCount->setText(QString::fromLatin1(c.transactions));
            if (!c.folder.empty()) dialog.EditBackupFolder->setText(ToQString(c.folder));
            dialog.BitBtnOK->click();
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(dialog.BitBtnOK->isEnabled());
            EXPECT_TRUE(dialog.EditCopiesCount->isEnabled());
            if (!c.folder.empty()) {
                EXPECT_EQ(Text(dialog.EditBackupFolder), c.folder);
            }
        });
        ASSERT_FALSE(messages.Texts().empty());
        EXPECT_EQ(messages.Texts().back().rfind(c.error, 0), 0u) << messages.Texts().back();
        EXPECT_EQ(settings.Int("BackupCount", -1), -1);
        EXPECT_EQ(settings.Int("TransCount", -1), -1);
        EXPECT_EQ(ReadIni("Common", "BACKUP"), "<none>");
        EXPECT_TRUE(fs::is_empty(ProgramDir())) << "made in the program's folder";
    }
}

// Under each locale a count is read with the locale's own grouping and the forms pasted for its
// mark ("1 000" in French was refused as no whole number, "1.000" became 1000). A count that is
// no whole number of 0 or more is refused with the count's message, a mark that the locale does
// not group with before three digits with both readings, any other naming what was not
// understood; nothing is stored then.
TEST_F(SettingsDialog, ACountIsReadWithTheLocalesOwnGrouping) {
    Start();
    const std::string error = "Type a whole number of 0 or more.";
    for (const TLocalePaste& paste : kLocalePastes) {
        SCOPED_TRACE(std::string(paste.locale) + " \"" + paste.pasted + "\"");
        const SeparatorScope locale(paste.locale);
        // The count meant: the value meant when it is a whole number of 0 or more.
        std::optional<int> count;
        if (paste.meant != nullptr && IsDigitString(paste.meant)) count = std::stoi(paste.meant);
        settings.Clear("BackupCount");
        const std::size_t shown = messages.Texts().size();
        Open([&](TfSettings& dialog) {
            PasteInto(*dialog.EditCopiesCount, QString::fromUtf8(paste.pasted));
            dialog.BitBtnOK->click();
            EXPECT_EQ(dialog.isVisible(), !count.has_value());
        });
        if (count) {
            EXPECT_EQ(settings.Int("BackupCount", -1), *count);
            EXPECT_EQ(messages.Texts().size(), shown);
            continue;
        }
        EXPECT_EQ(settings.Int("BackupCount", -1), -1);
        ASSERT_EQ(messages.Texts().size(), shown + 1);
        EXPECT_EQ(messages.Texts().back(),
                  paste.meant != nullptr ? error : ExpectedRefusal(paste, error));
    }
}

// While it lives, no file of this process grows beyond `bytes`: a write past them fails, as
// on a full disk.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &signal_);
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        sigaction(SIGXFSZ, &signal_, nullptr);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit before_{};
    struct sigaction signal_ {};
};

// The settings' commit fails after the folder was made and vemly.ini named it (their log can
// grow no further, as on a full disk): vemly.ini names the folder it named before, the folder
// made goes again, nothing is stored, and the dialog stays open with what was typed.
TEST_F(SettingsDialog, ACommitThatFailsPutsVemlyIniBack) {
    const std::string before = folders.Root() + "/old backups";
    fs::create_directories(before);
    WriteIni("Common", "BACKUP", before);
    Start();
    ASSERT_EQ(window->State().BackupPath, before);
    const std::string fresh = folders.Root() + "/fresh backups";
    // A commit into a log written out and emptied writes the log's header and a page of the
    // settings' table: more than a page, while vemly.ini, written whole, takes less.
    constexpr rlim_t kPage = 4096;
    ASSERT_LT(fs::file_size(folders.DataPath() + "vemly.ini"), kPage);
    Open([&](TfSettings& dialog) {
        dialog.EditCopiesCount->setText(QStringLiteral("12"));
        dialog.EditBackupFolder->setText(ToQString(fresh));
        CheckpointTables(folders.UsersDataPath());
        {
            const ScopedFileSizeLimit full(kPage);
            dialog.BitBtnOK->click();
        }
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Text(dialog.EditBackupFolder), fresh);
        EXPECT_EQ(Text(dialog.EditCopiesCount), "12");
    });
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(ReadIni("Common", "BACKUP"), before);
    EXPECT_EQ(window->State().BackupPath, before);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(settings.Int("BackupCount", -1), -1);
}

// The values are stored together or not at all: with the settings held by another process, OK
// shows why and changes nothing (no count, no folder in vemly.ini or in the running program, no
// folder made on disk), and the dialog stays open with what was typed. Once the hold is gone
// the same values are stored.
TEST_F(SettingsDialog, OKStoresEveryValueOrNone) {
    Start();
    const std::string before = window->State().BackupPath;
    const std::string fresh = folders.Root() + "/fresh backups";
    {
        const HeldUsersData hold(folders.UsersDataPath());
        ASSERT_TRUE(hold.Held());
        Open([&](TfSettings& dialog) {
            dialog.EditCopiesCount->setText(QStringLiteral("12"));
            dialog.CheckBoxDailyBackup->setChecked(false);
            dialog.EditBackupFolder->setText(ToQString(fresh));
            dialog.BitBtnOK->click();
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(dialog.BitBtnOK->isEnabled());
            EXPECT_EQ(Text(dialog.EditCopiesCount), "12");
            EXPECT_EQ(Text(dialog.EditBackupFolder), fresh);
            EXPECT_FALSE(dialog.CheckBoxDailyBackup->isChecked());
        });
    }
    EXPECT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(settings.Int("BackupCount", -1), -1);
    EXPECT_EQ(settings.Int("DeilyBackup", -1), -1);
    EXPECT_EQ(ReadIni("Common", "BACKUP"), "<none>");
    EXPECT_EQ(window->State().BackupPath, before);
    EXPECT_FALSE(fs::exists(fresh));
    Open([&](TfSettings& dialog) {
        dialog.EditCopiesCount->setText(QStringLiteral("12"));
        dialog.EditBackupFolder->setText(ToQString(fresh));
        dialog.BitBtnOK->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(settings.Int("BackupCount", -1), 12);
    EXPECT_EQ(ReadIni("Common", "BACKUP"), fresh);
    EXPECT_EQ(window->State().BackupPath, fresh);
    EXPECT_TRUE(fs::is_directory(fresh));
}

// A vemly.ini that cannot be read is never written: the settings and the language dialogs say
// so, store nothing and stay open.
TEST_F(SettingsDialog, AnUnreadableIniIsNotOverwritten) {
    fs::create_directories(folders.DataPath() + "LangDE");
    std::ofstream(folders.DataPath() + "LangDE/VLLangModule.ini")
        << "[Lang]\nID=Vemly language module\n";
    Start();
    const std::string ini = folders.DataPath() + "vemly.ini";
    fs::remove(ini);
    fs::create_directory(ini);
    const std::string backup = window->State().BackupPath;
    Open([](TfSettings& dialog) {
        dialog.BitBtnOK->click();
        EXPECT_TRUE(dialog.isVisible());
    });
    WhenOpen<TfLanguage>([](TfLanguage& dialog) {
        dialog.StringGridLang->selectRow(0);  // LangDE
        dialog.BitBtnOK->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.BtnExit->click();
    });
    Trigger(*window, "Language");
    ASSERT_EQ(messages.Texts().size(), 2u);
    for (const std::string& text : messages.Texts())
        EXPECT_NE(text.find("vemly.ini"), std::string::npos) << text;
    EXPECT_TRUE(fs::is_directory(ini));
    EXPECT_EQ(window->State().BackupPath, backup);
    EXPECT_EQ(settings.Int("BackupCount", -1), -1);
}

TEST(ParseCount, TakesWholeNumbersOfZeroOrMore) {
    const struct {
        const char* text;
        std::optional<int> count;
    } cases[] = {{"0", 0},
                 {"1000", 1000},
                 {"  42 ", 42},
                 {"2147483647", 2147483647},
                 {"", {}},
                 {"  ", {}},
                 {"-5", {}},
                 {"+5", {}},
                 {"abc", {}},
                 {"12a", {}},
                 {"1.5", {}},
                 {"2147483648", {}},
                 {"99999999999999999999", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCount(c.text), c.count);
    }
}

// A count has no decimals: thousands grouped as the user's locale writes them are thousands
// ("1.000" in German), while the decimal separator, or groups that are no thousands, are refused.
TEST(ParseCount, ReadsThousandsGroupedAsTheLocaleWritesThem) {
    const struct {
        char separator;
        const char* text;
        std::optional<int> count;
    } cases[] = {{',', "1.000", 1000},       {',', "12.345.678", 12345678},
                 {',', " 2.500 ", 2500},     {',', "1,000", {}},
                 {',', "1.00", {}},          {',', "1.0000", {}},
                 {',', ".500", {}},          {',', "0.500", {}},
                 {',', "1..000", {}},        {'.', "1,000", 1000},
                 {'.', "1.000", {}},         {'.', "1,000,000", 1000000},
                 {',', "2.147.483.648", {}}, {',', "-1.000", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.separator) + " " + c.text);
        SeparatorScope scope(c.separator);
        EXPECT_EQ(ParseCount(c.text), c.count);
    }
}

TEST_F(SettingsDialog, TheBrowseButtonTakesThePickedFolder) {
    Start();
    SetFolderPicker([](QWidget*, const QString& caption, const QString&) {
        EXPECT_EQ(caption, QStringLiteral("Choose the backup folder"));
        return QStringLiteral("/picked/folder");
    });
    Open([](TfSettings& dialog) {
        dialog.BitBtnSource->click();
        EXPECT_EQ(dialog.EditBackupFolder->text(), QStringLiteral("/picked/folder"));
    });
}

// --- The language dialog -------------------------------------------------------------------

TEST_F(StartupDialogs, TheLanguageDialogListsTheModulesAndStoresTheChoice) {
    const std::string data = folders.DataPath();
    const auto module = [&](const char* folder, const char* id) {
        fs::create_directories(data + folder);
        std::ofstream(data + folder + "/VLLangModule.ini")
            << "[Lang]\nID=" << id << "\nName=" << folder
            << " name\nLang=Other\nAuthor=Die Übersetzerinnen und Übersetzer der Gemeinde\n";
    };
    module("LangDE", "Vemly language module");
    module("LangXX", "Another program's module");
    fs::create_directories(data + "LangEmpty");
    std::ofstream(data + "LangFile") << "[Lang]\nID=Vemly language module\n";
    WriteIni("Common", "Keep", "this");
    Start();
    WhenOpen<TfLanguage>([&](TfLanguage& dialog) {
        QTableWidget& grid = *dialog.StringGridLang;
        ASSERT_EQ(grid.rowCount(), 3);  // two modules and the empty row
        EXPECT_EQ(dialog.FolderOfRow(0), "LangDE");
        EXPECT_EQ(dialog.FolderOfRow(1), "LangEN");
        EXPECT_EQ(dialog.FolderOfRow(2), "");
        EXPECT_EQ(ToStdString(grid.item(0, 0)->text()), "1");
        EXPECT_EQ(ToStdString(grid.item(0, 1)->text()), "LangDE name");
        EXPECT_EQ(ToStdString(grid.horizontalHeaderItem(1)->text()), "   Name");
        // A long author's name widens its column instead of being cut.
        EXPECT_GE(grid.columnWidth(3), NeededWidth(grid, 3));
        EXPECT_GT(grid.columnWidth(3), 128);
        // The language in use is selected and OK disabled; another module enables it, the
        // empty row disables it again.
        EXPECT_EQ(grid.currentRow(), 1);
        EXPECT_FALSE(dialog.BitBtnOK->isEnabled());
        grid.selectRow(2);
        EXPECT_FALSE(dialog.BitBtnOK->isEnabled());
        grid.selectRow(0);
        EXPECT_TRUE(dialog.BitBtnOK->isEnabled());
        QTest::keyClick(&dialog, Qt::Key_F1);
        dialog.BitBtnOK->click();
    });
    Trigger(*window, "Language");
    EXPECT_EQ(ReadIni("Common", "VLLang"), "LangDE");
    EXPECT_EQ(ReadIni("Common", "Keep"), "this");
    EXPECT_EQ(messages.Texts(), Strings{"The new language is used from the next start of Vemly."});
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("7400")});
    // The running program keeps its texts.
    EXPECT_EQ(window->State().LangPath, folders.DataPath() + "LangEN/");
}

// --- The about dialog ----------------------------------------------------------------------

TEST_F(StartupDialogs, TheAboutBoxShowsTheNoticeAndOpensTheProjectsSite) {
    Start();
    WhenOpen<TfAbout>([&](TfAbout& dialog) {
        EXPECT_EQ(ToStdString(dialog.BitBtnOK->text()), "OK");
        EXPECT_NE(ToStdString(dialog.LabelLegalWarning->text()).find("no warranty"),
                  std::string::npos);
        EXPECT_FALSE(dialog.Image1->pixmap().isNull());
        emit dialog.LabelSite->linkActivated(QString::fromLatin1(TfAbout::kSite));
        dialog.BitBtnOK->click();
    });
    Trigger(*window, "About");
    EXPECT_EQ(opened, std::vector<QString>{QString()});
}

// --- Help ----------------------------------------------------------------------------------

TEST_F(StartupDialogs, F1InTheSettingsDialogOpensItsTopic) {
    Start();
    WhenOpen<TfSettings>([](TfSettings& dialog) {
        QTest::keyClick(dialog.EditTransCount, Qt::Key_F1);
        dialog.BtnExit->click();
    });
    Trigger(*window, "Settings");
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("7500")});
}

// Screenshots of the dialogs, for a look, when VEMLY_SCREENSHOTS names a folder.
TEST_F(StartupDialogs, Screenshots) {
    const char* shots = std::getenv("VEMLY_SCREENSHOTS");
    if (shots == nullptr) GTEST_SKIP();
    Start();
    const QString folder = QString::fromUtf8(shots);
    WhenOpen<TfClose>([&](TfClose& d) {
        d.grab().save(folder + "/close.png");
        d.BtnExit->click();
    });
    window->close();
    WhenOpen<TfSettings>([&](TfSettings& d) {
        d.grab().save(folder + "/settings.png");
        d.BtnExit->click();
    });
    Trigger(*window, "Settings");
    WhenOpen<TfLanguage>([&](TfLanguage& d) {
        d.grab().save(folder + "/language.png");
        d.BtnExit->click();
    });
    Trigger(*window, "Language");
    WhenOpen<TfAbout>([&](TfAbout& d) {
        d.grab().save(folder + "/about.png");
        d.BitBtnOK->click();
    });
    Trigger(*window, "About");
}

}  // namespace
