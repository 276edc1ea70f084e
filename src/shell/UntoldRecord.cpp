// What the user has still to be told of a budget's tables files, kept in the users-data folder.
#include "shell/UntoldRecord.h"

#include <sys/stat.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <filesystem>
#include <tuple>
#include <utility>

#include "platform/TableDef.h"

namespace fs = std::filesystem;

namespace {

// Far more than a program ever leaves untold: a larger record is none of its own.
constexpr qint64 kMostBytes = 1 << 20;
constexpr qsizetype kMostEntries = 1000;

constexpr std::array<std::pair<TTablesChange, const char*>, 3> kChanges = {{
    {TTablesChange::FileReplaced, "file replaced"},
    {TTablesChange::LogReplaced, "log replaced"},
    {TTablesChange::LogDeleted, "log deleted"},
}};

// The names under which the program saves what a connection held, and keeps a log aside.
constexpr char kCopyStart[] = "tables saved when replaced ";
constexpr char kCopyEnd[] = ".sqlite";
constexpr std::array<const char*, 2> kAsideStarts = {"tables.sqlite-wal of ",
                                                     "tables.sqlite-journal of "};
// The name of the copy of a tables file kept aside with its log.
constexpr char kFileAsideStart[] = "tables.sqlite of ";
constexpr char kAsideMark[] = ", kept aside ";

// What an opening found, by the word the record keeps. A record without the word (as earlier
// versions wrote it) tells a log kept aside by its "replacedFile".
constexpr std::array<std::pair<TTablesFindingKind, const char*>, 5> kFindings = {{
    {TTablesFindingKind::LogOfReplacedFile, "log of a replaced file"},
    {TTablesFindingKind::LogOfAnotherCopy, "log of another copy"},
    {TTablesFindingKind::LogCameWhileClosed, "log came while closed"},
    {TTablesFindingKind::PairNotWhole, "pair not whole"},
    {TTablesFindingKind::IndexesRebuilt, "indexes rebuilt"},
}};

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QJsonObject Entry(const TUntold& untold) {
    QJsonObject entry{{"folder", Text(untold.Folder)}};
    if (untold.Changed) {
        for (const auto& [change, word] : kChanges)
            if (change == untold.Changed->Change) entry["change"] = word;
        entry["written"] = untold.Changed->Written;
        entry["copy"] = Text(untold.Changed->Copy);
    }
    if (untold.Finding) {
        // "aside" names the finding's path: the log kept aside, or the file whose indexes were
        // rebuilt.
        const TTablesFinding& finding = *untold.Finding;
        entry["aside"] = Text(finding.Path);
        entry["replacedFile"] = finding.Kind == TTablesFindingKind::LogOfReplacedFile;
        for (const auto& [kind, word] : kFindings)
            if (kind == finding.Kind) entry["finding"] = word;
        if (!finding.File.empty()) entry["file"] = Text(finding.File);
        if (!finding.Detail.empty()) entry["detail"] = Text(finding.Detail);
    }
    return entry;
}

bool Write(const std::string& usersData, const std::vector<TUntold>& entries) {
    const std::string path = UntoldRecordPath(usersData);
    if (entries.empty()) {
        std::error_code error;
        fs::remove(path, error);
        return !error;
    }
    QJsonArray list;
    for (const TUntold& untold : entries) list.append(Entry(untold));
    // QSaveFile writes beside the record, syncs and renames over it at commit.
    QSaveFile file(Text(path));
    return file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(QJsonObject{{"untold", list}}).toJson()) >= 0 && file.commit();
}

// Why the value is no path that the program writes into the record: an absolute path whose
// folder is `folder` (empty: any) and whose name is one of the program's own, as `named` says.
template <class TNamed>
std::string PathFault(const QJsonValue& value, const std::string& folder, TNamed named) {
    if (!value.isString()) return "a path that is no text";
    const std::string text = value.toString().toStdString();
    const fs::path path(text);
    if (text.find('\0') != std::string::npos || !path.is_absolute() ||
        path.lexically_normal() != path)
        return "a path that is no whole path: " + text;
    if (!folder.empty() && path.parent_path() != fs::path(folder))
        return "a file outside its budget's folder: " + text;
    if (!named(path.filename().string())) return "a file that Vemly does not make: " + text;
    return {};
}

bool CopyName(const std::string& name) {
    return name.starts_with(kCopyStart) && name.ends_with(kCopyEnd);
}

bool AsideName(const std::string& name) {
    for (const char* start : kAsideStarts)
        if (name.starts_with(start)) return true;
    return false;
}

bool FileAsideName(const std::string& name) {
    return name.starts_with(kFileAsideStart) && name.find(kAsideMark) != std::string::npos;
}

bool TablesFileName(const std::string& name) {
    return name == kTablesFileName;
}

// The finding of the entry as the program wrote it (its kind, path, kept file and detail), or
// why it is not.
std::string JudgeFinding(const QJsonObject& entry, const std::string& folder,
                         TTablesFinding& finding) {
    if (!entry["replacedFile"].isBool()) return "a log without its \"replacedFile\"";
    finding.Kind = entry["replacedFile"].toBool() ? TTablesFindingKind::LogOfReplacedFile
                                                  : TTablesFindingKind::LogOfAnotherCopy;
    if (entry.contains("finding")) {
        const QString word = entry["finding"].toString();
        const auto known = std::find_if(kFindings.begin(), kFindings.end(),
                                        [&](const auto& kind) { return word == kind.second; });
        if (known == kFindings.end()) return "an unknown finding: " + word.toStdString();
        finding.Kind = known->first;
    }
    const bool rebuilt = finding.Kind == TTablesFindingKind::IndexesRebuilt;
    if (std::string fault = rebuilt ? PathFault(entry["aside"], folder, TablesFileName)
                                    : PathFault(entry["aside"], folder, AsideName);
        !fault.empty())
        return fault;
    finding.Path = entry["aside"].toString().toStdString();
    if (entry.contains("file")) {
        if (finding.Kind != TTablesFindingKind::PairNotWhole)
            return "a kept file beside a finding that keeps none";
        if (std::string fault = PathFault(entry["file"], folder, FileAsideName); !fault.empty())
            return fault;
        finding.File = entry["file"].toString().toStdString();
    }
    if (entry.contains("detail")) {
        if (!entry["detail"].isString()) return "a detail that is no text";
        finding.Detail = entry["detail"].toString().toStdString();
    }
    return {};
}

// The entry as the program wrote it, or why it is not.
std::string Judge(const QJsonValue& value, TUntold& untold) {
    if (!value.isObject()) return "an entry that is no object";
    const QJsonObject entry = value.toObject();
    static const QStringList kKeys = {"folder",       "change",  "written", "copy",  "aside",
                                      "replacedFile", "finding", "file",    "detail"};
    for (const QString& key : entry.keys())
        if (!kKeys.contains(key)) return "an entry with an unknown value: " + key.toStdString();
    if (std::string fault = PathFault(entry["folder"], "", [](const auto&) { return true; });
        !fault.empty())
        return fault;
    untold.Folder = entry["folder"].toString().toStdString();
    const bool changed = entry.contains("change"), aside = entry.contains("aside");
    if (changed == aside) return "an entry that tells neither of one change nor of one log";
    if (changed) {
        TTablesChanged told;
        const QString word = entry["change"].toString();
        const auto known = std::find_if(kChanges.begin(), kChanges.end(),
                                        [&](const auto& change) { return word == change.second; });
        if (known == kChanges.end()) return "an unknown change: " + word.toStdString();
        told.Change = known->first;
        if (!entry["written"].isBool()) return "a change without its \"written\"";
        told.Written = entry["written"].toBool();
        if (!entry["copy"].isString()) return "a change without its copy";
        if (!entry["copy"].toString().isEmpty()) {
            if (std::string fault = PathFault(entry["copy"], untold.Folder, CopyName);
                !fault.empty())
                return fault;
            told.Copy = entry["copy"].toString().toStdString();
        }
        untold.Changed = told;
    } else {
        TTablesFinding finding;
        if (std::string fault = JudgeFinding(entry, untold.Folder, finding); !fault.empty())
            return fault;
        untold.Finding = finding;
    }
    return {};
}

// The entries, or why the bytes are no record of this program.
std::string Parse(const QByteArray& bytes, std::vector<TUntold>& entries) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return "it is not in its form (" + error.errorString().toStdString() + ")";
    const QJsonValue list = document.object()["untold"];
    if (!document.isObject() || document.object().size() != 1 || !list.isArray())
        return "it is not in its form";
    if (list.toArray().size() > kMostEntries) return "it holds more than Vemly ever writes";
    for (const QJsonValue& value : list.toArray()) {
        TUntold untold;
        if (std::string fault = Judge(value, untold); !fault.empty()) return "it names " + fault;
        entries.push_back(std::move(untold));
    }
    return {};
}

// Whether the entry's files are still there as the program left them: its folder, and the
// copy or log it names as a regular file (no link).
bool StillThere(const TUntold& untold) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(untold.Folder, error))) return false;
    const std::string file = untold.Finding   ? untold.Finding->Path
                             : untold.Changed ? untold.Changed->Copy
                                              : std::string();
    return file.empty() || fs::is_regular_file(fs::symlink_status(file, error));
}

// The entries of the record as it is (none when there is none), or why it is no record.
std::string ReadEntries(const std::string& usersData, std::vector<TUntold>& entries) {
    const std::string path = UntoldRecordPath(usersData);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return {};
    if (!S_ISREG(status.st_mode)) return "it is no file";
    if (status.st_size > kMostBytes) return "it is larger than any Vemly writes";
    QFile file(Text(path));
    if (!file.open(QIODevice::ReadOnly))
        return "it cannot be read (" + file.errorString().toStdString() + ")";
    return Parse(file.read(kMostBytes + 1), entries);
}

}  // namespace

std::string UntoldRecordPath(const std::string& usersData) {
    return (fs::path(usersData) / kUntoldRecordName).string();
}

bool TUntold::operator==(const TUntold& other) const {
    const auto changed = [](const std::optional<TTablesChanged>& told) {
        return told ? std::make_tuple(true, told->Change, told->Written, told->Copy)
                    : std::make_tuple(false, TTablesChange::FileReplaced, false, std::string());
    };
    const auto found = [](const std::optional<TTablesFinding>& finding) {
        return finding ? std::make_tuple(true, finding->Kind, finding->Path, finding->File,
                                         finding->Detail)
                       : std::make_tuple(false, TTablesFindingKind::LogOfReplacedFile,
                                         std::string(), std::string(), std::string());
    };
    return Folder == other.Folder && changed(Changed) == changed(other.Changed) &&
           found(Finding) == found(other.Finding);
}

bool RecordUntold(const std::string& usersData, const TUntold& untold) {
    std::vector<TUntold> entries;
    // A record that is none of the program's is left for the next start to judge and set aside.
    if (!ReadEntries(usersData, entries).empty()) return false;
    entries.push_back(untold);
    return Write(usersData, entries);
}

TUntoldRecord ReadUntold(const std::string& usersData) {
    TUntoldRecord record;
    std::vector<TUntold> entries;
    record.Fault = ReadEntries(usersData, entries);
    if (!record.Fault.empty()) {
        const std::string aside =
            FreeDatedName(usersData, std::string(kUntoldRecordName) + " not read", "");
        std::error_code error;
        fs::rename(UntoldRecordPath(usersData), aside, error);
        if (!error) record.KeptAs = aside;
        return record;
    }
    for (TUntold& untold : entries)
        if (StillThere(untold)) record.Entries.push_back(std::move(untold));
    if (record.Entries.size() != entries.size()) Write(usersData, record.Entries);
    return record;
}

void ForgetUntold(const std::string& usersData, const TUntold& untold) {
    std::vector<TUntold> entries;
    if (!ReadEntries(usersData, entries).empty()) return;
    const auto found = std::find(entries.begin(), entries.end(), untold);
    if (found == entries.end()) return;
    entries.erase(found);
    Write(usersData, entries);
}
