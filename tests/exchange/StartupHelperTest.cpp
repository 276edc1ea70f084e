// The start-up helper's report: each failure with its reason, and a request that failed is
// kept for the next start or dropped, as the user answers; a request whose work was done while
// the settings could not be written is said to be so and not carried out again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "common/BudgetDump.h"
#include "common/CapturedStdout.h"
#include "common/CraftedTables.h"
#include "common/HeldUsersData.h"
#include "common/ScopedHome.h"
#include "common/ScopedMessageDlg.h"
#include "common/UndeletableFile.h"
#include "exchange/ExchangeFixture.h"
#include "exchange/HelperServices.h"
#include "exchange/RestartRequests.h"
#include "exchange/StartupHelper.h"
#include "exchange/Uimportcheck.h"
#include "platform/IniFile.h"
#include "store/BudgetSeal.h"
#include "store/Usettings.h"

namespace fs = std::filesystem;

namespace {

class StartupHelper : public ExchangeFixture {
protected:
    StartupHelper() {
        shell.state.BackupPath = folders.Root() + "/backups";
        dm.FlushAndCloseTables();
        CheckpointTables(budget);
        SetSettingDate("LastStart", now);  // no daily backup
    }
    ScopedHome home{folders.Root()};
    const TDateTime now = EncodeDate(2024, 5, 6) + 0.5;
};

TEST_F(StartupHelper, AFailedRequestIsKeptOrDroppedAsTheUserAnswers) {
    const std::string notArchive = folders.Root() + "/text.vlbackup";
    WriteFile(notArchive, "plain text");
    const std::string good = folders.Root() + "/good.vlbackup";
    ASSERT_EQ(BackupBudget(budget, good), std::nullopt);
    const std::string before = DumpBudget(budget);
    struct Case {
        const char* name;
        std::string archive;
        bool trashUnusable;
        int answer;
        const char* reason;
    } cases[] = {
        {"refused archive, kept", notArchive, false, mrNo, "not a readable archive"},
        {"refused archive, dropped", notArchive, false, mrYes, "not a readable archive"},
        {"no trash, kept", good, true, mrNo, "the trash cannot be used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file where the trash's folder would be made leaves no trash for the account.
        fs::remove_all(home.Path() + "/.local/share");
        if (c.trashUnusable)
            WriteFile(home.Path() + "/.local/share", "no folder");
        else
            fs::create_directories(home.Path() + "/.local/share");
        WriteRestartRequest(kRequestRecovery, budget, c.archive);
        ScopedMessageDlg box(c.answer);
        EXPECT_EQ(RunStartupWork(shell.state, now), 1);
        ASSERT_EQ(box.Calls().size(), 1u);
        EXPECT_EQ(box.Calls()[0].Buttons, mbYes | mbNo);
        EXPECT_NE(box.Calls()[0].Text.find(c.reason), std::string::npos) << box.Calls()[0].Text;
        EXPECT_EQ(GetSettingInt("Startup", -1), c.answer == mrNo ? kRequestRecovery : kRequestNone);
        EXPECT_EQ(DumpBudget(budget), before);
    }
}

// A request whose code was written over an earlier one's budget (as a program killed while it
// wrote the request left it, before requests were written whole) is not carried out: the box
// says it was dropped, with its budget, and asks nothing.
TEST_F(StartupHelper, ARequestWrittenInPartIsDroppedAndSaidSo) {
    const std::string before = DumpBudget(budget);
    WriteRestartRequest(kRequestRecovery, budget, folders.Root() + "/saved.vlbackup");
    SetSettingInt("Startup", kRequestDelete);
    ScopedMessageDlg box(mrYes);
    EXPECT_EQ(RunStartupWork(shell.state, now), 1);
    ASSERT_EQ(box.Calls().size(), 1u);
    EXPECT_EQ(box.Calls()[0].Buttons, mbOK);
    EXPECT_NE(box.Calls()[0].Text.find("written only in part"), std::string::npos)
        << box.Calls()[0].Text;
    EXPECT_NE(box.Calls()[0].Text.find(budget), std::string::npos) << box.Calls()[0].Text;
    EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
    EXPECT_EQ(DumpBudget(budget), before);
}

// A backup of a budget whose collection holds a pipe besides its file is made without the
// pipe, and one warning names it; the request is done and cleared.
TEST_F(StartupHelper, WhatABackupLeftOutIsNamedInAWarning) {
    const std::string papers = budget + "/Files/DIR20";
    WriteFile(papers + "/letter.txt", "letter");
    ASSERT_EQ(::mkfifo((papers + "/pipe").c_str(), 0600), 0);
    const std::string archive = folders.Root() + "/saved.vlbackup";
    WriteRestartRequest(kRequestBackup, budget, archive);
    ScopedMessageDlg box(mrOk);
    EXPECT_EQ(RunStartupWork(shell.state, now), 0);
    ASSERT_EQ(box.Calls().size(), 1u);
    EXPECT_EQ(box.Calls()[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(box.Calls()[0].Buttons, mbOK);
    EXPECT_EQ(box.Calls()[0].Text,
              "The backup was made without these entries of the budget's folder, which are not "
              "files of the budget (a pipe, a socket, a device, or a link that leads to no file, "
              "to a folder or out of the budget's folder) or no part of a budget:\n" +
                  papers + "/pipe");
    EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
    EXPECT_TRUE(ReadArchiveThrough(archive));
}

// A backup and a deletion are carried out while the settings cannot be written; the box says
// the work was done (or how far it got) and asks nothing. The user then works in the budget;
// the next start, the hold gone, clears the request without doing its work again.
TEST_F(StartupHelper, WorkDoneWhileTheSettingsAreHeldIsNotDoneAgain) {
    AddBudgetRow(budget);
    const std::string made = folders.Root() + "/made.vlbackup";
    struct Case {
        const char* name;
        int code;
        std::string archive;
        const char* said;
    } cases[] = {
        {"backup", kRequestBackup, made, "The work asked for was done"},
        {"deletion", kRequestDelete, "", "could not be taken out of the budget list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRestartRequest(c.code, budget, c.archive);
        WriteFile(budget + "/before.txt", "entered before the request was carried out");
        {
            HeldUsersData other(folders.UsersDataPath());
            ASSERT_TRUE(other.Held());
            ScopedMessageDlg box(mrYes);
            EXPECT_EQ(RunStartupWork(shell.state, now), 1);
            ASSERT_EQ(box.Calls().size(), 1u);
            EXPECT_EQ(box.Calls()[0].Buttons, mbOK);
            EXPECT_NE(box.Calls()[0].Text.find(c.said), std::string::npos) << box.Calls()[0].Text;
            EXPECT_EQ(box.Calls()[0].Text.find("left as it was"), std::string::npos);
        }
        EXPECT_EQ(GetSettingInt("Startup", -1), c.code) << "kept for the next start";
        EXPECT_EQ(fs::exists(budget + "/before.txt"), c.code == kRequestBackup);
        if (c.code == kRequestDelete) break;
        WriteFile(budget + "/after.txt", "entered after the request was carried out");
        const std::string archived = ReadBytes(made);
        ScopedMessageDlg box(mrYes);
        EXPECT_EQ(RunStartupWork(shell.state, now), 0);
        EXPECT_TRUE(box.Calls().empty());
        EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
        EXPECT_TRUE(fs::exists(budget + "/after.txt"));
        EXPECT_EQ(ReadBytes(made), archived) << "not backed up again";
        fs::remove(budget + "/after.txt");
        fs::remove(budget + "/before.txt");
    }
    // The deletion's folder is in the trash; the next start takes its row out.
    ScopedMessageDlg box(mrYes);
    EXPECT_EQ(RunStartupWork(shell.state, now), 0);
    EXPECT_TRUE(box.Calls().empty());
    EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
    TTable rows;
    rows.SetDatabaseName(folders.UsersDataPath());
    rows.SetTableName("Budgets");
    rows.SetReadOnly(true);
    rows.Open();
    EXPECT_TRUE(rows.Eof());
    EXPECT_FALSE(fs::exists(budget + ".recovery-checked"));
    EXPECT_FALSE(fs::exists(folders.UsersDataPath() + "StartupBackupDone"));
}

// A recovery lists its budget stopped (its start writes the derived pay data anew), so that
// while the settings and the budget list cannot be written it changes nothing: the box says the
// budget could not be recovered, the request is kept as answered, and the next start, the hold
// gone, recovers it.
TEST_F(StartupHelper, ARecoveryWaitsUntilTheBudgetListCanBeWritten) {
    const std::string archive = folders.Root() + "/saved.vlbackup";
    ASSERT_EQ(BackupBudget(budget, archive), std::nullopt);
    AddBudgetRow(budget);
    WriteRestartRequest(kRequestRecovery, budget, archive);
    WriteFile(budget + "/before.txt", "entered before the request was carried out");
    {
        HeldUsersData other(folders.UsersDataPath());
        ASSERT_TRUE(other.Held());
        ScopedMessageDlg box(mrNo);
        EXPECT_EQ(RunStartupWork(shell.state, now), 1);
        ASSERT_EQ(box.Calls().size(), 1u);
        EXPECT_NE(box.Calls()[0].Text.find("The budget could not be recovered"), std::string::npos)
            << box.Calls()[0].Text;
    }
    EXPECT_EQ(GetSettingInt("Startup", -1), kRequestRecovery);
    EXPECT_TRUE(fs::exists(budget + "/before.txt"));
    EXPECT_FALSE(fs::exists(budget + ".recovery"));
    ScopedMessageDlg box(mrYes);
    EXPECT_EQ(RunStartupWork(shell.state, now), 0);
    EXPECT_TRUE(box.Calls().empty());
    EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
    EXPECT_FALSE(fs::exists(budget + "/before.txt"));
}

// A request carried into a new day (after Stop, a failure box answered No, a kill) is carried
// out after the day's backups, which rotate the budget's oldest copies out: the archive it names
// (a daily copy of a month ago, however its path is spelt) and the safety backup that its first
// try made stay as they are, and the recovery is done from them. With one copy kept, each is
// among the oldest.
TEST_F(StartupHelper, ARequestCarriedIntoANewDayKeepsTheArchivesItNeeds) {
    AddBudgetRow(budget);
    SetSettingInt("BackupCount", 1);
    const std::string backups = shell.state.BackupPath;
    const std::string saved = folders.Root() + "/saved.vlbackup";
    ASSERT_EQ(BackupBudget(budget, saved), std::nullopt);
    const std::string recovered = DumpBudget(budget);
    const std::string chosen = DefaultBackupName(backups, budget, now - 30);
    const std::string safety = DefaultBackupName(backups, budget, now - 1);
    const std::string daily = DefaultBackupName(backups, budget, now);
    struct Case {
        const char* name;
        int code;
        std::string archive;
        std::set<std::string> kept;
    } cases[] = {
        {"recovery",
         kRequestRecovery,
         backups + "/./" + fs::path(chosen).filename().string(),
         {chosen, daily}},
        {"backup, then recovery", kRequestBackupRecovery, chosen, {chosen, safety, daily}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(backups);
        fs::create_directories(backups);
        fs::copy_file(saved, chosen);
        WriteFile(budget + "/Files/DIR20/later.txt", "after the copy");
        WriteRestartRequest(c.code, budget, c.archive);
        std::string madeFirst;
        if (c.code == kRequestBackupRecovery) {
            // The first try, the day before, made the safety backup, then found no trash.
            fs::remove_all(home.Path() + "/.local/share");
            WriteFile(home.Path() + "/.local/share", "no folder");
            const TRequestResult first = CarryOutRequest(shell.state, now - 1);
            fs::remove(home.Path() + "/.local/share");
            fs::create_directories(home.Path() + "/.local/share");
            ASSERT_TRUE(first);
            ASSERT_EQ(first->Key, "TrashUnusable");
            madeFirst = ReadBytes(safety);
            WriteFile(budget + "/Files/DIR20/later.txt", "changed after the first try");
        }
        SetSettingDate("LastStart", now - 1);
        ScopedMessageDlg box(mrNo);
        EXPECT_EQ(RunStartupWork(shell.state, now), 0);
        for (const std::string& text : box.Texts()) ADD_FAILURE() << text;
        EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
        EXPECT_EQ(DumpBudget(budget), recovered);
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(backups))
            left.insert(entry.path().string());
        EXPECT_EQ(left, c.kept);
        EXPECT_TRUE(ReadBytes(chosen) == ReadBytes(saved)) << "the chosen archive changed";
        if (!madeFirst.empty()) {
            EXPECT_TRUE(ReadBytes(safety) == madeFirst) << "the safety backup was packed again";
        }
    }
}

// A start removes the partial archive that a packing killed at the last run recorded, and no
// other "*.vlpart" file: in a folder that others share or sync (the user's Downloads, where the
// last request's archive went, or the backup and export folders) one may be what another
// packing is writing. So it is with no request pending.
TEST_F(StartupHelper, AStartRemovesOnlyThePartialArchiveThatWasRecorded) {
    shell.state.ExportPath = folders.Root() + "/VemlyExport";
    const std::string downloads = folders.Root() + "/Downloads/";
    WriteRestartRequest(kRequestBackup, budget, downloads + "budget.vlbackup");
    {
        ScopedMessageDlg box(mrOk);
        ASSERT_EQ(RunStartupWork(shell.state, now), 0);
    }
    ASSERT_EQ(GetSettingInt("Startup", -1), kRequestNone);
    const std::string others[] = {downloads + "film.mkv.vlpart",
                                  shell.state.BackupPath + "/Home_20240505-120000.vlbackup.vlpart",
                                  shell.state.ExportPath + "/branch.vlexport.vlpart"};
    for (const std::string& other : others) WriteFile(other, "another packing's");
    const std::string recorded = folders.Root() + "/chosen/branch.vlexport.vlpart";
    WriteFile(recorded, "half");
    WriteFile(folders.UsersDataPath() + kPackingRecordName, recorded + "\n");
    ScopedMessageDlg box(mrOk);
    EXPECT_EQ(RunStartupWork(shell.state, now), 0);
    EXPECT_TRUE(box.Calls().empty());
    EXPECT_FALSE(fs::exists(recorded));
    EXPECT_FALSE(fs::exists(folders.UsersDataPath() + kPackingRecordName));
    for (const std::string& other : others) EXPECT_EQ(ReadBytes(other), "another packing's");
}

const std::string kDayDue = "The day's backups are tried again at the next start of Vemly";

// The helper says that the day is done (so that the start records it) only when the day's
// backups were all made: an archiver that fails leaves the day due, and the box says that the
// next start tries again, which it does, making the backup once the archiver works; a request
// that fails after the day's backups were made is told in the box, and the day is done. Either
// way the helper says after its box that the box told the failures.
TEST_F(StartupHelper, TheDayIsSaidDoneOnlyWhenItsBackupsWereAllMade) {
    AddBudgetRow(budget);
    const std::string archiver =
        TIniFile(folders.DataPath() + "vemly.ini").ReadString("Backup", "BackupCommand", "");
    const std::string failing =
        "sh -c \"echo 'tar: Cannot write: No space left on device' >&2; exit 2\"";
    const std::string notArchive = folders.Root() + "/text.vlbackup";
    WriteFile(notArchive, "plain text");
    const std::string backups = shell.state.BackupPath;
    const std::vector<std::string> told = {kBoxWord, kBoxClosedWord, kToldWord};
    std::vector<std::string> doneThenTold = told;
    doneThenTold.insert(doneThenTold.begin(), kDayDoneWord);
    const struct {
        const char* name;
        std::string command;
        bool request;
        std::vector<std::string> said;
        bool due;
    } cases[] = {
        {"the archiver fails", failing, false, told, true},
        {"the request fails", archiver, true, doneThenTold, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(backups);
        SetCommand("BackupCommand", c.command);
        SetSettingDate("LastStart", now - 1);
        if (c.request)
            WriteRestartRequest(kRequestRecovery, budget, notArchive);
        else
            DropRestartRequest();
        {
            const CapturedStdout out;
            const ScopedMessageDlg box(mrNo);
            EXPECT_EQ(RunStartupWork(shell.state, now), 1);
            EXPECT_EQ(out.Lines(), c.said);
            ASSERT_EQ(box.Calls().size(), 1u);
            EXPECT_EQ(box.Calls()[0].Text.find(kDayDue) != std::string::npos, c.due)
                << box.Calls()[0].Text;
        }
        EXPECT_EQ(HasBackupOfDay(backups, budget, now), !c.due);
        if (!c.due) continue;
        // The next start, the archiver mended and the day not recorded.
        SetCommand("BackupCommand", archiver);
        const CapturedStdout out;
        const ScopedMessageDlg box(mrNo);
        EXPECT_EQ(RunStartupWork(shell.state, now), 0);
        EXPECT_EQ(out.Lines(), std::vector<std::string>{kDayDoneWord});
        EXPECT_TRUE(box.Calls().empty());
        EXPECT_TRUE(HasBackupOfDay(backups, budget, now));
    }
}

// What a failing archiver wrote, quoted in the helper's box, ends its paragraph: the box's next
// paragraph follows after one blank line, as every paragraph does (the line break that ends an
// archiver's output made two), for the day's backup and for a recovery's unpacking alike.
TEST_F(StartupHelper, AnArchiversOutputQuotedInTheBoxEndsItsParagraph) {
    const std::string archive = folders.Root() + "/good.vlbackup";
    ASSERT_EQ(BackupBudget(budget, archive), std::nullopt);
    AddBudgetRow(budget);
    const std::string said = "tar: Cannot write: No space left on device";
    const std::string failing = "sh -c \"echo '" + said + "' >&2; exit 2\"";
    const struct {
        const char* key;  // the archiver line that fails
        bool request;     // a recovery is asked; else the day's backup is due
    } cases[] = {{"BackupCommand", false}, {"RecoveryCommand", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string line =
            TIniFile(folders.DataPath() + "vemly.ini").ReadString("Backup", c.key, "");
        SetCommand(c.key, failing);
        if (c.request) {
            WriteRestartRequest(kRequestRecovery, budget, archive);
        } else {
            DropRestartRequest();
            SetSettingDate("LastStart", now - 1);
        }
        {
            const ScopedMessageDlg box(mrNo);
            EXPECT_EQ(RunStartupWork(shell.state, now), 1);
            ASSERT_EQ(box.Calls().size(), 1u);
            const std::string& text = box.Calls()[0].Text;
            EXPECT_NE(text.find("\n" + said + "\n\n"), std::string::npos) << text;
            EXPECT_EQ(text.find("\n\n\n"), std::string::npos) << text;
        }
        SetCommand(c.key, line);
        SetSettingDate("LastStart", now);
    }
}

// An older backup that the trimming cannot remove is a failure of the day's work: the box names
// it with the system's reason and says that the next start tries again, and the day is not
// said done, though the day's backup was made.
TEST_F(StartupHelper, AnOlderBackupThatCannotBeRemovedLeavesTheDayDue) {
    AddBudgetRow(budget);
    SetSettingInt("BackupCount", 1);
    SetSettingDate("LastStart", now - 1);
    const std::string older = DefaultBackupName(shell.state.BackupPath, budget, now - 30);
    const UndeletableFile kept(older);
    if (!kept.Made()) GTEST_SKIP() << "no file can be made undeletable here";
    const CapturedStdout out;
    const ScopedMessageDlg box(mrOk);
    EXPECT_EQ(RunStartupWork(shell.state, now), 1);
    EXPECT_EQ(out.Lines(), (std::vector<std::string>{kBoxWord, kBoxClosedWord, kToldWord}));
    ASSERT_EQ(box.Calls().size(), 1u);
    const std::string& text = box.Calls()[0].Text;
    EXPECT_NE(text.find("Older backups could not be removed, so more backups are kept than the "
                        "settings ask for:\n" +
                        older + ": " + std::generic_category().message(EPERM)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(kDayDue), std::string::npos) << text;
    EXPECT_TRUE(HasBackupOfDay(shell.state.BackupPath, budget, now));
}

// An archiver that fails after printing far more than any box can hold: the box holds the end
// of what it printed, which says why, and not the rest.
TEST_F(StartupHelper, AChattyArchiverThatFailsIsReportedByTheEndOfItsOutput) {
    SetCommand("BackupCommand",
               "sh -c \"yes 'tar: file changed as we read it' | head -c 3000000; "
               "echo 'tar: Cannot write: No space left on device'; exit 2\"");
    WriteRestartRequest(kRequestBackup, budget, folders.Root() + "/saved.vlbackup");
    ScopedMessageDlg box(mrNo);
    EXPECT_EQ(RunStartupWork(shell.state, now), 1);
    ASSERT_EQ(box.Calls().size(), 1u);
    const std::string& text = box.Calls()[0].Text;
    EXPECT_LT(text.size(), 2 * TTextMemo::kKeptMemoBytes);
    EXPECT_NE(text.find("\ntar: Cannot write: No space left on device\n"), std::string::npos)
        << text.substr(text.size() - std::min<size_t>(text.size(), 300));
}

// The day's first start after a sync tool brought another computer's log of a budget that the
// program had closed: the helper program, which judges a log as the program does, keeps that log
// aside before its daily backup writes the budget's log into the file, so that neither the
// backup nor the budget takes the other copy's rows; the program's next opening of the budget
// names the log once.
TEST_F(StartupHelper, TheDailyBackupNeverTakesALogThatCameWhileTheProgramWasClosed) {
    AddObject(11, 0, otFolder, "Mine");
    AddBudgetRow(budget);
    SetSettingDate("LastStart", now - 1);
    dm.FlushAndCloseTables();
    SetSealFolder("");  // the helper is a process of its own
    const std::string theirs = folders.Root() + "/theirs";
    fs::create_directories(theirs);
    fs::copy_file(budget + "/tables.sqlite", theirs + "/tables.sqlite");
    const std::string theirLog = crafted::RunLeavingLog(
        theirs,
        "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
        "VALUES (12, 0, 10, 0, 'N', 'Theirs', '')");
    fs::copy_file(theirLog, budget + "/tables.sqlite-wal.tmp");
    fs::rename(budget + "/tables.sqlite-wal.tmp", budget + "/tables.sqlite-wal");
    {
        THelperServices helper;
        ScopedMessageDlg box(mrOk);  // the kept-aside log is no part of a budget's backup
        EXPECT_EQ(RunStartupWork(helper.state, now), 0);
    }
    std::vector<fs::path> backups;
    for (const auto& entry : fs::directory_iterator(folders.UsersDataPath() + "BACKUP"))
        backups.push_back(entry.path());
    ASSERT_EQ(backups.size(), 1u);
    const std::string unpacked = folders.Root() + "/unpacked";
    fs::create_directories(unpacked);
    ASSERT_TRUE(UnpackArchive(backups[0].string(), unpacked + "/", TProcessEvents::PaintOnly));
    for (const std::string& file : {unpacked + "/tables.sqlite", budget + "/tables.sqlite"}) {
        EXPECT_EQ(crafted::RowsOf(file, "Objects WHERE Name = 'Mine'"), 1) << file;
        EXPECT_EQ(crafted::RowsOf(file, "Objects WHERE Name = 'Theirs'"), 0) << file;
    }
    dm.PrepareTables(folders.UsersDataPath());
    const std::string warning = dm.OpenBudget(budget);
    EXPECT_NE(warning.find(budget + "/tables.sqlite-wal of another copy, kept aside "),
              std::string::npos)
        << warning;
    EXPECT_EQ(dm.OpenBudget(budget), "");
}

}  // namespace
