// The user's decimal separator and the text conversions at the widget boundary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Locale.h"
#include "platform/Text.h"

namespace {

// The locale the test run was started under, as the C library would pick it.
std::string RunLocale() {
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

}  // namespace

TEST(DecimalSeparator, FollowsTheSystemLocale) {
    const bool german = RunLocale().rfind("de_", 0) == 0;
    EXPECT_EQ(DecimalSeparator(), german ? ',' : '.');
    EXPECT_EQ(NumberMarks().Group, german ? U'.' : U',');
}

TEST(DecimalSeparator, OverrideHoldsUntilChangedAgain) {
    const TNumberMarks original = NumberMarks();
    SetDecimalSeparator(',');
    EXPECT_EQ(DecimalSeparator(), ',');
    EXPECT_EQ(NumberMarks().Group, U'.');
    SetDecimalSeparator('.');
    EXPECT_EQ(DecimalSeparator(), '.');
    EXPECT_EQ(NumberMarks().Group, U',');
    SetNumberMarks(original);
}

// The forms people paste for a locale's group mark are that mark: the three spaces where it
// groups with one, the apostrophe where it groups with U+2019; in every locale the Arabic
// thousands separator, which means nothing else; no other.
TEST(IsGroupMark, TakesThePastedFormsOfTheLocalesMark) {
    const TNumberMarks original = NumberMarks();
    const struct {
        const char* locale;
        std::u32string marks;
    } cases[] = {{"fr_FR", U" \u00A0\u202F\u066C"},
                 {"sv_SE", U" \u00A0\u202F\u066C"},
                 {"de_CH", U"\u2019'\u066C"},
                 {"de_DE", U".\u066C"},
                 {"en_IN", U",\u066C"},
                 {"fa_IR", U"\u066C"},
                 {"C", U",\u066C"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        SetNumberMarks(LocaleNumberMarks(c.locale));
        for (const char32_t mark : std::u32string(U" \u00A0\u202F\u2019'.,\u2009_\u066C\u066B"))
            EXPECT_EQ(IsGroupMark(mark), c.marks.find(mark) != std::u32string::npos)
                << static_cast<int>(mark);
    }
    SetNumberMarks(original);
}

// The Arabic (U+0660...) and the Persian (U+06F0...) digits are the digits in every locale, the
// Arabic decimal mark is the locale's decimal separator; the locale's own digits stay digits and
// every other character stays as it is.
TEST(WesternNumberChar, ReadsTheArabicAndPersianDigitsInEveryLocale) {
    const TNumberMarks original = NumberMarks();
    const struct {
        const char* locale;
        char32_t decimal;
    } cases[] = {{"C", U'.'}, {"de_DE", U','}, {"fa_IR", U'.'}, {"ar_EG", U'.'}, {"ccp", U'.'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const TNumberMarks marks = LocaleNumberMarks(c.locale);
        SetNumberMarks(marks);
        for (int digit = 0; digit < 10; ++digit) {
            const char32_t ascii = U'0' + static_cast<char32_t>(digit);
            for (const char32_t zero : {U'0', U'\u0660', U'\u06F0', marks.Zero}) {
                EXPECT_EQ(WesternNumberChar(zero + static_cast<char32_t>(digit)), ascii);
                EXPECT_EQ(DigitValue(zero + static_cast<char32_t>(digit), marks.Zero), digit);
            }
        }
        EXPECT_EQ(WesternNumberChar(U'\u066B'), c.decimal);
        for (const char32_t other : {U'.', U',', U'\u066C', U'\u0967', U'\uFF11', U'a'})
            EXPECT_EQ(WesternNumberChar(other), other) << static_cast<int>(other);
        EXPECT_EQ(DigitValue(U'\u0967'), -1);
    }
    SetNumberMarks(original);
}

TEST(UserDefaultLangID, FollowsTheSystemLocaleAndCanBeReplaced) {
    const int original = GetUserDefaultLangID();
    // The C locale names no language: it counts as English (United States).
    EXPECT_EQ(original, RunLocale().rfind("de_", 0) == 0 ? 0x0407 : 0x0409);
    SetUserDefaultLangID(0x0419);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0419);
    SetUserDefaultLangID(original);
}

TEST(TextConversion, KeepsNonAsciiLettersBothWays) {
    const std::string text = "Kasse \"Küche\" – Ёлка";
    EXPECT_EQ(ToStdString(ToQString(text)), text);
    EXPECT_EQ(ToQString(text).size(), 20);
}
