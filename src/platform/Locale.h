// The user's regional settings: how numbers are written (decimal separator, group mark and
// group sizes) and the language, read once from the system locale, overridable for tests.
#pragma once

#include <string>
#include <string_view>

// How the user's locale writes a number's marks.
struct TNumberMarks {
    // The character between the whole part and the decimals of 1.1 ("." or ",").
    char Decimal = '.';
    // The mark that groups the digits of the whole part: "," in English, "." in German, U+202F
    // (narrow no-break space) in French, U+00A0 in Polish and Swedish, U+2019 in Swiss German.
    char32_t Group = U',';
    // The digits of the group before the decimals, and of each group before that one
    // (3 and 3 mostly; 3 and 2 in Indian grouping, 1,23,45,678).
    int LastGroup = 3;
    int OtherGroups = 3;
    // The digits of the first group where the locale writes more there than in the others: 4 in
    // Polish and Spanish, which leave no single digit in front ("1234 567 890"); 0 elsewhere.
    int LongFirstGroup = 0;
    // The locale's own zero, its digits following it (U+06F0 in Persian, U+0660 in Arabic), and
    // its own decimal mark where that is neither "." nor "," (U+066B in Persian and Arabic; 0
    // elsewhere): read as "0" to "9" and as Decimal.
    char32_t Zero = U'0';
    char32_t OwnDecimal = 0;
    // The sign of a negative number as the locale writes it, with its direction marks:
    // U+200E "-" in Hebrew, U+200E U+2212 in Persian, U+061C "-" in Arabic, U+2212 in Swedish.
    std::u32string Minus = U"-";
};

// The marks of the user's locale. Every number text the program writes or reads uses them.
const TNumberMarks& NumberMarks();
// Replaces the marks for the rest of the run (tests use it to try other locales).
void SetNumberMarks(const TNumberMarks& marks);
// The marks of the locale named as QLocale names it ("fr_FR", "en_IN"). A decimal separator
// that is neither "." nor "," (U+066B in Persian and Arabic, which the program reads but does
// not write) counts as ".", and a group mark that could be taken for another part of a number
// as the other one of "." and ",".
TNumberMarks LocaleNumberMarks(std::string_view name);

// The decimal separator of the marks.
char DecimalSeparator();
// Replaces the marks with those of a locale whose decimal separator is `separator` and whose
// digits are grouped in threes with the other one of "," and "." (tests use it to try both).
void SetDecimalSeparator(char separator);

// The marks of the Arabic script's numbers, which have one reading wherever they stand: its
// decimal mark and its thousands separator.
inline constexpr char32_t kArabicDecimalMark = U'\u066B';
inline constexpr char32_t kArabicGroupMark = U'\u066C';

// The value (0 to 9) of a digit that reads as one in every locale: an ASCII digit, an
// Arabic-Indic one (U+0660 to U+0669, Arabic) or an Extended Arabic-Indic one (U+06F0 to U+06F9,
// Persian and Urdu), which look alike and come into one locale's texts from the other's pages,
// or one of the ten digits from `zero` on (a locale's own, such as the Chakma ones); -1 for any
// other character.
int DigitValue(char32_t c, char32_t zero = U'0');

// The character as the program's number texts write it: a digit of DigitValue (the locale's own
// zero, NumberMarks().Zero, and its digits included) as "0" to "9", the Arabic decimal mark
// (U+066B) and the locale's own decimal mark as the decimal separator; any other character as
// it is.
char32_t WesternNumberChar(char32_t c);

// Whether the character is the locale's group mark or a form that people paste for it: where
// the locale groups with a space (U+0020, U+00A0 or U+202F), each of those three; where it
// groups with U+2019, the apostrophe "'" too; in every locale the Arabic thousands separator
// (U+066C), which nothing else means.
bool IsGroupMark(char32_t c);

// The user's language as a Windows language identifier (primary language in the low ten bits,
// sublanguage above: 0x0409 English (United States), 0x0419 Russian, 0x0407 German), the form in
// which the charset configuration names languages. Taken from the system locale's language and
// territory; the C locale and languages without an identifier count as 0x0409.
int GetUserDefaultLangID();

// Replaces the language for the rest of the run (tests use it).
void SetUserDefaultLangID(int langId);
