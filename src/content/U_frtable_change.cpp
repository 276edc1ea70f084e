// A table object's new rows written as one "CHANG" journal transaction and applied.
#include "content/U_frtable_change.h"

#include "shell/ObjectIndex.h"
#include "store/TransBlockRows.h"
#include "store/TransKindContent.h"
#include "store/Utransactions.h"

int JournalTableChange(int id, const std::string& nameObject,
                       const std::vector<TTableRowBlock>& rows) {
    TTransWriter writer(kActChange, id, otTable, nameObject);
    bool numbered = false;
    // TableRowBlocks sets `numbered`, and that flag picks which kind of parts is written: edits
    // computed against the stored rows, or the new and old rows whole.
    std::vector<TTableRowBlock> stored = TableRowBlocks(id, &numbered);
    if (numbered) {
        TTableEditParts parts = TableEdits(rows, stored);
        WriteParts(writer, parts);
    } else {
        // The stored rows are moved into the parts because they are not used after this.
        TTableChangeParts parts{rows, std::move(stored)};
        WriteParts(writer, parts);
    }
    return writer.Apply();
}
