#include "tagedit/PlaylistUpdate.h"
#include "tagedit/PlaylistCheck.h"
#include "tagedit/PlaylistRead.h"

#include "shell/Journal.h"
#include "support/FailingSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

std::string ReadText(const fs::path& path)
{
    const Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A folder of three songs and playlists naming them in every form other programs write.
struct PlaylistFolder {
    TempDir dir;
    fs::path music;
    std::string abs;
    std::string uri;

    PlaylistFolder() : music(dir / "music"), abs(music.string()), uri(FileUri(music.string()))
    {
        fs::create_directories(music);
        fs::create_directories(dir / "elsewhere");
        for (const char* name : {"a.mp3", "c.mp3", "keep.mp3"})
            WriteText(music / name, "x");
        WriteText(music / "list.m3u", M3u());
        WriteText(music / "list.pls", Pls());
        WriteText(music / "other.m3u", "./keep.mp3\r\n");
        WriteText(dir / "elsewhere/far.m3u", "../music/a.mp3\r\n");
    }
    // BOM, directives, CR LF and LF mixed, blanks around an entry, all three forms.
    std::string M3u() const
    {
        return "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:100,A\r\n./a.mp3\r\nkeep.mp3\n" + abs + "/a.mp3\n" + uri +
               "/a.mp3\r\nc.mp3\r\n  ./a.mp3  \r\n";
    }
    std::string Pls() const
    {
        return "[playlist]\nNumberOfEntries=9\nFile2=./a.mp3\nTitle2=A\nFile5=c.mp3\n";
    }

    std::vector<PlaylistRename> Renames() const
    {
        return {{music / "a.mp3", music / "a #1.mp3"},
                {music / "c.mp3", music / "#c.mp3"},
                {music / "keep.mp3", music / "keep.mp3"}};
    }
    void RenameFiles() const
    {
        for (const PlaylistRename& r : Renames())
            fs::rename(r.from, r.to);
    }
};

} // namespace

TEST(PlaylistUpdate, RenamesChangeOnlyTheEntriesThatNameThem)
{
    PlaylistFolder f;
    const std::string elsewhere = ReadText(f.dir / "elsewhere/far.m3u");
    f.RenameFiles();
    const PlaylistUpdateReport report = UpdatePlaylistsAfterRenames(f.Renames(), BatchRunOptions{});
    EXPECT_EQ(report.done, 2);
    EXPECT_TRUE(report.failed.empty());

    EXPECT_EQ(ReadText(f.music / "list.m3u"),
              "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:100,A\r\n./a #1.mp3\r\nkeep.mp3\n" + f.abs + "/a #1.mp3\n" +
                  f.uri + "/a%20%231.mp3\r\n./#c.mp3\r\n  ./a #1.mp3  \r\n");
    // PLS values stay bare: "#" starts no comment there.
    EXPECT_EQ(ReadText(f.music / "list.pls"),
              "[playlist]\nNumberOfEntries=9\nFile2=./a #1.mp3\nTitle2=A\nFile5=#c.mp3\n");
    EXPECT_EQ(ReadText(f.music / "other.m3u"), "./keep.mp3\r\n");
    // Only the renamed files' own folders are searched.
    EXPECT_EQ(ReadText(f.dir / "elsewhere/far.m3u"), elsewhere);
    EXPECT_FALSE(HasTemporary(f.music));

    // mpv opens every entry afterwards; VLC every one but the "#" names in the forms it misreads.
    const PlaylistCheckResult check = CheckPlaylistFile(f.music / "list.m3u");
    ASSERT_EQ(check.entries.size(), 6u);
    for (const EntryCheck& entry : check.entries)
        EXPECT_EQ(entry.verdicts[0].fault, EntryFault::None) << entry.entry.text;
}

TEST(PlaylistUpdate, PreviewShowsTheChangingLinesAndTheReadOnlyPlaylist)
{
    PlaylistFolder f;
    WriteText(f.music / "ro.m3u", "./c.mp3\r\n");
    ::chmod((f.music / "ro.m3u").c_str(), 0444);

    const std::vector<PlaylistFileUpdate> plan = PlanPlaylistUpdates(f.Renames());
    ASSERT_EQ(plan.size(), 3u); // list.m3u, list.pls, ro.m3u
    EXPECT_EQ(plan[0].path, f.music / "list.m3u");
    ASSERT_EQ(plan[0].changes.size(), 5u);
    EXPECT_EQ(plan[0].changes[0].line, 3u);
    EXPECT_EQ(plan[0].changes[0].before, "./a.mp3");
    EXPECT_EQ(plan[0].changes[0].after, "./a #1.mp3");
    EXPECT_EQ(plan[0].changes[4].before, "  ./a.mp3  ");
    EXPECT_EQ(plan[1].changes[1].before, "File5=c.mp3");
    EXPECT_EQ(plan[1].changes[1].after, "File5=#c.mp3");
    EXPECT_FALSE(plan[0].cannotUpdate);
    // Read-only for root too: the owner's write bit decides.
    EXPECT_TRUE(plan[2].cannotUpdate);

    const std::vector<PreviewRow> rows = PlaylistPreviewRows(plan);
    const auto flagged =
        std::count_if(rows.begin(), rows.end(), [](const PreviewRow& r) { return r.Flagged(); });
    EXPECT_EQ(flagged, 1);
    EXPECT_EQ(rows[1].before, "./a.mp3");
    EXPECT_EQ(rows[1].after, "./a #1.mp3");

    // The renames go ahead; the read-only playlist is named and left as it was.
    f.RenameFiles();
    TempDir journal;
    BatchRunOptions run;
    run.journal.folder = journal.path();
    run.journal.enabled = true;
    const PlaylistUpdateReport report = UpdatePlaylistsAfterRenames(f.Renames(), run);
    EXPECT_EQ(report.done, 2);
    // Each rewritten playlist is kept whole in a batch of its own, before and after.
    const std::vector<fs::path> batches = JournalBatchFiles(journal.path());
    ASSERT_EQ(batches.size(), 1u);
    JournalBatchRecord batch;
    ASSERT_FALSE(ReadJournalBatch(batches[0], batch));
    EXPECT_EQ(batch.header.operation, "update playlists");
    ASSERT_EQ(batch.files.size(), 2u);
    EXPECT_EQ(batch.files[0].change, JournalChange::Whole);
    EXPECT_TRUE(batch.files[0].after.has_value());
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0].path, f.music / "ro.m3u");
    EXPECT_EQ(ReadText(f.music / "ro.m3u"), "./c.mp3\r\n");
    EXPECT_NE(ReadText(f.music / "list.pls").find("File5=#c.mp3"), std::string::npos);
}

// A rewrite that fails at any step leaves the playlist exactly as it was and says which one; a
// playlist that cannot be read is named too (it may name a renamed file).
TEST(PlaylistUpdate, AFailedRewriteKeepsTheOldPlaylistWhole)
{
    const std::vector<std::pair<FaultPoint, size_t>> cases = {
        {FaultPoint::Create, 2}, {FaultPoint::Write, 2}, {FaultPoint::Flush, 2},
        {FaultPoint::Rename, 2}, {FaultPoint::Read, 3}, // other.m3u too
    };
    for (const auto& [point, failed] : cases) {
        PlaylistFolder f;
        f.RenameFiles();
        PlaylistUpdateReport report;
        {
            FailingSystem failing({point});
            report = UpdatePlaylistsAfterRenames(f.Renames(), BatchRunOptions{});
        }
        EXPECT_EQ(report.done, 0);
        ASSERT_EQ(report.failed.size(), failed);
        EXPECT_EQ(report.failed[0].error, std::errc::io_error);
        EXPECT_EQ(ReadText(f.music / "list.m3u"), f.M3u());
        EXPECT_EQ(ReadText(f.music / "list.pls"), f.Pls());
        EXPECT_FALSE(HasTemporary(f.music));
    }
}
