// The references and ownerships across the rows of an unpacked branch set: each must be as the
// program's own writers leave them, before anything of the set is written into a budget.
#pragma once

#include <string>

#include "exchange/Uimportcheck.h"

struct sqlite3;

// Checks the rows of the set's tables in the tables file open on `db` (its `file` named in
// errors) against each other, by one table of rules, once every value has passed
// CheckSetValues and the objects CheckSetTree:
// - what the program keeps unique is unique: a table's row numbers, an album's picture numbers
//   and file names, a number's days, a pay's one row of settings, an algorithm's text parts,
//   data and variable descriptions by their numbers;
// - what is owned has one owner: an algorithm is named by one item (a number's or an auto
//   charge's), of the object that is its IDParent; a schedule by one auto charge;
// - an algorithm's datum reads nothing (IDObject -1), the calendar, or a number or pay of the
//   set as its TypeObject says, and its ParentObject is 0 or an object of the set;
// - an algorithm marked valid has a text that the algorithm checker accepts with its data.
// The first breach is BadValue with "<table>, <owner> <id>, field <field>: <reason>" as its
// detail. Throws EDatabaseError when the file cannot be read (a statement interrupted by the
// connection's progress handler included).
TArchiveCheck CheckSetReferences(sqlite3* db, const std::string& file);
