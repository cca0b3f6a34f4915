// Taking journaled batches back: every kind of change a run makes ends byte for byte (names, bytes,
// modification times, modes) as before; files changed since are named and left alone; a run killed
// at any point, a journal that fails, two undoers at once and a damaged journal all keep that.
#include "history/Undo.h"

#include "catalog/CatalogAppend.h"
#include "catalog/CatalogDelete.h"
#include "catalog/CatalogFormat.h"
#include "formats/ID3Tags.h"
#include "shell/FileAttributes.h"
#include "shell/ReplaceFile.h"
#include "shell/RestoreFile.h"
#include "shell/SafeRename.h"
#include "support/TestSupport.h"
#include "tagedit/WriteAccess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace korvan;
using namespace korvan::test;
namespace fs = std::filesystem;

namespace {

// Every file the tests make gets this time, so a write that touches a file shows up in its
// snapshot; the nonzero nanosecond part means an undo that put back only whole seconds would not
// compare equal.
constexpr int64_t kOldTime = 1'000'000'000'123'456'789; // 2001, with nanoseconds

// The defaulted comparison checks bytes, time and mode together, so two Shot maps are equal only
// when every file matches in all three.
struct FileShot {
    std::string bytes;
    int64_t mtimeNs = 0;
    uint32_t mode = 0;
    bool operator==(const FileShot&) const = default;
};
using Shot = std::map<std::string, FileShot>;

// Each entry is keyed by its native file name, so names that are not valid UTF-8 stay as raw
// bytes. The mask keeps the permission and special bits and drops the file-type bits. No entry is
// skipped, so any extra file left in the folder makes the snapshot differ.
Shot Snapshot(const fs::path& folder)
{
    Shot shot;
    for (const auto& entry : fs::directory_iterator(folder)) {
        FileStatus status;
        // GetFileStatus reports failure as a truthy error, so false here means the status was
        // read.
        EXPECT_FALSE(GetFileStatus(entry.path(), status));
        const Bytes bytes = ReadBytes(entry.path());
        shot[entry.path().filename().native()] = {
            {bytes.begin(), bytes.end()}, status.mtimeNs, status.mode & 07777};
    }
    return shot;
}

// The whole file as a byte string, so it can be compared with or built from std::string literals.
std::string Text(const fs::path& path)
{
    const Bytes bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Only the title varies; every other field of the record is fixed, so two tags with different
// titles differ only in those bytes.
std::string Tag(std::string_view title)
{
    const Bytes tag = TagRecord(title, "Artist", "Album", "1999", "", 1, 0);
    return {tag.begin(), tag.end()};
}

// A file body of one repeated byte; the size sets where a tag would start, and the fill byte tells
// files of equal size apart.
std::string Audio(std::size_t size, char fill = 'a')
{
    return std::string(size, fill);
}

// The time and mode are set after the bytes are written, because writing afterwards would move the
// modification time again. An ASSERT failure here returns only from this helper; the calling test
// goes on.
void Make(const fs::path& path, const std::string& bytes, uint32_t mode = 0644)
{
    WriteText(path, bytes);
    ASSERT_FALSE(SetFileMtime(path, kOldTime));
    ASSERT_FALSE(SetFileMode(path, mode));
}

// The artist is fixed, so a retitled file always differs from a Tag() record, even when the titles
// are the same.
void SetTitle(const fs::path& path, const std::string& title)
{
    TID3v1Tag tag;
    tag.HasTag = true;
    tag.Title = title;
    tag.Artist = "Someone";
    ASSERT_FALSE(tag.SaveToFile(path));
}

// An empty tag object is enough, because only its removal call is used.
void RemoveTag(const fs::path& path)
{
    TID3v1Tag tag;
    ASSERT_FALSE(tag.RemoveFromFile(path));
}

// One file of a run: what it may change, the name it gets (empty: kept), and its byte change.
struct Step {
    // The file as the run finds it; the journal plans and records it under this path.
    fs::path path;
    // The kind of change the journal is told to expect for this file.
    JournalChange change = JournalChange::Tail;
    std::string newName;
    // May be null, in which case the file's bytes are not touched and only the rename, if any,
    // happens.
    std::function<void(const fs::path&)> bytes;
};

// Where a run is killed (a child process ends itself with SIGKILL there).
enum class KillPoint { None, AfterBeforeLine, AfterBytes, AfterRename, AfterAfterLine };

// A run as the program's runs journal: each file recorded before it is touched, its change made
// under the write-access rule, its state after. Returns the batch file.
fs::path RunBatch(const fs::path& journal, const std::vector<Step>& steps, bool changeAttributes = false,
                  std::size_t killAt = SIZE_MAX, KillPoint point = KillPoint::None)
{
    // The batch exists before any file is planned, so even a run killed at its first file leaves a
    // batch file behind.
    JournalBatch batch(JournalOptions{.folder = journal});
    JournalHeader header;
    header.operation = "tag set";
    header.source = "cli";
    header.changeAttributes = changeAttributes;
    EXPECT_FALSE(batch.Begin(header));
    std::vector<JournalPlannedFile> planned;
    for (const Step& step : steps)
        planned.push_back({step.path, step.change, step.newName});
    // The whole plan goes to the journal before the first file is touched.
    batch.Plan(planned);
    // SIGKILL cannot be caught, so the process ends on the spot, with no destructors or flushes,
    // as in a crash. It fires only when both the file index and the point match.
    auto killHere = [&](std::size_t i, KillPoint here) {
        if (i == killAt && point == here)
            ::kill(::getpid(), SIGKILL);
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        // A file whose before state the journal refused is never touched; the loop stops instead.
        if (batch.BeforeTouch(i)) {
            ADD_FAILURE() << "the journal refused " << step.path;
            break;
        }
        killHere(i, KillPoint::AfterBeforeLine);
        fs::path now = step.path;
        // With changeAttributes set, the read-only case (mode 0444) can still be written. The work
        // lambda reports success with an empty result, so only a failure of the wrapper itself
        // trips the check.
        if (step.bytes) {
            const WriteAccessResult done =
                WithWriteAccess(step.path, changeAttributes, [&](const fs::path& at) {
                    step.bytes(at);
                    return WriteWorkResult{};
                });
            EXPECT_TRUE(done.ran && !done.error) << step.path;
        }
        killHere(i, KillPoint::AfterBytes);
        // The rename comes after the byte change, so the bytes are always written under the old
        // name.
        if (!step.newName.empty()) {
            now = step.path.parent_path() / step.newName;
            EXPECT_FALSE(RenameNoReplace(step.path, now));
        }
        killHere(i, KillPoint::AfterRename);
        // The journal is given the file's current path, which is the new name after a rename, so
        // the after state is recorded where the file now is.
        EXPECT_FALSE(batch.AfterTouch(i, now));
        killHere(i, KillPoint::AfterAfterLine);
    }
    // Reached only when every step has run; a killed run never closes its batch.
    EXPECT_FALSE(batch.End(false, steps.size(), 0));
    return batch.File();
}

// failing, when given, replaces the system calls of the undo's own journal, so a test can make
// that journal fail. The undo writes a batch of its own, and that batch is what a later Undo of
// Newest takes back.
UndoReport Undo(const fs::path& batchFile, const fs::path& journal, const JournalSystem* failing = nullptr)
{
    JournalBatchRecord record;
    EXPECT_FALSE(ReadJournalBatch(batchFile, record));
    UndoOptions options;
    options.journal.folder = journal;
    // The list test shows undo batches under the operation "undo", which comes from this action.
    options.action = "undo";
    options.journalSystemForTests = failing;
    return CarryOutUndo(PlanUndo(record), options);
}

// The newest batch of the journal.
fs::path Newest(const fs::path& journal)
{
    // An empty path is returned when the journal holds no batch.
    const auto files = JournalBatchFiles(journal);
    return files.empty() ? fs::path() : files.front();
}

// Rows are keyed by the name each file has once the undo is done, so a renamed file appears under
// its original name. A later row with the same name would replace an earlier one.
std::map<std::string, UndoVerdict> VerdictsByName(const UndoReport& report)
{
    std::map<std::string, UndoVerdict> verdicts;
    for (const UndoRowResult& row : report.rows)
        verdicts[row.row.afterUndo.filename().native()] = row.verdict;
    return verdicts;
}

// Each test gets its own temporary folder. Only music is created here.
class UndoTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(music); }
    TempDir dir;
    fs::path music = dir / "music";
    fs::path journal = dir / "journal";
};

} // namespace

TEST_F(UndoTest, EveryKindOfChangeGoesBackByteForByteAndTheUndoCanBeUndone)
{
    struct Case {
        const char* what;
        std::string name;
        std::string bytes;
        uint32_t mode;
        bool changeAttributes;
        JournalChange change;
        std::string newName;
        std::function<void(const fs::path&)> edit;
    };
    // Writes an ID3v1 tag titled "New" over whatever the file holds.
    const auto retitle = [](const fs::path& p) { SetTitle(p, "New"); };
    // Replaces the whole file with new CRLF text through ReplacingFile, the path a Whole change
    // takes. An ASSERT failure here only leaves the lambda.
    const auto rewrite = [](const fs::path& p) {
        std::error_code ec;
        auto file = ReplacingFile::Create(p, ec);
        ASSERT_TRUE(file);
        file->Write("other\r\nlines\r\n");
        ASSERT_FALSE(file->Commit());
    };
    // The modes differ between cases (0640, 0444, 0600), so putting the mode back is checked along
    // with the bytes. The case-only rename and the name that is no UTF-8 check that names go back
    // exactly as they were.
    const std::vector<Case> cases = {
        {"tag rewritten in place", "a.mp3", Audio(500) + Tag("Old"), 0644, false, JournalChange::Tail, "",
         retitle},
        {"tag appended", "a.mp3", Audio(500), 0640, false, JournalChange::Tail, "", retitle},
        {"tag removed", "a.mp3", Audio(500) + Tag("Old"), 0644, false, JournalChange::Tail, "", RemoveTag},
        {"only a tag, removed", "a.mp3", Tag("Old"), 0644, false, JournalChange::Tail, "", RemoveTag},
        {"renamed", "a.mp3", Audio(300), 0644, false, JournalChange::Name, "b.mp3", nullptr},
        {"case-only rename", "song.mp3", Audio(300), 0644, false, JournalChange::Name, "Song.mp3", nullptr},
        {"tag and a name that is no UTF-8", "\xe9t\xe9.mp3", Audio(300) + Tag("Old"), 0644, false,
         JournalChange::TailAndName, "ete.mp3", retitle},
        {"read-only, with the write-access setting", "a.mp3", Audio(500) + Tag("Old"), 0444, true,
         JournalChange::Tail, "", retitle},
        {"rewritten whole", "list.m3u", "one\r\ntwo\r\nthree\r\n", 0600, false, JournalChange::Whole, "",
         rewrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are cleared, so each case's batch is the only run batch in the journal and
        // the undo's batch is the newest.
        fs::remove_all(music);
        fs::remove_all(journal);
        fs::create_directories(music);
        // A bystander file: the final snapshot comparison also proves the undo wrote nothing else.
        Make(music / "untouched.mp3", Audio(200, 'u'));
        Make(music / c.name, c.bytes, c.mode);
        const Shot before = Snapshot(music);

        const fs::path batch =
            RunBatch(journal, {{music / c.name, c.change, c.newName, c.edit}}, c.changeAttributes);
        const Shot changed = Snapshot(music);
        // This guards against a case whose edit changed nothing, which would make the later
        // equality prove nothing.
        ASSERT_NE(changed, before);

        const UndoReport undo = Undo(batch, journal);
        EXPECT_FALSE(undo.journalError);
        EXPECT_EQ(undo.restored, 1u);
        EXPECT_EQ(undo.skipped, 0u);
        EXPECT_EQ(Snapshot(music), before);

        // Newest is now the undo's own batch, so undoing it applies the run's change again.
        const UndoReport redo = Undo(Newest(journal), journal);
        EXPECT_EQ(redo.restored, 1u);
        EXPECT_EQ(Snapshot(music), changed);
    }
}

TEST_F(UndoTest, FilesChangedSinceAreNamedAndLeftAloneAndStayUndoable)
{
    // All five start with identical bytes.
    for (const char* name : {"edited.mp3", "deleted.mp3", "replaced.mp3", "kept.mp3", "moved.mp3"})
        Make(music / name, Audio(400) + Tag("Old"));
    const Shot before = Snapshot(music);
    const fs::path batch = RunBatch(
        journal, {{music / "edited.mp3", JournalChange::Tail, "", [](auto& p) { SetTitle(p, "X"); }},
                  {music / "deleted.mp3", JournalChange::Tail, "", [](auto& p) { SetTitle(p, "X"); }},
                  {music / "replaced.mp3", JournalChange::Tail, "", [](auto& p) { SetTitle(p, "X"); }},
                  {music / "kept.mp3", JournalChange::Tail, "", [](auto& p) { SetTitle(p, "X"); }},
                  {music / "moved.mp3", JournalChange::Name, "new.mp3", nullptr}});

    // Between the run and the undo: an edit keeping the size, a deletion, another file under the
    // name, and a new file at the name the rename left.
    SetTitle(music / "edited.mp3", "Edited since");
    // The file is deleted and then recreated with new bytes under the same name; the undo must see
    // it as Missing, not as the file it changed.
    fs::remove(music / "deleted.mp3");
    fs::remove(music / "replaced.mp3");
    Make(music / "replaced.mp3", Audio(400) + Tag("X"));
    // A new file now sits where the rename will want to put moved.mp3 back.
    Make(music / "moved.mp3", "someone else's");
    const Shot interfered = Snapshot(music);

    // Only kept.mp3 is restored; the other four rows are skipped, and none of them is touched.
    const UndoReport undo = Undo(batch, journal);
    EXPECT_EQ(undo.restored, 1u);
    EXPECT_EQ(undo.skipped, 4u);
    const auto verdicts = VerdictsByName(undo);
    EXPECT_EQ(verdicts.at("edited.mp3"), UndoVerdict::ChangedSince);
    EXPECT_EQ(verdicts.at("deleted.mp3"), UndoVerdict::Missing);
    EXPECT_EQ(verdicts.at("replaced.mp3"), UndoVerdict::Missing);
    EXPECT_EQ(verdicts.at("kept.mp3"), UndoVerdict::Restore);
    EXPECT_EQ(verdicts.at("moved.mp3"), UndoVerdict::NameTaken);
    // The expected result is the interfered folder with only kept.mp3 put back.
    Shot expected = interfered;
    expected["kept.mp3"] = before.at("kept.mp3");
    EXPECT_EQ(Snapshot(music), expected);
    // back() is the oldest entry, the run's batch; the undo's own batch sits in front of it.
    EXPECT_EQ(ListBatches(journal).back().state, BatchState::PartlyUndone);

    // Once the name is free again the same batch finishes; what was put back is left as it is.
    fs::remove(music / "moved.mp3");
    // kept.mp3 now already matches its before state, so its verdict is Unchanged and it is not
    // written again; only the rename is restored.
    const UndoReport again = Undo(batch, journal);
    EXPECT_EQ(again.restored, 1u);
    EXPECT_EQ(VerdictsByName(again).at("kept.mp3"), UndoVerdict::Unchanged);
    EXPECT_EQ(Snapshot(music).at("moved.mp3"), before.at("moved.mp3"));
}

TEST_F(UndoTest, ARunKilledAnywhereIsTakenBackToTheSnapshot)
{
    // Odd-numbered files start with a tag and even ones without, so the kill hits both the
    // rewrite-tag path and the add-tag path.
    constexpr std::size_t kFiles = 120;
    for (std::size_t i = 0; i < kFiles; ++i)
        Make(music / ("t" + std::to_string(i) + ".mp3"), Audio(300 + i) + (i % 2 ? Tag("Old") : ""));
    const Shot before = Snapshot(music);
    std::vector<Step> steps;
    for (std::size_t i = 0; i < kFiles; ++i)
        steps.push_back({music / ("t" + std::to_string(i) + ".mp3"), JournalChange::TailAndName,
                         "r" + std::to_string(i) + ".mp3", [](auto& p) { SetTitle(p, "Killed"); }});

    // Inside the third group (48..111), at every step of a file's change.
    for (KillPoint point : {KillPoint::AfterBeforeLine, KillPoint::AfterBytes, KillPoint::AfterRename,
                            KillPoint::AfterAfterLine}) {
        SCOPED_TRACE(static_cast<int>(point));
        // The killed run is a separate process, so the test itself survives the SIGKILL.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RunBatch(journal, steps, false, 70, point);
            ::_exit(3); // not reached: the run is killed
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Anything but death by SIGKILL means the kill point was never reached.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // Files 0 to 69 are already retitled and renamed, so the folder must differ.
        ASSERT_NE(Snapshot(music), before);

        // Each loop pass adds a run batch after the previous undo, so Newest is always the run
        // just killed.
        const UndoReport undo = Undo(Newest(journal), journal);
        EXPECT_FALSE(undo.journalError);
        EXPECT_EQ(undo.skipped, 0u);
        // When killed after the before line, file 70 is journaled but untouched, so only files 0
        // to 69 (70) are restored. At each later point file 70 has changed in some way, whether
        // bytes only, bytes and name, or fully recorded, so 71 are restored.
        EXPECT_EQ(undo.restored, point == KillPoint::AfterBeforeLine ? 70u : 71u);
        EXPECT_EQ(Snapshot(music), before);
    }
    // Four killed runs plus their four undos make 8 batches. The oldest, which is back(), is the
    // first run and is fully undone.
    EXPECT_EQ(ListBatches(journal).back().state, BatchState::Undone);
    EXPECT_EQ(ListBatches(journal).size(), 8u);
}

TEST_F(UndoTest, AJournalThatFailsDuringTheUndoLeavesTheRestUndoable)
{
    constexpr std::size_t kFiles = 40;
    std::vector<Step> steps;
    for (std::size_t i = 0; i < kFiles; ++i) {
        Make(music / ("f" + std::to_string(i) + ".mp3"), Audio(200) + Tag("Old"));
        steps.push_back({music / ("f" + std::to_string(i) + ".mp3"), JournalChange::Tail, "",
                         [](auto& p) { SetTitle(p, "New"); }});
    }
    const Shot before = Snapshot(music);
    const fs::path batch = RunBatch(journal, steps);
    const Shot changed = Snapshot(music);

    int syncs = 0;
    // Syncs are counted across the whole undo, so the third and every later one fail.
    JournalSystem fullDisk{[&](JournalStep step) -> std::error_code {
        if (step == JournalStep::Sync && ++syncs >= 3) // the header and the first group get through
            return std::make_error_code(std::errc::no_space_on_device);
        return {};
    }};
    const UndoReport partly = Undo(batch, journal, &fullDisk);
    EXPECT_EQ(partly.journalError, std::errc::no_space_on_device);
    // The undo starts from the batch's last file, so the 16 put back are f24 to f39 (kFiles minus
    // 16 = 24), as the loop below checks.
    EXPECT_EQ(partly.restored, 16u);
    const Shot middle = Snapshot(music);
    for (std::size_t i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i) + ".mp3";
        EXPECT_EQ(middle.at(name), i >= kFiles - 16 ? before.at(name) : changed.at(name)) << name;
    }

    // The journal cannot even be created, so the undo refuses to touch any file.
    JournalSystem noJournal{[](JournalStep step) -> std::error_code {
        return step == JournalStep::Create ? std::make_error_code(std::errc::read_only_file_system)
                                           : std::error_code{};
    }};
    const UndoReport refused = Undo(batch, journal, &noJournal);
    EXPECT_EQ(refused.journalError, std::errc::read_only_file_system);
    EXPECT_EQ(refused.restored, 0u);
    EXPECT_EQ(Snapshot(music), middle);

    // With a working journal, the remaining 24 go back; the 16 restored earlier already match
    // their before state.
    const UndoReport rest = Undo(batch, journal);
    EXPECT_EQ(rest.restored, kFiles - 16);
    EXPECT_EQ(Snapshot(music), before);
}

TEST_F(UndoTest, TwoUndoersOfOneBatchNeverBothRestore)
{
    std::vector<Step> steps;
    for (int i = 0; i < 60; ++i) {
        Make(music / ("f" + std::to_string(i) + ".mp3"), Audio(200));
        steps.push_back({music / ("f" + std::to_string(i) + ".mp3"), JournalChange::TailAndName,
                         "g" + std::to_string(i) + ".mp3", [](auto& p) { SetTitle(p, "New"); }});
    }
    const Shot before = Snapshot(music);
    const fs::path batch = RunBatch(journal, steps);
    JournalBatchRecord record;
    ASSERT_FALSE(ReadJournalBatch(batch, record));
    // One plan is shared by both threads, so both start with every row judged restorable.
    const UndoPlan plan = PlanUndo(record); // both planned before either starts
    UndoReport first, second;
    UndoOptions options;
    options.journal.folder = journal;
    std::thread a([&] { first = CarryOutUndo(plan, options); });
    std::thread b([&] { second = CarryOutUndo(plan, options); });
    a.join();
    b.join();
    // Each file is restored exactly once, and the side that loses a file counts it neither as
    // restored nor as skipped.
    EXPECT_EQ(first.restored + second.restored, 60u);
    EXPECT_EQ(first.skipped + second.skipped, 0u);
    EXPECT_EQ(Snapshot(music), before);
}

TEST_F(UndoTest, ADamagedBatchIsListedAndUndoneAsFarAsItCanBeTrusted)
{
    std::vector<Step> first, second;
    for (int i = 0; i < 4; ++i) {
        Make(music / ("a" + std::to_string(i) + ".mp3"), Audio(100) + Tag("Old"));
        Make(music / ("b" + std::to_string(i) + ".mp3"), Audio(100) + Tag("Old"));
        first.push_back({music / ("a" + std::to_string(i) + ".mp3"), JournalChange::Tail, "",
                         [](auto& p) { SetTitle(p, "New"); }});
        second.push_back({music / ("b" + std::to_string(i) + ".mp3"), JournalChange::Tail, "",
                          [](auto& p) { SetTitle(p, "New"); }});
    }
    const Shot before = Snapshot(music);
    const fs::path good = RunBatch(journal, first);
    const fs::path damaged = RunBatch(journal, second);
    // Cut in the middle of the third file's after line (header, 4 before lines, then afters).
    std::string text = Text(damaged);
    std::size_t cut = 0;
    for (int line = 0; line < 7; ++line)
        cut = text.find('\n', cut) + 1;
    text.resize(cut + 20);
    WriteText(damaged, text);

    const std::vector<BatchSummary> list = ListBatches(journal);
    ASSERT_EQ(list.size(), 2u);
    // The list is newest first, so index 0 is the damaged second batch and index 1 the good first
    // one.
    EXPECT_EQ(list[0].state, BatchState::Damaged);
    EXPECT_EQ(list[0].problem, "line 8: cut short");
    EXPECT_EQ(list[1].state, BatchState::Done);

    // The damaged batch: two files with their after lines go back, the two after the cut are
    // judged against their before state alone (changed, same file: put back).
    const UndoReport undo = Undo(damaged, journal);
    EXPECT_EQ(undo.restored, 4u);
    EXPECT_EQ(Undo(good, journal).restored, 4u);
    EXPECT_EQ(Snapshot(music), before);
}

TEST_F(UndoTest, TheListShowsEachBatchWithItsState)
{
    Make(music / "a.mp3", Audio(100));
    const auto step = Step{music / "a.mp3", JournalChange::Tail, "", [](auto& p) { SetTitle(p, "T"); }};
    const fs::path done = RunBatch(journal, {step});
    {
        // A batch ended with true and no files is listed as stopped.
        JournalBatch stopped(JournalOptions{.folder = journal});
        ASSERT_FALSE(stopped.Begin({.operation = "rename", .source = "window", .action = "", .undoes = ""}));
        stopped.End(true, 0, 0);
    }
    const fs::path undone = RunBatch(journal, {step});
    Undo(undone, journal);
    const fs::path redone = RunBatch(journal, {step});
    Undo(redone, journal);
    // The first undo of redone is itself taken back here, which is why the redone batch is listed
    // as done rather than undone.
    Undo(Newest(journal), journal); // the undo of the undo: the batch is in force again

    const std::vector<BatchSummary> list = ListBatches(journal);
    std::vector<std::pair<std::string, std::string>> shape;
    for (const BatchSummary& s : list)
        shape.emplace_back(s.operation, std::string(BatchStateCode(s.state)));
    // Newest first: the undo of the undo (done), the undo it took back (undone), the redone run
    // (done again), the undo of the second run (done), the second run (undone), the stopped
    // rename, and the first run.
    EXPECT_EQ(shape, (std::vector<std::pair<std::string, std::string>>{{"undo", "done"},
                                                                       {"undo", "undone"},
                                                                       {"tag set", "done"},
                                                                       {"undo", "done"},
                                                                       {"tag set", "undone"},
                                                                       {"rename", "stopped"},
                                                                       {"tag set", "done"}}));
    // back() is the oldest entry, the first run.
    EXPECT_EQ(list.back().file, done);
    EXPECT_EQ(list.back().files, 1u);
}

namespace {

const std::string kHeader = std::string(kCatalogHeader) + "\r\n";
// A catalog record line; only the number in its file name changes from one record to the next.
std::string Record(int i)
{
    return "E:\\A\\" + std::to_string(i) + ".mp3;CD 1;1000;;-1;;807469056;;;;;;;";
}

// A catalog delete journaled as the program journals it: the removed lines with their numbers,
// the catalog's size and hash before, and after the rewrite.
fs::path JournaledDelete(const fs::path& journal, const fs::path& catalog,
                         const std::vector<std::size_t>& records)
{
    JournalCatalogChange change;
    change.catalog = catalog.native();
    // The size and hash are taken before the rewrite, so the undo can tell whether the catalog
    // still matches what the delete left.
    const std::string old = Text(catalog);
    change.sizeBefore = old.size();
    change.hashBefore = JournalContentHash(old);
    CatalogLineReader reader(old);
    std::string_view line;
    for (std::size_t number = 0; reader.Next(line); ++number) {
        if (number > 0 && std::find(records.begin(), records.end(), number) != records.end())
            change.removed.push_back({number, std::string(line)});
    }
    JournalBatch batch(JournalOptions{.folder = journal});
    JournalHeader header;
    header.operation = "catalog delete";
    EXPECT_FALSE(batch.Begin(header));
    // The removed lines are journaled before DeleteCatalogRecords rewrites the file, so they are
    // already recorded if the rewrite is interrupted.
    EXPECT_FALSE(batch.RecordCatalogChange(change));
    EXPECT_EQ(DeleteCatalogRecords(catalog, records).status, CatalogDeleteStatus::Deleted);
    const std::string now = Text(catalog);
    change.sizeAfter = now.size();
    change.hashAfter = JournalContentHash(now);
    // Recorded again with the after size and hash, now that the rewrite is done.
    EXPECT_FALSE(batch.RecordCatalogChange(change));
    EXPECT_FALSE(batch.End(false, 1, 0));
    return batch.File();
}

} // namespace

TEST_F(UndoTest, DeletedCatalogLinesGoBackAtTheirNumbersOrAtTheEnd)
{
    const fs::path catalog = music / "katalog.txt";
    std::string original = kHeader;
    for (int i = 0; i < 6; ++i)
        original += Record(i) + "\r\n";

    struct Case {
        const char* what;
        std::string trailer; // bytes from a 0x1A on, kept by every writer
        bool appendSince;    // a record added after the delete
        bool editSince;      // the catalog changed otherwise
        // What PlanUndo is expected to judge the catalog row as.
        UndoVerdict verdict;
        // Whether the removed lines are expected to go back after the last record instead of at
        // their old numbers.
        bool appendedAtEnd;
    };
    for (const Case& c : {Case{"as the delete left it", "", false, false, UndoVerdict::Restore, false},
                          Case{"with an end mark", "\x1A junk", false, false, UndoVerdict::Restore, false},
                          Case{"a record appended since", "\x1A", true, false, UndoVerdict::Restore, true},
                          Case{"edited since", "", false, true, UndoVerdict::ChangedSince, false}}) {
        SCOPED_TRACE(c.what);
        // Only the journal is cleared; the catalog is simply rewritten from original for each
        // case.
        fs::remove_all(journal);
        WriteText(catalog, original + c.trailer);
        const fs::path batch = JournaledDelete(journal, catalog, {1, 3, 4});
        EXPECT_EQ(Text(catalog),
                  kHeader + Record(1) + "\r\n" + Record(4) + "\r\n" + Record(5) + "\r\n" + c.trailer);
        if (c.appendSince) {
            // The appended record goes in before the end mark, as the expected text further down
            // shows.
            ASSERT_FALSE(AppendCatalogLine(catalog, Record(9)));
        }
        if (c.editSince)
            WriteText(catalog, kHeader + Record(1) + "\r\n");
        const std::string beforeUndo = Text(catalog);

        JournalBatchRecord record;
        ASSERT_FALSE(ReadJournalBatch(batch, record));
        const UndoPlan plan = PlanUndo(record);
        ASSERT_EQ(plan.rows.size(), 1u);
        EXPECT_EQ(plan.rows[0].verdict, c.verdict);
        EXPECT_EQ(plan.rows[0].appendedAtEnd, c.appendedAtEnd);
        UndoOptions options;
        options.journal.folder = journal;
        const UndoReport undo = CarryOutUndo(plan, options);
        ASSERT_EQ(undo.rows.size(), 1u);
        EXPECT_EQ(undo.rows[0].row.appendedAtEnd, c.appendedAtEnd);
        if (c.editSince) {
            EXPECT_EQ(undo.skipped, 1u);
            EXPECT_EQ(Text(catalog), beforeUndo);
            continue;
        }
        EXPECT_EQ(undo.restored, 1u);
        if (c.appendSince) {
            // Once a record has been added since the delete, the removed lines go back in their
            // old order after the last record, Record(9), and before the end mark.
            EXPECT_EQ(Text(catalog), kHeader + Record(1) + "\r\n" + Record(4) + "\r\n" + Record(5) + "\r\n" +
                                         Record(9) + "\r\n" + Record(0) + "\r\n" + Record(2) + "\r\n" +
                                         Record(3) + "\r\n" + c.trailer);
        } else {
            EXPECT_EQ(Text(catalog), original + c.trailer);
        }
        // And the undo of the undo takes them out again.
        EXPECT_EQ(Undo(Newest(journal), journal).restored, 1u);
        EXPECT_EQ(Text(catalog), beforeUndo);
    }
}

TEST_F(UndoTest, AFullDiskWhileATagGoesBackLeavesTheFileAsTheBatchLeftIt)
{
    // After the tag is removed, the file is exactly 5000 bytes.
    Make(music / "a.mp3", Audio(5000) + Tag("Old"));
    const Shot before = Snapshot(music);
    const fs::path batch = RunBatch(journal, {{music / "a.mp3", JournalChange::Tail, "", RemoveTag}});
    const Shot changed = Snapshot(music);
    {
        // The tag goes back past the end: only ten of its bytes fit.
        const FileSizeLimit limit(5000 + 10);
        // The undo runs only while the size limit is in force; the limit ends when it goes out of
        // scope.
        const UndoReport undo = Undo(batch, journal);
        EXPECT_FALSE(undo.journalError);
        EXPECT_EQ(undo.restored, 0u);
        EXPECT_EQ(undo.skipped, 1u);
        ASSERT_EQ(undo.rows.size(), 1u);
        EXPECT_EQ(undo.rows[0].error, std::errc::file_too_large);
    }
    // The failed write leaves no partial tag behind: the file is exactly as the batch left it, so
    // a later undo can still judge it unchanged.
    EXPECT_EQ(Snapshot(music), changed);
    EXPECT_EQ(Undo(batch, journal).restored, 1u);
    EXPECT_EQ(Snapshot(music), before);
}
