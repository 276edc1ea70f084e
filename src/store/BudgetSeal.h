// The seal of a budget folder's tables file: the mark that it is as this program left it, so
// that its opening need not judge every row again (store/SetGate.h).
//
// A seal is a small file in the users-data folder's "Seals", one per budget folder, holding the
// folder and the stamp of its tables file (and of its log and journal, where they hold anything)
// as the system gives it: device, file number, size, and the times of the last change of its
// bytes and of its entry, to the nanosecond. No program can write into the file, replace it or
// put another in its place without changing that stamp (the time of the entry's change is set
// by the system alone), so a seal that matches says that no one has touched the file since.
//
// This program writes a seal only for a budget it trusts: one whose rows the gate judged at its
// opening, or whose seal matched then. Its connection to the file then writes the seal anew each
// time it closes, but only when that connection alone wrote the file meanwhile: the file at the
// path is still the one it opened (by device and file number), no other connection committed
// changes to it, and nothing outside SQLite wrote into it (TTablesHooks, platform/Database.h).
// Otherwise, and when a connection opened on a trusted budget finds its file no longer matching
// its seal, the trust (and the seal) ends until the next opening judges the file again. A tables
// file that is a symbolic link is never sealed. A budget left open by a killed program keeps the
// seal of its opening, which its changed file no longer matches.
//
// Beside the seals, each connection records which file it holds, until it closes holding it:
// the file's number with the size and times its own last write left (what survives the disk's
// mounting again under another device number), its log's number, and whether a write of its own
// is under way. A record left by a program that ended with the file open (or kept by a close
// that found the file or its log replaced) is read at the next opening: a log beside the file is
// the file's own, and SQLite completes the file from it, unless
// - the file is provably another (another number, or the same number with another size or time
//   of the last change of its bytes than the record's, as a file copied over it in place has;
//   never the time of the entry's change, which a chmod, a chown, an extended attribute or a
//   hard link moves too) and the log is the one the record names: it may hold pages written for
//   that other file;
// - or the file is the one the record names and the log is not: another program put it there.
// The opening keeps such a log aside under a name that says what it is, opens the file without
// it, and the budget's opening tells the user where it is.
#pragma once

#include <string>
#include <vector>

// The folder that keeps the seals (the users-data folder), and from now on the seals are kept
// as said above. Set at the start (TDM::PrepareTables).
void SetSealFolder(const std::string& usersData);
// Keeps aside, as said above, a log that this program left beside the folder's tables file when
// it ended holding another file at that path (TakeLogsKeptAside names it), so that SQLite never
// reads it, nor copies it into this file. Every opening of the file by this program's connection
// does it first (TTablesHooks), and so does a reading of it by a connection of its own before it
// reads the log. Throws EDatabaseError naming the file when the log cannot be moved.
void KeepAsideLogOfAnotherFile(const std::string& folder);
// Whether the budget folder's tables file is exactly as this program left it when it last
// closed it trusted (its seal matches).
bool BudgetSealHolds(const std::string& folder);
// The budget folder's rows have been judged, or its seal held, at its opening: it is trusted
// and sealed as its tables file is now, and again each time this program's connection to it
// closes.
void TrustBudget(const std::string& folder);
// A log that an opening kept aside: its new path, and whether it was this program's log of a
// file that another one replaced (else another program put it in place of this program's log).
struct TLogKeptAside {
    std::string Path;
    bool OfReplacedFile = true;
};
// The logs that openings kept aside since the last call, and forgets them.
std::vector<TLogKeptAside> TakeLogsKeptAside();
