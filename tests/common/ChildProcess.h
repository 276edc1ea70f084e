// Killing a child process where it stops in the middle of its work, for the tests of what a
// crash leaves in the tables, and the integrity check of a tables file afterwards.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/Table.h"

// Runs `work` in a child process and kills it with SIGKILL as soon as it stops where it is to be
// killed (PauseToBeKilled): the child names the moment, so the kill comes there on any machine,
// however fast or loaded. A child that ends without stopping fails the test. The parent must
// hold no connection to the child's folders meanwhile. (A kill at a file call the child makes,
// rather than at a point of its own code, is placed with KillPoints.h.)
template <class TWork>
void KillDuring(TWork work) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        try {
            work(ready[1]);
        } catch (...) {
        }
        _exit(1);  // reached only when the child did not stop
    }
    close(ready[1]);
    char signal = 0;
    const bool stopped = read(ready[0], &signal, 1) == 1;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    EXPECT_TRUE(stopped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended without stopping to be killed";
}

// Stops the child of KillDuring where it is to be killed: tells the parent through `pipe` and
// waits, doing nothing more, for the kill.
[[noreturn]] inline void PauseToBeKilled(int pipe) {
    const char signal = 'r';
    if (write(pipe, &signal, 1) != 1) _exit(2);
    for (;;) pause();
}

// Stops the child of KillDuring at the `at`-th change of the table's data, the journal view's
// refresh for the journal; 0 never stops it.
inline void PauseAtDataChange(TTable& table, int at, int pipe) {
    const auto changes = std::make_shared<int>(0);
    table.AddDataChangeHandler([=](TTable&, const TField*) {
        if (++*changes == at) PauseToBeKilled(pipe);
    });
}

// SQLite's integrity check of a folder's tables file: "ok" when it is sound.
inline std::string IntegrityOf(const std::string& folder) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((folder + "/tables.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string result = "cannot check";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}
