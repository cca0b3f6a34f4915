// Which records an operation takes: pure functions over numbers and labels.
#include "catalog/CatalogSelection.h"

#include "catalog/CatalogFormat.h"

#include <gtest/gtest.h>

using namespace korvan;

TEST(CatalogSelection, DeletionMarksEachRecordOnceAndRefusesUnknownNumbers)
{
    struct Case {
        const char* name;
        std::vector<std::size_t> numbers;
        std::size_t removed;
        std::optional<std::size_t> unknown;
    };
    const Case cases[]{
        {"none", {}, 0, std::nullopt},          {"repeats count once", {3, 1, 3}, 2, std::nullopt},
        {"all", {1, 2, 3, 4}, 4, std::nullopt}, {"record 0", {2, 0}, 0, 0},
        {"past the end", {1, 5, 6}, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordDeletion d = SelectDeletion(c.numbers, 4);
        EXPECT_EQ(d.unknown, c.unknown);
        EXPECT_EQ(d.removed, c.removed);
        if (!c.unknown) {
            EXPECT_EQ(d.remaining, 4 - c.removed);
            ASSERT_EQ(d.gone.size(), 5u);
            for (const std::size_t n : c.numbers)
                EXPECT_TRUE(d.gone[n]);
        }
    }
}

TEST(CatalogSelection, MarkedRowsOrAllShown)
{
    const std::vector<std::size_t> shown{5, 2, 7};
    std::vector<char> marked(9, 0);
    EXPECT_EQ(MarkedOrAll(shown, marked), shown);
    marked[7] = marked[5] = 1;
    marked[3] = 1; // marked but not shown (filtered out): not taken
    EXPECT_EQ(MarkedOrAll(shown, marked), (std::vector<std::size_t>{5, 7}));
    EXPECT_EQ(MarkedOrAll({3}, marked), std::vector<std::size_t>{3});
    EXPECT_TRUE(MarkedOrAll({}, marked).empty());
}

TEST(CatalogSelection, RecordsOfADiskByTheStoredLabel)
{
    CatalogTable table;
    std::string text = std::string(kCatalogHeader) + "\r\n";
    text +=
        "E:\\a.mp3;CD 1;1;;;;0;;;;;;;\r\nE:\\b.mp3;CD 10;1;;;;0;;;;;;;\r\nE:\\c.mp3;CD 1;1;;;;0;;;;;;;\r\n";
    ASSERT_TRUE(table.Assign(std::move(text)));
    EXPECT_EQ(RecordsOfDisk(table, "CD 1"), (std::vector<std::size_t>{1, 3}));
    EXPECT_TRUE(RecordsOfDisk(table, "CD").empty());
}
