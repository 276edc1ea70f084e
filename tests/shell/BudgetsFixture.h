// Budgets for the tests of the object index and the main tree: rows in the budget list and in
// the budgets' Objects tables.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "common/CraftedTables.h"
#include "platform/Database.h"
#include "store/BudgetSeal.h"

// Two complete budgets with objects of every kind, a budget list row whose folder is gone, one
// whose folder is incomplete and one without a name:
//   Home (running, expanded)          Cottage (stopped)      "" (no name)
//     Calendar, Log                     Shed (ID 2)            Calendar, Log
//     Flat (expanded): Rent, Meter, Power                      Calendar, Log
//     Car: Papers
//     Empty (saved expanded, no children)
class BudgetsFixture : public MainWindowTest {
protected:
    BudgetsFixture() {
        AddObject(home, 11, 0, otFolder, 80, "Flat", "Y", "The flat");
        AddObject(home, 12, 11, otTable, 16, "Rent", "N", "Monthly rent");
        AddObject(home, 13, 0, otFolder, 82, "Car");
        AddObject(home, 14, 13, otFiles, 20, "Papers");
        AddObject(home, 15, 11, otNumber, 22, "Meter");
        AddObject(home, 16, 11, otPay, 24, "Power");
        AddObject(home, 17, 0, otFolder, 84, "Empty", "Y");
        AddObject(cottage, 2, 0, otFolder, 86, "Shed");
        std::filesystem::remove_all(incomplete + "/Images");
        AddBudgetRow(1, "Home", home, 0, 0, "Y");
        AddBudgetRow(2, "Cottage", cottage, 3, 4, "N");
        AddBudgetRow(3, "Gone", folders.UsersDataPath() + "Gone", 0, 0, "Y");
        AddBudgetRow(4, "Incomplete", incomplete, 0, 0, "Y");
        AddBudgetRow(5, "", nameless, 2, 4, "N");
    }

    // Seals the budget's tables file as they are now, as this program seals a budget it left so:
    // its next opening takes its rows without judging them. For rows written straight into the
    // table that no door of the program would take (a tree deeper than the bound), so that the
    // window's walks can be tried on them.
    void SealAsLeftByTheProgram(const std::string& folder) const {
        SetSealFolder(folders.UsersDataPath());
        TrustBudget(folder);
    }

    // As a sync tool does: renames over the budget's tables file a copy of it, made now and
    // changed by `sql` (as another computer changed its copy).
    void RenameChangedCopyOver(const std::string& folder, const std::string& sql) const {
        CheckpointTables(folder);
        const std::string synced = folders.Root() + "/synced";
        std::filesystem::create_directories(synced);
        std::filesystem::copy_file(crafted::TablesFile(folder), crafted::TablesFile(synced));
        crafted::Run(synced, sql);
        std::filesystem::rename(crafted::TablesFile(synced), crafted::TablesFile(folder));
    }

    // Another computer's copy of the budget, as a sync tool brings it: a copy of the tables file
    // made now, with the log of the change `sql` written into it, kept aside until
    // RenameTheirsOver.
    void MakeTheirs(const std::string& folder, const std::string& sql) const {
        CheckpointTables(folder);
        std::filesystem::create_directories(theirs);
        std::filesystem::copy_file(crafted::TablesFile(folder), crafted::TablesFile(theirs),
                                   std::filesystem::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(crafted::TablesFile(theirs).c_str(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Renames that copy's tables file and log over the budget's, the file first.
    void RenameTheirsOver(const std::string& folder) const {
        std::filesystem::rename(crafted::TablesFile(theirs), crafted::TablesFile(folder));
        std::filesystem::rename(crafted::TablesFile(theirs) + "-wal",
                                crafted::TablesFile(folder) + "-wal");
    }

    const std::string home = folders.MakeBudget("Home");
    const std::string cottage = folders.MakeBudget("Cottage");
    const std::string incomplete = folders.MakeBudget("Incomplete");
    const std::string nameless = folders.MakeBudget("Nameless");
    const std::string theirs = folders.Root() + "/theirs";
};

inline const std::vector<std::string> kTree = {"Home",
                                               "Calendar of the budget",
                                               "Journal of changes",
                                               "Flat",
                                               "Rent",
                                               "Meter",
                                               "Power",
                                               "Car",
                                               "Papers",
                                               "Empty",
                                               "Cottage",
                                               "Shed",
                                               "Calendar of the budget",
                                               "Journal of changes",
                                               "",
                                               "Calendar of the budget",
                                               "Journal of changes"};

// The icons of the fixture's nodes as built: the stored icon is the collapsed one, every expanded
// node shows the next one, a file collection shows the next one while selected, and a node
// without children is never expanded.
struct TIconCase {
    int index;
    int image;
    int selectedImage;
    bool expanded;
};
inline const std::vector<TIconCase> kIconCases = {
    {0, 1, 1, true},    {1, 10, 10, false}, {2, 12, 12, false}, {3, 81, 81, true},
    {4, 16, 16, false}, {6, 24, 24, false}, {7, 82, 82, false}, {8, 20, 21, false},
    {9, 84, 84, false}, {10, 4, 4, false}};
