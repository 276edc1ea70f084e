// Files and folders kept in step with a store transaction of the open budget: what a failed
// step created goes on rollback; what a step deletes, and the copies it puts in place, wait for
// the commit, which records them so that the budget's next opening finishes what a kill cut off.
#include "store/FileEffects.h"

#include <filesystem>
#include <utility>

#include "platform/Table.h"
#include "schema/SchemaNames.h"
#include "shell/ShellServices.h"
#include "store/U_dm.h"
#include "store/U_fileoperation.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCopyPrefix = ".~", kCopySuffix = ".part";

// The folders of a budget in which the journal's steps work on files.
constexpr std::string_view kWorkFolders[] = {"Images", "Files", "jTrFiles"};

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

// The path that a text of the table names in the budget's folder: only a plain relative path
// into one of the folders where the steps work, every part of it a name.
std::optional<fs::path> InBudget(const std::string& budget, const std::string& text) {
    const fs::path relative(text);
    if (relative.empty() || relative.has_root_path()) return std::nullopt;
    for (const fs::path& part : relative)
        if (part.empty() || part == "." || part == "..") return std::nullopt;
    if (std::ranges::find(kWorkFolders, relative.begin()->string()) == std::end(kWorkFolders) ||
        std::distance(relative.begin(), relative.end()) < 2)
        return std::nullopt;
    return fs::path(budget) / relative;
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
    if (created_.empty() && afterCommit_.empty() && !replaceDone_) return;
    TRowWriter work(budget, tbl::jTrAfterCommit);
    work.Delete({});
    replaceDone_ = false;
    for (const TAfterCommit& effect : afterCommit_) {
        const std::optional<std::string> path = InsideBudget(budget, effect.Path);
        const std::optional<std::string> source =
            effect.Source ? InsideBudget(budget, *effect.Source) : std::string();
        if (!path || !source) continue;
        work.Insert({{fld::Path, *path}, {fld::Source, *source}});
        recordedIn_ = budget;
    }
}

bool TFileEffects::Committed(bool emptyTable) {
    created_.clear();
    const std::vector<TAfterCommit> effects = std::move(afterCommit_);
    afterCommit_.clear();
    for (const TAfterCommit& effect : effects) {
        if (effect.Source)
            PlaceNow(*effect.Source, effect.Path);
        else
            DeleteNow(effect.Path);
    }
    if (recordedIn_.empty()) return false;
    if (!emptyTable) {
        recordedIn_.clear();
        return true;
    }
    try {
        TTable work;
        OpenWork(work, std::exchange(recordedIn_, {}), true);
        work.DeleteAll();
    } catch (const EDatabaseError&) {
        // The work is done; doing it again changes nothing.
    }
    return false;
}

void TFileEffects::RolledBack() {
    afterCommit_.clear();
    recordedIn_.clear();
    replaceDone_ = false;
    for (auto path = created_.rbegin(); path != created_.rend(); ++path) {
        std::error_code error;
        fs::remove_all(*path, error);
    }
    created_.clear();
}

int FinishCommittedFileWork(const std::string& budget) {
    std::vector<std::pair<std::string, std::string>> work;  // Path, Source
    try {
        TTable rows;
        OpenWork(rows, budget, false);
        for (; !rows.Eof(); rows.Next())
            work.emplace_back(rows.FieldByName(fld::Path).AsString(),
                              rows.FieldByName(fld::Source).AsString());
    } catch (const ETableMissing&) {
        return 0;  // a budget made before the table, which recorded nothing
    }
    if (work.empty()) return 0;
    for (const auto& [pathText, sourceText] : work) {
        const std::optional<fs::path> path = InBudget(budget, pathText);
        if (!path) continue;
        std::error_code error;
        if (sourceText.empty()) {
            fs::remove_all(*path, error);
        } else if (const std::optional<fs::path> source = InBudget(budget, sourceText)) {
            PlaceNow(*source, *path);
        }
    }
    TTable rows;
    OpenWork(rows, budget, true);
    rows.DeleteAll();
    return static_cast<int>(work.size());
}

TBudgetTransaction::TBudgetTransaction(const std::string& folder)
    : folder_(folder), scope_(std::in_place, folder) {}

TBudgetTransaction::~TBudgetTransaction() {
    if (!scope_) return;
    scope_.reset();  // rolls the tables back
    files_.RolledBack();
}

void TBudgetTransaction::Commit() {
    CommitWork(true);
}

bool TBudgetTransaction::CommitLeavingDoneWork() {
    return CommitWork(false);
}

bool TBudgetTransaction::CommitWork(bool emptyTable) {
    files_.Record(folder_);
    scope_->Commit();
    scope_.reset();
    return files_.Committed(emptyTable);
}
