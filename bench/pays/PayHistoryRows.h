// A pay of a long history written directly with SQLite, for the pays' benchmarks: four events a
// day (a reading, a manual charge, an automatic charge, a payment), with positive and negative
// balances.
#pragma once

#include <sqlite3.h>

#include <string>

// Writes the pay `pay` ("Power") and `rows` history rows of it on the open connection.
inline void WritePayHistory(sqlite3* db, int pay, int rows) {
    const std::string id = std::to_string(pay);
    sqlite3_exec(db,
                 ("INSERT INTO Objects (ID, IDParent, Type, Image, Name, Descript, Expanded) "
                  "VALUES (" +
                  id +
                  ", 0, 60, 24, 'Power', 'Electricity', 'N');"
                  "INSERT INTO Pays (ID, Direction, FilterMode) VALUES (" +
                  id + ", 'O', '011110000000000')")
                     .c_str(),
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO PayHistory (ID, DateEvent, TypeEvent, Counter, IDCharge, "
                       "PrtyCharge, NManOper, Charge, ForPayment, Payment, CurBalance, Descript) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    const char* types[4] = {"CN", "CH", "CH", "PY"};
    for (int i = 0; i < rows; ++i) {
        const int kind = i % 4;
        const bool charge = kind == 1 || kind == 2;
        const std::string amount = std::to_string(10 + i % 90) + ".25";
        const std::string balance = std::to_string(i % 300 - 150) + ".5";
        const std::string descript = "event " + std::to_string(i);
        sqlite3_bind_int(insert, 1, pay);
        sqlite3_bind_int(insert, 2, 40000 + i / 4);
        sqlite3_bind_text(insert, 3, types[kind], -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, kind == 0 ? amount.c_str() : "", -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 5, kind == 2 ? 7 : 0);
        sqlite3_bind_int(insert, 6, kind == 2 ? 5 : 0);
        sqlite3_bind_int(insert, 7, kind == 2 ? 0 : kind + 1);
        sqlite3_bind_text(insert, 8, charge ? amount.c_str() : "", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 9, charge ? "0" : "", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 10, kind == 3 ? amount.c_str() : "", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 11, kind == 0 ? "" : balance.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 12, descript.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}
