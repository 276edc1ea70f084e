// Numbers as a household pastes them from a spreadsheet, a bank's file or a mail, with what each
// means: where the decimal separator is "." (as in the United States) and where it is "," (as
// in Germany), and in locales that group their digits with other marks. A spreadsheet of that
// locale reads them so. For the tests of the value fields and the counts.
#pragma once

#include <string>
#include <string_view>
#include <utility>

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
    // A separator that stands several times only groups; where "." and "," both stand, the last
    // is the point: each has one reading in every locale.
    {"-1,234,567", "-1234567", "-1234567"},
    {"1,234.56", "1234.56", "1234.56"},
    {"12.5", "12.5", "12.5"},
    {"1.500", "1.5", "1500"},
    {"1.234,56", "1234.56", "1234.56"},
    {"1,234.5,6", nullptr, nullptr},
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
    // The character is a group mark of the locale standing where no group ends.
    bool outOfPlace = false;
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
    {"fr_FR", "1.234,56", "1234.56"},
    {"fr_FR", "1.234.567", "1234567"},
    {"fr_FR", "1 234.567,5", nullptr, nullptr, nullptr, "."},
    {"fr_FR", "1 23", nullptr, nullptr, nullptr, " ", true},
    {"fr_FR", "1 234 €", nullptr, nullptr, nullptr, "\u20AC"},
    // Swiss German groups with U+2019, and people type the apostrophe.
    {"de_CH", "1\u2019234.56", "1234.56"},
    {"de_CH", "1'234'567", "1234567"},
    {"de_CH", "12,5", "12.5"},
    {"de_CH", "1,234", nullptr, "1234", "1.234"},
    {"de_CH", "1 234", nullptr, nullptr, nullptr, " "},
    // Polish and Swedish group with U+00A0; Polish and Spanish write no single digit in front
    // ("1234 567"), and Swedish writes its negatives with U+2212.
    {"pl_PL", "1\u00A0234,56", "1234.56"},
    {"pl_PL", "1\u202F234", "1234"},
    {"pl_PL", "1,234", "1.234"},
    {"pl_PL", "1.234", nullptr, "1234", "1,234"},
    {"pl_PL", "1234\u00A0567,5", "1234567.5"},
    {"pl_PL", "1 234 567,5", "1234567.5"},
    {"pl_PL", "12345 678", nullptr, nullptr, nullptr, " ", true},
    {"pl_PL", "1\uFEFF234", nullptr, nullptr, nullptr, "\uFEFF"},
    {"es_ES", "1234.567,5", "1234567.5"},
    {"es_ES", "-1234.567.890", "-1234567890"},
    {"sv_SE", "\u22121\u00A0234,5", "-1234.5"},
    {"sv_SE", "12 345,67", "12345.67"},
    {"sv_SE", "-1\u00A0000", "-1000"},
    {"sv_SE", "1.000,5", "1000.5"},
    {"sv_SE", "1.000.5", nullptr, nullptr, nullptr, ".", true},
    // Indian grouping: three digits, then twos.
    {"en_IN", "1,23,456.78", "123456.78"},
    {"en_IN", "12,34,567", "1234567"},
    {"en_IN", "1,234,567", "1234567"},
    {"en_IN", "1,234", "1234"},
    {"en_IN", "1,23,45", nullptr, nullptr, nullptr, ",", true},
    {"en_IN", "1 234", nullptr, nullptr, nullptr, " "},
    // German and English group with the other one of "." and ","; where both stand, the last is
    // the point, and a separator that stands several times groups, in either.
    {"de_DE", "1.234,56", "1234.56"},
    {"de_DE", "1.500", "1500"},
    {"de_DE", "13,245", "13.245"},
    {"de_DE", "1 234", nullptr, nullptr, nullptr, " "},
    {"de_DE", "1,234.56", "1234.56"},
    {"de_DE", "12,500,000", "12500000"},
    {"de_DE", "1,234,5", nullptr, nullptr, nullptr, ",", true},
    {"de_DE", "\u22121.234,5", "-1234.5"},
    {"en_US", "1,234.56", "1234.56"},
    {"en_US", "1,000", "1000"},
    {"en_US", "1.500", "1.5"},
    {"en_US", "1\u00A0234", nullptr, nullptr, nullptr, "\u00A0"},
    {"en_US", "1.234,56", "1234.56"},
    {"en_US", "1.234.567", "1234567"},
    {"en_US", "1.234,567.8", nullptr, nullptr, nullptr, "."},
    {"en_US", "\u22121,234.5", "-1234.5"},
    // Hebrew, Persian and Arabic write a direction mark before the sign, Persian and Arabic
    // their own digits and marks.
    {"he_IL", "\u200E-1,234.5", "-1234.5"},
    {"fa_IR", "\u200E\u2212\u06F1\u066C\u06F2\u06F3\u06F4\u066B\u06F5", "-1234.5"},
    {"ar_EG", "\u061C-\u0661\u066C\u0662\u0663\u0664\u066B\u0665", "-1234.5"},
    {"fa_IR", "\u06F1\u06F2\u06F3\u06F4", "1234"},
    {"fa_IR", "\u06F1\u066C\u06F2\u06F3", nullptr, nullptr, nullptr, "\u066C", true},
    // A number copied from a page written from right to left brings direction marks around it
    // and beside its sign, in any locale: they change no value. Inside the digits one is
    // named by its code point.
    {"he_IL", "\u200F1,234.50\u200F", "1234.5"},
    {"he_IL", "\u200F-\u200F1,234.5", "-1234.5"},
    {"fa_IR", "\u202B\u06F1\u066C\u06F2\u06F3\u06F4\u202C", "1234"},
    {"en_US", "1,234.50\u200E", "1234.5"},
    {"en_US", "\u200E-1,234.5", "-1234.5"},
    {"en_US", "\u061C-1234", "-1234"},
    {"de_DE", "\u202B-\u200F12,5\u202C", "-12.5"},
    {"he_IL", "1,2\u200F34", nullptr, nullptr, nullptr, "\u200F"},
    {"en_US", "-1\u200E234", nullptr, nullptr, nullptr, "\u200E"},
    // Persian and Arabic bank statements write "," to group and "." for the point: one reading
    // where both stand or "," several times, two where "," stands once before three digits.
    {"fa_IR", "1,234.50", "1234.5"},
    {"fa_IR", "12,500,000", "12500000"},
    {"fa_IR", "12,500", nullptr, "12500", "12.500"},
    {"ar_EG", "1,234.50", "1234.5"},
    {"ar_EG", "\u200F12,500,000\u200F", "12500000"},
    {"ar_EG", "1,23.5", nullptr, nullptr, nullptr, ",", true},
    // The Arabic and the Persian digits, which look alike, read in every locale (an Iranian
    // statement writes Arabic ones, an Egyptian page may write Persian ones), and so do the
    // Arabic decimal mark and thousands separator, which mean nothing else: the decimal mark
    // stands once, after the group marks.
    {"fa_IR", "\u0661\u0662\u066C\u0665\u0660\u0660", "12500"},
    {"fa_IR", "\u0661\u0662\u066C\u06F5\u06F0\u06F0\u066B\u0665", "12500.5"},
    {"ar_EG", "\u06F1\u06F2\u06F5\u06F0\u06F0", "12500"},
    {"ar_EG", "\u200F\u06F1\u06F2\u066C\u06F5\u06F0\u06F0\u200F", "12500"},
    {"en_US", "\u0661\u0662\u066C\u0665\u0660\u0660\u066B\u0665", "12500.5"},
    {"en_US", "1.234\u066B5", "1234.5"},
    {"de_DE", "\u06F1\u066C\u06F2\u06F3\u06F4\u066B\u06F5", "1234.5"},
    {"de_DE", "\u06F1\u066B\u06F5\u06F0\u06F0", "1.5"},
    {"de_DE", "\u0661\u0662\u066C\u0665\u0660\u0660", "12500"},
    {"fa_IR", "\u0661\u0662\u066B\u0665\u0660\u0660\u066B\u0660\u0660\u0660", nullptr, nullptr,
     nullptr, "\u066B"},
    {"de_DE", "12\u066B5,5", nullptr, nullptr, nullptr, ","},
    {"ar_EG", "\u0661\u066C\u0662\u0663", nullptr, nullptr, nullptr, "\u066C", true},
};

// A part of a refusal quoted as the refusal quotes it: in quotes, isolated from the text around
// it (U+2068 ... U+2069).
inline std::string Quoted(const std::string& part) {
    return "\"\u2068" + part + "\u2069\"";
}

// The message that refuses the paste: its two readings, or `message` (the field's own) and the
// character not understood or standing where no group ends, a space and a mark that shows as
// nothing named by its code point, which also stands for such a mark in the quoted paste.
inline std::string ExpectedRefusal(const TLocalePaste& paste, const std::string& message) {
    std::string pasted = paste.pasted;
    for (const auto& [mark, code] :
         {std::pair{"\u200E", "<U+200E>"}, std::pair{"\u200F", "<U+200F>"},
          std::pair{"\u061C", "<U+061C>"}, std::pair{"\uFEFF", "<U+FEFF>"}})
        for (std::size_t at = pasted.find(mark); at != std::string::npos; at = pasted.find(mark))
            pasted.replace(at, std::string_view(mark).size(), code);
    if (paste.thousands != nullptr)
        return Quoted(pasted) + " can be read as " + paste.thousands + " or as " + paste.decimals +
               ": type the one you mean.";
    const std::string mark = paste.mark;
    const std::string named = mark == " "        ? "the space U+0020"
                              : mark == "\u00A0" ? "the space U+00A0"
                              : mark == "\u202F" ? "the space U+202F"
                              : mark == "\u200E" ? "the character U+200E"
                              : mark == "\u200F" ? "the character U+200F"
                              : mark == "\u061C" ? "the character U+061C"
                              : mark == "\uFEFF" ? "the character U+FEFF"
                                                 : Quoted(mark);
    return message + "\nIn " + Quoted(pasted) + ", " + named +
           (paste.outOfPlace ? " stands where no group of digits ends." : " is not understood.");
}

// Whether a stored value is the value meant: `decimals` rounds the value meant as the field's
// dialog rounds it (-1: kept as it is).
inline bool IsValueMeant(const std::string& stored, const char* meant, int decimals = -1) {
    large_fix value(meant);
    if (decimals >= 0) value.Round(decimals);
    return (large_fix(stored.c_str()) <=> value) == 0;
}
