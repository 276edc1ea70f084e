// A table object's new rows written as one "CHANG" journal transaction and applied.
#pragma once

#include <string>
#include <vector>

#include "store/TransBlocks.h"

// Writes the change of the table `id` (named `nameObject` in the journal) to `rows` and has the
// journal apply it: the rows that differ from those Tables.db holds now, each with its new and
// old block (TTableEditParts), so that an edit costs what it changes; where the stored rows are
// not numbered 1, 2, ... (an import's, an older version's), all new rows and all old ones
// (TTableChangeParts), whose application numbers them anew. An unchanged table is written all
// the same, as a change of no rows. The applier's result, 0 when nothing was applied.
int JournalTableChange(int id, const std::string& nameObject,
                       const std::vector<TTableRowBlock>& rows);
