// The structure of a table and how it is kept in a folder's tables file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FieldValue.h"

struct sqlite3;

// The file that holds every table of a folder.
inline constexpr const char* kTablesFileName = "tables.sqlite";

struct TColumnDef {
    std::string Name;
    TFieldKind Kind;
};

// A named index ("Index01", "Index_NTrans") and the columns it orders by.
struct TIndexDef {
    std::string Name;
    std::vector<std::string> Columns;
};

// One table: its name (the stem of the table file name, "Objects" for "Objects.db"), its columns
// with the record counter first (an integer that the table assigns to every new row), and its
// named indexes.
struct TTableDef {
    std::string Name;
    std::vector<TColumnDef> Columns;
    std::vector<TIndexDef> Indexes;
};

// The tables and indexes, by their SQL names, that the empty budget gained after the program
// had made budgets without them: such a budget is whole all the same, and its opening adds them
// (AddEntriesAddedLater). The journal's status index, the calendar's index by pay and the pay
// history's index by kind of event (SQLite uses them where they are), the table of the file
// work that a committed journal step still has to do after its commit, and the table of the
// derived pay data's mark (a budget without it has no mark, which reads as in doubt).
inline constexpr std::string_view kAddedLater[] = {"jTrans.Index_Status", "Calendar.Index_Pay",
                                                   "jTrAfterCommit", "RecalcEnd",
                                                   "PayHistory.Index_Kind"};

// The statements that make these tables, empty, in one transaction.
std::string CreateTablesSql(const std::vector<TTableDef>& tables);

// The columns that a table of the empty budget gained after the program had made budgets with
// the table without them, each the last column of its table: a table without it is whole all the
// same, and a budget's opening adds it (AddEntriesAddedLater), the rows it holds getting the
// column's default. The journal's step that recorded a row of the file work after a commit (0 in
// the rows recorded before: by no step the journal can name).
struct TColumnAddedLater {
    std::string_view Table;
    std::string_view Column;
};
inline constexpr TColumnAddedLater kColumnsAddedLater[] = {{"jTrAfterCommit", "NTrans"}};

// Creates the tables file of a folder with these tables, empty. Throws EDatabaseError when the
// folder already holds a tables file (it is never overwritten) or the file cannot be written.
void CreateTablesFile(const std::string& folder, const std::vector<TTableDef>& tables);

// Reads back the structure of the table whose name matches without regard to case; nothing when
// the file has no such table. Throws EDatabaseError (naming the file) when the stored structure
// is not one that CreateTablesFile writes.
std::optional<TTableDef> ReadTableDef(sqlite3* db, const std::string& file, std::string_view name);

// The name of a table file's table: the name without its extension ("PayHistory.DB" gives
// "PayHistory", "jTrans" stays "jTrans").
std::string TableStem(std::string_view fileName);

// The form in which table, column and index names are compared: without regard to case.
std::string NameKey(std::string_view name);

// A name as an SQL identifier between double quotes.
std::string QuotedName(std::string_view name);
