// Files and folders kept in step with a store transaction of the open budget: what a failed
// step created goes on rollback; what a step deletes, and the copies it puts in place, wait for
// the commit, which records them so that the budget's next opening finishes what a kill cut off.
#include "store/FileEffects.h"

#include <sys/stat.h>

#include <algorithm>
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
    int found = 0;
    try {
        TTable rows;
        OpenWork(rows, budget, false);
        // Each record as it is read: no list of the work is held, however long the table.
        for (; !rows.Eof(); rows.Next(), ++found) {
            const std::string pathText = rows.FieldByName(fld::Path).AsString();
            if (!IsFileWorkPath(pathText) || LinkOnTheWay(budget, pathText)) continue;
            const std::string sourceText = rows.FieldByName(fld::Source).AsString();
            const fs::path path = fs::path(budget) / pathText;
            std::error_code error;
            if (sourceText.empty())
                fs::remove_all(path, error);  // a link inside a folder goes as a link
            else if (sourceText == TemporaryCopyName(pathText))
                PlaceNow(fs::path(budget) / sourceText, path);
        }
    } catch (const ETableMissing&) {
        return 0;  // a budget made before the table, which recorded nothing
    }
    if (found == 0) return 0;
    TTable rows;
    OpenWork(rows, budget, true);
    rows.DeleteAll();
    return found;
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
