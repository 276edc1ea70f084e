// Another connection's hold on the users-data tables against writes, for the tests of what
// the program does when its settings cannot be written.
#pragma once

#include <sqlite3.h>

#include <string>

// Another process's hold on the users-data tables against writes, as long as it lives.
class HeldUsersData {
public:
    explicit HeldUsersData(const std::string& usersDataPath) {
        sqlite3_open((usersDataPath + "tables.sqlite").c_str(), &db_);
        held_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~HeldUsersData() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    HeldUsersData(const HeldUsersData&) = delete;
    HeldUsersData& operator=(const HeldUsersData&) = delete;
    bool Held() const { return held_; }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};
