/*
 * Tests the two-step code-page conversion. PlanCharset reads each checked file's tag and decides,
 * without writing, how its text fields would change. CharsetPreviewRows turns a plan into preview
 * rows, and ChooseCharset overrides one entry's code page. CarryOutCharset writes the planned
 * changes and, with journal options set, records the changed files in one journal batch. Files are
 * built from frame bytes plus a tag record with raw field bytes, and are read back through the
 * Windows-1250 decoder.
 */
#include "tagedit/CharsetPlan.h"

#include "formats/AudioInfo.h"
#include "shell/Cp1250.h"
#include "shell/Journal.h"
#include "support/CzechTags.h"
#include "support/TagSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

// Writes frame bytes made by the support helpers, then a tag record with the given raw field
// bytes, year 1999, genre 17 and the given track.
void MakeTagged(const fs::path& path, const TagTextBytes& text, int track = 0)
{
    Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 2);
    Append(bytes, TagRecord(text.field[cfTitle], text.field[cfArtist], text.field[cfAlbum], "1999",
                            text.field[cfComment], track, 17));
    WriteBytes(path, bytes);
}

// The four text fields decoded from Windows-1250 to UTF-8, in the order of the cf indices the
// generated tags' meant text uses.
std::array<std::string, cfCount> ShownNow(const fs::path& path)
{
    const TID3v1Tag tag = ReadTag(path);
    return {Cp1250ToUtf8(tag.Title), Cp1250ToUtf8(tag.Artist), Cp1250ToUtf8(tag.Album),
            Cp1250ToUtf8(tag.Comment)};
}

// Run options with the journal switched on and writing into the given folder.
BatchRunOptions Journaled(const fs::path& folder)
{
    BatchRunOptions run;
    run.journal.enabled = true;
    run.journal.folder = folder;
    return run;
}

} // namespace

// Six tags from every code page in one run: each converted one reads as the tool meant it, the
// Windows-1250 ones keep every byte, and the journal holds exactly the files that changed.
TEST(CharsetPlan, ConvertsEveryCodePageAndLeavesWindows1250Alone)
{
    TempDir dir, journal;
    std::vector<BatchFile> files;
    std::vector<std::array<std::string, cfCount>> meant;
    std::vector<Charset> written;
    for (const Charset charset : kCharsets) {
        if (charset == Charset::Cp1251)
            continue; // Cyrillic has no Windows-1250 letters: below
        int i = 0;
        // Six generated tags per code page; each file is named after its code page and index.
        for (const GeneratedTag& tag : GenerateTags(charset, 6)) {
            const fs::path path = dir / (std::string(CharsetName(charset)) + std::to_string(i++) + ".mp3");
            MakeTagged(path, tag.bytes);
            files.push_back({path, true});
            meant.push_back(tag.meant);
            written.push_back(charset);
        }
    }
    std::vector<Bytes> before;
    for (const BatchFile& file : files)
        before.push_back(ReadBytes(file.path));

    TAudioInfo working;
    CharsetPlan plan = PlanCharset(files, {}, working);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(ReadBytes(files[i].path), before[i]) << "the plan wrote " << files[i].path;
    const BatchReport report = CarryOutCharset(plan, working, Journaled(journal.path()));
    ASSERT_FALSE(report.Stopped()) << BatchErrorText(report);

    std::size_t changed = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].path.filename().string());
        EXPECT_EQ(ShownNow(files[i].path), meant[i]);
        if (written[i] == Charset::Cp1250) {
            EXPECT_EQ(ReadBytes(files[i].path), before[i]);
        }
        changed += ReadBytes(files[i].path) != before[i];
        // Each entry's done flag matches whether its file's bytes changed.
        EXPECT_EQ(plan.entries[i].done, ReadBytes(files[i].path) != before[i]);
    }
    EXPECT_EQ(report.done, static_cast<int>(changed));
    const std::vector<fs::path> batches = JournalBatchFiles(journal.path());
    // The whole run makes one journal batch, and it holds exactly the changed files.
    ASSERT_EQ(batches.size(), 1u);
    JournalBatchRecord batch;
    ASSERT_FALSE(ReadJournalBatch(batches[0], batch));
    EXPECT_EQ(batch.header.operation, "charset");
    EXPECT_EQ(batch.files.size(), changed);
}

// What the preview shows: the verdict on the name row, each field now => then, a note where
// Windows-1250 lacks a letter, and a red row where the detection cannot tell.
TEST(CharsetPlan, PreviewRowsAndNotes)
{
    TempDir dir;
    const fs::path cyrillic = dir / "a.mp3", utf8 = dir / "b.mp3", unsure = dir / "c.mp3",
                   plain = dir / "d.mp3";
    MakeTagged(cyrillic, GenerateTags(Charset::Cp1251, 1)[0].bytes);
    TagTextBytes text;
    text.field[cfTitle] = "Dvo\xC5\x99\xC3\xA1k";
    MakeTagged(utf8, text, 5);
    TagTextBytes mixed; // an ISO-8859-2 title and a CP852 artist
    mixed.field[cfTitle] = "\xAElu\xBBou\xE8k\xFD k\xF9\xF2 \xFA\xBE\x61sn\xFD";
    mixed.field[cfArtist] = "Zden\xD8k R\x85\xA7i\x9Fka";
    MakeTagged(unsure, mixed);
    text.field[cfTitle] = "Plain";
    text.field[cfArtist] = "";
    MakeTagged(plain, text);
    TAudioInfo working;
    CharsetPlan plan =
        PlanCharset({{cyrillic, true}, {utf8, true}, {unsure, true}, {plain, true}}, {}, working);
    ASSERT_EQ(plan.entries.size(), 4u);
    const std::vector<PreviewRow> rows = CharsetPreviewRows(plan);

    auto rowOf = [&](const std::string& before) {
        const auto found =
            std::find_if(rows.begin(), rows.end(), [&](const PreviewRow& r) { return r.before == before; });
        EXPECT_NE(found, rows.end()) << before;
        return found == rows.end() ? PreviewRow{} : *found;
    };
    // rfind with position 0 is a starts-with test on the verdict row of a.mp3.
    EXPECT_EQ(rowOf("a.mp3").after.rfind("převod z cp1251 (", 0), 0u) << rowOf("a.mp3").after;
    const PreviewRow title = rowOf("title: " + Cp1250ToUtf8(plan.entries[0].old.field[cfTitle]));
    // Past the 7-character "title: " prefix the converted title holds only question marks and
    // spaces, since the Cyrillic letters have no Windows-1250 form. One note says so, and the row
    // is not flagged.
    EXPECT_EQ(title.after.find_first_not_of("? ", 7), std::string::npos) << title.after;
    ASSERT_EQ(title.notes.size(), 1u);
    EXPECT_NE(title.notes[0].find("nemá znak ve Windows-1250"), std::string::npos) << title.notes[0];
    EXPECT_FALSE(title.Flagged());

    // The before side shows the UTF-8 bytes as Windows-1250 displays them.
    EXPECT_EQ(rowOf("title: DvoĹ™Ăˇk").after, "title: Dvořák");
    // Fields in two code pages give a flagged, undecided row, and the entry plans no change.
    EXPECT_EQ(rowOf("c.mp3").after, "kódování nelze určit");
    EXPECT_TRUE(rowOf("c.mp3").Flagged());
    EXPECT_FALSE(plan.entries[2].Changes());
    EXPECT_EQ(rowOf("d.mp3").after, "beze změny (jen ASCII)");

    // The preview's choice for the file it could not tell, and back.
    ChooseCharset(plan.entries[2], Charset::Cp852);
    EXPECT_TRUE(plan.entries[2].Changes());
    EXPECT_EQ(Cp1250ToUtf8(plan.entries[2].converted.field[cfArtist]), "Zdeněk Růžička");
    // nullopt drops the manual choice, and the entry goes back to no change.
    ChooseCharset(plan.entries[2], std::nullopt);
    EXPECT_FALSE(plan.entries[2].Changes());
}

// --from forces the code page, but Windows-1250 itself never rewrites a byte, not even one the code
// page has no character for.
TEST(CharsetPlan, ForcedCodePage)
{
    TempDir dir;
    const fs::path path = dir / "a.mp3";
    TagTextBytes text;
    text.field[cfTitle] = "\xE1\x81"; // á and an unassigned byte
    MakeTagged(path, text);
    const Bytes before = ReadBytes(path);
    TAudioInfo working;
    // Forcing Windows-1250 keeps both bytes, the unassigned one included, so nothing is written.
    CharsetPlan plan = PlanCharset({{path, true}}, {.from = Charset::Cp1250}, working);
    EXPECT_FALSE(plan.entries[0].Changes());
    EXPECT_EQ(CarryOutCharset(plan, working).done, 0);
    EXPECT_EQ(ReadBytes(path), before);

    // Forcing CP852 reads the same two bytes as CP852 and writes them back as Windows-1250.
    plan = PlanCharset({{path, true}}, {.from = Charset::Cp852}, working);
    ASSERT_TRUE(plan.entries[0].Changes());
    EXPECT_EQ(CarryOutCharset(plan, working).done, 1);
    EXPECT_EQ(ReadTag(path).Title, "\xDF\xFC"); // ß ü
}
