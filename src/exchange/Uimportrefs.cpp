// The references and ownerships across the rows of an unpacked branch set, checked by one table
// of rules against what the program's own writers leave.
#include "exchange/Uimportrefs.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "algorithms/Uq519algorithm01.h"
#include "platform/Database.h"
#include "platform/TableDef.h"
#include "schema/SchemaNames.h"
#include "shell/ObjectIndex.h"

namespace {

// The calendar's ID in every budget, by which a datum reads the date functions.
constexpr int kCalendarId = 9;

// One statement on the set's tables file, its rows read column by column.
class TQuery {
public:
    TQuery(sqlite3* db, const std::string& file, const std::string& sql) : db_(db), file_(file) {
        sqlite3_stmt* prepared = nullptr;
        const int status = sqlite3_prepare_v2(db, sql.c_str(), -1, &prepared, nullptr);
        statement_.reset(prepared);
        if (status != SQLITE_OK) Fail();
    }
    // Binds ?1.
    void Bind(std::int64_t value) { sqlite3_bind_int64(statement_.get(), 1, value); }
    // Steps to the next row; false after the last.
    bool Next() {
        const int step = sqlite3_step(statement_.get());
        if (step != SQLITE_ROW && step != SQLITE_DONE) Fail();
        return step == SQLITE_ROW;
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(statement_.get(), column); }
    // The column as text (NULL as "").
    std::string Text(int column) const {
        const auto* text =
            reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column));
        return text ? std::string(text, bytes) : std::string();
    }

private:
    [[noreturn]] void Fail() const { throw EDatabaseError(file_, sqlite3_errmsg(db_)); }
    struct TFinalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    sqlite3* db_;
    const std::string& file_;
    std::unique_ptr<sqlite3_stmt, TFinalize> statement_;
};

// ---- The rules

// The breach a judged row makes (its text put into the rule's reason), or nothing.
using TJudge = std::optional<std::string> (*)(sqlite3* db, const std::string& file,
                                              std::int64_t owner);

// One rule across rows. Its query gives the rows of `Table` that break it, each as its owner
// (the object, algorithm or schedule it belongs to, `OwnerWord`) and the value of `Field` that
// breaks it, in the order of the rows; with a `Judge`, the rows that it judges.
struct TCrossRule {
    const char* Table;
    const char* OwnerWord;
    const char* Field;
    std::string Query;
    const char* Reason;  // "%1" stands for the value
    TJudge Judge = nullptr;
};

std::string Q(std::string_view name) {
    return QuotedName(name);
}

// The values of `key` that two rows of one owner share, with their owners.
std::string Twice(const char* table, const char* owner, const char* key) {
    return "SELECT " + Q(owner) + ", " + Q(key) + " FROM " + Q(table) + " GROUP BY " + Q(owner) +
           ", " + Q(key) + " HAVING count(*) > 1 ORDER BY min(" + Q(fld::N) + ")";
}

const std::string& AlgorithmItem() {
    static const std::string item = Q(fld::ItemType) + " = 'A'";
    return item;
}

// Every algorithm item of the numbers and auto charges, as its object (ID) and algorithm (IDAlg).
std::string AlgorithmItems() {
    const auto of = [](const char* table) {
        return "SELECT " + Q(fld::ID) + ", " + Q(fld::IDAlg) + " FROM " + Q(table) + " WHERE " +
               AlgorithmItem();
    };
    return of(tbl::Numbers) + " UNION ALL " + of(tbl::PayAutoCharges);
}

// The algorithm items of the table whose algorithm another item names too.
std::string SharedAlgorithm(const char* table) {
    return "SELECT " + Q(fld::ID) + ", " + Q(fld::IDAlg) + " FROM " + Q(table) + " WHERE " +
           AlgorithmItem() + " AND " + Q(fld::IDAlg) + " IN (SELECT " + Q(fld::IDAlg) + " FROM (" +
           AlgorithmItems() + ") GROUP BY " + Q(fld::IDAlg) + " HAVING count(*) > 1) ORDER BY " +
           Q(fld::N);
}

// The algorithms that no item of their IDParent names (each item found through its table's
// index on ID).
std::string OrphanAlgorithm() {
    const auto namedBy = [](const char* table) {
        return " NOT EXISTS (SELECT 1 FROM " + Q(table) + " i WHERE i." + Q(fld::ID) + " = a." +
               Q(fld::IDParent) + " AND i." + Q(fld::IDAlg) + " = a." + Q(fld::ID) + " AND i." +
               AlgorithmItem() + ")";
    };
    return "SELECT a." + Q(fld::ID) + ", a." + Q(fld::IDParent) + " FROM " + Q(tbl::Algorithms) +
           " a WHERE" + namedBy(tbl::Numbers) + " AND" + namedBy(tbl::PayAutoCharges) +
           " ORDER BY a." + Q(fld::N);
}

// The auto charges whose schedule another charge names too.
std::string SharedSchedule() {
    const std::string schedule = Q(fld::IDSchedule);
    return "SELECT " + Q(fld::ID) + ", " + schedule + " FROM " + Q(tbl::PayAutoCharges) +
           " WHERE " + schedule + " <> 0 AND " + schedule + " IN (SELECT " + schedule + " FROM " +
           Q(tbl::PayAutoCharges) + " GROUP BY " + schedule + " HAVING count(*) > 1) ORDER BY " +
           Q(fld::N);
}

// The data that read neither nothing (-1), nor the calendar, nor a number or pay of the set of
// their TypeObject.
std::string DatumOutside() {
    const std::string object = "d." + Q(fld::IDObject), type = "d." + Q(fld::TypeObject);
    return "SELECT d." + Q(fld::IDAlg) + ", " + object + " FROM " + Q(tbl::AlgExtData) +
           " d WHERE " + object + " <> -1 AND NOT (" + type + " = " + std::to_string(otCalendar) +
           " AND " + object + " = " + std::to_string(kCalendarId) + ") AND NOT (" + type + " IN (" +
           std::to_string(otNumber) + ", " + std::to_string(otPay) +
           ") AND EXISTS (SELECT 1 FROM " + Q(tbl::Objects) + " o WHERE o." + Q(fld::ID) + " = " +
           object + " AND o." + Q(fld::Type) + " = " + type + ")) ORDER BY d." + Q(fld::N);
}

// The data whose ParentObject is neither 0 nor an object of the set.
std::string DatumParentOutside() {
    const std::string parent = Q(fld::ParentObject);
    return "SELECT " + Q(fld::IDAlg) + ", " + parent + " FROM " + Q(tbl::AlgExtData) + " WHERE " +
           parent + " <> 0 AND " + parent + " NOT IN (SELECT " + Q(fld::ID) + " FROM " +
           Q(tbl::Objects) + ") ORDER BY " + Q(fld::N);
}

// The algorithm's text and data as the algorithm storage loads them, and the first error the
// algorithm checker finds in them.
std::optional<std::string> CheckerRefuses(sqlite3* db, const std::string& file,
                                          std::int64_t algorithm) {
    std::string text;
    TQuery parts(db, file,
                 "SELECT " + Q(fld::PartText) + " FROM " + Q(tbl::AlgText) + " WHERE " +
                     Q(fld::IDAlg) + " = ?1 ORDER BY " + Q(fld::NPart) + ", " + Q(fld::N));
    parts.Bind(algorithm);
    while (parts.Next()) text += parts.Text(0);
    TExtDataList data;
    TQuery rows(db, file,
                "SELECT " + Q(fld::Name) + ", " + Q(fld::Ni) + ", " + Q(fld::IDObject) + ", " +
                    Q(fld::TypeObject) + " FROM " + Q(tbl::AlgExtData) + " WHERE " + Q(fld::IDAlg) +
                    " = ?1 ORDER BY " + Q(fld::N));
    rows.Bind(algorithm);
    while (rows.Next()) {
        ExtData& datum = data.emplace_back();
        datum.Name = rows.Text(0);
        datum.N = static_cast<int>(rows.Int(1));
        datum.IDObject = static_cast<int>(rows.Int(2));
        datum.TypeObject = static_cast<int>(rows.Int(3));
    }
    const TErrorList01 errors = PrepareAlgorithm(text, data).Errors;
    if (errors.empty()) return std::nullopt;
    const Error01& first = errors.front();
    return (first.NLine > 0 ? "line " + std::to_string(first.NLine) + ", " : std::string()) +
           "error " + std::to_string(first.ErrCode);
}

const std::vector<TCrossRule>& CrossRules() {
    static const std::vector<TCrossRule> rules = {
        // What the program keeps unique.
        {tbl::Tables, "object", fld::NRow, Twice(tbl::Tables, fld::ID, fld::NRow),
         "row number %1 is taken by another row too"},
        {tbl::Images, "object", fld::Number, Twice(tbl::Images, fld::ID, fld::Number),
         "picture number %1 is taken by another row too"},
        {tbl::Images, "object", fld::FileName, Twice(tbl::Images, fld::ID, fld::FileName),
         "the file %1 is named by another row too"},
        {tbl::Numbers, "object", fld::DateBegin, Twice(tbl::Numbers, fld::ID, fld::DateBegin),
         "another item begins on the same day"},
        {tbl::Pays, "object", fld::ID, Twice(tbl::Pays, fld::ID, fld::ID),
         "the pay has a second row"},
        {tbl::AlgText, "algorithm", fld::NPart, Twice(tbl::AlgText, fld::IDAlg, fld::NPart),
         "part %1 is taken by another row too"},
        {tbl::AlgExtData, "algorithm", fld::Ni, Twice(tbl::AlgExtData, fld::IDAlg, fld::Ni),
         "datum %1 is taken by another row too"},
        {tbl::AlgVarDescr, "algorithm", fld::NVar, Twice(tbl::AlgVarDescr, fld::IDAlg, fld::NVar),
         "variable %1 is described by another row too"},
        // What has one owner.
        {tbl::Numbers, "object", fld::IDAlg, SharedAlgorithm(tbl::Numbers),
         "algorithm %1 belongs to another item too"},
        {tbl::PayAutoCharges, "object", fld::IDAlg, SharedAlgorithm(tbl::PayAutoCharges),
         "algorithm %1 belongs to another item too"},
        {tbl::Algorithms, "algorithm", fld::IDParent, OrphanAlgorithm(),
         "no item of object %1 names the algorithm"},
        {tbl::PayAutoCharges, "object", fld::IDSchedule, SharedSchedule(),
         "schedule %1 belongs to another auto charge too"},
        // What a datum reads.
        {tbl::AlgExtData, "algorithm", fld::IDObject, DatumOutside(),
         "%1 is no number or pay of the archive of the datum's type, nor the calendar"},
        {tbl::AlgExtData, "algorithm", fld::ParentObject, DatumParentOutside(),
         "%1 is no object of the archive"},
        // What the algorithm checker says of a text marked valid.
        {tbl::Algorithms, "algorithm", fld::Valid,
         "SELECT " + Q(fld::ID) + ", " + Q(fld::ID) + " FROM " + Q(tbl::Algorithms) + " WHERE " +
             Q(fld::Valid) + " = 1 ORDER BY " + Q(fld::N),
         "the text is marked valid, and the algorithm check refuses it (%1)", CheckerRefuses},
    };
    return rules;
}

std::string ReasonWith(std::string_view reason, const std::string& value) {
    std::string text(reason);
    if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace

TArchiveCheck CheckSetReferences(sqlite3* db, const std::string& file) {
    for (const TCrossRule& rule : CrossRules()) {
        TQuery rows(db, file, rule.Query);
        while (rows.Next()) {
            const std::optional<std::string> value =
                rule.Judge ? rule.Judge(db, file, rows.Int(0)) : rows.Text(1);
            if (!value) continue;
            return {TArchiveProblem::BadValue, std::string(rule.Table) + ", " + rule.OwnerWord +
                                                   " " + rows.Text(0) + ", field " + rule.Field +
                                                   ": " + ReasonWith(rule.Reason, *value)};
        }
    }
    return {};
}
