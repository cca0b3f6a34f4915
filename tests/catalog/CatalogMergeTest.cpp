/*
 * Tests MergeCatalogTexts on texts in memory, MergeCatalogs on files, and DiskHitTally. The text
 * cases show that each distinct record line appears once, A's lines before B's new ones, that a
 * missing final line end is added and bytes after 0x1A are dropped, and that labels compare
 * case-sensitively. They also show that a label with differing records is a conflict unless B
 * renames it, and that a rename of a label B lacks is refused. The file cases check that no alias
 * of an input is accepted as output, that a failed rename leaves neither output nor temporary, and
 * that a non-catalog input is named.
 */
#include "catalog/CatalogMerge.h"

#include "catalog/CatalogFind.h"
#include "catalog/CatalogFormat.h"
#include "catalog/DiskFixture.h"
#include "support/FailingSystem.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::test;
namespace fs = std::filesystem;

namespace {

const std::string kHeader = std::string(kCatalogHeader) + "\r\n";
// kA1 and kA2 are on disk CD1 and kB1 on CD2; kOther1 also uses CD1 but differs from both CD1
// lines, which provokes a label conflict.
const std::string kA1 = "E:\\a.mp3;CD1;100;;1;;0;;;;;;;\r\n";
const std::string kA2 = "E:\\b.mp3;CD1;200;;2;;0;;;;;;;\r\n";
const std::string kB1 = "F:\\c.mp3;CD2;300;;3;;0;;;;;;;\r\n";
const std::string kOther1 = "G:\\x.mp3;CD1;999;;9;;0;;;;;;;\r\n";

} // namespace

TEST(CatalogMerge, KeepsEveryLineOnceByteForByte)
{
    struct Case {
        const char* name;
        std::string a, b;
        std::vector<CatalogLabelRename> renames;
        CatalogMergeStatus status;
        std::string expected; // Merged: the text; otherwise the label named
    };
    const Case cases[] = {
        {"disjoint",
         kHeader + kA1 + kA2,
         kHeader + kB1,
         {},
         CatalogMergeStatus::Merged,
         kHeader + kA1 + kA2 + kB1},
        {"the same disk in both",
         kHeader + kA1 + kA2,
         kHeader + kA2 + kA1 + kB1,
         {},
         CatalogMergeStatus::Merged,
         kHeader + kA1 + kA2 + kB1},
        {"a line twice in A", kHeader + kA1 + kA1, kHeader, {}, CatalogMergeStatus::Merged, kHeader + kA1},
        {"no line end, data after 0x1A",
         kHeader + kA1 + "\x1A junk",
         kHeader + "F:\\c.mp3;CD2;300;;3;;0;;;;;;;",
         {},
         CatalogMergeStatus::Merged,
         kHeader + kA1 + kB1},
        {"one label, other records",
         kHeader + kA1,
         kHeader + kOther1,
         {},
         CatalogMergeStatus::LabelConflict,
         "CD1"},
        {"labels differ in case: two disks",
         kHeader + kA1,
         kHeader + "G:\\x.mp3;cd1;999;;9;;0;;;;;;;\r\n",
         {},
         CatalogMergeStatus::Merged,
         kHeader + kA1 + "G:\\x.mp3;cd1;999;;9;;0;;;;;;;\r\n"},
        {"renamed in B",
         kHeader + kA1,
         kHeader + kOther1,
         {{"CD1", "CD1b"}},
         CatalogMergeStatus::Merged,
         kHeader + kA1 + "G:\\x.mp3;CD1b;999;;9;;0;;;;;;;\r\n"},
        {"a rename of a label B lacks",
         kHeader + kA1,
         kHeader + kB1,
         {{"CD9", "X"}},
         CatalogMergeStatus::UnknownRename,
         "CD9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        CatalogMergeResult result;
        EXPECT_EQ(MergeCatalogTexts(c.a, c.b, c.renames, out, result), c.status);
        // On success the merged text is compared; otherwise only the label that the result names
        // is compared.
        EXPECT_EQ(c.status == CatalogMergeStatus::Merged ? out : result.label, c.expected);
    }
}

TEST(CatalogMerge, WritesAtomicallyAndNeverOverAnInput)
{
    TempDir dir;
    WriteText(dir / "a.kvk", kHeader + kA1);
    WriteText(dir / "b.kvk", kHeader + kB1);
    const CatalogMergeResult merged = MergeCatalogs(dir / "a.kvk", dir / "b.kvk", dir / "c.kvk");
    EXPECT_EQ(merged.status, CatalogMergeStatus::Merged);
    EXPECT_EQ(ReadFileText(dir / "c.kvk"), kHeader + kA1 + kB1);

    // The output is an input under another name: a hard link, a symbolic link, a path with "..".
    fs::create_hard_link(dir / "a.kvk", dir / "hard.kvk");
    fs::create_symlink(dir / "b.kvk", dir / "soft.kvk");
    fs::create_directory(dir / "sub");
    for (const fs::path& output : {dir / "hard.kvk", dir / "soft.kvk", dir / "sub" / ".." / "a.kvk"}) {
        SCOPED_TRACE(output.string());
        EXPECT_EQ(MergeCatalogs(dir / "a.kvk", dir / "b.kvk", output).status, CatalogMergeStatus::SameFile);
    }
    EXPECT_EQ(ReadFileText(dir / "a.kvk"), kHeader + kA1);
    EXPECT_EQ(ReadFileText(dir / "b.kvk"), kHeader + kB1);

    {
        // The rename that would publish the output fails, so the merge must report WriteFailed and
        // leave no d.kvk and no temporary file in the directory.
        FailingSystem failing({FaultPoint::Rename});
        EXPECT_EQ(MergeCatalogs(dir / "a.kvk", dir / "b.kvk", dir / "d.kvk").status,
                  CatalogMergeStatus::WriteFailed);
    }
    EXPECT_FALSE(fs::exists(dir / "d.kvk"));
    EXPECT_FALSE(HasTemporary(dir));

    WriteText(dir / "bad.kvk", "not a catalog");
    const CatalogMergeResult bad = MergeCatalogs(dir / "a.kvk", dir / "bad.kvk", dir / "e.kvk");
    EXPECT_EQ(bad.status, CatalogMergeStatus::NotCatalog);
    // which names the input that is no catalog, here the second one.
    EXPECT_EQ(bad.which, dir / "bad.kvk");
    EXPECT_FALSE(fs::exists(dir / "e.kvk"));
}

TEST(CatalogFindByDisk, OneRowPerLabelMostHitsFirstAddingUpToTheHits)
{
    DiskHitTally tally;
    tally.Add("CD1", "1048576");
    tally.Add("CD2", "10");
    tally.Add("CD2", "20");
    tally.Add("cd2", "5"); // another disk
    tally.Add("CD3", "x"); // not a number: counts as a hit, adds no bytes
    // CD2 has 2 hits and 10 + 20 = 30 bytes, so it comes first; CD1, cd2 and CD3 have one hit each
    // and keep the order of their first Add.
    const std::vector<DiskHits> rows = tally.Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].label, "CD2");
    EXPECT_EQ(rows[0].hits, 2u);
    EXPECT_EQ(rows[0].bytes, 30);
    EXPECT_EQ(rows[1].label, "CD1"); // equal counts keep the order of first appearance
    EXPECT_EQ(rows[2].label, "cd2");
    EXPECT_EQ(rows[3].label, "CD3");
    EXPECT_EQ(rows[3].bytes, 0);
}
