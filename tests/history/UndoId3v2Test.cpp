// Writes that reach into the ID3v2 tag (kept in step, or made from ID3v1) go back byte for byte,
// whether the tag was written over in place or a new file took the old one's place, and a run
// killed at any system step is taken back the same way.
#include "history/Undo.h"

#include "formats/AudioInfo.h"
#include "formats/ID3Tags.h"
#include "formats/Id3v2.h"
#include "shell/Cp1250.h"
#include "shell/FaultSeam.h"
#include "shell/FileAttributes.h"
#include "shell/ReplaceFile.h"
#include "support/TestSupport.h"
#include "tagedit/BatchTags.h"
#include "tagedit/ToV2.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvan;
using namespace korvan::test;
namespace fs = std::filesystem;

namespace {

struct FileShot {
    std::string bytes;
    int64_t mtimeNs = 0;
    uint32_t mode = 0;
    bool operator==(const FileShot&) const = default;
};
using Shot = std::map<std::string, FileShot>;

// The folder's files; a temporary file a killed writer left is not the user's and is left out
// (the next write in the folder removes it).
Shot Snapshot(const fs::path& folder)
{
    Shot shot;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().native().starts_with(kTemporaryPrefix))
            continue;
        FileStatus status;
        EXPECT_FALSE(GetFileStatus(entry.path(), status));
        const Bytes bytes = ReadBytes(entry.path());
        shot[entry.path().filename().native()] = {
            {bytes.begin(), bytes.end()}, status.mtimeNs, status.mode & 07777};
    }
    return shot;
}

std::string HeadOf(const std::string& bytes)
{
    return bytes.substr(0, Id3v2HeadLength(bytes, bytes.size()));
}

// An ID3v2.3 tag with one title frame and no padding: any longer title makes the audio move.
Bytes TightTag(std::string_view title)
{
    const uint32_t frame = static_cast<uint32_t>(title.size()) + 1;
    const uint32_t body = 10 + frame;
    Bytes tag = {
        'I', 'D', '3', 3, 0, 0, 0, 0, static_cast<uint8_t>(body >> 7), static_cast<uint8_t>(body & 0x7F)};
    Append(tag, {'T', 'I', 'T', '2', 0, 0, static_cast<uint8_t>(frame >> 8),
                 static_cast<uint8_t>(frame & 0xFF), 0, 0, 0});
    tag.insert(tag.end(), title.begin(), title.end());
    return tag;
}

UndoReport Undo(const fs::path& batchFile, const fs::path& journal)
{
    JournalBatchRecord record;
    EXPECT_FALSE(ReadJournalBatch(batchFile, record));
    UndoOptions options;
    options.journal.folder = journal;
    options.action = "undo";
    return CarryOutUndo(PlanUndo(record), options);
}

fs::path Newest(const fs::path& journal)
{
    const auto files = JournalBatchFiles(journal);
    return files.empty() ? fs::path() : files.front();
}

class UndoId3v2Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(music);
        CopyFixture("id3v2/v23-mutagen.mp3", music, "in-place.mp3");
        CopyFixture("id3v2/both-tags.mp3", music, "both.mp3");
        CopyFixture("l3-mpeg25-8k-16k-mono.mp3", music, "plain.mp3");
        Bytes tight = TightTag("Old");
        Append(tight, ReadBytes(DataDir() / "l3-mpeg25-8k-16k-mono.mp3"));
        Append(tight, TagRecord("Old", "Artist", "Album", "1999", "", 1, 0));
        WriteBytes(music / "tight.mp3", tight);
        for (const auto& entry : fs::directory_iterator(music))
            files.push_back({entry.path(), true});
        std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return a.path < b.path; });
    }

    BatchRunOptions Run() const
    {
        BatchRunOptions run;
        run.journal.enabled = true;
        run.journal.folder = journal;
        run.alsoV2 = true;
        return run;
    }

    TempDir dir;
    fs::path music = dir / "music";
    fs::path journal = dir / "journal";
    std::vector<BatchFile> files;
};

} // namespace

TEST_F(UndoId3v2Test, InStepWritesGoBackByteForByteInPlaceOrRebuilt)
{
    const Shot before = Snapshot(music);
    BatchTagFields fields;
    fields.title = "Nova verze dlouha az do konce"; // longer than the tight tag's title
    TAudioInfo working;
    const BatchReport report = SaveBatchTags(files, fields, working, Run());
    ASSERT_FALSE(report.Stopped()) << BatchErrorText(report);
    ASSERT_EQ(report.done, 4);
    const Shot written = Snapshot(music);
    for (const char* name : {"in-place.mp3", "both.mp3", "tight.mp3"}) {
        std::error_code ec;
        EXPECT_EQ(ReadId3v2(music / name, ec).value_or(Id3v2Fields{}).title, *fields.title) << name;
    }
    // In place where the tag fits, rebuilt where it does not; a file without ID3v2 gets none.
    EXPECT_EQ(HeadOf(written.at("in-place.mp3").bytes).size(),
              HeadOf(before.at("in-place.mp3").bytes).size());
    EXPECT_GT(HeadOf(written.at("tight.mp3").bytes).size(), HeadOf(before.at("tight.mp3").bytes).size());
    EXPECT_EQ(HeadOf(written.at("plain.mp3").bytes), "");

    const UndoReport undo = Undo(Newest(journal), journal);
    EXPECT_FALSE(undo.journalError);
    EXPECT_EQ(undo.restored, 4u);
    EXPECT_EQ(Snapshot(music), before);

    // And the undo itself goes back: the files as the run left them.
    const UndoReport redo = Undo(Newest(journal), journal);
    EXPECT_EQ(redo.restored, 4u);
    EXPECT_EQ(Snapshot(music), written);
    JournalBatchRecord record;
    ASSERT_FALSE(ReadJournalBatch(Newest(journal), record));
    EXPECT_EQ(PlanUndo(record).rows.size(), 4u);
}

TEST_F(UndoId3v2Test, ToV2GoesBackByteForByte)
{
    TID3v1Tag v1;
    v1.HasTag = true;
    v1.SetText(tfArtist, Utf8ToCp1250("Čtyřlístek"));
    ASSERT_FALSE(v1.SaveToFile(music / "plain.mp3"));
    const Shot before = Snapshot(music);
    ToV2Plan plan = PlanToV2(files, ToV2Options{.overwrite = true});
    const BatchReport report = CarryOutToV2(plan, Run());
    ASSERT_FALSE(report.Stopped()) << BatchErrorText(report);
    std::error_code ec;
    EXPECT_EQ(ReadId3v2(music / "plain.mp3", ec).value_or(Id3v2Fields{}).artist, "Čtyřlístek");
    EXPECT_NE(Snapshot(music), before);

    const UndoReport undo = Undo(Newest(journal), journal);
    EXPECT_EQ(undo.skipped, 0u);
    EXPECT_EQ(Snapshot(music), before);
}

namespace {

// Ends the process with SIGKILL at the n-th system step the fault seam sees (reads, the new
// file's creation, writes, flush, rename, locks).
class KillAtStep final : public FaultHook {
public:
    explicit KillAtStep(int n) : n_(n) { InstallFaultHook(this); }
    std::error_code Before(FaultPoint, std::size_t*) override
    {
        if (++seen_ == n_)
            ::kill(::getpid(), SIGKILL);
        return {};
    }

private:
    int n_;
    int seen_ = 0;
};

} // namespace

TEST_F(UndoId3v2Test, ARunKilledAtAnyStepIsTakenBack)
{
    const Shot before = Snapshot(music);
    BatchTagFields fields;
    fields.title = "Nova verze dlouha az do konce";
    bool finished = false;
    for (int step = 1; step < 2000 && !finished; ++step) {
        SCOPED_TRACE(step);
        const fs::path stepJournal = dir / ("journal" + std::to_string(step));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KillAtStep kill(step);
            BatchRunOptions run = Run();
            run.journal.folder = stepJournal;
            TAudioInfo working;
            const BatchReport report = SaveBatchTags(files, fields, working, run);
            ::_exit(report.Stopped() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        finished = WIFEXITED(status);
        ASSERT_TRUE(finished ? WEXITSTATUS(status) == 0 : WTERMSIG(status) == SIGKILL);

        JournalBatchRecord record;
        if (ReadJournalBatch(Newest(stepJournal), record) || record.files.empty()) {
            EXPECT_EQ(Snapshot(music), before); // killed before the journal held a file
            continue;
        }
        const UndoReport undo = Undo(Newest(stepJournal), stepJournal);
        EXPECT_FALSE(undo.journalError);
        EXPECT_EQ(undo.skipped, 0u);
        EXPECT_EQ(Snapshot(music), before);
    }
    EXPECT_TRUE(finished);
}
