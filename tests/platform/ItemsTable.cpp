// A folder with one small table of every column kind, for the tests of the table layer.
#include "platform/ItemsTable.h"

#include <gtest/gtest.h>

#include <filesystem>

// folder_ is built from folders.Root(). This works because folders is declared before folder_ in
// the class and so is constructed first; swapping the two declarations would call Root() on an
// object not yet built.
ItemsTable::ItemsTable() : folder_(folders.Root() + "/items") {
    // The folder must exist before CreateTablesFile writes into it; create_directories does
    // nothing when it is already there.
    std::filesystem::create_directories(folder_);
    CreateTablesFile(folder_, {TTableDef{"Items",
                                         {{"N", TFieldKind::Integer},
                                          {"Grp", TFieldKind::Integer},
                                          {"Day", TFieldKind::Date},
                                          {"Name", TFieldKind::Text},
                                          {"At", TFieldKind::Time}},
                                         {{"Index01", {"Grp", "Day"}}, {"ByName", {"Name"}}}}});
}

void ItemsTable::Configure(TTable& table) const {
    table.SetDatabaseName(folder_);
    table.SetTableName("Items.db");
    table.SetIndexName("Index01");
}

std::optional<EDatabaseError> ItemsTable::OpenRefused(TTable& table) const {
    Configure(table);
    try {
        table.Open();
    } catch (const EDatabaseError& error) {
        return error;
    }
    // ADD_FAILURE records the failure without ending the test, so the caller gets nullopt and goes
    // on.
    ADD_FAILURE() << "opened";
    return std::nullopt;
}

void ItemsTable::Add(int grp, TDateTime day, const std::string& name, TDateTime at) const {
    // Using its own table object leaves the cursor of any table the caller holds where it was; N
    // is never set here.
    TTable table;
    Configure(table);
    table.Open();
    table.Append();
    table.FieldByName("Grp").SetAsInteger(grp);
    table.FieldByName("Day").SetAsDateTime(day);
    table.FieldByName("Name").SetAsString(name);
    table.FieldByName("At").SetAsDateTime(at);
    table.Post();
}

std::vector<std::string> Names(TTable& table) {
    std::vector<std::string> names;
    for (table.First(); !table.Eof(); table.Next()) names.push_back(Name(table));
    return names;
}

std::string Name(TTable& table) {
    return table.FieldByName("Name").AsString();
}
