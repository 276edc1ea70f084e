// The checks of a branch archive and of its unpacked set, before anything of it is written into
// a budget: the archive's listing, the unpacked tree, the tables file's structure, and the set's
// objects, rows and folders.
#pragma once

#include <cstdint>
#include <string>

#include "exchange/U_dosprocesstomemo.h"

class TGateWatch;

enum class TArchiveProblem {
    None,
    Unreadable,      // not an archive, damaged or truncated (Detail: the reader's reason)
    NotAFile,        // the archive's path is a pipe, device, socket or folder (Detail: the path)
    AbsolutePath,    // an entry with an absolute name (Detail: the entry)
    ParentPath,      // an entry with a ".." part
    Link,            // a symbolic link, or a hard link to no earlier file of the archive
    SpecialFile,     // a device, pipe or socket
    UnpackFailed,    // the archiver is not configured, could not start or failed
    NoTables,        // the unpacked set holds no tables of a budget, or no object
    OtherStructure,  // its tables file is not exactly the budget's structure, or unsound
    Unexpected,      // an entry that no budget's archive holds, or a folder of no object
    TooLarge,        // it needs more room than the folder has free (Detail: the folder)
    BadTree,         // duplicate IDs, unknown object types, or objects that are not one tree
    ForeignRows,     // rows of no object of the set (Detail: the table)
    Stopped,         // the user stopped the check
    BadValue,        // a value the program never writes (Detail: table, row's object, field)
    CheckFailed,     // the check itself failed (Detail: the reason)
    OtherHeader,     // a header the listing does not read as the archiver does (Detail: where)
    NotWhole,        // a whole budget's archive lacks an entry of the empty budget (Detail: it)
    Outside,         // the unpacked tree holds what the listing does not (kept last)
};
struct TArchiveCheck {
    TArchiveProblem Problem = TArchiveProblem::None;
    std::string Detail;
    explicit operator bool() const { return Problem == TArchiveProblem::None; }
};

// The language key of a refusal ("ArcParentPath") and its text where the language file has
// none; the import dialog and the start-up helper name refusals so.
struct TProblemText {
    const char* Key;
    const char* Text;
};
TProblemText ArchiveProblemText(TArchiveProblem problem);

inline constexpr bool kNoStop = false;

// Whether a budget's archive may hold an entry of that path (relative to the folder it unpacks
// into, "/" between its parts) as a folder or as a file: the listing of UnpackArchive refuses
// any other (Unexpected).
bool BudgetArchiveHolds(const std::string& key, bool folder);

// Whether the archive is whole and one that UnpackArchive takes before it unpacks anything: a
// regular file that libarchive lists and reads to its end (at least one entry), each entry by
// the rules of UnpackArchive's listing, and headers that the listing and an archiver read alike
// (TTarHeaders), all from one reading of the archive; the room is not counted. The packing asks
// it before an archive takes its final name, so that no archive the program writes is refused by
// its own import or recovery.
TArchiveCheck ReadArchiveThrough(const std::string& archive);

// Reads the archive through once first (libarchive, nothing written; only a regular file is
// opened, never a pipe, device or socket, by TArchiveReader): every entry is a plain file or folder inside the folder, or
// a hard link to an earlier file entry of the archive, one that a budget's archive holds
// (tables.sqlite, VLBudget.ini, Images/IMG<id>/..., Images/mini, Images/tmpload,
// Files/DIR<id>/..., jTrFiles/<n>/...), and all of them (a hard link counting its file's bytes)
// fit into the folder's free space; and its tar headers are read from the same stream as an
// archiver reads them (TTarHeaders, exchange/TarHeaders.h), so that a header the listing passes over (a pax
// global header) or reads otherwise refuses the archive. Then unpacks it into the folder (which
// should be empty) with [Backup] RecoveryCommand, whose process may write no file larger than
// the largest the listing holds, walks the unpacked tree without following links (only what
// the listing showed, files of the listed sizes; each name of a hard link becomes a file of its
// own; folders get mode 0700, files 0600), and checks its tables file, opened for reading only
// under SQLite's defensive settings: exactly the program's own structure of a budget's tables
// (BudgetSchema of tools/TableSchema.h; no trigger, view or other object) and sound. Throughout,
// `events` run every few megabytes read, every few hundred entries walked and every 50 ms of a
// statement, and `stop`, read after them and while the archiver runs, ends the check (Stopped). On
// a refusal every folder left below the folder gets its owner's rights, so that the caller can
// remove it.
TArchiveCheck UnpackArchive(const std::string& archive, const std::string& folder,
                            TProcessEvents events, const bool& stop = kNoStop);
// Empties the temp folder and UnpackArchive into a new folder of its own (mode 0700). Then the
// set's rows go into a fresh tables file of the temp folder without the fixed objects (the
// calendar's and the journal's, IDs 9 and 10, that a whole budget's archive carries), and the gate
// judges them as a branch to go under the folder `target` of the open budget (JudgeSet,
// store/SetGate.h: every value by its field's rule, the rows against each other, one tree whose
// depth below `target` stays within kMaxTreeDepth, what the algorithms' data read, unique keys;
// each album's pictures in its folder of the set); every album and collection folder belongs to an
// object of the set and they fit into the budget's file system. The folders (without the Images
// folder's own mini and tmpload, each album's staging folders emptied) then go into the temp folder
// beside the fresh file, and the unpacked archive goes. These checks, too, let `events` run and end
// at `stop`. On a problem (a stop included) the temp folder is emptied again. The room counted in
// the budget's file system is what the import writes there: the albums and collections, the list of
// imported objects and the merged rows (each about the size of the set's tables file), and
// `pending` bytes more (the journal's copy of the archive, while it is still to be written);
// without it TooLarge names the budget's folder. Nothing thrown leaves the check: an exception is
// the refusal CheckFailed with its reason (TooLarge for a full disk).
TArchiveCheck UnpackBranchSet(const std::string& archive, TProcessEvents events,
                              const bool& stop = kNoStop, std::uintmax_t pending = 0,
                              int target = 0);

// Judges the branch set that the export has just built in the temp folder by the gate the
// import's set passes (JudgeSet as a branch), so that no export is packed that its own import
// would refuse (a text a version before the field rules stored with a tab, say). Nothing thrown
// leaves it.
TArchiveCheck CheckBuiltBranchSet();

// Judges the tables of a budget that UnpackArchive unpacked into the folder by the gate, as the
// whole budget a recovery puts in place (JudgeSet as a budget, which demands every entry of the
// empty budget: NotWhole), before anything is replaced, with `watch` (if any) told how far it
// got and able to stop it (Stopped). Nothing thrown leaves it.
TArchiveCheck CheckUnpackedBudget(const std::string& folder, TGateWatch* watch = nullptr);
