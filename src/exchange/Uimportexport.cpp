// Branch exchange without a window: check, export and packing of a branch, and the import of an
// unpacked set under new IDs (the checks of an archive and of its set are Uimportcheck.cpp).
#include "exchange/Uimportexport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "exchange/RunBeside.h"
#include "pays/Upaytables.h"
#include "pays/Uscheduler.h"
#include "platform/Database.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "shell/BudgetList.h"
#include "shell/ObjectIndex.h"
#include "shell/ShellServices.h"
#include "store/U_dm.h"
#include "store/U_fileoperation.h"
#include "store/Utransactions.h"

namespace fs = std::filesystem;

namespace {

std::string TempPath() {
    return ShellServices().State().TempPath;
}
std::string DataPath() {
    return ShellServices().State().DataPath;
}

// A table of the branch set in the temp folder, for one operation.
class TSetTable : public TTable {
public:
    explicit TSetTable(const char* file, bool writable = false, TFilter filter = {},
                       std::string_view index = idx::Index01) {
        SetDatabaseName(TempPath());
        SetTableName(file);
        SetIndexName(std::string(index));
        SetReadOnly(!writable);
        SetFilter(std::move(filter));
        SetFiltered(true);
        Open();
    }
};

// Appends a copy of the source's current row, every field but the record counter, by name.
void AppendCopy(TTable& from, TTable& to) {
    to.Append();
    for (int i = 1; i < from.FieldCount(); ++i) {
        TField& field = from.Fields(i);
        to.FieldByName(field.FieldName()).SetValue(field.Value());
    }
    to.Post();
}

// Copies the budget's rows of the table that the filter lets through into the branch set, each
// after `each` looked at it (the budget's cursor on the row).
void ExportRows(const char* table, TFilter rows,
                const std::function<void(TTable& row)>& each = {}) {
    TBudgetTable from(table, false, std::move(rows));
    TSetTable to(table, true);
    for (from.First(); !from.Eof(); from.Next()) {
        AppendCopy(from, to);
        if (each) each(from);
    }
}

bool IsAlgorithmItem(TTable& row) {
    const std::string itemType = row.FieldByName(fld::ItemType).AsString();
    return !itemType.empty() && itemType[0] == 'A';
}

// The budget's objects, read once in "Index01" order (by ID): every row's values, the rows of
// each ID and the rows under each parent, so that a branch is walked without a query per folder.
class TBudgetObjects {
public:
    struct TMember {
        int ID = 0;
        int Type = 0;
    };

    TBudgetObjects() {
        TBudgetTable rows(tbl::Objects);
        for (int i = 1; i < rows.FieldCount(); ++i) names_.push_back(rows.Fields(i).FieldName());
        TField& id = rows.FieldByName(fld::ID);
        TField& parent = rows.FieldByName(fld::IDParent);
        for (rows.First(); !rows.Eof(); rows.Next()) {
            TRow& row = rows_.emplace_back();
            row.Type = rows.FieldByName(fld::Type).AsInteger();
            for (int i = 1; i < rows.FieldCount(); ++i)
                row.Values.push_back(rows.Fields(i).Value());
            byId_[id.AsInteger()].push_back(rows_.size() - 1);
            children_[parent.AsInteger()].push_back(id.AsInteger());
        }
    }

    // The objects of the branch of `root`, each once: the root, then depth first the children of
    // each folder in "Index01" order, each child's branch before the next child. Walked with a
    // list of its own, so that no depth is too deep; an object that rows name a second time (a
    // loop, a second row of one ID) is not walked again.
    std::vector<TMember> Branch(int root) const {
        std::vector<TMember> branch;
        std::unordered_set<int> walked;
        std::vector<int> next{root};
        while (!next.empty()) {
            const int id = next.back();
            next.pop_back();
            if (!walked.insert(id).second) continue;
            const TMember member{id, TypeOf(id)};
            branch.push_back(member);
            if (member.Type != otFolder) continue;
            const auto children = children_.find(id);
            if (children != children_.end())
                next.insert(next.end(), children->second.rbegin(), children->second.rend());
        }
        return branch;
    }

    // Appends the object's rows to the table (every field but the record counter, by name).
    void AppendRows(int id, TTable& to) const {
        const auto rows = byId_.find(id);
        if (rows == byId_.end()) return;
        for (const size_t at : rows->second) {
            to.Append();
            for (size_t i = 0; i < names_.size(); ++i)
                to.FieldByName(names_[i]).SetValue(rows_[at].Values[i]);
            to.Post();
        }
    }

private:
    struct TRow {
        int Type = 0;
        std::vector<TFieldValue> Values;  // the fields after the record counter
    };

    // The type of the object's last row; 0 for an object without a row.
    int TypeOf(int id) const {
        const auto rows = byId_.find(id);
        return rows == byId_.end() ? 0 : rows_[rows->second.back()].Type;
    }

    std::vector<std::string> names_;
    std::vector<TRow> rows_;
    std::unordered_map<int, std::vector<size_t>> byId_;
    std::unordered_map<int, std::vector<int>> children_;  // by IDParent, in "Index01" order
};

void ExportTable(int id) {
    ExportRows(tbl::Tables, Where(fld::ID) == id);
}

// Where ExportFolderTree names what it leaves out, while BuildBranchSet runs.
TLeftOut* exportLeftOut = nullptr;

// Names what ExportFolderTree leaves out to the list while it lives.
class TExportLeftOut {
public:
    explicit TExportLeftOut(TLeftOut& list) { exportLeftOut = &list; }
    ~TExportLeftOut() { exportLeftOut = nullptr; }
    TExportLeftOut(const TExportLeftOut&) = delete;
    TExportLeftOut& operator=(const TExportLeftOut&) = delete;
};

// Copies a folder of the budget (an album's, a collection's; its path relative to the budget's
// folder) into the same place of the set as its folders and files: a link to a file inside the
// budget's folder as the file, and what is no file, or lies outside the budget, left out. A
// folder reached through a link is left out whole, wherever the link leads. A file that cannot
// be copied (a full disk) throws the system's error.
void ExportFolderTree(const std::string& relative) {
    const std::string budget = ShellServices().BudgetPath();
    const fs::path budgetFolder = fs::path(budget) / relative;
    ForceFolderPath(TempPath() + relative);
    TLeftOut leftOut;
    std::error_code error;
    if (LinkOnTheWay(budget, relative)) {
        leftOut.push_back(budgetFolder.string());
    } else if (fs::is_directory(fs::symlink_status(budgetFolder, error))) {
        const TTreeCopy copy = CopyFilesOnly(budgetFolder, TempPath() + relative, budget, leftOut);
        if (copy.Error) throw fs::filesystem_error("copy", copy.Failed, copy.Error);
    }
    if (exportLeftOut) exportLeftOut->insert(exportLeftOut->end(), leftOut.begin(), leftOut.end());
}

void ExportImages(int id) {
    ExportRows(tbl::Images, Where(fld::ID) == id);
    ExportFolderTree("Images/IMG" + IntToText(id));
}

void ExportFiles(int id) {
    ExportFolderTree("Files/DIR" + IntToText(id));
}

void ExportAlgorithm(int idAlg) {
    ExportRows(tbl::Algorithms, Where(fld::ID) == idAlg);
    for (const char* table : {tbl::AlgExtData, tbl::AlgVarDescr, tbl::AlgText})
        ExportRows(table, Where(fld::IDAlg) == idAlg);
}

void ExportSchedule(int idSchedule) {
    ExportRows(tbl::Schedules, Where(fld::ID) == idSchedule);
}

void ExportNumber(int id) {
    ExportRows(tbl::Numbers, Where(fld::ID) == id, [](TTable& row) {
        if (IsAlgorithmItem(row)) ExportAlgorithm(row.FieldByName(fld::IDAlg).AsInteger());
    });
}

void ExportPay(int id) {
    ExportRows(tbl::Pays, Where(fld::ID) == id);
    ExportRows(tbl::PayHistory, Where(fld::ID) == id);
    ExportRows(tbl::PayAutoCharges, Where(fld::ID) == id, [](TTable& row) {
        if (IsAlgorithmItem(row)) ExportAlgorithm(row.FieldByName(fld::IDAlg).AsInteger());
        ExportSchedule(row.FieldByName(fld::IDSchedule).AsInteger());
    });
}

// The rows and folders that the object holds besides its own row, by its type (a folder holds
// none: its children are objects of the branch).
void ExportContent(int id, int type) {
    switch (type) {
        case otTable:
            ExportTable(id);
            break;
        case otImages:
            ExportImages(id);
            break;
        case otFiles:
            ExportFiles(id);
            break;
        case otNumber:
            ExportNumber(id);
            break;
        case otPay:
            ExportPay(id);
            break;
        default:
            break;
    }
}

// How many objects the export copies between two looks at the events and the stop flag; an
// album or a collection, whose files may take long, is always followed by a look.
constexpr int kObjectsBetweenEvents = 64;

// The budget's algorithm exists and every initial datum reads the calendar or an object of the
// branch.
bool AlgorithmStaysInside(int idAlg, const std::unordered_set<int>& branch) {
    {
        TBudgetTable algorithms(tbl::Algorithms, false, Where(fld::ID) == idAlg);
        if (algorithms.IsEmpty()) return false;
    }
    const Algorithm01 algorithm = DM->LoadAlgorithm(idAlg);
    for (const ExtData& datum : algorithm.INDataList) {
        if (datum.TypeObject == otCalendar) continue;
        if (!branch.contains(datum.IDObject)) return false;
    }
    return true;
}

// Whether every "A" item of the number's (Numbers) or pay's (PayAutoCharges) rows has an
// algorithm that reads only the calendar and the branch's objects.
bool ItemsStayInside(const char* table, int id, const std::unordered_set<int>& branch) {
    TBudgetTable items(table, false, Where(fld::ID) == id);
    for (items.First(); !items.Eof(); items.Next())
        if (IsAlgorithmItem(items) &&
            !AlgorithmStaysInside(items.FieldByName(fld::IDAlg).AsInteger(), branch))
            return false;
    return true;
}

}  // namespace

// ---- The check

bool CheckBranchData(int id, int type, TIDList& outside) {
    outside.clear();
    TIDList branch;
    if (type == otNumber || type == otPay)
        branch.push_back(id);
    else if (type == otFolder)
        CollectBranchObjects(id, branch);
    else
        return true;
    const std::unordered_set<int> members(branch.begin(), branch.end());
    for (int member : branch) {
        TBudgetTable row(tbl::Objects, false, Where(fld::ID) == member);
        const int memberType = row.IsEmpty() ? 0 : row.FieldByName(fld::Type).AsInteger();
        const char* items = memberType == otNumber ? tbl::Numbers
                            : memberType == otPay  ? tbl::PayAutoCharges
                                                   : nullptr;
        if (items && !ItemsStayInside(items, member, members)) outside.push_back(member);
    }
    return outside.empty();
}

void CollectBranchObjects(int folder, TIDList& list) {
    const std::vector<TBudgetObjects::TMember> branch = TBudgetObjects().Branch(folder);
    for (auto member = branch.begin() + 1; member != branch.end(); ++member)
        if (member->Type == otNumber || member->Type == otPay) list.push_back(member->ID);
}

// ---- The export

std::string FileNameOf(std::string_view name) {
    // The blanks around a name (one pasted with it) are not carried into the file's name.
    const size_t first = name.find_first_not_of(' ');
    std::string result(first == std::string_view::npos
                           ? std::string_view()
                           : name.substr(first, name.find_last_not_of(' ') + 1 - first));
    for (char& c : result)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    if (result.empty() || result == "." || result == "..") result = "_";
    return result;
}

void ClearTempObjects() {
    TSetTable objects(tbl::Objects, true);
    DeleteAllRows(objects);
}

TBranchSet BuildBranchSet(int id, TLeftOut* leftOut, TProcessEvents events, const bool& stop) {
    if (ShellServices().ClearTempFolder() != 0) return TBranchSet::NoTempFolder;
    if (ShellCopyFiles(DataPath() + "EmptyBases/*", TempPath(), false) != kShellOk)
        return TBranchSet::NoTempFolder;
    TTransactionScope setRows(TempPath());  // one write of the set, not one per row
    ClearTempObjects();
    TLeftOut left;
    {
        const TExportLeftOut naming(left);
        const TBudgetObjects objects;
        TSetTable setObjects(tbl::Objects, true);
        int copied = 0;
        for (const TBudgetObjects::TMember& member : objects.Branch(id)) {
            objects.AppendRows(member.ID, setObjects);
            ExportContent(member.ID, member.Type);
            const bool files = member.Type == otImages || member.Type == otFiles;
            if (files || ++copied % kObjectsBetweenEvents == 0) {
                LetEventsRun(events);
                if (stop) return TBranchSet::Stopped;
            }
        }
    }
    setRows.Commit();
    std::sort(left.begin(), left.end());
    if (leftOut) *leftOut = std::move(left);
    return TBranchSet::Built;
}

namespace {

// A line of [Backup] in vemly.ini.
struct TBackupLine {
    std::string_view Key;
    std::string_view Line;
};
// The lines this version installs (data/vemly.ini): zstd's fastest level on every core, which
// passes over pictures that do not compress at nearly the speed of a copy.
constexpr TBackupLine kInstalledLines[] = {
    {"BackupCommand",
     R"(tar --hard-dereference -I "zstd -T0 -1" -cf "[ArcName]" -C "[SouscePath]" .)"},
    {"RecoveryCommand", R"(tar -xf "[ArcName]" -C "[DestPath]")"},
};
// The lines earlier versions installed: gzip on one core, zstd's default level (which spends
// three times the time on what does not compress), and a recovery that reads gzip alone.
constexpr TBackupLine kEarlierLines[] = {
    {"BackupCommand", R"(tar -czf "[ArcName]" -C "[SouscePath]" .)"},
    {"BackupCommand", R"(tar --hard-dereference -czf "[ArcName]" -C "[SouscePath]" .)"},
    {"BackupCommand",
     R"(tar --hard-dereference -I "zstd -T0" -cf "[ArcName]" -C "[SouscePath]" .)"},
    {"RecoveryCommand", R"(tar -xzf "[ArcName]" -C "[DestPath]")"},
};

}  // namespace

std::string ReadBackupCommand(const char* key) {
    std::string installed;
    for (const TBackupLine& line : kInstalledLines)
        if (line.Key == key) installed = line.Line;
    const std::string line =
        TIniFile(DataPath() + "vemly.ini").ReadString("Backup", key, installed);
    for (const TBackupLine& earlier : kEarlierLines)
        if (earlier.Key == key && earlier.Line == line) return installed;
    return line;
}

namespace {

// Writes the file (or the folder's entries) to the disk. False when the system refuses.
bool SyncToDisk(const fs::path& path) {
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = handle >= 0 && ::fsync(handle) == 0;
    if (handle >= 0) ::close(handle);
    return synced;
}

// Starts writing a file that another process writes to the disk while it is being written, every
// tenth of a second for as long as the object lives, so that the sync after the writer finds
// little left to write: the archive goes to the disk while it is packed instead of after. Nothing
// is waited for, and only a regular file is touched (opened without waiting, so that whatever
// else the writer left at the path cannot block it).
class TWriteBehind {
public:
    explicit TWriteBehind(std::string file)
        : file_(std::move(file)), work_(RunBeside([this] { Run(); })) {}
    ~TWriteBehind() {
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        work_.get();
    }
    TWriteBehind(const TWriteBehind&) = delete;
    TWriteBehind& operator=(const TWriteBehind&) = delete;

private:
    void Run() {
        int handle = -1;
        std::unique_lock lock(mutex_);
        while (!changed_.wait_for(lock, std::chrono::milliseconds(100), [this] { return ended_; })) {
            lock.unlock();
            if (handle < 0) handle = OpenRegular();
            if (handle >= 0) ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
            lock.lock();
        }
        if (handle >= 0) ::close(handle);
    }
    // The file opened for reading when it is a regular file; -1 otherwise.
    int OpenRegular() const {
        const int handle = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat status {};
        if (handle < 0 || (::fstat(handle, &status) == 0 && S_ISREG(status.st_mode)))
            return handle;
        ::close(handle);
        return -1;
    }

    const std::string file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    std::future<void> work_;  // started last, once the rest is there
};

// Tells the memo, where there is one, why the archive did not take its name.
void SayWhyNot(TProcessMemo* memo, const std::string& line) {
    if (memo) memo->AddLine(line);
}

// Makes the folder's PackingFolder `filesOnly` of what it holds as folders and files that a
// budget's archive holds, with what is left out in `left` (in the order of their paths); a
// folder of the empty budget (EmptyBases) so left out (a link to a folder) or missing is made
// empty in its place. False, with the reason in the memo and nothing left of it, when it cannot
// be made.
bool MakeFilesOnly(const std::string& folder, const fs::path& filesOnly, TProcessMemo* memo,
                   TLeftOut& left) {
    std::error_code error;
    if (const int made = MakePrivateFolder(filesOnly.string()); made != 0 && made != EEXIST)
        error = std::error_code(made, std::generic_category());
    const TTreeCopy copy = error
                               ? TTreeCopy{0, filesOnly, error}
                               : CopyFilesOnly(folder, filesOnly, folder, left, BudgetArchiveHolds);
    if (copy.Error) {
        SayWhyNot(memo, copy.Failed.string() + ": " + copy.Error.message());
        fs::remove_all(filesOnly, error);
        return false;
    }
    std::sort(left.begin(), left.end());
    for (const TBudgetEntry& entry : EmptyBudgetEntries(DataPath())) {
        const fs::path made = filesOnly / entry.Name;
        if (!entry.Folder || fs::exists(made, error)) continue;
        if (const int failed = MakePrivateFolder(made.string()); failed != 0 && failed != EEXIST) {
            error = std::error_code(failed, std::generic_category());
            SayWhyNot(memo, made.string() + ": " + error.message());
            fs::remove_all(filesOnly, error);
            return false;
        }
    }
    return true;
}

// The folder the archiver packs for the folder: the folder itself when everything in it is a
// folder or a file that a budget's archive holds, and it lacks no entry of the empty budget;
// else its PackingFolder (MakeFilesOnly), with
// what is left out added to `leftOut` (a PackingFolder that a killed packing left goes first).
// What is packed holds every entry of the empty budget: a budget's archive is a whole budget,
// which its recovery takes. Nothing, with the reason in the memo, when that folder cannot be
// made or lacks such an entry (missing, or a link that leads to no file or out of the folder),
// so that no archive is made that the recovery would refuse.
std::optional<std::string> PackedSource(const std::string& folder, TProcessMemo* memo,
                                        TLeftOut* leftOut) {
    const fs::path filesOnly = PackingFolder(folder);
    std::error_code error;
    fs::remove_all(filesOnly, error);
    TLeftOut left;
    const bool asItIs =
        PacksAsItIs(folder, BudgetArchiveHolds) && !MissingBudgetEntry(DataPath(), folder);
    if (!asItIs && !MakeFilesOnly(folder, filesOnly, memo, left)) return std::nullopt;
    const std::string source = asItIs ? folder : filesOnly.string() + "/";
    if (const std::optional<std::string> missing = MissingBudgetEntry(DataPath(), source)) {
        SayWhyNot(memo, (fs::path(folder) / *missing).string() +
                            ": no file or folder of its own (missing, or a link that leads to "
                            "no file or out of the folder), which every budget holds: no "
                            "recovery would take the archive");
        fs::remove_all(filesOnly, error);
        return std::nullopt;
    }
    if (leftOut) leftOut->insert(leftOut->end(), left.begin(), left.end());
    return source;
}

// Whether [Backup] holds the installed lines (or those of an earlier version, read as them),
// whose recovery line is known to unpack what their backup line packs.
bool InstalledLines() {
    for (const TBackupLine& line : kInstalledLines)
        if (ReadBackupCommand(std::string(line.Key).c_str()) != line.Line) return false;
    return true;
}

// Unpacks the archive packed of the folder with [Backup] RecoveryCommand and checks what it
// unpacked as a recovery or an import does (UnpackArchive), in the folder's PackingFolder, made
// for it and removed after: a user's own line may not unpack what the backup line packs (a
// recovery line that reads gzip alone, where the backup line packs with zstd).
TArchiveCheck UnpacksThroughRecoveryLine(const std::string& folder, const std::string& archive,
                                         const bool& stop) {
    const std::string unpacked = PackingFolder(folder);
    std::error_code error;
    fs::remove_all(unpacked, error);
    if (::mkdir(unpacked.c_str(), 0700) != 0)
        return {TArchiveProblem::UnpackFailed, unpacked + ": " + std::strerror(errno)};
    const TArchiveCheck check =
        UnpackArchive(archive, unpacked + "/", TProcessEvents::All, stop);
    fs::remove_all(unpacked, error);
    return check;
}

// The users-data folder's record of the partial archive that a packing writes, for the time
// of the packing: a program or helper killed meanwhile leaves it for the next start, which
// removes the partial archive wherever the user had it written.
class TPackingRecord {
public:
    explicit TPackingRecord(const std::string& part)
        : path_(ShellServices().UsersDataPath() + kPackingRecordName) {
        std::error_code absolute;
        error_ = WriteFileWhole(path_, fs::absolute(part, absolute).string() + "\n");
    }
    ~TPackingRecord() {
        std::error_code ignored;
        if (!error_) fs::remove(path_, ignored);
    }
    TPackingRecord(const TPackingRecord&) = delete;
    TPackingRecord& operator=(const TPackingRecord&) = delete;
    // Why the record could not be written; none once it is.
    std::string Failure() const { return error_ ? path_ + ": " + error_.message() : ""; }

private:
    std::string path_;
    std::error_code error_;
};

}  // namespace

std::string PartialArchiveName(const std::string& archive) {
    return archive + kPartialArchiveExtension;
}

std::string PackingFolder(const std::string& folder) {
    std::string name = folder;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    return name + kPackingFolderExtension;
}

TPackResult PackFolder(const std::string& folder, const std::string& archive, TProcessMemo* memo,
                       const bool& stop, TLeftOut* leftOut) {
    const std::string part = PartialArchiveName(archive);
    const std::string line = ReadBackupCommand("BackupCommand");
    if (!ExpandCommand(line, {})) return TPackResult::NoCommand;
    CheckpointTables(folder);
    std::error_code error;
    fs::remove(part, error);  // a leftover of a packing that was killed
    const TPackingRecord record(part);
    if (const std::string failure = record.Failure(); !failure.empty()) {
        SayWhyNot(memo, failure);
        return TPackResult::Failed;
    }
    const std::optional<std::string> source = PackedSource(folder, memo, leftOut);
    if (!source) return TPackResult::Failed;
    const auto command = ExpandCommand(line, {{"[ArcName]", part}, {"[SouscePath]", *source}});
    const int code = [&] {
        const TWriteBehind writeBehind(part);
        return RunProcessToMemo(*command, memo, stop, "EN");
    }();
    fs::remove_all(PackingFolder(folder), error);
    bool whole = code == kProcessDone, stopped = code == kProcessStopped;
    if (whole) {
        // The archive goes to the disk while it is checked: the two take the time of the longer.
        // It takes its name only when both went well. One reading of the archive serves the
        // check: the unpacking through a line of the user's own lists it as ReadArchiveThrough
        // does before the archiver starts.
        std::future<int> synced = RunBeside([part] { return SyncToDisk(part) ? 0 : errno; });
        const TArchiveCheck check = InstalledLines()
                                        ? ReadArchiveThrough(part)
                                        : UnpacksThroughRecoveryLine(folder, part, stop);
        if (!check)
            SayWhyNot(memo,
                      part + ": " + ArchiveProblemText(check.Problem).Text + " " + check.Detail);
        whole = static_cast<bool>(check);
        stopped = check.Problem == TArchiveProblem::Stopped;
        if (const int failed = synced.get(); whole && failed != 0) {
            SayWhyNot(memo, part + ": " + std::strerror(failed));
            whole = false;
        }
    }
    if (whole) {
        fs::rename(part, archive, error);
        if (error) SayWhyNot(memo, archive + ": " + error.message());
        whole = !error;
        // The new name on the disk too, where the file system lets a folder be synced.
        if (whole) SyncToDisk(fs::path(archive).parent_path());
    }
    if (!whole) fs::remove(part, error);  // what a failed archiver left half-written
    return whole ? TPackResult::Done : stopped ? TPackResult::Stopped : TPackResult::Failed;
}

void RemoveRecordedPartialArchive() {
    const fs::path record = ShellServices().UsersDataPath() + kPackingRecordName;
    std::ifstream in(record, std::ios::binary);
    std::string part;
    std::getline(in, part);
    in.close();
    // The record comes from a file: only a regular file of a partial archive's name goes.
    std::error_code error;
    if (fs::path(part).extension() == kPartialArchiveExtension && fs::path(part).is_absolute() &&
        fs::is_regular_file(fs::symlink_status(part, error)))
        fs::remove(part, error);
    fs::remove(record, error);
}

TPackResult PackBranchSet(const std::string& archive, TProcessMemo* memo, const bool& stop) {
    const TPackResult result = PackFolder(TempPath(), archive, memo, stop);
    ShellServices().ClearTempFolder();
    return result;
}

// ---- The import

std::optional<int> TIDPairList::Find(int oldId) const {
    const auto pair = byOld_.find(oldId);
    if (pair == byOld_.end()) return std::nullopt;
    return pair->second;
}

namespace {

// Pairs (ID, base + k) over the unpacked table's rows in record-counter order.
TIDPairList NewIds(const char* table, int base) {
    TIDPairList list;
    TSetTable rows(table, false, {}, "");
    int k = 0;
    for (rows.First(); !rows.Eof(); rows.Next())
        list.Add(rows.FieldByName(fld::ID).AsInteger(), base + k++);
    return list;
}

// Renames <folder>/<prefix><old> to <prefix><new> for every pair, through "<name>~".
void RenameImportFolders(const std::string& folder, const char* prefix, const TIDPairList& list) {
    std::error_code error;
    auto name = [&](int id) { return fs::path(folder) / (prefix + IntToText(id)); };
    for (const IDPair& pair : list.Pairs())
        if (fs::is_directory(name(pair.Old), error))
            fs::rename(name(pair.Old), name(pair.Old).string() + "~", error);
    for (const IDPair& pair : list.Pairs())
        if (fs::is_directory(name(pair.Old).string() + "~", error))
            fs::rename(name(pair.Old).string() + "~", name(pair.New), error);
}

// Appends every row of the unpacked table to the budget's table of the same name.
void MergeRows(const char* table) {
    TSetTable from(table);
    TBudgetTable to(table, true, {}, "");
    for (from.First(); !from.Eof(); from.Next()) AppendCopy(from, to);
}

// Brings every folder below the unpacked folder (Images/, Files/) into the budget's, naming
// each to `files` as created: moved where the temp folder lies on the budget's file system
// (the temp folder is emptied afterwards anyway), else copied.
void MergeFolders(const char* sub, TFileEffects& files) {
    const fs::path from = fs::path(TempPath()) / sub;
    if (!fs::is_directory(from)) return;
    const fs::path to = fs::path(ShellServices().BudgetPath()) / sub;
    ForceFolderPath(to.string());
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const fs::path target = to / entry.path().filename();
        if (fs::exists(target)) continue;  // never merged into a folder of another object
        files.CreatedFolder(target.string());
        std::error_code moved;
        fs::rename(entry.path(), target, moved);
        if (!moved) continue;
        ForceFolderPath(target.string());
        const TTreeCopy copy = CopyFolderTree(entry.path(), target, TCopyFailure::Stops);
        if (copy.Error) throw fs::filesystem_error("copy", copy.Failed, copy.Error);
    }
}

}  // namespace

void ImportBranch(int target, TFileEffects& files) {
    RemapImportIds(target);
    ClearDerivedPayData(TempPath());
    MergeImportTables(files);
}

void RemapImportIds(int target) {
    const std::string temp = TempPath();
    TTransactionScope setRows(temp);  // one write of the set, not one per row
    const TIDPairList objects = NewIds(tbl::Objects, NextObjectId());
    {
        TSetTable rows(tbl::Objects, true, {}, "");
        for (rows.First(); !rows.Eof(); rows.Next()) {
            rows.Edit();
            TField& id = rows.FieldByName(fld::ID);
            TField& parent = rows.FieldByName(fld::IDParent);
            id.SetAsInteger(objects.Map(id.AsInteger()));
            parent.SetAsInteger(objects.Find(parent.AsInteger()).value_or(target));
            rows.Post();
        }
    }
    RemapImportKeyField(temp, tbl::Tables, fld::ID, objects);
    RemapImportKeyField(temp, tbl::Images, fld::ID, objects);
    RenameImportImageFolders(temp, objects);
    RenameImportFileFolders(temp, objects);
    for (const char* table : {tbl::Numbers, tbl::Pays, tbl::PayHistory, tbl::PayAutoCharges})
        RemapImportKeyField(temp, table, fld::ID, objects);
    RemapImportKeyField(temp, tbl::AlgExtData, fld::IDObject, objects);
    RemapImportKeyField(temp, tbl::AlgExtData, fld::ParentObject, objects);
    RemapImportKeyField(temp, tbl::Algorithms, fld::IDParent, objects);
    RemapImportAlgorithms();
    RemapImportSchedules();
    setRows.Commit();
}

void RemapImportKeyField(const std::string& folder, const char* table, const char* field,
                         const TIDPairList& list) {
    TTable rows;
    rows.SetDatabaseName(folder);
    rows.SetTableName(table);
    rows.Open();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TField& value = rows.FieldByName(field);
        if (const std::optional<int> to = list.Find(value.AsInteger())) {
            rows.Edit();
            value.SetAsInteger(*to);
            rows.Post();
        }
    }
    rows.FlushBuffers();
}

void RenameImportImageFolders(const std::string& folder, const TIDPairList& list) {
    RenameImportFolders(folder + "Images", "IMG", list);
}

void RenameImportFileFolders(const std::string& folder, const TIDPairList& list) {
    RenameImportFolders(folder + "Files", "DIR", list);
}

void RemapImportAlgorithms() {
    const std::string temp = TempPath();
    const TIDPairList algorithms = NewIds(tbl::Algorithms, NextAlgorithmId());
    RemapImportKeyField(temp, tbl::Algorithms, fld::ID, algorithms);
    for (const char* table :
         {tbl::AlgExtData, tbl::AlgVarDescr, tbl::AlgText, tbl::Numbers, tbl::PayAutoCharges})
        RemapImportKeyField(temp, table, fld::IDAlg, algorithms);
}

void RemapImportSchedules() {
    const std::string temp = TempPath();
    const TIDPairList schedules = NewIds(tbl::Schedules, NextScheduleId());
    RemapImportKeyField(temp, tbl::Schedules, fld::ID, schedules);
    // The automatic charges, which name the schedule that made them, never come in
    // (ImportBranch).
    RemapImportKeyField(temp, tbl::PayAutoCharges, fld::IDSchedule, schedules);
}

void MergeImportTables(TFileEffects& files) {
    for (const char* table : {tbl::Objects, tbl::Tables, tbl::Images}) MergeRows(table);
    MergeFolders("Images", files);
    MergeFolders("Files", files);
    for (const char* table :
         {tbl::Numbers, tbl::Algorithms, tbl::AlgExtData, tbl::AlgVarDescr, tbl::AlgText, tbl::Pays,
          tbl::PayHistory, tbl::PayAutoCharges, tbl::Schedules})
        MergeRows(table);
}

std::optional<TDateTime> EarliestSetPayDay() {
    std::optional<TDateTime> earliest;
    const auto take = [&earliest](TDateTime day) {
        if (!earliest || day < *earliest) earliest = day;
    };
    for (TSetTable charges(tbl::PayAutoCharges); !charges.Eof(); charges.Next()) {
        const TDateTime begin = charges.FieldByName(fld::DateBegin).AsDateTime();
        // A charge without a beginning falls on no day.
        if (charges.FieldByName(fld::Activity).AsString().starts_with('A') && begin > 0)
            take(begin);
    }
    for (TSetTable events(tbl::PayHistory, false, !AutomaticCharges()); !events.Eof();
         events.Next())
        take(events.FieldByName(fld::DateEvent).AsDateTime());
    return earliest;
}

void DeleteImportedObjects(TFileEffects& files, const std::string& saveFolder) {
    std::error_code error;
    fs::remove_all(saveFolder, error);
    if (error) throw fs::filesystem_error("remove", saveFolder, error);
    TSetTable objects(tbl::Objects, false, {}, "");
    int k = 0;
    for (objects.First(); !objects.Eof(); objects.Next(), ++k) {
        const int id = objects.FieldByName(fld::ID).AsInteger();
        switch (objects.FieldByName(fld::Type).AsInteger()) {
            case otFolder:
                break;
            case otTable:
                DM->DeleteTableObject(id);
                continue;
            case otImages: {
                TBudgetTable pictures(tbl::Images, true, Where(fld::ID) == id);
                DeleteAllRows(pictures);
                files.DeleteAfterCommit(AlbumFolder(id));
                break;
            }
            case otFiles: {
                const fs::path collection = CollectionFolder(id);
                if (fs::is_directory(collection, error)) {
                    const fs::path saved = fs::path(saveFolder) / std::to_string(k);
                    ForceFolderPath(saved.string());
                    const TTreeCopy copy = CopyFolderTree(collection, saved, TCopyFailure::Stops);
                    if (copy.Error) throw fs::filesystem_error("copy", copy.Failed, copy.Error);
                }
                files.DeleteAfterCommit(collection.string());
                break;
            }
            case otNumber:
                DM->DeleteNumberObject(id);
                continue;
            case otPay:
                DM->DeletePayObject(id);
                continue;
            default:
                continue;
        }
        DM->DeleteObjectRecord(id);
    }
}

void RestoreImportedCollections(const std::string& saveFolder, TFileEffects& files) {
    std::error_code error;
    if (!fs::is_directory(saveFolder, error)) return;
    TSetTable objects(tbl::Objects, false, {}, "");
    int k = 0;
    for (objects.First(); !objects.Eof(); objects.Next(), ++k) {
        const fs::path saved = fs::path(saveFolder) / std::to_string(k);
        if (objects.FieldByName(fld::Type).AsInteger() != otFiles ||
            !fs::is_directory(saved, error))
            continue;
        const fs::path collection = CollectionFolder(objects.FieldByName(fld::ID).AsInteger());
        if (!fs::exists(collection, error)) {
            ForceFolderPath(collection.string());
            files.CreatedFolder(collection.string());
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(collection, error))
            fs::remove_all(entry.path(), error);
        const TTreeCopy copy = CopyFolderTree(saved, collection, TCopyFailure::Stops);
        if (copy.Error) throw fs::filesystem_error("copy", copy.Failed, copy.Error);
    }
    files.DeleteAfterCommit(saveFolder);
}
