/*
 * Tests WriteTagsToFile on fixture files copied into a TempDir, then reads the results back from
 * disk rather than trusting the outcome the writer reports. Before each write the tests record the
 * audio bytes, the last 128 bytes, the inode and the old frames. After the write they compare
 * those values again. An inode change is how the tests tell a renamed new file from an in-place
 * write. The failure cases run under FailingSystem, or with a journal hook that returns an error,
 * and each one requires the old bytes to survive and no temporary file to be left behind.
 */
#include "formats/Id3v2Write.h"

#include "formats/ID3Tags.h"
#include "formats/Id3v2.h"
#include "support/FailingSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace korvan;
using namespace korvan::test;

namespace {

// Copies the bytes into a std::string so that compare and substr can slice them.
std::string Str(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// What a write must never change: the bytes between the ID3v2 tag and the ID3v1 record.
std::string AudioOf(const std::filesystem::path& path)
{
    const std::string bytes = Str(ReadBytes(path));
    // The audio starts after the leading bytes that Id3v2HeadLength counts as the tag.
    const uint64_t head = Id3v2HeadLength(bytes, bytes.size());
    // The size check keeps the 128-byte trailer from overlapping the head. For example, a
    // 10000-byte file with a 2048-byte head and "TAG" at 9872 yields substr(2048, 7824).
    const bool v1 = bytes.size() >= 128 + head && bytes.compare(bytes.size() - 128, 3, "TAG") == 0;
    return bytes.substr(head, bytes.size() - head - (v1 ? 128 : 0));
}

std::string LastRecord(const std::filesystem::path& path)
{
    const std::string bytes = Str(ReadBytes(path));
    // A file shorter than 128 bytes gives an empty string, so the before and after comparison
    // still works. The last 128 bytes are taken whether or not they start with "TAG".
    return bytes.size() < 128 ? std::string() : bytes.substr(bytes.size() - 128);
}

uint64_t InodeOf(const std::filesystem::path& path)
{
    struct stat st {};
    // A failed stat yields 0 instead of throwing.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

Id3v2Fields ReadV2(const std::filesystem::path& path)
{
    std::error_code ec;
    // An error is a non-fatal expectation, and a missing tag yields default fields, so mismatches
    // show up as value failures.
    const std::optional<Id3v2Fields> v2 = ReadId3v2(path, ec);
    EXPECT_FALSE(ec) << ec.message();
    return v2.value_or(Id3v2Fields{});
}

} // namespace

// Each case: the text frames read back as written, the frames not edited as they were, the audio
// and the ID3v1 record byte for byte, and in place exactly when the new tag fits.
TEST(Id3v2Write, WritesTheFramesAndLeavesTheAudio)
{
    struct Case {
        const char* fixture;
        Id3v2WriteMode mode;
        std::string title;
        std::optional<bool> rewritten; // nullopt: either way
        // The version string expected after the write. The 2.2 fixture and the Create cases come
        // back as "2.4".
        const char* version;
    };
    // Long enough that the new tag is expected not to fit, so those rows demand a rewrite.
    const std::string longTitle(3000, 'x');
    const Case cases[] = {
        {"id3v2/v23-mutagen.mp3", Id3v2WriteMode::InStep, "Nová verze", false, "2.3"},
        {"id3v2/v23-mutagen.mp3", Id3v2WriteMode::InStep, longTitle, true, "2.3"},
        {"id3v2/v24-utf8-eyed3.mp3", Id3v2WriteMode::InStep, "Čtyřlístek", std::nullopt, "2.4"},
        {"id3v2/v22-handmade.mp3", Id3v2WriteMode::InStep, "Nová verze", std::nullopt, "2.4"},
        {"id3v2/both-tags.mp3", Id3v2WriteMode::InStep, "Nová verze", false, "2.3"},
        {"id3v2/v24-tag-only.mp3", Id3v2WriteMode::InStep, longTitle, true, "2.4"},
        {"l3-mpeg25-8k-16k-mono.mp3", Id3v2WriteMode::Create, "Čtyřlístek", true, "2.4"},
        {"id3v2/v23-latin1-id3v2.mp3", Id3v2WriteMode::Create, "Čtyřlístek", std::nullopt, "2.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.title.substr(0, 20));
        TempDir dir;
        const auto path =
            CopyFixture(c.fixture, dir.path(), std::filesystem::path(c.fixture).filename().native());
        const std::string audio = AudioOf(path);
        const std::string record = LastRecord(path);
        std::error_code ec;
        // This is nullopt for the untagged fixture, which skips the frame-preservation checks
        // further down.
        const std::optional<Id3v2Fields> old = ReadId3v2(path, ec);
        const uint64_t inode = InodeOf(path);

        Id3v2TextEdit edit;
        edit.title = c.title;
        edit.track = 4;
        TagsWriteOutcome outcome;
        std::optional<JournalFileState> after;
        // An empty error_code means success. The arguments are: no ID3v1 record, no journal hook,
        // and `after` to receive the state meant for the journal.
        ASSERT_FALSE(WriteTagsToFile(path, edit, c.mode, nullptr, {}, &after, &outcome));

        EXPECT_TRUE(outcome.v2Written);
        if (c.rewritten) {
            EXPECT_EQ(outcome.rewritten, *c.rewritten);
        }
        // A rename of a new file gives a new inode, while an in-place write keeps the old one.
        // Either way, the inode change must agree with the reported outcome.
        EXPECT_EQ(InodeOf(path) != inode, outcome.rewritten);
        EXPECT_EQ(AudioOf(path), audio);
        EXPECT_EQ(LastRecord(path), record);
        EXPECT_FALSE(HasTemporary(dir));
        const Id3v2Fields now = ReadV2(path);
        EXPECT_EQ(now.version, c.version);
        EXPECT_EQ(now.title, c.title);
        if (old) {
            EXPECT_EQ(now.artist, old->artist);
            EXPECT_EQ(now.album, old->album);
            EXPECT_EQ(now.comment, old->comment);
            // A "/total" stays with the new number.
            const auto slash = old->track.find('/');
            // An old track of "7/12" becomes "4/12", and an old "7" becomes "4".
            EXPECT_EQ(now.track, "4" + (slash == std::string::npos ? "" : old->track.substr(slash)));
        }
        // The state handed to the journal is the file's, with the length of its new head.
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(after->inode, InodeOf(path));
        EXPECT_EQ(after->size, std::filesystem::file_size(path));
        const std::string bytes = Str(ReadBytes(path));
        // The head recorded for the journal must match the head length measured in the file as it
        // now stands.
        EXPECT_EQ(after->head, Id3v2HeadLength(bytes, bytes.size()));
    }
}

TEST(Id3v2Write, InStepLeavesFilesWithoutATagOrWithNothingNewByteForByte)
{
    TempDir dir;
    Id3v2TextEdit edit;
    edit.title = "Nová verze";

    // No ID3v2 tag: none is made; the ID3v1 record given is still written.
    const auto plain = CopyFixture("l3-mpeg25-8k-16k-mono.mp3", dir.path());
    const Bytes before = ReadBytes(plain);
    TID3v1Tag v1;
    v1.SetText(tfTitle, "Nova verze");
    TagsWriteOutcome outcome;
    // With no existing tag in InStep mode, no ID3v2 tag is made. The ID3v1 record is appended: the
    // size grows by exactly 128 bytes and the old bytes stay as a prefix.
    ASSERT_FALSE(WriteTagsToFile(plain, edit, Id3v2WriteMode::InStep, &v1, {}, nullptr, &outcome));
    EXPECT_FALSE(outcome.hadV2);
    EXPECT_FALSE(outcome.v2Written);
    const Bytes after = ReadBytes(plain);
    ASSERT_EQ(after.size(), before.size() + 128);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));

    // The frames already hold the values: the file is not touched at all.
    const auto tagged = CopyFixture("id3v2/v23-mutagen.mp3", dir.path(), "v23.mp3");
    // Setting the title to its current value leaves the edit with nothing new. `outcome` is reused
    // from the first write, so hadV2 reading true shows that it was filled in afresh.
    edit.title = ReadV2(tagged).title;
    const Bytes taggedBefore = ReadBytes(tagged);
    ASSERT_FALSE(WriteTagsToFile(tagged, edit, Id3v2WriteMode::InStep, nullptr, {}, nullptr, &outcome));
    EXPECT_TRUE(outcome.hadV2);
    EXPECT_FALSE(outcome.v2Written);
    EXPECT_EQ(ReadBytes(tagged), taggedBefore);
}

// Both tags as one change, whichever way the ID3v2 tag goes: the new ID3v1 record ends the file.
TEST(Id3v2Write, WritesTheId3v1RecordWithTheTag)
{
    // true means a short title that fits in place; false means a 4000-byte title that forces a new
    // file.
    for (const bool fits : {true, false}) {
        SCOPED_TRACE(fits ? "in place" : "new file");
        TempDir dir;
        const auto path = CopyFixture("id3v2/both-tags.mp3", dir.path(), "both.mp3");
        const std::string audio = AudioOf(path);
        TID3v1Tag v1;
        // Loading the existing record first keeps its other fields, so only the title differs in
        // the record written back.
        ASSERT_FALSE(v1.LoadFromFile(path));
        v1.SetText(tfTitle, "Nova verze");
        Id3v2TextEdit edit;
        edit.title = fits ? "Nová verze" : std::string(4000, 'y');
        TagsWriteOutcome outcome;
        ASSERT_FALSE(WriteTagsToFile(path, edit, Id3v2WriteMode::InStep, &v1, {}, nullptr, &outcome));
        EXPECT_EQ(outcome.rewritten, !fits);
        EXPECT_EQ(AudioOf(path), audio);
        TID3v1Tag read;
        ASSERT_FALSE(read.LoadFromFile(path));
        EXPECT_EQ(read.Title, "Nova verze");
        EXPECT_EQ(ReadV2(path).title, *edit.title);
    }
}

// A new file beside the old one: the journal hears of it before the rename (and may veto it); a
// failure at any step leaves the old file byte for byte and no temporary file.
TEST(Id3v2Write, ANewFileTakesThePlaceOnlyWhenCompleteAndRecorded)
{
    Id3v2TextEdit edit;
    edit.title = "Čtyřlístek";
    {
        TempDir dir;
        const auto path = CopyFixture("l3-mpeg25-8k-16k-mono.mp3", dir.path());
        const uint64_t oldInode = InodeOf(path);
        std::optional<JournalFileState> told;
        // The inode at the path is sampled inside the hook. Matching the old inode proves the hook
        // runs before the rename, and told->inode matching the final inode shows that the state
        // describes the new file.
        uint64_t inodeAtPathWhenTold = 0;
        const std::error_code ec = WriteTagsToFile(
            path, edit, Id3v2WriteMode::Create, nullptr,
            [&](const JournalFileState& state) {
                told = state;
                inodeAtPathWhenTold = InodeOf(path);
                return std::error_code{};
            },
            nullptr);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_TRUE(told.has_value());
        EXPECT_EQ(inodeAtPathWhenTold, oldInode);
        EXPECT_EQ(told->inode, InodeOf(path));
        EXPECT_EQ(told->size, std::filesystem::file_size(path));
    }

    struct Case {
        const char* name;
        FailingSystem::Faults faults;
        bool hookFails;
    };
    const auto at = [](FaultPoint point) {
        FailingSystem::Faults f;
        f.failAt = point;
        return f;
    };
    FailingSystem::Faults full;
    // Writes start failing after a set limit, so the copy into the new file breaks partway.
    full.failWritesAfter = 700;
    const Case cases[] = {
        {"create", at(FaultPoint::Create), false},
        {"disk full", full, false},
        {"flush", at(FaultPoint::Flush), false},
        {"rename", at(FaultPoint::Rename), false},
        {"journal", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = CopyFixture("l3-mpeg25-8k-16k-mono.mp3", dir.path());
        const Bytes before = ReadBytes(path);
        std::error_code ec;
        {
            // The block ends FailingSystem's lifetime before the checks read the file back.
            FailingSystem failing(c.faults);
            ec = WriteTagsToFile(
                path, edit, Id3v2WriteMode::Create, nullptr,
                [&](const JournalFileState&) {
                    // The journal veto is an ordinary error: it must come back from
                    // WriteTagsToFile and leave the old file in place.
                    return c.hookFails ? std::make_error_code(std::errc::no_space_on_device)
                                       : std::error_code{};
                },
                nullptr);
        }
        EXPECT_TRUE(ec);
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_FALSE(HasTemporary(dir));
    }
}
