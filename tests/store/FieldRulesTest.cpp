// The one table of field rules: it names every column of a branch's tables with the kind of
// column it is, and each kind takes what the program writes into such a field and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "common/TestFolders.h"
#include "platform/Table.h"
#include "schema/SchemaNames.h"
#include "store/FieldRules.h"

namespace {

// The kind of column a rule's values are stored in.
TFieldKind ColumnKind(TRuleKind kind) {
    switch (kind) {
        case TRuleKind::Whole:
        case TRuleKind::WholeOf:
            return TFieldKind::Integer;
        case TRuleKind::Day:
            return TFieldKind::Date;
        default:
            return TFieldKind::Text;
    }
}

// Every column of the tables a branch carries has its rule, of its column's kind (the record
// counter aside), and so have the budget list's texts: a field added to a table without a rule,
// or a rule of a misspelt field, fails here before the import's check could pass over it.
TEST(FieldRules, EveryColumnOfABranchsTablesHasARuleOfItsKind) {
    // Copies of the generated tables: opening a tables file makes files beside it for a while,
    // which other tests copying the generated folders at the same time would trip over.
    const TestFolders folders;
    const struct {
        std::string folder;
        std::vector<const char*> tables;
        bool everyColumn;
    } files[] = {
        {folders.DataPath() + "EmptyBases",
         {tbl::Objects, tbl::Tables, tbl::Images, tbl::Numbers, tbl::Algorithms, tbl::AlgExtData,
          tbl::AlgVarDescr, tbl::AlgText, tbl::Pays, tbl::PayHistory, tbl::PayAutoCharges,
          tbl::Schedules},
         true},
        {folders.UsersDataPath(), {tbl::Budgets}, false},
    };
    for (const auto& file : files) {
        for (const char* name : file.tables) {
            SCOPED_TRACE(name);
            TTable table;
            table.SetDatabaseName(file.folder);
            table.SetTableName(name);
            table.SetReadOnly(true);
            table.Open();
            const std::vector<TFieldRuleRow>& rules = TableFieldRules(name);
            for (const TFieldRuleRow& rule : rules)
                EXPECT_EQ(table.FieldByName(rule.Field).Kind(), ColumnKind(rule.Rule.Kind))
                    << rule.Field;
            if (file.everyColumn) {
                EXPECT_EQ(rules.size() + 1, static_cast<size_t>(table.FieldCount()));
            }
        }
    }
    EXPECT_THROW(FieldRule(tbl::Objects, "Nmae"), std::logic_error);
    EXPECT_TRUE(TableFieldRules(tbl::Calendar).empty());
}

// What each kind of text rule takes: the program's own texts up to the length, in characters
// (umlauts, emoji and right-to-left letters count one each), and never a control character
// (C0, DEL, C1), a line or paragraph separator or broken UTF-8 on one line; a text of lines takes
// tabs and line breaks. A decimal is what a value field takes, blanks around it aside.
TEST(FieldRules, EachKindTakesWhatTheProgramWrites) {
    const TFieldRule& line = FieldRule(tbl::Images, fld::Descript);      // 99
    const TFieldRule& lines = FieldRule(tbl::AlgText, fld::PartText);    // 100
    const TFieldRule& typed = FieldRule(tbl::PayHistory, fld::Payment);  // 50
    const auto repeat = [](const char* text, int count) {
        std::string out;
        for (int k = 0; k < count; ++k) out += text;
        return out;
    };
    const struct {
        const TFieldRule* rule;
        std::string text;
        bool fits;
    } cases[] = {
        {&line, "", true},
        {&line, repeat("ä", 99), true},
        {&line, repeat("😀", 99), true},
        {&line, repeat("ש", 99), true},
        {&line, repeat("ä", 100), false},
        {&line, "a\tb", false},
        {&line, "ab\n", false},
        {&line, "a\rb", false},
        {&line, "a\x7f", false},
        {&line, "a\u0085", false},
        {&line, "a\u009f", false},
        {&line, "a\u00a0b", true},  // the first letter after the C1 controls
        {&line, "a\u2028b", false},
        {&line, "a\u2029b", false},
        {&line, "\xc3\x28", false},
        {&lines, "[V001()] = 1\r\n\t[V002()] = 2", true},
        {&lines, "a\u0085", false},
        {&lines, std::string(101, 'x'), false},
        {&typed, "", true},
        {&typed, "-12,5", true},
        {&typed, "12.", true},
        {&typed, ",5", true},
        {&typed, "-", true},  // an older value field kept it: it reads as 0
        {&typed, " 1567,25 ", true},
        {&typed, "   ", false},
        {&typed, "1 234", false},
        {&typed, "1,2,3", false},
        {&typed, "12,5\n", false},
        {&typed, "1e5", false},
        {&typed, std::string(50, '9'), true},
        {&typed, std::string(51, '9'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(TextFits(*c.rule, c.text), c.fits) << c.text;
    EXPECT_FALSE(TextFits(FieldRule(tbl::PayHistory, fld::DateEvent), "1"));
}

// The days end with 31.12.9998: the calendar is rebuilt five days past the last event, which
// failed as "Date value out of range" after an event on 31.12.9999.
TEST(FieldRules, TheDaysEndAYearBeforeTheDateFunctionsDo) {
    EXPECT_TRUE(DayFits(EncodeDate(9998, 12, 31)));
    EXPECT_TRUE(DayFits(EncodeDate(1, 1, 1)));
    EXPECT_TRUE(DayFits(0));
    EXPECT_FALSE(DayFits(EncodeDate(9999, 1, 1)));
    EXPECT_FALSE(DayFits(EncodeDate(9999, 12, 31)));
    EXPECT_FALSE(DayFits(EncodeDate(1, 1, 1) - 1));
    EXPECT_FALSE(DayFits(45000.5));
    EXPECT_EQ(LastProgramDay(), EncodeDate(9998, 12, 31));
}

}  // namespace
