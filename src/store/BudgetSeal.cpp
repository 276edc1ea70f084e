// The seals of the budget folders' tables files, kept in the users-data folder.
#include "store/BudgetSeal.h"

#include <fcntl.h>
#include <stdio.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/Database.h"
#include "platform/Folders.h"
#include "platform/HeldLog.h"
#include "store/ArrivedPair.h"
#include "store/HoldRecord.h"
#include "store/SetGate.h"

namespace fs = std::filesystem;

namespace {

struct TSeals {
    fs::path Folder;                // the users-data folder's "Seals"; empty: no seals
    std::set<std::string> Trusted;  // by TablesFolderKey
};

TSeals& Seals() {
    static TSeals seals;
    return seals;
}

std::string TablesFile(const std::string& key) {
    return (fs::path(key) / kTablesFileName).string();
}

// The stamp of the folder's tables file, its log and its journal (StampOfFile) as one text;
// "-" for a file that is not there, a link or no regular file, and for a log or journal that is
// empty (one that a reader made holds nothing). Nothing when the tables file itself is no
// regular file: such a folder is never sealed.
std::optional<std::string> Stamp(const std::string& key) {
    std::string stamp;
    for (const std::string suffix : {"", "-wal", "-journal"}) {
        const std::optional<TFileStamp> file = StampOfFile(TablesFile(key) + suffix);
        if (!file && suffix.empty()) return std::nullopt;
        if (!file || (!suffix.empty() && file->Size == 0)) {
            stamp += "-;";
            continue;
        }
        for (const std::int64_t part :
             {file->Device, file->Inode, file->Size, file->ModifiedSeconds,
              file->ModifiedNanoseconds, file->ChangedSeconds, file->ChangedNanoseconds})
            stamp += std::to_string(part) + ",";
        stamp += ";";
    }
    return stamp;
}

// The seal's file: named by the hash of the folder.
fs::path SealFile(const std::string& key) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha256);
    return Seals().Folder / hash.toHex().left(32).toStdString();
}

// ---- What the user is told: the record of the findings, until they are taken

constexpr char kFindingsName[] = "findings.json";

QJsonObject FindingJson(const TTablesFinding& finding) {
    return {{"kind", static_cast<int>(finding.Kind)},
            {"path", QString::fromStdString(finding.Path)},
            {"file", QString::fromStdString(finding.File)},
            {"detail", QString::fromStdString(finding.Detail)}};
}

std::vector<TTablesFinding> ReadFindings() {
    QFile in(QString::fromStdString((Seals().Folder / kFindingsName).string()));
    std::vector<TTablesFinding> findings;
    if (!in.open(QIODevice::ReadOnly)) return findings;
    for (const QJsonValue& value : QJsonDocument::fromJson(in.readAll()).array()) {
        const QJsonObject object = value.toObject();
        const int kind = object.value("kind").toInt(-1);
        if (kind < 0 || kind > static_cast<int>(TTablesFindingKind::IndexesRebuilt)) continue;
        findings.push_back({static_cast<TTablesFindingKind>(kind),
                            object.value("path").toString().toStdString(),
                            object.value("file").toString().toStdString(),
                            object.value("detail").toString().toStdString()});
    }
    return findings;
}

// Adds the finding to the record, which is written whole beside it and renamed over it.
void Tell(const TTablesFinding& finding) {
    QJsonArray all;
    for (const TTablesFinding& earlier : ReadFindings()) all.append(FindingJson(earlier));
    all.append(FindingJson(finding));
    MakePrivateFolders(Seals().Folder.string());
    const fs::path record = Seals().Folder / kFindingsName;
    QSaveFile out(QString::fromStdString(record.string()));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
        out.commit();
    }
}

// ---- The judgement of a log beside the tables file

// Keeps the folder's log (or journal: `suffix`) aside, under a name that says why; its new path.
std::string MoveLogAside(const std::string& key, const char* suffix, const char* why) {
    const std::string log = TablesFile(key) + suffix;
    std::error_code error;
    std::string aside = KeepAside(log, why, error);
    if (error)
        throw EDatabaseError(TablesFile(key),
                             "The log beside the tables file (" + log +
                                 "), which was not written for this file, could not be kept "
                                 "aside (" +
                                 error.message() + ")");
    return aside;
}

// MoveLogAside, and tells.
void KeepLogAside(const std::string& key, const char* suffix, const char* why,
                  TTablesFindingKind kind) {
    Tell({kind, MoveLogAside(key, suffix, why), {}, {}});
}

// A judgement stopped by its watch: everything left as it was.
struct TJudgementStopped {};

// The file and log that came together: taken when they make a whole, else the log kept aside
// and a copy of the file beside it under the same name (KeptFileOfLog): the file at the path is
// left as it is, and opened alone. The copy is made before the log moves, so that one that cannot
// be made (a full disk) leaves both where they came and refuses the opening, saying why: the
// file opened alone would soon no longer be the one the log was written for.
// A pair taken whole is, from then on, the file and log the record names, checked whole (the
// copy was), so that no opening judges it again: true then. Where the file or log changed while
// the copy was judged, the verdict is of bytes no longer there, and it is recorded as nothing.
bool JudgeArrivedPair(const std::string& key, TGateWatch* watch) {
    const std::optional<std::string> judged = Stamp(key);
    const TPairVerdict verdict =
        JudgeArrivedPairOnCopy(key, HoldRecordFile(Seals().Folder, key).string() + ".pair", watch);
    if (verdict.Stopped) throw TJudgementStopped{};
    const std::string file = TablesFile(key);
    if (!verdict.Fault) {
        if (!judged || Stamp(key) != judged) return false;
        THoldRecord taken{false, {FileHeaderOf(file), {}, false, 0}, true};
        if (const std::string log = LogHeaderOf(file + "-wal"); !log.empty())
            taken.Held.Logs.push_back(log);
        WriteHoldRecord(Seals().Folder, key, taken);
        return true;
    }
    const std::string& fault = *verdict.Fault;
    const std::string part =
        FreeDatedName(key, std::string(kTablesFileName) + " of another copy", kPartEnding);
    std::error_code error, ignored;
    // Never over anything: the part's name is free, and the copy takes its name only if it is.
    fs::copy_file(file, part, fs::copy_options::none, error);
    if (error) {
        fs::remove(part, ignored);
        throw EDatabaseError(file,
                             "The tables file and the log beside it came from another copy "
                             "of the budget and make no whole budget (" +
                                 fault +
                                 "); a copy of the tables file cannot be made "
                                 "beside the log to keep it aside with (" +
                                 error.message() + "), so both were left as they came");
    }
    std::string aside;
    try {
        aside = MoveLogAside(key, "-wal", "of another copy");
    } catch (const EDatabaseError&) {
        fs::remove(part, ignored);
        throw;
    }
    std::string copy = KeptFileOfLog(aside);
    // Where something came to stand at that name meanwhile, the copy keeps its part's name.
    if (renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, copy.c_str(), RENAME_NOREPLACE) != 0)
        copy = part;
    Tell({TTablesFindingKind::PairNotWhole, aside, copy, fault});
    return false;
}

// After a close that left no log: any log beside the file is another program's. True when a
// file and log that came together were taken whole (JudgeArrivedPair).
bool JudgeAfterClose(const std::string& key, const THeldFiles& closed, TGateWatch* watch) {
    const std::string file = TablesFile(key);
    const bool same = FileHeaderOf(file) == closed.File;
    bool taken = false;
    if (LogHoldsFrames(file + "-wal")) {
        if (same)
            KeepLogAside(key, "-wal", "of another copy", TTablesFindingKind::LogCameWhileClosed);
        else
            taken = JudgeArrivedPair(key, watch);
    }
    // A journal that SQLite would roll back into the file this program left.
    if (same && StampOfFile(file + "-journal").value_or(TFileStamp{}).Size > 0)
        KeepLogAside(key, "-journal", "of another copy", TTablesFindingKind::LogCameWhileClosed);
    return taken;
}

// How far a log of the record's own has got: the newer log the record names first, then the
// longer (SQLite only appends to a log until it begins it anew); nothing for a log the record
// does not name.
std::optional<std::pair<std::ptrdiff_t, std::int64_t>> Progress(const THeldFiles& held,
                                                                const std::string& log) {
    const std::string header = LogHeaderOf(log);
    if (!RecordedLog(held, header)) return std::nullopt;
    const std::ptrdiff_t older = std::ranges::find(held.Logs, header) - held.Logs.begin();
    return std::pair{-older, StampOfFile(log).value_or(TFileStamp{}).Size};
}

// A copy of the program's own log that it was putting back when it was killed
// (kLogWrittenBackStem) goes into the log's place where it has got further than the log there
// (none, another program's, or an older one of the program's own), which is kept aside first.
void PutBackWrittenBackLog(const std::string& key, const THeldFiles& held) {
    const std::string log = TablesFile(key) + "-wal";
    std::optional<fs::path> best;
    auto bestProgress = Progress(held, log);
    std::error_code error;
    for (fs::directory_iterator entry(key, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with(kLogWrittenBackStem) || !name.ends_with(kPartEnding)) continue;
        const auto progress = Progress(held, entry->path().string());
        if (progress && (!bestProgress || *progress > *bestProgress)) {
            best = entry->path();
            bestProgress = progress;
        }
    }
    if (!best) return;
    // A log that holds nothing (a reader's, or an emptied one) goes; one that holds frames stays
    // aside.
    if (LogHoldsFrames(log))
        KeepLogAside(key, "-wal", "of another copy", TTablesFindingKind::LogOfAnotherCopy);
    else
        fs::remove(log, error);
    if (renameat2(AT_FDCWD, best->c_str(), AT_FDCWD, log.c_str(), RENAME_NOREPLACE) != 0)
        throw EDatabaseError(TablesFile(key), "The copy " + best->string() +
                                                  " of the log of the tables file could not be "
                                                  "put in the log's place (" +
                                                  std::strerror(errno) + ")");
}

// After an end with the file open: as said in BudgetSeal.h. True when a file and log that came
// together were taken whole (JudgeArrivedPair), which checked them.
bool JudgeAfterEnd(const std::string& key, THoldRecord record, TGateWatch* watch) {
    const THeldFiles& held = record.Held;
    const std::string file = TablesFile(key);
    PutBackWrittenBackLog(key, held);
    const bool ownFile = RecordedFile(held, FileHeaderOf(file));
    bool taken = false;
    if (LogHoldsFrames(file + "-wal")) {
        const bool ownLog = RecordedLog(held, LogHeaderOf(file + "-wal"));
        if (ownFile && !ownLog)
            KeepLogAside(key, "-wal", "of another copy", TTablesFindingKind::LogOfAnotherCopy);
        else if (!ownFile && ownLog)
            KeepLogAside(key, "-wal", "of a replaced file", TTablesFindingKind::LogOfReplacedFile);
        else if (!ownFile)
            taken = JudgeArrivedPair(key, watch);
    }
    // A journal of the program's own write (the switch of the journal's mode in the write-back
    // of a lost log) that a kill left before SQLite made it hot holds nothing that SQLite would
    // roll back, and SQLite would leave it there for good: it goes, without a word. Its own: it
    // holds no whole page yet, or its page 1 is the file as the record knows it. A hot one of
    // the program's own SQLite rolls back into the file as it opens it.
    if (const std::optional<TJournalStart> journal = JournalStartOf(file + "-journal");
        journal && !journal->Hot &&
        (!journal->HoldsAPage || RecordedFile(held, journal->FileHeader))) {
        std::error_code ignored;
        fs::remove(file + "-journal", ignored);
    }
    // The journal of a file that another one replaced.
    if (!ownFile && StampOfFile(file + "-journal").value_or(TFileStamp{}).Size > 0)
        KeepLogAside(key, "-journal", "of a replaced file", TTablesFindingKind::LogOfReplacedFile);
    if (taken || record.Checked) return taken;
    // A log that the mend begins is the file's own as the crash's was.
    const TWholeCheck check = CheckWholeFile(
        file,
        [&](const std::string& header) {
            record.Held.Logs.insert(record.Held.Logs.begin(), header);
            WriteHoldRecord(Seals().Folder, key, record);
        },
        UncountedStopQuestion(watch));
    if (check.State == TWholeState::Stopped) throw TJudgementStopped{};
    if (check.State == TWholeState::Damaged)
        throw EDatabaseError(file, "The tables file is damaged beyond its indexes (" +
                                       check.Detail + "), and was left as it was");
    if (check.State == TWholeState::IndexesRebuilt)
        Tell({TTablesFindingKind::IndexesRebuilt, file, {}, check.Detail});
    record.Checked = true;
    WriteHoldRecord(Seals().Folder, key, record);
    return false;
}

// A copy of the log that the program began to write back and that a kill left before its
// header was whole (made, and nothing or a part of the header written) holds nothing, and goes:
// a sync tool would carry it to every other computer. Known by its name and its bytes; only a
// regular file, never a link or anything else at such a name.
void RemoveEmptyWrittenBackLogs(const std::string& key) {
    std::error_code error;
    for (fs::directory_iterator entry(key, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with(kLogWrittenBackStem) || !name.ends_with(kPartEnding)) continue;
        const std::string part = entry->path().string();
        const std::optional<TFileStamp> stamp = StampOfFile(part);
        if (!stamp) continue;
        std::string header;
        if (stamp->Size >= kLogHeaderBytes) {
            header = LogHeaderOf(part);
            if (header.empty()) continue;  // cannot be read: left as it is
        }
        std::error_code ignored;
        if (!IsLogHeader(header)) fs::remove(part, ignored);
    }
}

// As said in BudgetSeal.h; true when a file and log that came together were taken whole.
bool JudgeLogOfKey(const std::string& key, TGateWatch* watch) {
    // A connection that holds the file now (this process's, or another's: the helper's while the
    // program runs) holds its log too, which is the file's own.
    if (TDatabase::Find(key) || HeldByAConnection(TablesFile(key))) return false;
    if (FileHeaderOf(TablesFile(key)).empty()) return false;
    RemoveEmptyWrittenBackLogs(key);
    const std::optional<THoldRecord> record = ReadHoldRecord(Seals().Folder, key);
    // Nothing known of the file: a log beside it is taken as its own, as SQLite takes it.
    if (!record) return false;
    return record->Closed ? JudgeAfterClose(key, record->Held, watch)
                          : JudgeAfterEnd(key, *record, watch);
}

void DropSeal(const std::string& key) {
    std::error_code error;
    fs::remove(SealFile(key), error);
}

// Writes the seal of the file as it is now: into a file beside it, renamed over the seal, so
// that a seal is whole or not there. What fails leaves no seal, and the next opening judges.
void WriteSeal(const std::string& key) {
    const fs::path seal = SealFile(key);
    const fs::path part = seal.string() + ".part";
    std::error_code error;
    MakePrivateFolders(Seals().Folder.string());
    const std::optional<std::string> stamp = Stamp(key);
    if (!stamp) {
        DropSeal(key);
        return;
    }
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << key << "\n" << *stamp << "\n";
        if (!out.flush()) {
            fs::remove(part, error);
            DropSeal(key);
            return;
        }
    }
    fs::rename(part, seal, error);
    if (error) {
        fs::remove(part, error);
        DropSeal(key);
    }
}

bool SealMatches(const std::string& key) {
    std::ifstream in(SealFile(key), std::ios::binary);
    std::string folder, stamp;
    return std::getline(in, folder) && std::getline(in, stamp) && folder == key &&
           std::optional<std::string>(stamp) == Stamp(key);
}

void Distrust(const std::string& key) {
    Seals().Trusted.erase(key);
    DropSeal(key);
}

}  // namespace

void SetSealFolder(const std::string& usersData) {
    Seals().Folder = usersData.empty() ? fs::path() : fs::path(usersData) / "Seals";
    if (!Seals().Folder.empty()) DropRecordsOfGoneFolders(Seals().Folder);
    SetTablesHooks({
        [](const std::string& key) {
            if (Seals().Folder.empty()) return;
            JudgeLogOfKey(key, nullptr);
            // Until the connection tells what it holds, SQLite may write the file's header.
            const std::string log = LogHeaderOf(TablesFile(key) + "-wal");
            THoldRecord opening{false, {FileHeaderOf(TablesFile(key)), {}, true, 0}, false};
            if (!log.empty()) opening.Held.Logs.push_back(log);
            if (!opening.Held.File.empty()) WriteHoldRecord(Seals().Folder, key, opening);
            // A trusted budget's file changed while this program had no connection to it.
            if (Seals().Trusted.contains(key) && !SealMatches(key)) Distrust(key);
        },
        [](const std::string& key, const THeldFiles& held) {
            if (!Seals().Folder.empty()) WriteHoldRecord(Seals().Folder, key, {false, held, false});
        },
        [](const std::string&, const std::string& aside) {
            if (!Seals().Folder.empty())
                Tell({TTablesFindingKind::LogOfAnotherCopy, aside, {}, {}});
        },
        [](const std::string& key, bool aloneWrote, bool held, const std::string& closedHeader) {
            if (Seals().Folder.empty()) return;
            // Where the close left a log (another connection keeps the file open), the record of
            // what the connection held stays, and names that log as the file's own; the record
            // of a replaced file, or of a log that could not be put back, stays too: the next
            // opening keeps aside the log that is not the file's own.
            if (held && !closedHeader.empty())
                WriteHoldRecord(Seals().Folder, key, {true, {closedHeader, {}, false, 0}, false});
            if (!Seals().Trusted.contains(key)) return;
            if (aloneWrote)
                WriteSeal(key);
            else
                Distrust(key);
        },
    });
}

TLogJudgement JudgeLogBeside(const std::string& folder, TGateWatch* watch) {
    if (Seals().Folder.empty()) return TLogJudgement::Done;
    try {
        return JudgeLogOfKey(TablesFolderKey(folder), watch) ? TLogJudgement::PairTaken
                                                             : TLogJudgement::Done;
    } catch (const TJudgementStopped&) {
        return TLogJudgement::Stopped;
    }
}

bool BudgetSealHolds(const std::string& folder) {
    return !Seals().Folder.empty() && SealMatches(TablesFolderKey(folder));
}

std::string KeptFileOfLog(const std::string& log) {
    const fs::path path(log);
    const std::string logStart = std::string(kTablesFileName) + "-wal ";
    const std::string name = path.filename().string();
    if (!name.starts_with(logStart)) return {};
    return (path.parent_path() /
            (std::string(kTablesFileName) + " " + name.substr(logStart.size())))
        .string();
}

bool KeptALog(const TTablesFinding& finding) {
    return finding.Kind != TTablesFindingKind::IndexesRebuilt;
}

std::vector<TTablesFinding> TakeTablesFindings() {
    if (Seals().Folder.empty()) return {};
    std::vector<TTablesFinding> findings = ReadFindings();
    std::error_code error;
    fs::remove(Seals().Folder / kFindingsName, error);
    return findings;
}

void TrustBudget(const std::string& folder) {
    if (Seals().Folder.empty()) return;
    const std::string key = TablesFolderKey(folder);
    Seals().Trusted.insert(key);
    WriteSeal(key);
}
