// A number as a user types or pastes it, read with the marks of the user's locale.
#pragma once

#include <string>
#include <string_view>

// What a number text means under the user's locale (NumberMarks, platform/Locale.h).
struct TNumberReading {
    enum class TKind {
        // One meaning: Text.
        Number,
        // A single "." or "," before exactly three digits that is either a group mark or a
        // decimal separator: Text is the thousands, Decimals the decimals.
        TwoMeanings,
        // No number: Mark names what was not understood.
        NoNumber,
    };
    TKind Kind = TKind::NoNumber;
    // Number: the number without its group marks ("-1234,5"), its decimal separator as it
    // stood; TwoMeanings: the thousands ("1500").
    std::string Text = {};
    // TwoMeanings: the decimals, with the locale's decimal separator ("1,500" in French).
    std::string Decimals = {};
    // TwoMeanings: the mark is the locale's own group mark ("1,500" in English, "1.500" in
    // German), so that a spreadsheet of the locale reads thousands; otherwise it is not the
    // locale's group mark ("1.500" in French) and is read by no one as thousands.
    bool OwnGroupMark = false;
    // NoNumber: the first character (UTF-8) that stands where a number has none: a letter, a
    // sign inside, a mark that is no group mark of the locale, a group mark where no group
    // ends, a separator after the decimals began. Empty where the text as a whole is no number
    // ("", "-", ",").
    std::string Mark = {};
    // NoNumber: Mark is a group mark of the locale standing where no group ends ("1 23" in
    // French, "1,23,45" in Indian English, "012 345").
    bool GroupOutOfPlace = false;
};

// Reads a number text as a user types or pastes it: blanks, tabs, line breaks and direction marks
// (IsDirectionMark) around it go, an optional "-" or U+2212 stands in front, or the locale's own
// sign (U+200E "-" in Hebrew, U+061C "-" in Arabic), direction marks beside it going too; the
// digits may be the locale's own (Persian "۱۲۳") or, in every locale, the Arabic and the Persian
// ones (DigitValue, platform/Locale.h), the digits of its whole part may be grouped with the
// locale's group mark (IsGroupMark: "1 234,56" in French with U+202F, U+00A0 or a blank, "1'234.56"
// in Swiss German, "1,23,456.78" in Indian English, "1234 567,5" in Polish, which writes no single
// digit in front; groups of three are read in every locale that groups at all; the Arabic thousands
// separator U+066C in every locale), and its decimals stand after the locale's decimal separator
// (or the Arabic decimal mark U+066B, in every locale, which stands once and after every group
// mark). Every locale reads by one rule what has one reading: where "." and "," both stand, the
// last one, standing once, is the point and the other groups ("1,234.50" in Persian, "1.234,56" in
// English), and a separator that stands several times only groups ("12,500,000"); groups of one
// kind only (the locale's group marks, or one separator). One "." or "," that is not the locale's
// decimal separator is read as the decimal one, as the separator keys have always put it ("12.5" in
// German), except before exactly three digits that could be thousands: then it has two meanings
// ("1.500" in French, "1,234" in English, "12,500" in Persian). Every other text is no number, and
// the reading names what was not understood.
TNumberReading ReadNumber(std::string_view text);

// Whether a paste of that reading is taken as a number, as a spreadsheet of the user's locale
// takes it: one of one meaning, or thousands grouped with the locale's own group mark ("1,500"
// pasted in English, "1.500" in German); the number is the reading's Text. Two meanings that
// the locale does not settle ("1.500" in French) and no number are refused.
bool IsPastedNumber(const TNumberReading& reading);

// Whether the character is a mark that orders text from left to right or from right to left and
// shows as nothing: U+200E, U+200F, U+061C, the embeddings and overrides U+202A to U+202E, the
// isolates U+2066 to U+2069.
bool IsDirectionMark(char32_t c);
