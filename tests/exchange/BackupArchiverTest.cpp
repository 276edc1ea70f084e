// The archiver lines of vemly.ini: the installed ones, those an earlier version installed (read
// as the installed ones) and a user's own; a daily backup of a budget with pictures recovers
// whole, and a gzip archive as earlier versions packed it still recovers and imports; a backup
// or an export that the configured recovery line cannot unpack is never made.
#include <gtest/gtest.h>

#include "common/BudgetDump.h"
#include "common/CraftedTables.h"
#include "common/ScopedHome.h"
#include "exchange/ExchangeFixture.h"
#include "exchange/RestartRequests.h"
#include "store/Usettings.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEarlierBackupLine =
    R"(tar --hard-dereference -czf "[ArcName]" -C "[SouscePath]" .)";
constexpr const char* kEarlierRecoveryLine = R"(tar -xzf "[ArcName]" -C "[DestPath]")";

class BackupArchiver : public ExchangeFixture {
protected:
    BackupArchiver() {
        shell.state.BackupPath = folders.Root() + "/backups";
        AddBudgetRow(budget);
    }

    ScopedHome home{folders.Root()};
    const TDateTime now = EncodeDate(2024, 5, 6) + 0.5;
};

TEST_F(BackupArchiver, LinesOfEarlierVersionsAreReadAsTheInstalledOnes) {
    const std::string pack = ReadBackupCommand("BackupCommand");
    const std::string unpack = ReadBackupCommand("RecoveryCommand");
    const std::string ownPack = R"(tar -cf "[ArcName]" -C "[SouscePath]" .)";
    const std::string ownUnpack = R"(tar -xzvf "[ArcName]" -C "[DestPath]")";
    struct Case {
        const char* key;
        std::string line, read;
    } cases[] = {
        {"BackupCommand", R"(tar -czf "[ArcName]" -C "[SouscePath]" .)", pack},
        {"BackupCommand", kEarlierBackupLine, pack},
        {"BackupCommand",
         R"(tar --hard-dereference -I "zstd -T0" -cf "[ArcName]" -C "[SouscePath]" .)", pack},
        {"RecoveryCommand", kEarlierRecoveryLine, unpack},
        {"BackupCommand", ownPack, ownPack},
        {"RecoveryCommand", ownUnpack, ownUnpack},
        {"BackupCommand", "", ""},
        {"RecoveryCommand", "", ""},
    };
    for (const Case& c : cases) {
        SetCommand(c.key, c.line);
        EXPECT_EQ(ReadBackupCommand(c.key), c.read) << c.key << " " << c.line;
    }
    EXPECT_NE(pack, kEarlierBackupLine);
    EXPECT_NE(unpack, kEarlierRecoveryLine);
}

// With the installed lines and with those an earlier version left in vemly.ini: the day's
// backup of a budget whose album holds pictures that do not compress recovers to the budget as
// it was, and so does a gzip archive that an earlier version packed, which also imports into
// another budget with its pictures.
TEST_F(BackupArchiver, ADailyBackupOfPicturesAndAnOlderGzipArchiveRecoverWhole) {
    MakeBranch(11, 0);  // the album 13
    const std::string random = RandomBytes(3 << 20);
    auto photo = [&random](int n) { return random.substr((n - 1) << 20, 1 << 20); };
    for (int n = 1; n <= 3; ++n) {
        const std::string name = "photo" + std::to_string(n) + ".jpg";
        AddRow("Images.db", {{"ID", 13}, {"Number", n + 1}, {"FileName", name}});
        WriteFile(budget + "/Images/IMG13/" + name, photo(n));
    }
    dm.FlushAndCloseTables();
    dm.TableBudgets.Close();
    CheckpointTables(budget);
    const std::string saved = DumpBudget(budget);
    const std::string gzipped = Archive("older.vlbackup");
    const bool stop = false;
    ASSERT_EQ(RunProcessToMemo({"tar", {"--hard-dereference", "-czf", gzipped, "-C", budget, "."}},
                               nullptr, stop, "EN"),
              kProcessDone);

    struct Case {
        const char* lines;
        const char* pack;
        const char* unpack;
    } cases[] = {
        {"installed", nullptr, nullptr},
        {"earlier", kEarlierBackupLine, kEarlierRecoveryLine},
    };
    int day = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        if (c.pack) SetCommand("BackupCommand", c.pack);
        if (c.unpack) SetCommand("RecoveryCommand", c.unpack);
        const TDateTime today = now + day++;
        SetSettingDate("LastStart", today - 1);
        EXPECT_TRUE(DailyBackup(shell.state, today).empty());
        const std::string daily = DefaultBackupName(shell.state.BackupPath, budget, today);
        ASSERT_TRUE(fs::exists(daily));

        for (const std::string& archive : {daily, gzipped}) {
            SCOPED_TRACE(archive);
            WriteFile(budget + "/Images/IMG13/photo1.jpg", "changed after the backup");
            WriteRestartRequest(kRequestRecovery, budget, archive);
            ASSERT_EQ(CarryOutRequest(shell.state, today), std::nullopt);
            EXPECT_EQ(DumpBudget(budget), saved);
        }

        const std::string other = folders.MakeBudget(std::string("Other ") + c.lines);
        Switch(other);
        ASSERT_EQ(Import(gzipped), 1);
        // The budget's objects from 11 came as 11 on: the album is 13 again.
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(ReadBytes(other + "/Images/IMG13/photo" + std::to_string(n) + ".jpg"),
                      photo(n))
                << n;
        dm.FlushAndCloseTables();
    }
}

// A user's own recovery line that reads gzip alone, while the backup line is the installed one,
// got zstd backups and exports it could not unpack, and nothing noticed: the packing's own check
// read them with a reader of every format. Now a packing under lines other than the installed
// ones unpacks what it wrote through the recovery line, and is done only when that unpacks it
// whole; pairs of lines that fit make archives that recover.
TEST_F(BackupArchiver, APackingIsDoneOnlyWhenTheRecoveryLineUnpacksIt) {
    MakeBranch(11, 0);
    dm.FlushAndCloseTables();
    const std::string installed = ReadBackupCommand("BackupCommand");
    const std::string gzipOnly = R"(tar -xzvf "[ArcName]" -C "[DestPath]")";
    const struct {
        const char* what;
        const char* pack;  // nullptr: the installed line
        std::string unpack;
        bool done;
    } cases[] = {
        {"zstd packed, gzip unpacked", nullptr, gzipOnly, false},
        {"gzip packed and unpacked", R"(tar -cz -f "[ArcName]" -C "[SouscePath]" .)", gzipOnly,
         true},
        {"zstd packed, every format unpacked", nullptr, R"(tar -x -f "[ArcName]" -C "[DestPath]")",
         true},
        {"gzip packed, a recovery line that fails", R"(tar -cz -f "[ArcName]" -C "[SouscePath]" .)",
         "false", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetCommand("BackupCommand", c.pack ? c.pack : installed);
        SetCommand("RecoveryCommand", c.unpack);
        const std::string archive = Archive("backup" + std::to_string(++n) + ".vlbackup");
        const TRequestResult failure = BackupBudget(budget, archive);
        EXPECT_EQ(failure == std::nullopt, c.done);
        EXPECT_EQ(fs::exists(archive), c.done);
        EXPECT_FALSE(fs::exists(PartialArchiveName(archive)));
        EXPECT_FALSE(fs::exists(budget + kPackingFolderExtension));
        if (failure) {
            EXPECT_EQ(failure->Key, "BackupFailed");
            EXPECT_NE(failure->Detail.find(ArchiveProblemText(TArchiveProblem::UnpackFailed).Text),
                      std::string::npos)
                << failure->Detail;
        } else {
            const std::string recovered = folders.MakeBudget("Recovered" + std::to_string(n));
            EXPECT_EQ(RecoverBudget(recovered, archive, "request"), std::nullopt);
        }
        // The export's packing as well.
        ASSERT_EQ(BuildBranchSet(11), TBranchSet::Built);
        const std::string exported = Archive("branch" + std::to_string(n) + ".vlexport");
        const bool stop = false;
        TTextMemo memo;
        EXPECT_EQ(PackBranchSet(exported, &memo, stop),
                  c.done ? TPackResult::Done : TPackResult::Failed)
            << memo.Text;
        EXPECT_EQ(fs::exists(exported), c.done);
    }
}

// A backup made before the rows of the work after a commit named their step (the table without
// that column) recovers, and the recovered budget opens, the column added.
TEST_F(BackupArchiver, ABackupMadeBeforeTheFileWorkNamedItsStepRecoversAndOpens) {
    MakeBranch(11, 0);
    dm.FlushAndCloseTables();
    CheckpointTables(budget);
    const std::string older = folders.Root() + "/older";
    fs::copy(budget, older, fs::copy_options::recursive);
    crafted::Run(older,
                 "DROP TABLE jTrAfterCommit; CREATE TABLE \"jTrAfterCommit\" (\"N\" INTEGER "
                 "PRIMARY KEY AUTOINCREMENT, \"Path\" TEXT NOT NULL DEFAULT '', \"Source\" TEXT "
                 "NOT NULL DEFAULT '')");
    const std::string archive = Archive("older.vlbackup");
    const bool stop = false;
    ASSERT_EQ(RunProcessToMemo({"tar", {"-czf", archive, "-C", older, "."}}, nullptr, stop, "EN"),
              kProcessDone);
    ASSERT_EQ(RecoverBudget(budget, archive, "request"), std::nullopt);
    Switch(budget);
    EXPECT_EQ(ReadBytes(budget + "/Files/DIR14/sub/a.txt"), "letter");
    AddRow("jTrAfterCommit", {{"Path", "Files/DIR14/x"}, {"NTrans", 1}});
    EXPECT_EQ(crafted::Rows(budget, "jTrAfterCommit"), 1);
}

}  // namespace
