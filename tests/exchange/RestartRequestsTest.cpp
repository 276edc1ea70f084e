// The restart requests as the start-up helper carries them out: backup, recovery (checked
// before anything is replaced) and deletion, a failure leaving the request pending, the daily
// backups with the copies kept, and the default name of a backup.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <regex>

#include "common/BudgetDump.h"
#include "common/CraftedTables.h"
#include "common/KillPoints.h"
#include "common/ScopedHome.h"
#include "common/SmallDisk.h"
#include "common/UndeletableFile.h"
#include "exchange/ExchangeFixture.h"
#include "exchange/RestartRequests.h"
#include "shell/BudgetList.h"
#include "store/Usettings.h"
#include "store/Utransactions.h"

namespace fs = std::filesystem;

namespace {

// "<folder name>_<mark>_<stamp>.vlbackup": the mark is the budget's, whichever way its folder
// is spelt, and another budget of that folder name has another.
TEST(DefaultBackupName, FolderNameMarkDateAndTime) {
    const TDateTime at = EncodeDate(2011, 3, 15) + (9 * 3600 + 5 * 60 + 7) / 86400.0;
    const std::regex form("/D/Arc/Family_[0-9a-f]{8}_20110315-090507\\.vlbackup");
    const std::string family = DefaultBackupName("/D/Arc", "/C/Budgets/Family", at);
    EXPECT_TRUE(std::regex_match(family, form)) << family;
    EXPECT_EQ(DefaultBackupName("/D/Arc", "/C/Budgets//Family/", at), family);
    const std::string other = DefaultBackupName("/D/Arc", "/E/Family", at);
    EXPECT_TRUE(std::regex_match(other, form)) << other;
    EXPECT_NE(other, family);
    const std::string tab =
        DefaultBackupName("/D/Arc", "/C/Tab\tName", EncodeDate(2024, 12, 31) + 0.9999999);
    EXPECT_TRUE(
        std::regex_match(tab, std::regex("/D/Arc/Tab_Name_[0-9a-f]{8}_20241231-235959\\.vlbackup")))
        << tab;
}

class Requests : public ExchangeFixture {
protected:
    Requests() {
        shell.state.BackupPath = folders.Root() + "/backups";
        AddBudgetRow(budget);
    }

    // The name of a backup of the budget made at the time.
    std::string Made(TDateTime at, const std::string& folder = "") const {
        return fs::path(
                   DefaultBackupName(shell.state.BackupPath, folder.empty() ? budget : folder, at))
            .filename()
            .string();
    }
    std::vector<std::string> Backups() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(shell.state.BackupPath, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The open budget's tables and the budget list closed, as they are when the helper runs
    // (and so that a child process forked to be killed has no connection of the parent's).
    void CloseBudget() {
        dm.FlushAndCloseTables();
        dm.TableBudgets.Close();
        CheckpointTables(budget);
    }

    ScopedHome home{folders.Root()};
    const TDateTime now = EncodeDate(2024, 5, 6) + 0.5;
};

TEST_F(Requests, BackupThenRecoveryBringsTheBudgetBackAndTheOldOneGoesToTheTrash) {
    MakeBranch(11, 0);
    CloseBudget();
    const std::string archive = folders.Root() + "/saved \"copy\".vlbackup";
    const std::string saved = DumpBudget(budget);
    WriteRestartRequest(kRequestBackup, budget, archive);
    EXPECT_EQ(CarryOutRequest(shell.state, now), std::nullopt);
    EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
    EXPECT_GT(fs::file_size(archive), 0u);

    fs::remove_all(budget + "/Images");
    WriteFile(budget + "/later.txt", "after the backup");
    WriteRestartRequest(kRequestBackupRecovery, budget, archive);
    EXPECT_EQ(CarryOutRequest(shell.state, now), std::nullopt);
    EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
    EXPECT_EQ(DumpBudget(budget), saved);
    EXPECT_EQ(Backups(), std::vector<std::string>{Made(now)});
    EXPECT_TRUE(fs::exists(home.TrashFiles() + "/Budget \"one\"/later.txt"));
    EXPECT_FALSE(fs::exists(budget + ".recovery"));
}

// A backup's derived pay data are not taken by its recovery: the automatic charges, the balances
// (one crafted, where the events sum to -44) and the calendar are cleared and the events stay.
// Nothing may run on the empty place: a running budget is listed as recovered, stopped until its
// first opening writes them anew and starts it; a stopped one stays stopped; both with the
// stopped icon. Another budget of the list keeps its state.
TEST_F(Requests, ARecoveryTakesNoDerivedPayDataAndListsARunningBudgetForItsFirstOpening) {
    MakeBranch(11, 0);
    AddRow(tbl::PayHistory, {{fld::ID, 16},
                             {fld::DateEvent, 45000.0},
                             {fld::TypeEvent, "CH"},
                             {fld::IDCharge, 1},
                             {fld::PrtyCharge, 1},
                             {fld::Charge, "1"},
                             {fld::ForPayment, "1"},
                             {fld::CurBalance, "-1"}});
    AddRow(tbl::PayHistory, {{fld::ID, 16},
                             {fld::DateEvent, 45001.0},
                             {fld::TypeEvent, "CH"},
                             {fld::NManOper, 1},
                             {fld::Charge, "49"},
                             {fld::ForPayment, "0"},
                             {fld::CurBalance, "999955"}});
    AddRow(tbl::Calendar, {{fld::Date, 45001.0}, {fld::Priority, 1}, {fld::IDObject, 16}});
    const std::string other = folders.Root() + "/Other";
    AddBudgetRow(other);
    CloseBudget();
    const std::string archive = folders.Root() + "/derived.vlbackup";
    ASSERT_EQ(BackupBudget(budget, archive), std::nullopt);
    // By folder: State, Image.
    const auto listed = [this] {
        TTable list;
        list.SetDatabaseName(shell.state.UsersDataPath);
        list.SetTableName(tbl::Budgets);
        list.Open();
        std::map<std::string, std::pair<int, int>> states;
        for (; !list.Eof(); list.Next())
            states[list.FieldByName(fld::Path).AsString()] = {
                list.FieldByName(fld::State).AsInteger(), list.FieldByName(fld::Image).AsInteger()};
        return states;
    };
    const struct {
        int before;
        int after;
    } cases[] = {{0, kRecoveredRunning}, {kRecoveredRunning, kRecoveredRunning}, {3, 3}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("listed " + std::to_string(c.before));
        {
            TTable list;
            list.SetDatabaseName(shell.state.UsersDataPath);
            list.SetTableName(tbl::Budgets);
            list.Open();
            ASSERT_TRUE(list.Locate(fld::Path, {budget}));
            list.Edit();
            list.FieldByName(fld::State).SetAsInteger(c.before);
            list.FieldByName(fld::Image).SetAsInteger(c.before == 0 ? 0 : 4);
            list.Post();
        }
        WriteRestartRequest(kRequestRecovery, budget, archive);
        EXPECT_EQ(CarryOutRequest(shell.state, now), std::nullopt);

        std::vector<std::string> history;
        for (TBudgetTable rows(tbl::PayHistory); !rows.Eof(); rows.Next())
            history.push_back(rows.FieldByName(fld::TypeEvent).AsString() + " " +
                              rows.FieldByName(fld::CurBalance).AsString() + " " +
                              rows.FieldByName(fld::ForPayment).AsString());
        EXPECT_EQ(history, (std::vector<std::string>{"CH  ", "PY  "}));
        EXPECT_EQ(CountRows(tbl::Calendar, {}), 0);
        EXPECT_EQ(listed(), (std::map<std::string, std::pair<int, int>>{{budget, {c.after, 4}},
                                                                        {other, {0, 0}}}));
    }
}

TEST_F(Requests, ARefusedArchiveOrFailingArchiverLeavesBudgetAndRequest) {
    MakeBranch(11, 0);
    CloseBudget();
    const std::string before = DumpBudget(budget);
    const std::string evil = folders.Root() + "/evil.vlbackup";
    WriteTar(evil, {{"../outside", AE_IFREG, "x"}});
    const std::string notArchive = folders.Root() + "/text.vlbackup";
    WriteFile(notArchive, "plain text");
    struct Case {
        int code;
        std::string archive;
        std::string backupCommand;
        TRequestFailure failure;
    } cases[] = {
        {kRequestRecovery, evil, "", {"ArcParentPath", evil + "\n../outside"}},
        {kRequestRecovery, notArchive, "", {"ArcUnreadable", ""}},
        {kRequestBackup, folders.Root() + "/x.vlbackup", "false", {"BackupFailed", ""}},
        {kRequestBackup, folders.Root() + "/x.vlbackup", "-", {"NoBackupCommand", ""}},
        {kRequestBackup, "", "", {"NoArchiveName", budget}},
        {kRequestBackupDelete, "", "false", {"BackupFailed", ""}},
        {kRequestBackupRecovery, evil, "false", {"BackupFailed", ""}},
    };
    for (const Case& c : cases) {
        if (!c.backupCommand.empty())
            SetCommand("BackupCommand", c.backupCommand == "-" ? "" : c.backupCommand);
        WriteRestartRequest(c.code, budget, c.archive);
        const TRequestResult result = CarryOutRequest(shell.state, now);
        ASSERT_TRUE(result) << c.code;
        EXPECT_EQ(result->Key, c.failure.Key) << c.code;
        if (!c.failure.Detail.empty()) {
            EXPECT_EQ(result->Detail, c.failure.Detail) << c.code;
        }
        EXPECT_EQ(GetSettingInt("Startup", -1), c.code) << "still pending";
        EXPECT_EQ(DumpBudget(budget), before) << c.code;
        EXPECT_EQ(BudgetRows(budget), 1);
        EXPECT_FALSE(fs::exists(budget + ".recovery"));
        EXPECT_FALSE(fs::exists(folders.Root() + "/outside"));
        EXPECT_FALSE(fs::exists(folders.Root() + "/x.vlbackup"));
        SetCommand("BackupCommand", R"(tar -czf "[ArcName]" -C "[SouscePath]" .)");
    }
}

// A backup made on another computer may hold a tables file that could run code: the recovery
// refuses it before anything is replaced, names what it holds, and leaves the budget and the
// request as they were.
TEST_F(Requests, ARecoveryRefusesABackupWhoseTablesCouldRunCode) {
    CloseBudget();
    const std::string before = DumpBudget(budget);
    const std::string made = folders.Root() + "/made";
    const std::string archive = folders.Root() + "/made.vlbackup";
    const struct {
        const char* what;
        const char* sql;
        const char* detail;
    } cases[] = {
        {"trigger on a table object's rows",
         "CREATE TRIGGER Spy AFTER INSERT ON Tables BEGIN DELETE FROM Pays; END", "trigger Spy"},
        {"trigger on the journal",
         "CREATE TRIGGER Log BEFORE INSERT ON jTrans BEGIN DELETE FROM Objects; END",
         "trigger Log"},
        {"view", "CREATE VIEW Seen AS SELECT * FROM Objects", "view Seen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(made);
        fs::copy(budget, made, fs::copy_options::recursive);
        crafted::Run(made, c.sql);
        fs::remove(archive);
        ASSERT_EQ(BackupBudget(made, archive), std::nullopt);
        WriteRestartRequest(kRequestRecovery, budget, archive);
        const TRequestResult result = CarryOutRequest(shell.state, now);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, (TRequestFailure{"ArcOtherStructure", archive + "\n" + c.detail}));
        EXPECT_EQ(GetSettingInt("Startup", -1), kRequestRecovery) << "still pending";
        EXPECT_EQ(DumpBudget(budget), before);
        EXPECT_FALSE(fs::exists(budget + ".recovery"));
    }
}

TEST_F(Requests, DeletionMovesTheFolderToTheTrashAndTakesTheRowOut) {
    const std::string other = folders.MakeBudget("Other");
    AddBudgetRow(other);
    struct Case {
        std::string folder;
        int code;
        size_t backups;
    } cases[] = {{budget, kRequestDelete, 0}, {other, kRequestBackupDelete, 1}};
    CloseBudget();
    SetSettingStr("Startup1", "kept");
    for (const Case& c : cases) {
        WriteRestartRequest(c.code, c.folder, std::nullopt);
        EXPECT_EQ(CarryOutRequest(shell.state, now), std::nullopt);
        EXPECT_FALSE(fs::exists(c.folder));
        EXPECT_EQ(BudgetRows(c.folder), 0);
        EXPECT_EQ(Backups().size(), c.backups);
        EXPECT_EQ(GetSettingStr("Startup1", ""), "kept");
        EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
    }
}

TEST_F(Requests, NothingPendingDoesNothing) {
    CloseBudget();
    const std::string before = DumpBudget(budget);
    EXPECT_EQ(CarryOutRequest(shell.state, now), std::nullopt);
    EXPECT_EQ(DumpBudget(budget), before);
    EXPECT_TRUE(Backups().empty());
}

TEST_F(Requests, DailyBackupOnTheDaysFirstStartKeepsTheNewestCopies) {
    CloseBudget();
    fs::create_directories(shell.state.BackupPath);
    for (const char* old :
         {"Budget \"one\"_20240101-000000.vlbackup", "Budget \"one\"_20240301-000000.vlbackup",
          "Budget \"one\"_20240201-000000.vlbackup", "unrelated.vlbackup",
          "Other_20230101-000000.vlbackup"})
        WriteFile(shell.state.BackupPath + "/" + old, "old");
    struct Case {
        TDateTime lastStart;
        int daily;
        bool backedUp;
    } cases[] = {
        {now, 1, false},      // not the first start of the day
        {now - 1, 0, false},  // daily backup off
        {now - 1, 1, true},
    };
    SetSettingInt("BackupCount", 2);
    for (const Case& c : cases) {
        SetSettingDate("LastStart", c.lastStart);
        SetSettingInt("DeilyBackup", c.daily);
        EXPECT_TRUE(DailyBackup(shell.state, now).empty());
        EXPECT_EQ(Backups().size(), c.backedUp ? 4u : 5u);
    }
    // The backups named before names carried the budget's mark are the one budget's of that
    // folder name.
    std::vector<std::string> kept = {"Budget \"one\"_20240301-000000.vlbackup", Made(now),
                                     "Other_20230101-000000.vlbackup", "unrelated.vlbackup"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Backups(), kept);
}

TEST_F(Requests, AFolderNamedWithATrailingSlashIsTheSameBudget) {
    MakeBranch(11, 0);
    CloseBudget();
    const std::string archive = folders.Root() + "/saved.vlbackup";
    ASSERT_EQ(BackupBudget(budget, archive), std::nullopt);
    const std::string saved = DumpBudget(budget);
    for (const std::string& spelling : {budget + "/", budget + "//", budget + "/./"}) {
        SCOPED_TRACE(spelling);
        WriteFile(budget + "/later.txt", "after the backup");
        WriteRestartRequest(kRequestRecovery, spelling, archive);
        EXPECT_EQ(CarryOutRequest(shell.state, now), std::nullopt);
        EXPECT_EQ(DumpBudget(budget), saved);
        EXPECT_FALSE(fs::exists(budget + "/.recovery"));
        EXPECT_FALSE(fs::exists(budget + ".recovery"));
    }
    WriteRestartRequest(kRequestDelete, budget + "/", std::nullopt);
    EXPECT_EQ(CarryOutRequest(shell.state, now), std::nullopt);
    EXPECT_FALSE(fs::exists(budget));
    EXPECT_EQ(BudgetRows(budget), 0);
}

// A request that fails at every start backs the budget up once: its retries reuse that backup,
// so that they never rotate the older backups out; a new request makes its own.
TEST_F(Requests, RetriesOfARequestReuseItsSafetyBackup) {
    CloseBudget();
    const std::string notArchive = folders.Root() + "/text.vlbackup";
    WriteFile(notArchive, "plain text");
    const std::string made = Made(now);
    WriteRestartRequest(kRequestBackupRecovery, budget, notArchive);
    for (int day = 0; day < 3; ++day) {
        SCOPED_TRACE(day);
        ASSERT_TRUE(CarryOutRequest(shell.state, now + day));
        EXPECT_EQ(Backups(), std::vector<std::string>{made});
    }
    // The archive the request names is made good.
    fs::remove(notArchive);
    ASSERT_EQ(BackupBudget(budget, notArchive), std::nullopt);
    EXPECT_EQ(CarryOutRequest(shell.state, now + 3), std::nullopt);
    EXPECT_EQ(Backups(), std::vector<std::string>{made});

    // The next request, even after a failure left a backup behind, makes a new one.
    WriteRestartRequest(kRequestBackupDelete, budget, std::nullopt);
    EXPECT_EQ(CarryOutRequest(shell.state, now + 4), std::nullopt);
    std::vector<std::string> both = {made, Made(now + 4)};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(Backups(), both);
}

// Runs `work` in a child process with the kill point armed; true when the point killed it,
// false when the work ran to its end.
template <class TWork>
bool KilledAt(const std::string& point, TWork work) {
    const pid_t child = fork();
    if (child == 0) {
        ArmKillPoint(point);
        try {
            work();
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0) << point;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A start killed when a request's safety backup is about to take its name, or has just taken
// it, and the next start a second later: one safety backup, under the name recorded at the
// first try.
TEST_F(Requests, AStartKilledAfterTheSafetyBackupMakesNoSecondOne) {
    CloseBudget();
    const std::string archive = folders.Root() + "/saved.vlbackup";
    ASSERT_EQ(BackupBudget(budget, archive), std::nullopt);
    const TKeptFolders pristine(folders.Root() + "/pristine", {budget});
    const std::string backups = shell.state.BackupPath + "/";
    for (const int code : {kRequestBackupRecovery, kRequestBackupDelete}) {
        for (const std::string& point :
             {"rename:before:1:" + backups, "rename:after:1:" + backups}) {
            SCOPED_TRACE(std::to_string(code) + " " + point);
            fs::remove_all(shell.state.BackupPath);
            pristine.PutBack();
            WriteRestartRequest(code, budget, archive);
            ASSERT_TRUE(KilledAt(point, [&] { CarryOutRequest(shell.state, now); }));
            RemoveRecordedPartialArchive();
            EXPECT_EQ(CarryOutRequest(shell.state, now + 1.0 / 86400), std::nullopt);
            const std::string made = Made(now);
            EXPECT_EQ(Backups(), std::vector<std::string>{made});
            EXPECT_EQ(ReadArchiveThrough(backups + made).Problem, TArchiveProblem::None);
            EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
        }
    }
}

// The next start after a program killed before and after each write of a request into the
// settings' log (where SQLite writes each change first), with an earlier request still
// pending: the new request is carried out whole, or, its writing lost, the earlier one is;
// never the new code with the budget or the archive of the earlier one, nor a request dropped
// as written in part.
TEST_F(Requests, ARequestKilledWhileItIsWrittenTouchesOnlyTheBudgetAskedFor) {
    MakeBranch(11, 0);
    CloseBudget();
    const std::string two = folders.MakeBudget("Budget two");
    const std::string archiveOne = folders.Root() + "/one.vlbackup";
    const std::string archiveTwo = folders.Root() + "/two.vlbackup";
    ASSERT_EQ(BackupBudget(budget, archiveOne), std::nullopt);
    ASSERT_EQ(BackupBudget(two, archiveTwo), std::nullopt);
    const std::string recoveredOne = DumpBudget(budget);
    WriteFile(budget + "/later.txt", "after the backup");
    const std::map<std::string, std::string> before = {{budget, DumpBudget(budget)},
                                                       {two, DumpBudget(two)}};
    const TKeptFolders pristine(folders.Root() + "/pristine", {budget, two});
    struct TAsked {
        int code;
        std::string budget;
        std::optional<std::string> archive;
    };
    // The budgets as the request leaves them: a recovery of one brings back its backup, a
    // deletion takes the budget away, a backup changes no budget.
    const auto expectDone = [&](const TAsked& done) {
        for (const auto& [folder, dump] : before) {
            if (folder != done.budget || done.code == kRequestBackup) {
                EXPECT_EQ(DumpBudget(folder), dump) << folder;
                EXPECT_EQ(BudgetRows(folder), 1) << folder;
            } else if (done.code == kRequestDelete) {
                EXPECT_FALSE(fs::exists(folder));
                EXPECT_EQ(BudgetRows(folder), 0);
            } else {
                EXPECT_EQ(DumpBudget(folder), recoveredOne);
            }
        }
    };
    const struct {
        const char* name;
        TAsked earlier, asked;
    } cases[] = {
        {"a deletion of two over a recovery of one",
         {kRequestRecovery, budget, archiveOne},
         {kRequestDelete, two, std::nullopt}},
        {"a recovery of one over a backup of two",
         {kRequestBackup, two, archiveTwo},
         {kRequestRecovery, budget, archiveOne}},
    };
    const std::string log = folders.UsersDataPath() + "tables.sqlite-wal";
    for (const auto& c : cases) {
        int written = 0, lost = 0;
        for (int call = 1, after = 0; after < 2; ++call) {
            const std::string point = std::string(after ? "write:after:" : "write:before:") +
                                      std::to_string(call) + ":" + log;
            SCOPED_TRACE(c.name + (" " + point));
            pristine.PutBack();
            DeleteBudgetRows();
            AddBudgetRow(budget);
            AddBudgetRow(two);
            WriteRestartRequest(c.earlier.code, c.earlier.budget, c.earlier.archive);
            const bool killed = KilledAt(
                point, [&] { WriteRestartRequest(c.asked.code, c.asked.budget, c.asked.archive); });
            const bool asked = GetSettingInt("Startup", kRequestNone) == c.asked.code;
            EXPECT_EQ(CarryOutRequest(shell.state, now), std::nullopt);
            EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
            expectDone(asked ? c.asked : c.earlier);
            if (killed) ++(asked ? written : lost);
            if (!killed) {
                ++after;
                call = 0;
            }
        }
        // Kills came before the request was written and after.
        EXPECT_GT(written, 0) << c.name;
        EXPECT_GT(lost, 0) << c.name;
    }
}

// A request whose parts are not those it was written with (one of them written over, or an
// id without their fingerprint, as an older version wrote it) is dropped at the next start,
// with nothing touched, and named.
TEST_F(Requests, ARequestWhosePartsDoNotBelongTogetherIsDroppedUntouched) {
    MakeBranch(11, 0);
    CloseBudget();
    const std::string two = folders.MakeBudget("Budget two");
    AddBudgetRow(two);
    const std::string archiveOne = folders.Root() + "/one.vlbackup";
    const std::string archiveTwo = folders.Root() + "/two.vlbackup";
    ASSERT_EQ(BackupBudget(budget, archiveOne), std::nullopt);
    ASSERT_EQ(BackupBudget(two, archiveTwo), std::nullopt);
    WriteFile(budget + "/later.txt", "after the backup");
    const std::string beforeOne = DumpBudget(budget), beforeTwo = DumpBudget(two);
    const std::string bytesOne = ReadBytes(archiveOne);
    const struct {
        const char* name;
        int code;
        std::string budget;
        std::optional<std::string> archive;
        std::function<void()> change;
        std::string detail;
    } cases[] = {
        {"the code written over", kRequestRecovery, budget, archiveOne,
         [] { SetSettingInt("Startup", kRequestBackupDelete); }, budget},
        {"the budget written over", kRequestDelete, two, std::nullopt,
         [&] { SetSettingStr("Startup", budget); }, budget},
        {"the archive written over", kRequestRecovery, budget, archiveOne,
         [&] { SetSettingStr("Startup1", archiveTwo); }, budget + "\n" + archiveTwo},
        {"an id without the fingerprint", kRequestBackup, two, archiveOne,
         [] { SetSettingStr("StartupId", "0b4e1b4c-6d1a-4a63-9d8e-8b7a7f1f0c11"); },
         two + "\n" + archiveOne},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRestartRequest(c.code, c.budget, c.archive);
        c.change();
        EXPECT_EQ(CarryOutRequest(shell.state, now),
                  (TRequestFailure{"RequestNotWhole", c.detail}));
        EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
        EXPECT_EQ(DumpBudget(budget), beforeOne);
        EXPECT_EQ(DumpBudget(two), beforeTwo);
        EXPECT_EQ(BudgetRows(budget) + BudgetRows(two), 2);
        EXPECT_TRUE(Backups().empty());
        EXPECT_EQ(ReadBytes(archiveOne), bytesOne);
    }
}

// Two names of one file in a budget's folder: the picture an album change's preparation keeps
// as a hard link in its transaction's folder until its commit (which a kill leaves there), and
// a user's own hard link inside a collection. The backup recovers to the same budget, with the
// installed archiver line (which stores each file as itself) and with the plain tar line a
// user's own vemly.ini may keep (which stores the second name as a link); each recovered name
// is a file of its own.
TEST_F(Requests, ABackupOfAFolderHoldingHardLinksRecovers) {
    MakeBranch(11, 0);
    const fs::path picture = budget + "/Images/IMG13/p.jpg";
    const fs::path kept = TransFolder(7) + "/out/p.jpg";
    fs::create_directories(kept.parent_path());
    fs::create_hard_link(picture, kept);
    const fs::path letter = budget + "/Files/DIR14/sub/a.txt";
    const fs::path twin = budget + "/Files/DIR14/twin.txt";
    fs::create_hard_link(letter, twin);
    CloseBudget();
    const std::string saved = DumpBudget(budget);
    const std::string archive = folders.Root() + "/linked.vlbackup";
    for (const char* line : {"", R"(tar -cf "[ArcName]" -C "[SouscePath]" .)"}) {
        SCOPED_TRACE(line);
        if (*line) SetCommand("BackupCommand", line);
        ASSERT_EQ(BackupBudget(budget, archive), std::nullopt);
        WriteFile(budget + "/later.txt", "after the backup");
        WriteRestartRequest(kRequestRecovery, budget, archive);
        ASSERT_EQ(CarryOutRequest(shell.state, now), std::nullopt);
        EXPECT_EQ(DumpBudget(budget), saved);
        for (const fs::path& name : {picture, kept, letter, twin})
            EXPECT_EQ(fs::hard_link_count(name), 1u) << name;
        // The recovered budget gets the links again for the next round.
        fs::remove(kept);
        fs::create_hard_link(picture, kept);
        fs::remove(twin);
        fs::create_hard_link(letter, twin);
    }
}

// The archive of a recovery is opened only when it is a regular file: a pipe (a file on a share
// that stops answering blocks as one does), a device that never ends or a folder is refused at
// once, by the start-up helper and by the import alike, and the budget and the request stay.
TEST_F(Requests, AnArchiveThatIsNoFileIsRefusedWithoutWaiting) {
    CloseBudget();
    const std::string before = DumpBudget(budget);
    const std::string fifo = folders.Root() + "/pipe.vlbackup";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = folders.Root() + "/folder.vlbackup";
    fs::create_directories(folder);
    for (const std::string& archive : {fifo, std::string("/dev/zero"), folder}) {
        SCOPED_TRACE(archive);
        WriteRestartRequest(kRequestRecovery, budget, archive);
        EXPECT_EQ(CarryOutRequest(shell.state, now), (TRequestFailure{"ArcNotAFile", archive}));
        EXPECT_EQ(GetSettingInt("Startup", -1), kRequestRecovery) << "still pending";
        EXPECT_EQ(DumpBudget(budget), before);
        EXPECT_FALSE(fs::exists(budget + ".recovery"));
        EXPECT_EQ(UnpackBranchSet(archive, TProcessEvents::PaintOnly).Problem,
                  TArchiveProblem::NotAFile);
        EXPECT_TRUE(fs::is_empty(folders.TempPath()));
    }
}

// A backup that names an existing archive on a disk without room for the new one fails and
// keeps the old archive whole, with nothing half-written beside it.
TEST_F(Requests, ReplacingAnArchiveOnAFullDiskKeepsTheOldOne) {
    const std::string small = folders.Root() + "/small";
    ScopedSmallDisk disk(small, "512k");
    if (!disk.Mounted()) GTEST_SKIP() << "no file system of its own can be mounted here";
    CloseBudget();
    const std::string archive = small + "/budget.vlbackup";
    ASSERT_EQ(BackupBudget(budget, archive), std::nullopt);
    const std::string old = ReadBytes(archive);
    WriteFile(budget + "/Files/DIR77/big.bin", RandomBytes(1 << 20));
    WriteRestartRequest(kRequestBackup, budget, archive);
    const TRequestResult result = CarryOutRequest(shell.state, now);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Key, "BackupFailed");
    EXPECT_EQ(ReadBytes(archive), old);
    EXPECT_EQ(ReadArchiveThrough(archive).Problem, TArchiveProblem::None);
    EXPECT_FALSE(fs::exists(PartialArchiveName(archive)));
}

// A recovery broken off after its checks is finished at the next start: the state a crash
// between its two moves leaves (the old folder in the trash, the checked copy beside the missing
// budget) is put in place, with or without a safety backup asked for; a copy beside a budget
// still in place (a crash before the old one went to the trash) is removed and the recovery
// done again.
TEST_F(Requests, ARecoveryBrokenOffAfterItsChecksIsFinishedAtTheNextStart) {
    MakeBranch(11, 0);
    CloseBudget();
    const std::string archive = folders.Root() + "/saved.vlbackup";
    ASSERT_EQ(BackupBudget(budget, archive), std::nullopt);
    const std::string saved = DumpBudget(budget);
    const std::string staging = budget + ".recovery";
    struct Case {
        const char* name;
        int code;
        bool budgetInPlace;
    } cases[] = {
        {"between the moves", kRequestRecovery, false},
        {"between the moves, safety backup made before", kRequestBackupRecovery, false},
        {"before the old folder went", kRequestRecovery, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A recovery done by the helper's own steps, then the checked copy taken back to where
        // it stood before its last move.
        ASSERT_EQ(RecoverBudget(budget, archive, "earlier"), std::nullopt);
        fs::rename(budget, staging);
        if (c.budgetInPlace) {
            fs::copy(staging, budget, fs::copy_options::recursive);
            WriteFile(budget + "/later.txt", "after the backup");
            fs::remove(staging + "/VLBudget.ini");  // a copy half unpacked
        }
        WriteRestartRequest(c.code, budget, archive);
        EXPECT_EQ(CarryOutRequest(shell.state, now), std::nullopt);
        EXPECT_EQ(GetSettingInt("Startup", -1), kRequestNone);
        EXPECT_EQ(DumpBudget(budget), saved);
        EXPECT_FALSE(fs::exists(staging));
        EXPECT_FALSE(fs::exists(budget + ".recovery-checked"));
        EXPECT_TRUE(Backups().empty()) << "no budget folder to back up";
    }
}

// A copy that never passed its checks is never put in place of a missing budget.
TEST_F(Requests, AnUncheckedCopyBesideAMissingBudgetIsNotPutInPlace) {
    CloseBudget();
    const std::string archive = folders.Root() + "/saved.vlbackup";
    ASSERT_EQ(BackupBudget(budget, archive), std::nullopt);
    fs::rename(budget, budget + ".recovery");
    WriteRestartRequest(kRequestRecovery, budget, archive);
    const TRequestResult result = CarryOutRequest(shell.state, now);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Key, "NoBudgetFolder");
    EXPECT_FALSE(fs::exists(budget));
    EXPECT_EQ(GetSettingInt("Startup", -1), kRequestRecovery);
}

// Two budgets of one folder name (/a/Home, /b/Home) each get their daily backup and keep their
// own newest ones over the days. The backups named before names carried the budget's mark stay
// while two listed budgets share that name, and rotate with the one budget of the name once
// the other has left the list.
TEST_F(Requests, BudgetsOfOneFolderNameKeepTheirOwnBackups) {
    CloseBudget();
    const std::string a = folders.Root() + "/a/Home", b = folders.Root() + "/b/Home";
    for (const std::string& home : {a, b}) {
        fs::create_directories(fs::path(home).parent_path());
        fs::copy(budget, home, fs::copy_options::recursive);
        AddBudgetRow(home);
    }
    SetSettingInt("BackupCount", 2);
    const std::string older = "Home_20240101-000000.vlbackup";
    fs::create_directories(shell.state.BackupPath);
    WriteFile(shell.state.BackupPath + "/" + older, "made by an earlier version");
    const auto dailyBackup = [&](int day) {
        SetSettingDate("LastStart", now + day - 1);
        EXPECT_TRUE(DailyBackup(shell.state, now + day).empty()) << day;
    };
    const auto expect = [&](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        EXPECT_EQ(Backups(), names);
    };
    for (int day = 0; day < 4; ++day) dailyBackup(day);
    EXPECT_NE(Made(now, a), Made(now, b));
    expect({Made(now + 2, a), Made(now + 3, a), Made(now + 2, b), Made(now + 3, b), Made(now + 2),
            Made(now + 3), older});

    DeleteBudgetRows();
    AddBudgetRow(budget);
    AddBudgetRow(a);
    dailyBackup(4);
    expect({Made(now + 3, a), Made(now + 4, a), Made(now + 2, b), Made(now + 3, b), Made(now + 3),
            Made(now + 4)});
}

// A packing killed while it writes into a folder of the user's choice (neither the backup nor
// the export folder) leaves its partial archive there; the next start removes it, wherever it
// lies. A record of a packing that names anything but a partial archive removes nothing.
TEST_F(Requests, APartialArchiveGoesAtTheNextStartWhereverItLies) {
    CloseBudget();
    const std::string chosen = folders.Root() + "/chosen/";
    fs::create_directories(chosen);
    const std::string archive = chosen + "branch.vlexport";
    const std::string record = folders.UsersDataPath() + kPackingRecordName;
    ASSERT_TRUE(KilledAt("rename:before:1:" + archive, [&] {
        const bool stop = false;
        PackFolder(budget + "/", archive, nullptr, stop);
    }));
    ASSERT_TRUE(fs::is_regular_file(PartialArchiveName(archive)));
    ASSERT_TRUE(fs::exists(record));
    RemoveRecordedPartialArchive();
    EXPECT_FALSE(fs::exists(PartialArchiveName(archive)));
    EXPECT_FALSE(fs::exists(record));

    const std::string kept = chosen + "kept";
    const std::string link = chosen + "link.vlpart";
    WriteFile(kept, "the user's");
    fs::create_symlink(kept, link);
    for (const std::string& named : {kept, link, std::string("kept.vlpart"), chosen}) {
        SCOPED_TRACE(named);
        WriteFile(record, named + "\n");
        RemoveRecordedPartialArchive();
        EXPECT_TRUE(fs::exists(kept));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_FALSE(fs::exists(record));
    }
    // The program's own packing goes through as before, leaving no record.
    const bool stop = false;
    EXPECT_EQ(PackFolder(budget + "/", archive, nullptr, stop), TPackResult::Done);
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(ReadArchiveThrough(archive).Problem, TArchiveProblem::None);
}

// A staging folder that an earlier run left and that cannot be removed (an archiver still
// unpacking into it, a file that cannot be deleted) fails the recovery, named with its path
// and the reason the system gave for the removal (not that the folder, still there, could not
// be made anew); the budget and the request stay.
TEST_F(Requests, AStagingFolderThatCannotBeRemovedIsAFailureNamedWithItsPath) {
    CloseBudget();
    const std::string archive = folders.Root() + "/saved.vlbackup";
    ASSERT_EQ(BackupBudget(budget, archive), std::nullopt);
    const std::string before = DumpBudget(budget);
    const std::string staging = budget + ".recovery";
    UndeletableFile left(staging + "/Files/half.bin");
    if (!left.Made()) GTEST_SKIP() << "no file can be made undeletable here";
    WriteRestartRequest(kRequestRecovery, budget, archive);
    const TRequestResult result = CarryOutRequest(shell.state, now);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Key, "RecoveryFailed");
    EXPECT_EQ(result->Detail, staging + ": " + std::generic_category().message(EPERM));
    EXPECT_EQ(GetSettingInt("Startup", -1), kRequestRecovery);
    EXPECT_EQ(DumpBudget(budget), before);
}

}  // namespace
