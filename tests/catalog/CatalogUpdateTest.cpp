/*
 * Tests the catalog update end to end: ScanForCatalogUpdate compares one label's records with the
 * files below a folder and sorts each into a class, and ApplyCatalogUpdate rewrites only that
 * label's lines from the finished report. Scan and RowFor are small helpers; the DiskFixture
 * builders write real MP3 disks and catalogs into temporary folders, so checksums and tags are
 * real. Every apply needs a report from an earlier scan, and the tests check that the scan alone
 * never writes, that the report's counts add up, and that a failed or stale apply leaves the
 * catalog byte for byte.
 */
#include "catalog/CatalogUpdate.h"

#include "catalog/CatalogRestore.h"
#include "catalog/DiskFixture.h"
#include "compare/Checksum.h"
#include "support/FailingSystem.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::test;
namespace fs = std::filesystem;

namespace {

// Only the label and the folder are set; every other option keeps its default, so each test scans
// the same way.
CatalogUpdateScan Scan(const fs::path& catalog, const fs::path& folder, std::string_view label)
{
    CatalogUpdateOptions options;
    options.label = std::string(label);
    options.folder = folder.string();
    return ScanForCatalogUpdate(catalog, options);
}

// A removed file's row has only an old path and an added file's row only a new path, so the old
// path is used where there is one. A moved file is therefore found by its old name. Returns the
// first row whose path ends with suffix, or null if none does; the leading "/" in suffixes like
// "/b.mp3" keeps "/ab.mp3" from matching.
const CatalogUpdateRow* RowFor(const CatalogUpdateReport& report, const std::string& suffix)
{
    for (const CatalogUpdateRow& row : report.rows) {
        const std::string& path = row.oldPath.empty() ? row.newPath : row.oldPath;
        if (path.size() >= suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            return &row;
    }
    return nullptr;
}

} // namespace

// The disk of 300 files after 5 deletions, 7 additions, 10 retaggings, 2 audio changes and 3
// renames: each file lands in its class, applying touches no other disk's line, and the updated
// disk then reads as unchanged.
TEST(CatalogUpdate, ClassifiesEveryChangeOfADiskAndAppliesOnlyItsLines)
{
    // CD01 gets 3 records, CD07 gets 300 (half of them under a/, half under b/) and CD02 gets 2,
    // in that order in the file.
    Catalogued c(300);
    const std::string before = ReadFileText(c.catalog);

    // Changes the files on disk and returns the class each touched path should get; untouched
    // files should come out Kept.
    const std::map<std::string, CatalogUpdateClass> expected = ChangeTheDisk(c);

    const CatalogUpdateScan scan = Scan(c.catalog, c.disk, "CD07");
    ASSERT_EQ(scan.status, CatalogUpdateStatus::Ready) << CatalogUpdateScanMessage(scan, false);
    const CatalogUpdateReport& report = scan.report;
    // The disk had 300 records; it now has 300 - 5 + 7 = 302 files, because renames and in-place
    // edits keep the file count.
    EXPECT_EQ(report.labelRecords, 300u);
    EXPECT_EQ(report.found, 302u);
    // Kept is 300 - 5 removed - 10 retagged - 2 changed - 3 moved = 280; a moved file takes one
    // row, not a removal plus an addition.
    EXPECT_EQ(report.Count(CatalogUpdateClass::Kept), 280u);
    EXPECT_EQ(report.Count(CatalogUpdateClass::Removed), 5u);
    EXPECT_EQ(report.Count(CatalogUpdateClass::Added), 7u);
    EXPECT_EQ(report.Count(CatalogUpdateClass::TagEdited), 10u);
    EXPECT_EQ(report.Count(CatalogUpdateClass::ContentChanged), 2u);
    EXPECT_EQ(report.Count(CatalogUpdateClass::Moved), 3u);
    EXPECT_EQ(report.Count(CatalogUpdateClass::CannotTell), 0u);
    EXPECT_FALSE(report.MostRemoved());
    for (const auto& [path, kind] : expected) {
        SCOPED_TRACE(path);
        const CatalogUpdateRow* row = RowFor(report, path);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->kind, kind) << CatalogUpdateClassName(row->kind);
        // Every class except Removed carries a line to write, because Removed is the only class
        // with no file.
        EXPECT_EQ(row->newLine.empty(), kind == CatalogUpdateClass::Removed);
    }
    EXPECT_EQ(ReadFileText(c.catalog), before) << "the report alone writes nothing";

    TempDir journal;
    CatalogDeleteJournal journaled;
    journaled.options.enabled = true;
    journaled.options.folder = journal.path();
    const CatalogDeleteResult applied = ApplyCatalogUpdate(report, journaled);
    ASSERT_EQ(applied.status, CatalogDeleteStatus::Deleted);
    const std::string after = ReadFileText(c.catalog);
    // Filtering out CD07 from both texts shows that CD01's and CD02's lines keep their bytes and
    // their order.
    EXPECT_EQ(LinesNotOf(after, "CD07"), LinesNotOf(before, "CD07"));
    CatalogTable table;
    ASSERT_EQ(LoadCatalog(c.catalog, table).status, CatalogLoadStatus::Loaded);
    // 3 CD01 records + 302 CD07 records + 2 CD02 records.
    EXPECT_EQ(table.Count(), 3u + 302u + 2u);

    // A second scan of the same folder must find nothing left to do: all 302 files now match their
    // records.
    const CatalogUpdateScan again = Scan(c.catalog, c.disk, "CD07");
    ASSERT_EQ(again.status, CatalogUpdateStatus::Ready);
    EXPECT_EQ(again.report.Count(CatalogUpdateClass::Kept), 302u);
    EXPECT_FALSE(again.report.HasChanges());

    // The journaled rewrite is taken back by the catalog's undo, to the byte.
    const std::vector<fs::path> batches = JournalBatchFiles(journal.path());
    // One apply writes one journal batch.
    ASSERT_EQ(batches.size(), 1u);
    JournalBatchRecord batch;
    // ReadJournalBatch, like the other calls here checked with ASSERT_FALSE, reports success as
    // false.
    ASSERT_FALSE(ReadJournalBatch(batches[0], batch));
    EXPECT_EQ(batch.header.operation, "catalog update");
    ASSERT_EQ(batch.catalogChanges.size(), 1u);
    // Restoring the one recorded catalog change must give back the exact text read before
    // ChangeTheDisk.
    const CatalogRestoreResult undone = RestoreCatalogChange(batch.catalogChanges[0], {});
    EXPECT_EQ(undone.status, CatalogRestoreStatus::Restore);
    EXPECT_EQ(ReadFileText(c.catalog), before);
}

TEST(CatalogUpdate, KeptLinesKeepTheirBytesAndPlaceWhenOthersChange)
{
    Catalogued c(4);
    const std::string before = ReadFileText(c.catalog);
    // Only file 1's title changes, so only its record's line should differ after the apply.
    Retag(c.File(1), "New title");
    const CatalogUpdateScan scan = Scan(c.catalog, c.disk, "CD07");
    ASSERT_EQ(scan.status, CatalogUpdateStatus::Ready);
    ASSERT_EQ(ApplyCatalogUpdate(scan.report).status, CatalogDeleteStatus::Deleted);

    // Only the retagged file's line differs, in its place.
    const std::vector<std::string> old = LinesNotOf(before, "");
    const std::vector<std::string> now = LinesNotOf(ReadFileText(c.catalog), "");
    ASSERT_EQ(old.size(), now.size());
    std::size_t differing = 0;
    // The lines are compared by position, so a kept line that moved up or down would count as
    // differing too.
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (old[i] != now[i]) {
            ++differing;
            EXPECT_NE(now[i].find("New title"), std::string::npos);
        }
    }
    EXPECT_EQ(differing, 1u);
}

TEST(CatalogUpdate, MatchesADiskMountedElsewhere)
{
    Catalogued c(6);
    const fs::path elsewhere = c.dir / "mnt" / "cdrom";
    fs::create_directories(elsewhere.parent_path());
    // The folder moves to mnt/cdrom, so every stored absolute path is now wrong. All 6 files still
    // pair, which shows that records are matched by their path below the folder.
    fs::rename(c.disk, elsewhere);
    const CatalogUpdateScan scan = Scan(c.catalog, elsewhere, "CD07");
    ASSERT_EQ(scan.status, CatalogUpdateStatus::Ready);
    EXPECT_EQ(scan.report.Count(CatalogUpdateClass::Kept), 6u);
    EXPECT_FALSE(scan.report.HasChanges());
}

TEST(CatalogUpdate, RefusesWhatItCannotDoWithoutWriting)
{
    Catalogued c(6);
    const std::string before = ReadFileText(c.catalog);

    // Labels differing only in case are different disks; the message names the one there is.
    const CatalogUpdateScan lower = Scan(c.catalog, c.disk, "cd07");
    EXPECT_EQ(lower.status, CatalogUpdateStatus::UnknownLabel);
    EXPECT_EQ(lower.sameButCase, "CD07");
    EXPECT_NE(CatalogUpdateScanMessage(lower, false).find("differing in case"), std::string::npos);
    EXPECT_NE(CatalogUpdateScanMessage(lower, true).find("„CD07“"), std::string::npos);

    // Another disk's folder: most records would go, which the callers must confirm.
    const CatalogUpdateScan wrong = Scan(c.catalog, c.dir / "cd02", "CD07");
    ASSERT_EQ(wrong.status, CatalogUpdateStatus::Ready);
    EXPECT_TRUE(wrong.report.MostRemoved());
    EXPECT_EQ(wrong.report.Count(CatalogUpdateClass::Added), 2u);

    // A folder that does not exist and a catalog that does not exist are told apart by status.
    // None of the refusals above writes the catalog.
    EXPECT_EQ(Scan(c.catalog, c.dir / "none", "CD07").status, CatalogUpdateStatus::FolderUnreadable);
    EXPECT_EQ(Scan(c.dir / "none.kvk", c.disk, "CD07").status, CatalogUpdateStatus::CatalogMissing);
    EXPECT_EQ(ReadFileText(c.catalog), before);
}

// The rewrite is the delete's: a failure at any step, or a catalog changed since the report, leaves
// the catalog byte for byte and no temporary file.
TEST(CatalogUpdate, ApplyFailureLeavesTheCatalogAsItWas)
{
    Catalogued c(4);
    // A retag gives the report one change to write, so every fault point below is actually
    // reached.
    Retag(c.File(0), "Other");
    const CatalogUpdateScan scan = Scan(c.catalog, c.disk, "CD07");
    ASSERT_EQ(scan.status, CatalogUpdateStatus::Ready);
    ASSERT_TRUE(scan.report.HasChanges());
    const std::string before = ReadFileText(c.catalog);
    for (const FaultPoint point :
         {FaultPoint::Create, FaultPoint::Write, FaultPoint::Flush, FaultPoint::Rename}) {
        // A new FailingSystem is made for each fault point, and its scope ends with the loop
        // iteration, so only that one step fails.
        FailingSystem failing({point});
        const CatalogDeleteResult r = ApplyCatalogUpdate(scan.report);
        EXPECT_EQ(r.status, CatalogDeleteStatus::Failed);
        EXPECT_EQ(ReadFileText(c.catalog), before);
        // A failed step must also remove the temporary file the rewrite made.
        EXPECT_FALSE(HasTemporary(c.dir));
    }
    // A line appended after the scan makes the report stale. The apply must refuse with Changed
    // rather than overwrite the new line.
    ASSERT_FALSE(AppendCatalogLine(c.catalog, "x.mp3;CD09;1;;;;0;;;;;;;"));
    const std::string appended = ReadFileText(c.catalog);
    EXPECT_EQ(ApplyCatalogUpdate(scan.report).status, CatalogDeleteStatus::Changed);
    EXPECT_EQ(ReadFileText(c.catalog), appended);
}

// The tag-edited rule on files as a disk holds them: the old file's record against the new
// file's audio.
TEST(CatalogUpdate, RebuildsTheOldTagToTellAnEditedTagFromChangedAudio)
{
    const Bytes audio = DiskAudio(7);
    // ID3v1 bytes 3 to 124 are the text fields after "TAG". Turning only the zeros there into
    // spaces leaves the track marker, track and genre in bytes 125 to 127 as they were.
    const Bytes zeroed = TagRecord("Title", "Artist", "", "1999", "c", 5, 17);
    Bytes spaced = zeroed;
    for (std::size_t i = 3; i < 125; ++i)
        if (spaced[i] == 0)
            spaced[i] = ' ';
    Bytes emptyTag = TagRecord("", "", "", "", "", 0, 255);
    // The comment fills the whole 30 bytes and the track is 0, so the tag has no room for a track
    // number.
    Bytes noTrack = TagRecord("T", "", "", "", "a comment just thirty bytes ok", 0, 0);
    // The stored catalog line cannot hold the field separator ";", so this title is stored with a
    // comma. When the rebuilt tag does not match, the code cannot tell whether the comma was a
    // semicolon, and the answer is "unknown" with reason CommaInTag. A title that really was "a,b"
    // rebuilds exactly and matches.
    Bytes comma = TagRecord("a;b", "", "", "", "", 0, 1);
    Bytes realComma = TagRecord("a,b", "", "", "", "", 0, 1);
    struct Case {
        const char* name;
        Bytes oldTag; // empty: the old file had no tag
        bool sameAudio;
        std::optional<bool> expected;
        CatalogUpdateReason reason;
    };
    const Case cases[] = {
        {"space-padded tag with a track", spaced, true, true, CatalogUpdateReason::None},
        {"zero-padded tag", zeroed, true, true, CatalogUpdateReason::None},
        {"empty tag, genre 255", emptyTag, true, true, CatalogUpdateReason::None},
        {"no track, 30-byte comment", noTrack, true, true, CatalogUpdateReason::None},
        {"file had no tag", {}, true, true, CatalogUpdateReason::None},
        {"a comma that was a comma", realComma, true, true, CatalogUpdateReason::None},
        {"audio changed", spaced, false, false, CatalogUpdateReason::None},
        {"no tag and audio changed", {}, false, false, CatalogUpdateReason::None},
        {"a comma that was a semicolon", comma, true, std::nullopt, CatalogUpdateReason::CommaInTag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Bytes old = audio;
        Append(old, c.oldTag);
        WriteBytes(dir / "old.mp3", old);
        FoundFile file{dir.path().string(), "old.mp3", static_cast<int64_t>(old.size()), 0};
        TAudioInfo info;
        CatalogLine line;
        // The record is built from the old file: the seed-7 audio plus the case's tag, or no tag
        // at all.
        ASSERT_FALSE(BuildCatalogLine(file, "CD", true, info, line));
        CatalogTable table;
        ASSERT_TRUE(table.AddLine(line.text));

        // The new file always carries another tag ("Quite another"), so only the audio and a
        // correct rebuild of the old tag decide the result.
        Bytes now = c.sameAudio ? audio : DiskAudio(8);
        Append(now, TagRecord("Quite another", "", "", "", "", 0, 3));
        WriteBytes(dir / "new.mp3", now);
        uint32_t reg = 0;
        ASSERT_FALSE(AudioCrcRegister(dir / "new.mp3", reg));
        // Every case expects None or CommaInTag, so this starting value shows that
        // AudioMatchesRecord always overwrites reason.
        CatalogUpdateReason reason = CatalogUpdateReason::TagNotRebuilt;
        EXPECT_EQ(AudioMatchesRecord(table.Record(1), reg, reason), c.expected);
        EXPECT_EQ(reason, c.reason);
    }

    // Without a checksum, and with a field no tag can hold, nothing can be told.
    CatalogTable table;
    // The first record leaves empty the field the other two set, and is reported as NoChecksum.
    // The second has a 31-character field, one more than an ID3v1 text field holds. The third
    // names a genre that is not in the list. For the last two the tag cannot be rebuilt.
    ASSERT_TRUE(table.AddLine("a.mp3;CD;100;;;;0;T;;;;;;"));
    ASSERT_TRUE(table.AddLine("a.mp3;CD;100;;5;;0;" + std::string(31, 'x') + ";;;;;;"));
    ASSERT_TRUE(table.AddLine("a.mp3;CD;100;;5;;0;T;;;No Such Genre;;;"));
    CatalogUpdateReason reason;
    EXPECT_EQ(AudioMatchesRecord(table.Record(1), 0, reason), std::nullopt);
    EXPECT_EQ(reason, CatalogUpdateReason::NoChecksum);
    EXPECT_EQ(AudioMatchesRecord(table.Record(2), 0, reason), std::nullopt);
    EXPECT_EQ(reason, CatalogUpdateReason::TagNotRebuilt);
    EXPECT_EQ(AudioMatchesRecord(table.Record(3), 0, reason), std::nullopt);
    EXPECT_EQ(reason, CatalogUpdateReason::TagNotRebuilt);
}

TEST(CatalogUpdate, RecordsWithoutAChecksumAreNeverGuessed)
{
    TempDir dir;
    WriteDiskFile(dir / "cd" / "a.mp3", 1);
    WriteDiskFile(dir / "cd" / "b.mp3", 2);
    CatalogTable loaded;
    CatalogAddSettings settings;
    settings.diskLabel = "CD";
    settings.withCrc = false;
    {
        // The adder lives in its own block, so it is finished and gone before the scan reads the
        // catalog.
        CatalogAdder adder(loaded, dir / "c.kvk", settings);
        std::error_code ec;
        for (const char* name : {"a.mp3", "b.mp3"}) {
            const fs::path path = dir / "cd" / name;
            ASSERT_EQ(
                adder.Add({(dir / "cd").string(), name, static_cast<int64_t>(fs::file_size(path)), 0}, ec),
                CatalogAddOutcome::Written);
        }
        ASSERT_FALSE(adder.Finish());
    }
    ChangeAudio(dir / "cd" / "a.mp3");
    // Without a checksum, neither the changed audio of a.mp3 nor the missing tag of b.mp3 is
    // guessed at. b.mp3 is reported as CannotTell with reason NoChecksum.
    WriteDiskFile(dir / "cd" / "b.mp3", 2, false); // smaller: the tag is gone
    const CatalogUpdateScan scan = Scan(dir / "c.kvk", dir / "cd", "CD");
    ASSERT_EQ(scan.status, CatalogUpdateStatus::Ready);
    const CatalogUpdateRow* b = RowFor(scan.report, "/b.mp3");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, CatalogUpdateClass::CannotTell);
    EXPECT_EQ(b->reason, CatalogUpdateReason::NoChecksum);
    EXPECT_NE(CatalogUpdateDetail(*b, false).find("no checksum"), std::string::npos);
}

// Names are matched in the form records store them (Windows-1250, malformed bytes as "?"), so Czech
// names and names that are not UTF-8 find their records again.
TEST(CatalogUpdate, CzechAndMalformedNamesFindTheirRecords)
{
    TempDir dir;
    // The file names include UTF-8 with accents, two bytes that are not valid UTF-8, and a name
    // containing the catalog's field separator ";". The label is passed as the same raw bytes to
    // both the add and the scan.
    WriteDiskFile(dir / "cd" / "p\xC3\xADse\xC5\x88.mp3", 1);
    WriteDiskFile(dir / "cd" / "\xFF\xFE.mp3", 2);
    WriteDiskFile(dir / "cd" / "\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD" / "a;b.mp3", 3);
    AddDisk(dir / "c.kvk", dir / "cd", "\x8Eluv");
    const CatalogUpdateScan scan = Scan(dir / "c.kvk", dir / "cd", "\x8Eluv");
    ASSERT_EQ(scan.status, CatalogUpdateStatus::Ready) << CatalogUpdateScanMessage(scan, false);
    EXPECT_EQ(scan.report.Count(CatalogUpdateClass::Kept), 3u);
    EXPECT_FALSE(scan.report.HasChanges());
}

// Records written on another system (a drive letter, backslashes) pair with the files below the
// folder walked now; a folder holding only a few names of the disk pairs nothing.
TEST(CatalogUpdate, PairsRecordsWithFilesBelowTheDisksFolder)
{
    CatalogTable table;
    // Records 1 to 4, all labelled CD. Record 2 lies outside the E:\CD tree.
    for (const char* path : {"E:\\CD\\a.mp3", "/old/x.mp3", "E:\\CD\\sub\\b.mp3", "E:\\CD\\gone.mp3"})
        ASSERT_TRUE(table.AddLine(std::string(path) + ";CD;1;;;;0;;;;;;;"));
    const std::vector<std::size_t> cd{1, 3, 4};
    const std::vector<std::string_view> files{"/mnt/cd/new.mp3", "/mnt/cd/sub/b.mp3", "/mnt/cd/a.mp3"};
    using Matches = std::vector<std::optional<std::size_t>>;
    // The result has one entry per record in cd, each giving the index of its file. Record 1
    // (E:\CD\a.mp3) pairs with files[2], record 3 (sub\b.mp3) with files[1], and record 4
    // (gone.mp3) with nothing.
    EXPECT_EQ(MatchRecordsToFiles(table, cd, "/mnt/cd", files), (Matches{2, 1, std::nullopt}));
    // On its own, /old/x.mp3 has no counterpart below /mnt/cd.
    EXPECT_EQ(MatchRecordsToFiles(table, {2}, "/mnt/cd", files), (Matches{std::nullopt}));
    const std::vector<std::string_view> few{"/other/a.mp3", "/other/c.mp3", "/other/d.mp3"};
    // /other/a.mp3 shares a name with record 1, but the folder holds too few of the disk's names
    // to be taken for it, so nothing pairs.
    EXPECT_EQ(MatchRecordsToFiles(table, cd, "/other", few),
              (Matches{std::nullopt, std::nullopt, std::nullopt}));
}
