// The one definition of every table of a budget folder and of the users-data folder.
#pragma once

#include <vector>

#include "platform/Database.h"
#include "platform/TableDef.h"

// The tables of a budget folder (and of EmptyBases).
std::vector<TTableDef> BudgetTables();

// The tables of the users-data folder: the budget list and the settings.
std::vector<TTableDef> UsersDataTables();

// The schema of a budget's tables file as this program makes it (SchemaOf the budget tables),
// made at the first call: the reference that every budget folder's, recovered backup's and
// branch set's tables are judged by, whatever the data folder's EmptyBases holds.
const std::vector<TSchemaEntry>& BudgetSchema();
