/*
 * Tests the fill operation, which cuts a file name into ID3v1 fields in the order of a digit
 * string. PlanFill reads the checked files into a FillPlan and touches no bytes. FillPreviewRows
 * turns the plan into before/after rows. CarryOutFill writes the plan and returns a BatchReport.
 * One TAudioInfo working object is passed through planning and every run, so the tests also check
 * that one file's values do not leak into the next. The cases cover overwrite on and off,
 * truncation to the 30-character field, conversion to Windows-1250, read-only files and the notes
 * the preview adds.
 */
#include "tagedit/FillPlan.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "support/TagSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

constexpr const char* kV11 = "tag-v11-id3tool.mp3"; // title/artist/album set, year 2001, track 7, genre 17
// A fixture without an ID3v1 tag, so a fill appends a whole 128-byte record to it, as the size
// check in the first test expects.
constexpr const char* kNoTag = "l3-mpeg1-44k-128k-jstereo.mp3";

// A small MP3 with a tag of the given track (0: the form without a track).
void MakeTagged(const fs::path& path, int track)
{
    // Only the track number varies between callers; the text fields are all "Old …" values, so a
    // kept value is easy to tell from a parsed one.
    Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 2);
    Append(bytes, TagRecord("Old title", "Old artist", "Old album", "1999", "Old comment", track, 17));
    WriteBytes(path, bytes);
}

// Marks every path as checked; PlanFill leaves out entries whose flag is false, as the unchecked
// entry in the first test shows.
std::vector<BatchFile> Checked(const std::vector<fs::path>& paths)
{
    std::vector<BatchFile> files;
    for (const fs::path& path : paths)
        files.push_back({path, true});
    return files;
}

// The order string uses the digits that FieldOrderFromNames yields: 1 track, 2 title, 3 album, 4
// artist. So "421" reads artist, then title, then track.
FillOptions Options(std::string order, std::string separator, bool overwrite = true)
{
    FillOptions options;
    options.fieldOrder = std::move(order);
    options.separator = std::move(separator);
    options.overwrite = overwrite;
    return options;
}

} // namespace

// The plan must leave both files byte for byte as they were; only CarryOutFill writes, and it
// writes exactly the values the preview showed.
TEST(FillPlan, PlansWithoutTouchingTheDiskAndWritesWhatItShowed)
{
    TempDir dir;
    const fs::path tagged = CopyFixture(kV11, dir.path(), "Band - Song - 03.mp3");
    const fs::path plain = CopyFixture(kNoTag, dir.path(), "Band - Song - 04.mp3");
    const Bytes taggedBefore = ReadBytes(tagged), plainBefore = ReadBytes(plain);
    TAudioInfo working;
    // Three entries go in, but the unchecked one is dropped, so the plan has two; its path names
    // no existing file.
    FillPlan plan = PlanFill({{tagged, true}, {dir / "unchecked.mp3", false}, {plain, true}},
                             Options("421", " - "), working);
    EXPECT_EQ(ReadBytes(tagged), taggedBefore);
    EXPECT_EQ(ReadBytes(plain), plainBefore);
    ASSERT_EQ(plan.entries.size(), 2U);

    // With "421" and " - ", "Band - Song - 03" gives artist Band, title Song and track 3; album is
    // not in the order, so it shows empty.
    const std::vector<PreviewRow> rows = FillPreviewRows(plan);
    const std::vector<std::array<std::string, 3>> expected = {
        {"Band - Song - 03.mp3", "=>", "Band - Song - 03.mp3"},
        {"title: Title with exactly 30 chars...", "=>", "title: Song"},
        {"artist: Artist of the fixture", "=>", "artist: Band"},
        {"album: Album of the fixture", "=>", "album: "},
        {"track: 7", "=>", "track: 3"},
        {"", "", ""},
        {"Band - Song - 04.mp3", "=>", "Band - Song - 04.mp3"},
        {" (soubor nemá ID3 tag)", "=>", "title: Song"},
        {"", "=>", "artist: Band"},
        {"", "=>", "album: "},
        {"", "=>", "track: 4"},
        {"", "", ""},
    };
    // Six rows per file (the name, four fields and a blank row), giving 12 rows for two files.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ((std::array<std::string, 3>{rows[i].before, rows[i].marker, rows[i].after}), expected[i])
            << i;

    // The same working object that planned the run is passed to the run.
    const BatchReport report = CarryOutFill(plan, working);
    EXPECT_EQ(report.done, 2);
    EXPECT_TRUE(report.failed.empty());
    const TID3v1Tag a = ReadTag(tagged);
    EXPECT_EQ(a.Title, "Song");
    EXPECT_EQ(a.Artist, "Band");
    EXPECT_EQ(a.Album, ""); // overwrite: a field outside the order is cleared
    EXPECT_EQ(a.Track, 3);
    EXPECT_EQ(a.Year, "2001"); // Year, Comment and genre stay the file's own
    EXPECT_EQ(a.Comment, "ID3v1.1 written by id3tool");
    EXPECT_EQ(a.Genre, 17);
    const TID3v1Tag b = ReadTag(plain);
    // A file with no tag gets a new one; the fields that are not parsed start empty and genre
    // starts at NoGenre.
    EXPECT_TRUE(b.HasTag);
    EXPECT_EQ(b.Title, "Song");
    EXPECT_EQ(b.Track, 4);
    EXPECT_EQ(b.Genre, NoGenre);
    EXPECT_EQ(b.Year + b.Comment, "");
    // The new record is appended after the audio rather than overwriting any of it.
    EXPECT_EQ(fs::file_size(plain), plainBefore.size() + 128);
}

TEST(FillPlan, KeepsTheTagsOwnValuesWithoutOverwrite)
{
    TempDir dir;
    const fs::path file = dir / "05 New title.mp3";
    MakeTagged(file, 0);
    TAudioInfo working;
    // With "12" and a blank separator, "05 New title" gives track 5 and title "New title". Because
    // overwrite is off, the tag's non-empty title and album are kept, but its missing track is
    // filled in.
    FillPlan plan = PlanFill(Checked({file}), Options("12", " ", false), working);
    CarryOutFill(plan, working);
    const TID3v1Tag tag = ReadTag(file);
    EXPECT_EQ(tag.Title, "Old title");
    EXPECT_EQ(tag.Track, 5); // the tag had no track number of its own
    EXPECT_EQ(tag.Album, "Old album");
}

TEST(FillPlan, EveryFileGetsItsOwnTrackAfterAWorkingTagReset)
{
    // The working tag carries the first file's track 5; the untagged second file parses track 5
    // too and must get it, not the form without a track.
    TempDir dir;
    const fs::path first = dir / "05 A.mp3";
    MakeTagged(first, 5);
    // The second file has no tag, so its values come from the working tag after it is reset, not
    // from the first file.
    const fs::path second = CopyFixture(kNoTag, dir.path(), "05 B.mp3");
    TAudioInfo working;
    // Both names begin with "05", so both files parse to track 5.
    FillPlan plan = PlanFill(Checked({first, second}), Options("12", " "), working);
    CarryOutFill(plan, working);
    const TID3v1Tag tag = ReadTag(second);
    // NoTrack would mean the tag was saved in the form without a track, which would lose the
    // parsed 5.
    EXPECT_FALSE(tag.NoTrack);
    EXPECT_EQ(tag.Track, 5);
    EXPECT_EQ(tag.Title, "B");
}

TEST(FillPlan, NamesAreCutToTheFieldAndConvertedToWindows1250)
{
    TempDir dir;
    // The title is 41 characters long, so the 30-character field keeps "An extremely long title
    // that w".
    const std::string longTitle = "An extremely long title that will not fit";
    struct Case {
        std::string name;
        std::string title; // Windows-1250
        int track;
    };
    const std::vector<Case> cases = {
        {"01 " + longTitle + ".mp3", longTitle.substr(0, 30), 1},
        {"02 Song   .mp3", "Song", 2}, // blanks before the extension are not parsed
        {"03 Píseň.mp3", Utf8ToCp1250("Píseň"), 3},
        {"04 日本.mp3", "??", 4},
        {"05 bad\xFF.mp3", "bad?", 5},
    };
    // Every case copies the untagged fixture under its own name, so only the name decides the tag.
    std::vector<fs::path> paths;
    for (const Case& c : cases)
        paths.push_back(CopyFixture(kNoTag, dir.path(), c.name));
    TAudioInfo working;
    FillPlan plan = PlanFill(Checked(paths), Options("12", " "), working);
    // All five files are written, including the ones whose titles had to be cut or replaced.
    EXPECT_EQ(CarryOutFill(plan, working).done, static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const TID3v1Tag tag = ReadTag(paths[i]);
        EXPECT_EQ(tag.Title, cases[i].title) << cases[i].name;
        EXPECT_EQ(tag.Track, cases[i].track) << cases[i].name;
    }
}

// A read-only file fails without changing the other files or the run's count.
TEST(FillPlan, AWriteProtectedFileIsSkippedAndCounted)
{
    TempDir dir;
    const fs::path locked = CopyFixture(kNoTag, dir.path(), "01 Locked.mp3");
    const fs::path open = CopyFixture(kNoTag, dir.path(), "02 Open.mp3");
    ::chmod(locked.c_str(), 0444);
    // Snapshot of the locked file, to show that the failed write left no bytes behind.
    const Bytes before = ReadBytes(locked);
    TAudioInfo working;
    FillPlan plan = PlanFill(Checked({locked, open}), Options("12", " "), working);
    const BatchReport report = CarryOutFill(plan, working);
    EXPECT_EQ(report.done, 1);
    EXPECT_EQ(report.failed, std::vector<fs::path>{locked});
    // The failure is recorded on the plan entry as well as in the report.
    EXPECT_FALSE(plan.entries[0].done);
    EXPECT_EQ(ReadBytes(locked), before);
    EXPECT_EQ(ReadTag(open).Title, "Open");

    // With the attribute setting on it is written and protected again.
    BatchRunOptions run;
    // With changeAttributes set, the run may lift the read-only mode to write the file and then
    // put the mode back.
    run.changeAttributes = true;
    // A fresh plan for the locked file alone, reusing the same working object.
    plan = PlanFill(Checked({locked}), Options("12", " "), working);
    EXPECT_EQ(CarryOutFill(plan, working, run).done, 1);
    EXPECT_EQ(ReadTag(locked).Title, "Locked");
    struct stat st {};
    ASSERT_EQ(::stat(locked.c_str(), &st), 0);
    // The mode ends as 0444 again, not as the writable mode used during the write.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// The preview marks the rows whose value the field cannot hold as given; a kept value has no mark.
TEST(FillPlan, PreviewNotesOnCutAndReplacedValues)
{
    TempDir dir;
    const fs::path cut = CopyFixture(kNoTag, dir.path(), "An extremely long title that will not fit - X.mp3");
    const fs::path replaced = CopyFixture(kNoTag, dir.path(), "日本 - X.mp3");
    const fs::path fits = CopyFixture(kNoTag, dir.path(), "Píseň - X.mp3");
    TAudioInfo working;
    // "24" with " - " reads title, then artist. The three files give 18 rows, six each.
    const FillPlan plan = PlanFill(Checked({cut, replaced, fits}), Options("24", " - "), working);
    const std::vector<PreviewRow> rows = FillPreviewRows(plan);
    ASSERT_EQ(rows.size(), 18u);
    // Row 1 is the first file's title: 30 characters are kept and the 11 cut off, "ill not fit",
    // are named in the note.
    ASSERT_EQ(rows[1].notes.size(), 1u);
    EXPECT_EQ(rows[1].notes[0], "title: zkráceno na 30 znaků, vypadne „ill not fit“");
    // Row 7 is the second file's title (six rows per file plus one); characters that have no
    // Windows-1250 code become "?".
    ASSERT_EQ(rows[7].notes.size(), 1u);
    EXPECT_EQ(rows[7].notes[0], "title: „日本“ nemá znak ve Windows-1250, zapíše se „?“");
    // These are the artist and album rows of the first file, the artist row of the second, and the
    // title and artist rows of the third. "Píseň" fits Windows-1250 and 30 characters, so none of
    // them is marked.
    for (const std::size_t i : {2u, 3u, 8u, 13u, 14u})
        EXPECT_TRUE(rows[i].notes.empty()) << i << ": " << rows[i].after;
    // The plan entry carries the same single note that its preview row shows.
    EXPECT_EQ(plan.entries[0].notes.size(), 1u);
}
