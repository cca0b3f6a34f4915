#include "tagedit/ToV2.h"

#include "formats/ID3Tags.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::test;

// What each kind of file gets, and how the preview says it: values only from ID3v1 fields that
// hold something, an existing tag left unless overwrite.
TEST(ToV2Plan, DecidesPerFileAndThePreviewSaysWhy)
{
    TempDir dir;
    const auto noTags = CopyFixture("l3-mpeg25-8k-16k-mono.mp3", dir.path(), "a-none.mp3");
    const auto onlyV1 = CopyFixture("l3-mpeg25-8k-16k-mono.mp3", dir.path(), "b-v1.mp3");
    TID3v1Tag v1;
    v1.HasTag = true;
    v1.SetText(tfArtist, "\xC8ty\xF8l\xEDstek"); // "Čtyřlístek" in Windows-1250
    v1.SetTrack(3);
    v1.SetGenre(NoGenre);
    ASSERT_FALSE(v1.SaveToFile(onlyV1));
    const auto both = CopyFixture("id3v2/both-tags.mp3", dir.path(), "c-both.mp3");
    const std::vector<BatchFile> files = {
        {noTags, true}, {onlyV1, true}, {both, true}, {dir / "d-missing.mp3", true}, {both, false}};

    struct Case {
        bool overwrite;
        std::vector<ToV2Action> actions;
    };
    for (const Case& c :
         {Case{false, {ToV2Action::NoV1, ToV2Action::Create, ToV2Action::HasV2, ToV2Action::Unreadable}},
          Case{true,
               {ToV2Action::NoV1, ToV2Action::Create, ToV2Action::Overwrite, ToV2Action::Unreadable}}}) {
        const ToV2Plan plan = PlanToV2(files, ToV2Options{.overwrite = c.overwrite});
        ASSERT_EQ(plan.entries.size(), c.actions.size());
        for (std::size_t i = 0; i < c.actions.size(); ++i)
            EXPECT_EQ(plan.entries[i].action, c.actions[i]) << i;
        EXPECT_EQ(plan.entries[2].v2Version, "2.3");

        // Only the fields the ID3v1 tag fills: no title (empty), no genre (255).
        const Id3v2TextEdit& edit = plan.entries[1].edit;
        EXPECT_EQ(edit.artist, "Čtyřlístek");
        EXPECT_EQ(edit.track, 3);
        EXPECT_FALSE(edit.title || edit.genre || edit.album);

        const std::vector<PreviewRow> rows = ToV2PreviewRows(plan);
        int flagged = 0;
        for (const PreviewRow& row : rows)
            flagged += row.Flagged() ? 1 : 0;
        EXPECT_EQ(flagged, c.overwrite ? 2 : 3); // no ID3v1, unreadable, and the tag left
        EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                               [](const PreviewRow& row) {
                                   return row.before == " (soubor nemá ID3v2 tag)" &&
                                          row.after == "artist: Čtyřlístek";
                               }),
                  rows.end());
    }
}
