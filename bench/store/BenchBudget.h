// A budget folder for the store's benchmarks, and the direct SQLite access they compare with:
// prepared statements, and a table's rows read and written anew in one transaction.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Database.h"
#include "platform/Table.h"
#include "schema/SchemaNames.h"

// A budget folder copied from the generated EmptyBases with `tables` table objects (IDs from 11,
// under the root), removed at the end.
class Budget {
public:
    // mkdtemp already creates the folder, so the recursive copy places EmptyBases' contents inside
    // it. The table objects get IDs 11 to 10 + tables, all in one transaction. With the default of
    // 0 nothing is appended, but the scope still commits.
    explicit Budget(int tables = 0) {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "vemly-store-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temp folder");
        folder_ = pattern;
        fs::copy(VEMLY_GENERATED_DIR "/EmptyBases", folder_, fs::copy_options::recursive);
        TTransactionScope scope(folder_);
        TTable objects;
        objects.SetDatabaseName(folder_);
        objects.SetTableName(tbl::Objects);
        objects.Open();
        for (int id = 11; id < 11 + tables; ++id) {
            objects.Append();
            objects.FieldByName(fld::ID).SetAsInteger(id);
            objects.FieldByName(fld::IDParent).SetAsInteger(0);
            objects.FieldByName(fld::Type).SetAsInteger(20);
            objects.FieldByName(fld::Image).SetAsInteger(20);
            objects.FieldByName(fld::Expanded).SetAsString("N");
            objects.FieldByName(fld::Name).SetAsString("Table " + std::to_string(id));
            objects.FieldByName(fld::Descript).SetAsString("");
            objects.Post();
        }
        objects.Close();
        scope.Commit();
    }
    ~Budget() { std::filesystem::remove_all(folder_); }
    // Copying is deleted because the destructor removes the folder. Two copies would each remove
    // the same folder.
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
};

// A prepared statement run again and again.
struct Statement {
    // The statement is prepared once and reused by Run. Its bound parameters persist across
    // sqlite3_reset, so callers rebind only what changes.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Run requires SQLITE_DONE, so it suits only statements that return no rows. When it throws,
    // the reset is skipped.
    void Run() {
        if (sqlite3_step(stmt) != SQLITE_DONE) throw std::runtime_error("step failed");
        sqlite3_reset(stmt);
    }
    sqlite3_stmt* stmt = nullptr;
};

// SQLITE_TRANSIENT makes SQLite copy the text, so the string may be destroyed right after the
// call. The explicit length means the text's size, not a terminator, decides how much is bound.
inline void BindText(sqlite3_stmt* stmt, int position, const std::string& text) {
    sqlite3_bind_text(stmt, position, text.c_str(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

// The budget's tables file opened directly, with the durability settings the program uses.
inline sqlite3* OpenDirect(const std::string& folder) {
    sqlite3* db = nullptr;
    // The open flags omit SQLITE_OPEN_CREATE, so the tables file must already exist in the folder.
    sqlite3_open_v2((folder + "/tables.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL;PRAGMA synchronous=NORMAL", nullptr, nullptr,
                 nullptr);
    return db;
}

// A direct side's store transaction and the journal rows it writes, as prepared statements.
class TDirectJournal {
public:
    // Each of the five statements is prepared once against db. The Begin, the rows, and Commit
    // must come in that order on the same connection. BEGIN IMMEDIATE takes the write lock at the
    // start of the transaction.
    explicit TDirectJournal(sqlite3* db)
        : begin_(db, "BEGIN IMMEDIATE"),
          commit_(db, "COMMIT"),
          row_(db,
               "INSERT INTO jTrans(NTrans,Act,Status,Date,Time,IDObject,Type,NameObject)"
               " VALUES(?,?,'APPLY',45000,0.5,?,?,?)"),
          integer_(db, "INSERT INTO jTrInteger(NTrans,NPart,Value) VALUES(?,?,?)"),
          text_(db, "INSERT INTO jTrText(NTrans,NPart,Value) VALUES(?,?,?)") {}

    void Begin() { begin_.Run(); }
    void Commit() { commit_.Run(); }
    // The transaction's jTrans row, applied.
    void Row(int nTrans, const std::string& act, int id, int type, const std::string& name) {
        sqlite3_bind_int(row_.stmt, 1, nTrans);
        BindText(row_.stmt, 2, act);
        sqlite3_bind_int(row_.stmt, 3, id);
        sqlite3_bind_int(row_.stmt, 4, type);
        BindText(row_.stmt, 5, name);
        row_.Run();
    }
    void Int(int nTrans, int part, int value) {
        sqlite3_bind_int(integer_.stmt, 1, nTrans);
        sqlite3_bind_int(integer_.stmt, 2, part);
        sqlite3_bind_int(integer_.stmt, 3, value);
        integer_.Run();
    }
    void Text(int nTrans, int part, const std::string& value) {
        sqlite3_bind_int(text_.stmt, 1, nTrans);
        sqlite3_bind_int(text_.stmt, 2, part);
        BindText(text_.stmt, 3, value);
        text_.Run();
    }

private:
    Statement begin_, commit_, row_, integer_, text_;
};

// The rows of a table of the folder as SQL values, every column but the counter.
struct TRows {
    int columns = 0;
    // The values are flattened row by row: row r, column c sits at r * columns + c. For example,
    // with 3 columns, the third value of the second row is at index 5.
    std::vector<std::string> values;  // row by row; NULL never occurs
    // Filled from the first row only, so that row's storage classes decide how every row is
    // written back.
    std::vector<bool> texts;          // per column
};

// Column 0 is skipped, so columns is the count minus one. sqlite3_column_text gives numbers as
// text. An empty table leaves values and texts empty.
inline TRows ReadRows(sqlite3* db, const std::string& table) {
    TRows rows;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, ("SELECT * FROM " + table).c_str(), -1, &stmt, nullptr);
    rows.columns = sqlite3_column_count(stmt) - 1;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (rows.texts.empty())
            for (int c = 1; c <= rows.columns; ++c)
                rows.texts.push_back(sqlite3_column_type(stmt, c) == SQLITE_TEXT);
        for (int c = 1; c <= rows.columns; ++c)
            rows.values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Writes the rows anew with one prepared insert per table in one transaction; returns seconds.
inline double WriteDirect(sqlite3* db, const std::vector<std::pair<std::string, TRows>>& tables) {
    // The time covers everything from BEGIN to COMMIT, including the deletes, the column probes
    // and the prepares.
    const auto start = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const auto& [name, rows] : tables) {
        // Emptying each table first makes the inserts rewrite it entirely rather than add to it.
        sqlite3_exec(db, ("DELETE FROM " + name).c_str(), nullptr, nullptr, nullptr);
        std::string columns, marks;
        // The probe is never stepped, because column names are available right after prepare. It
        // supplies the quoted names skipping column 0. For two columns a and b it builds "a","b"
        // and ?,?.
        sqlite3_stmt* probe = nullptr;
        sqlite3_prepare_v2(db, ("SELECT * FROM " + name).c_str(), -1, &probe, nullptr);
        for (int c = 1; c <= rows.columns; ++c) {
            columns += std::string(c > 1 ? "," : "") + "\"" + sqlite3_column_name(probe, c) + "\"";
            marks += c > 1 ? ",?" : "?";
        }
        sqlite3_finalize(probe);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(
            db, ("INSERT INTO " + name + "(" + columns + ") VALUES(" + marks + ")").c_str(), -1,
            &insert, nullptr);
        // at advances one row's width through the flattened values.
        for (size_t at = 0; at < rows.values.size(); at += rows.columns) {
            for (int c = 0; c < rows.columns; ++c) {
                const std::string& value = rows.values[at + c];
                // SQLITE_STATIC is used because the strings in tables stay alive until the step
                // finishes. Non-text columns are parsed with std::stod and bound as doubles.
                if (rows.texts[c])
                    sqlite3_bind_text(insert, c + 1, value.c_str(), static_cast<int>(value.size()),
                                      SQLITE_STATIC);
                else
                    sqlite3_bind_double(insert, c + 1, std::stod(value));
            }
            sqlite3_step(insert);
            // The reset lets the same prepared insert run for the next row.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
