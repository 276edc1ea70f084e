// The start-up helper's report: each failure with its reason, and a request that failed is
// kept for the next start or dropped, as the user answers; a request whose work was done while
// the settings could not be written is said to be so and not carried out again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/BudgetDump.h"
#include "common/ScopedHome.h"
#include "common/ScopedMessageDlg.h"
#include "exchange/ExchangeFixture.h"
#include "common/HeldUsersData.h"
#include "exchange/RestartRequests.h"
#include "exchange/StartupHelper.h"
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

}  // namespace
