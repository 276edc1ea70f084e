// The levels of the set gate (store/SetGate.h) over a set's tables file: the statement they read
// the rows with, and the rules of each level.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Database.h"
#include "platform/TableDef.h"
#include "store/SetGate.h"

namespace gate {

// One statement on the set's tables file, its rows read column by column. Throws
// EDatabaseError naming the file when it cannot be prepared or stepped (a statement
// interrupted by the connection's progress handler included).
class TQuery {
public:
    TQuery(const TSetToJudge& set, const std::string& sql) : set_(set) {
        sqlite3_stmt* prepared = nullptr;
        const int status = sqlite3_prepare_v2(set.Db, sql.c_str(), -1, &prepared, nullptr);
        statement_.reset(prepared);
        if (status != SQLITE_OK) Fail();
    }
    // Binds ?1, the statement read from its start again.
    void Bind(std::int64_t value) {
        sqlite3_reset(statement_.get());
        sqlite3_bind_int64(statement_.get(), 1, value);
    }
    // Steps to the next row; false after the last.
    bool Next() {
        const int step = sqlite3_step(statement_.get());
        if (step != SQLITE_ROW && step != SQLITE_DONE) Fail();
        return step == SQLITE_ROW;
    }
    int Type(int column) const { return sqlite3_column_type(statement_.get(), column); }
    std::int64_t Int(int column) const { return sqlite3_column_int64(statement_.get(), column); }
    double Real(int column) const { return sqlite3_column_double(statement_.get(), column); }
    // The column as text (NULL as "").
    std::string Text(int column) const { return std::string(View(column)); }
    std::string_view View(int column) const {
        const auto* text =
            reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column));
        return text ? std::string_view(text, bytes) : std::string_view();
    }

private:
    [[noreturn]] void Fail() const { throw EDatabaseError(set_.File, sqlite3_errmsg(set_.Db)); }
    struct TFinalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    const TSetToJudge& set_;
    std::unique_ptr<sqlite3_stmt, TFinalize> statement_;
};

inline std::string Q(std::string_view name) {
    return QuotedName(name);
}

// The calendar's and the journal's objects, which every budget holds under its root.
inline constexpr int kCalendarId = 9, kJournalId = 10;

// A level of rules begins its rule `done` of `total`: the set's watch, if any, is told, and
// asked whether to stop (then TStopped is thrown, which the judgement turns into its verdict).
struct TStopped {};
void Advance(const TSetToJudge& set, std::size_t done, std::size_t total);

// Whether the set's tables file holds the table (a budget made before the table was added to
// the empty budget lacks it).
bool HasTable(const TSetToJudge& set, std::string_view table);

// ---- The levels, each giving the first breach it finds

// Every value of the set's rows by the rule of its field (store/FieldRules.h).
TSetVerdict Values(const TSetToJudge& set);
// Every row belongs to an object of the set of the right type, or to an algorithm or schedule
// that one of its items names (ForeignRows).
TSetVerdict Owners(const TSetToJudge& set);
// The rows against each other: what is kept unique, what has one owner, what a datum reads,
// what the algorithm checker says of a text marked valid (BadValue).
TSetVerdict CrossRows(const TSetToJudge& set);
// The rules of the whole set that are queries: what a datum reads (an object of its type; never
// the number whose algorithm it feeds; in a branch, no numbers whose algorithms read each other
// in a ring), and the keys by which the program's steps find rows.
TSetVerdict WholeSetQueries(const TSetToJudge& set);

}  // namespace gate
