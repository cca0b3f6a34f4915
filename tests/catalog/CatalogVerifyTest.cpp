/*
 * Tests the check of a disk against its catalog: VerifyCatalogDisk reads the stored label's
 * records and the files below a folder, counts the files that match, and lists one row for each
 * problem, without ever writing the catalog. The row order, the missing, unreadable and changed
 * cases, the label's case and records without a checksum are each checked.
 */
#include "catalog/CatalogVerify.h"

#include "catalog/DiskFixture.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::test;
namespace fs = std::filesystem;

TEST(CatalogVerify, ListsMissingUnreadableAndDifferingFilesAndWritesNothing)
{
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        WriteDiskFile(dir / "cd" / (std::to_string(i) + ".mp3"), static_cast<uint32_t>(i));
    AddDisk(dir / "c.kvk", dir / "cd", "CD07");
    const std::string before = ReadFileText(dir / "c.kvk");

    // The options give the label and the disk's folder; the last two fields are left at their
    // defaults.
    CatalogVerifyOptions options{"CD07", (dir / "cd").string(), {}, {}};
    CatalogVerifyResult all = VerifyCatalogDisk(dir / "c.kvk", options);
    EXPECT_EQ(all.status, CatalogVerifyStatus::Verified);
    EXPECT_EQ(all.good, 5u);
    // Rows list only problems, so a fully good disk has none.
    EXPECT_TRUE(all.rows.empty());
    EXPECT_FALSE(all.AnyDiffer());

    fs::remove(dir / "cd" / "1.mp3");
    Bytes changed = ReadBytes(dir / "cd" / "3.mp3");
    // One bit of byte 50, inside the audio, is flipped: the file keeps its size and its checksum
    // changes.
    changed[50] ^= 1;
    WriteBytes(dir / "cd" / "3.mp3", changed);
    fs::permissions(dir / "cd" / "4.mp3", fs::perms::none);
    // Root could still read a file with no permission bits. The lambda returns whether its own
    // expectations passed, so a failure inside it shows up in ran.
    const bool ran = RunWithoutRootPowers([&] {
        const CatalogVerifyResult r = VerifyCatalogDisk(dir / "c.kvk", options);
        EXPECT_EQ(r.status, CatalogVerifyStatus::Verified);
        EXPECT_EQ(r.records, 5u);
        // Of the 5 records, only files 0 and 2 are still good.
        EXPECT_EQ(r.good, 2u);
        EXPECT_TRUE(r.AnyDiffer());
        std::vector<CatalogVerifyProblem> problems;
        for (const CatalogVerifyRow& row : r.rows)
            problems.push_back(row.problem);
        // Rows come in record order: 1.mp3 missing, 3.mp3 changed, 4.mp3 unreadable.
        EXPECT_EQ(problems, (std::vector<CatalogVerifyProblem>{CatalogVerifyProblem::Missing,
                                                               CatalogVerifyProblem::ChecksumDiffers,
                                                               CatalogVerifyProblem::Unreadable}));
        return !::testing::Test::HasFailure();
    });
    EXPECT_TRUE(ran);
    fs::permissions(dir / "cd" / "4.mp3", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFileText(dir / "c.kvk"), before);

    // The label is compared with case; the message names the stored label "CD07" in straight
    // quotes.
    options.label = "cd07";
    const CatalogVerifyResult unknown = VerifyCatalogDisk(dir / "c.kvk", options);
    EXPECT_EQ(unknown.status, CatalogVerifyStatus::UnknownLabel);
    EXPECT_NE(CatalogVerifyMessage(unknown, false).find("\"CD07\""), std::string::npos);
}

TEST(CatalogVerify, ARecordWithoutAChecksumIsNoDifference)
{
    TempDir dir;
    WriteDiskFile(dir / "cd" / "a.mp3", 1);
    // A record line written by hand with no checksum, for the one file on the disk.
    WriteText(dir / "c.kvk", std::string(kCatalogHeader) + "\r\n" + (dir / "cd" / "a.mp3").string() +
                                 ";CD;1062;;;;0;;;;;;;\r\n");
    const CatalogVerifyResult r = VerifyCatalogDisk(dir / "c.kvk", {"CD", (dir / "cd").string(), {}, {}});
    ASSERT_EQ(r.rows.size(), 1u);
    // A missing checksum is listed as a row but is not counted as a difference.
    EXPECT_EQ(r.rows[0].problem, CatalogVerifyProblem::NoChecksum);
    EXPECT_FALSE(r.AnyDiffer());
}
