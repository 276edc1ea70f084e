// Archives whose rows name each other as the program never writes them: each is refused with
// the rule it breaks, by the dialog's check and by the journal's applier, the budget unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/BudgetDump.h"
#include "exchange/ExchangeFixture.h"
#include "exchange/SameDump.h"
#include "shell/ObjectIndex.h"

namespace fs = std::filesystem;

namespace {

using ImportReferences = ExchangeFixture;

// The set is MakeBranch's: a folder 11 holding a table 12 (rows 1 and 2), an album 13 (picture
// 1, "p.jpg"), a collection 14, a number 15 (a constant of day 44000 and an item of day 44500 of
// algorithm 1, which reads the pay and the calendar) and a pay 16 (a charge of algorithm 2,
// which reads the number, on schedule 1, and a constant charge on schedule 2). The user's budget
// holds a number 77 of its own.
TEST_F(ImportReferences, RowsNamingEachOtherAsTheProgramNeverWritesThemAreRefused) {
    MakeBranch(11, 0);
    const std::string good = Archive("good.vlexport");
    const fs::path exported = folders.Root() + "/exported";
    ASSERT_TRUE(ExportUnpacked(11, good, exported));

    const std::string target = folders.MakeBudget("Target");
    Switch(target);
    AddRow(tbl::Objects, {{fld::ID, 77},
                          {fld::IDParent, 0},
                          {fld::Type, static_cast<int>(otNumber)},
                          {fld::Expanded, "N"},
                          {fld::Name, "mine"}});
    AddRow(
        tbl::Numbers,
        {{fld::ID, 77}, {fld::DateBegin, 44000.0}, {fld::ItemType, "C"}, {fld::ConstValue, "77"}});
    const std::string before = DumpBudget(target, TDumpScope::WithoutJournal);
    ASSERT_TRUE(UnpackBranchSet(good, TProcessEvents::PaintOnly));  // the export as it is

    const std::string validSecond = "UPDATE Algorithms SET Valid = 1 WHERE ID = 2;";
    struct TCraft {
        const char* name;
        std::string sql;
        std::string detail;
        const char* file = "";  // a picture put into the album too
    } crafts[] = {
        // What the program keeps unique.
        {"two rows of a table numbered alike",
         "INSERT INTO Tables(ID, NRow, NameRow, ValueRow) VALUES (12, 2, 'x', 'y')",
         "Tables, object 12, field NRow: row number 2 is taken by another row too"},
        {"two pictures numbered alike",
         "INSERT INTO Images(ID, Number, FileName) VALUES (13, 1, 'q.jpg')",
         "Images, object 13, field Number: picture number 1 is taken by another row too", "q.jpg"},
        {"two pictures of one file",
         "INSERT INTO Images(ID, Number, FileName) VALUES (13, 2, 'p.jpg')",
         "Images, object 13, field FileName: the file p.jpg is named by another row too"},
        {"two items of a number on one day",
         "UPDATE Numbers SET DateBegin = 44500 WHERE ItemType = 'C'",
         "Numbers, object 15, field DateBegin: another item begins on the same day"},
        {"two rows of one pay",
         "INSERT INTO Pays(ID, Direction, FilterMode, FilterDateFrom, FilterDateTo) "
         "SELECT ID, 'I', FilterMode, FilterDateFrom, FilterDateTo FROM Pays",
         "Pays, object 16, field ID: the pay has a second row"},
        {"two parts of an algorithm's text numbered alike",
         "INSERT INTO AlgText(IDAlg, NPart, PartText) VALUES (1, 1, 'x')",
         "AlgText, algorithm 1, field NPart: part 1 is taken by another row too"},
        {"two data numbered alike",
         "INSERT INTO AlgExtData(IDAlg, Name, Ni, IDObject, TypeObject, ParentObject, SubSource, "
         "Param1, Param2, Param3) SELECT IDAlg, Name, Ni, IDObject, TypeObject, ParentObject, "
         "SubSource, Param1, Param2, Param3 FROM AlgExtData WHERE IDAlg = 2",
         "AlgExtData, algorithm 2, field Ni: datum 1 is taken by another row too"},
        {"two descriptions of one variable",
         "INSERT INTO AlgVarDescr(IDAlg, NVar, Descript) VALUES (1, 1, 'w')",
         "AlgVarDescr, algorithm 1, field NVar: variable 1 is described by another row too"},
        // What has one owner.
        {"a charge sharing the number item's algorithm",
         "UPDATE PayAutoCharges SET ItemType = 'A', IDAlg = 1 WHERE ItemType = 'C'",
         "Numbers, object 15, field IDAlg: algorithm 1 belongs to another item too"},
        {"two items of a number sharing an algorithm",
         "INSERT INTO Numbers(ID, DateBegin, ItemType, IDAlg) VALUES (15, 44600, 'A', 1)",
         "Numbers, object 15, field IDAlg: algorithm 1 belongs to another item too"},
        {"an algorithm whose owner is another object",
         "UPDATE Algorithms SET IDParent = 16 WHERE ID = 1",
         "Algorithms, algorithm 1, field IDParent: no item of object 16 names the algorithm"},
        {"one schedule of two charges",
         "UPDATE PayAutoCharges SET IDSchedule = 1; DELETE FROM Schedules WHERE ID = 2",
         "PayAutoCharges, object 16, field IDSchedule: schedule 1 belongs to another auto charge "
         "too"},
        // What a datum reads.
        {"a datum reading the user's number", "UPDATE AlgExtData SET IDObject = 77 WHERE IDAlg = 2",
         "AlgExtData, algorithm 2, field IDObject: 77 is no number or pay of the archive of the "
         "datum's type, nor the calendar"},
        {"a datum reading the number as a pay",
         "UPDATE AlgExtData SET TypeObject = 60 WHERE IDAlg = 2",
         "AlgExtData, algorithm 2, field IDObject: 15 is no number or pay of the archive of the "
         "datum's type, nor the calendar"},
        {"a datum reading a table", "UPDATE AlgExtData SET IDObject = 12 WHERE IDAlg = 2",
         "AlgExtData, algorithm 2, field IDObject: 12 is no number or pay of the archive of the "
         "datum's type, nor the calendar"},
        {"date functions of a folder",
         "UPDATE AlgExtData SET IDObject = 11 WHERE TypeObject = 9500",
         "AlgExtData, algorithm 1, field IDObject: 11 is no number or pay of the archive of the "
         "datum's type, nor the calendar"},
        {"a datum's parent outside the archive",
         "UPDATE AlgExtData SET ParentObject = 77 WHERE IDAlg = 2",
         "AlgExtData, algorithm 2, field ParentObject: 77 is no object of the archive"},
        // What the algorithm checker says of a text marked valid.
        {"a valid text of unbalanced parentheses",
         validSecond + "UPDATE AlgText SET PartText = '[V001()] = (1' WHERE IDAlg = 2",
         "Algorithms, algorithm 2, field Valid: the text is marked valid, and the algorithm "
         "check refuses it (line 1, error 140)"},
        {"a valid text reading a datum it has not",
         validSecond + "UPDATE AlgText SET PartText = '[V001()] = [I002()]' WHERE IDAlg = 2",
         "Algorithms, algorithm 2, field Valid: the text is marked valid, and the algorithm "
         "check refuses it (line 1, error 500)"},
    };
    int n = 0;
    for (const TCraft& craft : crafts) {
        SCOPED_TRACE(craft.name);
        const std::string archive = Archive("craft" + std::to_string(++n) + ".vlexport");
        Repack(
            exported, folders.Root() + "/craft" + std::to_string(n),
            [&craft](const fs::path& set) {
                Sql(set / kTablesFileName, craft.sql);
                if (*craft.file) WriteFile(set / "Images/IMG13" / craft.file, "picture");
            },
            archive);
        const TArchiveCheck check = UnpackBranchSet(archive, TProcessEvents::PaintOnly);
        EXPECT_EQ(check.Problem, TArchiveProblem::BadValue);
        EXPECT_EQ(check.Detail, craft.detail);
        EXPECT_TRUE(fs::is_empty(folders.TempPath()));
        // The journal's applier checks it again and refuses it too.
        EXPECT_EQ(Import(archive), kFatalImportArchive);
        EXPECT_EQ(shell.fatalTexts, std::vector<std::string>{FatalErrorText(kFatalImportArchive)});
        shell.fatalTexts.clear();
        shell.state.FatalClose = false;
        ExpectSameDump(DumpBudget(target, TDumpScope::WithoutJournal), before);
        EXPECT_TRUE(fs::is_empty(folders.TempPath()));
    }
}

}  // namespace
