// The generated empty budget and users-data tables: every table with the columns, kinds,
// indexes and row orders that the program relies on.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <set>
#include <tuple>

#include "common/TestFolders.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include "tools/TableSchema.h"

namespace fs = std::filesystem;

namespace {

// "Name:kind" for every column after the record counter.
std::vector<std::string> Columns(TTable& table) {
    std::vector<std::string> columns;
    // Starts at 1 because field 0 is the record counter "N", checked separately in the column
    // test, so each expected list below begins with the first real column.
    for (int i = 1; i < table.FieldCount(); ++i)
        columns.push_back(table.Fields(i).FieldName() + ":" + KindName(table.Fields(i).Kind()));
    return columns;
}

// Sets the folder, table file and index name before Open(), so the table opens on that index;
// every Walk over it then follows the index's order.
void Open(TTable& table, const std::string& folder, const std::string& file,
          const std::string& index) {
    table.SetDatabaseName(folder);
    table.SetTableName(file);
    table.SetIndexName(index);
    table.Open();
}

// Appends rows given as values of the named fields.
void AddRows(TTable& table, const std::vector<std::string>& fields,
             const std::vector<std::vector<TFieldValue>>& rows) {
    for (const auto& row : rows) {
        // Each row's values match the field names by position, so every row needs at least as many
        // values as there are names; fields not named keep whatever the new record starts with.
        // Post() stores the row before the next Append().
        table.Append();
        for (std::size_t i = 0; i < fields.size(); ++i)
            table.FieldByName(fields[i]).SetValue(row[i]);
        table.Post();
    }
}

// The values of one field over the view, in view order.
std::vector<TFieldValue> Walk(TTable& table, const std::string& field) {
    std::vector<TFieldValue> values;
    // Goes from First() to Eof(), so it always starts at the top of the view; calling it twice on
    // one table reads the same order twice.
    for (table.First(); !table.Eof(); table.Next())
        values.push_back(table.FieldByName(field).Value());
    return values;
}

}  // namespace

// The schema by which the program judges every budget's tables is exactly the one of the empty
// budget the build ships, entry for entry and letter for letter: a budget copied from the shipped
// EmptyBases opens, and what differs from it is refused.
TEST(EmptyBases, IsMadeOfTheSchemaThatTheProgramJudgesBudgetsBy) {
    sqlite3* raw = nullptr;
    // The "file:" form is read as a URI only because SQLITE_OPEN_URI is passed below; immutable=1
    // tells SQLite the file cannot change, so it opens read-only without locking it.
    const std::string uri =
        "file:" + TestFolders::GeneratedEmptyBases() + "/" + kTablesFileName + "?immutable=1";
    ASSERT_EQ(sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr),
              SQLITE_OK);
    // Closes the connection on every exit from here, including a failed EXPECT followed by the end
    // of the test.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    // Turns a schema into a set of (type, name, table, SQL) tuples, so the comparison ignores
    // entry order and counts duplicate entries once, while any difference in a single letter of
    // the SQL still fails.
    const auto entries = [](const std::vector<TSchemaEntry>& schema) {
        std::set<std::tuple<std::string, std::string, std::string, std::string>> set;
        for (const TSchemaEntry& entry : schema)
            set.emplace(entry.Type, entry.Name, entry.TableName, entry.Sql);
        return set;
    };
    EXPECT_EQ(entries(BudgetSchema()), entries(ReadSchema(raw, uri)));
    // Two empty schemas would also compare equal; requiring more than 17 entries keeps the
    // equality above from passing on an empty or missing schema.
    EXPECT_GT(BudgetSchema().size(), 17u);
}

TEST(EmptyBases, HoldsTheTablesFileTheBudgetIniAndTheTwoFoldersOnly) {
    std::set<std::string> entries;
    for (const auto& entry : fs::directory_iterator(TestFolders::GeneratedEmptyBases()))
        entries.insert(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    EXPECT_EQ(entries,
              (std::set<std::string>{"Files/", "Images/", "VLBudget.ini", "tables.sqlite"}));
    // Only Images is required to be empty; the contents of Files are not checked here.
    EXPECT_TRUE(fs::is_empty(TestFolders::GeneratedEmptyBases() + "/Images"));
}

TEST(EmptyBases, EveryTableHasTheColumnsAndTheIndexThatTheProgramUses) {
    TestFolders folders;
    const std::string budget = folders.MakeBudget();
    // Each entry gives a table file, the index it is opened on, and its columns after the counter
    // as "Name:kind" in field order; jTrans.DB is the only one opened on an index other than
    // Index01.
    const struct {
        const char* file;
        const char* index;
        std::vector<std::string> columns;
    } tables[] = {
        {"Objects.DB",
         "Index01",
         {"ID:integer", "IDParent:integer", "Type:integer", "Image:integer", "Expanded:text",
          "Name:text", "Descript:text"}},
        {"Tables.db", "Index01", {"ID:integer", "NRow:integer", "NameRow:text", "ValueRow:text"}},
        {"Images.db",
         "Index01",
         {"ID:integer", "Number:integer", "FileName:text", "Descript:text", "Current:text"}},
        {"Numbers.db",
         "Index01",
         {"ID:integer", "DateBegin:date", "ItemType:text", "ConstValue:text", "IDAlg:integer",
          "Descript:text"}},
        {"Algorithms.db",
         "Index01",
         {"ID:integer", "Valid:integer", "IDParent:integer", "Name:text", "Descript:text",
          "VarOfResult:integer"}},
        {"AlgExtData.db",
         "Index01",
         {"IDAlg:integer", "Name:text", "Ni:integer", "IDObject:integer", "TypeObject:integer",
          "ParentObject:integer", "SubSource:integer", "Param1:text", "Param2:text",
          "Param3:text"}},
        {"AlgVarDescr.db", "Index01", {"IDAlg:integer", "NVar:integer", "Descript:text"}},
        {"AlgText.db", "Index01", {"IDAlg:integer", "NPart:integer", "PartText:text"}},
        {"Pays.DB",
         "Index01",
         {"ID:integer", "Direction:text", "FilterMode:text", "FilterDateFrom:date",
          "FilterDateTo:date"}},
        {"PayHistory.DB",
         "Index01",
         {"ID:integer", "DateEvent:date", "TypeEvent:text", "Counter:text", "IDCharge:integer",
          "PrtyCharge:integer", "NManOper:integer", "Charge:text", "ForPayment:text",
          "Payment:text", "CurBalance:text", "Descript:text"}},
        {"PayAutoCharges.DB",
         "Index01",
         {"ID:integer", "Name:text", "Descript:text", "DateBegin:date", "RestrictTime:text",
          "DateEnd:date", "Activity:text", "ItemType:text", "ConstValue:text", "IDAlg:integer",
          "IDSchedule:integer"}},
        {"Schedules.db",
         "Index01",
         {"ID:integer", "Periodicity:text", "UnitaryDate:date", "MonthesDays:text", "WeekDays:text",
          "Priority:integer"}},
        {"Calendar.db",
         "Index01",
         {"Date:date", "Deleting:integer", "Priority:integer", "IDObject:integer",
          "IDSchedule:integer", "NameCharge:text", "StrSchedule:text"}},
        {"jTrans.DB",
         "Index_NTrans",
         {"NTrans:integer", "Act:text", "Status:text", "Date:date", "Time:time", "IDObject:integer",
          "Type:integer", "NameObject:text"}},
        {"jTrInteger.DB", "Index01", {"NTrans:integer", "NPart:integer", "Value:integer"}},
        {"jTrText.DB", "Index01", {"NTrans:integer", "NPart:integer", "Value:text"}},
        {"jTrDate.DB", "Index01", {"NTrans:integer", "NPart:integer", "Value:date"}},
    };
    for (const auto& t : tables) {
        // Tags any failure inside the loop with the table file, since all seventeen tables share
        // the same assertions.
        SCOPED_TRACE(t.file);
        TTable table;
        Open(table, budget, t.file, t.index);
        EXPECT_EQ(Columns(table), t.columns);
        EXPECT_EQ(table.Fields(0).FieldName(), "N");  // the record counter comes first
        // Objects.DB is the only budget table expected to ship with rows: the two nodes listed in
        // the next test.
        EXPECT_EQ(table.RecordCount(), std::string(t.file) == "Objects.DB" ? 2 : 0);
    }

    // Budgets.db and Settings.db live in the users-data folder, not in the budget folder.
    const std::string users = folders.UsersDataPath();
    TTable budgets;
    Open(budgets, users, "Budgets.db", "Index01");
    EXPECT_EQ(Columns(budgets),
              (std::vector<std::string>{"ID:integer", "Name:text", "Descript:text", "Path:text",
                                        "State:integer", "Image:integer", "Expanded:text",
                                        "Work:integer"}));
    EXPECT_EQ(budgets.RecordCount(), 0);
    TTable settings;
    // Settings is opened with an empty index name. Its field 0 is not checked to be "N", but
    // Columns() still skips it.
    Open(settings, users, "Settings.db", "");
    EXPECT_EQ(Columns(settings), (std::vector<std::string>{"PName:text", "ValueInt:integer",
                                                           "ValueStr:text", "ValueDate:date"}));
    EXPECT_EQ(settings.RecordCount(), 0);
}

TEST(EmptyBases, ObjectsHoldsTheCalendarAndTheJournalNodesOnly) {
    TestFolders folders;
    TTable objects;
    Open(objects, folders.MakeBudget(), "Objects.db", "Index01");
    std::vector<std::vector<TFieldValue>> rows;
    for (objects.First(); !objects.Eof(); objects.Next())
        rows.push_back({objects.FieldByName("ID").Value(), objects.FieldByName("IDParent").Value(),
                        objects.FieldByName("Type").Value(),
                        objects.FieldByName("Expanded").Value()});
    // Both nodes are roots (IDParent 0) and collapsed ("N"), and they come back in ID order: 9
    // with type 9500, then 10 with type 10000.
    EXPECT_EQ(rows,
              (std::vector<std::vector<TFieldValue>>{{9, 0, 9500, "N"}, {10, 0, 10000, "N"}}));
}

TEST(EmptyBases, IndexesGiveTheOrdersThatTheComputationsRelyOn) {
    TestFolders folders;
    const std::string budget = folders.MakeBudget();
    {
        // A pay's rows by day; on a day the manual events by number, then the automatic charges
        // by priority; then the next pay.
        TTable history;
        Open(history, budget, "PayHistory.db", "Index01");
        // Trace: pay 5 sorts before pay 7 even though its day 45009 is later, so the pay decides
        // first. Within pay 7, day 45000 comes before day 45001. On 45001 the rows with PrtyCharge
        // 0 come by NManOper (1, 2), then the charges by PrtyCharge (1, 3), whatever order they
        // were appended in.
        AddRows(history, {"ID", "DateEvent", "PrtyCharge", "NManOper", "Descript"},
                {{7, 45001.0, 3, 0, "auto 3"},
                 {5, 45009.0, 0, 1, "other pay"},
                 {7, 45001.0, 0, 2, "manual 2"},
                 {7, 45000.0, 9, 0, "day before"},
                 {7, 45001.0, 1, 0, "auto 1"},
                 {7, 45001.0, 0, 1, "manual 1"}});
        EXPECT_EQ(Walk(history, "Descript"),
                  (std::vector<TFieldValue>{"other pay", "day before", "manual 1", "manual 2",
                                            "auto 1", "auto 3"}));
    }
    {
        // The calendar by day; manual entries (negative priority) before automatic ones.
        TTable calendar;
        Open(calendar, budget, "Calendar.db", "Index01");
        // The day decides first, so "later" on 45002 comes last despite having the lowest
        // priority, -8999. On 45001 the priorities run -8999, -8998, 5.
        AddRows(calendar, {"Date", "Priority", "NameCharge"},
                {{45002.0, -8999, "later"},
                 {45001.0, 5, "auto"},
                 {45001.0, -8998, "manual 2"},
                 {45001.0, -8999, "manual 1"}});
        EXPECT_EQ(Walk(calendar, "NameCharge"),
                  (std::vector<TFieldValue>{"manual 1", "manual 2", "auto", "later"}));
    }
    for (const char* parts : {"jTrInteger.DB", "jTrText.DB", "jTrDate.DB"}) {
        SCOPED_TRACE(parts);
        TTable table;
        Open(table, budget, parts, "Index01");
        // The rows are appended out of order as (NTrans, NPart) pairs; the walks expect (1,1),
        // (1,2), (2,1), (2,2), so NTrans sorts first and NPart within it.
        AddRows(table, {"NTrans", "NPart"}, {{2, 1}, {1, 2}, {1, 1}, {2, 2}});
        EXPECT_EQ(Walk(table, "NPart"), (std::vector<TFieldValue>{1, 2, 1, 2}));
        EXPECT_EQ(Walk(table, "NTrans"), (std::vector<TFieldValue>{1, 1, 2, 2}));
    }
    {
        TTable journal;
        Open(journal, budget, "jTrans.DB", "Index_NTrans");
        // Appended as 3, 1, 2; the walk must give 1, 2, 3.
        AddRows(journal, {"NTrans"}, {{3}, {1}, {2}});
        EXPECT_EQ(Walk(journal, "NTrans"), (std::vector<TFieldValue>{1, 2, 3}));
    }
    {
        // An algorithm's pieces and initial data come back in the order they were written.
        TTable text;
        Open(text, budget, "AlgText.db", "Index01");
        // IDAlg 3 comes before 4, and algorithm 4's parts keep their written order, a then b.
        AddRows(text, {"IDAlg", "NPart", "PartText"}, {{4, 1, "a"}, {3, 1, "x"}, {4, 2, "b"}});
        EXPECT_EQ(Walk(text, "PartText"), (std::vector<TFieldValue>{"x", "a", "b"}));
        TTable data;
        Open(data, budget, "AlgExtData.db", "Index01");
        // For IDAlg 4, Ni comes back as 9, 2, 5, the order in which the rows were appended and not
        // sorted by Ni; the row for algorithm 3 comes first.
        AddRows(data, {"IDAlg", "Ni"}, {{4, 9}, {3, 1}, {4, 2}, {4, 5}});
        EXPECT_EQ(Walk(data, "Ni"), (std::vector<TFieldValue>{1, 9, 2, 5}));
    }
}
