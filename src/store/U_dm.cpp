// The data module: the budget list and the seventeen tables of the open budget, shared by the
// whole program, with its deletions and its queries of dates and pay settings.
#include "store/U_dm.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "algorithms/Uq519algtextformat.h"
#include "pays/Upaytables.h"
#include "pays/Uscheduler.h"
#include "platform/Database.h"
#include "platform/EventLoop.h"
#include "schema/SchemaNames.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"
#include "store/BudgetSeal.h"
#include "store/FileEffects.h"
#include "store/SetGate.h"
#include "store/U_fileoperation.h"
#include "store/Utransactions.h"
#include "store/Utransactions_undo.h"
#include "tools/TableSchema.h"

// The data module the rest of the program reaches through this pointer; it stays null until a TDM
// is assigned to it.
TDM* DM = nullptr;

// Names the seventeen tables of a budget and makes each of them, and the budget list, read-only.
// Only OpenBudget makes them writable, once it has pointed them at a budget folder.
TDM::TDM() {
    const std::pair<TTable*, const char*> names[] = {
        {&TablejTrans, "jTrans"},
        {&TablejTrInteger, "jTrInteger"},
        {&TablejTrText, "jTrText"},
        {&TablejTrDate, "jTrDate"},
        {&TableObjects, tbl::Objects},
        {&TableTables, tbl::Tables},
        {&TableImages, tbl::Images},
        {&TableNumbers, tbl::Numbers},
        {&TableAlgorithms, tbl::Algorithms},
        {&TableAlgExtData, tbl::AlgExtData},
        {&TableAlgVarDescr, tbl::AlgVarDescr},
        {&TableAlgText, tbl::AlgText},
        {&TablePays, tbl::Pays},
        {&TablePayHistory, tbl::PayHistory},
        {&TableAutoCharges, tbl::PayAutoCharges},
        {&TableSchedules, tbl::Schedules},
        {&TableCalendar, tbl::Calendar},
    };
    TableBudgets.SetReadOnly(true);
    for (const auto& [table, name] : names) {
        table->SetTableName(name);
        table->SetReadOnly(true);
    }
    // The four journal tables are ordered by NTrans. PrepareTables later sets an index name on
    // each of them as well (Index_NTrans for jTrans, Index01 for the other three).
    for (TTable* journal : {&TablejTrans, &TablejTrInteger, &TablejTrText, &TablejTrDate})
        journal->SetIndexFieldNames("NTrans");
    // The hook runs TableObjectsBeforeClose, whose body is empty as shown, so closing TableObjects
    // does nothing more yet.
    TableObjects.BeforeClose = [this](TTable& dataSet) { TableObjectsBeforeClose(dataSet); };
}

// This order is the order in which FlushAndCloseTables, OpenTables and OpenBudget close and open
// the tables: Objects first, the journal's jTrans last.
std::array<TTable*, 17> TDM::BudgetTables() {
    return {&TableObjects,    &TableTables,      &TableImages,      &TableNumbers,
            &TablePays,       &TablePayHistory,  &TableAutoCharges, &TableAlgorithms,
            &TableAlgExtData, &TableAlgVarDescr, &TableAlgText,     &TableSchedules,
            &TableCalendar,   &TablejTrInteger,  &TablejTrText,     &TablejTrDate,
            &TablejTrans};
}

// Opens the budget list read-only from the users' data folder, then closes every budget table and
// gives it its index. The tables stay closed and read-only until OpenBudget opens them on a
// folder.
void TDM::PrepareTables(const std::string& usersDataPath) {
    SetSchemaReference(BudgetSchema());
    SetSealFolder(usersDataPath);
    TableBudgets.Close();
    TableBudgets.SetDatabaseName(usersDataPath);
    TableBudgets.SetTableName(tbl::Budgets);
    TableBudgets.SetIndexName(idx::Index01);
    TableBudgets.SetReadOnly(true);
    TableBudgets.Open();
    for (TTable* table : BudgetTables()) {
        table->Close();
        table->SetIndexName(table == &TablejTrans ? idx::Index_NTrans : idx::Index01);
        table->SetReadOnly(true);
    }
}

// Reads the text of the finding's kind from Main.lng, with the English text as the default. A kind
// without a case below leaves the text empty.
std::string TablesFindingText(const TTablesFinding& finding, const std::string& langPath) {
    const TLangFile texts(langPath + "Main.lng");
    std::string text;
    switch (finding.Kind) {
        case TTablesFindingKind::LogOfReplacedFile:
            text = texts.Read(
                "Main", "StrLogKeptAside",
                "The log [File] was written for a tables file that another one has since replaced "
                "in the same folder: it was kept aside under that name, and the budget was opened "
                "without it. Its changes belong to that other file. The command \"Budget of kept "
                "rows\" of the menu Administration makes a new budget of the list of the rows it "
                "holds, read into a copy of this budget's tables file, if they fit it.");
            break;
        case TTablesFindingKind::LogOfAnotherCopy:
            text = texts.Read(
                "Main", "StrLogOfAnotherCopy",
                "The log [File] was put beside the budget's tables file by another program, in "
                "place of the log Vemly wrote for it (as a sync tool brings another computer's): "
                "it was kept aside under that name and never read into the budget, which was "
                "opened without it. Its changes belong to the copy of the budget it was written "
                "for, which holds them. The command \"Budget of kept rows\" of the menu "
                "Administration makes a new budget of the list of the rows it holds, read into a "
                "copy of this budget's tables file, if they fit it.");
            break;
        case TTablesFindingKind::LogCameWhileClosed:
            text = texts.Read(
                "Main", "StrLogCameWhileClosed",
                "The log [File] came beside the budget's tables file while Vemly had the budget "
                "closed, and Vemly had left no log there: it was written by another program for "
                "another copy of the budget (as a sync tool brings the log of a computer that has "
                "the budget open). It was kept aside under that name and never read into the "
                "budget. Its changes belong to that other copy, which holds them. The command "
                "\"Budget of kept rows\" of the menu Administration makes a new budget of the "
                "list of the rows it holds, read into a copy of this budget's tables file, if "
                "they fit it.");
            break;
        case TTablesFindingKind::PairNotWhole:
            text = texts.Read(
                "Main", "StrPairNotWhole",
                "The budget's tables file and the log [File] beside it came from another copy of "
                "the budget while Vemly had it closed, but together they are no whole budget "
                "([Detail]). The log was kept aside under that name and never read into the "
                "budget, and a copy of the tables file as it came is beside it as [Copy]; the "
                "budget was opened from that tables file alone. The command \"Budget of kept "
                "rows\" of the menu Administration makes a new budget of the list of the rows the "
                "log holds, read into a copy of [Copy], if they make a whole budget.");
            break;
        case TTablesFindingKind::IndexesRebuilt:
            text = texts.Read(
                "Main", "StrIndexesRebuilt",
                "The tables file [File] was left by a program that ended while writing it, and "
                "its indexes no longer matched its tables ([Detail]). The tables themselves were "
                "whole: the indexes were rebuilt from them (REINDEX), and nothing of the budget's "
                "rows was "
                "changed.");
            break;
    }
    // [File] takes the finding's Path, [Copy] its File and [Detail] its Detail. A text without a
    // placeholder is returned as it was read.
    return ReplaceAllText(
        ReplaceAllText(ReplaceAllText(text, "[File]", finding.Path), "[Copy]", finding.File),
        "[Detail]", finding.Detail);
}

// Checks the folder, finishes or drops pending file work, and tidies left-over folders and copies,
// in that order, before any table opens on the folder. It returns the text of dropped work, and of
// the findings too when the caller passes no list for them. A Stop while indexes are added throws
// BudgetRefusal, and no table is opened then.
std::string TDM::OpenBudget(const std::string& folder, std::vector<TTablesFinding>* findings) {
    // The wait of the check, with its Stop, lives as long as the check and the pending file work
    // after it: the check reads that work, and a Stop then leaves the budget as it was.
    const bool shell = ShellServicesInstalled();
    // Without shell services there is no language path and no wait, so the check and the file work
    // run with a null wait.
    const std::string langPath = shell ? ShellServices().LangPath() : "";
    std::unique_ptr<TGateWatch> wait = shell ? ShellServices().BudgetCheckWait(folder) : nullptr;
    TFileWorkFound fileWork;
    const bool judged = JudgeBudgetFolder(folder, langPath, wait.get(), &fileWork);
    TrustBudget(folder);
    // A budget made before an index gains it now, which over a large history takes a while: the
    // same wait shows it (a bar without an end: SQLite tells no count) and its Stop rolls the
    // index back and leaves the budget unopened.
    if (!AddEntriesAddedLater(folder, UncountedStopQuestion(wait.get())))
        throw BudgetRefusal(folder, {TSetFault::Stopped, ""}, langPath);
    // Tables the seal did not vouch for (copied, synced, restored, or left by a crash) may hold
    // a mark that no run of this program wrote beside their charges: the next change runs
    // every pay instead of trusting it.
    if (judged) ForgetRecalcEnd(folder);
    // The marks are reset and the committed file work is finished before the wait ends, so its
    // Stop still reaches them.
    ResetStaleMarks(folder);
    FinishCommittedFileWork(folder, fileWork, wait.get());
    // From here on no Stop is offered: what follows only reads what the check found and tidies the
    // folder.
    wait.reset();
    std::string dropped = DroppedFileWorkText(folder, fileWork, langPath);
    // Findings go to the caller's list when there is one, and are then left out of the returned
    // text. Otherwise each is appended after a blank line, but only when text is already there: no
    // dropped work and one finding give just that finding's text.
    for (TTablesFinding& finding : TakeTablesFindings()) {
        if (findings != nullptr)
            findings->push_back(std::move(finding));
        else
            dropped += (dropped.empty() ? "" : "\n\n") + TablesFindingText(finding, langPath);
    }
    SettleRolledBackApplications(folder);
    RemoveUnnamedObjectFolders(folder);
    RemoveUnownedJournalFolders(folder);
    RemoveTemporaryCopies(folder);
    // Every table is closed, pointed at the folder, made writable and reopened, in the order of
    // BudgetTables.
    for (TTable* table : BudgetTables()) {
        table->Close();
        table->SetDatabaseName(folder);
        table->SetReadOnly(false);
        table->Open();
    }
    return dropped;
}

// Every table is closed, active or not. A database error while flushing is swallowed so the rest
// still close; any other exception leaves the remaining tables open.
void TDM::FlushAndCloseTables() {
    for (TTable* table : BudgetTables()) {
        if (table->Active()) {
            try {
                table->FlushBuffers();
            } catch (const EDatabaseError&) {
                // The save's answer is not looked at: the table is closed all the same.
            }
        }
        table->Close();
    }
    LetMessagesRun();
}

// Opens the tables with whatever folder and read-only state they last had; nothing is set here.
void TDM::OpenTables() {
    for (TTable* table : BudgetTables()) table->Open();
}

// Uses a writable table of its own, because TableBudgets is kept read-only. Each row's Path gets
// "[users_data]" replaced with the users' data folder; a row without the placeholder is posted
// unchanged.
void TDM::ResolveBudgetPaths() {
    const std::string usersData = ShellServices().UsersDataPath();
    TTable budgets;
    budgets.SetDatabaseName(usersData);
    budgets.SetTableName(tbl::Budgets);
    budgets.SetIndexName(idx::Index01);
    budgets.SetReadOnly(false);
    budgets.Open();
    for (budgets.First(); !budgets.Eof(); budgets.Next()) {
        const std::string path =
            ReplaceAllText(budgets.FieldByName(fld::Path).AsString(), "[users_data]", usersData);
        budgets.Edit();
        budgets.FieldByName(fld::Path).SetAsString(path);
        budgets.Post();
    }
    budgets.Close();
    LetMessagesRun();
}

void TDM::TableObjectsBeforeClose(TTable&) {}

// ---- Views of one operation

TBudgetTable::TBudgetTable(std::string_view file, bool writable, TFilter filter,
                           std::string_view index) {
    // A view of its own on the open budget's file, with its own filter and index, apart from the
    // data module's shared tables. It opens at once, filtered from the start.
    SetDatabaseName(ShellServices().BudgetPath());
    SetTableName(std::string(file));
    SetIndexName(std::string(index));
    SetReadOnly(!writable);
    SetFilter(std::move(filter));
    SetFiltered(true);
    Open();
}

// There is no Next: the loop relies on Delete leaving the cursor on the following row, so it ends
// at Eof with the rows gone.
void DeleteAllRows(TTable& table) {
    for (table.First(); !table.Eof();) table.Delete();
}

// Runs `each` on every row the filter lets through before any of them is deleted, so that the
// callback can still read the fields of each row.
void ClearRows(TTable& table, TFilter rows, const std::function<void(TTable& row)>& each) {
    TTransactionScope scope(table.DatabaseName());
    {
        // The filter is borrowed for the scope only; it ends before Commit, so the table's own
        // filter is back by then.
        TFilterScope borrowed(table, std::move(rows));
        if (each)
            for (table.First(); !table.Eof(); table.Next()) each(table);
        DeleteAllRows(table);
    }
    scope.Commit();
}

// A path that is certainly missing, or that is known to be something other than a folder, is left
// alone. A path whose status could not be read is treated as a folder and handed to the shell
// deletion.
void DeleteBudgetFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_type type = fs::status(folder, error).type();
    // Nothing to do where certainly no folder is; one that cannot be looked at counts as there.
    if (type == fs::file_type::not_found || (!error && type != fs::file_type::directory)) return;
    const int result = ShellDeleteFolder(folder, true, false);
    if (result == kShellOk) return;
    // No folder to delete (kShellNoFolder): the one that could not be looked at (the error of the
    // look) or one gone meanwhile. Otherwise the system's error number of the deletion.
    const std::error_code cause =
        result != kShellNoFolder ? std::error_code(result, std::generic_category())
        : error                  ? error
                                 : std::make_error_code(std::errc::no_such_file_or_directory);
    ShellServices().FatalError(kFolderNotDeleted, cause);
}

namespace {

// Every table cleared here keys its rows by the owning object's ID field, so one filter serves
// objects, pays, history, charges and items.
TFilter RowsOf(int id) {
    return Where(fld::ID) == id;
}

}  // namespace

// Folders of the open budget; the two-argument forms below build the same paths for any budget
// folder.
std::string AlbumFolder(int id) {
    return AlbumFolder(ShellServices().BudgetPath(), id);
}

std::string CollectionFolder(int id) {
    return CollectionFolder(ShellServices().BudgetPath(), id);
}

// Example: budget "B" and ID 7 give "B/Images/IMG7".
std::string AlbumFolder(const std::string& budget, int id) {
    return budget + "/Images/IMG" + IntToText(id);
}

// Example: budget "B" and ID 7 give "B/Files/DIR7".
std::string CollectionFolder(const std::string& budget, int id) {
    return budget + "/Files/DIR" + IntToText(id);
}

std::string StagingFolder(const std::string& album) {
    return album + "/tmpload";
}

std::string StagedMiniFolder(const std::string& album) {
    return album + "/mini/tmpload";
}

// Only the extension changes and the folder is kept: "a/x.jpg" gives "a/x.bmp", and a name without
// an extension gets ".bmp" appended.
std::string ThumbnailName(std::string_view picture) {
    return std::filesystem::path(picture).replace_extension(".bmp").string();
}

// ---- Deletions

void TDM::DeleteObjectRecord(int id) {
    LetMessagesRun();
    {
        // Deletes the first row with that ID. With none, it reports the fatal error and deletes
        // nothing.
        TFilterScope borrowed(TableObjects, RowsOf(id));
        if (TableObjects.IsEmpty()) {
            ReportFatalError(kFatalObject);
            return;
        }
        TableObjects.Delete();
    }
    LetMessagesRun();
}

// The object's rows go before its object record, here and in the deletions below.
void TDM::DeleteTableObject(int id) {
    ClearRows(TableTables, RowsOf(id));
    LetMessagesRun();
    DeleteObjectRecord(id);
}

// The album's rows, then its folder on disk, then the object record.
void TDM::DeleteImagesObject(int id) {
    LetMessagesRun();
    ClearRows(TableImages, RowsOf(id));
    DeleteBudgetFolder(AlbumFolder(id));
    DeleteObjectRecord(id);
}

// A file collection has no rows of its own, only its folder and its object record.
void TDM::DeleteFilesObject(int id) {
    DeleteBudgetFolder(CollectionFolder(id));
    DeleteObjectRecord(id);
}

void TDM::DeleteNumberObject(int id) {
    DeleteNumberItems(id);
    DeleteObjectRecord(id);
}

void TDM::DeletePayObject(int id) {
    DeletePayData(id);
    DeleteObjectRecord(id);
}

namespace {

// Any ItemType that begins with "A" counts, so "A" and any longer code starting with it take this
// branch.
bool IsAlgorithmItem(TTable& row) {
    return row.FieldByName(fld::ItemType).AsString().starts_with("A");
}

}  // namespace

// Each algorithm item's algorithm is deleted while its row is still there to give IDAlg; the rows
// go afterwards.
void TDM::DeleteNumberItems(int id) {
    ClearRows(TableNumbers, RowsOf(id), [this](TTable& item) {
        if (IsAlgorithmItem(item)) DeleteAlgorithm(item.FieldByName(fld::IDAlg).AsInteger());
    });
    LetMessagesRun();
}

// The algorithm goes only for an "A" charge, but every charge's schedule is deleted, whatever its
// type.
void TDM::DeleteAutoCharges(int id) {
    ClearRows(TableAutoCharges, RowsOf(id), [this](TTable& charge) {
        if (IsAlgorithmItem(charge)) DeleteAlgorithm(charge.FieldByName(fld::IDAlg).AsInteger());
        DeleteSchedule(charge.FieldByName(fld::IDSchedule).AsInteger());
    });
}

void TDM::DeletePayHistory(int id) {
    ClearRows(TablePayHistory, RowsOf(id));
}

// The history and the auto charges go first, then the pay's own row.
void TDM::DeletePayData(int id) {
    DeletePayHistory(id);
    DeleteAutoCharges(id);
    ClearRows(TablePays, RowsOf(id));
}

// ---- Dates and pay settings

namespace {

// The day of the first (or the last) event of each pay of the open budget among the events
// that the filter of the pay lets through; pays without such events give none.
std::vector<TDateTime> PayEventDays(bool last, const std::function<TFilter(int pay)>& events) {
    // Type 60 objects are the pays; the history view's filter is swapped for each pay in turn.
    TBudgetTable objects(tbl::Objects, false, Where(fld::Type) == 60);
    TBudgetTable history(tbl::PayHistory);
    std::vector<TDateTime> days;
    for (; !objects.Eof(); objects.Next()) {
        history.SetFilter(events(objects.FieldByName(fld::ID).AsInteger()));
        if (history.IsEmpty()) continue;
        // The day comes from the first or the last row in the view's index order.
        if (last) history.Last();
        days.push_back(history.FieldByName(fld::DateEvent).AsDateTime());
    }
    return days;
}

// The latest of today and the last events of the pays.
TDateTime LatestEvent(const std::function<TFilter(int pay)>& events) {
    const std::vector<TDateTime> days = PayEventDays(true, events);
    // The result is never before today: pays whose last events are all in the past give Today().
    return std::max(Today(), days.empty() ? Today() : *std::max_element(days.begin(), days.end()));
}

// FilterMode holds this many flags as '0'/'1' characters at its start; WritePayFilter pads the
// rest of its 15 characters with '0'.
constexpr char kFilterFlagCount = 7;

}  // namespace

// The first calendar row in index order gives the day; an empty calendar gives today.
TDateTime TDM::FirstCalendarDate() {
    TBudgetTable calendar(tbl::Calendar);
    return calendar.IsEmpty() ? Today() : calendar.FieldByName(fld::Date).AsDateTime();
}

// Every event counts here, automatic charges included, and the result is never after today.
TDateTime TDM::EarliestPayEventDate() {
    const std::vector<TDateTime> days = PayEventDays(false, [](int pay) { return RowsOf(pay); });
    return std::min(Today(), days.empty() ? Today() : *std::min_element(days.begin(), days.end()));
}

// The automatic charges are the recalculation's own output, written up to the latest pay event:
// counted, they would keep the day where a run once took it.
TDateTime TDM::LatestPayEventDate() {
    return LatestEvent([](int pay) { return RowsOf(pay) && !AutomaticCharges(); });
}

// On an empty view, Last leaves Bof set, so a pay without such events gives today; otherwise the
// later of today and its last event.
TDateTime TDM::LatestPayEventDate(int pay) {
    TBudgetTable events(tbl::PayHistory, false, RowsOf(pay) && !AutomaticCharges());
    events.Last();
    return events.Bof() ? Today()
                        : std::max(Today(), events.FieldByName(fld::DateEvent).AsDateTime());
}

// Only manual charges (IDCharge 0) and payments count; counter readings and automatic charges are
// left out.
TDateTime TDM::LatestManualPayEventDate() {
    return LatestEvent([](int pay) {
        return RowsOf(pay) &&
               ((Where(fld::TypeEvent) == kEventCharge && Where(fld::IDCharge) == 0) ||
                Where(fld::TypeEvent) == kEventPayment);
    });
}

// Example: FilterOn and ShowPayments set give "100010000000000". A pay that cannot be found is
// left unwritten.
void TDM::WritePayFilter(int id, const PayFilterInfo& filter) {
    const bool flags[kFilterFlagCount] = {
        filter.FilterOn,     filter.ShowCounters, filter.ShowAutoCharges, filter.ShowManualCharges,
        filter.ShowPayments, filter.UseDateFrom,  filter.UseDateTo};
    std::string mode(15, '0');
    for (int i = 0; i < kFilterFlagCount; ++i)
        if (flags[i]) mode[i] = '1';
    TBudgetTable pays(tbl::Pays, true);
    if (!pays.Locate(fld::ID, {id})) return;
    pays.Edit();
    pays.FieldByName(fld::FilterMode).SetAsString(mode);
    pays.FieldByName(fld::FilterDateFrom).SetAsDateTime(filter.DateFrom);
    pays.FieldByName(fld::FilterDateTo).SetAsDateTime(filter.DateTo);
    pays.Post();
}

// An unknown pay gives the default filter. Example: a FilterMode of "10" turns FilterOn on and
// ShowCounters off, and the other flags keep the default's values.
PayFilterInfo TDM::ReadPayFilter(int id) {
    TBudgetTable pays(tbl::Pays);
    if (!pays.Locate(fld::ID, {id})) return DefaultPayFilter();
    const std::string mode = pays.FieldByName(fld::FilterMode).AsString();
    // A character other than '0' reads as on; a missing one (a FilterMode cut short) takes the
    // default's value, so that a short text still shows the pay's events.
    PayFilterInfo filter = DefaultPayFilter();
    bool* const flags[kFilterFlagCount] = {&filter.FilterOn,        &filter.ShowCounters,
                                           &filter.ShowAutoCharges, &filter.ShowManualCharges,
                                           &filter.ShowPayments,    &filter.UseDateFrom,
                                           &filter.UseDateTo};
    for (int i = 0; i < kFilterFlagCount && i < static_cast<int>(mode.size()); ++i)
        *flags[i] = mode[static_cast<size_t>(i)] != '0';
    // Both dates are read from the pay whatever UseDateFrom and UseDateTo say.
    filter.DateFrom = pays.FieldByName(fld::FilterDateFrom).AsDateTime();
    filter.DateTo = pays.FieldByName(fld::FilterDateTo).AsDateTime();
    return filter;
}

// The four Show flags are on and both dates are today; FilterOn and the two Use flags keep
// PayFilterInfo's own initial values.
PayFilterInfo TDM::DefaultPayFilter() {
    PayFilterInfo filter;
    filter.ShowCounters = filter.ShowAutoCharges = filter.ShowManualCharges = filter.ShowPayments =
        true;
    filter.DateFrom = filter.DateTo = Today();
    return filter;
}

// The pays view is closed at the block's end, before the object row is edited. An unknown pay
// changes neither the direction nor the icon.
void TDM::SetPayDirection(int id, char direction) {
    {
        TBudgetTable pays(tbl::Pays, true);
        if (!pays.Locate(fld::ID, {id})) return;
        pays.Edit();
        pays.FieldByName(fld::Direction).SetAsString(std::string(1, direction));
        pays.Post();
    }
    // The tree icon follows the new letter through PayIcon; a pay without an object row keeps only
    // the new direction.
    TFilterScope pay(TableObjects, RowsOf(id));
    if (TableObjects.IsEmpty()) return;
    TableObjects.Edit();
    TableObjects.FieldByName(fld::Image).SetAsInteger(PayIcon(direction));
    TableObjects.Post();
}

// A missing pay or an empty Direction gives 'N'; otherwise the field's first character, whatever
// it is.
char TDM::GetPayDirection(int id) {
    TBudgetTable pays(tbl::Pays);
    if (!pays.Locate(fld::ID, {id})) return 'N';
    const std::string direction = pays.FieldByName(fld::Direction).AsString();
    return direction.empty() ? 'N' : direction[0];
}
