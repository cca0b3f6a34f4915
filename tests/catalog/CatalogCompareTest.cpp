/*
 * Tests matching files on disk against catalog checksums and finding checksums catalogued on more
 * than one disk. Each test builds a CatalogTable from lines made by Record. Most then index it
 * with CatalogCrcIndex, and either query the index directly or walk a temporary folder through
 * CompareFolderWithCatalog, whose handlers collect matched and unreadable file names. Record
 * numbers in the results count from 1, in the order the lines were added.
 */
#include "catalog/CatalogCompare.h"

#include "catalog/CatalogLine.h"
#include "compare/Checksum.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace korvan;
using korvan::test::CopyFixture;
using korvan::test::TempDir;
using korvan::test::WriteText;
namespace fs = std::filesystem;

namespace {

// Builds a catalog line with the path in the first field, the disk in the second and the checksum
// text in the fifth; the other fields stay empty or fixed.
std::string Record(std::string_view path, std::string_view disk, std::string_view crc)
{
    return std::string(path) + ";" + std::string(disk) + ";1;;" + std::string(crc) + ";;0;;;;;;;";
}

// FileCrc32 returns a falsy value on success, so the expectation fails if it reports an error, and
// crc is then returned as 0.
uint32_t CrcOf(const fs::path& path)
{
    uint32_t crc = 0;
    EXPECT_FALSE(FileCrc32(path, crc));
    return crc;
}

struct Seen {
    std::vector<std::string> matches; // file names, in the order found
    // records[i] holds the catalog record numbers matched by matches[i].
    std::vector<std::vector<std::size_t>> records;
    std::vector<std::string> unreadable;
};

Seen Compare(const CatalogCrcIndex& index, const fs::path& folder, bool subfolders,
             FileSearchEnd* end = nullptr)
{
    Seen seen;
    CatalogCompareHandlers handlers;
    handlers.onMatch = [&](const FoundFile& f, uint32_t, const std::vector<std::size_t>& r) {
        seen.matches.push_back(f.name);
        seen.records.push_back(r);
    };
    handlers.onUnreadable = [&](const FoundFile& f, std::error_code) { seen.unreadable.push_back(f.name); };
    // subfolders decides whether files below folder are walked as well.
    const FileSearchEnd e = CompareFolderWithCatalog(index, folder.string(), subfolders, handlers);
    if (end)
        *end = e;
    return seen;
}

} // namespace

TEST(CatalogCompare, OnlyTheWritersDecimalFormMatches)
{
    CatalogTable table;
    // Only the signed decimal form counts: "-1" stands for 0xFFFFFFFF and "-985814423" for its
    // unsigned cast. "+5", "007", "-0", "12 ", "" and "abc" are not indexed.
    for (const char* crc : {"-1", "", "abc", "+5", "007", "4294967295", "0", "-0", "12 ", "-985814423"})
        ASSERT_TRUE(table.AddLine(Record("E:\\x.mp3", "CD", crc)));
    const CatalogCrcIndex index(table);
    struct Case {
        uint32_t crc;
        bool cataloged;
    };
    const Case cases[]{
        {0xFFFFFFFFu, true}, // "-1"
        {5, false},          // only "+5" holds it
        {7, false},          // only "007"
        {0, true},           // "0"; "-0" would not
        {12, false},         // "12 " is not a number
        {static_cast<uint32_t>(-985814423), true},
        {1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crc);
        EXPECT_EQ(IsCatalogedCrc(index, c.crc), c.cataloged);
    }
    // Three checksums are indexed. The "0" line is the seventh added, so its record number is 7.
    EXPECT_EQ(index.Size(), 3u);
    EXPECT_EQ(index.Records(0), std::vector<std::size_t>{7});
}

TEST(CatalogCompare, FolderFilesMatchByChecksumUnderAnyNameOrDisk)
{
    TempDir dir;
    const fs::path music = dir / "music";
    fs::create_directories(music / "sub");
    const fs::path a = CopyFixture("tag-v11-id3tool.mp3", music, "renamed.mp3");
    const fs::path b = CopyFixture("l3-mpeg1-44k-128k-jstereo.mp3", music, "b.mp3");
    CopyFixture("l3-mpeg1-32k-64k-mono.mp3", music, "unknown.mp3");
    WriteText(music / "empty.mp3", "");
    const fs::path d = CopyFixture("vbr-xing-mpeg1-44k.mp3", music / "sub", "d.mp3");
    WriteText(music / "notes.txt", "not an mp3");

    CatalogTable table;
    ASSERT_TRUE(table.AddLine(Record("E:\\x\\original.mp3", "CD 1", CatalogCrcText(CrcOf(a)))));
    // A record without checksum text never matches, so b.mp3 is not reported.
    ASSERT_TRUE(table.AddLine(Record("F:\\b.mp3", "CD 2", ""))); // b added without checksum
    ASSERT_TRUE(table.AddLine(Record("G:\\empty.mp3", "CD 3", "0")));
    ASSERT_TRUE(table.AddLine(Record("H:\\again.mp3", "CD 4", CatalogCrcText(CrcOf(a)))));
    ASSERT_TRUE(table.AddLine(Record("H:\\d.mp3", "CD 4", CatalogCrcText(CrcOf(d)))));
    const CatalogCrcIndex index(table);
    (void)b;

    FileSearchEnd end{};
    const Seen all = Compare(index, music, true, &end);
    EXPECT_EQ(end, FileSearchEnd::Completed);
    // Files in the top folder come before the subfolder's. The empty file has checksum 0 and
    // matches record 3, while notes.txt, unknown.mp3 and b.mp3 yield nothing.
    EXPECT_EQ(all.matches, (std::vector<std::string>{"empty.mp3", "renamed.mp3", "d.mp3"}));
    // a's checksum sits on records 1 and 4, so its single match carries both.
    EXPECT_EQ(all.records, (std::vector<std::vector<std::size_t>>{{3}, {1, 4}, {5}}));
    EXPECT_TRUE(all.unreadable.empty());

    const Seen top = Compare(index, music, false);
    EXPECT_EQ(top.matches, (std::vector<std::string>{"empty.mp3", "renamed.mp3"}));
}

TEST(CatalogCompare, AStopKeepsWhatWasFound)
{
    TempDir dir;
    for (const char* name : {"1.mp3", "2.mp3", "3.mp3"})
        CopyFixture("tag-v11-id3tool.mp3", dir.path(), name);
    CatalogTable table;
    ASSERT_TRUE(table.AddLine(Record("E:\\a.mp3", "CD", CatalogCrcText(CrcOf(dir / "1.mp3")))));
    const CatalogCrcIndex index(table);
    std::stop_source stop;
    std::vector<std::string> found;
    CatalogCompareHandlers handlers;
    handlers.onMatch = [&](const FoundFile& f, uint32_t, const std::vector<std::size_t>&) {
        found.push_back(f.name);
        // All three files share one checksum, so without the stop three matches would be reported.
        stop.request_stop();
    };
    EXPECT_EQ(CompareFolderWithCatalog(index, dir.path().string(), true, handlers, stop.get_token()),
              FileSearchEnd::Stopped);
    EXPECT_EQ(found, std::vector<std::string>{"1.mp3"});
}

// An unreadable file is passed over and reported; the refusal is made real for root as well.
TEST(CatalogCompare, UnreadableFilesArePassedOverAndReported)
{
    TempDir dir;
    const fs::path a = CopyFixture("tag-v11-id3tool.mp3", dir.path(), "a.mp3");
    CopyFixture("tag-v11-id3tool.mp3", dir.path(), "b.mp3");
    CopyFixture("tag-v11-id3tool.mp3", dir.path(), "c.mp3");
    // Mode 0 removes read permission. RunWithoutRootPowers drops root so that opening the file
    // really fails.
    ASSERT_EQ(::chmod((dir / "b.mp3").c_str(), 0), 0);
    CatalogTable table;
    ASSERT_TRUE(table.AddLine(Record("E:\\a.mp3", "CD", CatalogCrcText(CrcOf(a)))));
    const CatalogCrcIndex index(table);

    EXPECT_TRUE(korvan::test::RunWithoutRootPowers([&] {
        const Seen seen = Compare(index, dir.path(), true);
        // c.mp3 is a copy of a, so it still matches after b.mp3 is passed over.
        EXPECT_EQ(seen.matches, (std::vector<std::string>{"a.mp3", "c.mp3"}));
        EXPECT_EQ(seen.unreadable, std::vector<std::string>{"b.mp3"});
        return !::testing::Test::HasFailure();
    }));
}

TEST(CatalogCompare, CrossDiskGroupsShareAChecksumOnSeveralDisks)
{
    CatalogTable table;
    const char* rows[][2]{
        {"CD 1", "5"},  {"CD 2", "5"}, {"CD 1", "5"},  // 1-3: one file on two disks
        {"CD 1", "7"},  {"CD 1", "7"},                 // 4-5: twice on one disk only
        {"CD 2", ""},   {"CD 3", ""},                  // 6-7: no checksum never groups
        {"CD 3", "-1"}, {"CD 9", "9"}, {"CD 1", "-1"}, // 8, 10: a second group; 9 alone
    };
    for (const auto& row : rows)
        ASSERT_TRUE(table.AddLine(Record("E:\\f.mp3", row[0], row[1])));
    // A group needs one checksum on at least two different disks. 5 is on CD 1 and CD 2, and -1 on
    // CD 3 and CD 1, while 7 stays on CD 1 and 9 appears once.
    const std::vector<CatalogCrcGroup> groups = FindCrossDiskDuplicates(table);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].crc, 5u);
    EXPECT_EQ(groups[0].records, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(groups[1].crc, 0xFFFFFFFFu);
    EXPECT_EQ(groups[1].records, (std::vector<std::size_t>{8, 10}));
}
