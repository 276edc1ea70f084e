// A user database of files for a test (VEMLY_USER_DB): groups and accounts judged without real
// accounts.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

#include "common/ScopedEnv.h"

class FakeUserDb {
public:
    // Writes "passwd" and "group" (lines as /etc/passwd and /etc/group hold them) into the
    // folder, which must exist, and points VEMLY_USER_DB at it for the object's life.
    FakeUserDb(const std::string& folder, const std::string& passwd, const std::string& group)
        : env_("VEMLY_USER_DB", folder) {
        std::ofstream(folder + "/passwd", std::ios::trunc) << passwd;
        std::ofstream(folder + "/group", std::ios::trunc) << group;
    }

    // A line of the passwd file.
    static std::string Account(const std::string& name, uid_t uid, gid_t gid) {
        return name + ":x:" + std::to_string(uid) + ":" + std::to_string(gid) +
               "::/nonexistent:/bin/sh\n";
    }
    // A line of the group file; `members` as the file lists them ("a,b").
    static std::string Group(const std::string& name, gid_t gid, const std::string& members) {
        return name + ":x:" + std::to_string(gid) + ":" + members + "\n";
    }

private:
    ScopedEnv env_;
};
