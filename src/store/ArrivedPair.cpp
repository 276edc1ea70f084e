// A tables file and a log that came together, judged on a copy.
#include "store/ArrivedPair.h"

#include <sqlite3.h>

#include <memory>
#include <system_error>
#include <vector>

#include "platform/Database.h"
#include "platform/Folders.h"
#include "platform/HeldLog.h"
#include "store/SetGate.h"
#include "tools/TableSchema.h"

namespace fs = std::filesystem;

namespace {

// The judgement of the pair copied as `copy`, the log read into it; `file` names it.
TPairVerdict JudgeCopy(const std::string& folder, const std::string& copy, const std::string& file,
                       TGateWatch* watch) {
    sqlite3* raw = nullptr;
    // SQLITE_OPEN_NOFOLLOW refuses a copy path that is a symbolic link.
    const int rc = sqlite3_open_v2(
        copy.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    // The handle is closed on every return, even when the open failed, since sqlite3_open_v2 can
    // hand back a handle then too.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
    if (rc != SQLITE_OK) return {"the copy cannot be opened"};
    ApplyDefensiveSettings(raw);
    std::vector<std::string> findings;
    {
        // The integrity check runs under the stop question made from the watch; a stop asked gives
        // a verdict marked stopped rather than a fault.
        const TStopQuestion look(raw, UncountedStopQuestion(watch));
        if (!look.Stopped()) findings = IntegrityFindings(raw, file);
        if (look.Stopped()) return {{}, true};
    }
    // Only the first of SQLite's findings is reported.
    if (!findings.empty()) return {"SQLite's integrity check: " + findings.front()};
    const std::vector<TSchemaEntry> schema = ReadSchema(raw, file);
    CheckSchemaOfTables(schema, file);
    // A copy whose schema differs from the budget's gets the same empty verdict as a set judged
    // right below.
    if (SchemaDifference(BudgetSchema(), schema)) return {};  // no budget's file
    const TSetVerdict verdict = JudgeSet({raw, file, TSetKind::Budget, fs::path(folder), 0, watch});
    if (verdict.Fault == TSetFault::Stopped) return {{}, true};
    if (verdict) return {};
    const TSetFaultText reason = SetFaultText(verdict.Fault);
    // The verdict's text is the fault's text, with its detail after a blank when there is one.
    return {std::string(reason.Text) + (verdict.Detail.empty() ? "" : " " + verdict.Detail)};
}

}  // namespace

TPairVerdict JudgeArrivedPairOnCopy(const std::string& folder, const fs::path& work,
                                    TGateWatch* watch) {
    const fs::path file = fs::path(folder) / kTablesFileName;
    const fs::path copy = work / kTablesFileName;
    std::error_code error;
    // Whatever an earlier judgement left in `work` goes first; an error here or in making the
    // private folder skips every copy and ends in the thrown error.
    fs::remove_all(work, error);
    if (const int failed = MakePrivateFolders(work.string()))
        error = std::error_code(failed, std::generic_category());
    // The tables file, then its "-wal" log, are copied under the same names; the first error stops
    // the rest.
    for (const char* suffix : {"", "-wal"})
        if (!error) fs::copy_file(file.string() + suffix, copy.string() + suffix, error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(work, ignored);
        throw EDatabaseError(file.string(),
                             "The tables file and the log beside it came from "
                             "another copy of the budget, and they cannot be "
                             "copied to be judged (" +
                                 error.message() + "); both were left as they came");
    }
    TPairVerdict verdict;
    // A database error in the judgement becomes the verdict's text, so the removal below still
    // runs.
    try {
        verdict = JudgeCopy(folder, copy.string(), file.string(), watch);
    } catch (const EDatabaseError& refused) {
        verdict = {refused.what()};
    }
    // The copy is removed whatever the verdict; an error in removing it is not reported.
    fs::remove_all(work, error);
    return verdict;
}
