// Files and folders kept in step with a store transaction of the open budget: what a failed
// step created goes on rollback; what a step deletes, and the copies it puts in place, wait for
// the commit, which records them so that the budget's next opening finishes what a kill cut off.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/Database.h"

class TGateWatch;

// The file effects of one store transaction. A step that creates a file or folder of the budget
// names it here, so that a rollback removes it again; a step that deletes one, or puts a copy in
// place of one, asks for it here instead of doing it, so that a rollback finds it still in place.
// What waits for the commit is written into the budget's tables (jTrAfterCommit) in the same
// store transaction as the step, carried out once the step has committed and then marked done;
// the budget's next opening carries out what a kill left undone (FinishCommittedFileWork). The
// tables and the folders then agree whether the transaction commits, fails or is killed. A kill
// before the commit skips the removals of the rollback, so it can leave what no committed row
// names: a folder the step made (RemoveUnnamedObjectFolders, RemoveUnownedJournalFolders) and
// a temporary copy (RemoveTemporaryCopies, store/Utransactions_undo.h), which the next opening
// removes.
class TFileEffects {
public:
    TFileEffects() = default;
    TFileEffects(const TFileEffects&) = delete;
    TFileEffects& operator=(const TFileEffects&) = delete;

    // A folder or file that the step has just created (that did not exist before): it is
    // removed, with whatever was put into it, when the transaction rolls back.
    void CreatedFolder(std::string path);
    void CreatedFile(std::string path);
    // A file or folder (with everything in it) to delete once the transaction has committed;
    // nothing happens when it rolls back. A path that does not exist then is no error; one that
    // stays is the main window's fatal error kFolderNotDeleted, and the other effects go on.
    void DeleteAfterCommit(std::string path);
    // Puts a copy of the file `source` at `path` with the commit, in place of a file or link of
    // the name: the bytes go now into a temporary file beside it (TemporaryCopyName), named for
    // the rollback before the copy starts, which is renamed over `path` once the transaction has
    // committed, in the order of the deletions. Nothing half written ever stands under `path`,
    // and a rollback leaves `path` as it was. False, with the system's reason, when the copy
    // cannot be made: nothing of it is left and nothing is asked for.
    bool CopyAfterCommit(const std::string& source, const std::string& path,
                         std::error_code& error);

    // The transaction is the step of the journal's row nTrans (TTransKinds::Step): Record writes
    // that number with each record, so that the next opening does the work only while the
    // journal holds that step (FinishCommittedFileWork). Without it the records name no step
    // (a purge's, which deletes only the folders of the transactions it deletes).
    void ForStep(int nTrans) { step_ = nTrans; }
    // Writes what waits for the commit into the jTrAfterCommit table of the budget in the folder
    // `budget`, inside the store transaction that is about to commit, in place of what the table
    // held (work already done: a step finishes its work, or the opening does, before the next
    // step runs). Writes nothing for a step that neither created nor asked for anything. Paths
    // outside the budget's folder are carried out after the commit but not recorded. Throws
    // EDatabaseError, and the transaction then rolls back.
    void Record(const std::string& budget);
    // The transaction has committed: carries out the deletions and renamings in the order asked
    // for, then empties the table where Record wrote records (a failure to do so is left to the
    // next step's Record or the next opening, which do the same work again).
    void Committed();
    // The transaction has rolled back: removes what was created, the newest first; what
    // cannot be removed stays, unreported (the step that failed has reported already).
    void RolledBack();

    // How far the effects asked for reach: taken when a savepoint of the transaction (an inner
    // TTransactionScope) begins, for RolledBackTo when it rolls back.
    struct TMark {
        std::size_t Created = 0, AfterCommit = 0;
    };
    TMark Mark() const { return {created_.size(), afterCommit_.size()}; }
    // The savepoint begun at the mark has rolled back while the transaction goes on: removes what
    // was created since, the newest first, and forgets what was asked for since; what came
    // before stays for the transaction's commit or rollback.
    void RolledBackTo(TMark mark);

private:
    // What waits for the commit: a deletion of Path (no Source), or the renaming of the
    // temporary copy Source over Path.
    struct TAfterCommit {
        std::string Path;
        std::optional<std::string> Source;
    };
    std::vector<std::string> created_;
    std::vector<TAfterCommit> afterCommit_;
    std::string recordedIn_;  // the budget whose table Record wrote records into, until Committed
    int step_ = 0;
};

// The temporary name beside `path` under which CopyAfterCommit writes its copy: ".~<name>.part"
// in the same folder.
std::string TemporaryCopyName(const std::string& path);
// Whether a file's name is one of TemporaryCopyName's.
bool IsTemporaryCopyName(std::string_view name);

// Whether the name is "<prefix><digits>", the digits (at most nine) making an ID or a
// transaction's number: the names of an album's (IMG), a collection's (DIR) and a transaction's
// ("") folder.
bool IsNumbered(std::string_view name, std::string_view prefix);
// Whether a path of the table of the work after the commit (relative to the budget's folder)
// names what a step of the journal records there: a file or folder in an album's, a
// collection's or a transaction's folder (Images/IMG<id>, Files/DIR<id>, jTrFiles/<n>), or that
// folder itself; every part a plain name ("/" between them, no "", "." or ".." part).
bool IsFileWorkPath(std::string_view relative);
// The first part of the path (relative to the budget's folder) that is a symbolic link, as the
// path up to it; nothing when every part of it that exists is reached without following a link.
// Each part is looked at with lstat, from the budget's folder down, never by the path's text.
std::optional<std::string> LinkOnTheWay(const std::string& budget, std::string_view relative);

// What FinishCommittedFileWork found in the table of the work after the commit: how many
// records, how many of them no step of the journal made (left undone), the first
// kNamedDroppedWork of these named as "jTrAfterCommit, row <N>: <Path>", and how many of the
// others find work still to do in the budget's folder (FileWorkPending).
struct TFileWorkFound {
    int Records = 0;
    int Dropped = 0;
    std::vector<std::string> Named;
    int ToDo = 0;
    // The record of the row N, its path `path`, is left undone.
    void Drop(std::int64_t row, std::string_view path);
};
inline constexpr int kNamedDroppedWork = 10;

// A row of the journal as the records of the work after its commit see it: its status and what
// chooses its kind.
struct TFileWorkStep {
    std::string Status, Act;
    int IDObject = 0;
    int Type = 0;
};

// Which records of a budget's work after a commit a step of its journal made, and which are
// thus carried out (see FinishCommittedFileWork). A subclass reads the journal's rows and the
// budget's objects; each row is read once for the records of one step, which follow each other,
// and no list that grows with the table is held.
class TFileWorkJudge {
public:
    virtual ~TFileWorkJudge() = default;
    // Whether a step of the journal made the record of the work on `path` (a path of
    // IsFileWorkPath's forms; `renaming` a copy put in place, else a deletion) that names the
    // step nTrans.
    bool Made(std::string_view path, bool renaming, int nTrans);

protected:
    // The journal's row nTrans (above 0); nothing when the journal holds none.
    virtual std::optional<TFileWorkStep> ReadStep(int nTrans) = 0;
    // The Type of the budget's object of the ID; nothing when it has none.
    virtual std::optional<int> ObjectType(int id) = 0;

private:
    std::optional<TFileWorkStep> Step(int nTrans);

    std::optional<int> lastNTrans_;
    std::optional<TFileWorkStep> lastStep_;
};

// Whether carrying out the record (relative paths: the deletion of `path`, or the renaming of
// the temporary copy `source` over it) would change anything in the budget's folder now: what
// is to go is there, or the copy to put in place is.
bool FileWorkPending(const std::string& budget, std::string_view path, std::string_view source);

// Carries out the work that the journal's last committed step recorded for after its commit in
// the budget in the folder (jTrAfterCommit) and a kill left undone, then empties the table.
// Every piece of it may run again: a deletion of what is gone does nothing, a renaming whose
// temporary copy is gone was done. It acts only on a path of the forms a step records
// (IsFileWorkPath) that is reached without following a link (LinkOnTheWay), and only renames
// the temporary copy beside it (TemporaryCopyName): the opening's gate (JudgeBudgetFiles,
// store/SetGate.h) has refused a budget whose table names anything else before this runs, so
// such a row is passed over here only when the folder changed in between. The table may come
// from elsewhere, so a record is carried out only where a step of the journal made it:
// - the deletion of an album's or a collection's folder that no album or collection of the
//   budget has, or of a transaction's folder that no row of the journal has (the step that
//   deleted the object or the row recorded it; the opening removes such folders anyway);
// - any other work only where its row's NTrans names a row of the journal whose step committed
//   (applied or undone: APPLY, BACK), and only the work that the kind of that step records, on
//   that path (TTransKinds::RecordsFileWork: a picture of the row's album put in place or
//   deleted by an album's change, the list of the imported objects in the row's own folder put
//   in place by an import). A step of a kind that records no file work (a renaming) made none.
// Any other record (one of a budget made before the records named their step among them) is
// dropped, left undone, and counted in what it returns. What fails is passed over unreported.
// Every opening of a budget's tables runs it (TDM::OpenBudget), before the rows left unfinished
// are settled, in the form below.
TFileWorkFound FinishCommittedFileWork(const std::string& budget);
// The same at a budget's opening, whose check has read the records already without acting on
// them (`read`, JudgeBudgetFolder of store/SetGate.h), so that a Stop then left the budget as it
// was: where none of them finds work to do, the table is only emptied; else each is judged again
// and carried out, the watch (if any) told how far the work got. It is not stopped: the work
// finishes steps that have committed.
void FinishCommittedFileWork(const std::string& budget, const TFileWorkFound& read,
                             TGateWatch* watch);
// The text that names the records FinishCommittedFileWork dropped in the budget in the folder,
// in the texts of the language folder (Main.lng "StrFileWorkDropped"); "" when it dropped none.
std::string DroppedFileWorkText(const std::string& folder, const TFileWorkFound& found,
                                const std::string& langPath);

// A store transaction on the open budget's tables (TTransactionScope) with its file effects:
// Commit records the work that waits for the commit, commits the tables and then carries the
// work out; leaving the scope without Commit rolls the tables back and then removes what was
// created. Nested in another store transaction its tables are a savepoint of the outer one, so
// only the outermost one may carry file effects that wait for the commit: pass its Files() down
// to the steps inside.
class TBudgetTransaction {
public:
    // Throws EDatabaseError when the folder's tables file cannot be opened.
    explicit TBudgetTransaction(const std::string& folder);
    ~TBudgetTransaction();
    TBudgetTransaction(const TBudgetTransaction&) = delete;
    TBudgetTransaction& operator=(const TBudgetTransaction&) = delete;

    TFileEffects& Files() { return files_; }
    void Commit();

private:
    std::string folder_;
    std::optional<TTransactionScope> scope_;
    TFileEffects files_;
};
