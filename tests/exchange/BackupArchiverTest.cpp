// The archiver lines of vemly.ini: the installed ones, those an earlier version installed (read
// as the installed ones) and a user's own; a daily backup of a budget with pictures recovers
// whole, and a gzip archive as earlier versions packed it still recovers and imports.
#include <gtest/gtest.h>

#include "common/BudgetDump.h"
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

}  // namespace
