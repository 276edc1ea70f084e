// Packing a budget: the journal trimmed to the transactions kept, their folders with it, and
// the tables file compacted.
#include <string_view>
#include <utility>

#include "platform/Database.h"
#include "store/U_dm.h"
#include "store/Utransactions_undo.h"

namespace {

// The NTrans of the journal's first row and of the row before its last (of the only row when
// there is one); 0 and 0 for an empty journal.
std::pair<int, int> JournalSpan(const std::string& folder) {
    TTable journal;
    journal.SetDatabaseName(folder);
    journal.SetTableName(tbl::jTrans);
    journal.SetIndexName(idx::Index_NTrans);
    journal.Open();
    if (journal.IsEmpty()) return {0, 0};
    const int first = journal.FieldByName(fld::NTrans).AsInteger();
    journal.Last();
    journal.Prior();
    return {first, journal.FieldByName(fld::NTrans).AsInteger()};
}

// Deletes the rows of one journal table whose NTrans is below the threshold.
void DeleteJournalRowsBelow(const std::string& folder, std::string_view file, int threshold) {
    TTable table;
    table.SetDatabaseName(folder);
    table.SetTableName(std::string(file));
    table.SetFilter(Where(fld::NTrans) < threshold);
    table.SetFiltered(true);
    table.Open();
    table.DeleteAll();
}

}  // namespace

int PackThreshold(int first, int secondToLast, int transCount) {
    if (transCount <= 0) return 0;
    const long long span = static_cast<long long>(secondToLast) - first;
    return span > transCount ? static_cast<int>(span - transCount) : 0;
}

void TDM::PackBudget(int transCount) {
    const std::string folder = TablejTrans.DatabaseName();
    const auto [first, secondToLast] = JournalSpan(folder);
    const int threshold = PackThreshold(first, secondToLast, transCount);
    if (threshold > 0) {
        TTransactionScope scope(folder);
        for (const std::string_view file :
             {tbl::jTrans, tbl::jTrInteger, tbl::jTrText, tbl::jTrDate})
            DeleteJournalRowsBelow(folder, file, threshold);
        scope.Commit();
    }
    // The folders of the rows deleted go, and any other that no row has: a pack cut short
    // after its commit leaves them.
    RemoveUnownedJournalFolders(folder);

    FlushAndCloseTables();
    CompactTables(folder);
    OpenTables();
}
