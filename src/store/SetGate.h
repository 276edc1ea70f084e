// The one gate that a set of a budget's tables passes before anything of it is written or acted
// on, at every door: the import of a branch archive, the export's check of the set it built, the
// recovery of a backup and the opening of a budget folder.
//
// Its rules are tables by level: each value by the rule of its field (store/FieldRules.h, the
// table that the dialogs and the journal's kinds read), each pair of rows by the cross-row rules
// (what the program keeps unique, what has one owner, what a datum reads), and the whole by a
// short list of whole-set rules: one tree of bounded depth (kMaxTreeDepth), algorithm data that
// name an object of their type and read nothing the data chooser forbids (a branch holds no
// numbers whose algorithms read each other in a ring, algorithms/NumberRings.h; a whole budget
// made before the chooser refused a ring may hold one, which its recalculation names), unique
// keys, and for a whole budget its fixed objects, every entry of the empty budget and its
// pending file work. Every refusal names the table, the
// object and the field, with the reason.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

struct sqlite3;
struct TFileWorkFound;

// What a set holds; the two differ only in that.
enum class TSetKind {
    // A branch: objects of the six types whose roots share one parent outside the set, their
    // rows, and the albums' pictures in Images/IMG<id> of the set's folder.
    Branch,
    // A whole budget: its root (0, the parent of every top object), the fixed calendar and
    // journal objects 9 and 10, the journal's tables with the file work its last step left
    // (jTrAfterCommit), and the calendar. A picture named by a row may still wait in its
    // temporary copy for that work, so only its name is judged.
    Budget,
};

// Why the gate refused a set.
enum class TSetFault {
    None,
    NoObjects,    // the set holds no object
    BadTree,      // duplicate IDs, unknown types, no one tree, deeper than the bound
    ForeignRows,  // rows of no object of the set (Detail: the table)
    BadValue,     // a value or rows the program never writes (Detail: table, owner, field: reason)
    Outside,      // a whole budget's folders or pending file work reach outside it (Detail: where)
    NotWhole,     // a whole budget's folder lacks an entry of the empty budget (Detail: its name)
    Stopped,      // the one waiting for the judgement stopped it (TGateWatch)
};

struct TSetVerdict {
    TSetFault Fault = TSetFault::None;
    std::string Detail;
    explicit operator bool() const { return Fault == TSetFault::None; }
    bool operator==(const TSetVerdict&) const = default;
};

// Who waits for a judgement: told how far it has got, and asked again and again whether to
// stop it, so that a large set never holds the program without a word or a way out.
class TGateWatch {
public:
    virtual ~TGateWatch() = default;
    // `done` of `total` parts of the judgement lie behind it (each level of rules its equal
    // share); told as each level and each rule of a level begins.
    virtual void Progress(int done, int total) = 0;
    // Whether to stop: asked as each rule begins and, inside every statement, each time SQLite
    // has run a thousand of its operations (its progress handler), so that a stop ends the
    // judgement at once however many rows the set holds. Once it says yes, nothing more
    // is read and the verdict is Stopped.
    virtual bool StopAsked() = 0;
};

// The question whether to stop of a check that gives no count (SQLite's integrity check, the
// build of an index), asked of the watch: the first tells it that the check's bar has no end
// (Progress(0, 0)). Nothing without a watch.
std::function<bool()> UncountedStopQuestion(TGateWatch* watch);

// A set to judge: its tables file open on `Db` (named `File` in errors), read only.
struct TSetToJudge {
    sqlite3* Db = nullptr;
    std::string File;
    TSetKind Kind = TSetKind::Branch;
    // The folder that holds the set's Images, Files and jTrFiles.
    std::filesystem::path Folder;
    // A branch: the depth of the folder it is to go under (0: a budget's root), which its own
    // depth must not lift past kMaxTreeDepth.
    int TargetDepth = 0;
    // Who waits for the judgement, if anyone; it takes the connection's progress handler for the
    // judgement's time and leaves the connection without one.
    TGateWatch* Watch = nullptr;
    // A budget whose opening is judged: where its pending file work is told, record by record,
    // whether a step of its journal made it and whether it finds work to do (JudgeBudgetFiles).
    TFileWorkFound* FileWork = nullptr;
};

// Judges the set whole, level by level, and gives the first breach, or Stopped when the set's
// watch asked for it. Reads only, each table row by row or by SQL, never holding a table's rows
// (the tree's objects aside); throws EDatabaseError when the file cannot be read (a statement
// interrupted by a progress handler of the caller's included).
TSetVerdict JudgeSet(const TSetToJudge& set);
// Of a whole budget's rules, those of its folders: no entry of the empty budget (EmptyBases of
// the program's data folder: its VLBudget.ini among them), nor Images, Files or jTrFiles, is a
// symbolic link; it holds every entry of the empty budget (MissingBudgetEntry of
// shell/BudgetList.h), so that what a recovery puts in place is a budget the program lists; and
// every row of its pending file work (jTrAfterCommit) names, as a step of the journal records
// it, a file or folder of an album, a collection or a transaction, reached from the budget's
// folder without following a link. Where the set asks for it (FileWork), it also reads, as
// FinishCommittedFileWork of store/FileEffects.h judges them without acting, which records a
// step of the journal made and which of these find work still to do, and tells the watch how
// far it got through the records. Part of JudgeSet for a budget; the opening
// runs it even when the rows need no judging (see JudgeBudgetFolder). The set's watch is told
// and obeyed by those two, which run it as one of their levels, not by it alone.
TSetVerdict JudgeBudgetFiles(const TSetToJudge& set);

// The language key of a refusal and its text where the language file has none.
struct TSetFaultText {
    const char* Key;
    const char* Text;
};
TSetFaultText SetFaultText(TSetFault fault);

// A budget folder that the gate refused to open; nothing of it was touched. The text names the
// folder and the reason in the user's words (Main.lng); Reason() is the reason alone.
class EBudgetRefused : public std::runtime_error {
public:
    EBudgetRefused(std::string folder, TSetVerdict verdict, const std::string& text,
                   std::string reason);
    const std::string& Folder() const { return folder_; }
    const TSetVerdict& Verdict() const { return verdict_; }
    const std::string& Reason() const { return reason_; }

private:
    std::string folder_;
    TSetVerdict verdict_;
    std::string reason_;
};

// The refusal of the budget in the folder for the verdict, its text (the folder and the reason)
// from the language folder `langPath`.
EBudgetRefused BudgetRefusal(const std::string& folder, TSetVerdict verdict,
                             const std::string& langPath);

// Judges the budget in the folder before its opening acts on anything (TDM::OpenBudget): its
// tables file must have the empty budget's structure (as every opening of a tables file
// demands; EDatabaseError otherwise), then the gate judges it as a whole budget, reading it
// through a connection of its own that leaves the folder byte for byte as it found it
// (TReadOnlyTables of platform/Database.h: no log or index made or left beside the tables file,
// a log that was there kept as it was), with `watch` (if any) told how far it got and able to
// stop it. The rows are judged only when the folder's tables file is not as this program left it
// (BudgetSeal.h); its folders and pending file work always. Throws EBudgetRefused with the
// texts of the language folder `langPath`, a stopped check included (nothing was changed).
// Gives whether the rows were judged: the seal did not vouch for them, so that what they hold
// of marks (the derived pay data's) may come from a file this program never wrote. Its pending
// file work is read into `fileWork` (if given) as part of the check, so that a Stop while its
// records are read leaves the budget as it was (FinishCommittedFileWork then acts on them).
bool JudgeBudgetFolder(const std::string& folder, const std::string& langPath,
                       TGateWatch* watch = nullptr, TFileWorkFound* fileWork = nullptr);
