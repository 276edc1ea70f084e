// Tables files changed behind the program's back, as another program or another computer could
// change them, for the tests of what opening such a file does.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/TableDef.h"

namespace crafted {

// The folder's tables file.
inline std::string TablesFile(const std::string& folder) {
    return folder + (folder.ends_with('/') ? "" : "/") + kTablesFileName;
}

// Runs `sql` on the folder's tables file through a plain connection of its own.
inline void Run(const std::string& folder, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(TablesFile(folder).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db) << "\n"
        << sql;
    sqlite3_close(db);
}

// Runs `sql` on the folder's tables file through a connection that leaves its commit in the
// file's log at its close, as a program that has the file open leaves it (another computer's copy
// of a budget, whose log a sync tool brings); the log's path.
inline std::string RunLeavingLog(const std::string& folder, const std::string& sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(TablesFile(folder).c_str(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db) << "\n"
        << sql;
    sqlite3_close(db);
    return TablesFile(folder) + "-wal";
}

// The rows that `from` (a table and its condition, as in "Objects WHERE ID = 1") selects in the
// tables file, counted through a connection of its own; -1 when they cannot be counted.
inline std::int64_t RowsOf(const std::string& file, const std::string& from) {
    sqlite3* db = nullptr;
    sqlite3_stmt* count = nullptr;
    std::int64_t rows = -1;
    const std::string sql = "SELECT count(*) FROM " + from;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW)
        rows = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    sqlite3_close(db);
    return rows;
}

// The rows of a table of the folder's tables file, counted through a connection of its own;
// -1 when they cannot be counted.
inline std::int64_t Rows(const std::string& folder, const std::string& table) {
    return RowsOf(TablesFile(folder), "\"" + table + "\"");
}

// The SQL that made the table or index in the folder's tables file; empty when it has none.
inline std::string EntrySql(const std::string& folder, std::string_view entry) {
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
    std::string sql;
    if (sqlite3_open_v2(TablesFile(folder).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = ?1", -1, &query,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(query, 1, entry.data(), static_cast<int>(entry.size()), SQLITE_STATIC);
        if (sqlite3_step(query) == SQLITE_ROW)
            sql = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return sql;
}

inline std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The log of another computer's copy of the folder's tables file: a copy of the file as it is
// now, made in the folder `copyFolder`, changed by `sql` through a connection that leaves its log
// beside it, as a program that still has the file open leaves it. The log's path.
inline std::string LogOfChangedCopy(const std::string& folder, const std::string& copyFolder,
                                    const std::string& sql) {
    std::filesystem::remove_all(copyFolder);
    std::filesystem::create_directories(copyFolder);
    std::filesystem::copy_file(TablesFile(folder), TablesFile(copyFolder));
    return RunLeavingLog(copyFolder, sql);
}

}  // namespace crafted
