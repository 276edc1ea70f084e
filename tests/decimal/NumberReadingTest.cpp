// Numbers as users type and paste them, read with the marks of their locales.
#include <gtest/gtest.h>

#include <string>

#include "SeparatorScope.h"
#include "common/PastedNumbers.h"
#include "decimal/NumberReading.h"

namespace {

using TKind = TNumberReading::TKind;

}  // namespace

// Each locale's marks are its own, read from the locale: a locale whose decimal separator is ","
// need not group with ".".
TEST(NumberMarks, AreReadFromTheLocale) {
    const struct {
        const char* locale;
        char decimal;
        char32_t group;
        int lastGroup, otherGroups;
    } cases[] = {{"fr_FR", ',', U'\u202F', 3, 3}, {"de_CH", '.', U'\u2019', 3, 3},
                 {"pl_PL", ',', U'\u00A0', 3, 3}, {"sv_SE", ',', U'\u00A0', 3, 3},
                 {"en_IN", '.', U',', 3, 2},      {"de_DE", ',', U'.', 3, 3},
                 {"en_US", '.', U',', 3, 3},      {"C", '.', U',', 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const TNumberMarks marks = LocaleNumberMarks(c.locale);
        EXPECT_EQ(marks.Decimal, c.decimal);
        EXPECT_EQ(marks.Group, c.group);
        EXPECT_EQ(marks.LastGroup, c.lastGroup);
        EXPECT_EQ(marks.OtherGroups, c.otherGroups);
    }
}

// A paste is read as meant under its locale (the locale's own group mark, "." or "," before
// three digits included, is thousands, as a spreadsheet of the locale reads them), or has two
// meanings the locale does not settle, or names what was not understood.
TEST(ReadNumber, ReadsEachLocalesGroupingAndRefusesTheOtherMarks) {
    for (const TLocalePaste& paste : kLocalePastes) {
        SCOPED_TRACE(std::string(paste.locale) + " \"" + paste.pasted + "\"");
        const SeparatorScope locale(paste.locale);
        const TNumberReading reading = ReadNumber(paste.pasted);
        if (paste.meant != nullptr) {
            EXPECT_TRUE(reading.Kind == TKind::Number ||
                        (reading.Kind == TKind::TwoMeanings && reading.OwnGroupMark));
            EXPECT_TRUE(IsValueMeant(reading.Text, paste.meant)) << reading.Text;
        } else if (paste.thousands != nullptr) {
            EXPECT_EQ(reading.Kind, TKind::TwoMeanings);
            EXPECT_FALSE(reading.OwnGroupMark);
            EXPECT_EQ(reading.Text, paste.thousands);
            EXPECT_EQ(reading.Decimals, paste.decimals);
        } else {
            EXPECT_EQ(reading.Kind, TKind::NoNumber);
            EXPECT_EQ(reading.Mark, paste.mark);
        }
    }
}

// Blanks around a number go and a sign stands in front only; a single separator keeps the
// character it was typed with, and only the locale's group marks are taken out.
TEST(ReadNumber, KeepsWhatItDoesNotUngroup) {
    const SeparatorScope locale("fr_FR");
    const struct {
        const char* text;
        TKind kind;
        const char* read;  // Text, or the mark not understood
    } cases[] = {{" \t1\u00A0234,5\n", TKind::Number, "1234,5"},
                 {"12.5", TKind::Number, "12.5"},
                 {",5", TKind::Number, ",5"},
                 {"12,", TKind::Number, "12,"},
                 {"0.125", TKind::Number, "0.125"},
                 {"1234.567", TKind::Number, "1234.567"},
                 {"", TKind::NoNumber, ""},
                 {"-", TKind::NoNumber, ""},
                 {",", TKind::NoNumber, ""},
                 {"1-2", TKind::NoNumber, "-"},
                 {"--1", TKind::NoNumber, "-"},
                 {"+5", TKind::NoNumber, "+"},
                 {"1,2,3", TKind::NoNumber, ","},
                 {"12 34", TKind::NoNumber, " "},
                 {"0 125", TKind::NoNumber, " "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TNumberReading reading = ReadNumber(c.text);
        EXPECT_EQ(reading.Kind, c.kind);
        EXPECT_EQ(c.kind == TKind::Number ? reading.Text : reading.Mark, c.read);
    }
}
