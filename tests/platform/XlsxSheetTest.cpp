// The workbook's cells read back from its XML: a value given as text becomes a number cell where
// a spreadsheet would make it one, under either decimal separator; rows are written in order.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "common/DateLocaleScope.h"
#include "common/XlsxParts.h"
#include "decimal/SeparatorScope.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "platform/XlsxSheet.h"

namespace {

// "S" in a case's text stands for the user's separator, "O" for the other one: the decimal type
// reads both, as a reading keeps the separator it was typed with. An empty expected number means
// a text cell.
struct ValueCase {
    const char* Text;
    const char* Number;
};
constexpr ValueCase kValueCases[] = {
    {"12", "12"},    {"-3S5", "-3.5"},  {"0S25", "0.25"}, {"S5", "0.5"}, {"007", "7"},
    {"1O5", "1.5"},  {"-O25", "-0.25"}, {"5S", "5"},      {"1S2O3", ""}, {"1S2S3", ""},
    {"-", ""},       {"", ""},          {"S", ""},        {" 12", ""},   {"12 kWh", ""},
    {"[error]", ""}, {"+4", ""},        {"1e3", ""},
};

std::string WithSeparators(std::string text, char separator) {
    const char other = separator == ',' ? '.' : ',';
    for (char& c : text)
        if (c == 'S')
            c = separator;
        else if (c == 'O')
            c = other;
    return text;
}

TEST(XlsxSheet, ATextThatTheDecimalTypeReadsBecomesANumberCell) {
    for (const char separator : {'.', ','}) {
        SCOPED_TRACE(std::string("separator ") + separator);
        const SeparatorScope scope(separator);
        QTemporaryDir folder;
        const std::string path = ToStdString(folder.path()) + "/values.xlsx";
        TXlsxSheet book(path);
        TXlsxCellFormat general, text;
        text.Text = true;
        int row = 0;
        for (const ValueCase& c : kValueCases) {
            ++row;
            const std::string value = WithSeparators(c.Text, separator);
            book.WriteValue(row, 1, value, general);
            book.WriteValue(row, 2, value, text);
        }
        ASSERT_TRUE(book.Close());
        const std::string sheet = XlsxPart(path, "xl/worksheets/sheet1.xml");
        const std::multiset<std::string> texts = XlsxTexts(sheet);
        row = 0;
        for (const ValueCase& c : kValueCases) {
            ++row;
            const std::string value = WithSeparators(c.Text, separator);
            SCOPED_TRACE("'" + value + "'");
            const std::string general = XlsxCell(sheet, "A" + std::to_string(row));
            const std::string asText = XlsxCell(sheet, "B" + std::to_string(row));
            if (value.empty()) {  // a blank cell
                EXPECT_TRUE(general.ends_with("/>")) << general;
                EXPECT_TRUE(asText.ends_with("/>")) << asText;
                continue;
            }
            if (*c.Number != '\0') {
                EXPECT_FALSE(XlsxIsText(general)) << general;
                EXPECT_NE(general.find(std::string("<v>") + c.Number + "</v>"), std::string::npos)
                    << general;
            } else {
                EXPECT_TRUE(XlsxIsText(general)) << general;
            }
            // The text format keeps every text as typed.
            EXPECT_TRUE(XlsxIsText(asText)) << asText;
            EXPECT_EQ(texts.count(value), *c.Number != '\0' ? 1u : 2u);
        }
    }
}

// The sheet is written row by row: the cells of a row may come in any order, a row after the
// last one written opens a new one, and a cell of an earlier row is refused before anything is
// lost; texts keep their blanks and the characters XML escapes.
TEST(XlsxSheet, RowsAreWrittenInOrderAndAnEarlierRowIsRefused) {
    QTemporaryDir folder;
    const std::string path = ToStdString(folder.path()) + "/rows.xlsx";
    TXlsxSheet book(path);
    const TXlsxCellFormat plain;
    book.WriteText(1, 1, "first", plain);
    book.WriteText(3, 2, " <b> & c ", plain);
    book.WriteNumber(3, 1, 7, plain);
    book.WriteNumber(3, 3, 8, plain);
    EXPECT_THROW(book.WriteText(2, 1, "late", plain), std::logic_error);
    EXPECT_THROW(book.WriteNumber(1, 2, 9, plain), std::logic_error);
    book.WriteText(1048576, 1, "last", plain);
    ASSERT_TRUE(book.Close());
    const std::string sheet = XlsxPart(path, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(XlsxTexts(sheet),
              (std::multiset<std::string>{"first", " &lt;b&gt; &amp; c ", "last"}));
    EXPECT_EQ(XlsxNumbers(sheet), (std::multiset<std::string>{"7", "8"}));
    EXPECT_NE(XlsxCell(sheet, "B3").find("xml:space=\"preserve\""), std::string::npos);
    EXPECT_NE(sheet.find("<row r=\"3\"><c r=\"A3\""), std::string::npos);
    EXPECT_NE(XlsxCell(sheet, "A1048576").find("last"), std::string::npos);
    EXPECT_EQ(sheet.find("late"), std::string::npos);
}

// A cell the sheet cannot hold (a row past its last, a text past a cell's 32,767 characters)
// fails the workbook whole: Close says so and leaves no file, instead of a sheet without it.
TEST(XlsxSheet, ACellTheSheetCannotHoldFailsTheWorkbook) {
    const TXlsxCellFormat plain;
    const struct {
        const char* name;
        std::function<void(TXlsxSheet&)> write;
    } cases[] = {
        {"row past the last", [&](TXlsxSheet& book) { book.WriteText(1048577, 1, "x", plain); }},
        {"number past the last", [&](TXlsxSheet& book) { book.WriteNumber(1048577, 1, 1, plain); }},
        {"text too long", [&](TXlsxSheet& book) { book.WriteText(2, 1, std::string(32768, 'a'), plain); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const std::string path = ToStdString(folder.path()) + "/over.xlsx";
        TXlsxSheet book(path);
        book.WriteText(1, 1, "first", plain);
        c.write(book);
        EXPECT_FALSE(book.Close());
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// A sheet shows its day numbers as Gregorian dates in the format given: a Persian user's sheet
// names the month, so that its dates are not taken for the solar ones the program shows, and no
// format keeps the direction marks of the locale's own.
TEST(XlsxSheet, TheDateFormatShowsTheSheetsCalendar) {
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE", "dd.mm.yyyy"}, {"en_US", "m/d/yyyy"},   {"ar_EG", "d/m/yyyy"},
        {"fa_IR", "yyyy/mmm/d"}, {"th_TH", "d/mmm/yyyy"}, {"he_IL", "d.m.yyyy"}};
    for (const auto& [locale, format] : cases) {
        DateLocaleScope scope(locale);
        EXPECT_EQ(XlsxDateFormat(), format) << locale;
    }
}

}  // namespace
