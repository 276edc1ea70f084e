// The values of an unpacked branch set's rows, each checked against what the program itself
// writes into that field.
#include "exchange/Uimportvalues.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Database.h"
#include "platform/TableDef.h"
#include "schema/SchemaNames.h"
#include "store/FieldRules.h"

namespace fs = std::filesystem;

namespace {

// The tables of a set whose rows are checked, each with the column that names the row's
// object, algorithm or schedule (`OwnerWord`) in a refusal. Every field with a rule
// (store/FieldRules.h) is checked by it.
struct TSetTable {
    const char* Table;
    const char* Owner;
    const char* OwnerWord;
};

constexpr TSetTable kSetTables[] = {
    {tbl::Objects, fld::ID, "object"},
    {tbl::Tables, fld::ID, "object"},
    {tbl::Images, fld::ID, "object"},
    {tbl::Numbers, fld::ID, "object"},
    {tbl::Algorithms, fld::ID, "algorithm"},
    {tbl::AlgExtData, fld::IDAlg, "algorithm"},
    {tbl::AlgVarDescr, fld::IDAlg, "algorithm"},
    {tbl::AlgText, fld::IDAlg, "algorithm"},
    {tbl::Pays, fld::ID, "object"},
    {tbl::PayHistory, fld::ID, "object"},
    {tbl::PayAutoCharges, fld::ID, "object"},
    {tbl::Schedules, fld::ID, "schedule"},
};

// ---- The check of one value

// Whether a file of the name (its form checked by the rule) is in the album's unpacked folder.
bool PictureInAlbum(std::string_view name, std::int64_t album, const fs::path& unpacked) {
    std::error_code error;
    const fs::path file = unpacked / "Images" / ("IMG" + std::to_string(album)) / name;
    return fs::is_regular_file(fs::symlink_status(file, error));
}

// Whether the value in the statement's column fits the rule; `owner` is the row's owner ID
// when it is a whole number. A file name names a picture of the owner's album.
bool Fits(const TFieldRule& rule, sqlite3_stmt* row, int column, std::optional<std::int64_t> owner,
          const fs::path& unpacked) {
    const int type = sqlite3_column_type(row, column);
    switch (rule.Kind) {
        case TRuleKind::Whole:
        case TRuleKind::WholeOf:
            return type == SQLITE_INTEGER && WholeFits(rule, sqlite3_column_int64(row, column));
        case TRuleKind::Day:
            return (type == SQLITE_INTEGER || type == SQLITE_FLOAT) &&
                   DayFits(sqlite3_column_double(row, column));
        default:
            break;
    }
    if (type != SQLITE_TEXT) return false;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    const std::string_view text(bytes ? bytes : "",
                                static_cast<std::size_t>(sqlite3_column_bytes(row, column)));
    if (!TextFits(rule, text)) return false;
    return rule.Kind != TRuleKind::FileName || (owner && PictureInAlbum(text, *owner, unpacked));
}

using TStatementPtr = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// Checks every row of one table by the rules of its fields.
TArchiveCheck CheckTableValues(sqlite3* db, const std::string& file, const TSetTable& table,
                               const fs::path& unpacked) {
    const std::vector<TFieldRuleRow>& fields = TableFieldRules(table.Table);
    std::string sql = "SELECT \"N\", " + QuotedName(table.Owner);
    for (const TFieldRuleRow& field : fields) sql += ", " + QuotedName(field.Field);
    sql += " FROM main." + QuotedName(table.Table);
    sqlite3_stmt* prepared = nullptr;
    const int status = sqlite3_prepare_v2(db, sql.c_str(), -1, &prepared, nullptr);
    TStatementPtr statement(prepared, &sqlite3_finalize);
    if (status != SQLITE_OK) throw EDatabaseError(file, sqlite3_errmsg(db));
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        std::optional<std::int64_t> owner;
        if (sqlite3_column_type(statement.get(), 1) == SQLITE_INTEGER)
            owner = sqlite3_column_int64(statement.get(), 1);
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (Fits(fields[f].Rule, statement.get(), static_cast<int>(f) + 2, owner, unpacked))
                continue;
            const std::string who =
                owner ? std::string(table.OwnerWord) + " " + std::to_string(*owner)
                      : "row " + std::to_string(sqlite3_column_int64(statement.get(), 0));
            return {TArchiveProblem::BadValue,
                    std::string(table.Table) + ", " + who + ", field " + fields[f].Field};
        }
    }
    if (step != SQLITE_DONE) throw EDatabaseError(file, sqlite3_errmsg(db));
    return {};
}

}  // namespace

TArchiveCheck CheckSetValues(sqlite3* db, const std::string& file, const fs::path& unpacked) {
    for (const TSetTable& table : kSetTables)
        if (TArchiveCheck check = CheckTableValues(db, file, table, unpacked); !check) return check;
    return {};
}
