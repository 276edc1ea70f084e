// The least and the greatest value of a table's date or number field, read in one query.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct TValueRange {
    double Least;
    double Greatest;
};

// The least and the greatest value that the field holds over every row of the folder's table
// (rows without a value left out), read in one statement under a read scope; nothing when no row
// holds one. Throws EDatabaseError as the opening of the folder's tables does, and when the
// table or the field is missing.
std::optional<TValueRange> FieldRange(const std::string& folder, std::string_view table,
                                      std::string_view field);
