// The catalog tab's texts: the order of a sorted column and the details panel of one record.
#include "catalog/CatalogRecordTexts.h"

#include "catalog/TableOfLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvan;
using korvan::test::Table;

namespace {

std::string Line(const std::string& path, const std::string& disk)
{
    return path + ";" + disk + ";1024;;;;;;;;;;;";
}

} // namespace

TEST(CatalogListSort, OrdersByColumnTextWithTheCatalogRule)
{
    // Ten records so the number column shows that numbers sort as text ("10" before "2").
    const CatalogTable table = Table({
        Line("E:\\Rock\\b.mp3", "CD 2"),  // 1
        Line("E:\\jazz\\A.mp3", "CD 10"), // 2
        Line("E:\\Pop\\c.mp3", "cd 1"),   // 3
        Line("root.mp3", "CD 2"),         // 4: no folder, no separator at all
        Line("E:\\Rock\\_x.mp3", "CD 2"), // 5: "_" is above "Z" but below "a" as a byte
        Line("E:\\Rock\\d.mp3", "CD 3"),  // 6
        Line("E:\\Rock\\e.mp3", "CD 3"),  // 7
        Line("E:\\Rock\\f.mp3", "CD 3"),  // 8
        Line("E:\\Rock\\g.mp3", "CD 3"),  // 9
        Line("E:\\Rock\\h.mp3", "CD 3"),  // 10
    });
    struct Case {
        int column;
        bool descending;
        std::vector<uint32_t> order;
    };
    const std::vector<Case> cases{
        // a to z compare without case; "_" (0x5F) sorts after the upper-case letters it compares as.
        {0, false, {2, 1, 3, 6, 7, 8, 9, 10, 4, 5}},
        {0, true, {5, 4, 10, 9, 8, 7, 6, 3, 1, 2}},
        // Equal texts keep file order, ascending and descending alike; an empty folder sorts first.
        {1, false, {4, 2, 3, 1, 5, 6, 7, 8, 9, 10}},
        {1, true, {1, 5, 6, 7, 8, 9, 10, 3, 2, 4}},
        // "cd 1" equals "CD 1" and sorts before "CD 10", which sorts before "CD 2".
        {2, false, {3, 2, 1, 4, 5, 6, 7, 8, 9, 10}},
        {3, false, {1, 10, 2, 3, 4, 5, 6, 7, 8, 9}},
        {3, true, {9, 8, 7, 6, 5, 4, 3, 2, 10, 1}},
        // A column the list does not have leaves file order.
        {4, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {-1, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << (c.descending ? " descending" : ""));
        EXPECT_EQ(SortedRecordNumbers(table, c.column, c.descending), c.order);
    }
    EXPECT_TRUE(SortedRecordNumbers(CatalogTable{}, 0, false).empty());
}

TEST(CatalogListSort, ASecondSortKeepsTheFirstWithinEqualTexts)
{
    const CatalogTable table = Table({
        Line("E:\\A\\z.mp3", "CD 2"),
        Line("E:\\A\\y.mp3", "CD 1"),
        Line("E:\\A\\x.mp3", "CD 2"),
        Line("E:\\A\\w.mp3", "CD 1"),
    });
    // Sorted by name, then by disk: each disk's records stay in name order.
    std::vector<uint32_t> rows = SortedRecordNumbers(table, 0, false);
    ASSERT_EQ(rows, (std::vector<uint32_t>{4, 3, 2, 1}));
    SortRecordNumbers(table, std::span<uint32_t>(rows), 2, false);
    EXPECT_EQ(rows, (std::vector<uint32_t>{4, 2, 3, 1}));
    // The same for a list holding a part of the records (the find window's results).
    std::vector<std::size_t> found{1, 3, 2};
    SortRecordNumbers(table, std::span<std::size_t>(found), 0, true);
    EXPECT_EQ(found, (std::vector<std::size_t>{1, 2, 3}));
}

TEST(CatalogRecordDetails, FourteenTextsInPanelOrder)
{
    // Fields in file order: path, disk, size, quality, CRC, length, date, title, album, artist,
    // genre, track, year, comment. The panel shows date before length and year before track.
    const CatalogTable table = Table({
        "E:\\Hudba\\Album\\01.mp3;CD 1;4000000;128 "
        "kbps;-1;0:04:10;816937472;Song;Album;Artist;Rock;3;1999;Hi",
        "E:\\02.mp3;CD 2;;;;;;;;;;;;",
        "E:\\03.mp3;CD 3;12x;;0x1;;yesterday;;;;;;;",
    });
    using T = RecordDetailTextArray;
    const T full{"E:\\Hudba\\Album\\01.mp3",
                 "CD 1",
                 "3906 kB",
                 "128 kbps",
                 "FFFFFFFF",
                 "17.5.2004 15:16:00",
                 "0:04:10",
                 "Song",
                 "Album",
                 "Artist",
                 "Rock",
                 "1999",
                 "3",
                 "Hi"};
    // Number fields that hold no number give no text; every text field shows, empty or not.
    const T empty{"E:\\02.mp3", "CD 2", std::nullopt, "", std::nullopt, std::nullopt, "",
                  "",           "",     "",           "", "",           "",           ""};
    const T junk{"E:\\03.mp3", "CD 3", std::nullopt, "", std::nullopt, std::nullopt, "",
                 "",           "",     "",           "", "",           "",           ""};
    EXPECT_EQ(RecordDetailTexts(table.Record(1)), full);
    EXPECT_EQ(RecordDetailTexts(table.Record(2)), empty);
    EXPECT_EQ(RecordDetailTexts(table.Record(3)), junk);
}
