// The set gate's rules across rows: every row belonging to an object of the set, and the rows
// naming each other as the program's own writers leave them, each rule a query giving the rows
// that break it.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "algorithms/NumberRings.h"
#include "algorithms/Uq519algorithm01.h"
#include "schema/SchemaNames.h"
#include "shell/ObjectIndex.h"
#include "store/SetGateRules.h"

namespace gate {

bool HasTable(const TSetToJudge& set, std::string_view table) {
    TQuery query(set, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = '" +
                          std::string(table) + "' COLLATE NOCASE");
    return query.Next();
}

namespace {

// ---- What every row belongs to

std::string ObjectsOf(int type) {
    return "(SELECT " + Q(fld::ID) + " FROM " + Q(tbl::Objects) + " WHERE " + Q(fld::Type) + " = " +
           std::to_string(type) + ")";
}

std::string AlgorithmItemsOf(const char* table) {
    return "SELECT " + Q(fld::IDAlg) + " FROM " + Q(table) + " WHERE substr(" + Q(fld::ItemType) +
           ", 1, 1) = 'A'";
}

// One rule of belonging: the condition of a row of the table that belongs to nothing of the set.
struct TOwnerRule {
    const char* Table;
    std::string Foreign;
};

const std::vector<TOwnerRule>& OwnerRules() {
    static const std::vector<TOwnerRule> rules = [] {
        const std::string id = Q(fld::ID), idAlg = Q(fld::IDAlg), schedule = Q(fld::IDSchedule);
        const std::string algorithms = "(SELECT " + id + " FROM " + Q(tbl::Algorithms) + ")";
        const std::string algorithmItem = "substr(" + Q(fld::ItemType) + ", 1, 1) = 'A' AND ";
        return std::vector<TOwnerRule>{
            {tbl::Tables, id + " NOT IN " + ObjectsOf(otTable)},
            {tbl::Images, id + " NOT IN " + ObjectsOf(otImages)},
            {tbl::Numbers, id + " NOT IN " + ObjectsOf(otNumber)},
            {tbl::Pays, id + " NOT IN " + ObjectsOf(otPay)},
            {tbl::PayHistory, id + " NOT IN " + ObjectsOf(otPay)},
            {tbl::PayAutoCharges, id + " NOT IN " + ObjectsOf(otPay)},
            {tbl::Numbers, algorithmItem + idAlg + " NOT IN " + algorithms},
            {tbl::PayAutoCharges, algorithmItem + idAlg + " NOT IN " + algorithms},
            {tbl::PayAutoCharges, schedule + " <> 0 AND " + schedule + " NOT IN (SELECT " + id +
                                      " FROM " + Q(tbl::Schedules) + ")"},
            {tbl::Algorithms, id + " NOT IN (" + AlgorithmItemsOf(tbl::Numbers) + " UNION " +
                                  AlgorithmItemsOf(tbl::PayAutoCharges) + ")"},
            {tbl::Algorithms, id + " IN (SELECT " + id + " FROM " + Q(tbl::Algorithms) +
                                  " GROUP BY " + id + " HAVING count(*) > 1)"},
            {tbl::AlgExtData, idAlg + " NOT IN " + algorithms},
            {tbl::AlgVarDescr, idAlg + " NOT IN " + algorithms},
            {tbl::AlgText, idAlg + " NOT IN " + algorithms},
            {tbl::Schedules,
             id + " NOT IN (SELECT " + schedule + " FROM " + Q(tbl::PayAutoCharges) + ")"},
            {tbl::Schedules, id + " IN (SELECT " + id + " FROM " + Q(tbl::Schedules) +
                                 " GROUP BY " + id + " HAVING count(*) > 1)"},
        };
    }();
    return rules;
}

// ---- The rules across rows

// The breach a judged row makes (its text put into the rule's reason), or nothing.
using TJudge = std::optional<std::string> (*)(const TSetToJudge& set, std::int64_t owner);

// One rule across rows. Its query gives the rows of `Table` that break it, each as its owner
// (the object, algorithm, schedule or transaction it belongs to, `OwnerWord`) and the value of
// `Field` that breaks it, in the order of the rows; with a `Judge`, the rows that it judges.
// The reason's "%1" stands for the value, "%set" for what the set is ("the archive", "the
// budget"). A rule for a whole budget only judges what a branch never holds.
struct TCrossRule {
    const char* Table;
    const char* OwnerWord;
    const char* Field;
    std::string Query;
    const char* Reason;
    TJudge Judge = nullptr;
    bool BudgetOnly = false;
};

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

// The data whose ParentObject is neither 0 nor an object of the set.
std::string DatumParentOutside() {
    const std::string parent = Q(fld::ParentObject);
    return "SELECT " + Q(fld::IDAlg) + ", " + parent + " FROM " + Q(tbl::AlgExtData) + " WHERE " +
           parent + " <> 0 AND " + parent + " NOT IN (SELECT " + Q(fld::ID) + " FROM " +
           Q(tbl::Objects) + ") ORDER BY " + Q(fld::N);
}

// The algorithm's text and data as the algorithm storage loads them, and the first error the
// algorithm checker finds in them.
std::optional<std::string> CheckerRefuses(const TSetToJudge& set, std::int64_t algorithm) {
    std::string text;
    TQuery parts(set, "SELECT " + Q(fld::PartText) + " FROM " + Q(tbl::AlgText) + " WHERE " +
                          Q(fld::IDAlg) + " = ?1 ORDER BY " + Q(fld::NPart) + ", " + Q(fld::N));
    parts.Bind(algorithm);
    while (parts.Next()) text += parts.View(0);
    TExtDataList data;
    TQuery rows(set, "SELECT " + Q(fld::Name) + ", " + Q(fld::Ni) + ", " + Q(fld::IDObject) + ", " +
                         Q(fld::TypeObject) + " FROM " + Q(tbl::AlgExtData) + " WHERE " +
                         Q(fld::IDAlg) + " = ?1 ORDER BY " + Q(fld::N));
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
        {tbl::AlgExtData, "algorithm", fld::ParentObject, DatumParentOutside(),
         "%1 is no object of %set"},
        // What the algorithm checker says of a text marked valid.
        {tbl::Algorithms, "algorithm", fld::Valid,
         "SELECT " + Q(fld::ID) + ", " + Q(fld::ID) + " FROM " + Q(tbl::Algorithms) + " WHERE " +
             Q(fld::Valid) + " = 1 ORDER BY " + Q(fld::N),
         "the text is marked valid, and the algorithm check refuses it (%1)", CheckerRefuses},
    };
    return rules;
}

// ---- The rules of the whole set that are queries

// The data that read neither the calendar nor a number or pay of the set of their TypeObject:
// the algorithm editor saves only a datum whose source the data chooser gave, which is one of
// those (never one that reads nothing, -1).
std::string DatumOutside() {
    const std::string object = "d." + Q(fld::IDObject), type = "d." + Q(fld::TypeObject);
    return "SELECT d." + Q(fld::IDAlg) + ", " + object + " FROM " + Q(tbl::AlgExtData) +
           " d WHERE NOT (" + type + " = " + std::to_string(otCalendar) + " AND " + object + " = " +
           std::to_string(kCalendarId) + ") AND NOT (" + type + " IN (" + std::to_string(otNumber) +
           ", " + std::to_string(otPay) + ") AND EXISTS (SELECT 1 FROM " + Q(tbl::Objects) +
           " o WHERE o." + Q(fld::ID) + " = " + object + " AND o." + Q(fld::Type) + " = " + type +
           ")) ORDER BY d." + Q(fld::N);
}

// The data of a number's algorithm that read the number itself, which the data chooser never
// takes: the value of the item in force would be calculated from itself without end.
std::string DatumReadsItsNumber() {
    return "SELECT d." + Q(fld::IDAlg) + ", d." + Q(fld::IDObject) + " FROM " + Q(tbl::AlgExtData) +
           " d JOIN " + Q(tbl::Numbers) + " i ON i." + Q(fld::IDAlg) + " = d." + Q(fld::IDAlg) +
           " AND i." + AlgorithmItem() + " WHERE d." + Q(fld::TypeObject) + " = " +
           std::to_string(otNumber) + " AND d." + Q(fld::IDObject) + " = i." + Q(fld::ID) +
           " ORDER BY d." + Q(fld::N);
}

// The pay's manual events (counter readings, manual charges, payments) that share their day and
// number with another: the event dialogs and the journal's steps find an event by that key.
std::string SharedManualEventKey() {
    const std::string manual = Q(fld::TypeEvent) + " IN ('CN', 'PY') OR (" + Q(fld::TypeEvent) +
                               " = 'CH' AND " + Q(fld::IDCharge) + " = 0)";
    return "SELECT " + Q(fld::ID) + ", " + Q(fld::NManOper) + " || ' on ' || date(" +
           Q(fld::DateEvent) + " + 2415018.5) FROM " + Q(tbl::PayHistory) + " WHERE " + manual +
           " GROUP BY " + Q(fld::ID) + ", " + Q(fld::DateEvent) + ", " + Q(fld::NManOper) +
           " HAVING count(*) > 1 ORDER BY min(" + Q(fld::N) + ")";
}

const std::vector<TCrossRule>& WholeSetRules() {
    static const std::vector<TCrossRule> rules = {
        // What a datum reads.
        {tbl::AlgExtData, "algorithm", fld::IDObject, DatumOutside(),
         "%1 is no number or pay of %set of the datum's type, nor the calendar"},
        {tbl::AlgExtData, "algorithm", fld::IDObject, DatumReadsItsNumber(),
         "the algorithm of number %1 reads the number itself"},
        // The keys by which the program's steps find rows.
        {tbl::PayHistory, "object", fld::NManOper, SharedManualEventKey(),
         "another manual event of the pay is number %1 too"},
        {tbl::jTrans, "transaction", fld::NTrans, Twice(tbl::jTrans, fld::NTrans, fld::NTrans),
         "the transaction has a second row", nullptr, true},
        {tbl::jTrInteger, "transaction", fld::NPart,
         Twice(tbl::jTrInteger, fld::NTrans, fld::NPart), "part %1 is taken by another row too",
         nullptr, true},
        {tbl::jTrText, "transaction", fld::NPart, Twice(tbl::jTrText, fld::NTrans, fld::NPart),
         "part %1 is taken by another row too", nullptr, true},
        {tbl::jTrDate, "transaction", fld::NPart, Twice(tbl::jTrDate, fld::NTrans, fld::NPart),
         "part %1 is taken by another row too", nullptr, true},
    };
    return rules;
}

std::string ReasonWith(std::string_view reason, const std::string& value, TSetKind kind) {
    std::string text(reason);
    if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, value);
    if (const std::size_t at = text.find("%set"); at != std::string::npos)
        text.replace(at, 4, kind == TSetKind::Budget ? "the budget" : "the archive");
    return text;
}

TSetVerdict FirstBreach(const TSetToJudge& set, const std::vector<TCrossRule>& rules) {
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const TCrossRule& rule = rules[r];
        Advance(set, r, rules.size());
        if (rule.BudgetOnly && set.Kind != TSetKind::Budget) continue;
        TQuery rows(set, rule.Query);
        while (rows.Next()) {
            const std::optional<std::string> value =
                rule.Judge ? rule.Judge(set, rows.Int(0)) : rows.Text(1);
            if (!value) continue;
            return {TSetFault::BadValue, std::string(rule.Table) + ", " + rule.OwnerWord + " " +
                                             rows.Text(0) + ", field " + rule.Field + ": " +
                                             ReasonWith(rule.Reason, *value, set.Kind)};
        }
    }
    return {};
}

// The numbers of a branch whose algorithms read each other in a ring: every calculation through
// it would fail and stop the budget at once. A whole budget made before the data chooser and
// the copy of an algorithm refused a datum closing a ring may hold one; its recalculation names
// the ring (algorithms/Ugetdata.h), so it is taken.
TSetVerdict BranchRing(const TSetToJudge& set) {
    if (set.Kind != TSetKind::Branch) return {};
    std::vector<TNumberReads::TItem> items;
    TQuery itemRows(set, "SELECT " + Q(fld::ID) + ", " + Q(fld::IDAlg) + " FROM " +
                             Q(tbl::Numbers) + " WHERE " + AlgorithmItem());
    while (itemRows.Next()) items.push_back({itemRows.Int(0), itemRows.Int(1)});
    std::vector<TNumberReads::TDatum> data;
    TQuery dataRows(set, "SELECT " + Q(fld::IDAlg) + ", " + Q(fld::IDObject) + " FROM " +
                             Q(tbl::AlgExtData) + " WHERE " + Q(fld::TypeObject) + " = " +
                             std::to_string(otNumber));
    while (dataRows.Next()) data.push_back({dataRows.Int(0), dataRows.Int(1)});
    const std::vector<std::int64_t> ring = TNumberReads(items, data).AnyRing();
    if (ring.empty()) return {};
    const auto named = [&set](std::int64_t number) {
        TQuery name(set, "SELECT " + Q(fld::Name) + " FROM " + Q(tbl::Objects) + " WHERE " +
                             Q(fld::ID) + " = ?1");
        name.Bind(number);
        return std::to_string(number) + (name.Next() ? " \"" + name.Text(0) + "\"" : "");
    };
    return {TSetFault::BadValue,
            std::string(tbl::AlgExtData) + ", field " + fld::IDObject +
                ": the algorithms of these numbers read each other in a ring: " +
                RingText(ring, named)};
}

}  // namespace

TSetVerdict Owners(const TSetToJudge& set) {
    const std::vector<TOwnerRule>& rules = OwnerRules();
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const TOwnerRule& rule = rules[r];
        Advance(set, r, rules.size());
        TQuery rows(set, "SELECT 1 FROM " + Q(rule.Table) + " WHERE " + rule.Foreign + " LIMIT 1");
        if (rows.Next()) return {TSetFault::ForeignRows, rule.Table};
    }
    return {};
}

TSetVerdict CrossRows(const TSetToJudge& set) {
    return FirstBreach(set, CrossRules());
}

TSetVerdict WholeSetQueries(const TSetToJudge& set) {
    if (TSetVerdict verdict = FirstBreach(set, WholeSetRules()); !verdict) return verdict;
    return BranchRing(set);
}

}  // namespace gate
