// The journal of a batch: what it writes before and after each file, how often it flushes, how it
// fails, and how it reads back a batch that was cut short or edited by hand.
#include "shell/Journal.h"

#include "shell/FileLock.h"
#include "shell/Utf8.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>

using namespace korvan;
using namespace korvan::test;
namespace fs = std::filesystem;

namespace {

// getline counts a last line that has no newline, and a final newline adds no empty line. A file
// that cannot be opened gives an empty list.
std::vector<std::string> Lines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Tag(std::string_view title)
{
    // A tag record with fixed fields and the given title. The test below shows it takes 128 bytes:
    // 1000 bytes of audio plus the tag give a size of 1128.
    const Bytes tag = TagRecord(title, "Artist", "Album", "1999", "", 1, 0);
    return {tag.begin(), tag.end()};
}

uint32_t ModeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits, so
    // the results compare directly with 0700 and 0600.
    return st.st_mode & 07777;
}

// Counts the steps the journal takes and fails the chosen one from its n-th time on.
struct CountingSystem {
    std::map<JournalStep, int> count;
    std::optional<JournalStep> failAt;
    int failFrom = 1;
    // The lambda captures this, so a CountingSystem must stay where it was built while a batch
    // uses its system. The count is raised before the check: with failFrom 3, the first two calls
    // of the chosen step succeed and the third and later ones fail.
    JournalSystem system{[this](JournalStep step) -> std::error_code {
        const int n = ++count[step];
        if (failAt == step && n >= failFrom)
            return std::make_error_code(std::errc::no_space_on_device);
        return {};
    }};
};

JournalHeader Header(std::string operation, bool changeAttributes = false)
{
    JournalHeader header;
    header.operation = std::move(operation);
    header.source = "cli";
    // action differs from operation, so a test can tell the two fields apart when read back.
    header.action = header.operation + " --title X";
    header.changeAttributes = changeAttributes;
    return header;
}

} // namespace

TEST(Base64, DecodesWhatItEncodesAndRefusesOtherText)
{
    // Lengths 0 to 3 cover each padding case. The 9-byte string is built with an explicit length
    // so that its embedded NUL and high bytes survive.
    for (std::string bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                              std::string("\xff\x00\x80 n\xe1zev", 9)}) {
        std::string back;
        EXPECT_TRUE(DecodeBase64(Base64(bytes), back)) << Base64(bytes);
        EXPECT_EQ(back, bytes);
    }
    std::string out;
    // Refused in turn: a length not a multiple of four, '=' before the end, too much padding, and
    // leftover bits (in "YR==", R is 17 and its low four bits 0001 are not zero). The last two
    // hold a character outside the alphabet and a newline.
    for (const char* bad : {"abc", "ab=c", "a===", "YR==", "Y*==", "YQ=\n"})
        EXPECT_FALSE(DecodeBase64(bad, out)) << bad;
}

TEST(Journal, DefaultFolderFollowsTheEnvironment)
{
    const char* saved[3] = {std::getenv("KORVAN2_JOURNAL_DIR"), std::getenv("XDG_STATE_HOME"),
                            std::getenv("HOME")};
    // The values are copied, because the pointers getenv returns may not survive the setenv calls
    // below.
    const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "",
                                 saved[2] ? saved[2] : ""};
    ::unsetenv("KORVAN2_JOURNAL_DIR");
    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_STATE_HOME", "/state", 1);
    EXPECT_EQ(DefaultJournalFolder(), fs::path("/state/korvan2/journal"));
    ::setenv("XDG_STATE_HOME", "relative", 1);
    // A relative XDG_STATE_HOME is ignored, just as an unset one is, and HOME/.local/state is used
    // instead.
    EXPECT_EQ(DefaultJournalFolder(), fs::path("/home/u/.local/state/korvan2/journal"));
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(DefaultJournalFolder(), fs::path("/home/u/.local/state/korvan2/journal"));
    ::setenv("KORVAN2_JOURNAL_DIR", "/tmp/j", 1);
    // KORVAN2_JOURNAL_DIR is used exactly as given, with nothing appended.
    EXPECT_EQ(DefaultJournalFolder(), fs::path("/tmp/j"));
    const char* names[3] = {"KORVAN2_JOURNAL_DIR", "XDG_STATE_HOME", "HOME"};
    // Restores each variable, and unsets the ones that were not set before.
    for (int i = 0; i < 3; ++i) {
        if (saved[i] != nullptr)
            ::setenv(names[i], keep[i].c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
}

TEST(Journal, RecordsEachFileBeforeAndAfterAndReadsTheBatchBack)
{
    TempDir dir;
    // The folder lies two levels below anything that exists, so Begin must create state and
    // state/korvan2 as well. The check on state shows that created parents also get 0700.
    const fs::path folder = dir / "state" / "korvan2" / "journal";
    const std::string audio(1000, 'a');
    WriteText(dir / "tagged.mp3", audio + Tag("Old"));
    WriteText(dir / "bare.mp3", audio);
    WriteText(dir / std::string("n\xe1zev.txt"), "line 1\nline 2\n");

    JournalBatch batch(JournalOptions{.folder = folder});
    // Begin returns a std::error_code, so ASSERT_FALSE means it succeeded.
    ASSERT_FALSE(batch.Begin(Header("tag set", true)));
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(dir / "state"), 0700u);
    EXPECT_EQ(ModeOf(batch.File()), 0600u);
    EXPECT_EQ(batch.File(), folder / (batch.Id() + ".jsonl"));
    EXPECT_EQ(Lines(batch.File()).size(), 1u); // the header is on disk before any file is planned

    // One planned file of each change kind; only the TailAndName entry carries a new name.
    batch.Plan({{dir / "tagged.mp3", JournalChange::Tail, {}},
                {dir / "bare.mp3", JournalChange::TailAndName, "new.mp3"},
                {dir / std::string("n\xe1zev.txt"), JournalChange::Whole, {}}});
    ASSERT_FALSE(batch.BeforeTouch(0));
    // The first BeforeTouch writes before lines for all three planned files at once: the header
    // plus three lines.
    EXPECT_EQ(Lines(batch.File()).size(), 4u); // one group holds all three
    WriteText(dir / "tagged.mp3", audio + Tag("New"));
    ASSERT_FALSE(batch.AfterTouch(0, dir / "tagged.mp3"));
    ASSERT_FALSE(batch.BeforeTouch(1));
    fs::rename(dir / "bare.mp3", dir / "new.mp3");
    // AfterTouch receives the file's current path after the rename. The record shows the new name
    // with the old inode.
    ASSERT_FALSE(batch.AfterTouch(1, dir / "new.mp3"));
    // Ending with false is read back as Done, and the two counts come back as done and failed.
    ASSERT_FALSE(batch.End(false, 2, 1));

    JournalBatchRecord record;
    ASSERT_FALSE(ReadJournalBatch(batch.File(), record));
    EXPECT_EQ(record.problem, "");
    EXPECT_EQ(record.id, batch.Id());
    EXPECT_EQ(record.header.operation, "tag set");
    EXPECT_EQ(record.header.action, "tag set --title X");
    EXPECT_TRUE(record.header.changeAttributes);
    EXPECT_EQ(record.end, JournalBatchEnd::Done);
    EXPECT_EQ(record.done, 2u);
    EXPECT_EQ(record.failed, 1u);
    ASSERT_EQ(record.files.size(), 3u);

    const JournalFileRecord& tagged = record.files[0];
    EXPECT_EQ(tagged.before.Path(), dir / "tagged.mp3");
    EXPECT_EQ(tagged.before.size, 1128u);
    ASSERT_EQ(tagged.before.regions.size(), 1u); // the tag it may overwrite
    // The tag begins at offset 1000, after the audio, and the region keeps the old tag bytes that
    // the change may overwrite.
    EXPECT_EQ(tagged.before.regions[0], (JournalRegion{1000, Tag("Old")}));
    ASSERT_TRUE(tagged.after.has_value());
    EXPECT_EQ(tagged.after->tail, Tag("New"));
    EXPECT_TRUE(tagged.after->regions.empty());

    const JournalFileRecord& bare = record.files[1];
    EXPECT_TRUE(bare.before.regions.empty()); // no tag: the change can only append one
    // A file without a tag gets no region; what it has is a tail of kJournalTailBytes bytes.
    EXPECT_EQ(bare.before.tail, audio.substr(0, kJournalTailBytes));
    EXPECT_EQ(bare.plannedName, "new.mp3");
    EXPECT_EQ(bare.change, JournalChange::TailAndName);
    ASSERT_TRUE(bare.after.has_value());
    EXPECT_EQ(bare.after->name, "new.mp3");
    EXPECT_EQ(bare.after->inode, bare.before.inode);

    const JournalFileRecord& whole = record.files[2];
    // The name holds byte 0xE1 on its own, so it must round-trip as raw bytes.
    EXPECT_EQ(whole.before.name, "n\xe1zev.txt"); // raw bytes, not valid UTF-8
    ASSERT_EQ(whole.before.regions.size(), 1u);
    // A Whole change records the entire content as one region at offset 0.
    EXPECT_EQ(whole.before.regions[0], (JournalRegion{0, "line 1\nline 2\n"}));
    // Index 2 never had an AfterTouch, so it has no after state.
    EXPECT_FALSE(whole.after.has_value());
}

TEST(Journal, GroupsGrowSoALongRunFlushesAHandfulOfTimes)
{
    TempDir dir;
    constexpr std::size_t kFiles = 5000;
    std::vector<JournalPlannedFile> planned;
    // One file planned many times over: the duplicate check must then not cut every group to one.
    for (std::size_t i = 0; i < 50; ++i)
        WriteText(dir / ("f" + std::to_string(i)), "x");
    // 5000 entries over 50 files: each file is planned 100 times.
    for (std::size_t i = 0; i < kFiles; ++i)
        planned.push_back({dir / ("f" + std::to_string(i % 50)), JournalChange::Tail, {}});

    CountingSystem counting;
    JournalBatch batch(JournalOptions{.folder = dir / "journal"});
    batch.UseSystemForTests(&counting.system);
    ASSERT_FALSE(batch.Begin(Header("tag set")));
    batch.Plan(planned);
    for (std::size_t i = 0; i < kFiles; ++i) {
        ASSERT_FALSE(batch.BeforeTouch(i));
        ASSERT_FALSE(batch.AfterTouch(i, planned[i].path));
    }
    ASSERT_FALSE(batch.End(false, kFiles, 0));
    // The header, one flush per group of at most 50 distinct files, and the end.
    EXPECT_LE(counting.count[JournalStep::Sync], static_cast<int>(kFiles / 50) + 5);

    counting.count.clear();
    std::vector<JournalPlannedFile> distinct;
    for (std::size_t i = 0; i < kFiles; ++i) {
        const fs::path path = dir / ("d" + std::to_string(i));
        WriteText(path, "x");
        distinct.push_back({path, JournalChange::Tail, {}});
    }
    JournalBatch second(JournalOptions{.folder = dir / "journal"});
    second.UseSystemForTests(&counting.system);
    ASSERT_FALSE(second.Begin(Header("tag set")));
    second.Plan(distinct);
    // Only BeforeTouch is called here, so the flushes counted are those of before groups alone.
    for (std::size_t i = 0; i < kFiles; ++i)
        ASSERT_FALSE(second.BeforeTouch(i));
    second.End(false, kFiles, 0);
    // 16 + 32 + ... + 512 and then groups of 1024: ten flushes, plus the header and the end.
    EXPECT_EQ(counting.count[JournalStep::Sync], 12);
}

TEST(Journal, AFailedWriteStopsTheRunBeforeItsFileAndKeepsTheLinesBefore)
{
    TempDir dir;
    for (int i = 0; i < 40; ++i)
        WriteText(dir / ("f" + std::to_string(i)), "x");
    std::vector<JournalPlannedFile> planned;
    for (int i = 0; i < 40; ++i)
        planned.push_back({dir / ("f" + std::to_string(i)), JournalChange::Tail, {}});

    struct Case {
        JournalStep step;
        int from;
        std::size_t failsAt;     // the first BeforeTouch index that fails
        std::size_t beforesKept; // before lines a reader finds
    };
    // The header and the first group (16) get through; the second group fails in its write or in
    // its flush. Either way no file of that group may be touched.
    for (const Case& c : {Case{JournalStep::Write, 3, 16, 16}, Case{JournalStep::Sync, 3, 16, 48}}) {
        CountingSystem counting;
        counting.failAt = c.step;
        counting.failFrom = c.from;
        // A separate folder for each case, named by the step's number, so the two records never
        // mix.
        const fs::path folder = dir / ("journal" + std::to_string(static_cast<int>(c.step)));
        fs::path file;
        {
            JournalBatch batch(JournalOptions{.folder = folder});
            batch.UseSystemForTests(&counting.system);
            ASSERT_FALSE(batch.Begin(Header("tag set")));
            file = batch.File();
            batch.Plan(planned);
            std::size_t i = 0;
            std::error_code ec;
            for (; i < planned.size(); ++i) {
                if ((ec = batch.BeforeTouch(i)))
                    break;
            }
            EXPECT_EQ(i, c.failsAt);
            EXPECT_EQ(ec, std::errc::no_space_on_device);
            EXPECT_TRUE(batch.Failed());
            EXPECT_TRUE(batch.BeforeTouch(i + 1)) << "a failed journal stays failed";
        }
        JournalBatchRecord record;
        ASSERT_FALSE(ReadJournalBatch(file, record));
        EXPECT_EQ(record.problem, "");
        EXPECT_EQ(record.end, JournalBatchEnd::Open); // nothing written after the failure
        EXPECT_GE(record.files.size(), 16u);
        EXPECT_LE(record.files.size(), c.beforesKept);
    }
}

TEST(Journal, BeginFailsWhenTheFolderOrFileCannotBeMadeAndAnUnendedBatchSaysStopped)
{
    TempDir dir;
    WriteText(dir / "file", "x");
    // A folder below a regular file cannot be created, so Begin fails and the batch is marked
    // failed.
    JournalBatch onAFile(JournalOptions{.folder = dir / "file" / "journal"});
    EXPECT_TRUE(onAFile.Begin(Header("tag set")));
    EXPECT_TRUE(onAFile.Failed());

    for (JournalStep step :
         {JournalStep::MakeFolder, JournalStep::Create, JournalStep::Write, JournalStep::Sync}) {
        CountingSystem counting;
        counting.failAt = step;
        JournalBatch batch(JournalOptions{.folder = dir / "journal"});
        batch.UseSystemForTests(&counting.system);
        EXPECT_EQ(batch.Begin(Header("tag set")), std::errc::no_space_on_device);
    }
    EXPECT_TRUE(JournalBatchFiles(dir / "journal").empty()) << "no batch file is left from a failed start";

    // A disabled journal succeeds without creating anything.
    JournalBatch off(JournalOptions{.folder = dir / "off", .enabled = false});
    EXPECT_FALSE(off.Begin(Header("tag set")));
    EXPECT_FALSE(fs::exists(dir / "off"));

    fs::path file;
    {
        JournalBatch batch(JournalOptions{.folder = dir / "journal"});
        ASSERT_FALSE(batch.Begin(Header("tag set")));
        batch.Plan({{dir / "file", JournalChange::Tail, {}}});
        ASSERT_FALSE(batch.BeforeTouch(0));
        ASSERT_FALSE(batch.AfterTouch(0, dir / "file"));
        file = batch.File();
    }
    JournalBatchRecord record;
    ASSERT_FALSE(ReadJournalBatch(file, record));
    // Read back, the unended batch reads Stopped, and done is 1 to match its single AfterTouch.
    EXPECT_EQ(record.end, JournalBatchEnd::Stopped);
    EXPECT_EQ(record.done, 1u);
}

TEST(Journal, AMissingFileFailsOnlyItsOwnTouch)
{
    TempDir dir;
    WriteText(dir / "a", "x");
    WriteText(dir / "c", "x");
    JournalBatch batch(JournalOptions{.folder = dir / "journal"});
    ASSERT_FALSE(batch.Begin(Header("tag set")));
    batch.Plan({{dir / "a", JournalChange::Tail, {}},
                {dir / "b", JournalChange::Tail, {}},
                {dir / "c", JournalChange::Tail, {}}});
    EXPECT_FALSE(batch.BeforeTouch(0));
    // The missing file fails only its own touch. No before line is written for it, the batch stays
    // usable, and index 2 keeps its planned position.
    EXPECT_EQ(batch.BeforeTouch(1), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(batch.Failed());
    EXPECT_FALSE(batch.BeforeTouch(2));
    batch.End(false, 2, 1);
    JournalBatchRecord record;
    ASSERT_FALSE(ReadJournalBatch(batch.File(), record));
    ASSERT_EQ(record.files.size(), 2u);
    EXPECT_EQ(record.files[1].index, 2u);
}

namespace {

// A finished batch of two files, one of them changed, as lines of text.
std::vector<std::string> WrittenBatch(const TempDir& dir, fs::path& file)
{
    // a.mp3 has a tag and b.mp3 has none; only a.mp3 gets an after line. The lines are the header,
    // before a, before b, after a and end.
    WriteText(dir / "a.mp3", std::string(300, 'a') + Tag("A"));
    WriteText(dir / "b.mp3", std::string(300, 'b'));
    JournalBatch batch(JournalOptions{.folder = dir / "journal"});
    EXPECT_FALSE(batch.Begin(Header("tag set")));
    batch.Plan({{dir / "a.mp3", JournalChange::Tail, {}}, {dir / "b.mp3", JournalChange::Tail, {}}});
    EXPECT_FALSE(batch.BeforeTouch(0));
    EXPECT_FALSE(batch.AfterTouch(0, dir / "a.mp3"));
    batch.End(false, 1, 0);
    file = batch.File();
    return Lines(file);
}

// last lets a case leave the final line without a newline, as a write cut short would.
void WriteLines(const fs::path& file, const std::vector<std::string>& lines, std::string_view last = "\n")
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() ? "\n" : std::string(last));
    WriteText(file, text);
}

std::string IdAt(std::time_t seconds, int micro)
{
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    // The id is the UTC time as YYYYmmdd-HHMMSS, then 100000 + micro, so micro 5 gives "100005"
    // and every id has a six-digit suffix.
    return std::string(text) + "-" + std::to_string(100000 + micro);
}

} // namespace

TEST(JournalReader, KeepsTheLinesBeforeACutOrEditedLineAndNamesIt)
{
    TempDir dir;
    fs::path file;
    const std::vector<std::string> lines = WrittenBatch(dir, file);
    ASSERT_EQ(lines.size(), 5u); // header, before a, before b, after a, end

    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> edit;
        std::string last;
        std::string problem;
        std::size_t files;
        bool afterKept;
    };
    const std::vector<Case> cases = {
        {"cut in the end line", [](auto& l) { l[4].resize(l[4].size() / 2); }, "", "line 5: cut short", 2,
         true},
        {"cut after a whole line", [](auto& l) { l.pop_back(); }, "\n", "", 2, true},
        {"garbage", [](auto& l) { l[3] = "}{"; }, "\n", "line 4: not a JSON object", 2, false},
        {"bad base64", [](auto& l) { l[2].replace(l[2].find("\"name\":\"") + 8, 1, "*"); }, "\n",
         "line 3: \"name\" is not base64", 1, false},
        {"after of an unknown file",
         [](auto& l) { l[3].replace(l[3].find("\"index\":0"), 9, "\"index\":7"); }, "\n",
         "line 4: file 7 has no before line", 2, false},
        {"a field of the wrong kind",
         [](auto& l) { l[2].replace(l[2].find("\"size\":"), 7, "\"size\":\"x\",\"was\":"); }, "\n",
         "line 3: \"size\" missing or not valid", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> edited = lines;
        c.edit(edited);
        WriteLines(file, edited, c.last);
        JournalBatchRecord record;
        ASSERT_FALSE(ReadJournalBatch(file, record));
        EXPECT_EQ(record.problem, c.problem);
        EXPECT_EQ(record.files.size(), c.files);
        ASSERT_FALSE(record.files.empty());
        EXPECT_EQ(record.files[0].after.has_value(), c.afterKept);
        EXPECT_EQ(record.header.operation, "tag set");
    }

    JournalBatchRecord record;
    for (const std::string& notABatch :
         {std::string(), std::string("{\"type\":\"end\"}\n"), std::string("hello\n")}) {
        WriteText(file, notABatch);
        EXPECT_TRUE(ReadJournalBatch(file, record) || !record.problem.empty()) << notABatch;
    }
    // The end line alone makes the reader itself return an error.
    WriteText(file, "{\"type\":\"end\"}\n");
    EXPECT_TRUE(ReadJournalBatch(file, record));
}

TEST(JournalRetention, KeepsTheNewestBatchesWithinTheDaysAndAnyHeldByAnotherProgram)
{
    TempDir dir;
    const fs::path folder = dir / "journal";
    fs::create_directories(folder);
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> ids;
    for (int i = 0; i < 105; ++i)
        ids.push_back(IdAt(now - 3600 - i * 60, i)); // newest first
    // Both are older than the 90 days kept, so the day limit removes them.
    const std::string ancient = IdAt(now - 91 * 86400, 0);
    const std::string recentButOld = IdAt(now - 95 * 86400, 1);
    for (const std::string& id : ids)
        WriteText(folder / (id + ".jsonl"), "{}\n");
    WriteText(folder / (ancient + ".jsonl"), "{}\n");
    WriteText(folder / (recentButOld + ".jsonl"), "{}\n");
    // A name that is not a batch file is never removed.
    WriteText(folder / "notes.txt", "mine");

    std::error_code ec;
    // The lock on the oldest batch keeps it through retention.
    FileLock held(folder / (ids[104] + ".jsonl"), FileLock::Options{}, ec); // an undo of it is running
    ASSERT_TRUE(held.Locked());

    JournalBatch batch(JournalOptions{.folder = folder, .keepBatches = 100, .keepDays = 90});
    ASSERT_FALSE(batch.Begin(Header("tag set")));
    const std::vector<fs::path> files = JournalBatchFiles(folder);
    // The new batch, ids[0] to ids[98], and the held ids[104] make 101. ids[99] to ids[103] fall
    // to the count limit of 100.
    ASSERT_EQ(files.size(), 101u); // the new one, the 99 newest before it, the held one
    EXPECT_EQ(files.front(), batch.File());
    // The list is newest first, which puts the held, oldest file last.
    EXPECT_EQ(files[99].stem(), ids[98]);
    EXPECT_EQ(files[100].stem(), ids[104]);
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));

    // With no days kept, every batch older than now goes. The lock is released first, so ids[104]
    // goes too.
    JournalBatch fewDays(JournalOptions{.folder = folder, .keepBatches = 1000, .keepDays = 0});
    held.Release();
    ASSERT_FALSE(fewDays.Begin(Header("tag set")));
    // Everything older than now goes; the batch still being written stays.
    EXPECT_EQ(JournalBatchFiles(folder), (std::vector<fs::path>{fewDays.File(), batch.File()}));
}

// A run that writes through descriptors has each file of a group opened once: the before state is
// read through it, as a read by path would give it, and a group ends where the descriptors' limit
// is reached (except for the file about to be touched, then read by path).
TEST(JournalKeptFiles, BeforeStatesComeThroughTheKeptDescriptorsAndTheLimitEndsAGroup)
{
    TempDir dir;
    const std::string audio(500, 'a');
    std::vector<JournalPlannedFile> planned;
    for (int i = 0; i < 5; ++i) {
        const fs::path path = dir / ("f" + std::to_string(i) + ".mp3");
        WriteText(path, audio + (i % 2 == 0 ? Tag("T" + std::to_string(i)) : std::string("no tag")));
        planned.push_back({path, JournalChange::Tail, {}});
    }
    // At most two descriptors are kept open at once.
    JournalKeptFiles kept(2);
    JournalBatch batch(JournalOptions{.folder = dir / "journal"});
    ASSERT_FALSE(batch.Begin(Header("tag set")));
    batch.Plan(planned);

    // Files 0 and 1 are opened and recorded together, and the limit of two ends the group: the
    // header plus two lines.
    ASSERT_FALSE(batch.BeforeTouch(0, kept));
    EXPECT_EQ(Lines(batch.File()).size(), 3u); // the header and a group of two
    ASSERT_NE(kept.Find(0), nullptr);
    ASSERT_NE(kept.Find(1), nullptr);
    EXPECT_TRUE(kept.Full());
    uint64_t device = 0, inode = 0;
    // An identity is reported only for a file that already has a before line.
    EXPECT_FALSE(batch.RecordedIdentity(2, device, inode));
    ASSERT_TRUE(batch.RecordedIdentity(1, device, inode));
    EXPECT_EQ(inode, kept.Find(1)->opened.inode);

    // Neither kept file taken yet: the next file is read by path, alone.
    ASSERT_FALSE(batch.BeforeTouch(2, kept));
    EXPECT_EQ(Lines(batch.File()).size(), 4u);
    EXPECT_EQ(kept.Find(2), nullptr);
    // Each kept file is handed out once: a second Take of the same index is empty.
    ASSERT_TRUE(kept.Take(0).has_value());
    ASSERT_TRUE(kept.Take(1).has_value());
    EXPECT_FALSE(kept.Take(1).has_value());
    // With both descriptors taken the limit is free again, so files 3 and 4 form a group of two
    // lines.
    ASSERT_FALSE(batch.BeforeTouch(3, kept));
    EXPECT_EQ(Lines(batch.File()).size(), 6u);
    ASSERT_FALSE(batch.End(false, 0, 0));

    JournalBatchRecord record;
    ASSERT_FALSE(ReadJournalBatch(batch.File(), record));
    ASSERT_EQ(record.files.size(), 5u);
    for (const JournalFileRecord& file : record.files) {
        SCOPED_TRACE(file.index);
        JournalFileState byPath;
        // No file changed, so each before state written must equal a fresh read by path.
        ASSERT_FALSE(ReadJournalFileState(planned[file.index].path, JournalChange::Tail, byPath));
        EXPECT_EQ(file.before, byPath);
    }
}

// Before a change through a kept descriptor: the path must still name the file the before line
// recorded; a file replaced, moved or removed since is not claimed, and its lock stays free.
TEST(JournalKeptFiles, AClaimHoldsOnlyWhileThePathNamesThePlannedFile)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& dir)> meanwhile;
        bool claimed;
        bool otherIdentity = false; // the before line recorded another file
    };
    // The link case still claims, because the path resolves to the same file. Renaming over,
    // moving and removing leave the path naming another file or none. The last case keeps the file
    // but compares it against another recorded inode.
    const std::vector<Case> cases = {
        {"unchanged", [](const fs::path&, const fs::path&) {}, true},
        {"through a link",
         [](const fs::path& file, const fs::path& dir) {
             fs::rename(file, dir / "target.mp3");
             fs::create_symlink(dir / "target.mp3", file);
         },
         true},
        {"renamed over",
         [](const fs::path& file, const fs::path& dir) {
             WriteText(dir / "other.mp3", "other");
             fs::rename(dir / "other.mp3", file);
         },
         false},
        {"moved away", [](const fs::path& file, const fs::path& dir) { fs::rename(file, dir / "moved.mp3"); },
         false},
        {"removed", [](const fs::path& file, const fs::path&) { fs::remove(file); }, false},
        {"another file recorded", [](const fs::path&, const fs::path&) {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "file.mp3";
        WriteText(file, "audio" + Tag("Old"));
        JournalKeptFiles kept;
        ASSERT_TRUE(kept.Keep(0, file));
        std::optional<JournalKeptFile> held = kept.Take(0);
        ASSERT_TRUE(held.has_value());
        const uint64_t device = held->opened.device;
        // Adding 1 to the inode stands for a before line that recorded a different file.
        const uint64_t inode = held->opened.inode + (c.otherIdentity ? 1 : 0);
        c.meanwhile(file, dir.path());

        const std::error_code ec = ClaimKeptFile(file, *held, device, inode);
        EXPECT_EQ(!ec, c.claimed) << ec.message();
        // Another open of the kept file (as another run's) can lock it only while no claim holds it.
        const fs::path again = "/proc/self/fd/" + std::to_string(held->fd.Get());
        UniqueFd probe(::open(again.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(probe.Valid());
        // The probe can lock only when the claim did not take the lock.
        EXPECT_EQ(FileLock::TryLock(probe.Get()), !c.claimed);
        probe.Reset();
        // Releasing succeeds and closes the descriptor whether or not the claim held.
        EXPECT_FALSE(ReleaseKeptFile(*held));
        EXPECT_FALSE(held->fd.Valid());
    }
}

// A file met a second time ends its group with its descriptor already open; by its own turn the
// first change has moved its size and time, and its before line must say so.
TEST(JournalKeptFiles, AFileMetAgainIsRecordedAsTheFirstChangeLeftIt)
{
    TempDir dir;
    const fs::path file = dir / "twice.mp3";
    WriteText(file, std::string(500, 'a'));
    JournalKeptFiles kept;
    JournalBatch batch(JournalOptions{.folder = dir / "journal"});
    ASSERT_FALSE(batch.Begin(Header("tag set")));
    batch.Plan({{file, JournalChange::Tail, {}}, {file, JournalChange::Tail, {}}});
    // The same file planned a second time ends the group after one before line.
    ASSERT_FALSE(batch.BeforeTouch(0, kept));
    EXPECT_EQ(Lines(batch.File()).size(), 2u);
    ASSERT_TRUE(kept.Take(0).has_value());
    // The first change appends a tag after index 0 was recorded.
    WriteText(file, std::string(500, 'a') + Tag("First")); // the first change appends a tag
    JournalFileState now;
    ASSERT_FALSE(ReadJournalFileState(file, JournalChange::Tail, now));
    ASSERT_FALSE(batch.BeforeTouch(1, kept));
    ASSERT_FALSE(batch.End(false, 0, 0));

    JournalBatchRecord record;
    ASSERT_FALSE(ReadJournalBatch(batch.File(), record));
    ASSERT_EQ(record.files.size(), 2u);
    // The second before line is read at its own turn, so it shows the appended tag at offset 500.
    EXPECT_EQ(record.files[1].before, now);
    EXPECT_EQ(record.files[1].before.regions, (std::vector<JournalRegion>{{500, Tag("First")}}));
}
