// The notes a preview puts on a new ID3v1 value that players will not show, because the file's
// ID3v2 tag holds another: the rule, and the fill and replace previews that carry it.
#include "support/Id3v2Bytes.h"
#include "support/TagSupport.h"
#include "support/TestSupport.h"

#include "formats/AudioInfo.h"
#include "tagedit/FillPlan.h"
#include "tagedit/Id3v2Notes.h"
#include "tagedit/ReplacePlan.h"

#include <gtest/gtest.h>

using namespace korvan;
using korvan::test::TempDir;

namespace {

TID3v1Tag Tag(const std::string& title, const std::string& artist, const std::string& album = {})
{
    TID3v1Tag tag;
    tag.HasTag = true;
    tag.Title = title;
    tag.Artist = artist;
    tag.Album = album;
    tag.NoTrack = true;
    tag.Genre = NoGenre;
    return tag;
}

// "Title with exactly 30 chars...", "Artist of the fixture" in ID3v1; the ID3v2 title differs.
std::filesystem::path FileWithId3v2(const TempDir& dir, const char* name)
{
    const std::filesystem::path path = korvan::test::CopyFixture("tag-v11-id3tool.mp3", dir.path(), name);
    korvan::test::WriteWithId3v2(path, korvan::test::Id3v23Tag({{"TIT2", "Star\xE1 verze"}}));
    return path;
}

std::vector<std::string> NotesOf(const std::vector<PreviewRow>& rows)
{
    std::vector<std::string> notes;
    for (const PreviewRow& row : rows)
        notes.push_back(row.notes.empty() ? std::string() : row.notes.front());
    return notes;
}

} // namespace

TEST(HiddenFieldNotes, OnlyNewValuesThatTheId3v2TagHides)
{
    Id3v2Fields v2;
    v2.title = "Stará verze";
    v2.artist = "Kapela";
    const std::string note = "přehrávače ukážou z ID3v2 tagu „Stará verze“";
    struct Case {
        const char* what;
        TID3v1Tag before, after;
        std::vector<int> fields;
        std::vector<std::pair<int, std::string>> expected;
    };
    TID3v1Tag none;
    const std::vector<Case> cases{
        {"a new title players will not show",
         Tag("A", "Kapela"),
         Tag("B", "Kapela"),
         {tfTitle},
         {{tfTitle, note}}},
        {"a file without ID3v1 tag", none, Tag("B", "Kapela"), {tfTitle, tfArtist}, {{tfTitle, note}}},
        {"the title players show", Tag("A", "Kapela"), Tag("Star\xE1 verze", "Kapela"), {tfTitle}, {}},
        {"unchanged: nothing new to warn about", Tag("A", "Kapela"), Tag("A", "Kapela"), {tfTitle}, {}},
        {"only the fields the run writes",
         Tag("A", "Kapela"),
         Tag("B", "Jiná"),
         {tfArtist},
         {{tfArtist, ""}}},
        {"no frame for the field", Tag("A", "K"), Tag("A", "K", "Nové"), {tfAlbum}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HiddenNotes notes = HiddenFieldNotes(c.before, c.after, v2, c.fields);
        ASSERT_EQ(notes.size(), c.expected.size());
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].first, c.expected[i].first);
            if (!c.expected[i].second.empty()) {
                EXPECT_EQ(notes[i].second, c.expected[i].second);
            }
        }
    }
}

// The fill and replace previews note the title of the file with ID3v2, not of the one without,
// and nothing when the run writes the ID3v2 tag too.
TEST(HiddenFieldNotes, FillAndReplacePreviewsCarryThem)
{
    TempDir dir;
    const std::filesystem::path shadowed = FileWithId3v2(dir, "01 Nova.mp3");
    const std::filesystem::path plain =
        korvan::test::CopyFixture("tag-v11-id3tool.mp3", dir.path(), "02 Jina.mp3");
    const std::vector<BatchFile> files{{shadowed, true}, {plain, true}};
    TAudioInfo info;
    const std::string note = "přehrávače ukážou z ID3v2 tagu „Stará verze“";
    std::vector<std::string> expected(12); // six rows a file; the title of the first one noted
    expected[1] = note;

    const FillOptions fill; // "01 Nova": track 1, title "Nova"; no ID3v2 track to compare with
    EXPECT_EQ(NotesOf(FillPreviewRows(PlanFill(files, fill, info))), expected);

    ReplaceOptions replace;
    replace.inNames = false;
    replace.inTags = true;
    replace.steps.find = "Title";
    replace.steps.with = "Nazev";
    EXPECT_EQ(NotesOf(ReplacePreviewRows(PlanReplace(files, replace, info))), expected);

    BatchRunOptions alsoV2;
    alsoV2.alsoV2 = true;
    EXPECT_EQ(NotesOf(FillPreviewRows(PlanFill(files, fill, info, alsoV2))), std::vector<std::string>(12));
    EXPECT_EQ(NotesOf(ReplacePreviewRows(PlanReplace(files, replace, info, alsoV2))),
              std::vector<std::string>(12));
}
