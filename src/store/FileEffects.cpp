// Files and folders kept in step with a store transaction of the open budget: what a failed
// step created goes on rollback; what a step deletes, and the copies it puts in place, wait for
// the commit, which records them so that the budget's next opening finishes what a kill cut off.
#include "store/FileEffects.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>

#include "algorithms/Uq519algtextformat.h"
#include "platform/Table.h"
#include "schema/SchemaNames.h"
#include "shell/ObjectIndex.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"
#include "store/U_dm.h"
#include "store/U_fileoperation.h"
#include "store/SetGate.h"
#include "store/TransKind.h"
#include "store/Utransactions.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCopyPrefix = ".~", kCopySuffix = ".part";

// The table of the work after the commit in the budget's folder.
void OpenWork(TTable& work, const std::string& budget, bool writable) {
    work.SetDatabaseName(budget);
    work.SetTableName(tbl::jTrAfterCommit);
    work.SetReadOnly(!writable);
    work.Open();
}

// The path as the table keeps it, relative to the budget's folder; nothing for a path outside
// it.
std::optional<std::string> InsideBudget(const std::string& budget, const std::string& path) {
    fs::path folder = fs::path(budget).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();  // a "/" at its end
    const fs::path relative = fs::path(path).lexically_normal().lexically_relative(folder);
    if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".")
        return std::nullopt;
    return relative.generic_string();
}

// Deletes a file, or a folder with everything in it, when there is one; one that stays is the
// main window's fatal error.
void DeleteNow(const std::string& path) {
    std::error_code error;
    const fs::file_type type = fs::status(path, error).type();
    if (error || type == fs::file_type::directory || type == fs::file_type::not_found) {
        DeleteBudgetFolder(path);
        return;
    }
    fs::remove(path, error);
    if (error) ShellServices().FatalError(kFolderNotDeleted, error);
}

// Renames the temporary copy over the file. A copy that is gone was renamed already; one that
// cannot be renamed goes, and the file stays as it was.
void PlaceNow(const fs::path& copy, const fs::path& path) {
    std::error_code error;
    if (fs::symlink_status(copy, error).type() != fs::file_type::regular) return;
    fs::rename(copy, path, error);
    if (error) fs::remove(copy, error);
}

}  // namespace

std::string TemporaryCopyName(const std::string& path) {
    const fs::path file(path);
    return (file.parent_path() /
            (std::string(kCopyPrefix) + file.filename().string() + std::string(kCopySuffix)))
        .string();
}

bool IsNumbered(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() == prefix.size() ||
        name.size() > prefix.size() + 9)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool IsFileWorkPath(std::string_view relative) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0; at <= relative.size();) {
        const std::size_t end = std::min(relative.find('/', at), relative.size());
        parts.push_back(relative.substr(at, end - at));
        at = end + 1;
    }
    if (parts.size() < 2) return false;
    for (const std::string_view part : parts)
        if (part.empty() || part == "." || part == ".." ||
            part.find('\0') != std::string_view::npos)
            return false;
    return parts[0] == "Images"     ? IsNumbered(parts[1], "IMG")
           : parts[0] == "Files"    ? IsNumbered(parts[1], "DIR")
           : parts[0] == "jTrFiles" ? IsNumbered(parts[1], "")
                                    : false;
}

std::optional<std::string> LinkOnTheWay(const std::string& budget, std::string_view relative) {
    fs::path at(budget);
    std::string way;
    for (const fs::path& part : fs::path(relative)) {
        at /= part;
        way += (way.empty() ? "" : "/") + part.string();
        struct stat status {};
        if (lstat(at.c_str(), &status) != 0) return std::nullopt;  // nothing further to reach
        if (S_ISLNK(status.st_mode)) return way;
    }
    return std::nullopt;
}

bool IsTemporaryCopyName(std::string_view name) {
    return name.size() > kCopyPrefix.size() + kCopySuffix.size() && name.starts_with(kCopyPrefix) &&
           name.ends_with(kCopySuffix);
}

void TFileEffects::CreatedFolder(std::string path) {
    created_.push_back(std::move(path));
}

void TFileEffects::CreatedFile(std::string path) {
    created_.push_back(std::move(path));
}

void TFileEffects::DeleteAfterCommit(std::string path) {
    afterCommit_.push_back({std::move(path), std::nullopt});
}

bool TFileEffects::CopyAfterCommit(const std::string& source, const std::string& path,
                                   std::error_code& error) {
    std::string copy = TemporaryCopyName(path);
    fs::remove(copy, error);  // one a kill left
    if (error) return false;
    created_.push_back(copy);
    if (!CopyFileBytes(source, copy, error)) return false;
    afterCommit_.push_back({path, std::move(copy)});
    return true;
}

void TFileEffects::Record(const std::string& budget) {
    if (created_.empty() && afterCommit_.empty()) return;
    TRowWriter work(budget, tbl::jTrAfterCommit);
    work.Delete({});
    for (const TAfterCommit& effect : afterCommit_) {
        const std::optional<std::string> path = InsideBudget(budget, effect.Path);
        const std::optional<std::string> source =
            effect.Source ? InsideBudget(budget, *effect.Source) : std::string();
        if (!path || !source) continue;
        work.Insert({{fld::Path, *path}, {fld::Source, *source}, {fld::NTrans, step_}});
        recordedIn_ = budget;
    }
}

void TFileEffects::Committed() {
    created_.clear();
    const std::vector<TAfterCommit> effects = std::move(afterCommit_);
    afterCommit_.clear();
    for (const TAfterCommit& effect : effects) {
        if (effect.Source)
            PlaceNow(*effect.Source, effect.Path);
        else
            DeleteNow(effect.Path);
    }
    if (recordedIn_.empty()) return;
    try {
        TTable work;
        OpenWork(work, std::exchange(recordedIn_, {}), true);
        work.DeleteAll();
    } catch (const EDatabaseError&) {
        // The work is done; doing it again changes nothing.
    }
}

void TFileEffects::RolledBack() {
    recordedIn_.clear();
    RolledBackTo({});
}

void TFileEffects::RolledBackTo(TMark mark) {
    afterCommit_.resize(std::min(mark.AfterCommit, afterCommit_.size()));
    while (created_.size() > mark.Created) {
        std::error_code error;
        fs::remove_all(created_.back(), error);
        created_.pop_back();
    }
}

void TFileWorkFound::Drop(std::int64_t row, std::string_view path) {
    if (Dropped++ < kNamedDroppedWork)
        Named.push_back("jTrAfterCommit, row " + std::to_string(row) + ": " + std::string(path));
}

bool TFileWorkJudge::Made(std::string_view path, bool renaming, int nTrans) {
    const std::size_t slash = path.find('/'), next = path.find('/', slash + 1);
    const std::string_view folder = path.substr(0, slash);
    const std::string_view name = path.substr(slash + 1, next - slash - 1);
    const std::string_view digits = name.substr(name.find_first_of("0123456789"));
    const int number = std::stoi(std::string(digits));
    if (next == std::string_view::npos && !renaming) {
        if (folder == "jTrFiles") return !Step(number);
        return ObjectType(number) != (folder == "Images" ? otImages : otFiles);
    }
    const std::optional<TFileWorkStep> step = Step(nTrans);
    if (!step || (step->Status != kStatusApply && step->Status != kStatusBack)) return false;
    const TTransRow row{.NTrans = nTrans,
                        .Act = step->Act,
                        .IDObject = step->IDObject,
                        .Type = step->Type,
                        .NameObject = {}};
    return TransKinds().RecordsFileWork(row, path, renaming);
}

std::optional<TFileWorkStep> TFileWorkJudge::Step(int nTrans) {
    if (lastNTrans_ == nTrans) return lastStep_;
    lastNTrans_ = nTrans;
    lastStep_ = nTrans > 0 ? ReadStep(nTrans) : std::nullopt;
    return lastStep_;
}

bool FileWorkPending(const std::string& budget, std::string_view path, std::string_view source) {
    struct stat status {};
    if (source.empty()) return lstat((fs::path(budget) / path).c_str(), &status) == 0;
    return lstat((fs::path(budget) / source).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

namespace {

// The judge over the budget's tables, through the program's own connection.
class TTablesFileWorkJudge final : public TFileWorkJudge {
public:
    explicit TTablesFileWorkJudge(const std::string& budget) {
        Open(journal_, budget, tbl::jTrans, idx::Index_NTrans);
        Open(objects_, budget, tbl::Objects, idx::Index01);
    }

private:
    static void Open(TTable& table, const std::string& budget, const char* name,
                     std::string_view index) {
        table.SetDatabaseName(budget);
        table.SetTableName(name);
        table.SetIndexName(std::string(index));
        table.SetReadOnly(true);
        table.Open();
    }
    std::optional<TFileWorkStep> ReadStep(int nTrans) override {
        if (!journal_.Locate(fld::NTrans, {nTrans})) return std::nullopt;
        return TFileWorkStep{journal_.FieldByName(fld::Status).AsString(),
                             journal_.FieldByName(fld::Act).AsString(),
                             journal_.FieldByName(fld::IDObject).AsInteger(),
                             journal_.FieldByName(fld::Type).AsInteger()};
    }
    std::optional<int> ObjectType(int id) override {
        if (!objects_.Locate(fld::ID, {id})) return std::nullopt;
        return objects_.FieldByName(fld::Type).AsInteger();
    }

    TTable journal_, objects_;
};

// How many records lie between two reports of the work's progress.
constexpr int kRecordsBetweenReports = 4096;

// Carries out each record a step of the journal made, as it is read (no list of the work is
// held, however long the table), and tells the watch (if any) how far it got of `records`.
TFileWorkFound DoCommittedFileWork(const std::string& budget, TGateWatch* watch, int records) {
    TFileWorkFound found;
    TTable rows;
    OpenWork(rows, budget, false);
    std::optional<TTablesFileWorkJudge> judge;
    for (; !rows.Eof(); rows.Next(), ++found.Records) {
        if (watch && found.Records % kRecordsBetweenReports == 0)
            watch->Progress(found.Records, records);
        const std::string pathText = rows.FieldByName(fld::Path).AsString();
        if (!IsFileWorkPath(pathText) || LinkOnTheWay(budget, pathText)) continue;
        const std::string sourceText = rows.FieldByName(fld::Source).AsString();
        if (!judge) judge.emplace(budget);
        if (!judge->Made(pathText, !sourceText.empty(),
                         rows.FieldByName(fld::NTrans).AsInteger())) {
            found.Drop(rows.FieldByName(fld::N).AsInteger(), pathText);
            continue;
        }
        const fs::path path = fs::path(budget) / pathText;
        std::error_code error;
        if (sourceText.empty())
            fs::remove_all(path, error);  // a link inside a folder goes as a link
        else if (sourceText == TemporaryCopyName(pathText))
            PlaceNow(fs::path(budget) / sourceText, path);
    }
    return found;
}

// Empties the budget's table of the work after a commit.
void EmptyWork(const std::string& budget) {
    TTable rows;
    OpenWork(rows, budget, true);
    rows.DeleteAll();
}

}  // namespace

TFileWorkFound FinishCommittedFileWork(const std::string& budget) {
    TFileWorkFound found;
    try {
        found = DoCommittedFileWork(budget, nullptr, 0);
    } catch (const ETableMissing&) {
        return {};  // a budget made before the table, which recorded nothing
    }
    if (found.Records > 0) EmptyWork(budget);
    return found;
}

void FinishCommittedFileWork(const std::string& budget, const TFileWorkFound& read,
                             TGateWatch* watch) {
    if (read.Records == 0) return;
    if (read.ToDo > 0) DoCommittedFileWork(budget, watch, read.Records);
    EmptyWork(budget);
}

std::string DroppedFileWorkText(const std::string& folder, const TFileWorkFound& found,
                                const std::string& langPath) {
    if (found.Dropped == 0) return "";
    const TLangFile texts(langPath + "Main.lng");
    std::string text = ReplaceAllText(
        texts.Read("Main", "StrFileWorkDropped",
                   "The budget in the folder [Folder] held file work that no change in its "
                   "journal left to do. It was not done:"),
        "[Folder]", folder);
    for (const std::string& named : found.Named) text += "\n" + named;
    if (const int more = found.Dropped - static_cast<int>(found.Named.size()); more > 0)
        text += "\n" + ReplaceAllText(texts.Read("Main", "StrFileWorkMore",
                                                 "and [Count] more rows of the table"),
                                      "[Count]", std::to_string(more));
    return text;
}

TBudgetTransaction::TBudgetTransaction(const std::string& folder)
    : folder_(folder), scope_(std::in_place, folder) {}

TBudgetTransaction::~TBudgetTransaction() {
    if (!scope_) return;
    scope_.reset();  // rolls the tables back
    files_.RolledBack();
}

void TBudgetTransaction::Commit() {
    files_.Record(folder_);
    scope_->Commit();
    scope_.reset();
    files_.Committed();
}
