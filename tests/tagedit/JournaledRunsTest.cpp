// Every writing run of the tag pages journals its files before and after it touches them, and a run
// whose journal cannot be written touches nothing.
#include "formats/AudioInfo.h"
#include "shell/Journal.h"
#include "support/TestSupport.h"
#include "tagedit/BatchTags.h"
#include "tagedit/FieldOrder.h"
#include "tagedit/FillPlan.h"
#include "tagedit/NumberPlan.h"
#include "tagedit/RenameFromTags.h"
#include "tagedit/ReplacePlan.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

namespace {

// Two tagged files and one without a tag; every operation below changes at least the tagged ones.
void MakeTree(const fs::path& dir)
{
    // Every name starts with "x_": the name replace swaps "x_" for "y_", and the fill cuts on "_",
    // so both have something to change.
    for (const char* title : {"Alpha", "Beta"}) {
        Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 2);
        Append(bytes, TagRecord(title, "Band", "Album", "1999", "Comment", 3, 17));
        WriteBytes(dir / (std::string("x_") + title + ".mp3"), bytes);
    }
    // Gamma has frames but no tag record, which is the case where several operations record a
    // different change or skip the file.
    WriteBytes(dir / "x_Gamma.mp3", Frames(FrameHeader(1, 9, 0), 417, 2));
}

// Maps each name to its bytes, so a single comparison catches any change to any file, including
// renames.
std::map<std::string, Bytes> Snapshot(const fs::path& dir)
{
    std::map<std::string, Bytes> tree;
    for (const std::string& name : NamesIn(dir))
        tree[name] = ReadBytes(dir / name);
    return tree;
}

// Every file in the folder, all checked.
std::vector<BatchFile> Listed(const fs::path& dir)
{
    std::vector<BatchFile> files;
    for (const std::string& name : NamesIn(dir))
        files.push_back({dir / name, true});
    return files;
}

// What a run reports, whatever its report type.
struct Outcome {
    // Tested as a bool for "the journal stopped the run"; it also carries the failing path and the
    // error.
    JournalStop journal;
    bool stopped = false;
};

struct Operation {
    const char* name;
    const char* journaled;  // the operation in the batch header
    // Rename and replace-in-tags record two files, because Gamma has no tag to rename from or
    // replace in; the other operations record all three.
    std::size_t files;      // files the batch records
    JournalChange change;   // for the tagged files
    // Compared only against the record whose before name is x_Gamma.mp3.
    JournalChange untagged; // for the file without a tag, when it is recorded
    std::function<Outcome(const fs::path& dir, const BatchRunOptions& run)> run;
};

// Takes the journal state and the stopped flag from a BatchReport.
Outcome Of(const BatchReport& report)
{
    return {report.journal, report.Stopped()};
}

// Built once and shared by every test below, so each test runs the same eight operations.
const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> operations = {
        {"tag set", "tag set", 3, JournalChange::Tail, JournalChange::Tail,
         [](const fs::path& dir, const BatchRunOptions& run) {
             TAudioInfo working;
             return Of(SaveBatchTags(Listed(dir), {.title = std::string("X")}, working, run));
         }},
        {"tag remove", "tag remove", 3, JournalChange::Tail, JournalChange::Tail,
         [](const fs::path& dir, const BatchRunOptions& run) {
             return Of(RemoveBatchTags(Listed(dir), run));
         }},
        {"fill", "fill", 3, JournalChange::Tail, JournalChange::Tail,
         [](const fs::path& dir, const BatchRunOptions& run) {
             TAudioInfo working;
             FillOptions options;
             options.fieldOrder = std::string(1, kTitleDigit);
             // The title digit alone with "_": the whole name is given to the title.
             options.separator = "_";
             FillPlan plan = PlanFill(Listed(dir), options, working);
             return Of(CarryOutFill(plan, working, run));
         }},
        {"tag number", "tag number", 3, JournalChange::Tail, JournalChange::Tail,
         [](const fs::path& dir, const BatchRunOptions& run) {
             TAudioInfo working;
             // Numbering starts at 10, which differs from the track 3 the tagged files already
             // carry.
             NumberPlan plan = PlanNumbering(Listed(dir), {.start = 10}, working);
             return Of(CarryOutNumbering(plan, working, run));
         }},
        {"rename", "rename", 2, JournalChange::Name, JournalChange::Name,
         [](const fs::path& dir, const BatchRunOptions& run) {
             TAudioInfo working;
             RenameOptions options;
             options.fieldOrder = std::string(1, kTitleDigit);
             RenamePlan plan = PlanRename(Listed(dir), options, working);
             // A RenameReport has no Stopped(), so the only cause of a stop counted here is the
             // journal.
             const RenameReport report = CarryOutRename(plan, run);
             return Outcome{report.journal, static_cast<bool>(report.journal)};
         }},
        {"replace names", "replace names", 3, JournalChange::Name, JournalChange::Name,
         [](const fs::path& dir, const BatchRunOptions& run) {
             TAudioInfo working;
             ReplaceOptions options;
             // Only file names change here, so Gamma is renamed as well and all three files are
             // recorded.
             options.steps.find = "x_";
             options.steps.with = "y_";
             ReplacePlan plan = PlanReplace(Listed(dir), options, working);
             return Of(CarryOutReplace(plan, working, run));
         }},
        {"replace tags", "replace tags", 2, JournalChange::Tail, JournalChange::Tail,
         [](const fs::path& dir, const BatchRunOptions& run) {
             TAudioInfo working;
             ReplaceOptions options;
             options.steps.find = "a";
             options.steps.with = "o";
             // Tags only: Gamma has none, so two files are recorded.
             options.inNames = false;
             options.inTags = true;
             ReplacePlan plan = PlanReplace(Listed(dir), options, working);
             return Of(CarryOutReplace(plan, working, run));
         }},
        {"replace names and tags", "replace names and tags", 3, JournalChange::TailAndName,
         JournalChange::Name,
         [](const fs::path& dir, const BatchRunOptions& run) {
             TAudioInfo working;
             ReplaceOptions options;
             options.steps.find = "a";
             options.steps.with = "o";
             options.inTags = true;
             ReplacePlan plan = PlanReplace(Listed(dir), options, working);
             return Of(CarryOutReplace(plan, working, run));
         }},
    };
    return operations;
}

// Sets the header source and action that the first test reads back from the batch.
BatchRunOptions Journaled(const fs::path& folder)
{
    BatchRunOptions run;
    run.journal.enabled = true;
    run.journal.folder = folder;
    run.journalHeader.source = "cli";
    run.journalHeader.action = "korvan2-cli test";
    return run;
}

} // namespace

TEST(JournaledRuns, EveryOperationRecordsItsFilesBeforeAndAfter)
{
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        TempDir dir, journal;
        MakeTree(dir.path());
        // Taken before the run, to prove that the run changed something and, for each record, that
        // its before size was the real size.
        const auto before = Snapshot(dir.path());
        const Outcome outcome = op.run(dir.path(), Journaled(journal.path()));
        ASSERT_FALSE(outcome.stopped) << outcome.journal.error.message();
        ASSERT_NE(Snapshot(dir.path()), before) << "the operation changed nothing";

        // Every run makes exactly one batch file in its own journal folder.
        const std::vector<fs::path> batches = JournalBatchFiles(journal.path());
        ASSERT_EQ(batches.size(), 1u);
        JournalBatchRecord batch;
        ASSERT_FALSE(ReadJournalBatch(batches[0], batch));
        EXPECT_EQ(batch.problem, "");
        EXPECT_EQ(batch.header.operation, op.journaled);
        EXPECT_EQ(batch.header.source, "cli");
        EXPECT_EQ(batch.header.action, "korvan2-cli test");
        EXPECT_EQ(batch.end, JournalBatchEnd::Done);
        ASSERT_EQ(batch.files.size(), op.files);
        for (const JournalFileRecord& file : batch.files) {
            SCOPED_TRACE(file.before.name);
            // Gamma is the untagged file; all the others expect the operation's main change.
            EXPECT_EQ(file.change, file.before.name == "x_Gamma.mp3" ? op.untagged : op.change);
            EXPECT_EQ(before.at(file.before.name).size(), file.before.size);
            ASSERT_TRUE(file.after.has_value());
            // The after state names the file as it now stands, with its bytes' size.
            EXPECT_EQ(ReadBytes(file.after->Path()).size(), file.after->size);
        }
    }
}

// The after state is the file as the run left it, whether the journal read it, the write handed it
// over or a rename carried the before state across; read-only files end with their own mode, not
// the writable one they had during the write.
TEST(JournaledRuns, EveryAfterStateIsTheFileAsTheRunLeftIt)
{
    // Runs each operation twice, first on writable files and then on read-only ones.
    for (const bool readOnly : {false, true}) {
        for (const Operation& op : Operations()) {
            SCOPED_TRACE(std::string(op.name) + (readOnly ? " read-only" : ""));
            TempDir dir, journal;
            MakeTree(dir.path());
            if (readOnly)
                for (const std::string& name : NamesIn(dir.path()))
                    fs::permissions(dir / name, fs::perms(0444));
            BatchRunOptions run = Journaled(journal.path());
            // Writes to read-only files need the attribute setting, otherwise the files would fail
            // instead of being written.
            run.changeAttributes = readOnly;
            ASSERT_FALSE(op.run(dir.path(), run).stopped);

            const std::vector<fs::path> batches = JournalBatchFiles(journal.path());
            ASSERT_EQ(batches.size(), 1u);
            JournalBatchRecord batch;
            ASSERT_FALSE(ReadJournalBatch(batches[0], batch));
            ASSERT_EQ(batch.files.size(), op.files);
            for (const JournalFileRecord& file : batch.files) {
                SCOPED_TRACE(file.before.name);
                ASSERT_TRUE(file.after.has_value());
                JournalFileState now;
                // The state read from disk now must equal the recorded after state in every field.
                ASSERT_FALSE(ReadJournalFileState(file.after->Path(), std::nullopt, now));
                EXPECT_EQ(*file.after, now);
                // Read-only files end with 0444 again; the others keep the mode they had before.
                EXPECT_EQ(file.after->mode, readOnly ? 0444u : file.before.mode);
            }
        }
    }
}

TEST(JournaledRuns, AJournalThatCannotBeWrittenStopsEveryOperationBeforeItsFirstFile)
{
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        TempDir dir, journal;
        MakeTree(dir.path());
        const auto before = Snapshot(dir.path());
        // A regular file where the journal folder should be: no folder can be made there, root
        // included.
        WriteText(journal / "journal", "not a folder");
        // Every operation is given the same unusable journal folder.
        const Outcome outcome = op.run(dir.path(), Journaled(journal / "journal"));
        EXPECT_TRUE(outcome.stopped);
        // The stop comes from the journal, and the report carries it.
        ASSERT_TRUE(outcome.journal);
        // The reported path lies directly inside the temporary folder, at the place where the
        // blocking file is.
        EXPECT_EQ(outcome.journal.path.parent_path(), journal.path());
        // Not one file was written, renamed or created.
        EXPECT_EQ(Snapshot(dir.path()), before);
    }
}

TEST(JournaledRuns, TurnedOffWritesNoJournalAndAStoppedRunSaysWhy)
{
    TempDir dir, journal;
    MakeTree(dir.path());
    BatchRunOptions run = Journaled(journal.path());
    // The journal header stays set, but the journal is switched off.
    run.journal.enabled = false;
    TAudioInfo working;
    EXPECT_FALSE(SaveBatchTags(Listed(dir.path()), {.title = std::string("X")}, working, run).Stopped());
    // Nothing at all is created in the folder, not even an empty batch.
    EXPECT_TRUE(JournalBatchFiles(journal.path()).empty());
    EXPECT_TRUE(NamesIn(journal.path()).empty());

    // A report built by hand, to fix the text format: "journal: ", then the path, ": " and the
    // system's message.
    BatchReport report;
    report.journal = {journal / "batch.jsonl", std::make_error_code(std::errc::no_space_on_device)};
    EXPECT_EQ(BatchErrorText(report), "journal: " + (journal / "batch.jsonl").string() + ": " +
                                          std::make_error_code(std::errc::no_space_on_device).message());
}

// A run opens each file once, when its group is recorded, and writes through that descriptor. A file
// replaced, moved away or removed between its before line and its turn is not the file the journal
// recorded: it is refused and left alone, whatever now bears its name, and the run goes on.
TEST(JournaledRuns, AFileSwappedAfterItsBeforeLineIsRefusedAndLeftAlone)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& aside)> swap;
        bool replaced; // a file bears the name afterwards
    };
    // A file with a different tag, so it can be told apart from both the original and the written
    // result.
    const Bytes stranger = [] {
        Bytes bytes = Frames(FrameHeader(1, 9, 0), 417, 1);
        Append(bytes, TagRecord("Stranger", "Other", "Else", "2001", "", 1, 2));
        return bytes;
    }();
    const std::vector<Case> cases = {
        {"renamed over",
         [&](const fs::path& file, const fs::path& aside) {
             // The recorded file is moved aside, and a new file takes its name through a rename,
             // so a different file now bears that name.
             fs::rename(file, aside);
             WriteBytes(file.string() + ".new", stranger);
             fs::rename(file.string() + ".new", file);
         },
         true},
        {"moved away", [](const fs::path& file, const fs::path& aside) { fs::rename(file, aside); }, false},
    };
    using Run = std::function<BatchReport(const std::vector<BatchFile>&, const BatchRunOptions&)>;
    // Only the two batch operations are tried, each against both swap cases.
    const std::vector<std::pair<const char*, Run>> runs = {
        {"tag set",
         [](const std::vector<BatchFile>& files, const BatchRunOptions& run) {
             TAudioInfo working;
             return SaveBatchTags(files, {.title = std::string("X")}, working, run);
         }},
        {"tag remove", [](const std::vector<BatchFile>& files,
                          const BatchRunOptions& run) { return RemoveBatchTags(files, run); }},
    };
    for (const auto& [operation, runBatch] : runs) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(operation) + ", " + c.name);
            TempDir dir, journal, elsewhere;
            MakeTree(dir.path());
            const std::vector<BatchFile> files = Listed(dir.path()); // x_Alpha, x_Beta, x_Gamma
            const fs::path swapped = dir / "x_Beta.mp3";
            const fs::path aside = elsewhere / "x_Beta.mp3";
            // Both files are snapshotted: x_Beta must stay as it was, and x_Alpha must change.
            const Bytes original = ReadBytes(swapped);
            const Bytes alpha = ReadBytes(dir / "x_Alpha.mp3");
            BatchRunOptions run = Journaled(journal.path());
            // After the first file: the whole list is one group, so x_Beta's before line is on disk
            // and its descriptor open.
            int steps = 0;
            // The progress callback fires after each file, so the swap happens after x_Alpha is
            // done and before x_Beta's turn.
            run.progress.setPosition = [&](int) {
                if (++steps == 1)
                    c.swap(swapped, aside);
            };
            const BatchReport report = runBatch(files, run);

            // The refusal does not stop the run: Alpha and Gamma are written, and Beta is listed
            // as failed.
            EXPECT_FALSE(report.Stopped());
            EXPECT_EQ(report.done, 2);
            EXPECT_EQ(report.failed, std::vector<fs::path>{swapped});
            // The file that was moved aside, which is the file the journal recorded, still holds
            // its original bytes.
            EXPECT_EQ(ReadBytes(aside), original) << "the recorded file was written after all";
            if (c.replaced)
                EXPECT_EQ(ReadBytes(swapped), stranger) << "the file now bearing the name was written";
            else
                EXPECT_FALSE(fs::exists(swapped));
            // Shows that the run really wrote the files around the refused one.
            EXPECT_NE(ReadBytes(dir / "x_Alpha.mp3"), alpha);

            const std::vector<fs::path> batches = JournalBatchFiles(journal.path());
            ASSERT_EQ(batches.size(), 1u);
            JournalBatchRecord batch;
            ASSERT_FALSE(ReadJournalBatch(batches[0], batch));
            // All three files have before lines, but only the refused x_Beta has no after state.
            ASSERT_EQ(batch.files.size(), 3u);
            EXPECT_EQ(batch.files[1].before.name, "x_Beta.mp3");
            EXPECT_FALSE(batch.files[1].after.has_value());
            EXPECT_TRUE(batch.files[0].after.has_value());
            EXPECT_TRUE(batch.files[2].after.has_value());
        }
    }
}
