// The set gate's first level: every value of a set's rows checked against what the program
// itself writes into that field.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "schema/SchemaNames.h"
#include "shell/ObjectIndex.h"
#include "store/FieldRules.h"
#include "store/SetGateRules.h"

namespace fs = std::filesystem;

namespace gate {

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

// Whether a file of the name (its form checked by the rule) is in the album's folder of the set.
bool PictureInAlbum(std::string_view name, std::int64_t album, const fs::path& folder) {
    std::error_code error;
    const fs::path file = folder / "Images" / ("IMG" + std::to_string(album)) / name;
    return fs::is_regular_file(fs::symlink_status(file, error));
}

// The type of a whole budget's fixed object (the calendar's, the journal's), which its tree
// rule judges; none for any other ID.
std::optional<std::int64_t> FixedType(std::int64_t id) {
    if (id == kCalendarId) return otCalendar;
    if (id == kJournalId) return otLog;
    return std::nullopt;
}

// Whether the value in the row's column fits the rule; `owner` is the row's owner ID when it is
// a whole number. A branch's file name names a picture of the owner's album; a whole budget's
// may still wait for the file work of its last step, so only its form counts.
bool Fits(const TSetToJudge& set, const TFieldRule& rule, const TQuery& row, int column,
          std::optional<std::int64_t> owner) {
    const int type = row.Type(column);
    switch (rule.Kind) {
        case TRuleKind::Whole:
        case TRuleKind::WholeOf:
            return type == SQLITE_INTEGER && WholeFits(rule, row.Int(column));
        case TRuleKind::Day:
            return (type == SQLITE_INTEGER || type == SQLITE_FLOAT) && DayFits(row.Real(column));
        default:
            break;
    }
    if (type != SQLITE_TEXT) return false;
    const std::string_view text = row.View(column);
    if (!TextFits(rule, text)) return false;
    return rule.Kind != TRuleKind::FileName || set.Kind == TSetKind::Budget ||
           (owner && PictureInAlbum(text, *owner, set.Folder));
}

// Checks every row of one table by the rules of its fields.
TSetVerdict TableValues(const TSetToJudge& set, const TSetTable& table) {
    const std::vector<TFieldRuleRow>& fields = TableFieldRules(table.Table);
    std::string sql = "SELECT " + Q(fld::N) + ", " + Q(table.Owner);
    for (const TFieldRuleRow& field : fields) sql += ", " + Q(field.Field);
    sql += " FROM main." + Q(table.Table);
    const bool objects =
        set.Kind == TSetKind::Budget && std::string_view(table.Table) == tbl::Objects;
    TQuery rows(set, sql);
    while (rows.Next()) {
        std::optional<std::int64_t> owner;
        if (rows.Type(1) == SQLITE_INTEGER) owner = rows.Int(1);
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const int column = static_cast<int>(f) + 2;
            if (Fits(set, fields[f].Rule, rows, column, owner)) continue;
            // A whole budget's fixed objects are of their own types.
            if (objects && owner && std::string_view(fields[f].Field) == fld::Type &&
                rows.Type(column) == SQLITE_INTEGER && FixedType(*owner) == rows.Int(column))
                continue;
            const std::string who =
                owner ? std::string(table.OwnerWord) + " " + std::to_string(*owner)
                      : "row " + std::to_string(rows.Int(0));
            return {TSetFault::BadValue,
                    std::string(table.Table) + ", " + who + ", field " + fields[f].Field};
        }
    }
    return {};
}

}  // namespace

TSetVerdict Values(const TSetToJudge& set) {
    for (std::size_t t = 0; t < std::size(kSetTables); ++t) {
        Advance(set, t, std::size(kSetTables));
        if (TSetVerdict verdict = TableValues(set, kSetTables[t]); !verdict) return verdict;
    }
    return {};
}

}  // namespace gate
