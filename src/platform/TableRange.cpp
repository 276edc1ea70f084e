// The least and the greatest value of a table's date or number field, read in one query.
#include "platform/TableRange.h"

#include <algorithm>

#include "platform/Database.h"

std::optional<TValueRange> FieldRange(const std::string& folder, std::string_view table,
                                      std::string_view field) {
    const std::shared_ptr<TDatabase> db = TDatabase::Get(folder);
    const TTableDef& def = db->Table(table).Def;
    const auto column = std::find_if(def.Columns.begin(), def.Columns.end(),
                                     [field](const TColumnDef& c) { return c.Name == field; });
    if (column == def.Columns.end())
        db->Fail("The table '" + def.Name + "' has no field '" + std::string(field) + "'");
    // The names come from the file's own structure, quoted as SQLite quotes names.
    const std::string name = "\"" + column->Name + "\"";
    TReadScope scope(folder);
    TStatement statement = db->Prepare("SELECT count(" + name + "), min(" + name + "), max(" +
                                       name + ") FROM \"" + def.Name + "\"");
    if (!statement.Step() || statement.ColumnInteger(0) == 0) return std::nullopt;
    return TValueRange{statement.Column(1, TFieldKind::Date).Real(),
                       statement.Column(2, TFieldKind::Date).Real()};
}
