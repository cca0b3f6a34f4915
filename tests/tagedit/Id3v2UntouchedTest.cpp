// No write of the tag pages touches a file's ID3v2 tag or its audio: after every kind of write
// the file's head, up to where the ID3v1 record starts, is the same byte for byte.
#include "formats/AudioInfo.h"
#include "formats/Id3v2.h"
#include "support/TestSupport.h"
#include "tagedit/BatchTags.h"
#include "tagedit/FieldOrder.h"
#include "tagedit/FillPlan.h"
#include "tagedit/FromV2.h"
#include "tagedit/ReplacePlan.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
using namespace korvan;
using namespace korvan::test;

// Each kind of write runs on a fresh copy of one file with both tags and one with only ID3v2. The
// bytes before the ID3v1 record must survive unchanged.
TEST(Id3v2Untouched, EveryTagWriteKeepsTheId3v2TagAndTheAudio)
{
    struct Write {
        const char* name;
        // Each write builds its own working object and plan inside the lambda, so the loop can
        // treat every write the same way.
        std::function<BatchReport(const std::vector<BatchFile>&)> run;
    } const writes[] = {
        {"tag set",
         [](const std::vector<BatchFile>& files) {
             TAudioInfo working;
             // Sets a title and track 9 on every file through the batch path rather than through a
             // plan.
             return SaveBatchTags(files, {.title = std::string("Nova"), .track = 9}, working);
         }},
        {"tag remove", [](const std::vector<BatchFile>& files) { return RemoveBatchTags(files); }},
        {"fill",
         [](const std::vector<BatchFile>& files) {
             TAudioInfo working;
             FillOptions options;
             // An order with only the title digit gives the whole file name to the title.
             options.fieldOrder = std::string(1, kTitleDigit);
             FillPlan plan = PlanFill(files, options, working);
             return CarryOutFill(plan, working);
         }},
        {"replace in tags",
         [](const std::vector<BatchFile>& files) {
             TAudioInfo working;
             ReplaceOptions options;
             // Replaces "a" with "o" in the tag fields only; file names are left alone.
             options.steps.find = "a";
             options.steps.with = "o";
             options.inNames = false;
             options.inTags = true;
             ReplacePlan plan = PlanReplace(files, options, working);
             return CarryOutReplace(plan, working);
         }},
        {"tag from-v2",
         [](const std::vector<BatchFile>& files) {
             TAudioInfo working;
             FromV2Plan plan = PlanFromV2(files, AllFromV2Fields(), working);
             return CarryOutFromV2(plan, working);
         }},
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(write.name);
        TempDir dir;
        // One file with both tags, one with an ID3v2 tag only.
        const fs::path both = CopyFixture("id3v2/both-tags.mp3", dir.path(), "both.mp3");
        // This copy has no ID3v1 record, so any write that adds one appends it.
        const fs::path v2only = CopyFixture("id3v2/v23-mutagen.mp3", dir.path(), "v2only.mp3");
        const Bytes bothBefore = ReadBytes(both), v2Before = ReadBytes(v2only);
        const BatchReport report = write.run({{both, true}, {v2only, true}});
        ASSERT_FALSE(report.Stopped()) << BatchErrorText(report);
        const Bytes bothAfter = ReadBytes(both), v2After = ReadBytes(v2only);
        // Without a change here, the equality checks below would pass with nothing tested.
        ASSERT_NE(bothAfter, bothBefore) << "the write changed nothing";
        // The head is everything before the old 128-byte ID3v1 record. A removal may shorten the
        // file to exactly this length, hence the ≥ check.
        const std::size_t bothHead = bothBefore.size() - TID3v1Tag::RecordSize;
        ASSERT_GE(bothAfter.size(), bothHead);
        EXPECT_TRUE(std::equal(bothBefore.begin(), bothBefore.begin() + static_cast<std::ptrdiff_t>(bothHead),
                               bothAfter.begin()));
        // The file with only ID3v2 may only grow by an appended record, so its old bytes must stay
        // a prefix.
        ASSERT_GE(v2After.size(), v2Before.size());
        EXPECT_TRUE(std::equal(v2Before.begin(), v2Before.end(), v2After.begin()));
        std::error_code error;
        // The ID3v2 tag must still parse after the write, not just keep its bytes.
        EXPECT_TRUE(ReadId3v2(both, error)) << "the ID3v2 tag still reads";
    }
}
