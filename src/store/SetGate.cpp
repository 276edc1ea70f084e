// The one gate of a budget's sets: its levels in order, the tree and the folders of a whole
// budget, and the door of a budget folder's opening.
#include "store/SetGate.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "algorithms/Uq519algtextformat.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include "schema/SchemaNames.h"
#include "shell/BudgetList.h"
#include "shell/ObjectIndex.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"
#include "store/BudgetSeal.h"
#include "store/FieldRules.h"
#include "store/FileEffects.h"
#include "store/SetGateRules.h"

namespace fs = std::filesystem;

namespace gate {

namespace {

// The object types of a branch; a whole budget holds its fixed objects besides.
constexpr int kSetTypes[] = {otFolder, otTable, otImages, otFiles, otNumber, otPay};

// The fixed objects of every budget, right under its root.
struct TFixedObject {
    int Id;
    int Type;
};
constexpr TFixedObject kFixedObjects[] = {{kCalendarId, otCalendar}, {kJournalId, otLog}};

TSetVerdict BadTree(std::int64_t id, const std::string& what = {}) {
    return {TSetFault::BadTree, "ID " + std::to_string(id) + what};
}

// The objects of a set are one tree: unique IDs of known types; every object reaches, through
// folders, the root (a whole budget's, 0) or the one parent that all roots of a branch share,
// no object lies on a loop, and none lies deeper below the budget's root than kMaxTreeDepth (a
// branch counted from the folder it goes under). A whole budget holds its fixed objects right
// under its root. The walk goes up each object's parents with a list of its own, each object
// once, so that any shape is judged without recursion.
TSetVerdict Tree(const TSetToJudge& set) {
    const bool budget = set.Kind == TSetKind::Budget;
    constexpr int kUnknown = -1, kOnTheWalk = -2;
    struct TObject {
        std::int64_t Parent = 0;
        std::int64_t Type = 0;
        int Depth = kUnknown;
    };
    std::unordered_map<std::int64_t, TObject> objects;
    std::vector<std::int64_t> order;
    TQuery rows(set, "SELECT " + Q(fld::ID) + ", " + Q(fld::IDParent) + ", " + Q(fld::Type) +
                         " FROM " + Q(tbl::Objects) + " ORDER BY " + Q(fld::N));
    while (rows.Next()) {
        const std::int64_t id = rows.Int(0);
        const TObject object{rows.Int(1), rows.Int(2)};
        if (!objects.emplace(id, object).second) return BadTree(id);
        order.push_back(id);
        // A whole budget's IDs 9 and 10 are its fixed objects, right under its root.
        const auto fixed = std::ranges::find(kFixedObjects, id, &TFixedObject::Id);
        const bool known = budget && fixed != std::end(kFixedObjects)
                               ? fixed->Type == object.Type && object.Parent == 0
                               : std::ranges::find(kSetTypes, object.Type) != std::end(kSetTypes);
        if (!known) return BadTree(id, ", type " + std::to_string(object.Type));
    }
    if (budget) {
        for (const TFixedObject& fixed : kFixedObjects)
            if (!objects.contains(fixed.Id))
                return BadTree(fixed.Id, ", the budget's own, missing");
    } else if (objects.empty()) {
        return {TSetFault::NoObjects, ""};
    }
    // The depth below the budget's root of what lies right under the set's root.
    const int base = budget ? 0 : set.TargetDepth;
    std::optional<std::int64_t> rootParent;
    if (budget) rootParent = 0;
    for (const std::int64_t id : order) {
        if (objects[id].Depth != kUnknown) continue;
        std::vector<std::pair<std::int64_t, TObject*>> walk;
        int above = 0;  // the depth of the parent of the walk's last object
        for (std::int64_t at = id;;) {
            TObject& object = objects[at];
            if (object.Depth == kOnTheWalk) return BadTree(id);
            if (object.Depth != kUnknown) {
                above = object.Depth;
                break;
            }
            object.Depth = kOnTheWalk;
            walk.emplace_back(at, &object);
            const auto parent = objects.find(object.Parent);
            if (parent == objects.end()) {
                if (rootParent && *rootParent != object.Parent) return BadTree(at);
                rootParent = object.Parent;
                break;
            }
            if (parent->second.Type != otFolder) return BadTree(parent->first);
            at = parent->first;
        }
        // The walk's last object lies right below `above`; each before it one level deeper.
        int depth = above + static_cast<int>(walk.size());
        for (auto& [walked, object] : walk) {
            if (base + depth > kMaxTreeDepth)
                return BadTree(walked, ", " + std::to_string(base + depth) +
                                           " levels below the root, more than " +
                                           std::to_string(kMaxTreeDepth));
            object->Depth = depth--;
        }
    }
    return {};
}

// The watch of one judgement as its levels see it: a level's own progress (its rule `done` of
// `total`) is its equal share of the whole, and SQLite's progress handler on the set's
// connection asks the judgement's watch whether to stop inside every long statement.
class TLevelWatch final : public TGateWatch {
public:
    TLevelWatch(TGateWatch& watch, sqlite3* db, std::size_t levels)
        : watch_(watch), db_(db), levels_(static_cast<int>(levels)) {
        sqlite3_progress_handler(db_, kOperationsBetweenLooks, &TLevelWatch::Look, this);
    }
    ~TLevelWatch() override { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
    TLevelWatch(const TLevelWatch&) = delete;
    TLevelWatch& operator=(const TLevelWatch&) = delete;

    void Begin(std::size_t level) { level_ = static_cast<int>(level); }
    void Progress(int done, int total) override {
        const int within = total > 0 ? done * kShare / total : 0;
        watch_.Progress(level_ * kShare + within, levels_ * kShare);
    }
    bool StopAsked() override {
        stopped_ = stopped_ || watch_.StopAsked();
        return stopped_;
    }
    bool Stopped() const { return stopped_; }

private:
    // Non-zero interrupts the statement, which then fails with SQLITE_INTERRUPT.
    static int Look(void* self) { return static_cast<TLevelWatch*>(self)->StopAsked() ? 1 : 0; }
    static constexpr int kShare = 1000;
    static constexpr int kOperationsBetweenLooks = 1000;

    TGateWatch& watch_;
    sqlite3* db_;
    int levels_;
    int level_ = 0;
    bool stopped_ = false;
};

}  // namespace

void Advance(const TSetToJudge& set, std::size_t done, std::size_t total) {
    if (set.Watch == nullptr) return;
    set.Watch->Progress(static_cast<int>(done), static_cast<int>(total));
    if (set.Watch->StopAsked()) throw TStopped{};
}

namespace {

using TLevel = TSetVerdict (*)(const TSetToJudge&);

// Runs the levels in order and gives the first breach. With a watch, each level is its equal
// share of the progress, and a stop ends the judgement with the verdict Stopped.
TSetVerdict RunLevels(const TSetToJudge& set, std::span<const TLevel> levels) {
    if (set.Watch == nullptr) {
        for (const TLevel level : levels)
            if (TSetVerdict verdict = level(set); !verdict) return verdict;
        return {};
    }
    TLevelWatch watch(*set.Watch, set.Db, levels.size());
    TSetToJudge watched = set;
    watched.Watch = &watch;
    try {
        for (std::size_t level = 0; level < levels.size(); ++level) {
            watch.Begin(level);
            Advance(watched, 0, 1);
            if (TSetVerdict verdict = levels[level](watched); !verdict) return verdict;
        }
    } catch (const TStopped&) {
        return {TSetFault::Stopped, ""};
    } catch (const EDatabaseError&) {
        if (!watch.Stopped()) throw;
        return {TSetFault::Stopped, ""};
    }
    return {};
}

}  // namespace

}  // namespace gate

namespace {

TSetVerdict Outside(const std::string& detail) {
    return {TSetFault::Outside, detail};
}

// The folders of a budget in which the journal's steps work on files.
constexpr const char* kWorkFolders[] = {"Images", "Files", "jTrFiles"};

// How many records of the pending file work are read between two looks of the watch.
constexpr std::int64_t kRecordsBetweenLooks = 4096;

bool HasColumn(const TSetToJudge& set, std::string_view table, std::string_view column) {
    gate::TQuery query(set, "SELECT 1 FROM pragma_table_info('" + std::string(table) +
                                "') WHERE name = '" + std::string(column) + "' COLLATE NOCASE");
    return query.Next();
}

std::int64_t RecordsOf(const TSetToJudge& set, std::string_view table) {
    gate::TQuery query(set, "SELECT count(*) FROM " + gate::Q(table));
    return query.Next() ? query.Int(0) : 0;
}

// The judge of the pending file work through the set's own connection.
class TSetFileWorkJudge final : public TFileWorkJudge {
public:
    explicit TSetFileWorkJudge(const TSetToJudge& set)
        : step_(set, "SELECT " + gate::Q(fld::Status) + ", " + gate::Q(fld::Act) + ", " +
                         gate::Q(fld::IDObject) + ", " + gate::Q(fld::Type) + " FROM " +
                         gate::Q(tbl::jTrans) + " WHERE " + gate::Q(fld::NTrans) + " = ?1"),
          object_(set, "SELECT " + gate::Q(fld::Type) + " FROM " + gate::Q(tbl::Objects) +
                           " WHERE " + gate::Q(fld::ID) + " = ?1") {}

private:
    std::optional<TFileWorkStep> ReadStep(int nTrans) override {
        step_.Bind(nTrans);
        if (!step_.Next()) return std::nullopt;
        return TFileWorkStep{step_.Text(0), step_.Text(1), static_cast<int>(step_.Int(2)),
                             static_cast<int>(step_.Int(3))};
    }
    std::optional<int> ObjectType(int id) override {
        object_.Bind(id);
        if (!object_.Next()) return std::nullopt;
        return static_cast<int>(object_.Int(0));
    }

    gate::TQuery step_, object_;
};

// Tells the found file work of the record the rows stand on (N, Path, Source, NTrans), one of
// the forms a step records: whether a step made it, and whether it finds work to do.
void Tell(TFileWorkFound& found, TFileWorkJudge& judge, const std::string& budget,
          const gate::TQuery& rows) {
    ++found.Records;
    const std::string path = rows.Text(1), source = rows.Text(2);
    if (!judge.Made(path, !source.empty(), static_cast<int>(rows.Int(3))))
        found.Drop(rows.Int(0), path);
    else if (FileWorkPending(budget, path, source))
        ++found.ToDo;
}

}  // namespace

TSetVerdict JudgeBudgetFiles(const TSetToJudge& set) {
    // Without the program's data folder there is no empty budget to compare with.
    const std::string dataPath = ShellServicesInstalled() ? ShellServices().State().DataPath : "";
    // What a link in the place of an entry of the budget's own reaches lies outside its folder:
    // the budget would read it from there, and its backup, which carries no byte from outside,
    // would lack the entry that every recovery demands.
    std::vector<TBudgetEntry> own =
        dataPath.empty() ? std::vector<TBudgetEntry>{} : EmptyBudgetEntries(dataPath);
    for (const char* folder : kWorkFolders)
        if (std::ranges::find(own, folder, &TBudgetEntry::Name) == own.end())
            own.push_back({folder, true});
    for (const TBudgetEntry& entry : own) {
        struct stat status {};
        const fs::path path = set.Folder / entry.Name;
        if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
            return Outside(entry.Name + ": a symbolic link, no " +
                           (entry.Folder ? "folder" : "file") + " of the budget's own");
    }
    if (!dataPath.empty())
        if (const std::optional<std::string> missing = MissingBudgetEntry(dataPath, set.Folder))
            return {TSetFault::NotWhole, *missing};
    if (!gate::HasTable(set, tbl::jTrAfterCommit)) return {};
    // A budget made before the records named their step: they name none.
    const std::string step =
        HasColumn(set, tbl::jTrAfterCommit, fld::NTrans) ? gate::Q(fld::NTrans) : "0";
    gate::TQuery rows(set, "SELECT " + gate::Q(fld::N) + ", " + gate::Q(fld::Path) + ", " +
                               gate::Q(fld::Source) + ", " + step + " FROM " +
                               gate::Q(tbl::jTrAfterCommit) + " ORDER BY " + gate::Q(fld::N));
    std::optional<TSetFileWorkJudge> judge;
    if (set.FileWork) judge.emplace(set);
    const std::int64_t records = set.Watch ? RecordsOf(set, tbl::jTrAfterCommit) : 0;
    for (std::int64_t read = 0; rows.Next(); ++read) {
        if (read % kRecordsBetweenLooks == 0) gate::Advance(set, read, records);
        const std::string row = "jTrAfterCommit, row " + std::to_string(rows.Int(0)) + ", field ";
        const bool texts = rows.Type(1) == SQLITE_TEXT &&
                           (rows.Type(2) == SQLITE_TEXT || rows.Type(2) == SQLITE_NULL);
        const std::string path = rows.Text(1), source = rows.Text(2);
        if (!texts || !IsFileWorkPath(path))
            return {TSetFault::BadValue,
                    row + "Path: " + path +
                        " is no file or folder of the budget's albums, collections or journal"};
        if (!source.empty() && source != TemporaryCopyName(path))
            return {TSetFault::BadValue,
                    row + "Source: " + source + " is not the copy that is put in place of " + path};
        if (const std::optional<std::string> link = LinkOnTheWay(set.Folder.string(), path))
            return Outside(row + "Path: " + path + " is reached through the symbolic link " +
                           *link);
        if (judge) Tell(*set.FileWork, *judge, set.Folder.string(), rows);
    }
    return {};
}

TSetVerdict JudgeSet(const TSetToJudge& set) {
    static constexpr gate::TLevel kLevels[] = {
        gate::Values,
        gate::Tree,
        gate::Owners,
        gate::CrossRows,
        gate::WholeSetQueries,
        [](const TSetToJudge& whole) {
            return whole.Kind == TSetKind::Budget ? JudgeBudgetFiles(whole) : TSetVerdict{};
        },
    };
    return gate::RunLevels(set, kLevels);
}

TSetFaultText SetFaultText(TSetFault fault) {
    switch (fault) {
        case TSetFault::None:
            return {"", ""};
        case TSetFault::NoObjects:
            return {"SetNoObjects", "It holds no objects."};
        case TSetFault::BadTree:
            return {"SetBadTree",
                    "Its objects are not one tree of known objects with unique IDs, within the "
                    "depth the program allows:"};
        case TSetFault::ForeignRows:
            return {"SetForeignRows", "Its tables hold rows of no object of the budget:"};
        case TSetFault::BadValue:
            return {"SetBadValue", "Its tables hold a value or rows this program never writes:"};
        case TSetFault::Outside:
            return {"SetOutside",
                    "Its folders, or the file work its last change left to do, reach outside its "
                    "own folders:"};
        case TSetFault::NotWhole:
            return {"SetNotWhole", "Its folder lacks what every budget holds:"};
        case TSetFault::Stopped:
            return {"SetStopped", "Its check was stopped."};
    }
    return {"", ""};
}

EBudgetRefused::EBudgetRefused(std::string folder, TSetVerdict verdict, const std::string& text,
                               std::string reason)
    : std::runtime_error(text),
      folder_(std::move(folder)),
      verdict_(std::move(verdict)),
      reason_(std::move(reason)) {}

EBudgetRefused BudgetRefusal(const std::string& folder, TSetVerdict verdict,
                             const std::string& langPath) {
    const TLangFile texts(langPath + "Main.lng");
    const TSetFaultText fault = SetFaultText(verdict.Fault);
    std::string reason = texts.Read("Main", fault.Key, fault.Text) +
                         (verdict.Detail.empty() ? "" : "\n" + verdict.Detail);
    const std::string text =
        ReplaceAllText(ReplaceAllText(texts.Read("Main", "StrBudgetRefused",
                                                 "The budget in the folder [Folder] was not "
                                                 "opened, and nothing of it was changed. [Reason]"),
                                      "[Folder]", folder),
                       "[Reason]", reason);
    return EBudgetRefused(folder, std::move(verdict), text, std::move(reason));
}

std::function<bool()> UncountedStopQuestion(TGateWatch* watch) {
    if (watch == nullptr) return {};
    return [watch, told = false]() mutable {
        if (!told) watch->Progress(0, 0);
        told = true;
        return watch->StopAsked();
    };
}

bool JudgeBudgetFolder(const std::string& folder, const std::string& langPath, TGateWatch* watch,
                       TFileWorkFound* fileWork) {
    // The folder is read as it stands and left as it was found, however the check ends: its
    // structure is judged as every opening of a tables file judges it, and the log beside it
    // judged before anything of it is read (a log that is not the file's own kept aside).
    // A file and log that came together were judged whole on a copy, rows and all: their rows
    // are not judged again.
    const TLogJudgement log = JudgeLogBeside(folder, watch);
    if (log == TLogJudgement::Stopped)
        throw BudgetRefusal(folder, {TSetFault::Stopped, ""}, langPath);
    const TReadOnlyTables db(folder);
    const TSetToJudge set{db.Handle(), db.File(), TSetKind::Budget, fs::path(folder),
                          0,           watch,     fileWork};
    static constexpr gate::TLevel kFolders[] = {JudgeBudgetFiles};
    const bool sealed = BudgetSealHolds(folder);
    const bool rowsJudged = sealed || log == TLogJudgement::PairTaken;
    const TSetVerdict verdict = rowsJudged ? gate::RunLevels(set, kFolders) : JudgeSet(set);
    if (!verdict) throw BudgetRefusal(folder, verdict, langPath);
    return !sealed;
}
