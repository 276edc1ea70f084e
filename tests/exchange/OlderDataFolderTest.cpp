// An install whose data folder an earlier version left: its EmptyBases lacks the calendar's index
// by pay that this version's empty budget has. The budgets, backups and branch exports of a
// fresh install open, recover and import there, and those it makes itself open, recover and
// import in a fresh install: every door judges a set by the program's own tables, not by the
// data folder's copy of the empty budget.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/CraftedTables.h"
#include "common/ScopedHome.h"
#include "exchange/ExchangeFixture.h"
#include "exchange/RestartRequests.h"

namespace fs = std::filesystem;

namespace {

constexpr char kIndexAddedLater[] = "Calendar.Index_Pay";

// The names of the indexes of the folder's tables file.
std::set<std::string> Indexes(const std::string& folder) {
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
    std::set<std::string> names;
    if (sqlite3_open(crafted::TablesFile(folder).c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index'", -1, &query,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(query) == SQLITE_ROW)
            names.insert(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    sqlite3_finalize(query);
    sqlite3_close(db);
    return names;
}

class OlderDataFolder : public ExchangeFixture {
protected:
    OlderDataFolder() {
        shell.state.BackupPath = folders.Root() + "/backups";
        // A fresh install's budget (a copy of this version's empty budget) with a branch of every
        // object type, its export and its backup.
        MakeBranch(11, 0);
        EXPECT_EQ(Export(11, freshExport), TPackResult::Done);
        ShellServices().ClearTempFolder();
        Close(budget);
        EXPECT_EQ(BackupBudget(budget, freshBackup), std::nullopt);
        // The data folder as the earlier version left it.
        crafted::Run(folders.DataPath() + "EmptyBases",
                     std::string("DROP INDEX \"") + kIndexAddedLater + "\"");
    }

    void Close(const std::string& folder) {
        dm.FlushAndCloseTables();
        CheckpointTables(folder);
    }

    // A budget that this install makes: a copy of its data folder's EmptyBases, listed.
    std::string MadeHere(const std::string& name) {
        const std::string folder = folders.Root() + "/" + name;
        fs::copy(folders.DataPath() + "EmptyBases", folder, fs::copy_options::recursive);
        AddBudgetRow(folder);
        return folder;
    }

    // Recovers the budget from the archive as the start-up helper does; the failure, or none.
    TRequestResult Recover(const std::string& folder, const std::string& archive) {
        Close(shell.state.BudgetPath);
        WriteRestartRequest(kRequestRecovery, folder, archive);
        return CarryOutRequest(shell.state, EncodeDate(2024, 5, 6));
    }

    ScopedHome home{folders.Root()};
    const std::string freshExport = Archive("fresh.vlexport");
    const std::string freshBackup = Archive("fresh.vlbackup");
};

TEST_F(OlderDataFolder, OpensRecoversAndImportsWhatAFreshInstallMade) {
    // The fresh install's budget opens.
    ASSERT_NO_THROW(Switch(budget));
    EXPECT_TRUE(Indexes(budget).contains(kIndexAddedLater));

    // A budget made here opens, and its opening gives it the index.
    const std::string own = MadeHere("Own");
    EXPECT_FALSE(Indexes(own).contains(kIndexAddedLater));
    ASSERT_NO_THROW(Switch(own));
    EXPECT_TRUE(Indexes(own).contains(kIndexAddedLater));

    // The fresh install's export is imported into it.
    const TArchiveCheck check = UnpackBranchSet(freshExport, TProcessEvents::PaintOnly);
    EXPECT_TRUE(check) << check.Detail;
    EXPECT_GT(Import(freshExport), 0);
    EXPECT_TRUE(shell.fatalTexts.empty());
    EXPECT_EQ(CountRows(tbl::Objects, Where(fld::Name) == "Pay"), 1);

    // The fresh install's backup recovers over it, and the recovered budget opens.
    EXPECT_EQ(Recover(own, freshBackup), std::nullopt);
    ASSERT_NO_THROW(Switch(own));
    EXPECT_EQ(CountRows(tbl::Objects, Where(fld::Name) == "Pay"), 1);
}

TEST_F(OlderDataFolder, WhatItMakesOpensRecoversAndImportsInAFreshInstall) {
    // A budget made here, with the branch, its export and its backup.
    const std::string own = MadeHere("Own");
    Switch(own);
    MakeBranch(11, 0);
    const std::string ownExport = Archive("own.vlexport");
    EXPECT_EQ(Export(11, ownExport), TPackResult::Done);
    ShellServices().ClearTempFolder();
    Close(own);
    const std::string ownBackup = Archive("own.vlbackup");
    EXPECT_EQ(BackupBudget(own, ownBackup), std::nullopt);

    // The fresh install's budget takes the export; its backup recovers over the fresh budget.
    Switch(budget);
    const TArchiveCheck check = UnpackBranchSet(ownExport, TProcessEvents::PaintOnly);
    EXPECT_TRUE(check) << check.Detail;
    EXPECT_GT(Import(ownExport), 0);
    EXPECT_TRUE(shell.fatalTexts.empty());
    EXPECT_EQ(CountRows(tbl::Objects, Where(fld::Name) == "Pay"), 2);
    AddBudgetRow(budget);
    EXPECT_EQ(Recover(budget, ownBackup), std::nullopt);
    ASSERT_NO_THROW(Switch(budget));
    EXPECT_EQ(CountRows(tbl::Objects, Where(fld::Name) == "Pay"), 1);
}

}  // namespace
