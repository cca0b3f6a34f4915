/*
 * Tests track numbering end to end. PlanNumbering builds a plan from a list of BatchFile entries
 * and a start number. NumberPreviewRows turns that plan into before, marker and after rows with
 * notes. CarryOutNumbering writes the plan to the files. The same TAudioInfo object is passed to
 * both the planning and the writing call. One test checks sort order, tagging of an untagged file
 * and comment truncation; the other checks that a refused plan changes neither the music folder
 * nor the journal folder.
 */
#include "tagedit/NumberPlan.h"

#include "formats/AudioInfo.h"
#include "support/TagSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

// Writes an MP3 made of frames followed by a tag record with the given comment and track; a track
// of 0 is shown in the preview as "track: -".
void MakeTagged(const fs::path& path, std::string_view comment, int track)
{
    Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 2);
    Append(bytes, TagRecord("Title", "Artist", "Album", "1999", comment, track, 17));
    WriteBytes(path, bytes);
}

// Maps each name NamesIn lists to its bytes, so two snapshots compare equal only if no file was
// added, removed or changed.
std::map<std::string, Bytes> Snapshot(const fs::path& dir)
{
    std::map<std::string, Bytes> tree;
    for (const std::string& name : NamesIn(dir))
        tree[name] = ReadBytes(dir / name);
    return tree;
}

} // namespace

// Name order as the renames and playlists sort (Windows-1250 codes: "B" before "a" before "Ž" 0x8E
// before "č" 0xE8), not the order listed; a file without a tag gets one; a comment of 30
// characters loses the two the track takes, and the preview says so.
TEST(NumberPlan, NumbersInNameOrderFromTheStart)
{
    TempDir dir;
    // This is 29 characters; with the "!" added below the comment is 30, so keeping 28 drops the
    // last two, "k!".
    const std::string longComment = "Comment of exactly thirty, ok";
    MakeTagged(dir / "\xC4\x8D.mp3", "short", 0); // č
    MakeTagged(dir / "a.mp3", longComment + "!", 0);
    MakeTagged(dir / "\xC5\xBD.mp3", "", 9); // Ž
    WriteBytes(dir / "B.mp3", Frames(FrameHeader(1, 9, 0), 417, 2));
    std::vector<BatchFile> files;
    // Only unchecked.mp3 carries false as its second field, and it is never created on disk; it
    // must yield no rows and no write, so four files get 7 to 10.
    for (const char* name : {"\xC4\x8D.mp3", "a.mp3", "unchecked.mp3", "\xC5\xBD.mp3", "B.mp3"})
        files.push_back({dir / name, std::string_view(name) != "unchecked.mp3"});

    TAudioInfo working;
    NumberPlan plan = PlanNumbering(files, {.start = 7}, working);
    ASSERT_FALSE(plan.Refused()) << plan.refusal;
    const std::vector<PreviewRow> rows = NumberPreviewRows(plan);
    // Each file gives a name row, a track row, a comment row only where the comment changes, and
    // an empty separator; Ž already holds 9 and is third in order, so 7 + 2 = 9 leaves it
    // unchanged.
    const std::vector<std::array<std::string, 3>> expected = {
        {"B.mp3", "=>", "B.mp3"},
        {" (soubor nemá ID3 tag)", "=>", "track: 7"},
        {"", "", ""},
        {"a.mp3", "=>", "a.mp3"},
        {"track: -", "=>", "track: 8"},
        {"comment: " + longComment + "!", "=>", "comment: " + longComment.substr(0, 28)},
        {"", "", ""},
        {"Ž.mp3", "=>", "Ž.mp3"},
        {"track: 9", "=>", "track: 9"},
        {"", "", ""},
        {"č.mp3", "=>", "č.mp3"},
        {"track: -", "=>", "track: 10"},
        {"", "", ""},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ((std::array<std::string, 3>{rows[i].before, rows[i].marker, rows[i].after}), expected[i])
            << i;
    // Row 5 is the comment row of a.mp3; its single note must report the cut to 28.
    ASSERT_EQ(rows[5].notes.size(), 1u);
    EXPECT_NE(rows[5].notes[0].find("zkráceno na 28"), std::string::npos) << rows[5].notes[0];

    const BatchReport report = CarryOutNumbering(plan, working);
    ASSERT_FALSE(report.Stopped()) << BatchErrorText(report);
    EXPECT_EQ(report.done, 4);
    const std::map<std::string, int> tracks = {
        {"B.mp3", 7}, {"a.mp3", 8}, {"\xC5\xBD.mp3", 9}, {"\xC4\x8D.mp3", 10}};
    for (const auto& [name, track] : tracks) {
        const TID3v1Tag tag = ReadTag(dir / name);
        EXPECT_TRUE(tag.HasTag) << name;
        EXPECT_FALSE(tag.NoTrack) << name;
        EXPECT_EQ(tag.Track, track) << name;
    }
    // Only the 30-character comment is shortened; a short comment survives the rewrite unchanged.
    EXPECT_EQ(ReadTag(dir / "a.mp3").Comment, longComment.substr(0, 28));
    EXPECT_EQ(ReadTag(dir / "\xC4\x8D.mp3").Comment, "short");
}

// One byte holds the track: a run that would pass 255 is refused whole, before any file is touched.
TEST(NumberPlan, RefusedBeforeAnyWrite)
{
    // Boundaries of the one-byte range: 255 files from 1 end at 255, 7 files from 250 end at 256,
    // and a start of 0 or of 256 is refused on its own.
    struct Case {
        int files;
        int start;
        bool refused;
    } const cases[] = {
        {256, 1, true}, {255, 1, false}, {7, 250, true}, {6, 250, false}, {1, 0, true}, {1, 256, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.files) + " files from " + std::to_string(c.start));
        TempDir dir;
        std::vector<BatchFile> files;
        for (int i = 0; i < c.files; ++i) {
            const fs::path path = dir / ("f" + std::to_string(1000 + i) + ".mp3");
            WriteBytes(path, TagRecord("T", "A", "B", "1999", "C", 0, 17));
            files.push_back({path, true});
        }
        TAudioInfo working;
        NumberPlan plan = PlanNumbering(files, {.start = c.start}, working);
        EXPECT_EQ(plan.Refused(), c.refused) << plan.refusal;
        if (!c.refused) {
            // An accepted run's last entry carries start + files - 1, e.g. 250 + 6 - 1 = 255.
            EXPECT_EQ(plan.entries.back().newTrack, c.start + c.files - 1);
            continue;
        }
        const std::vector<PreviewRow> rows = NumberPreviewRows(plan);
        ASSERT_FALSE(rows.empty());
        // The refusal must show up as the first preview row, flagged.
        EXPECT_TRUE(rows.front().Flagged());
        const auto before = Snapshot(dir.path());
        // The journal is switched on so that a write that slipped through would also leave a file
        // in this folder, which must stay empty.
        TempDir journal;
        BatchRunOptions run;
        run.journal.enabled = true;
        run.journal.folder = journal.path();
        EXPECT_EQ(CarryOutNumbering(plan, working, run).done, 0);
        EXPECT_EQ(Snapshot(dir.path()), before);
        EXPECT_TRUE(NamesIn(journal.path()).empty());
    }
}
