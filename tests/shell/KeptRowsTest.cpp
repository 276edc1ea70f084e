// A budget made of kept rows: a saved copy, or a kept-aside log read into a copy of its budget's
// tables file, judged whole before it takes its name; what does not fit is refused, naming why,
// and leaves nothing behind.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/ChildProcess.h"
#include "common/CraftedTables.h"
#include "common/OpenBudget.h"
#include "common/ScopedUmask.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "shell/KeptRows.h"

namespace fs = std::filesystem;

namespace {

// The folder and every folder below it: the user's alone (0700), its Files and Images among them.
void ExpectOwnFolders(const std::string& folder) {
    std::vector<std::string> folders{folder};
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_directory()) folders.push_back(entry.path().string());
    EXPECT_TRUE(std::ranges::find(folders, folder + "/Files") != folders.end());
    EXPECT_TRUE(std::ranges::find(folders, folder + "/Images") != folders.end());
    for (const std::string& made : folders) {
        struct stat info {};
        ASSERT_EQ(::lstat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
    }
}

class KeptRows : public OpenBudget {
protected:
    KeptRows() {
        shell.state.DataPath = folders.DataPath();
        AddObject(11, 0, otFolder, "Folder");
        CheckpointTables(budget);
    }

    // The log of another computer's copy of the budget's tables file, changed by `sql`, moved
    // into the budget's folder under a kept-aside log's name. With `grown`, that copy was first
    // changed so (and written out): the log then fits another file than the budget's.
    std::string OtherCopysLog(const std::string& sql, const std::string& grown = "") {
        std::string base = budget;
        if (!grown.empty()) {
            base = folders.Root() + "/grown";
            crafted::LogOfChangedCopy(budget, base, grown);
            crafted::Run(base, "PRAGMA wal_checkpoint(TRUNCATE)");
        }
        const std::string kept =
            budget + "/tables.sqlite-wal of another copy, kept aside 2026-12-13 10.00.00";
        fs::rename(crafted::LogOfChangedCopy(base, folders.Root() + "/theirs", sql), kept);
        return kept;
    }

    // Another computer's copy of the budget's tables file, grown by `grown` and written out,
    // then changed by `sql` in its log: the two kept aside as a pair in the budget's folder, as
    // an opening keeps a file and log that came together and make no whole. The log's path.
    std::string KeptPair(const std::string& grown, const std::string& sql) {
        const std::string base = folders.Root() + "/grown";
        crafted::LogOfChangedCopy(budget, base, grown);
        crafted::Run(base, "PRAGMA wal_checkpoint(TRUNCATE)");
        const std::string theirs = folders.Root() + "/theirs";
        const std::string log = crafted::LogOfChangedCopy(base, theirs, sql);
        const std::string kept = budget + "/tables.sqlite-wal of another copy, kept aside 1";
        fs::copy_file(crafted::TablesFile(theirs),
                      budget + "/tables.sqlite of another copy, kept aside 1");
        fs::rename(log, kept);
        return kept;
    }

    // A copy that the program saved of what it held, changed by `sql`.
    std::string SavedCopy(const std::string& sql) {
        const std::string copy = budget + "/tables saved when replaced 2026-12-13 10.00.00.sqlite";
        fs::copy_file(crafted::TablesFile(budget), copy);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, (sql + "; PRAGMA journal_mode=DELETE").c_str(), nullptr, nullptr,
                               nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
        return copy;
    }

    std::string Make(const std::string& kept) {
        return MakeBudgetOfKeptRows(kept, folders.UsersDataPath(), "Kept rows", "Kept rows",
                                    "Made of kept rows", shell.state.LangPath);
    }

    // What the making leaves as it was: the kept file, the budget's own tables file, and the
    // users-data folder's entries (where the new budget, and no leftover, may come).
    struct TUntouched {
        std::string Kept, KeptBytes, OwnBytes;
        std::vector<std::string> UsersData;
    };
    TUntouched Before(const std::string& kept) const {
        return {kept, crafted::Bytes(kept), crafted::Bytes(crafted::TablesFile(budget)),
                UsersDataEntries()};
    }
    // The users-data folder holds `made` beside what it held before; the rest is as it was.
    void ExpectUntouched(const TUntouched& before, const std::string& made = "") const {
        EXPECT_EQ(crafted::Bytes(before.Kept), before.KeptBytes);
        EXPECT_EQ(crafted::Bytes(crafted::TablesFile(budget)), before.OwnBytes);
        std::vector<std::string> expected = before.UsersData;
        if (!made.empty()) expected.push_back(made);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(UsersDataEntries(), expected);
    }
    std::vector<std::string> UsersDataEntries() const {
        std::vector<std::string> entries;
        for (const fs::directory_entry& entry : fs::directory_iterator(folders.UsersDataPath()))
            entries.push_back(entry.path().filename().string());
        std::sort(entries.begin(), entries.end());
        return entries;
    }
};

// The rows of a saved copy, of another copy's log read into the budget's own file, and of a log
// kept aside with the file it came with read into a copy of that file, become a new budget whose
// file SQLite and the gate find whole, with the budget's other files, its name and no log; the
// kept files and the budget are as they were. Made under the umask 022 that most sessions have,
// the new budget's folder and every folder in it are the user's alone, as every budget's are.
TEST_F(KeptRows, ASavedCopyOrAFittingLogBecomesANewBudget) {
    const ScopedUmask umask(022);
    fs::create_directories(budget + "/Files/DIR14");
    fs::create_directories(budget + "/Images/Mini");
    std::ofstream(budget + "/Files/DIR14/note.txt") << "a file of the budget";
    const struct {
        const char* what;
        std::function<std::string()> kept;
    } cases[] = {
        {"a saved copy",
         [&] { return SavedCopy("UPDATE Objects SET Name = 'Theirs' WHERE ID = 11"); }},
        {"another copy's log",
         [&] { return OtherCopysLog("UPDATE Objects SET Name = 'Theirs' WHERE ID = 11"); }},
        {"another copy's log that grew the file",
         [&] {
             return OtherCopysLog(
                 "UPDATE Objects SET Name = 'Theirs' WHERE ID = 11; "
                 "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                 "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
                 "SELECT i, 11, 10, 0, 'N', 'Row ' || i, '' FROM n");
         }},
        // Read into the budget's own file, the log would not fit it.
        {"a log kept aside with the file it came with",
         [&] {
             return KeptPair(
                 "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
                 "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
                 "SELECT i, 11, 10, 0, 'N', 'Row ' || i, '' FROM n",
                 "UPDATE Objects SET Name = 'Theirs' WHERE ID = 850");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kept = c.kept();
        const std::string pair = budget + "/tables.sqlite of another copy, kept aside 1";
        const std::string pairBytes = crafted::Bytes(pair);
        const TUntouched before = Before(kept);
        const std::string made = Make(kept);
        EXPECT_EQ(made, folders.UsersDataPath() + "Kept rows");
        EXPECT_EQ(crafted::RowsOf(crafted::TablesFile(made), "Objects WHERE Name = 'Theirs'"), 1);
        EXPECT_EQ(IntegrityOf(made), "ok");
        EXPECT_FALSE(fs::exists(crafted::TablesFile(made) + "-wal"));
        EXPECT_EQ(crafted::Bytes(made + "/Files/DIR14/note.txt"), "a file of the budget");
        EXPECT_EQ(fs::hard_link_count(made + "/Files/DIR14/note.txt"), 1u);
        EXPECT_EQ(TIniFile(made + "/VLBudget.ini").ReadString("VLBudget", "Name", ""), "Kept rows");
        ExpectOwnFolders(made);
        ExpectUntouched(before, "Kept rows");
        EXPECT_EQ(crafted::Bytes(pair), pairBytes);
        fs::remove_all(made);
        fs::remove(kept);
        fs::remove(pair);
    }
}

// What is no kept file, or whose rows do not make a sound budget, is refused naming why: the
// kept file, the budget and the users-data folder are as they were, no temporary folder left.
TEST_F(KeptRows, WhatDoesNotFitIsRefusedNamingWhyAndLeavesNothing) {
    const std::string grown =
        "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
        "INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
        "SELECT i, 11, 10, 0, 'N', 'Row ' || i, '' FROM n";
    const struct {
        const char* what;
        std::function<std::string()> kept;
        const char* reason;
    } cases[] = {
        {"a file that Vemly did not keep",
         [&] {
             const std::string file = budget + "/notes.sqlite";
             fs::copy_file(crafted::TablesFile(budget), file);
             return file;
         },
         "is no copy that Vemly saved, nor a log it kept aside"},
        {"a log of another file, read into this one",
         [&] { return OtherCopysLog("UPDATE Objects SET Name = 'Theirs' WHERE ID = 850", grown); },
         "was written for another tables file than this budget's"},
        {"a log that holds no whole change",
         [&] {
             const std::string kept =
                 budget + "/tables.sqlite-wal of another copy, kept aside 2026-12-13 10.00.00";
             std::ofstream(kept) << std::string(5000, 'x');
             return kept;
         },
         "The log holds no change whole."},
        {"a saved copy with a value the program never writes",
         [&] {
             return SavedCopy("UPDATE Objects SET Name = 'Fol' || char(9) || 'der' WHERE ID = 11");
         },
         "Objects, object 11, field Name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string kept = c.kept();
        const TUntouched before = Before(kept);
        try {
            Make(kept);
            ADD_FAILURE() << "made";
        } catch (const EKeptRowsRefused& refused) {
            EXPECT_NE(std::string(refused.what()).find(c.reason), std::string::npos)
                << refused.what();
        }
        ExpectUntouched(before);
        fs::remove(kept);
    }
}

// A killed making leaves its temporary folder, which the next start removes; a folder of the
// user's that merely looks alike (a link to one) stays.
TEST_F(KeptRows, WhatAKilledMakingLeftGoesAtTheNextStart) {
    const std::string left = folders.UsersDataPath() + ".kept rows 2026-12-13 10.00.00.part";
    fs::create_directories(left + "/Files");
    const std::string elsewhere = folders.Root() + "/elsewhere";
    fs::create_directories(elsewhere);
    const std::string link = folders.UsersDataPath() + ".kept rows 2026-12-14 10.00.00.part";
    fs::create_directory_symlink(elsewhere, link);
    RemoveLeftKeptRows(folders.UsersDataPath());
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_directory(elsewhere));
}

}  // namespace
