// Numbers as users type and paste them, read with the marks of their locales.
#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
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

// A number as the locale itself writes it (QLocale::toString) reads as that number: the signs
// with their direction marks (U+200E "-" in Hebrew, U+200E U+2212 in Persian, U+061C "-" in
// Arabic, U+2212 in Swedish), the locale's own digits and decimal mark (Persian, Arabic,
// Pashto), the first group of four that Polish and Spanish write for seven digits ("1234 567,5"),
// and Indian grouping. Each was refused.
TEST(ReadNumber, ReadsEveryNumberAsTheLocaleWritesIt) {
    const double values[] = {-1234.5, 1234567.5, -1234567890.25, 12345.75, -0.5, 7};
    for (const char* name : {"he_IL", "fa_IR", "ar_EG", "ps_AF", "pl_PL", "es_ES", "de_CH", "hi_IN",
                             "en_IN", "fr_FR", "sv_SE", "de_DE", "en_US"}) {
        const SeparatorScope scope(name);
        const QLocale locale{QString::fromLatin1(name)};
        for (const double value : values) {
            const QString written = locale.toString(value, 'f', 2);
            SCOPED_TRACE(std::string(name) + " \"" + written.toStdString() + "\"");
            const TNumberReading reading = ReadNumber(written.toStdString());
            EXPECT_EQ(reading.Kind, TKind::Number) << reading.Mark;
            EXPECT_TRUE(
                IsValueMeant(reading.Text, QString::number(value, 'f', 2).toLatin1().constData()))
                << reading.Text;
        }
    }
}

// A character that shows as nothing is named as it stands in the text, never dropped: a
// direction mark of another locale's sign, U+FEFF, a zero-width space, a combining mark. A
// group mark where no group ends is told apart from a character not understood.
TEST(ReadNumber, NamesWhatShowsAsNothingAndAGroupMarkOutOfPlace) {
    const struct {
        const char* locale;
        const char* text;
        const char* mark;
        bool outOfPlace;
    } cases[] = {{"en_US", "12\u200E34", "\u200E", false},
                 {"he_IL", "-1,234\u061C.5", "\u061C", false},
                 {"pl_PL", "1\uFEFF234", "\uFEFF", false},
                 {"pl_PL", "12\u200B345", "\u200B", false},
                 {"de_DE", "12\u0301,5", "\u0301", false},
                 {"fa_IR", "\u06F1\u066C\u06F2\u06F3", "\u066C", true},
                 {"pl_PL", "12345\u00A0678", "\u00A0", true},
                 {"es_ES", "12345.678,5", ".", true},
                 {"pl_PL", "012 345,6", " ", true},
                 {"en_IN", "1,23,45", ",", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " \"" + c.text + "\"");
        const SeparatorScope locale(c.locale);
        const TNumberReading reading = ReadNumber(c.text);
        EXPECT_EQ(reading.Kind, TKind::NoNumber);
        EXPECT_EQ(reading.Mark, c.mark);
        EXPECT_EQ(reading.GroupOutOfPlace, c.outOfPlace);
    }
}

// What has one reading reads so in every locale, by one rule: where "." and "," both stand, the
// last is the point ("1,234.50" on a Persian bank statement was refused, and so was "1.234,56"
// in English), a separator that stands several times only groups ("12,500,000"), and direction
// marks around the number and beside its sign change nothing. One "." or "," before exactly
// three digits that is not the locale's decimal separator keeps its two meanings: the locale's
// own group mark ("1.500" in German) or not ("12,500" in Persian).
TEST(ReadNumber, ReadsWhatHasOneReadingByOneRuleInEveryLocale) {
    const struct {
        const char* text;
        const char* meant;  // null: two meanings
    } cases[] = {{"1,234.50", "1234.5"},
                 {"1.234,50", "1234.5"},
                 {"12,500,000", "12500000"},
                 {"12.500.000", "12500000"},
                 {"-1,234,567.25", "-1234567.25"},
                 {"\u200F1,234.50\u200F", "1234.5"},
                 {"\u202B-\u200F12,500,000\u202C", "-12500000"},
                 {"1,234.50\u200E", "1234.5"}};
    for (const char* name : {"fa_IR", "ar_EG", "he_IL", "en_US", "en_IN", "de_DE", "de_CH", "fr_FR",
                             "pl_PL", "es_ES", "sv_SE"}) {
        const SeparatorScope locale(name);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + " \"" + c.text + "\"");
            const TNumberReading reading = ReadNumber(c.text);
            EXPECT_EQ(reading.Kind, TKind::Number) << reading.Mark;
            EXPECT_TRUE(IsValueMeant(reading.Text, c.meant)) << reading.Text;
        }
        // A single mark before three digits: thousands or decimals, unless it is the locale's
        // decimal separator.
        for (const char* single : {"1.500", "1,500"}) {
            SCOPED_TRACE(std::string(name) + " \"" + single + "\"");
            const TNumberReading reading = ReadNumber(single);
            if (single[1] == DecimalSeparator()) {
                EXPECT_EQ(reading.Kind, TKind::Number);
                EXPECT_TRUE(IsValueMeant(reading.Text, "1.5")) << reading.Text;
                continue;
            }
            EXPECT_EQ(reading.Kind, TKind::TwoMeanings);
            EXPECT_EQ(reading.Text, "1500");
            EXPECT_EQ(reading.OwnGroupMark, IsGroupMark(static_cast<char32_t>(single[1])));
        }
    }
}
