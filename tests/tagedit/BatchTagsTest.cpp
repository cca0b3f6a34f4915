/*
 * Tests SaveBatchTags and RemoveBatchTags. Each takes a list of BatchFile entries (a path and a
 * checked flag), writes or cuts the ID3v1 tag of each checked file, and returns a BatchReport:
 * files done, files that failed, and where and why a run stopped. Each test copies fixtures into a
 * TempDir, runs a batch, and reads the result back as tag fields or raw bytes. A single TAudioInfo
 * serves as the working tag and is reused across files and runs. A file that cannot be written is
 * counted and the run goes on, while a failed write stops the run.
 */
#include "tagedit/BatchTags.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "shell/FileAttributes.h"
#include "shell/FileLock.h"
#include "support/TestSupport.h"
#include "tagedit/WriteAccess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

// Its fields are spelled out in kV11Values below; the comment is shorter than 30 characters
// because in this tag form the track byte sits at the end of the comment field.
constexpr const char* kV11 = "tag-v11-id3tool.mp3";           // track 7, genre 17, 26-char comment
constexpr const char* kV10 = "tag-v10-comment30-id3tool.mp3"; // no track, 30-char comment, genre 0
constexpr const char* kNoTag = "l3-mpeg1-44k-128k-jstereo.mp3";
// Exactly 30 characters. The first test shows it is kept whole only when the tag ends up without a
// track, and is cut to 28 otherwise.
const std::string kComment30 = "123456789012345678901234567890";

// The compared fields, with the track folded to 0 for the form without a track, so both tag forms
// fit one struct.
struct TagValues {
    std::string title, artist, album, year, comment;
    int track; // 0: the form without a track
    int genre;
};

// Expects the load to return false and the tag to be present; the fields are returned either way,
// so on a missing tag the caller's comparisons fail as well.
TagValues ReadBack(const fs::path& path)
{
    TID3v1Tag tag;
    EXPECT_FALSE(tag.LoadFromFile(path));
    EXPECT_TRUE(tag.HasTag) << path;
    return {tag.Title, tag.Artist, tag.Album, tag.Year, tag.Comment, tag.NoTrack ? 0 : tag.Track, tag.Genre};
}

// Compares field by field rather than as a whole, so a failure names the one field that differs.
void ExpectTag(const fs::path& path, const TagValues& want)
{
    const TagValues got = ReadBack(path);
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.artist, want.artist);
    EXPECT_EQ(got.album, want.album);
    EXPECT_EQ(got.year, want.year);
    EXPECT_EQ(got.comment, want.comment);
    EXPECT_EQ(got.track, want.track);
    EXPECT_EQ(got.genre, want.genre);
}

// Keeps only the permission bits (07777), so the file-type bits in st_mode do not enter the
// comparison; a failed stat leaves the zeroed struct and gives 0.
uint32_t ModeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// clang-format off
const TagValues kV11Values{"Title with exactly 30 chars...", "Artist of the fixture", "Album of the fixture",
                           "2001", "ID3v1.1 written by id3tool", 7, 17};
// Matches the fixture note above: no track (0 here) and genre 0.
const TagValues kV10Values{"Version 1.0 tag", "No track number", "Album", "1999",
                           "Comment of exactly 30 chars...", 0, 0};
// clang-format on

} // namespace

// Each case starts from a fresh copy of one fixture and sets only the fields named in
// BatchTagFields; every other field must come back as it was in the file.
TEST(BatchTags, TickedFieldsAreSetAndTheRestKept)
{
    struct Case {
        const char* name;
        const char* fixture;
        BatchTagFields fields;
        TagValues want;
    };
    // It is 45 characters long, so the expected title is its first 30.
    const std::string longTitle = "A title that is longer than thirty characters";
    // clang-format off
    const std::vector<Case> cases = {
        {"title only keeps the rest", kV11, {.title = longTitle},
         {longTitle.substr(0, 30), kV11Values.artist, kV11Values.album, "2001", kV11Values.comment, 7, 17}},
        {"year cut to four", kV10, {.year = "20051"},
         {kV10Values.title, kV10Values.artist, "Album", "2005", kV10Values.comment, 0, 0}},
        {"30-char comment kept without a track", kV10, {.comment = kComment30},
         {kV10Values.title, kV10Values.artist, "Album", "1999", kComment30, 0, 0}},
        {"30-char comment cut while the file has a track", kV11, {.comment = kComment30},
         {kV11Values.title, kV11Values.artist, kV11Values.album, "2001", kComment30.substr(0, 28), 7, 17}},
        {"30-char comment cut when the run sets a track", kV10, {.comment = kComment30, .track = 5},
         {kV10Values.title, kV10Values.artist, "Album", "1999", kComment30.substr(0, 28), 5, 0}},
        {"dash removes the track, comment cut by the old track", kV11,
         {.comment = kComment30, .track = 0},
         {kV11Values.title, kV11Values.artist, kV11Values.album, "2001", kComment30.substr(0, 28), 0, 17}},
        {"empty genre choice writes 255", kV11, {.genre = NoGenre},
         {kV11Values.title, kV11Values.artist, kV11Values.album, "2001", kV11Values.comment, 7, 255}},
        {"untagged file gets only the ticked fields", kNoTag, {.artist = "New artist", .genre = 32},
         {"", "New artist", "", "", "", 0, 32}},
        {"all seven fields", kV10,
         {.title = "T", .artist = "A", .album = "B", .year = "1984", .comment = "C", .genre = 147, .track = 30},
         {"T", "A", "B", "1984", "C", 30, 147}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Names the case in any failure inside the loop.
        SCOPED_TRACE(c.name);
        // A new folder and copy per case, so writes from one case cannot reach the next.
        TempDir dir;
        const fs::path file = CopyFixture(c.fixture, dir.path());
        const auto sizeBefore = fs::file_size(file);
        // Only the untagged fixture grows, by a 128-byte tag appended at the end; an existing tag
        // is rewritten in place, so the file size stays the same.
        const bool hadTag = std::string(c.fixture) != kNoTag;
        TAudioInfo working;
        // {{file}} is a one-entry list with the checked flag at its default, which later tests
        // show means checked.
        const BatchReport report = SaveBatchTags({{file}}, c.fields, working);
        EXPECT_EQ(report.done, 1);
        EXPECT_TRUE(report.failed.empty());
        EXPECT_FALSE(report.Stopped());
        ExpectTag(file, c.want);
        EXPECT_EQ(fs::file_size(file), sizeBefore + (hadTag ? 0 : 128));
    }
}

// Clearing the track in one run switches the tag to the form without a track. A later run that
// sets only the comment then keeps all 30 characters instead of 28.
TEST(BatchTags, RemovedTrackLetsLaterRunsKeepThirtyCommentCharacters)
{
    TempDir dir;
    const fs::path file = CopyFixture(kV11, dir.path());
    TAudioInfo working;
    SaveBatchTags({{file}}, {.track = 0}, working);
    SaveBatchTags({{file}}, {.comment = kComment30}, working);
    const TagValues got = ReadBack(file);
    EXPECT_EQ(got.comment, kComment30);
    EXPECT_EQ(got.track, 0);
}

// The working tag is reused from file to file: nothing of one file may leak into the next.
TEST(BatchTags, NothingOfThePreviousFileLeaksIntoTheNext)
{
    // The tagged file goes first, so its artist, album, comment and genre are in the working tag
    // when the untagged file is written.
    TempDir dir;
    const fs::path tagged = CopyFixture(kV11, dir.path(), "a.mp3");
    const fs::path untagged = CopyFixture(kNoTag, dir.path(), "b.mp3");
    TAudioInfo working;
    const BatchReport report = SaveBatchTags({{tagged}, {untagged}}, {.title = "Same", .track = 7}, working);
    EXPECT_EQ(report.done, 2);
    ExpectTag(tagged, {"Same", kV11Values.artist, kV11Values.album, "2001", kV11Values.comment, 7, 17});
    // The untagged file shows a fresh tag (empty fields, genre 255) plus the two ticked fields,
    // not the values left in the working tag by a.mp3.
    ExpectTag(untagged, {"Same", "", "", "", "", 7, 255});
}

TEST(BatchTags, ProgressCountsEveryItemAndUncheckedFilesStayUntouched)
{
    TempDir dir;
    const fs::path a = CopyFixture(kV11, dir.path(), "a.mp3");
    const fs::path b = CopyFixture(kV11, dir.path(), "b.mp3");
    const fs::path c = CopyFixture(kNoTag, dir.path(), "c.mp3");
    const Bytes bBefore = ReadBytes(b);
    std::vector<int> positions;
    int messages = 0;
    BatchRunOptions options;
    options.progress.setPosition = [&](int p) { positions.push_back(p); };
    options.progress.processEvents = [&] { ++messages; };
    TAudioInfo working;
    // {b, false} is unchecked: it counts as an item but is not written.
    const BatchReport report = SaveBatchTags({{a}, {b, false}, {c}}, {.album = "X"}, working, options);
    EXPECT_EQ(report.done, 2);
    // The position is the item number times 100 over the item count, rounded: 1/3 gives 33, 2/3
    // gives 67, 3/3 gives 100. The unchecked b still takes a step.
    EXPECT_EQ(positions, (std::vector<int>{33, 67, 100}));
    // Events are pumped once per item, checked or not.
    EXPECT_EQ(messages, 3);
    EXPECT_EQ(ReadBytes(b), bBefore);
    EXPECT_EQ(ReadBack(c).album, "X");
}

TEST(BatchTags, WriteProtectedAndVanishedFilesAreCountedAndTheRunGoesOn)
{
    TempDir dir;
    const fs::path ro1 = CopyFixture(kV11, dir.path(), "1.mp3");
    // Never created, so it stands for a file that vanished after it was listed.
    const fs::path gone = dir / "2.mp3";
    const fs::path ok = CopyFixture(kV11, dir.path(), "3.mp3");
    const fs::path ro2 = CopyFixture(kNoTag, dir.path(), "4.mp3");
    // Two different modes, so the check after the second run can tell each file's own mode was put
    // back.
    fs::permissions(ro1, fs::perms(0444));
    fs::permissions(ro2, fs::perms(0440));
    const Bytes ro1Before = ReadBytes(ro1), ro2Before = ReadBytes(ro2);
    const std::vector<BatchFile> list{{ro1}, {gone}, {ok}, {ro2}};

    TAudioInfo working;
    BatchReport report = SaveBatchTags(list, {.title = "New"}, working);
    EXPECT_EQ(report.done, 1);
    // Failed files are listed in list order, and the run continues past each one.
    EXPECT_EQ(report.failed, (std::vector<fs::path>{ro1, gone, ro2}));
    EXPECT_FALSE(report.Stopped());
    EXPECT_EQ(ReadBytes(ro1), ro1Before);
    EXPECT_EQ(ReadBytes(ro2), ro2Before);
    EXPECT_EQ(ReadBack(ok).title, "New");

    // With the attribute setting on the protected files are written and stay protected.
    report = SaveBatchTags(list, {.title = "Newer"}, working, {.changeAttributes = true});
    EXPECT_EQ(report.done, 3);
    EXPECT_EQ(report.failed, (std::vector<fs::path>{gone}));
    // The attribute path does not create the missing file; it stays failed.
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(ReadBack(ro1).title, "Newer");
    EXPECT_EQ(ReadBack(ro2).title, "Newer");
    // Each file is back to the exact mode it had before the write.
    EXPECT_EQ(ModeOf(ro1), 0444u);
    EXPECT_EQ(ModeOf(ro2), 0440u);
    // The message for one failed file; the wording changes with the count, as the three- and
    // seven-file test below shows.
    EXPECT_EQ(ReportWriteErrorsText(static_cast<int>(report.failed.size())),
              "Došlo k chybě při zápisu, 1 soubor je pravděpodobně\rchráněn proti zápisu."
              "Odstraňte problém a akci zopakujte.");
}

TEST(BatchTags, WriteFailureStopsTheRunAndKeepsTheFilesDone)
{
    // A file-size limit fails every write at or past it (root included), after every writability
    // check passed: the 128-byte file is written below the limit, the tag of b.mp3 past it.
    TempDir dir;
    // Written first and fully, so report.done is 1 when the run stops on b.mp3.
    const fs::path before = CopyFixture("tag-only-128-bytes.mp3", dir.path(), "a.mp3");
    const fs::path failing = CopyFixture(kV11, dir.path(), "b.mp3");
    const fs::path after = CopyFixture(kV11, dir.path(), "c.mp3");
    const Bytes failingBytes = ReadBytes(failing), afterBytes = ReadBytes(after);
    std::vector<int> positions;
    BatchRunOptions options;
    options.progress.setPosition = [&](int p) { positions.push_back(p); };
    TAudioInfo working;
    BatchReport report;
    {
        // Scoped to this block, so the limit applies only while the run lasts, not while the files
        // are read back.
        const FileSizeLimit limit(1024);
        report = SaveBatchTags({{before}, {failing}, {after}}, {.year = "1990"}, working, options);
    }
    EXPECT_TRUE(report.Stopped());
    // The run stops at the file whose write failed and keeps the error; c.mp3 is never tried, so
    // its bytes match below.
    EXPECT_EQ(report.stoppedAt, failing);
    EXPECT_EQ(report.error, std::errc::file_too_large);
    EXPECT_EQ(report.done, 1);
    // Only a.mp3 reported progress (1 of 3 is 33); the stop came before b.mp3's step.
    EXPECT_EQ(positions, (std::vector<int>{33}));
    EXPECT_EQ(ReadBack(before).year, "1990");
    EXPECT_EQ(ReadBytes(failing), failingBytes);
    EXPECT_EQ(ReadBytes(after), afterBytes);
    // rfind with position 0 is a starts-with test: the error text begins with the failing path and
    // a colon.
    EXPECT_EQ(BatchErrorText(report).rfind(failing.string() + ": ", 0), 0u);
}

TEST(BatchTags, DevicesAndFifosAreCountedAsFilesThatCannotBeWritten)
{
    // /dev/null passes the writability checks (as root even /dev/zero does): without the regular-file
    // rule a tag would be written onto the device and counted as done. A FIFO must not block.
    TempDir dir;
    const fs::path song = CopyFixture(kV11, dir.path(), "a.mp3");
    const fs::path fifo = dir / "fifo.mp3";
    // Opening a FIFO for writing waits for a reader, which is why the runs below are time-limited.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path linkToDevice = dir / "device.mp3";
    // A symlink to a device, so the regular-file rule must judge what the link points to, not the
    // link itself.
    fs::create_symlink("/dev/null", linkToDevice);
    TAudioInfo working;
    BatchReport saved, removed;
    // If either run hangs on the FIFO, the test fails after 10 seconds instead of hanging.
    ASSERT_TRUE(FinishesWithin(std::chrono::seconds(10), {fifo}, [&] {
        const std::vector<BatchFile> list{{"/dev/null"}, {fifo}, {linkToDevice}, {"/dev/zero"}, {song}};
        saved = SaveBatchTags(list, {.year = "1990"}, working, {.changeAttributes = true});
        removed = RemoveBatchTags(list, {.changeAttributes = true});
    }));
    // Save and remove refuse the same four entries, in list order; only the real song is done.
    const std::vector<fs::path> refused{"/dev/null", fifo, linkToDevice, "/dev/zero"};
    EXPECT_EQ(saved.failed, refused);
    EXPECT_EQ(saved.done, 1);
    EXPECT_FALSE(saved.Stopped());
    EXPECT_EQ(removed.failed, refused);
    EXPECT_EQ(removed.done, 1);
    // The device's mode was not touched by the attribute setting.
    EXPECT_EQ(ModeOf("/dev/null") & 0666, 0666u);
}

TEST(BatchTags, RemoveCutsTagsAndLeavesUntaggedFilesAlone)
{
    TempDir dir;
    const fs::path tagged = CopyFixture(kV11, dir.path(), "a.mp3");
    const fs::path untagged = CopyFixture(kNoTag, dir.path(), "b.mp3");
    const fs::path protectedFile = CopyFixture(kV10, dir.path(), "c.mp3");
    fs::permissions(protectedFile, fs::perms(0444));
    const Bytes taggedBytes = ReadBytes(tagged), untaggedBytes = ReadBytes(untagged);
    const Bytes protectedBytes = ReadBytes(protectedFile);
    const std::vector<BatchFile> list{{tagged}, {untagged}, {protectedFile}};

    BatchReport report = RemoveBatchTags(list);
    EXPECT_EQ(report.done, 2);
    EXPECT_EQ(report.failed, (std::vector<fs::path>{protectedFile}));
    // The tagged file loses exactly its last 128 bytes and nothing else.
    EXPECT_EQ(ReadBytes(tagged), Bytes(taggedBytes.begin(), taggedBytes.end() - 128));
    // An untagged file counts as done although no byte is written.
    EXPECT_EQ(ReadBytes(untagged), untaggedBytes);
    EXPECT_EQ(ReadBytes(protectedFile), protectedBytes);

    report = RemoveBatchTags(list, {.changeAttributes = true});
    EXPECT_TRUE(report.failed.empty());
    // With the attribute option the protected file is cut too, and its 0444 mode is restored.
    EXPECT_EQ(fs::file_size(protectedFile), protectedBytes.size() - 128);
    EXPECT_EQ(ModeOf(protectedFile), 0444u);
}

TEST(BatchTags, FileInReadOnlyFolderIsWrittenInPlace)
{
    TempDir dir;
    const fs::path folder = dir / "ro";
    fs::create_directory(folder);
    const fs::path file = CopyFixture(kNoTag, folder);
    // A 0555 folder forbids creating entries, so the run passes only if the tag goes into the
    // existing file.
    fs::permissions(folder, fs::perms(0555));
    TAudioInfo working;
    const BatchReport report = SaveBatchTags({{file}}, {.title = "Folder"}, working);
    EXPECT_EQ(report.done, 1);
    EXPECT_EQ(ReadBack(file).title, "Folder");
}

TEST(BatchTags, FileInUnreachableFolderIsCounted)
{
    TempDir dir;
    const fs::path folder = dir / "closed";
    fs::create_directory(folder);
    const fs::path file = CopyFixture(kV11, folder);
    // Mode 0 blocks reaching the file at all; root would pass this check, which is why the run
    // below is done without root powers.
    fs::permissions(folder, fs::perms(0));
    EXPECT_TRUE(RunWithoutRootPowers([&] {
        TAudioInfo working;
        const BatchReport report =
            SaveBatchTags({{file}}, {.title = "X"}, working, {.changeAttributes = true});
        EXPECT_EQ(report.failed, (std::vector<fs::path>{file}));
        EXPECT_FALSE(report.Stopped());
        // Reports success only if no expectation inside the lambda failed.
        return !::testing::Test::HasFailure();
    }));
    // Reopened so the file can be read back and shown untouched.
    fs::permissions(folder, fs::perms(0700));
    EXPECT_EQ(ReadBack(file).title, kV11Values.title);
}

TEST(BatchTags, ThreeAndSevenProtectedFilesGiveTheirMessages)
{
    // One case per count, because 3 and 7 take different wordings.
    const std::pair<int, std::string> cases[] = {
        {3, "Došlo k chybě při zápisu, 3 soubory jsou pravděpodobně\rchráněny proti zápisu."
            "Odstraňte problém a akci zopakujte."},
        {7, "Došlo k chybě při zápisu, 7 souborů je pravděpodobně\rchráněno proti zápisu."
            "Odstraňte problém a akci zopakujte."},
    };
    for (const auto& [count, message] : cases) {
        TempDir dir;
        std::vector<BatchFile> list;
        for (int i = 0; i < count; ++i) {
            list.push_back({CopyFixture(kV11, dir.path(), std::to_string(i) + ".mp3")});
            fs::permissions(list.back().path, fs::perms(0444));
        }
        TAudioInfo working;
        const BatchReport saved = SaveBatchTags(list, {.title = "X"}, working);
        const BatchReport removed = RemoveBatchTags(list);
        EXPECT_EQ(ReportWriteErrorsText(static_cast<int>(saved.failed.size())), message);
        EXPECT_EQ(ReportWriteErrorsText(static_cast<int>(removed.failed.size())), message);
        // Neither run changed the protected files.
        EXPECT_EQ(ReadBack(list.back().path).title, kV11Values.title);
    }
}

TEST(BatchTags, ConcurrentRunsOnTheSameFilesLoseNoField)
{
    // Three runs, each setting a different field of the same files at once: every file must end
    // with all three, which only holds when each read-change-write of a tag runs alone.
    TempDir dir;
    std::vector<BatchFile> files;
    // 40 untagged files, so the three concurrent runs overlap on many of them.
    for (int i = 0; i < 40; ++i)
        files.push_back({CopyFixture(kNoTag, dir.path(), std::to_string(i) + ".mp3"), true});
    BatchTagFields title, artist, album;
    title.title = "T";
    artist.artist = "Ar";
    album.album = "Al";
    std::vector<std::thread> runs;
    for (const BatchTagFields* fields : {&title, &artist, &album})
        runs.emplace_back([&files, fields] {
            TAudioInfo working;
            EXPECT_EQ(SaveBatchTags(files, *fields, working).done, 40);
        });
    for (std::thread& run : runs)
        run.join();
    for (const BatchFile& file : files) {
        const TagValues got = ReadBack(file.path);
        // A lost update shows as a field missing from the joined string.
        EXPECT_EQ(got.title + "/" + got.artist + "/" + got.album, "T/Ar/Al") << file.path;
    }
}

TEST(BatchTags, AWriteWaitsForTheFileLockOfAnotherRun)
{
    TempDir dir;
    const fs::path file = CopyFixture(kV11, dir.path());
    BatchTagFields fields;
    fields.title = "Later";
    std::future<BatchReport> run;
    {
        std::error_code ec;
        // Holds a lock on the file for the rest of this block; the run's write has to wait for it.
        const korvan::FileLock other(file, {.writable = false}, ec);
        ASSERT_TRUE(other.Locked()) << ec.message();
        run = std::async(std::launch::async, [&] {
            TAudioInfo working;
            return SaveBatchTags({{file, true}}, fields, working);
        });
        // After 300 ms the run has not finished and the old title is still in place.
        EXPECT_EQ(run.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        EXPECT_EQ(ReadBack(file).title, kV11Values.title);
    }
    // When the block ends the lock is released, and the run completes and writes.
    EXPECT_EQ(run.get().done, 1);
    EXPECT_EQ(ReadBack(file).title, "Later");
}
