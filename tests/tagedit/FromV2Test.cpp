// "Doplnit ID3v1 z ID3v2" / tag from-v2: the conversion with its notes, the plan and its preview,
// and the run, which writes the ID3v1 tag only and journals it.
#include "tagedit/FromV2.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/Cp1250.h"
#include "shell/Journal.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

// Starts each case from the reset working tag; the cases expect genre 255 and no track when the
// ID3v2 fields supply none.
TID3v1Tag Emptied()
{
    TID3v1Tag tag;
    ResetWorkingTag(tag);
    return tag;
}

// Flattens each note to "field kind", such as "title cut", so a case can list its expected notes
// as plain strings.
std::vector<std::string> Kinds(const std::vector<FitNote>& notes)
{
    std::vector<std::string> kinds;
    for (const FitNote& note : notes)
        kinds.push_back(note.field + " " + note.kind);
    return kinds;
}

// Turns the journal on, in the given folder, for a run.
BatchRunOptions Journaled(const fs::path& folder)
{
    BatchRunOptions run;
    run.journal.enabled = true;
    run.journal.folder = folder;
    return run;
}

} // namespace

TEST(FromV2, ConversionCasesAndTheirNotes)
{
    struct Case {
        const char* name;
        Id3v2Fields v2;
        const char* title; // UTF-8 of what the ID3v1 title holds
        int track;         // 0: none
        int genre;
        const char* year;
        std::vector<std::string> notes;
    } const cases[] = {
        {"Czech letters go through",
         {.title = "Čtyřlístek", .track = "3/12", .genre = "Rock"},
         "Čtyřlístek",
         3,
         17,
         "",
         {}},
        {"letters outside Windows-1250", {.title = "Hudba 日本"}, "Hudba ??", 0, 255, "", {"title replaced"}},
        {"a title longer than 30",
         {.title = "Píseň o dlouhém názvu, který se do pole nevejde"},
         "Píseň o dlouhém názvu, který s",
         0,
         255,
         "",
         {"title cut"}},
        {"genre number in brackets, year of a date",
         {.year = "1965-01-02", .genre = "(12)"},
         "",
         0,
         12,
         "1965",
         {}},
        {"unknown genre, track without a number",
         {.track = "A/B", .genre = "Hudba z Brna"},
         "",
         0,
         255,
         "",
         {}},
        {"track past 255", {.track = "300"}, "", 0, 255, "", {}},
    };
    // The worked conversions: "3/12" gives track 3; "Rock" gives genre 17; "(12)" gives genre 12;
    // the date "1965-01-02" gives the year "1965". "A/B" and "300" give no track, and an unknown
    // genre name gives 255.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TID3v1Tag tag = Emptied();
        std::vector<FitNote> notes;
        // Every field is taken; the notes come back through the pointer.
        ApplyId3v2Fields(tag, c.v2, AllFromV2Fields(), &notes);
        EXPECT_EQ(Cp1250ToUtf8(tag.Title), c.title);
        // A tag in the form without a track compares as 0, whatever its Track holds.
        EXPECT_EQ(tag.NoTrack ? 0 : tag.Track, c.track);
        EXPECT_EQ(tag.Genre, c.genre);
        EXPECT_EQ(tag.Year, c.year);
        EXPECT_EQ(Kinds(notes), c.notes);
    }

    // A new track number cuts a 30-letter comment of the tag itself, and says so.
    TID3v1Tag tag = Emptied();
    // A full 30-character comment, with no room left for a track.
    tag.SetText(tfComment, std::string(30, 'k'));
    std::vector<FitNote> notes;
    // In ID3v1.1 the track occupies the last two bytes of the comment field, so setting a track
    // leaves the comment 28 characters and adds a "comment cut" note.
    ApplyId3v2Fields(tag, {.track = "2"}, AllFromV2Fields(), &notes);
    EXPECT_EQ(tag.Comment, std::string(28, 'k'));
    EXPECT_EQ(Kinds(notes), std::vector<std::string>{"comment cut"});
}

TEST(FromV2, FieldListsParseByName)
{
    std::vector<int> fields;
    std::string unknown;
    // Blanks after commas are accepted, and the result comes back in the order the fields are set,
    // not the order they were named.
    ASSERT_TRUE(ParseFromV2Fields("genre, title,track", fields, unknown));
    EXPECT_EQ(fields, (std::vector<int>{tfTitle, kShadowTrack, kShadowGenre})) << "in the order they are set";
    // An unknown name fails the parse and is handed back through the last argument.
    EXPECT_FALSE(ParseFromV2Fields("title,composer", fields, unknown));
    EXPECT_EQ(unknown, "composer");
    // An empty list is not a valid selection.
    EXPECT_FALSE(ParseFromV2Fields("", fields, unknown));
}

TEST(FromV2, PlansShowsAndWritesOnlyTheId3v1Tag)
{
    TempDir dir, journal;
    const fs::path both = CopyFixture("id3v2/both-tags.mp3", dir.path(), "both-tags.mp3");
    const fs::path v2only = CopyFixture("id3v2/v23-utf16-eyed3.mp3", dir.path(), "v23-utf16-eyed3.mp3");
    const fs::path v1only = CopyFixture("tag-v11-id3tool.mp3", dir.path());
    const fs::path inStep = CopyFixture("id3v2/both-tags.mp3", dir.path(), "in-step.mp3");
    {
        // LoadFromFile and SaveToFile signal success by returning false, as every ASSERT_FALSE on
        // them in this document expects.
        TID3v1Tag tag;
        ASSERT_FALSE(tag.LoadFromFile(inStep));
        // Giving this copy the ID3v2 title in its ID3v1 tag puts it in step, so its plan entry has
        // nothing to write.
        tag.SetText(tfTitle, Utf8ToCp1250("Stará verze"));
        ASSERT_FALSE(tag.SaveToFile(inStep));
    }
    // Snapshots taken before planning, used both for the "planning touches nothing" check and for
    // the byte comparisons after the run.
    const Bytes bothBefore = ReadBytes(both), v2Before = ReadBytes(v2only), v1Before = ReadBytes(v1only),
                inStepBefore = ReadBytes(inStep);

    TAudioInfo working;
    // The unchecked "x" entry is left out, so four of the five entries remain.
    FromV2Plan plan =
        PlanFromV2({{both, true}, {v2only, true}, {v1only, true}, {inStep, true}, {dir / "x", false}},
                   AllFromV2Fields(), working);
    ASSERT_EQ(plan.entries.size(), 4u);
    EXPECT_EQ(ReadBytes(both), bothBefore) << "planning touches nothing";
    EXPECT_TRUE(plan.entries[0].Writes());
    EXPECT_TRUE(plan.entries[1].Writes());
    EXPECT_FALSE(plan.entries[2].Writes()) << "no ID3v2 tag";
    EXPECT_FALSE(plan.entries[3].Writes()) << "already in step";

    // A file with both tags lists only the field that differs, while a file without ID3v1 lists
    // every field. A file without ID3v2 gets a flagged row, and one already in step gets a row
    // with no marker.
    const std::vector<PreviewRow> rows = FromV2PreviewRows(plan);
    std::vector<std::string> texts;
    for (const PreviewRow& row : rows)
        texts.push_back(row.before + "|" + row.marker + "|" + row.after + (row.Flagged() ? "|flagged" : ""));
    const std::vector<std::string> expected = {
        "both-tags.mp3||",
        "title: Nová verze|=>|title: Stará verze",
        "||",
        "v23-utf16-eyed3.mp3||",
        " (soubor nemá ID3 tag)|=>|title: Čtyřlístek",
        "|=>|artist: Žluťoučký kůň",
        "|=>|album: Úpěl ďábelské ódy",
        "|=>|year: 1999",
        "|=>|track: 3",
        "|=>|comment: komentář",
        "|=>|genre: Rock",
        "||",
        "tag-v11-id3tool.mp3||",
        " (soubor nemá ID3v2 tag)|||flagged",
        "||",
        "in-step.mp3||",
        " (ID3v1 tag už odpovídá ID3v2 tagu)||",
        "||",
    };
    EXPECT_EQ(texts, expected);

    // Only the two entries whose Writes() is true should be written and journaled.
    const BatchReport report = CarryOutFromV2(plan, working, Journaled(journal.path()));
    ASSERT_FALSE(report.Stopped()) << BatchErrorText(report);
    EXPECT_EQ(report.done, 2);

    // The ID3v2 tag and the audio stay byte for byte; only the last 128 bytes are the new record
    // (appended to the file that had none).
    const Bytes bothAfter = ReadBytes(both), v2After = ReadBytes(v2only);
    // This file already had an ID3v1 record, so its size stays the same and only the last 128
    // bytes may differ.
    ASSERT_EQ(bothAfter.size(), bothBefore.size());
    EXPECT_TRUE(std::equal(bothBefore.begin(), bothBefore.end() - 128, bothAfter.begin()));
    // This file had no ID3v1 record, so its old bytes must be an exact prefix of the new file.
    ASSERT_EQ(v2After.size(), v2Before.size() + 128);
    EXPECT_TRUE(std::equal(v2Before.begin(), v2Before.end(), v2After.begin()));
    // The entries that had nothing to write are left as they were.
    EXPECT_EQ(ReadBytes(v1only), v1Before);
    EXPECT_EQ(ReadBytes(inStep), inStepBefore);

    TID3v1Tag tag;
    ASSERT_FALSE(tag.LoadFromFile(v2only));
    EXPECT_EQ(Cp1250ToUtf8(tag.Title), "Čtyřlístek");
    EXPECT_EQ(Cp1250ToUtf8(tag.Album), "Úpěl ďábelské ódy");
    EXPECT_EQ(tag.Track, 3);
    EXPECT_EQ(tag.Genre, 17);
    ASSERT_FALSE(tag.LoadFromFile(both));
    EXPECT_EQ(Cp1250ToUtf8(tag.Title), "Stará verze");
    EXPECT_EQ(tag.Track, 4);

    // Journaled as its own operation, with the two files it wrote.
    const std::vector<fs::path> batches = JournalBatchFiles(journal.path());
    ASSERT_EQ(batches.size(), 1u);
    JournalBatchRecord batch;
    ASSERT_FALSE(ReadJournalBatch(batches[0], batch));
    EXPECT_EQ(batch.header.operation, "tag from-v2");
    EXPECT_EQ(batch.end, JournalBatchEnd::Done);
    EXPECT_EQ(batch.files.size(), 2u);
}

TEST(FromV2, ChosenFieldsOnlyAndAJournalThatCannotBeWrittenTouchesNothing)
{
    TempDir dir, journal;
    const fs::path both = CopyFixture("id3v2/v23-latin1-id3v2.mp3", dir.path(), "v23-latin1-id3v2.mp3");
    TAudioInfo working;
    // Only the artist field is selected, so the single writing entry changes just that field.
    FromV2Plan plan = PlanFromV2({{both, true}}, {tfArtist}, working);
    ASSERT_TRUE(plan.entries[0].Writes());
    const Bytes before = ReadBytes(both);
    // A regular file stands where the journal folder should be, so no journal can be written
    // there.
    WriteText(journal / "journal", "not a folder");
    const BatchReport stopped = CarryOutFromV2(plan, working, Journaled(journal / "journal"));
    // The report names the journal as the reason for stopping, and the file is left unchanged.
    EXPECT_TRUE(stopped.journal);
    EXPECT_EQ(ReadBytes(both), before);

    // The same plan run without a journal goes through.
    ASSERT_FALSE(CarryOutFromV2(plan, working).Stopped());
    TID3v1Tag tag;
    ASSERT_FALSE(tag.LoadFromFile(both));
    // Fields outside the selection keep the reset values: an empty title, no track and genre 255.
    EXPECT_EQ(tag.Artist, "Karel Kryl");
    EXPECT_EQ(tag.Title, "");
    EXPECT_TRUE(tag.NoTrack);
    EXPECT_EQ(tag.Genre, 255);
}
