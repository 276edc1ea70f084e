// The row writer names its fields as the table cursor does: in any letter case, never the record
// counter, never a field the table lacks; its updates and deletions count the rows they reach.
// The largest value of an integer field, and a field of the last row of a filtered order, are read
// as a view would read them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ItemsTable.h"

namespace {

std::vector<std::string> ItemNames(const ItemsTable& items) {
    TTable table;
    items.Configure(table);
    table.SetIndexName("ByName");
    table.Open();
    return Names(table);
}

}  // namespace

TEST(RowWriter, AFieldIsNamedInAnyLetterCaseButNeverTheCounterOrOneTheTableLacks) {
    const struct {
        const char* field;
        bool written;
    } cases[] = {
        {"Name", true},   {"name", true},   {"NAME", true}, {"nAmE", true}, {"Nam", false},
        {"Names", false}, {" Name", false}, {"N", false},   {"n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const ItemsTable items;
        TRowWriter writer(items.Folder(), "Items.db");
        if (!c.written) {
            EXPECT_THROW(writer.Insert({{"Grp", 1}, {c.field, 7}}), EDatabaseError);
            EXPECT_TRUE(ItemNames(items).empty());
            continue;
        }
        writer.Insert({{"grp", 1}, {c.field, "written"}});
        EXPECT_EQ(ItemNames(items), std::vector<std::string>{"written"});
    }
}

TEST(RowWriter, UpdatesAndDeletionsReachTheRowsOfTheirKey) {
    const ItemsTable items;
    TRowWriter writer(items.Folder(), "Items.db");
    for (const auto& [grp, name] : {std::pair{1, "a"}, {1, "b"}, {2, "c"}})
        writer.Insert({{"Grp", grp}, {"Name", name}});

    EXPECT_EQ(writer.Update({{"GRP", 1}}, {{"name", "x"}}), 2);
    EXPECT_EQ(writer.Update({{"Grp", 3}}, {{"Name", "y"}}), 0);
    EXPECT_EQ(ItemNames(items), (std::vector<std::string>{"c", "x", "x"}));
    EXPECT_EQ(writer.Delete({{"grp", 2}}), 1);
    EXPECT_EQ(ItemNames(items), (std::vector<std::string>{"x", "x"}));
    EXPECT_THROW(writer.Update({{"Grp", 1}}, {{"Missing", 1}}), EDatabaseError);
    EXPECT_EQ(writer.Delete({}), 2);
    EXPECT_TRUE(ItemNames(items).empty());
}

TEST(LargestInteger, IsTheLargestValueOfTheFieldOrNothingForAnEmptyTable) {
    const ItemsTable items;
    EXPECT_EQ(LargestInteger(items.Folder(), "Items.db", "Grp"), std::nullopt);
    TRowWriter writer(items.Folder(), "Items.db");
    writer.Insert({{"Grp", -7}});
    EXPECT_EQ(LargestInteger(items.Folder(), "Items.db", "grp"), -7);
    for (const int grp : {12, 3}) writer.Insert({{"Grp", grp}});
    EXPECT_EQ(LargestInteger(items.Folder(), "Items.db", "Grp"), 12);
    writer.Delete({{"Grp", 12}});
    EXPECT_EQ(LargestInteger(items.Folder(), "Items.db", "Grp"), 3);

    // Neither a field of another kind nor a value that does not fit an int is read as one.
    EXPECT_THROW(LargestInteger(items.Folder(), "Items.db", "Name"), EDatabaseError);
    writer.Insert({{"Grp", std::int64_t{1} << 40}});
    EXPECT_THROW(LargestInteger(items.Folder(), "Items.db", "Grp"), EDatabaseError);
}

namespace {

// The name of the last row that a view of Items with the filter in the order shows, or nothing.
std::optional<std::string> ViewLastName(const ItemsTable& items, const TFilter& filter,
                                        const std::string& order) {
    TTable table;
    items.Configure(table);
    table.SetIndexFieldNames(order);
    table.SetFilter(filter);
    table.SetFiltered(true);
    table.Open();
    table.Last();
    if (table.Bof()) return std::nullopt;
    return Name(table);
}

}  // namespace

TEST(LastFieldValue, IsTheFieldOfTheViewsLastRowWithTiesInTheOrderOfTheCounter) {
    const ItemsTable items;
    const auto last = [&](const TFilter& filter, const char* order) {
        std::optional<std::string> name;
        if (const std::optional<TFieldValue> value =
                LastFieldValue(items.Folder(), "Items.db", "name", filter, order))
            name = value->Text();
        return name;
    };
    EXPECT_EQ(last({}, "Grp;Day"), std::nullopt);

    // At 0.5 marks the rows that the "kind" of the filters below asks for. Rows of equal Grp and
    // Day come in the order they were added; "added late" is added last but lies before them.
    constexpr TDateTime kMarked = 0.5;
    const auto day = [](int d) { return EncodeDate(2024, 3, d); };
    items.Add(1, day(10), "early", kMarked);
    items.Add(1, day(12), "tie first", kMarked);
    items.Add(1, day(12), "unmarked", 0);
    items.Add(1, day(12), "tie second", kMarked);
    items.Add(1, day(11), "added late", kMarked);
    items.Add(1, day(14), "after the day", kMarked);
    items.Add(2, day(12), "other group", kMarked);
    items.Add(1, day(13), "unmarked later", 0);

    const auto upTo = [&](int grp, int d, TDateTime at) {
        return Where("Grp") == grp && Where("Day") <= day(d) && Where("At") == at;
    };
    const struct {
        TFilter filter;
        const char* order;
        std::optional<std::string> expected;
    } cases[] = {
        {upTo(1, 12, kMarked), "Grp;Day", "tie second"},
        {upTo(1, 13, kMarked), "Grp; Day", "tie second"},  // past a refused row, not one after
        {upTo(1, 14, kMarked), "grp;day", "after the day"},
        {upTo(1, 11, kMarked), "Grp;Day", "added late"},
        {upTo(1, 12, 0), "Grp;Day", "unmarked"},
        {upTo(1, 9, kMarked), "Grp;Day", std::nullopt},  // the first match lies after the day
        {upTo(3, 30, kMarked), "Grp;Day", std::nullopt},
        {upTo(1, 12, kMarked), "", "added late"},  // the counter's order alone
        {upTo(1, 14, kMarked), "Name", "tie second"},
        {TFilter(), "Grp;Day", "other group"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.Text() + " by '" + c.order + "'");
        EXPECT_EQ(last(c.filter, c.order), c.expected);
        EXPECT_EQ(ViewLastName(items, c.filter, c.order), c.expected);
        const std::vector<TFieldValue> all =
            FieldValues(items.Folder(), "Items.db", "Name", c.filter, c.order);
        EXPECT_EQ(all.empty() ? std::nullopt : std::optional(all.back().Text()), c.expected);
    }

    // A field, an order field or a filter that does not suit the table is refused.
    const struct {
        const char* field;
        TFilter filter;
        const char* order;
    } refused[] = {
        {"Missing", TFilter(), "Grp"},
        {"Name", TFilter(), "Grp;Missing"},
        {"Name", Where("Grp") == "one", "Grp"},
        {"Name", Where("Missing") == 1, "Grp"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.field) + " by '" + r.order + "'");
        EXPECT_THROW(LastFieldValue(items.Folder(), "Items.db", r.field, r.filter, r.order),
                     EDatabaseError);
    }
}
