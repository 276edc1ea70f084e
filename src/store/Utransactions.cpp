// The transaction journal of the open budget: preparing a transaction, reading its parts,
// applying it, purging undone transactions, the fatal reports and the number allocators.
#include "store/Utransactions.h"

#include <QScopeGuard>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <vector>

#include "pays/Upaytables.h"
#include "platform/EventLoop.h"
#include "schema/SchemaNames.h"
#include "shell/ShellServices.h"
#include "store/FieldRules.h"
#include "store/TransKind.h"
#include "store/U_fileoperation.h"
#include "store/Utransactions_undo.h"

namespace {

constexpr const char* kJournal = tbl::jTrans;
constexpr const char* kJournalIndex = idx::Index_NTrans;
// The key of a part in its table.
const std::string kPartKey = std::string(fld::NTrans) + ";" + fld::NPart;

bool journalBusy = false;

// The journal's rows through a view of their own, ordered by NTrans, whatever filter the
// data module's journal table holds.
class TJournalTable : public TBudgetTable {
public:
    explicit TJournalTable(bool writable = false, TFilter filter = {})
        : TBudgetTable(kJournal, writable, std::move(filter), kJournalIndex) {}
};

// The value of a field in the last row of the view, or nothing when the view is empty.
std::optional<int> LastInteger(TTable& table, std::string_view field) {
    table.Last();
    if (table.IsEmpty()) return std::nullopt;
    return table.FieldByName(field).AsInteger();
}

// 1 + the largest value of the integer field of the open budget's table; 1 for an empty table.
int NextAfterLargest(std::string_view table, std::string_view field) {
    return LargestInteger(ShellServices().BudgetPath(), table, field).value_or(0) + 1;
}

// Deletes the undone transactions' rows in the store transaction that is open and asks for
// their folders to go after its commit.
int PurgeUndone(TFileEffects& files) {
    TJournalTable undone(true, Where(fld::Status) == kStatusBack);
    int count = 0;
    for (std::optional<int> nTrans; (nTrans = LastInteger(undone, fld::NTrans));) {
        for (const char* parts : {tbl::jTrInteger, tbl::jTrText, tbl::jTrDate}) {
            TBudgetTable rows(parts, true, Where(fld::NTrans) == *nTrans);
            DeleteAllRows(rows);
        }
        files.DeleteAfterCommit(TransFolder(*nTrans));
        undone.Delete();
        ++count;
    }
    return count;
}

// The journal's row the table stands on.
TTransRow RowAt(TTable& trans) {
    return {trans.FieldByName(fld::NTrans).AsInteger(), trans.FieldByName(fld::Act).AsString(),
            trans.FieldByName(fld::IDObject).AsInteger(), trans.FieldByName(fld::Type).AsInteger(),
            trans.FieldByName(fld::NameObject).AsString()};
}

// Sets the Status of row nTrans through the writer of the journal's table; how many rows it set.
int SetStatus(TRowWriter& journal, int nTrans, std::string_view status) {
    return journal.Update({{fld::NTrans, nTrans}}, {{fld::Status, status}});
}

// Whether the journal holds undone transactions, which a new application purges.
bool AnyUndone() {
    return !FieldValues(ShellServices().BudgetPath(), kJournal, fld::NTrans,
                        Where(fld::Status) == kStatusBack, "")
                .empty();
}

// Row nTrans when it is "READY" to be applied; otherwise nothing, and `fatal` is set:
// kFatalTransaction when there is no such row, kFatalStatus when it is not "READY".
std::optional<TTransRow> ReadyRow(int nTrans, int& fatal) {
    TJournalTable trans;
    if (!trans.Locate(fld::NTrans, {nTrans}))
        fatal = kFatalTransaction;
    else if (trans.FieldByName(fld::Status).AsString() != kStatusReady)
        fatal = kFatalStatus;
    else
        return RowAt(trans);
    return std::nullopt;
}

// Runs the Apply of the row's kind in a savepoint of the step's store transaction, after its
// row was set "ACT" there: when it succeeds its writes stay with "APPLY", for the step's one
// commit; otherwise the savepoint rolls them back, with the files the applier created and the
// work it asked for after the commit, and the row stays "ACT".
int RunApplier(TBudgetTransaction& transaction, TRowWriter& journal, const TTransRow& row) {
    TFileEffects& files = transaction.Files();
    const TFileEffects::TMark mark = files.Mark();
    auto rolledBack = qScopeGuard([&] {
        files.RolledBackTo(mark);
        RefreshJournalView();
    });
    TTransactionScope savepoint(ShellServices().BudgetPath());
    TStep step{row, files, true};
    int result = TransKinds().Step(step, false).value_or(0);
    if (result > 0 && SetStatus(journal, row.NTrans, kStatusApply) == 0) result = kFatalTransaction;
    if (result <= 0) return result;
    savepoint.Commit();
    rolledBack.dismiss();
    RefreshJournalView();
    return result;
}

// After an application that threw (a full disk, a write error) and rolled back, while the
// program goes on: a row whose kind keeps all its writes inside its step changed nothing, so it
// is settled at once as the budget's next opening would settle it ("BACK" when newest), and does
// not block the undo of older changes meanwhile. (A fatal result closes the program, and the
// opening settles its row.) Settling runs while the failure is being handled; when it fails too
// (the full disk that failed the step), the row stays "ACT" until that opening, and the step's
// own failure is the one the caller gets.
// A row of a kind that drops a failed first application (TStepData::DropWhenFirstFails) goes
// as an undone row is purged.
void SettleAfterRollback(const TTransRow& row) noexcept {
    try {
        const TTransKind* kind = TransKinds().KindOf(row);
        if (kind != nullptr && kind->Steps().DropWhenFirstFails) {
            TBudgetTransaction transaction(ShellServices().BudgetPath());
            TJournalTable trans(true);
            if (SetTransStatus(trans, row.NTrans, kStatusBack)) PurgeUndone(transaction.Files());
            transaction.Commit();
        } else {
            SettleRolledBackApplications(ShellServices().BudgetPath());
        }
        RefreshJournalView();
    } catch (...) {
    }
}

// After the step of a "READY" row to "ACT" failed (a full disk) and rolled back: the row is
// settled at once as the budget's next opening would settle it, so that it does not block the
// undo of older changes meanwhile. On a full disk that needs room to write: a kind that drops a
// failed first application (TStepData::DropWhenFirstFails) loses its transaction's folder
// first, which holds what its preparation copied (an import's archive). When settling fails
// too, the opening settles the row.
void SettleNeverApplied(int nTrans) noexcept {
    try {
        int fatal = 0;
        const std::optional<TTransRow> row = ReadyRow(nTrans, fatal);
        if (!row) return;
        const TTransKind* kind = TransKinds().KindOf(*row);
        if (kind != nullptr && kind->Steps().DropWhenFirstFails) {
            std::error_code error;
            std::filesystem::remove_all(TransFolder(nTrans), error);
        }
        SettleRolledBackApplications(ShellServices().BudgetPath());
        RefreshJournalView();
    } catch (...) {
    }
}

// ApplyTransaction for a caller that holds the journal, in the store transaction that is open:
// the preparation's own (TTransWriter::Apply, `ready` its row "READY" in it, which needs no
// check) or one of its own. The purge, "ACT", the applier's writes and "APPLY" commit together,
// so that a kill leaves the step whole or absent (with its preparation, when that committed
// before). A row that is not "READY" commits the purge alone; an applier that fails or throws
// commits it with its row "ACT". The transaction is closed when it returns or throws. Lets the
// message loop run before the step and after its commit, never between its writes but in the
// applier.
int ApplyHeld(int nTrans, std::optional<TBudgetTransaction>& transaction,
              std::optional<TTransRow> ready = std::nullopt) {
    int fatal = 0;              // the row is not to be applied
    int result = 0;             // the applier's
    std::exception_ptr thrown;  // by the applier, its writes rolled back
    std::optional<TTransRow> row;
    try {
        LetMessagesRun();
        TRowWriter journal(ShellServices().BudgetPath(), kJournal);
        if (AnyUndone()) PurgeUndone(transaction->Files());
        row = ready ? std::move(ready) : ReadyRow(nTrans, fatal);
        if (row) SetStatus(journal, nTrans, kStatusAct);
        RefreshJournalView();
        if (row) {
            try {
                result = RunApplier(*transaction, journal, *row);
            } catch (...) {
                thrown = std::current_exception();
            }
        }
        transaction->Commit();
        transaction.reset();
    } catch (...) {
        // Nothing of the step is kept: the row is as its preparation committed it, if at all.
        transaction.reset();
        RefreshJournalView();
        SettleNeverApplied(nTrans);
        if (thrown) std::rethrow_exception(thrown);  // the step's own failure
        throw;
    }
    if (fatal != 0) {
        ReportFatalError(fatal);
        return fatal;
    }
    if (thrown) {
        try {
            std::rethrow_exception(thrown);
        } catch (const EUnfitValue&) {
            TakeOutRefusedTransaction(nTrans);
            throw;
        } catch (...) {
            SettleAfterRollback(*row);
            throw;
        }
    }
    LetMessagesRun();
    if (result <= 0 && !ShellServices().FatalClose()) ReportFatalError(result);
    return result;
}

}  // namespace

std::string FatalErrorText(int code) {
    switch (code) {
        case kFatalTransaction:
            return "FATAL : Incorrect identifier of transaction";
        case kFatalStatus:
            return "FATAL ERROR: Incorrect status of transaction";
        case kFatalObject:
            return "FATAL ERROR: The object with such identifier is not found";
        case kFatalFolder:
            return "FATAL ERROR: It is impossible to create a folder";
        case kFatalImportArchive:
            return "FATAL ERROR: The archive cannot be imported";
        default:
            return "FATAL ERROR: Unknown error";
    }
}

void ReportFatalError(int code) {
    ShellServices().CloseFatally(FatalErrorText(code));
}

int NextTransNumber() {
    return NextAfterLargest(kJournal, fld::NTrans);
}

int NextObjectId() {
    LetMessagesRun();
    return NextAfterLargest(tbl::Objects, fld::ID);
}

int NextAlgorithmId() {
    LetMessagesRun();
    const int id = NextAfterLargest(tbl::Algorithms, fld::ID);
    LetMessagesRun();
    return id;
}

int NextManOperNumber(int payId, TDateTime date) {
    TBudgetTable events(tbl::PayHistory, false,
                        Where(fld::ID) == payId && Where(fld::DateEvent) == date &&
                            (Where(fld::TypeEvent) == kEventCounter ||
                             (Where(fld::TypeEvent) == kEventCharge && Where(fld::IDCharge) == 0) ||
                             Where(fld::TypeEvent) == kEventPayment));
    std::vector<int> taken;
    for (; !events.Eof(); events.Next())
        taken.push_back(events.FieldByName(fld::NManOper).AsInteger());
    const int largest = taken.empty() ? 0 : *std::ranges::max_element(taken);
    if (largest < kMaxManOper) return std::max(largest, 0) + 1;
    // The largest number is taken: the smallest free one, never one past the bound.
    std::ranges::sort(taken);
    int next = 1;
    for (const int number : taken)
        if (number == next)
            ++next;
        else if (number > next)
            break;
    if (next > kMaxManOper) throw EUnfitValue(tbl::PayHistory, fld::NManOper);
    return next;
}

void TakeOutRefusedTransaction(int nTrans) noexcept {
    try {
        TBudgetTransaction transaction(ShellServices().BudgetPath());
        TJournalTable trans(true);
        std::vector<int> above;
        for (TJournalTable rows(false, Where(fld::NTrans) >= nTrans); !rows.Eof(); rows.Next()) {
            const std::string status = rows.FieldByName(fld::Status).AsString();
            if (status != kStatusApply && status != kStatusToBack)
                above.push_back(rows.FieldByName(fld::NTrans).AsInteger());
        }
        for (const int row : above) SetTransStatus(trans, row, kStatusBack);
        PurgeUndone(transaction.Files());
        RefreshJournalView();
        transaction.Commit();
    } catch (...) {
        RefreshJournalView();
    }
}

void RefreshJournalView() {
    if (DM != nullptr && DM->TablejTrans.Active()) DM->TablejTrans.Refresh();
}

bool SetTransStatus(TTable& journal, int nTrans, std::string_view status) {
    if (!journal.Locate(fld::NTrans, {nTrans})) return false;
    journal.Edit();
    journal.FieldByName(fld::Status).SetAsString(status);
    journal.Post();
    return true;
}

std::string TransFolder(int nTrans) {
    return TransFolder(ShellServices().BudgetPath(), nTrans);
}

std::string TransFolder(const std::string& budget, int nTrans) {
    return budget + "/jTrFiles/" + IntToText(nTrans);
}

// ---- The guard

TJournalGuard::TJournalGuard() : acquired_(!journalBusy) {
    journalBusy = true;
}

TJournalGuard::~TJournalGuard() {
    if (acquired_) journalBusy = false;
}

EJournalBusy::EJournalBusy()
    : std::runtime_error("Another change of the journal is in progress; try again.") {}

// ---- The writer

TTransWriter::TTransWriter(std::string_view act, int idObject, int type,
                           std::string_view nameObject) {
    if (!guard_.emplace().Acquired()) throw EJournalBusy();
    transaction_.emplace(ShellServices().BudgetPath());
    nTrans_ = NextTransNumber();
    row_ = {nTrans_, std::string(act), idObject, type, std::string(nameObject)};
    // The date field keeps the day of the moment, the time field its time of day.
    const TDateTime now = Now();
    trans_.emplace(ShellServices().BudgetPath(), kJournal);
    trans_->Insert({{fld::NTrans, nTrans_},
                    {fld::Act, act},
                    {fld::Status, kStatusPrep},
                    {fld::Date, now},
                    {fld::Time, now},
                    {fld::IDObject, idObject},
                    {fld::Type, type},
                    {fld::NameObject, nameObject}});
}

TTransWriter::~TTransWriter() = default;

void TTransWriter::AddPart(std::optional<TRowWriter>& table, const char* file, int& count,
                           const TFieldValue& value) {
    if (!table) table.emplace(ShellServices().BudgetPath(), file);
    table->Insert({{fld::NTrans, nTrans_}, {fld::NPart, ++count}, {fld::Value, value}});
}

void TTransWriter::AddInt(int value) {
    AddPart(ints_, tbl::jTrInteger, intCount_, value);
}

void TTransWriter::AddText(std::string_view value) {
    AddPart(texts_, tbl::jTrText, textCount_, value);
}

void TTransWriter::AddDate(TDateTime value) {
    AddPart(dates_, tbl::jTrDate, dateCount_, value);
}

std::string TTransWriter::MakeFolder() {
    const std::string folder = TransFolder(nTrans_);
    // The number is new, so a folder of that number is left over from a transaction that no
    // longer exists (one whose rows rolled back, a purge that could not delete it): its files
    // must not become this transaction's.
    std::error_code error;
    if (std::filesystem::symlink_status(folder, error).type() ==
        std::filesystem::file_type::directory)
        std::filesystem::remove_all(folder, error);
    else
        error.clear();  // nothing there, or something ForceFolderPath reports
    if (!error && ForceFolderPath(folder, &error)) {
        transaction_->Files().CreatedFolder(folder);
        return folder;
    }
    ShellServices().FatalError(kFolderNotCreated, error);
    return "";
}

int TTransWriter::Ready() {
    if (!MakeReady()) return 0;
    CommitPreparation();
    guard_.reset();
    return nTrans_;
}

int TTransWriter::Apply(const std::function<bool()>& placeFiles) {
    if (!MakeReady()) return 0;
    if (placeFiles) {
        // The files may be moved only into a folder that a committed row names.
        CommitPreparation();
        if (!placeFiles()) {
            SettleRolledBackApplications(ShellServices().BudgetPath());
            RefreshJournalView();
            guard_.reset();
            return 0;
        }
        try {
            transaction_.emplace(ShellServices().BudgetPath());
        } catch (...) {
            SettleNeverApplied(nTrans_);
            throw;
        }
    }
    const int result = ApplyHeld(nTrans_, transaction_, row_);
    guard_.reset();
    return result;
}

bool TTransWriter::MakeReady() {
    // A fatal report during the preparation (a folder that could not be made) ends the program:
    // nothing more is written, and the preparation goes with the writer.
    if (ShellServices().FatalClose()) return false;
    if (trans_->Update({{fld::NTrans, nTrans_}}, {{fld::Status, kStatusReady}}) == 0) {
        ShellServices().Close();
        return false;
    }
    RefreshJournalView();
    return true;
}

void TTransWriter::CommitPreparation() {
    transaction_->Commit();
    transaction_.reset();
}

// ---- The reader

TPartStream::TPartStream(const char* file, int nTrans, int from)
    : values_(FieldValues(ShellServices().BudgetPath(), file, fld::Value,
                          Where(fld::NTrans) == nTrans && Where(fld::NPart) >= from, kPartKey)) {}

TFieldValue TPartStream::Take(TFieldKind kind) {
    if (AtEnd()) {
        missed_ = true;
        return UnsetValue(kind);
    }
    return values_[next_++];
}

int TPartStream::ReadInt() {
    return static_cast<int>(Take(TFieldKind::Integer).Integer());
}

std::string TPartStream::ReadText() {
    return Take(TFieldKind::Text).Text();
}

TDateTime TPartStream::ReadDate() {
    return Take(TFieldKind::Date).Real();
}

void TPartStream::Skip(int count) {
    next_ = std::min(next_ + static_cast<std::size_t>(std::max(count, 0)), values_.size());
}

std::optional<TFieldValue> TTransReader::Part(std::unique_ptr<TBudgetTable>& table,
                                              const char* file, int part) {
    if (!table) table = std::make_unique<TBudgetTable>(file);
    if (!table->Locate(kPartKey, {nTrans_, part})) return std::nullopt;
    return table->FieldByName(fld::Value).Value();
}

std::optional<int> TTransReader::Int(int part) {
    const std::optional<TFieldValue> value = Part(ints_, tbl::jTrInteger, part);
    if (!value) return std::nullopt;
    return static_cast<int>(value->Integer());
}

std::optional<std::string> TTransReader::Text(int part) {
    std::optional<TFieldValue> value = Part(texts_, tbl::jTrText, part);
    if (!value) return std::nullopt;
    return value->Text();
}

std::optional<TDateTime> TTransReader::Date(int part) {
    const std::optional<TFieldValue> value = Part(dates_, tbl::jTrDate, part);
    if (!value) return std::nullopt;
    return value->Real();
}

namespace {

bool RewritePart(const char* table, int nTrans, int part, const TFieldValue& value) {
    TBudgetTable parts(table, true, Where(fld::NTrans) == nTrans && Where(fld::NPart) == part, "");
    if (parts.IsEmpty()) return false;
    parts.Edit();
    parts.FieldByName(fld::Value).SetValue(value);
    parts.Post();
    return true;
}

}  // namespace

bool RewriteIntPart(int nTrans, int part, int value) {
    return RewritePart(tbl::jTrInteger, nTrans, part, TFieldValue(value));
}

bool RewriteDatePart(int nTrans, int part, TDateTime value) {
    return RewritePart(tbl::jTrDate, nTrans, part, TFieldValue(value));
}

// ---- Dispatch and application

int PurgeUndoneTransactions() {
    const TJournalGuard guard;
    if (!guard.Acquired()) return kJournalBusy;
    TBudgetTransaction transaction(ShellServices().BudgetPath());
    const int count = PurgeUndone(transaction.Files());
    RefreshJournalView();
    transaction.Commit();
    return count;
}

int ApplyTransaction(int nTrans) {
    const TJournalGuard guard;
    if (!guard.Acquired()) return kJournalBusy;
    std::optional<TBudgetTransaction> transaction(std::in_place, ShellServices().BudgetPath());
    return ApplyHeld(nTrans, transaction);
}
