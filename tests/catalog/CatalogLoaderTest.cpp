#include "catalog/CatalogLoader.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

using namespace korvan;
using korvan::test::RunWithoutRootPowers;
using korvan::test::TempDir;
using korvan::test::WriteText;

namespace {

const std::string kHeader(kCatalogHeader);
const std::string kGood = kHeader + "\r\n" + "E:\\A\\01.mp3;CD 1;1000;;;;807469056;T\xE9;;;;;;\r\n" +
                          "E:\\A\\02.mp3;CD 1;2000;;-1;;807469056;;;;;;;c\r\n";

} // namespace

TEST(CatalogLoader, StatusAndTableForEachKindOfFile)
{
    TempDir dir;
    WriteText(dir / "good.kvk", kGood);
    WriteText(dir / "header.kvk", kHeader + "\r\n");
    WriteText(dir / "empty.kvk", "");
    WriteText(dir / "bad.kvk", kGood + "\r\n" + "E:\\A\\03.mp3;CD 1;3000;;;;807469056;;;;;;;\r\n");
    std::filesystem::create_directory(dir / "folder.kvk");

    struct Case {
        const char* name;
        CatalogLoadStatus status;
        size_t count;
    };
    const Case cases[]{
        {"good.kvk", CatalogLoadStatus::Loaded, 2},
        {"header.kvk", CatalogLoadStatus::Loaded, 0},
        {"empty.kvk", CatalogLoadStatus::NotCatalog, 0},
        {"bad.kvk", CatalogLoadStatus::NotCatalog, 0}, // one blank line spoils the whole file
        {"missing.kvk", CatalogLoadStatus::Missing, 0},
        {"folder.kvk", CatalogLoadStatus::Missing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogTable table;
        // A previous catalog never survives a failed load.
        ASSERT_TRUE(table.Assign(kGood));
        table.CatalogPath = "/somewhere/else.kvk";
        std::vector<CatalogLoadStep> steps;
        const CatalogLoadResult r =
            LoadCatalog(dir / c.name, table, [&](CatalogLoadStep s) { steps.push_back(s); });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(table.Count(), c.count);
        EXPECT_EQ(table.CatalogPath, "/somewhere/else.kvk");
        if (c.status == CatalogLoadStatus::Loaded) {
            EXPECT_EQ(steps, (std::vector{CatalogLoadStep::Checking, CatalogLoadStep::Loading}));
        }
    }
}

TEST(CatalogLoader, LoadedFieldsAreTheFileBytes)
{
    TempDir dir;
    WriteText(dir / "good.kvk", kGood);
    CatalogTable table;
    ASSERT_EQ(LoadCatalog(dir / "good.kvk", table).status, CatalogLoadStatus::Loaded);
    ASSERT_EQ(table.Count(), 2u);
    EXPECT_EQ(table.Record(1).Path(), "E:\\A\\01.mp3");
    EXPECT_EQ(table.Record(1).Title(), "T\xE9");
    EXPECT_EQ(table.Record(1).Crc(), "");
    EXPECT_EQ(table.Record(2).Crc(), "-1");
    EXPECT_EQ(table.Record(2).Comment(), "c");
}

TEST(CatalogLoader, UnreadableFileIsReported)
{
    TempDir dir;
    WriteText(dir / "locked.kvk", kGood);
    std::filesystem::permissions(dir / "locked.kvk", std::filesystem::perms::none);
    EXPECT_TRUE(RunWithoutRootPowers([&] {
        CatalogTable table;
        const CatalogLoadResult r = LoadCatalog(dir / "locked.kvk", table);
        EXPECT_EQ(r.status, CatalogLoadStatus::Unreadable);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(table.Count(), 0u);
        return !::testing::Test::HasFailure();
    }));
}
