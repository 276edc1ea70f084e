// Numbers as a household pastes them from a spreadsheet, a bank's file or a mail, with what each
// means: where the decimal separator is "." (as in the United States) and where it is "," (as
// in Germany), and in locales that group their digits with other marks. A spreadsheet of that
// locale reads them so. For the tests of the value fields and the counts.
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

// A paste under a locale that groups its digits with its own mark (as QLocale names the locale):
// read as meant, refused with both of its readings, or refused naming what was not understood.
struct TLocalePaste {
    const char* locale;
    const char* pasted;  // UTF-8
    // The value meant, written with "."; null: refused.
    const char* meant;
    // Refused with two readings: the thousands and the decimals as the refusal shows them.
    const char* thousands = nullptr;
    const char* decimals = nullptr;
    // Refused for a character not understood: that character.
    const char* mark = nullptr;
};

// Each locale's own grouping, the forms pasted for its mark, and the marks it does not group with.
inline constexpr TLocalePaste kLocalePastes[] = {
    // French groups with U+202F; banks and programs write U+00A0 or a blank.
    {"fr_FR", "1\u202F234,56", "1234.56"},
    {"fr_FR", "1\u00A0234,56", "1234.56"},
    {"fr_FR", "-1 234,56", "-1234.56"},
    {"fr_FR", "12 345,6", "12345.6"},
    {"fr_FR", "1 234 567", "1234567"},
    {"fr_FR", "1 000", "1000"},
    {"fr_FR", "1,500", "1.5"},
    {"fr_FR", "12.5", "12.5"},
    {"fr_FR", "1.500", nullptr, "1500", "1,500"},
    {"fr_FR", "1.000", nullptr, "1000", "1,000"},
    {"fr_FR", "1 234.567", nullptr, "1234567", "1234,567"},
    {"fr_FR", "1.234,56", nullptr, nullptr, nullptr, "."},
    {"fr_FR", "1 23", nullptr, nullptr, nullptr, " "},
    {"fr_FR", "1 234 €", nullptr, nullptr, nullptr, "\u20AC"},
    // Swiss German groups with U+2019, and people type the apostrophe.
    {"de_CH", "1\u2019234.56", "1234.56"},
    {"de_CH", "1'234'567", "1234567"},
    {"de_CH", "12,5", "12.5"},
    {"de_CH", "1,234", nullptr, "1234", "1.234"},
    {"de_CH", "1 234", nullptr, nullptr, nullptr, " "},
    // Polish and Swedish group with U+00A0.
    {"pl_PL", "1\u00A0234,56", "1234.56"},
    {"pl_PL", "1\u202F234", "1234"},
    {"pl_PL", "1,234", "1.234"},
    {"pl_PL", "1.234", nullptr, "1234", "1,234"},
    {"sv_SE", "12 345,67", "12345.67"},
    {"sv_SE", "-1\u00A0000", "-1000"},
    {"sv_SE", "1.000,5", nullptr, nullptr, nullptr, "."},
    // Indian grouping: three digits, then twos.
    {"en_IN", "1,23,456.78", "123456.78"},
    {"en_IN", "12,34,567", "1234567"},
    {"en_IN", "1,234,567", "1234567"},
    {"en_IN", "1,234", "1234"},
    {"en_IN", "1,23,45", nullptr, nullptr, nullptr, ","},
    {"en_IN", "1 234", nullptr, nullptr, nullptr, " "},
    // German and English group with the other one of "." and ",".
    {"de_DE", "1.234,56", "1234.56"},
    {"de_DE", "1.500", "1500"},
    {"de_DE", "13,245", "13.245"},
    {"de_DE", "1 234", nullptr, nullptr, nullptr, " "},
    {"de_DE", "1,234.56", nullptr, nullptr, nullptr, ","},
    {"en_US", "1,234.56", "1234.56"},
    {"en_US", "1,000", "1000"},
    {"en_US", "1.500", "1.5"},
    {"en_US", "1\u00A0234", nullptr, nullptr, nullptr, "\u00A0"},
    {"en_US", "1.234,56", nullptr, nullptr, nullptr, "."},
};

// The message that refuses the paste: its two readings, or `message` (the field's own) and the
// character not understood, a space named by its code point.
inline std::string ExpectedRefusal(const TLocalePaste& paste, const std::string& message) {
    const std::string pasted = paste.pasted;
    if (paste.thousands != nullptr)
        return "\"" + pasted + "\" can be read as " + paste.thousands + " or as " +
               paste.decimals + ": type the one you mean.";
    const std::string mark = paste.mark;
    const std::string named = mark == " "             ? "the space U+0020"
                              : mark == "\u00A0"      ? "the space U+00A0"
                              : mark == "\u202F"      ? "the space U+202F"
                                                      : "\"" + mark + "\"";
    return message + "\nIn \"" + pasted + "\", " + named + " is not understood.";
}

// Whether a stored value is the value meant: `decimals` rounds the value meant as the field's
// dialog rounds it (-1: kept as it is).
inline bool IsValueMeant(const std::string& stored, const char* meant, int decimals = -1) {
    large_fix value(meant);
    if (decimals >= 0) value.Round(decimals);
    return (large_fix(stored.c_str()) <=> value) == 0;
}
