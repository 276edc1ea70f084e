// A chain of folders, each inside the one before, written straight into a budget's Objects table
// in one statement, for the tests of trees as deep as the program's bound and deeper.
#pragma once

#include <string>

#include "common/CraftedTables.h"

// Folders "Level 1" ... "Level <length>" with the IDs firstId ... firstId + length - 1: the first
// under `parent` (0: the budget's root), each next one inside the one before, so that Level k
// lies k levels below `parent`. Written behind the program's back, as a budget copied from
// elsewhere could hold them.
inline void AddFolderChain(const std::string& budget, int firstId, int parent, int length) {
    const std::string first = std::to_string(firstId);
    crafted::Run(
        budget,
        "WITH RECURSIVE level(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM level WHERE n < " +
            std::to_string(length) +
            ") INSERT INTO Objects (ID, IDParent, Type, Image, Expanded, Name, Descript) "
            "SELECT " +
            first + " + n - 1, CASE n WHEN 1 THEN " + std::to_string(parent) + " ELSE " + first +
            " + n - 2 END, 10, 80, 'N', 'Level ' || n, '' FROM level");
}

// The ID of Level k of the chain that starts at firstId.
constexpr int ChainLevel(int firstId, int k) {
    return firstId + k - 1;
}
