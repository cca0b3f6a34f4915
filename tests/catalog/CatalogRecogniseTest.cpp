/*
 * Builds a catalog from folders of written disk files, loads it, and checks how RecogniseDisk and
 * RecogniseFolder judge a folder against it. Each result gives the number of files sampled, how
 * many of them match a record, whether that reaches four fifths, and which label matched. The
 * cases fix the sample at up to 20 files and show that a match needs equal content, not just an
 * equal name. RecognitionQuestion then turns a result into the prompt text.
 */
#include "catalog/CatalogRecognise.h"

#include "catalog/DiskFixture.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::test;
namespace fs = std::filesystem;

namespace {

// Collects every file FindFiles reports for the *.mp3 mask under folder, in the order reported, as
// the list RecogniseDisk takes.
std::vector<FoundFile> Walk(const fs::path& folder)
{
    std::vector<FoundFile> files;
    FileSearchOptions walk;
    walk.location = folder.string();
    walk.mask = "*.mp3";
    FindFiles(walk, [&](const FoundFile& file) {
        files.push_back(file);
        return true;
    });
    return files;
}

} // namespace

TEST(CatalogRecognise, TakesADiskForTheLabelWhenFourFifthsOfTheSampleAreItsRecords)
{
    // Worked thresholds: 15 of 19 is about 0.79 and fails, while 16 of 20 is exactly 0.8 and
    // passes, so the bound is inclusive. A 300-file disk is sampled at 20, so one catalogued file
    // gives only 1 of 20.
    struct Case {
        const char* name;
        int files;      // on the disk now
        int catalogued; // of them, the first ones are records of "CD07"
        std::size_t matches;
        std::size_t sampled;
        bool recognised;
    };
    const Case cases[] = {
        {"no match", 20, 0, 0, 20, false},
        {"just under (15 of 19)", 19, 15, 15, 19, false},
        {"exactly 80 %", 20, 16, 16, 20, true},
        {"all", 20, 20, 20, 20, true},
        {"a large disk samples 20", 300, 300, 20, 20, true},
        {"one shared file among many is not the disk", 300, 1, 1, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The catalogued disk: the files as they were added, plus one other disk's records.
        for (int i = 0; i < c.catalogued; ++i)
            WriteDiskFile(dir / "old" / ("f" + std::to_string(1000 + i) + ".mp3"), static_cast<uint32_t>(i));
        // This second disk keeps the catalog non-empty in the "no match" case, where CD07 is never
        // added. Its one file has another name and other bytes than anything in "now", so it never
        // matches.
        WriteDiskFile(dir / "other" / "x.mp3", 777);
        if (c.catalogued > 0)
            AddDisk(dir / "c.kvk", dir / "old", "CD07");
        AddDisk(dir / "c.kvk", dir / "other", "CD01");
        // The disk now: the catalogued files, then new ones with the same sizes.
        fs::create_directories(dir / "now");
        // Files past the catalogued ones get seed 100000 + i, so their bytes differ from every
        // record.
        for (int i = 0; i < c.files; ++i)
            WriteDiskFile(dir / "now" / ("f" + std::to_string(1000 + i) + ".mp3"),
                          static_cast<uint32_t>(i < c.catalogued ? i : 100000 + i));
        CatalogTable table;
        ASSERT_EQ(LoadCatalog(dir / "c.kvk", table).status, CatalogLoadStatus::Loaded);
        const CatalogRecognition r = RecogniseDisk(table, Walk(dir / "now"));
        EXPECT_EQ(r.recognised, c.recognised);
        EXPECT_EQ(r.sampled, c.sampled);
        EXPECT_EQ(r.matches, c.matches);
        // The label is CD07 whenever any sampled file matched, even when too few matched to
        // recognise the disk. It is empty only when nothing matched.
        EXPECT_EQ(r.label, c.matches > 0 ? "CD07" : "");
    }
}

// A file with a record's name and size but other bytes is no match: the checksum decides.
TEST(CatalogRecognise, NameAndSizeAloneAreNotEnough)
{
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        WriteDiskFile(dir / "old" / (std::to_string(i) + ".mp3"), static_cast<uint32_t>(i));
    AddDisk(dir / "c.kvk", dir / "old", "CD07");
    // Seeds 50 + i give other bytes under the same names; with only five files, all five are
    // sampled.
    for (int i = 0; i < 5; ++i)
        WriteDiskFile(dir / "now" / (std::to_string(i) + ".mp3"), static_cast<uint32_t>(50 + i));
    CatalogTable table;
    ASSERT_EQ(LoadCatalog(dir / "c.kvk", table).status, CatalogLoadStatus::Loaded);
    FileSearchOptions walk;
    walk.location = (dir / "now").string();
    walk.mask = "*.mp3";
    const CatalogRecognition r = RecogniseFolder(table, walk);
    EXPECT_FALSE(r.recognised);
    EXPECT_EQ(r.matches, 0u);
    EXPECT_EQ(r.sampled, 5u);
}

TEST(CatalogRecognise, AsksInTheWindowsWords)
{
    const CatalogRecognition r{true, "CD07", 19, 20};
    EXPECT_EQ(RecognitionQuestion(r), "Tento disk už je v katalogu jako „CD07“ (19 z 20). Přesto přidat?");
}
