// A new budget's folder without the dialog: which paths may hold it, whether the budget list
// already names it, and making it from the empty-budget template.
#include "tree/BudgetFolder.h"

#include <cerrno>
#include <filesystem>

#include "platform/Database.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Table.h"
#include "schema/SchemaNames.h"
#include "store/U_fileoperation.h"

namespace fs = std::filesystem;

namespace {

// The path without "." and ".." parts and without a trailing "/" (the root stays "/").
fs::path Lexical(const std::string& path) {
    // lexically_normal drops "." and ".." parts lexically, without looking at the disk, but keeps
    // a trailing separator as an empty last part: "/data/b/../c/" becomes "/data/c/".
    fs::path result = fs::path(path).lexically_normal();
    // A path with an empty filename and a relative part, such as "/data/c/", loses the trailing
    // separator and becomes "/data/c". The root "/" has no relative part, so it stays as it is.
    if (!result.has_filename() && result.has_relative_path()) result = result.parent_path();
    return result;
}

}  // namespace

std::string CleanBudgetPath(const std::string& path) {
    return Lexical(path).string();
}

// A relative path is only cleaned, because weakly_canonical would resolve it against the current
// directory. An absolute path has the links of its existing part resolved. When that resolution
// fails, the cleaned form is returned. The resolved path is cleaned again so that no trailing
// separator is left.
std::string NormalBudgetPath(const std::string& path) {
    const fs::path lexical = Lexical(path);
    if (lexical.is_relative()) return lexical.string();
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(lexical, error);
    return error ? lexical.string() : Lexical(resolved.string()).string();
}

bool IsBudgetPathUsable(const std::string& path) {
    const fs::path lexical = Lexical(path);
    // A usable path is absolute and has a last part, so "/" is refused. The folder itself need not
    // exist, but its parent must be a directory. An error while checking counts as not a
    // directory.
    if (!lexical.is_absolute() || !lexical.has_relative_path()) return false;
    std::error_code error;
    return fs::is_directory(lexical.parent_path(), error);
}

// Rows are compared in their normal form, so "/a/b/" and "/a/./b" name the same folder. A failure
// to open the list is not caught and reaches the caller.
bool BudgetListHasFolder(const std::string& usersDataPath, const std::string& folder) {
    const std::string wanted = NormalBudgetPath(folder);
    TTable budgets;
    budgets.SetDatabaseName(usersDataPath);
    budgets.SetTableName(tbl::Budgets);
    budgets.SetReadOnly(true);
    budgets.Open();
    for (budgets.First(); !budgets.Eof(); budgets.Next())
        if (NormalBudgetPath(budgets.FieldByName(fld::Path).AsString()) == wanted) return true;
    return false;
}

TNewBudget MakeBudgetFolder(const std::string& dataPath, const std::string& folder,
                            const std::string& name, const std::string& descript) {
    // Steps run in order: the folder is made, the template is copied into it, and only then is the
    // description written. A failed copy deletes the new folder again.
    if (MakePrivateFolder(folder) != 0) return TNewBudget::FolderNotMade;

    // dataPath is joined without a separator, so it must end with one.
    const std::string emptyBases = dataPath + "EmptyBases";
    int copied = kShellOk;
    try {
        CheckpointTables(emptyBases);
        copied = ShellCopyFiles(emptyBases + "/*.*", folder + "/", false);
    } catch (const EDatabaseError&) {
        copied = EIO;
    }
    if (copied != kShellOk) {
        ShellDeleteFolder(folder, true, false);
        return TNewBudget::TemplateNotCopied;
    }

    TIniFile description(folder + "/VLBudget.ini");
    description.WriteString("VLBudget", "Name", name);
    description.WriteString("VLBudget", "Descript", descript);
    return TNewBudget::Made;
}
