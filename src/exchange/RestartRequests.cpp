// The restart requests for a budget's backup, recovery and deletion, and their carrying out by
// the start-up helper with the daily backups.
#include "exchange/RestartRequests.h"

#include <QCryptographicHash>
#include <QUuid>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "exchange/Uimportexport.h"
#include "pays/Uscheduler.h"
#include "platform/Database.h"
#include "platform/Folders.h"
#include "platform/Table.h"
#include "schema/SchemaNames.h"
#include "shell/BudgetList.h"
#include "shell/ShellServices.h"
#include "store/SetGate.h"
#include "store/U_fileoperation.h"
#include "store/Usettings.h"
#include "tree/BudgetFolder.h"

namespace fs = std::filesystem;

namespace {

// The last part of a budget's folder, a trailing "/" not counting.
std::string FolderName(const std::string& budget) {
    fs::path path(budget);
    if (!path.has_filename()) path = path.parent_path();
    return FileNameOf(path.filename().string());
}

TRequestFailure Failure(const char* key, std::string detail) {
    return {key, std::move(detail)};
}

// A backup's name: "<folder name>_<mark>_<yyyymmdd-hhnnss>.vlbackup". The mark tells apart the
// budgets of one folder name (/a/Home, /b/Home): the first 8 hex digits of the SHA-256 of the
// budget's folder in its normal form.
constexpr char kBackupExtension[] = ".vlbackup";
constexpr size_t kStampLength = 15;  // "yyyymmdd-hhnnss"
constexpr size_t kDayLength = 9;     // "yyyymmdd-"

std::string BudgetMark(const std::string& budget) {
    return QCryptographicHash::hash(QByteArray::fromStdString(NormalBudgetPath(budget)),
                                    QCryptographicHash::Sha256)
        .toHex()
        .left(8)
        .toStdString();
}

// What the names of the budget's backups start with: "<folder name>_<mark>_". Backups made
// before names carried the mark start with "<folder name>_" alone.
std::string BackupPrefix(const std::string& budget, bool marked = true) {
    return FolderName(budget) + "_" + (marked ? BudgetMark(budget) + "_" : "");
}

// The stamp of a backup's name that is the prefix, a stamp and the extension; none for any
// other name.
std::optional<std::string> BackupStamp(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + kStampLength + std::strlen(kBackupExtension) ||
        !name.starts_with(prefix) || !name.ends_with(kBackupExtension))
        return std::nullopt;
    const std::string stamp = name.substr(prefix.size(), kStampLength);
    for (size_t i = 0; i < stamp.size(); ++i)
        if (i == kDayLength - 1 ? stamp[i] != '-'
                                : !std::isdigit(static_cast<unsigned char>(stamp[i])))
            return std::nullopt;
    return stamp;
}

// The setting that names the safety backup of the pending request: recorded before it is
// packed, so that every later try of the request finds it.
constexpr char kSafetyBackupKey[] = "StartupBackup";
// The setting that tells one request from every other: a new id for each request written,
// ending in the fingerprint of the parts it was written with.
constexpr char kRequestIdKey[] = "StartupId";

// Whether the request names an archive (Startup1): a deletion leaves it as it was.
bool NamesArchive(int code) {
    return code == kRequestBackup || code == kRequestRecovery || code == kRequestBackupRecovery;
}

// The fingerprint of a request's parts: its code, its budget as written and the archive it
// names.
std::string Fingerprint(int code, const std::string& budget, const std::string& archive) {
    const std::string parts =
        std::to_string(code) + '\n' + budget + (NamesArchive(code) ? '\n' + archive : "");
    return QCryptographicHash::hash(QByteArray::fromStdString(parts), QCryptographicHash::Sha256)
        .toHex()
        .left(16)
        .toStdString();
}

// The pending request as the settings hold it.
struct TPendingRequest {
    int Code = kRequestNone;
    std::string Budget;  // as written
    std::string Archive;
    std::string Id;
    std::string SafetyBackup;  // recorded at its first try, when it backs up first
    // Whether its parts were written together: its id ends in their fingerprint. A request
    // written in part over an earlier one's leftovers (by a program killed while it wrote it,
    // or by an older version, which wrote part after part) could name the budget or the
    // archive of that earlier request.
    bool Whole() const { return Id.ends_with(":" + Fingerprint(Code, Budget, Archive)); }
};

TPendingRequest ReadPendingRequest() {
    TReadScope snapshot(ShellServices().UsersDataPath());
    return {GetSettingInt("Startup", kRequestNone), GetSettingStr("Startup", ""),
            GetSettingStr("Startup1", ""), GetSettingStr(kRequestIdKey, ""),
            GetSettingStr(kSafetyBackupKey, "")};
}

// The archives that the pending request still needs: the one it names (to recover from, or to
// be replaced only by a whole new one) and its safety backup once recorded, which every later
// try reuses as it was made. Nothing pending: none.
std::vector<std::string> ArchivesOfPendingRequest() {
    const TPendingRequest request = ReadPendingRequest();
    std::vector<std::string> archives;
    if (request.Code == kRequestNone) return archives;
    if (NamesArchive(request.Code) && !request.Archive.empty()) archives.push_back(request.Archive);
    if (!request.SafetyBackup.empty()) archives.push_back(request.SafetyBackup);
    return archives;
}

// Whether the file is one of the archives, however their paths are spelt.
bool IsOneOf(const fs::path& file, const std::vector<std::string>& archives) {
    return std::any_of(archives.begin(), archives.end(), [&file](const std::string& archive) {
        std::error_code error;
        return fs::equivalent(file, archive, error);
    });
}

// The marks by which a start knows the work of the pending request done when an earlier start
// did it but could not clear the request (the settings locked by another process): small files
// that hold the request's id.
std::optional<std::string> ReadMark(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string id;
    std::getline(in, id);
    return id;
}

// The system's error when the mark could not be written whole.
std::error_code WriteMark(const fs::path& path, const std::string& id) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << id << "\n";
    out.close();
    if (out) return {};
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

// A backup request's mark, in the users-data folder, written once its archive is made.
fs::path BackupMark() {
    return fs::path(ShellServices().UsersDataPath()) / "StartupBackupDone";
}

// The recovery unpacks and checks the archive in a staging folder beside the budget's; once the
// checks have passed, the mark beside them says so. While the staging folder exists the mark
// says "this copy is checked"; once it has been renamed into the budget's place, the mark left
// alone says "this request's recovery is done". Every step that removes the staging folder
// otherwise removes the mark first.
fs::path StagingFolder(const fs::path& folder) {
    return folder.parent_path() / (folder.filename().string() + ".recovery");
}
fs::path RecoveryMark(const fs::path& folder) {
    return folder.parent_path() / (folder.filename().string() + ".recovery-checked");
}

// Removes the marks of the work of a request for the budget (as the request names it).
void RemoveMarks(const std::string& budget) {
    std::error_code error;
    fs::remove(BackupMark(), error);
    if (!budget.empty()) fs::remove(RecoveryMark(NormalBudgetPath(budget)), error);
}

bool RecoveryDone(const fs::path& folder, const std::string& id) {
    std::error_code error;
    return ReadMark(RecoveryMark(folder)) == id && !fs::exists(StagingFolder(folder), error) &&
           fs::is_directory(folder, error);
}

// Takes away a staging folder and its mark, the mark first; why it could not, as a failure
// that names what is left.
TRequestResult RemoveStaging(const fs::path& folder) {
    for (const fs::path& path : {RecoveryMark(folder), StagingFolder(folder)}) {
        std::error_code error;
        fs::remove_all(path, error);
        if (error) return Failure("RecoveryFailed", path.string() + ": " + error.message());
    }
    return std::nullopt;
}

// The budget list of the users-data folder, open for writing on its first row.
void OpenBudgetList(TTable& budgets) {
    budgets.SetDatabaseName(ShellServices().UsersDataPath());
    budgets.SetTableName(tbl::Budgets);
    budgets.Open();
    budgets.First();
}

// What the checked copy holds of the derived pay data (automatic charges, balances, calendar)
// came from the archive: it is cleared (ClearDerivedPayData), and no run builds on the empty
// place meanwhile: a running budget is listed kRecoveredRunning (a stopped budget's state, which
// its first opening writes its charges and balances anew from its events and starts it again
// from), a stopped one stays stopped, both with the stopped icon. A failure changes nothing of
// the budget.
TRequestResult ClearDerivedData(const fs::path& folder) {
    try {
        ClearDerivedPayData(StagingFolder(folder).string() + "/");
        TTable budgets;
        OpenBudgetList(budgets);
        TTransactionScope list(budgets.DatabaseName());
        for (; !budgets.Eof(); budgets.Next()) {
            if (NormalBudgetPath(budgets.FieldByName(fld::Path).AsString()) != folder) continue;
            const int state = budgets.FieldByName(fld::State).AsInteger();
            budgets.Edit();
            budgets.FieldByName(fld::State)
                .SetAsInteger(state == 0 || state == kRecoveredRunning ? kRecoveredRunning : state);
            budgets.FieldByName(fld::Image).SetAsInteger(4);
            budgets.Post();
        }
        list.Commit();
    } catch (const EDatabaseError& error) {
        return Failure("RecoveryFailed", error.what());
    }
    return std::nullopt;
}

// The last step of a recovery: the checked copy into the place of the budget's folder, which
// is in the trash. A failure leaves the copy and its mark for the next start to finish.
TRequestResult PutRecoveredInPlace(const fs::path& folder) {
    std::error_code error;
    fs::rename(StagingFolder(folder), folder, error);
    if (error)
        return Failure("RecoveryUnfinished",
                       StagingFolder(folder).string() + ": " + error.message());
    return std::nullopt;
}

// Moves the budget's folder into the trash; why it could not, as a failure. EIO is the trash
// that did not take the folder (none could be made for the account, or it refused the move).
TRequestResult TrashBudgetFolder(const std::string& folder) {
    const int result = ShellDeleteFolder(folder, true, true);
    if (result == kShellOk) return std::nullopt;
    if (result == EIO) return Failure("TrashUnusable", folder);
    return Failure("DeleteFailed", folder + ": " +
                                       (result > 0 ? std::generic_category().message(result)
                                                   : "code " + std::to_string(result)));
}

// The budget list's rows, in its order.
std::vector<std::string> ListedBudgets(const std::string& usersDataPath) {
    TTable budgets;
    budgets.SetDatabaseName(usersDataPath);
    budgets.SetTableName(tbl::Budgets);
    budgets.SetReadOnly(true);
    budgets.Open();
    std::vector<std::string> folders;
    for (budgets.First(); !budgets.Eof(); budgets.Next())
        folders.push_back(NormalBudgetPath(budgets.FieldByName(fld::Path).AsString()));
    return folders;
}

// The backup that a request backs up first: named at its first try and recorded before it is
// packed, then reused by every retry once it stands whole (packing gives an archive its name
// only then), or packed again under the same name. So a request failing at every start, or a
// start killed once the archive was made, adds no second safety backup (with a small
// BackupCount, one more would rotate an older good backup out). A retry loses nothing by it:
// what changed since then goes to the trash with the replaced folder.
TRequestResult MakeSafetyBackup(const TMainState& state, const std::string& budget, TDateTime now,
                                TLeftOut* leftOut) {
    std::string archive = GetSettingStr(kSafetyBackupKey, "");
    std::error_code error;
    if (!archive.empty() && fs::is_regular_file(archive, error)) return std::nullopt;
    if (archive.empty()) {
        archive = DefaultBackupName(state.BackupPath, budget, now);
        SetSettingStr(kSafetyBackupKey, archive);
    }
    return BackupBudget(budget, archive, leftOut);
}

// The work of the request, unless an earlier start did it and could not clear the request. The
// safety backup of 21 and 31 is made of a budget folder that exists: a recovery that the last
// start broke off between its renames, or a deletion whose folder is already in the trash, has
// none left to back up, and finishes.
TRequestResult DoRequestWork(const TMainState& state, int code, const std::string& budget,
                             const std::string& archive, const std::string& id, TDateTime now,
                             TLeftOut* leftOut) {
    const bool recovery = code == kRequestRecovery || code == kRequestBackupRecovery;
    if (code == kRequestBackup ? ReadMark(BackupMark()) == id
                               : recovery && RecoveryDone(budget, id))
        return std::nullopt;
    std::error_code error;
    if ((code == kRequestBackupRecovery || code == kRequestBackupDelete) &&
        fs::is_directory(budget, error))
        if (TRequestResult failure = MakeSafetyBackup(state, budget, now, leftOut)) return failure;
    switch (code) {
        case kRequestBackup: {
            TRequestResult result = BackupBudget(budget, archive, leftOut);
            // Without the mark (the users-data folder not writable) a start that cannot clear
            // the request makes the backup again at the next, of the budget as it is then.
            if (!result) (void)WriteMark(BackupMark(), id);
            return result;
        }
        case kRequestRecovery:
        case kRequestBackupRecovery:
            return RecoverBudget(budget, archive, id);
        case kRequestDelete:
        case kRequestBackupDelete:
            return DeleteBudget(budget);
        default:
            return Failure("UnknownRequest", std::to_string(code));
    }
}

}  // namespace

std::string DefaultBackupName(const std::string& backupPath, const std::string& budget,
                              TDateTime now) {
    const auto [year, month, day] = DecodeDate(now);
    // Whole seconds of the day; the small addition keeps a second that the day's fraction
    // cannot hold exactly from reading as the one before.
    const long seconds =
        std::min(86399L, static_cast<long>(std::floor((now - std::floor(now)) * 86400.0 + 1e-4)));
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02ld%02ld%02ld", year, month, day,
                  seconds / 3600, seconds / 60 % 60, seconds % 60);
    return backupPath + "/" + BackupPrefix(budget) + stamp + kBackupExtension;
}

void WriteRestartRequest(int code, const std::string& budget,
                         const std::optional<std::string>& archive) {
    // One transaction: a program killed, or a write failing, half-way leaves the request before
    // it as it was, never the new code with the earlier request's budget or archive.
    TTransactionScope request(ShellServices().UsersDataPath());
    if (archive) SetSettingStr("Startup1", *archive);
    SetSettingStr(kRequestIdKey, QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() +
                                     ":" +
                                     Fingerprint(code, budget, GetSettingStr("Startup1", "")));
    SetSettingStr("Startup", budget);
    // A new request makes its own safety backup.
    SetSettingStr(kSafetyBackupKey, "");
    SetSettingInt("Startup", code);
    request.Commit();
}

void DropRestartRequest() {
    TTransactionScope drop(ShellServices().UsersDataPath());
    SetSettingInt("Startup", kRequestNone);
    SetSettingStr(kSafetyBackupKey, "");
    drop.Commit();
}

TRequestResult BackupBudget(const std::string& budget, const std::string& archive,
                            TLeftOut* leftOut) {
    if (archive.empty()) return Failure("NoArchiveName", budget);
    if (!fs::is_directory(budget)) return Failure("NoBudgetFolder", budget);
    std::error_code error;
    if (!ForceFolderPath(fs::path(archive).parent_path().string(), &error))
        return Failure("BackupFailed", archive + ": " + error.message());
    const bool stop = false;
    TTextMemo log;
    switch (PackFolder(budget + "/", archive, &log, stop, leftOut)) {
        case TPackResult::Done:
            return std::nullopt;
        case TPackResult::NoCommand:
            return Failure("NoBackupCommand", "");
        default:
            return Failure("BackupFailed", archive + "\n" + log.Text);
    }
}

TRequestResult RecoverBudget(const std::string& budget, const std::string& archive,
                             const std::string& requestId) {
    // One normal form, so that the staging folder lies beside the budget's folder however the
    // request spells it (a trailing "/" included), never inside it.
    const fs::path folder = NormalBudgetPath(budget);
    if (!folder.has_filename()) return Failure("NoBudgetFolder", budget);
    const fs::path staging = StagingFolder(folder);
    std::error_code error;
    if (RecoveryDone(folder, requestId)) return std::nullopt;
    // A run that ended between its two renames left the old folder in the trash and the checked
    // copy beside it: the copy goes into place.
    if (!fs::exists(folder, error) && fs::is_directory(staging, error) &&
        ReadMark(RecoveryMark(folder)))
        return PutRecoveredInPlace(folder);
    if (!fs::is_directory(folder)) return Failure("NoBudgetFolder", budget);
    // Whatever an earlier run left beside the budget (a copy not checked, or beside the budget
    // it was to replace) goes, and the recovery is done again: into a folder made new here.
    if (TRequestResult failure = RemoveStaging(folder)) return failure;
    if (const int made = MakePrivateFolder(staging.string()))
        return Failure("RecoveryFailed", staging.string() + ": " + std::strerror(made));
    TArchiveCheck check = UnpackArchive(archive, staging.string() + "/", TProcessEvents::PaintOnly);
    if (check)
        check = CheckUnpackedBudget(staging.string(),
                                    ShellServices().BudgetCheckWait(folder.string()).get());
    if (!check) {
        (void)RemoveStaging(folder);
        const bool named = check.Detail.empty() || check.Detail == archive;
        return Failure(ArchiveProblemText(check.Problem).Key,
                       archive + (named ? "" : "\n" + check.Detail));
    }
    if (TRequestResult failure = ClearDerivedData(folder)) {
        (void)RemoveStaging(folder);
        return failure;
    }
    if (const std::error_code failed = WriteMark(RecoveryMark(folder), requestId)) {
        (void)RemoveStaging(folder);
        return Failure("RecoveryFailed", RecoveryMark(folder).string() + ": " + failed.message());
    }
    if (TRequestResult failure = TrashBudgetFolder(folder.string())) {
        (void)RemoveStaging(folder);
        return failure;
    }
    return PutRecoveredInPlace(folder);
}

TRequestResult DeleteBudget(const std::string& budget) {
    const std::string folder = NormalBudgetPath(budget);
    if (fs::exists(folder))
        if (TRequestResult failure = TrashBudgetFolder(folder)) return failure;
    // A list that cannot be changed now (another process holds the users-data tables) is
    // changed at the next start, which finds the folder gone and only takes the rows out.
    try {
        TTable budgets;
        OpenBudgetList(budgets);
        while (!budgets.Eof()) {
            if (NormalBudgetPath(budgets.FieldByName(fld::Path).AsString()) == folder)
                budgets.Delete();
            else
                budgets.Next();
        }
    } catch (const EDatabaseError& error) {
        return Failure("ListNotChanged", folder + "\n" + error.what());
    }
    return std::nullopt;
}

TRequestResult CarryOutRequest(const TMainState& state, TDateTime now, TLeftOut* leftOut) {
    const TPendingRequest request = ReadPendingRequest();
    if (request.Code == kRequestNone) {
        // A start killed once it had cleared its request left the marks of its work.
        RemoveMarks(request.Budget);
        return std::nullopt;
    }
    if (!request.Whole()) {
        DropRestartRequest();
        return Failure("RequestNotWhole",
                       request.Budget + (NamesArchive(request.Code) ? "\n" + request.Archive : ""));
    }
    const std::string budget = NormalBudgetPath(request.Budget);
    if (TRequestResult failure = DoRequestWork(state, request.Code, budget, request.Archive,
                                               request.Id, now, leftOut))
        return failure;
    try {
        DropRestartRequest();
    } catch (const EDatabaseError& error) {
        return Failure("NotCleared", error.what());
    }
    // Cleared: the marks of its work have served.
    RemoveMarks(request.Budget);
    return std::nullopt;
}

std::vector<TRequestFailure> DailyBackup(const TMainState& state, TDateTime now,
                                         TLeftOut* leftOut) {
    std::vector<TRequestFailure> failures;
    const bool firstStartOfDay = std::floor(GetSettingDate("LastStart", 0)) < std::floor(now);
    if (!firstStartOfDay || GetSettingInt("DeilyBackup", 1) != 1) return failures;
    const int count = GetSettingInt("BackupCount", 370);
    // A request carried into this day (after Stop, a failure, a kill) is carried out after the
    // daily backups: what it needs stays, however old.
    const std::vector<std::string> needed = ArchivesOfPendingRequest();
    const std::vector<std::string> listed = ListedBudgets(state.UsersDataPath);
    for (const std::string& budget : listed) {
        if (!IsBudgetComplete(state.DataPath, budget)) continue;
        // The day is recorded only by a start whose daily work all went well: a start after
        // one that failed or was killed finds the day's backup made, and makes no second one
        // that would rotate an older good backup out.
        if (!HasBackupOfDay(state.BackupPath, budget, now))
            if (TRequestResult failure = BackupBudget(
                    budget, DefaultBackupName(state.BackupPath, budget, now), leftOut)) {
                failures.push_back(*failure);
                continue;
            }
        // A backup named before names carried the budget's mark is this budget's when no other
        // listed budget has its folder name.
        const bool unmarkedAreOwn =
            std::count_if(listed.begin(), listed.end(), [&budget](const std::string& other) {
                return FolderName(other) == FolderName(budget);
            }) == 1;
        if (TRequestResult failure =
                KeepNewestBackups(state.BackupPath, budget, count, unmarkedAreOwn, needed))
            failures.push_back(*failure);
    }
    return failures;
}

bool HasBackupOfDay(const std::string& backupPath, const std::string& budget, TDateTime day) {
    const std::string prefix = BackupPrefix(budget);
    // "yyyymmdd-": the day's part of the stamp.
    const std::string dayStamp = fs::path(DefaultBackupName(backupPath, budget, day))
                                     .filename()
                                     .string()
                                     .substr(prefix.size(), kDayLength);
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(backupPath, error)) {
        const auto stamp = BackupStamp(entry.path().filename().string(), prefix);
        if (stamp && stamp->starts_with(dayStamp) && entry.is_regular_file(error)) return true;
    }
    return false;
}

TRequestResult KeepNewestBackups(const std::string& backupPath, const std::string& budget,
                                 int count, bool unmarkedAreOwn,
                                 const std::vector<std::string>& needed) {
    std::vector<std::string> prefixes = {BackupPrefix(budget)};
    if (unmarkedAreOwn) prefixes.push_back(BackupPrefix(budget, false));
    // The stamp sorts as the time does.
    std::vector<std::pair<std::string, fs::path>> backups;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(backupPath, error))
        for (const std::string& prefix : prefixes)
            if (const auto stamp = BackupStamp(entry.path().filename().string(), prefix);
                stamp && entry.is_regular_file(error) && !IsOneOf(entry.path(), needed))
                backups.emplace_back(*stamp, entry.path());
    std::sort(backups.begin(), backups.end());
    const size_t keep = static_cast<size_t>(std::max(count, 1));
    std::string kept;
    for (size_t i = 0; i + keep < backups.size(); ++i)
        if (!fs::remove(backups[i].second, error) && error)
            kept +=
                (kept.empty() ? "" : "\n") + backups[i].second.string() + ": " + error.message();
    if (kept.empty()) return std::nullopt;
    return Failure("TrimFailed", kept);
}
