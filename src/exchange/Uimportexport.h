// Branch exchange without a window: the check and export of a branch into a branch set in the
// temp folder and its packing by the user's archiver; and the import of an unpacked set into the
// open budget under new IDs. The checks of an archive and of an unpacked set are
// exchange/Uimportcheck.h.
//
// A branch set is a copy of EmptyBases in the temp folder holding only the branch's rows (every
// ID as in the source budget), its albums' pictures (Images/IMG<id>) and its collections' files
// (Files/DIR<id>). The export only reads the budget; the import runs inside the journal ("IMP",
// store/TransKindImport.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange/PackedTree.h"
#include "exchange/U_dosprocesstomemo.h"
#include "exchange/Uimportcheck.h"
#include "platform/Dates.h"
#include "store/FileEffects.h"

using TIDList = std::vector<int>;

// ---- The check: no algorithm of the branch reads data from outside it

// True when the branch of the object (of that type) may be exported. Otherwise `outside` holds,
// in the order of CollectBranchObjects, each number or pay of the branch whose algorithms read
// data of an object outside the branch (date functions of the calendar are every budget's), or
// whose algorithm is missing, each once. Tables, albums and collections always pass.
bool CheckBranchData(int id, int type, TIDList& outside);
// Appends the IDs of the numbers and pays below the folder, depth first in "Index01" order, at
// any depth.
void CollectBranchObjects(int folder, TIDList& list);

// ---- The export

// A name made fit to be a file's name: the blanks around it dropped, every "/" and control
// character "_" (an empty name or "." and ".." become "_" too).
std::string FileNameOf(std::string_view name);

// Deletes every row of the temp folder's Objects table.
void ClearTempObjects();
// How building the branch set ended.
enum class TBranchSet {
    Built,
    NoTempFolder,  // the temp folder could not be emptied or the template copied into it
    Stopped,       // the user stopped it; the caller empties the temp folder
};
// Phase 2: empties the temp folder, copies EmptyBases into it, ClearTempObjects, then adds the
// branch of the object: the rows of its objects (the root first, then depth first the children
// of each folder in "Index01" order, at any depth, the budget's objects read once) and of what
// each holds by its type. The albums and collections go into the set as their folders and files
// (CopyFilesOnly): a link to a file inside the budget's folder as that file, and what is no file
// (a pipe, a link that leads to no file) or lies outside the budget (a link that leads out of its
// folder, an album or collection whose folder is reached through a link) left out and named in
// `leftOut` (in the order of their paths); a file that cannot be copied throws the system's
// error. Between objects it lets the events run and ends at the
// stop flag, without the set's rows.
TBranchSet BuildBranchSet(int id, TLeftOut* leftOut = nullptr,
                          TProcessEvents events = TProcessEvents::PaintOnly,
                          const bool& stop = kNoStop);

// How packing ended.
enum class TPackResult {
    Done,       // the archiver ended with 0 and the archive reads whole under its name
    NoCommand,  // [Backup] BackupCommand is empty: nothing was run
    Failed,     // the archiver could not start or failed, or its archive is not whole
    Stopped,    // the user stopped it
};
// The archiver's command line of [Backup] in vemly.ini ("BackupCommand", "RecoveryCommand"). The
// installed lines pack with tar through zstd's fastest level on every core (what does not
// compress passes at nearly the speed of a copy) and unpack with tar, which tells gzip, zstd
// and a plain tar apart by their first bytes, so that archives of every version recover and
// import. A vemly.ini made before the section existed gets the installed lines, and so does
// one that holds a line an earlier version installed (gzip on one core), which the program
// never overwrites and its user never wrote; a line of the user's own runs as written, and a
// key that is there but empty stays empty, which the callers report.
std::string ReadBackupCommand(const char* key);
// The name an archive is packed under until it is whole: "<archive>.vlpart", beside it.
inline constexpr const char* kPartialArchiveExtension = ".vlpart";
// The file in the users-data folder that names the partial archive while it is written.
inline constexpr const char* kPackingRecordName = "vemly.packing";
std::string PartialArchiveName(const std::string& archive);
// The folder that a folder holding more than folders and files is packed from:
// "<folder>.vlpack", beside it (on its file system, where second names of its files can be
// made).
inline constexpr const char* kPackingFolderExtension = ".vlpack";
std::string PackingFolder(const std::string& folder);
// Packs everything in the folder into the archive with [Backup] BackupCommand. The folder's
// tables are written into their file first, so that the archive holds them whole. A folder that
// holds anything but folders and regular files (links not followed) that a budget's archive
// holds (BudgetArchiveHolds) is packed as its PackingFolder, made with CopyFilesOnly and removed
// afterwards (as is one a killed packing left): a link to a file inside the folder is packed as
// the file, and what is no file (a pipe, a socket, a device, a link that leads to no file or to a
// folder), lies outside the folder (a link that leads out of it) or is no entry of a budget's
// archive (a file of the user's beside the tables) is left out and added to `leftOut` (in the
// order of their paths); a folder of the empty budget (EmptyBases) so left out is packed empty,
// so that a budget's archive lacks none. A folder whose packing would lack a file of the empty
// budget (its VLBudget.ini missing, or a link that leads out of the folder) is not packed: no
// recovery would take the archive (Failed, the entry named in the memo). The archiver writes
// PartialArchiveName(archive) (a leftover of that name goes first), recorded in the users-data
// folder (kPackingRecordName) while it is written, so that the next start removes what a killed
// packing left wherever the archive was to be (a record that cannot be written fails the packing,
// the reason in the memo); only when it ended with 0 and what it wrote reads whole as an archive
// the program's own import and recovery take (ReadArchiveThrough), or, where [Backup] holds other
// lines than the installed ones, unpacks through the configured RecoveryCommand and passes the
// checks of the unpacked tree as the recovery and the import unpack it (UnpackArchive, into the
// PackingFolder, removed after; its listing is the reading of ReadArchiveThrough, so the archive
// is read once before the archiver unpacks it), is that written to the disk (its writing started
// while the archiver still writes it, so that little is left to write after it) and renamed over
// the archive.
// Otherwise it is removed and an archive of that name stays as it was (the caller has asked
// whether to replace it): a failure, a stop, a full disk or a crash never leaves a half-written
// archive under the archive's name. Why the archive did not take its name goes to the memo.
TPackResult PackFolder(const std::string& folder, const std::string& archive, TProcessMemo* memo,
                       const bool& stop, TLeftOut* leftOut = nullptr);
// Removes the partial archive that a killed packing recorded, wherever it lies (only a regular
// file of an absolute "*.vlpart" name), and the record: each start does so before anything is
// packed. No other "*.vlpart" file is touched: one in a folder that others share or sync may be
// what another packing is writing.
void RemoveRecordedPartialArchive();
// Phase 3: PackFolder of the temp folder, then the temp folder is emptied.
TPackResult PackBranchSet(const std::string& archive, TProcessMemo* memo, const bool& stop);

// ---- The import of the unpacked set in the temp folder

// Pairs of an old and a new ID in the order added; the first pair of an old ID counts. The new
// ID of an old one is found by its hash, whatever the number of pairs.
struct IDPair {
    int Old = 0;
    int New = 0;
};
class TIDPairList {
public:
    void Add(int oldId, int newId) {
        pairs_.push_back({oldId, newId});
        byOld_.try_emplace(oldId, newId);
    }
    // The new ID of the old one, or nothing when no pair holds it.
    std::optional<int> Find(int oldId) const;
    // The new ID, or the value itself when no pair holds it.
    int Map(int value) const { return Find(value).value_or(value); }
    const std::vector<IDPair>& Pairs() const { return pairs_; }

private:
    std::vector<IDPair> pairs_;
    std::unordered_map<int, int> byOld_;
};

// RemapImportIds (target), then MergeImportTables of the set without its derived pay data
// (ClearDerivedPayData: the automatic charges and balances that came with it are never taken,
// the recalculation writes them anew from the events). Every album and collection folder copied
// into the budget is named to `files` as created, so that a rollback removes it.
void ImportBranch(int target, TFileEffects& files);
// New IDs for the unpacked objects (from NextObjectId, in record-counter order) and every
// column and folder that refers to them; the roots go under the target. Then the algorithms'
// and schedules' IDs.
void RemapImportIds(int target);
// Rewrites one integer column of an unpacked table through the list, each row once, in
// record-counter order.
void RemapImportKeyField(const std::string& folder, const char* table, const char* field,
                         const TIDPairList& list);
// Renames Images/IMG<old> (Files/DIR<old>) to IMG<new> in two passes through "<name>~".
void RenameImportImageFolders(const std::string& folder, const TIDPairList& list);
void RenameImportFileFolders(const std::string& folder, const TIDPairList& list);
void RemapImportAlgorithms();
void RemapImportSchedules();
// Appends the unpacked rows to the open budget's tables and copies the unpacked albums and
// collections into its folder.
void MergeImportTables(TFileEffects& files);
// The earliest day of the unpacked set's pay data: the DateBegin of its active auto charges and
// the days of its pays' events but the automatic charges; nothing when it holds none.
std::optional<TDateTime> EarliestSetPayDay();
// Deletes every object that the temp folder's Objects table lists from the open budget by its
// type, with its rows; the albums' and collections' folders go when the store transaction
// commits (`files`). Each collection is first copied as it is now (with what was added after
// the import) into <saveFolder>/<k>, k its place in the list, which is emptied first.
void DeleteImportedObjects(TFileEffects& files, const std::string& saveFolder);
// After a new merge of the same archive: every collection saved at place k of the list by the
// import's undo replaces what the k-th imported object's folder holds, so that the redo brings
// back the files added after the import; the saved copies go when the transaction commits.
void RestoreImportedCollections(const std::string& saveFolder, TFileEffects& files);
