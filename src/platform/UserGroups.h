// Who may use a group, as the user database says.
#pragma once

#include <sys/types.h>

#include <string>

// The name of the account `user`, or of the group `group`, as the same database says (the files
// of VEMLY_USER_DB where it is set, see IsPrivateGroup), or empty where it names none or cannot
// be read.
std::string AccountName(uid_t user);
std::string GroupName(gid_t group);

// Whether the group `group` serves the user `user` alone, as the group of its own that many
// systems give each user: no other account of the user database has it as its primary group,
// and its member list names no other account. A member name that is no name of the user counts
// as another account, also one the database does not list; a group the database does not know
// has no members. The database is read through the C library (every account it lists), or,
// when the variable VEMLY_USER_DB is set and not empty (tests use it to judge groups without
// real accounts), from the files "passwd" and "group" in that folder, written as /etc/passwd and
// /etc/group are. False when the database cannot be read.
bool IsPrivateGroup(gid_t group, uid_t user);
