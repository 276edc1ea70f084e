// Numbers as a household pastes them from a spreadsheet or a mail, with what each means where
// the decimal separator is "." (as in the United States) and where it is "," (as in Germany):
// a spreadsheet of that locale reads them so. For the tests of the value fields.
#pragma once

#include <string>

#include "decimal/Large_fix.h"

struct TPastedNumber {
    const char* pasted;
    // The value meant under each separator, written with "."; null: no number there, refused.
    const char* point;
    const char* comma;

    const char* Meant(char separator) const { return separator == '.' ? point : comma; }
};

inline constexpr TPastedNumber kPastedNumbers[] = {
    {"13,245", "13245", "13.245"},
    {"1,234", "1234", "1.234"},
    {"-1,234,567", "-1234567", nullptr},
    {"1,234.56", "1234.56", nullptr},
    {"12.5", "12.5", "12.5"},
    {"1.500", "1.5", "1500"},
    {"1.234,56", nullptr, "1234.56"},
    {"12,5", "12.5", "12.5"},
    {"0,125", "0.125", "0.125"},  // thousands never begin with 0
};

// Whether a stored value is the value meant: `decimals` rounds the value meant as the field's
// dialog rounds it (-1: kept as it is).
inline bool IsValueMeant(const std::string& stored, const char* meant, int decimals = -1) {
    large_fix value(meant);
    if (decimals >= 0) value.Round(decimals);
    return (large_fix(stored.c_str()) <=> value) == 0;
}
