/*
 * Tests for find-and-replace over file names, ID3v1 fields, or both, for ticked files. PlanReplace
 * computes one entry per file, each with a NameProblem, and renames nothing. ReplacePreviewRows
 * turns the plan into rows of before, marker and after. CarryOutReplace applies the plan with the
 * same TAudioInfo and returns done and the failed files. A tag change is written before the
 * rename, so a refused rename still leaves the new tag in place.
 */
#include "tagedit/ReplacePlan.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "support/TagSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

// A fixture copied under several names; the tests treat it as a file with no ID3 tag.
constexpr const char* kNoTag = "l3-mpeg1-44k-128k-jstereo.mp3";

// Two frames followed by an ID3v1 record with track 3. The default artist begins with "01 " so the
// tests can show that stripTrack only touches the title.
void MakeTagged(const fs::path& path, std::string_view title, std::string_view artist = "01 Artist",
                std::string_view album = "Album", std::string_view comment = "Comment")
{
    Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 2);
    Append(bytes, TagRecord(title, artist, album, "1999", comment, 3, 17));
    WriteBytes(path, bytes);
}

std::vector<BatchFile> Checked(const fs::path& dir, const std::vector<std::string>& names)
{
    std::vector<BatchFile> files;
    for (const std::string& name : names)
        files.push_back({dir / name, true});
    return files;
}

// Sets only the find and replace texts; the other options keep their defaults, which change names
// and show name rows only.
ReplaceOptions Names(std::string find, std::string with)
{
    ReplaceOptions options;
    options.steps.find = std::move(find);
    options.steps.with = std::move(with);
    return options;
}

// Puts a row's three visible texts into one array so they can be compared in a single step.
std::array<std::string, 3> Texts(const PreviewRow& row)
{
    return {row.before, row.marker, row.after};
}

} // namespace

// Only the stem changes, so ".MP3" keeps its case. Plain.mp3 has no "_" and still counts as done.
TEST(ReplacePlan, NamesChangeTheirStemAndKeepTheirExtension)
{
    TempDir dir;
    for (const char* name : {"My_Band_-_Song.MP3", "Plain.mp3", "Žluťoučký_kůň.mp3"})
        CopyFixture(kNoTag, dir.path(), name);
    TAudioInfo working;
    ReplacePlan plan =
        PlanReplace(Checked(dir.path(), {"My_Band_-_Song.MP3", "Plain.mp3", "Žluťoučký_kůň.mp3"}),
                    Names("_", " "), working);
    EXPECT_EQ(NamesIn(dir.path()),
              (std::vector<std::string>{"My_Band_-_Song.MP3", "Plain.mp3", "Žluťoučký_kůň.mp3"}));
    const std::vector<PreviewRow> rows = ReplacePreviewRows(plan);
    ASSERT_EQ(rows.size(), 3U); // names only: one row per file, no blank rows
    EXPECT_EQ(Texts(rows[0]), (std::array<std::string, 3>{"My_Band_-_Song.MP3", "=>", "My Band - Song.MP3"}));

    const BatchReport report = CarryOutReplace(plan, working);
    EXPECT_EQ(report.done, 3); // a name without the search text is "renamed" to itself
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(NamesIn(dir.path()),
              (std::vector<std::string>{"My Band - Song.MP3", "Plain.mp3", "Žluťoučký kůň.mp3"}));
}

// Checks two refusals: a replacement with a control character, and a link renamed in the same run
// as its target.
TEST(ReplacePlan, NoControlCharacterAndNoLinkIntoTheRun)
{
    TempDir dir;
    CopyFixture(kNoTag, dir.path(), "a_b.mp3");
    CopyFixture(kNoTag, dir.path(), "c_d.mp3");
    fs::create_symlink("c_d.mp3", dir / "link_c.mp3");
    TAudioInfo working;
    // A replacement text with a line feed would break a listing or a playlist line in two.
    ReplacePlan plan = PlanReplace(Checked(dir.path(), {"a_b.mp3"}), Names("_", "\n"), working);
    EXPECT_EQ(plan.entries[0].problem, NameProblem::InvalidName);
    // The link and its target in one run: the link would dangle, so only the target is renamed.
    plan = PlanReplace(Checked(dir.path(), {"link_c.mp3", "c_d.mp3"}), Names("_", "-"), working);
    // The link is refused and its target is renamed, so link_c.mp3 still points at the old name
    // c_d.mp3.
    EXPECT_EQ(plan.entries[0].problem, NameProblem::LinkedInRun);
    EXPECT_EQ(plan.entries[1].problem, NameProblem::None);
    CarryOutReplace(plan, working);
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"a_b.mp3", "c-d.mp3", "link_c.mp3"}));
}

// Rows come in this order per file: the name row, then one row each for title, artist, album and
// comment, then a blank row. A file with no tag shows a note row instead of the field rows.
// stripTrack removes the leading "01 " from the name and the title only. squeeze turns "A  B" into
// "A B". Replacing "x" with nothing would empty the comment, so the comment keeps "x".
TEST(ReplacePlan, TagFieldsAndTheirRows)
{
    TempDir dir;
    MakeTagged(dir / "01 - Intro.mp3", "01 - Intro", "01 Artist", "A  B", "x");
    const fs::path untagged = CopyFixture(kNoTag, dir.path(), "02 Plain.mp3");
    // The size before the run shows later that the untagged file gains no tag.
    const auto untaggedSize = fs::file_size(untagged);
    ReplaceOptions options;
    options.inTags = true;
    options.steps.find = "x";
    options.steps.with = ""; // empties the comment: the field keeps its value
    options.steps.squeeze = true;
    options.steps.stripTrack = true;
    TAudioInfo working;
    ReplacePlan plan = PlanReplace(Checked(dir.path(), {"01 - Intro.mp3", "02 Plain.mp3"}), options, working);
    const std::vector<PreviewRow> rows = ReplacePreviewRows(plan);
    const std::vector<std::array<std::string, 3>> expected = {
        {"01 - Intro.mp3", "=>", "- Intro.mp3"},
        {"title: 01 - Intro", "=>", "title: - Intro"},
        {"artist: 01 Artist", "=>", "artist: 01 Artist"}, // no strip outside Title
        {"album: A  B", "=>", "album: A B"},
        {"comment: x", "=>", "comment: x"},
        {"", "", ""},
        {"02 Plain.mp3", "=>", "Plain.mp3"},
        {"   (soubor nemá ID3 tag)", "", ""},
        {"", "", ""},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(Texts(rows[i]), expected[i]) << i;

    // Both files count as done; the untagged one is only renamed.
    EXPECT_EQ(CarryOutReplace(plan, working).done, 2);
    const TID3v1Tag tag = ReadTag(dir / "- Intro.mp3");
    EXPECT_EQ(tag.Title, "- Intro");
    EXPECT_EQ(tag.Artist, "01 Artist");
    EXPECT_EQ(tag.Album, "A B");
    EXPECT_EQ(tag.Comment, "x");
    EXPECT_EQ(tag.Track, 3);
    // A file without a tag gets none.
    EXPECT_EQ(fs::file_size(dir / "Plain.mp3"), untaggedSize);
    EXPECT_FALSE(ReadTag(dir / "Plain.mp3").HasTag);
}

TEST(ReplacePlan, OnlyTickedFieldsChangeAndCaseCanBeIgnored)
{
    TempDir dir;
    // Tag bytes are stored in Windows-1250, so the UTF-8 texts are converted before writing and
    // before comparing.
    MakeTagged(dir / "a.mp3", Utf8ToCp1250("KŮŇ a kůň"), Utf8ToCp1250("kůň"), Utf8ToCp1250("Kůň"));
    ReplaceOptions options = Names("kůň", "pes");
    options.inNames = false;
    options.inTags = true;
    // With case ignored, "KŮŇ" matches as well. Album is unticked, so "Kůň" stays as it is.
    options.steps.caseSensitive = false;
    options.album = false;
    TAudioInfo working;
    ReplacePlan plan = PlanReplace(Checked(dir.path(), {"a.mp3"}), options, working);
    CarryOutReplace(plan, working);
    const TID3v1Tag tag = ReadTag(dir / "a.mp3");
    EXPECT_EQ(tag.Title, "pes a pes");
    EXPECT_EQ(tag.Artist, "pes");
    EXPECT_EQ(tag.Album, Utf8ToCp1250("Kůň"));
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"a.mp3"});
}

// a_1.mp3 would become "a 1.mp3", which already exists, so its entry is Exists. stripTrack turns
// "0123" into an empty stem, so that entry is EmptyName. In both cases the tag is written first,
// except where the new title would be empty.
TEST(ReplacePlan, RefusedRenamesAreCountedAndTheTagIsStillWritten)
{
    TempDir dir;
    MakeTagged(dir / "a_1.mp3", "a_1");
    MakeTagged(dir / "a 1.mp3", "taken");
    MakeTagged(dir / "0123.mp3", "0123");
    MakeTagged(dir / "b_2.mp3", "b_2");
    ReplaceOptions options = Names("_", " ");
    options.inTags = true;
    options.steps.stripTrack = true;
    TAudioInfo working;
    ReplacePlan plan = PlanReplace(Checked(dir.path(), {"a_1.mp3", "0123.mp3", "b_2.mp3"}), options, working);
    EXPECT_EQ(plan.entries[0].problem, NameProblem::Exists);
    EXPECT_EQ(plan.entries[1].problem, NameProblem::EmptyName); // digits only: an empty stem
    EXPECT_EQ(plan.entries[2].problem, NameProblem::None);
    const BatchReport report = CarryOutReplace(plan, working);
    EXPECT_EQ(report.done, 1);
    EXPECT_EQ(report.failed.size(), 2U);
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"0123.mp3", "a 1.mp3", "a_1.mp3", "b 2.mp3"}));
    EXPECT_EQ(ReadTag(dir / "a_1.mp3").Title, "a 1"); // the tag went in before the refused rename
    EXPECT_EQ(ReadTag(dir / "a 1.mp3").Title, "taken");
    EXPECT_EQ(ReadTag(dir / "0123.mp3").Title, "0123"); // stripped to nothing: the title keeps its value

    // A rename the file system refuses at the time of the run counts the same way.
    MakeTagged(dir / "c_3.mp3", "c");
    plan = PlanReplace(Checked(dir.path(), {"c_3.mp3"}), options, working);
    // "c 3.mp3" appears after planning. The run finds that the name is taken, records Exists, and
    // leaves the newcomer as it is.
    MakeTagged(dir / "c 3.mp3", "appeared meanwhile");
    EXPECT_EQ(CarryOutReplace(plan, working).failed.size(), 1U);
    EXPECT_EQ(plan.entries[0].problem, NameProblem::Exists);
    EXPECT_EQ(ReadTag(dir / "c 3.mp3").Title, "appeared meanwhile");
}

// A 0444 file with changeAttributes off gets no tag write and no rename, and its bytes are
// unchanged.
TEST(ReplacePlan, AWriteProtectedFileIsNeitherWrittenNorRenamed)
{
    TempDir dir;
    MakeTagged(dir / "x_y.mp3", "x_y");
    ::chmod((dir / "x_y.mp3").c_str(), 0444);
    const Bytes before = ReadBytes(dir / "x_y.mp3");
    ReplaceOptions options = Names("_", " ");
    options.inTags = true;
    TAudioInfo working;
    ReplacePlan plan = PlanReplace(Checked(dir.path(), {"x_y.mp3"}), options, working);
    const BatchReport report = CarryOutReplace(plan, working);
    EXPECT_EQ(report.failed.size(), 1U);
    EXPECT_EQ(plan.entries[0].problem, NameProblem::WriteProtected);
    EXPECT_EQ(ReadBytes(dir / "x_y.mp3"), before);
}

// A replacement that makes a field too long, or brings letters the code page lacks, marks the row of
// that field; the comment beside a track is 28 wide.
TEST(ReplacePlan, PreviewNotesOnCutAndReplacedValues)
{
    TempDir dir;
    MakeTagged(dir / "a.mp3", "Song x", "Artist x", "Album", "Comment that is twenty-six x");
    // "日本語" has no Windows-1250 form, so the title row notes that "?" will be written. The comment
    // is 28 wide beside a track, so the longer result is cut, and the comment row gets a second
    // note.
    ReplaceOptions options = Names("x", "日本語");
    options.inNames = false;
    options.inTags = true;
    TAudioInfo working;
    const ReplacePlan plan = PlanReplace(Checked(dir.path(), {"a.mp3"}), options, working);
    const std::vector<PreviewRow> rows = ReplacePreviewRows(plan);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1].notes,
              std::vector<std::string>{"title: „日本語“ nemá znak ve Windows-1250, zapíše se „?“"});
    EXPECT_TRUE(rows[3].notes.empty()) << rows[3].after; // album: nothing replaced
    ASSERT_EQ(rows[4].notes.size(), 2u);
    EXPECT_EQ(rows[4].notes[1], "comment: zkráceno na 28 znaků, vypadne „ ???“");
}
