// One gate at every door: a set crafted to break each rule is refused with the same reason by the
// import, the recovery of a backup and the opening of a budget folder, the budget it would have
// reached byte-identical; the program's own budget and a tree exactly at the depth bound pass
// every door.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "algorithms/Uq519algorithm01.h"
#include "common/BudgetDump.h"
#include "common/CraftedTables.h"
#include "common/ScopedHome.h"
#include "exchange/ExchangeFixture.h"
#include "exchange/RestartRequests.h"
#include "exchange/SameDump.h"
#include "shell/BudgetList.h"
#include "store/FieldRules.h"
#include "store/ObjectTree.h"
#include "store/SetGate.h"

namespace fs = std::filesystem;

// A verdict as a failed expectation shows it.
void PrintTo(const TSetVerdict& verdict, std::ostream* out) {
    *out << "fault " << static_cast<int>(verdict.Fault) << ": " << verdict.Detail;
}

namespace {

// The doors a crafted set is tried at.
enum TDoor : int { kImport = 1, kRecovery = 2, kOpening = 4, kEveryDoor = 7 };

// Folders 11 ... (under `first`'s parent) in a chain, `levels` of them below the object `parent`,
// as rows of the set's tables file.
std::string Chain(int first, int parent, int levels) {
    return "WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n + 1 < " +
           std::to_string(levels) +
           ") INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) SELECT " +
           std::to_string(first) + " + n, CASE n WHEN 0 THEN " + std::to_string(parent) + " ELSE " +
           std::to_string(first) +
           " + n - 1 END, 10, 80, 'N', 'Level ' || n, '' "
           "FROM c";
}

class GateDoors : public ExchangeFixture {
protected:
    GateDoors() {
        MakeBranch(11, 0);
        target = folders.MakeBudget("Target");
    }

    // The seals of the budgets this program left, so that the next opening judges every row.
    void ForgetSeals() const { fs::remove_all(folders.UsersDataPath() + "Seals"); }

    // A copy of the open budget (its rows written into its tables file first) with the craft's
    // statements run on it.
    std::string CraftedBudget(const std::string& name, const std::string& sql) {
        dm.FlushAndCloseTables();
        CheckpointTables(budget);
        const std::string copy = folders.Root() + "/" + name;
        fs::remove_all(copy);
        fs::copy(budget, copy, fs::copy_options::recursive);
        if (!sql.empty()) crafted::Run(copy, sql);
        dm.OpenTables();
        return copy;
    }

    // The import door: the branch 11 exported, crafted and packed again, then checked by the
    // dialog's check and by the journal's applier into the target budget. The refusal's
    // detail, or "" when both took it.
    std::string AtTheImport(const std::string& sql) {
        const fs::path exported = folders.Root() + "/exported";
        if (!fs::exists(exported)) {
            EXPECT_TRUE(ExportUnpacked(11, Archive("branch.vlexport"), exported));
        }
        const std::string archive = Archive("crafted.vlexport");
        fs::remove_all(folders.Root() + "/crafted-set");
        Repack(
            exported, folders.Root() + "/crafted-set",
            [&sql](const fs::path& set) {
                if (!sql.empty()) Sql(set / kTablesFileName, sql);
            },
            archive);
        Switch(target);
        const std::string before = DumpBudget(target, TDumpScope::WithoutJournal);
        const TArchiveCheck check = UnpackBranchSet(archive, TProcessEvents::PaintOnly);
        const int imported = Import(archive);
        if (check) {
            EXPECT_GT(imported, 0);
            Switch(budget);
            return "";
        }
        EXPECT_EQ(imported, kFatalImportArchive);
        shell.fatalTexts.clear();
        shell.state.FatalClose = false;
        ExpectSameDump(DumpBudget(target, TDumpScope::WithoutJournal), before);
        EXPECT_TRUE(fs::is_empty(folders.TempPath()));
        Switch(budget);
        return check.Detail;
    }

    // The recovery door: the crafted copy of the budget backed up, and the target budget
    // recovered from that backup. The failure, or none.
    TRequestResult AtTheRecovery(const std::string& sql, std::string& archive) {
        const std::string copy = CraftedBudget("crafted-backup", sql);
        archive = Archive("crafted.vlbackup");
        fs::remove(archive);
        EXPECT_EQ(BackupBudget(copy, archive), std::nullopt);
        const std::string before = DumpBudget(target);
        const TRequestResult failure = RecoverBudget(target, archive, "crafted");
        if (failure) {
            ExpectSameDump(DumpBudget(target), before);
            EXPECT_FALSE(fs::exists(target + ".recovery"));
        }
        return failure;
    }

    // The opening door: the crafted copy opened as a budget folder. The refusal, or none when it
    // opened (the open budget's tables are then back on the budget).
    std::optional<TSetVerdict> AtTheOpening(const std::string& sql) {
        return Opening(CraftedBudget("crafted-folder", sql));
    }
    // The folder opened as a budget folder: the refusal, naming the folder and leaving it as it
    // was, or none when it opened (the open budget's tables are then back on the budget).
    std::optional<TSetVerdict> Opening(const std::string& folder) {
        const std::string before = DumpBudget(folder);
        try {
            dm.OpenBudget(folder);
        } catch (const EBudgetRefused& refused) {
            EXPECT_NE(std::string(refused.what()).find(folder), std::string::npos);
            ExpectSameDump(DumpBudget(folder), before);
            return refused.Verdict();
        }
        Switch(budget);
        return std::nullopt;
    }

    std::string target;
    ScopedHome home{folders.Root()};
};

// Each rule broken by a crafted set, at every door that can meet it: the same reason, worded for
// an archive at the import and for a budget where a whole budget is judged.
TEST_F(GateDoors, EachRuleIsKeptAtEveryDoor) {
    const TDateTime last = EncodeDate(9999, 12, 31);
    const struct {
        const char* what;
        std::string sql;
        TSetFault fault;
        std::string detail;  // "%set": "the archive" or "the budget"
        int doors = kEveryDoor;
    } crafts[] = {
        // Each value by its field's rule.
        {"a tab in a name", "UPDATE Objects SET Name = 'Ta' || char(9) || 'ble' WHERE ID = 12",
         TSetFault::BadValue, "Objects, object 12, field Name"},
        {"an event on 31.12.9999",
         "UPDATE PayHistory SET DateEvent = " + std::to_string(static_cast<int>(last)) +
             " WHERE TypeEvent = 'PY'",
         TSetFault::BadValue, "PayHistory, object 16, field DateEvent"},
        // Pairs of rows.
        {"rows of a table in an album", "UPDATE Tables SET ID = 13", TSetFault::ForeignRows,
         "Tables"},
        {"two rows with one row number", "UPDATE Tables SET NRow = 1", TSetFault::BadValue,
         "Tables, object 12, field NRow: row number 1 is taken by another row too"},
        {"a valid-marked algorithm text \"(((\"",
         "UPDATE Algorithms SET Valid = 1 WHERE ID = 2; UPDATE AlgText SET PartText = '(((' "
         "WHERE IDAlg = 2",
         TSetFault::BadValue,
         "Algorithms, algorithm 2, field Valid: the text is marked valid, and the algorithm "
         "check refuses it (line 1, error 170)"},
        // The tree.
        {"an object its own parent", "UPDATE Objects SET IDParent = 11 WHERE ID = 11",
         TSetFault::BadTree, "ID 11"},
        {"two folders each the other's parent",
         "UPDATE Objects SET IDParent = 17 WHERE ID = 11; INSERT INTO Objects (ID, IDParent, "
         "Type, Image, Expanded, Name, Descript) VALUES (17, 11, 10, 80, 'N', 'Loop', '')",
         TSetFault::BadTree, "ID 11"},
        {"an object below a table", "UPDATE Objects SET IDParent = 12 WHERE ID = 13",
         TSetFault::BadTree, "ID 12"},
        {"one level past the depth bound", Chain(100, 11, kMaxTreeDepth), TSetFault::BadTree,
         "ID " + std::to_string(100 + kMaxTreeDepth - 1) + ", " +
             std::to_string(kMaxTreeDepth + 1) + " levels below the root, more than " +
             std::to_string(kMaxTreeDepth)},
        // What the algorithms' data read.
        {"a number's algorithm reading the number",
         "UPDATE AlgExtData SET TypeObject = 50, IDObject = 15, SubSource = 0 WHERE IDAlg = 1",
         TSetFault::BadValue,
         "AlgExtData, algorithm 1, field IDObject: the algorithm of number 15 reads the number "
         "itself"},
        {"a datum typed as a number reading nothing",
         "UPDATE AlgExtData SET IDObject = -1 WHERE IDAlg = 2", TSetFault::BadValue,
         "AlgExtData, algorithm 2, field IDObject: -1 is no number or pay of %set of the datum's "
         "type, nor the calendar"},
        // The keys the program's steps find rows by.
        {"two manual events under one key",
         "UPDATE PayHistory SET NManOper = 1 WHERE TypeEvent = 'PY'; INSERT INTO PayHistory (ID, "
         "DateEvent, TypeEvent, Counter, IDCharge, PrtyCharge, NManOper, Charge, ForPayment, "
         "Payment, CurBalance, Descript) SELECT ID, DateEvent, 'CN', '7', 0, 0, 1, '', '', '', "
         "'', '' FROM PayHistory WHERE TypeEvent = 'PY'",
         TSetFault::BadValue,
         "PayHistory, object 16, field NManOper: another manual event of the pay is number 1 on "
         "2023-03-17 too"},
        {"two journal rows of one number",
         "INSERT INTO jTrans (NTrans, Act, Status, IDObject, Type, NameObject) VALUES (1, 'REN', "
         "'APPLY', 12, 20, 'Table'), (1, 'REN', 'APPLY', 12, 20, 'Table')",
         TSetFault::BadValue,
         "jTrans, transaction 1, field NTrans: the transaction has a second row",
         kRecovery | kOpening},
        // A whole budget's own.
        {"the calendar's object missing", "DELETE FROM Objects WHERE ID = 9", TSetFault::BadTree,
         "ID 9, the budget's own, missing", kRecovery | kOpening},
        {"the journal's object made a folder", "UPDATE Objects SET Type = 10 WHERE ID = 10",
         TSetFault::BadTree, "ID 10, type 10", kRecovery | kOpening},
        {"file work outside the budget's folders",
         "INSERT INTO jTrAfterCommit (N, Path, Source) VALUES (1, 'Files/../../x', '')",
         TSetFault::BadValue,
         "jTrAfterCommit, row 1, field Path: Files/../../x is no file or folder of the budget's "
         "albums, collections or journal",
         kRecovery | kOpening},
    };
    for (const auto& craft : crafts) {
        SCOPED_TRACE(craft.what);
        const auto worded = [&craft](const char* set) {
            std::string detail = craft.detail;
            if (const std::size_t at = detail.find("%set"); at != std::string::npos)
                detail.replace(at, 4, set);
            return detail;
        };
        if (craft.doors & kImport) {
            EXPECT_EQ(AtTheImport(craft.sql), worded("the archive"));
        }
        if (craft.doors & kRecovery) {
            std::string archive;
            const TRequestResult failure = AtTheRecovery(craft.sql, archive);
            ASSERT_TRUE(failure);
            const TArchiveProblem problem =
                craft.fault == TSetFault::BadTree       ? TArchiveProblem::BadTree
                : craft.fault == TSetFault::ForeignRows ? TArchiveProblem::ForeignRows
                                                        : TArchiveProblem::BadValue;
            EXPECT_EQ(failure->Key, ArchiveProblemText(problem).Key);
            EXPECT_EQ(failure->Detail, archive + "\n" + worded("the budget"));
        }
        if (craft.doors & kOpening) {
            const std::optional<TSetVerdict> refused = AtTheOpening(craft.sql);
            ASSERT_TRUE(refused);
            EXPECT_EQ(*refused, (TSetVerdict{craft.fault, worded("the budget")}));
        }
    }
}

// Numbers whose algorithms read each other in a ring of two and of three: the import refuses the
// branch naming them, the export's own check refuses to pack it, while a budget and a backup
// made before the dialogs refused a ring open and recover; the recalculation of the recovered
// budget then ends at the limit of calculations, shows the errors and stops the budget.
TEST_F(GateDoors, ARingOfNumbersIsRefusedByTheImportAndNamedByARecalculation) {
    // Number 15 reads pay 16 and the calendar from 44500 on; Echo (17) reads 15 and Third (18)
    // reads Echo, each from 44600 on, where 15's algorithm item holds.
    const auto number = [this](int id, const char* name, int reads) {
        AddRow("Objects.db", {{"ID", id},
                              {"IDParent", 11},
                              {"Type", int(otNumber)},
                              {"Expanded", "N"},
                              {"Name", name},
                              {"Descript", ""}});
        AddRow("Numbers.db", {{"ID", id},
                              {"DateBegin", 44600.0},
                              {"ItemType", "A"},
                              {"IDAlg", SaveAlgorithmReading(id, {{reads, int(otNumber)}})}});
    };
    number(17, "Echo", 15);
    number(18, "Third", 17);
    const struct {
        const char* what;
        int reads;  // what number 15's algorithm is made to read
        std::string ring;
    } rings[] = {
        {"two", 17, "15 \"Number\" → 17 \"Echo\" → 15 \"Number\""},
        {"three", 18, "15 \"Number\" → 18 \"Third\" → 17 \"Echo\" → 15 \"Number\""},
    };
    AddBudgetRow(target);
    // The error window as the main window's: shown, then the budget stopped.
    const auto windows = std::make_shared<int>(0);
    const std::shared_ptr<void> restore(
        nullptr, [previous = SetGlobalErrorsWindow([this, windows] {
                      ++*windows;
                      shell.StopBudget();
                  })](void*) mutable { SetGlobalErrorsWindow(std::move(previous)); });
    for (const auto& ring : rings) {
        SCOPED_TRACE(ring.what);
        const std::string sql =
            "UPDATE AlgExtData SET TypeObject = 50, IDObject = " + std::to_string(ring.reads) +
            ", SubSource = 0 WHERE IDAlg = 1";
        EXPECT_EQ(AtTheImport(sql),
                  "AlgExtData, field IDObject: the algorithms of these numbers read each other in "
                  "a ring: " +
                      ring.ring);
        EXPECT_EQ(AtTheOpening(sql), std::nullopt);
        std::string archive;
        EXPECT_EQ(AtTheRecovery(sql, archive), std::nullopt);
        fs::remove(target + ".recovery-checked");  // the next recovery is another request's

        // The export of the branch holding the ring is refused by its own check.
        Switch(target);
        ASSERT_EQ(BuildBranchSet(11), TBranchSet::Built);
        const TArchiveCheck check = CheckBuiltBranchSet();
        EXPECT_EQ(check.Problem, TArchiveProblem::BadValue);
        EXPECT_NE(check.Detail.find(ring.ring), std::string::npos) << check.Detail;
        ShellServices().ClearTempFolder();

        // The recovered budget's recalculation: pay 16's charge reads number 15.
        shell.index.Build(dm.TableBudgets, shell.state);
        ResetGlobalErrors();
        *windows = 0;
        shell.stopRequests = 0;
        const bool stop = false;
        RebuildCalendarEntries(45000, 45040);
        EXPECT_FALSE(RecalculateBudget(stop, nullptr, nullptr, 45000, 45040));
        EXPECT_EQ(*windows, 1);
        EXPECT_EQ(shell.stopRequests, 1);
        // The ring ends at the action's limit of calculations (each datum read after it fails
        // at once too), and every calculation around it fails, the outermost last.
        const TErrorList01& errors = ErrWatch().Errors;
        ASSERT_GT(errors.size(), static_cast<size_t>(kMaxCalculations));
        EXPECT_EQ(errors.front().ErrCode, kErrTooManyCalculations);
        EXPECT_EQ(errors.back().ErrCode, kErrDatumNotObtained);
        EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                                [](const Error01& error) {
                                    return error.ErrCode == kErrDatumNotObtained;
                                }),
                  kMaxCalculations);
        ResetGlobalErrors();
        Switch(budget);
    }
}

// A whole budget lacking an entry of the empty budget (an archive packed of such a folder by
// another archiver) is refused by the recovery before anything is moved, and by the opening, the
// budget as it was; the program's backup of a folder lacking a file of the empty budget is not
// made, naming the entry, where it was once reported made and its recovery refused, and a folder
// it lacks is packed empty. The backup no longer leaves a folder out: a link in its place is
// named and the folder packed empty, so that the backup recovers to a complete budget with no
// byte from where the link led. The program's own backup of a used
// budget passes (OwnBudgetRoundTrip).
TEST_F(GateDoors, AWholeBudgetLackingAnEntryOfTheEmptyBudgetIsRefusedAtEveryDoor) {
    const struct {
        const char* entry;
        const char* recoveryKey;  // a budget without its tables holds no budget data
        bool packedEmpty;         // a folder: the backup packs it empty
    } entries[] = {
        {"Files", "ArcNotWhole", true},
        {"Images", "ArcNotWhole", true},
        {"VLBudget.ini", "ArcNotWhole", false},
        {"tables.sqlite", "ArcNoTables", false},
    };
    const std::string archive = Archive("lacking.vlbackup");
    for (const auto& lacking : entries) {
        SCOPED_TRACE(lacking.entry);
        const std::string copy = CraftedBudget("lacking", "");
        fs::remove_all(fs::path(copy) / lacking.entry);
        fs::remove(archive);
        const TRequestResult backup = BackupBudget(copy, archive);
        if (lacking.packedEmpty) {
            EXPECT_EQ(backup, std::nullopt);
        } else {
            ASSERT_TRUE(backup);
            EXPECT_EQ(backup->Key, "BackupFailed");
            EXPECT_NE(
                backup->Detail.find(copy + "/" + lacking.entry + ": no file or folder of its own"),
                std::string::npos)
                << backup->Detail;
            EXPECT_FALSE(fs::exists(archive));
        }
        fs::remove(archive);
        WriteTar(archive, EntriesOf(copy));
        const std::string before = DumpBudget(target);
        const TRequestResult failure = RecoverBudget(target, archive, "lacking");
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->Key, lacking.recoveryKey);
        if (failure->Key == "ArcNotWhole") {
            EXPECT_EQ(failure->Detail, archive + "\n" + lacking.entry);
        }
        ExpectSameDump(DumpBudget(target), before);
        EXPECT_FALSE(fs::exists(target + ".recovery"));

        if (std::string(lacking.entry) == "tables.sqlite") continue;
        ForgetSeals();
        const std::string unopened = DumpBudget(copy);
        try {
            dm.OpenBudget(copy);
            ADD_FAILURE() << "opened";
            Switch(budget);
        } catch (const EBudgetRefused& refused) {
            EXPECT_EQ(refused.Verdict(), (TSetVerdict{TSetFault::NotWhole, lacking.entry}));
            EXPECT_NE(std::string(refused.what()).find("Its folder lacks what every budget holds"),
                      std::string::npos)
                << refused.what();
            ExpectSameDump(DumpBudget(copy), unopened);
        }
    }

    const fs::path outside = folders.Root() + "/outside";
    WriteFile(outside / "DIR14" / "secret.txt", "outside bytes");
    WriteFile(outside / "IMG13" / "secret.jpg", "outside bytes");
    for (const char* linked : {"Files", "Images"}) {
        SCOPED_TRACE(linked);
        const std::string copy = CraftedBudget("linked", "");
        fs::remove_all(fs::path(copy) / linked);
        fs::create_directory_symlink(outside, fs::path(copy) / linked);
        fs::remove(archive);
        TLeftOut leftOut;
        ASSERT_EQ(BackupBudget(copy, archive, &leftOut), std::nullopt);
        EXPECT_EQ(leftOut, TLeftOut{copy + "/" + linked});
        fs::remove(target + ".recovery-checked");  // each recovery another request's
        ASSERT_EQ(RecoverBudget(target, archive, linked), std::nullopt);
        EXPECT_EQ(IsBudgetComplete(folders.DataPath(), target), 1);
        EXPECT_TRUE(fs::is_empty(fs::path(target) / linked));
        EXPECT_FALSE(fs::is_symlink(fs::path(target) / linked));
    }
}

// A budget whose VLBudget.ini is a link to a file outside its folder (as a dotfile manager or a
// sync tool leaves it) read its name from there and was backed up without it, reported made,
// and every such backup was refused by its recovery. Now the opening refuses it as it refuses a
// linked tables file, the folder as it was, and its backup is not made, naming the link; a link
// to the budget's own file inside its folder is backed up as that file and recovers.
TEST_F(GateDoors, ALinkedBudgetDescriptionIsRefusedAtTheOpeningAndNeverBackedUp) {
    const std::string outside = folders.Root() + "/dotfiles/VLBudget.ini";
    const std::string archive = Archive("linked.vlbackup");
    const std::string copy = CraftedBudget("linked-ini", "");
    const fs::path ini = fs::path(copy) / "VLBudget.ini";
    WriteFile(outside, ReadBytes(ini));
    fs::remove(ini);
    fs::create_symlink(outside, ini);
    ForgetSeals();
    EXPECT_EQ(Opening(copy), (TSetVerdict{TSetFault::Outside,
                                          "VLBudget.ini: a symbolic link, no file of the budget's "
                                          "own"}));
    EXPECT_TRUE(fs::is_symlink(ini));

    TLeftOut leftOut;
    const TRequestResult backup = BackupBudget(copy, archive, &leftOut);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->Key, "BackupFailed");
    EXPECT_NE(backup->Detail.find(ini.string() + ": no file or folder of its own"),
              std::string::npos)
        << backup->Detail;
    EXPECT_EQ(leftOut, TLeftOut{});
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_FALSE(fs::exists(PartialArchiveName(archive)));
    EXPECT_FALSE(fs::exists(copy + kPackingFolderExtension));

    // A link to the budget's own file is packed as that file, and the backup recovers.
    fs::rename(outside, fs::path(copy) / "Files" / "description.ini");
    fs::remove(ini);
    fs::create_symlink("Files/description.ini", ini);
    ASSERT_EQ(BackupBudget(copy, archive), std::nullopt);
    ASSERT_EQ(RecoverBudget(target, archive, "linked-ini"), std::nullopt);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fs::path(target) / "VLBudget.ini")));
    ForgetSeals();
    EXPECT_EQ(Opening(target), std::nullopt);
}

// A budget whose tree reaches exactly the depth bound is exported: the export's own check takes
// the set it built.
TEST_F(GateDoors, TheExportOfATreeAtTheBoundPassesItsCheck) {
    dm.FlushAndCloseTables();
    crafted::Run(budget, Chain(100, 11, kMaxTreeDepth - 1));
    Switch(budget);  // judged whole, another connection having written it
    ASSERT_EQ(BuildBranchSet(11), TBranchSet::Built);
    const TArchiveCheck check = CheckBuiltBranchSet();
    EXPECT_TRUE(check) << check.Detail;
    ShellServices().ClearTempFolder();
}

// What stays right: a tree exactly at the depth bound passes every door (exported, imported under
// the root, backed up and recovered, opened and judged whole), and no level more does; an import
// under a folder refuses the branch that its folder's depth lifts past the bound.
TEST_F(GateDoors, ATreeExactlyAtTheBoundPassesEveryDoor) {
    // Folder 11 at depth 1 and the chain below it: the deepest folder at the bound.
    const std::string atTheBound = Chain(100, 11, kMaxTreeDepth - 1);
    EXPECT_EQ(AtTheImport(atTheBound), "");
    std::string archive;
    EXPECT_EQ(AtTheRecovery(atTheBound, archive), std::nullopt);
    ForgetSeals();
    dm.OpenBudget(target);  // the recovered budget, judged whole
    Switch(budget);
    EXPECT_EQ(AtTheOpening(atTheBound), std::nullopt);

    // The imported branch lies under the target's root; under its own folder 11 (depth 1) the
    // same branch would reach one level past the bound.
    const std::string crafted = Archive("crafted.vlexport");
    Switch(target);
    const std::string before = DumpBudget(target, TDumpScope::WithoutJournal);
    EXPECT_EQ(TObjectTree::OfOpenBudget().Depth(11), 1);
    const TArchiveCheck under = UnpackBranchSet(crafted, TProcessEvents::PaintOnly, kNoStop, 0, 11);
    EXPECT_EQ(under.Problem, TArchiveProblem::BadTree);
    EXPECT_EQ(under.Detail, "ID " + std::to_string(100 + kMaxTreeDepth - 2) + ", " +
                                std::to_string(kMaxTreeDepth + 1) +
                                " levels below the root, more than " +
                                std::to_string(kMaxTreeDepth));
    EXPECT_EQ(Import(crafted, 11, otFolder), kFatalImportArchive);
    shell.fatalTexts.clear();
    shell.state.FatalClose = false;
    ExpectSameDump(DumpBudget(target, TDumpScope::WithoutJournal), before);
}

}  // namespace
