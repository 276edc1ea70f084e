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
// groups with one, the apostrophe where it groups with U+2019; no other.
TEST(IsGroupMark, TakesThePastedFormsOfTheLocalesMark) {
    const TNumberMarks original = NumberMarks();
    const struct {
        const char* locale;
        std::u32string marks;
    } cases[] = {{"fr_FR", U" \u00A0\u202F"}, {"sv_SE", U" \u00A0\u202F"},
                 {"de_CH", U"\u2019'"},        {"de_DE", U"."},
                 {"en_IN", U","}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        SetNumberMarks(LocaleNumberMarks(c.locale));
        for (const char32_t mark : std::u32string(U" \u00A0\u202F\u2019'.,\u2009_"))
            EXPECT_EQ(IsGroupMark(mark), c.marks.find(mark) != std::u32string::npos)
                << static_cast<int>(mark);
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
