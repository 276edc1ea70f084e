// The seal of a budget folder's tables file: the mark that it is as this program left it, so
// that its opening need not judge every row again (store/SetGate.h); and the judgement, at every
// opening, of the log found beside a tables file.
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
// Beside the seals, the record of each folder's tables file (store/HoldRecord.h) says, by the
// bytes of the file and its log (platform/HeldLog.h), which file and log this program's connection
// holds, or that its last close left the file with no log. Every opening judges by it, before
// SQLite reads anything, the log it finds beside the file:
// - after a close that left no log, a log is another program's (as a sync tool brings another
//   computer's while the budget is open there): it is kept aside and never read into the file.
//   Where the file too is no longer the one the close left, the two came together: they are
//   judged on a copy (store/ArrivedPair.h) and taken when they make a whole budget; otherwise the
//   log is kept aside and a copy of the file beside it, and the file opens alone;
// - after an end with the file open (a kill, or a close that found the file or its log replaced),
//   a copy of its own log that the program was putting back and that a kill left in the folder
//   goes into the log's place; then the log is the file's own, and SQLite completes the file from
//   it, when both are the ones recorded. A file that is provably another (another header than
//   the one the program's last write left) has the program's log kept aside, which holds pages
//   written for the other file; a log that is not the recorded one, beside the recorded file, is
//   another program's and is kept aside; a file and log both new are judged as a pair, as above.
//   The file (its log included) is then checked whole once (CheckWholeFile): damage in its
//   indexes alone is mended, other damage refuses the file and leaves it as it was.
// What an opening kept aside or mended is told to the user (TakeTablesFindings).
#pragma once

#include <string>
#include <vector>

class TGateWatch;

// The folder that keeps the seals (the users-data folder), and from now on the seals and the
// records are kept, and the logs judged, as said above. Set at the start (TDM::PrepareTables, and
// in each helper program).
void SetSealFolder(const std::string& usersData);
// What JudgeLogBeside did that its caller must know: a file and log that came together were
// judged on a copy and taken whole (their rows judged there by the gate, as a whole budget of the
// folder: the opening need not judge them again), or its watch stopped it (the file and log
// left as they were, and judged again at the next opening).
enum class TLogJudgement { Done, PairTaken, Stopped };
// Judges, as said above, the log beside the folder's tables file, so that SQLite never reads a
// log into a file it was not written for. Every opening of the file by this program's connection
// does it first (TTablesHooks), and so does a reading of it by a connection of its own before it
// reads the log. A copy of its own log that the program was writing back and that a kill left
// holding no whole header is removed. `watch`, if given, is told of the judgement of a pair and
// of the whole check, and may stop them. Throws EDatabaseError naming the file when a log cannot
// be moved, and when the check after an end with the file open finds damage beyond its indexes.
TLogJudgement JudgeLogBeside(const std::string& folder, TGateWatch* watch = nullptr);
// Whether the budget folder's tables file is exactly as this program left it when it last
// closed it trusted (its seal matches).
bool BudgetSealHolds(const std::string& folder);
// The budget folder's rows have been judged, or its seal held, at its opening: it is trusted
// and sealed as its tables file is now, and again each time this program's connection to it
// closes.
void TrustBudget(const std::string& folder);

// What an opening, or a connection, did beside a tables file that the user is told of.
enum class TTablesFindingKind {
    // This program's log of a file that another one has since replaced, kept aside (Path).
    LogOfReplacedFile,
    // A log that another program put in the place of this program's own, kept aside (Path).
    LogOfAnotherCopy,
    // A log that came while this program had left none, kept aside (Path).
    LogCameWhileClosed,
    // A file and log that came together and make no whole (Detail: why): the log kept aside
    // (Path) and a copy of the file beside it (File); the file opened alone.
    PairNotWhole,
    // The tables file (Path) was found damaged in its indexes alone and they were rebuilt
    // (Detail: SQLite's first finding).
    IndexesRebuilt,
};
struct TTablesFinding {
    TTablesFindingKind Kind = TTablesFindingKind::LogOfReplacedFile;
    std::string Path;
    std::string File;
    std::string Detail;
};
// The path under which the copy of the tables file kept aside with the log at `log` stands, where
// the two came as a pair that is no whole (PairNotWhole): "tables.sqlite of another copy, kept
// aside <date time>" beside "tables.sqlite-wal of another copy, kept aside <date time>". Whether
// it is there or not; empty for a path that names no kept-aside log.
std::string KeptFileOfLog(const std::string& log);
// Whether the finding kept a log aside (at Path), whose rows the user may want back.
bool KeptALog(const TTablesFinding& finding);
// What was done since the last call, by this program or by a helper program on the same
// users-data folder (the record of them is kept in the seals' folder until it is taken), oldest
// first; each is given once.
std::vector<TTablesFinding> TakeTablesFindings();
