// What the user has still to be told of a budget's tables files: kept in the users-data folder
// from the moment the program learns of it until the box that tells it is closed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Database.h"
#include "store/BudgetSeal.h"

// One thing to tell of the budget in `Folder`: what another program did to its tables file or
// its log while the program had it open, and where the rows it held are (Changed: written into
// the file, or the saved copy); or what an opening found beside its tables file and did (Finding:
// a log, or a pair of another copy, kept aside; its indexes rebuilt).
struct TUntold {
    std::string Folder;
    std::optional<TTablesChanged> Changed;
    std::optional<TTablesFinding> Finding;

    bool operator==(const TUntold& other) const;
};

// The record's file in the users-data folder.
inline constexpr char kUntoldRecordName[] = "vemly.untold";

// Adds the entry to the record, so that a program ended before the box told it (a logout, a
// kill, Exit right after the finding) tells it at its next start. The record is written whole
// under a temporary name, synced and renamed over the old one: it is the old record or the new
// one, never a part. False when it could not be written; never throws.
bool RecordUntold(const std::string& usersData, const TUntold& untold);

// The record as read at a start. It may have been damaged or written by someone else, so it is
// judged before anything of it is told: a record that is no record of this program (not its
// form, larger than any it writes, a value of another kind, a folder that is no whole path, a
// copy, log or file named that is no saved copy, kept-aside log or kept file, or tables file, of
// that folder; an unknown finding) is not read at all: it is renamed aside (KeptAs; empty when
// that failed), and Fault says why. An entry that names a kept-aside log by its "replacedFile"
// alone, as earlier versions wrote it, is read as such a log. Entries whose copy, log or file
// is gone (moved or deleted since), or whose folder is, are left out and forgotten: there
// is nothing true left to tell of them.
struct TUntoldRecord {
    std::vector<TUntold> Entries;
    std::string Fault;
    std::string KeptAs;
};
// The record's path in the users-data folder.
std::string UntoldRecordPath(const std::string& usersData);
TUntoldRecord ReadUntold(const std::string& usersData);

// Takes the entry out of the record, once the user was told; the record goes with its last
// entry. Never throws.
void ForgetUntold(const std::string& usersData, const TUntold& untold);
