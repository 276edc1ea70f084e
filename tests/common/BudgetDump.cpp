// A canonical text of a budget folder: its tables' rows and its files' hashes.
#include "common/BudgetDump.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The tables file lies directly in the budget folder. ListFiles skips every top-level name that
// starts with it, which includes its -wal and -shm companions, because DumpTables already dumps
// what the file holds.
constexpr const char* kTablesFile = "tables.sqlite";
// These tables are left out only under TDumpScope::WithoutJournal, and only on an exact name
// match.
const std::set<std::string, std::less<>> kJournalTables = {"jTrans", "jTrInteger", "jTrText",
                                                           "jTrDate", "jTrAfterCommit"};
// This name is matched only at the top level of the budget folder, so a deeper folder with the
// same name is still listed.
constexpr const char* kJournalFolder = "jTrFiles";

class TConnection {
public:
    explicit TConnection(const std::string& path) {
        // When opening fails, SQLite may still hand back a handle that carries the error text; a
        // null handle means it could not allocate one. The handle is closed here because a
        // throwing constructor never reaches the destructor.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("Cannot read " + path + ": " + message);
        }
    }
    ~TConnection() { sqlite3_close(db_); }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // The rows of a query, each as its columns' texts.
    std::vector<std::vector<std::string>> Rows(const std::string& sql) const {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
        std::vector<std::vector<std::string>> rows;
        int step = 0;
        // The loop stops on SQLITE_DONE or on an error, and step keeps that last code so the check
        // below can tell the two apart.
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
            auto& row = rows.emplace_back();
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = sqlite3_column_text(stmt, i);
                // A NULL value arrives as a null pointer and is written as the text NULL.
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
        }
        // The statement is finalized before the possible throw, so an error partway through the
        // rows does not leak it.
        sqlite3_finalize(stmt);
        if (step != SQLITE_DONE) throw std::runtime_error(std::string(sqlite3_errmsg(db_)));
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

// Double quotes inside the name are doubled, so a"b becomes "a""b" and any table or column name
// can be placed into SQL.
std::string Quoted(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

void DumpTables(const std::string& folder, TDumpScope scope, std::string& out) {
    const TConnection db(folder + "/" + kTablesFile);
    const auto tables = db.Rows(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
        "ORDER BY name");
    for (const auto& table : tables) {
        const std::string& name = table[0];
        if (scope == TDumpScope::WithoutJournal && kJournalTables.contains(name)) continue;
        // table_info: cid, name, type, notnull, dflt_value, pk; the counter is the primary key.
        std::vector<std::string> columns;
        // Field 5 of table_info is the column's position in the primary key, which is 0 for every
        // other column, so only columns outside the key are dumped.
        for (const auto& column : db.Rows("PRAGMA table_info(" + Quoted(name) + ")"))
            if (column[5] == "0") columns.push_back(Quoted(column[1]));
        out += "table " + name + " (";
        std::string values, order;
        for (const std::string& column : columns) {
            out += (column == columns.front() ? "" : ", ") + column;
            // quote() turns each value into an SQL literal, and the literals are joined into one
            // text per row, such as 'a', 3, NULL, so strings and numbers stay distinguishable.
            values += (values.empty() ? "" : " || ', ' || ") + ("quote(" + column + ")");
            order += (order.empty() ? "" : ", ") + column;
        }
        out += ")\n";
        // A table with no columns left is shown by its header line alone, because a SELECT with an
        // empty column list is not valid SQL.
        if (columns.empty()) continue;
        // Ordering by every dumped column makes the row order depend only on the values.
        for (const auto& row :
             db.Rows("SELECT " + values + " FROM " + Quoted(name) + " ORDER BY " + order))
            out += "  " + row[0] + "\n";
    }
}

std::string Sha256(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    // A file that cannot be opened gets a marker in place of its hash, so the dump still
    // completes.
    if (!in.open(QIODevice::ReadOnly)) return "unreadable";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&in);
    return hash.result().toHex().toStdString();
}

void ListFiles(const std::string& folder, TDumpScope scope, std::string& out) {
    std::vector<std::string> lines;
    const fs::path root(folder);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        // generic_string writes forward slashes, so the same path reads the same on every
        // platform.
        const std::string path = fs::relative(it->path(), root).generic_string();
        if (it.depth() == 0 && path.starts_with(kTablesFile)) continue;  // with -wal, -shm
        if (scope == TDumpScope::WithoutJournal && it.depth() == 0 && path == kJournalFolder) {
            // This stops the iterator from descending into the journal folder, so neither the
            // folder nor its contents are listed.
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory())
            lines.push_back(path + "/");
        else if (!it->is_regular_file())  // a pipe, a socket: reading it could block
            lines.push_back(path + " special");
        else
            lines.push_back(path + " " + std::to_string(it->file_size()) + " " +
                            Sha256(it->path()));
    }
    // The lines are sorted because directory iteration order is unspecified.
    std::sort(lines.begin(), lines.end());
    out += "files\n";
    for (const std::string& line : lines) out += "  " + line + "\n";
}

}  // namespace

std::string DumpBudget(const std::string& folder, TDumpScope scope) {
    std::string out;
    // The tables are dumped first, so an unreadable tables file throws before any file is hashed.
    DumpTables(folder, scope, out);
    ListFiles(folder, scope, out);
    return out;
}
