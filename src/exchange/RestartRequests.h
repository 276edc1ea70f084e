// The restart requests for a budget's backup, recovery and deletion: written by the program's
// dialogs into the settings, carried out by the start-up helper VLStartup at the next start,
// which also makes the daily backups.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exchange/PackedTree.h"
#include "platform/Dates.h"
#include "shell/MainState.h"

// The request codes of the setting "Startup".
enum TRestartRequest : int {
    kRequestNone = 0,
    kRequestBackup = 1,           // back up the budget into Startup1
    kRequestRecovery = 20,        // recover the budget from Startup1
    kRequestBackupRecovery = 21,  // back up, then recover
    kRequestDelete = 30,          // delete the budget
    kRequestBackupDelete = 31,    // back up, then delete
};

// The name of a backup of the budget made at `now` (the backup dialog's proposal, a daily or
// safety backup): <backup folder>/<last part of the budget's folder>_<mark>_<yyyymmdd-hhnnss>
// .vlbackup, the budget's part made fit for a file name, and the mark 8 hex digits that the
// budget's folder (in its normal form, NormalBudgetPath) gives, so that budgets of one folder
// name (/a/Home, /b/Home) each have their own backups.
std::string DefaultBackupName(const std::string& backupPath, const std::string& budget,
                              TDateTime now);

// Records the request for the budget in one transaction of the settings: Startup := code and
// the budget's folder, and Startup1 := the archive when one is given (a deletion leaves it as it
// was); StartupId := a new id, by which the helper knows the work of this request done, ending
// in the fingerprint of the code, the budget and the archive it names. Killed or failing
// half-way (EDatabaseError), it leaves the settings as they were.
void WriteRestartRequest(int code, const std::string& budget,
                         const std::optional<std::string>& archive);
// Clears the pending request (Startup := none), in one transaction; the archives it made stay.
void DropRestartRequest();

// Why a piece of the helper's work was not done: the language key of the message of the
// helper's "Startup.lng" and what the system or the archiver said.
struct TRequestFailure {
    std::string Key;
    std::string Detail;
    bool operator==(const TRequestFailure&) const = default;
};
using TRequestResult = std::optional<TRequestFailure>;

// Packs the budget's folder into the archive with [Backup] BackupCommand (the folder of the
// archive made when missing), adding to `leftOut` what the archive leaves out of it as no file
// (PackFolder).
TRequestResult BackupBudget(const std::string& budget, const std::string& archive,
                            TLeftOut* leftOut = nullptr);
// The budget's folder is taken in its normal form (NormalBudgetPath) by each of the three.
// Unpacks the archive into a staging folder <budget>.recovery beside the budget's, checks it as
// an import does (against the program's own tables; its tables by the gate, as a whole
// budget: CheckUnpackedBudget, watched by the services' BudgetCheckWait), clears the derived
// pay data it brought (ClearDerivedPayData) and lists a running budget kRecoveredRunning
// (shell/BudgetList.h: stopped until its first opening writes its charges and balances anew
// from its events and starts it again; a stopped budget stays stopped), marks it checked (the file
// <budget>.recovery-checked, holding the request's id), and only then moves the budget's folder
// into the trash and the staging folder into its place; the mark stays until the request is
// cleared. Any failure before the trash leaves the budget as it was. A staging folder left by
// an earlier run is finished or done again: a checked one beside a missing budget folder (a run
// broken off between the two moves) is put in its place; any other is removed and the recovery
// done again. A recovery whose mark holds `requestId` and has put its copy in place is done:
// nothing more happens. An archive refused names the archive, then the reason's detail.
TRequestResult RecoverBudget(const std::string& budget, const std::string& archive,
                             const std::string& requestId);
// Moves the budget's folder into the trash and takes its rows out of the budget list; a
// folder that is gone already leaves only the rows to take out.
TRequestResult DeleteBudget(const std::string& budget);

// Carries out the request pending in the settings (the backups of 21 and 31 into an archive of
// the default name in the backup folder, made first while the budget's folder exists: named
// and recorded (StartupBackup) at the request's first try, before it is packed, and reused by
// its retries once whole) and clears Startup once it is done; a failure leaves the request
// pending. A request whose parts do not belong together (its code, budget and archive not
// those its id was written with: written in part over an earlier request's leftovers) is not
// carried out but dropped, nothing touched: the failure "RequestNotWhole" names its budget
// and archive. A request is carried out at most once: when its work is done but
// the request cannot be cleared (the settings held by another process), the failure is
// "NotCleared", and the next start, finding the work done on disk (the recovery's mark, a
// backup's mark StartupBackupDone in the users-data folder, a deleted budget's folder gone),
// only clears it. Nothing pending: nothing is done but the marks of the last request's
// work removed, which a start killed once it had cleared the request left. What its backups
// left out as no file is added to `leftOut`.
TRequestResult CarryOutRequest(const TMainState& state, TDateTime now, TLeftOut* leftOut = nullptr);
// On the first start of a day (the setting LastStart before today) with DeilyBackup 1: backs up
// every budget of the budget list whose folder is complete into the backup folder, unless a
// backup of that day is there already (HasBackupOfDay), then keeps its BackupCount newest
// backups (at least the day's; those named without a budget's mark count with the one listed
// budget of their folder name, with none when two share it), never taking an archive that the
// pending request still needs (the one it names and its recorded safety backup), which it
// carries out after the daily backups. The failures (a backup not made, older ones not
// deleted), in list order; what the backups left out as no file is added to `leftOut`.
std::vector<TRequestFailure> DailyBackup(const TMainState& state, TDateTime now,
                                         TLeftOut* leftOut = nullptr);
// Whether the backup folder holds a backup of the budget made on the day (named by
// DefaultBackupName with that day's date). Such a file is whole: packing gives an archive its
// name only once it reads whole.
bool HasBackupOfDay(const std::string& backupPath, const std::string& budget, TDateTime day);
// Deletes all but the `count` newest backups of the budget in the backup folder (named by
// DefaultBackupName, by the date and time in their names); at least one stays. With
// `unmarkedAreOwn`, the backups named before names carried the budget's mark
// ("<folder name>_<yyyymmdd-hhnnss>.vlbackup") count as the budget's too; the backups of
// another budget, of any folder name, are never touched. The archives of `needed` (however
// their paths are spelt) are neither deleted nor counted. A backup that cannot be deleted is a
// failure "TrimFailed" naming each such backup with the system's reason.
TRequestResult KeepNewestBackups(const std::string& backupPath, const std::string& budget,
                                 int count, bool unmarkedAreOwn,
                                 const std::vector<std::string>& needed);
