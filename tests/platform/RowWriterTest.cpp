// The row writer names its fields as the table cursor does: in any letter case, never the record
// counter, never a field the table lacks; its updates and deletions count the rows they reach.
// The largest value of an integer field is read as a view would read it.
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
