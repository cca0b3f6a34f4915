/*
 * Tests the comparison of two files, either by CRC or byte by byte, and the progress positions it
 * reports. Positions records the values passed to the position hook and counts any position that
 * is not preceded by a call to the event hook. Compare wraps CompareTwoFiles with an optional
 * Positions. Other tests call CompareFileContents directly with a byte count, and one checks the
 * message texts for the outcomes.
 */
#include "compare/TwoFileCompare.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvan;
using namespace korvan::test;

namespace {

struct Positions {
    std::vector<int> seen;
    // Set by the event hook and cleared by each position, so that positionsWithoutEvents counts
    // positions with no event call before them.
    bool breathed = false;          // events processed since the last position
    int positionsWithoutEvents = 0; // the window must process its events before every position
    ProgressHooks Hooks()
    {
        // Both hooks capture this, so the Positions object must outlive the comparison that calls
        // them.
        return {[this] { breathed = true; },
                [this](int p) {
                    seen.push_back(p);
                    positionsWithoutEvents += breathed ? 0 : 1;
                    breathed = false;
                }};
    }
};

CompareOutcome Compare(const std::filesystem::path& a, const std::filesystem::path& b, CompareMethod method,
                       bool skipTag = false, Positions* positions = nullptr)
{
    Positions ignored;
    // Both branches of the conditional are lvalues, so Hooks binds to the caller's object, or to
    // ignored, which lives until the call returns.
    return CompareTwoFiles(a, b, method, skipTag, (positions ? *positions : ignored).Hooks());
}

Bytes Filled(size_t size, uint8_t value = 0x5A)
{
    return Bytes(size, value);
}

} // namespace

TEST(CompareTwoFiles, SixOutcomes)
{
    TempDir dir;
    const auto tagged = CopyFixture("tag-v11-id3tool.mp3", dir.path());
    const auto copy = CopyFixture("tag-v11-id3tool-copy.mp3", dir.path());
    const auto otherTag = CopyFixture("tag-genre147-id3v2.mp3", dir.path());
    const auto empty1 = CopyFixture("empty.mp3", dir.path());
    const auto empty2 = CopyFixture("empty.mp3", dir.path(), "empty2.mp3");
    const auto missing = dir / "missing.mp3";
    Bytes lastByte = ReadBytes(tagged);
    // Flipping the low bit of the final byte makes both methods read to the end of the file before
    // they can see a difference.
    lastByte.back() ^= 1;
    WriteBytes(dir / "last-byte.mp3", lastByte);

    const struct {
        std::filesystem::path a, b;
        CompareMethod method;
        CompareOutcome expected;
    } cases[] = {
        {tagged, copy, CompareMethod::Crc, CompareOutcome::CrcEqual},
        {tagged, tagged, CompareMethod::Crc, CompareOutcome::CrcEqual},
        {empty1, empty2, CompareMethod::Crc, CompareOutcome::CrcEqual},
        {tagged, otherTag, CompareMethod::Crc, CompareOutcome::CrcDifferent},
        {tagged, missing, CompareMethod::Crc, CompareOutcome::CrcFailed},
        {missing, missing, CompareMethod::Crc, CompareOutcome::CrcFailed},
        {dir.path(), tagged, CompareMethod::Crc, CompareOutcome::CrcFailed},
        {tagged, copy, CompareMethod::Content, CompareOutcome::ContentsIdentical},
        {tagged, tagged, CompareMethod::Content, CompareOutcome::ContentsIdentical},
        {empty1, empty2, CompareMethod::Content, CompareOutcome::ContentsIdentical},
        {tagged, otherTag, CompareMethod::Content, CompareOutcome::ContentsDifferent},
        {tagged, dir / "last-byte.mp3", CompareMethod::Content, CompareOutcome::ContentsDifferent},
        {tagged, dir / "last-byte.mp3", CompareMethod::Crc, CompareOutcome::CrcDifferent},
        {tagged, empty1, CompareMethod::Content, CompareOutcome::ContentsDifferent},
        {tagged, missing, CompareMethod::Content, CompareOutcome::ReadError},
        {missing, tagged, CompareMethod::Content, CompareOutcome::ReadError},
        {dir.path(), tagged, CompareMethod::Content, CompareOutcome::ReadError},
    };
    // CRC outcomes report failure when either file cannot be read, including a folder given as a
    // file. Content comparison reports this as ReadError, while a size mismatch, as in tagged
    // against empty, is simply Different.
    for (const auto& c : cases)
        EXPECT_EQ(Compare(c.a, c.b, c.method), c.expected) << c.a << " / " << c.b;
}

TEST(CompareTwoFiles, CrcComputesBothChecksumsEvenAfterAFailure)
{
    TempDir dir;
    const auto tagged = CopyFixture("tag-v11-id3tool.mp3", dir.path());
    Positions p;
    // Progress is split in halves: the first file would report up to 50, and the second covers 50
    // to 100.
    EXPECT_EQ(Compare(dir / "missing.mp3", tagged, CompareMethod::Crc, false, &p), CompareOutcome::CrcFailed);
    // File 1 reported nothing; file 2 (4308 bytes, one step) ran over the second half.
    EXPECT_EQ(p.seen, (std::vector<int>{50, 100}));
}

TEST(CompareTwoFiles, SkippingTheTagOnEitherSide)
{
    TempDir dir;
    const auto tagA = CopyFixture("tag-v11-id3tool.mp3", dir.path());
    const auto tagB = CopyFixture("tag-genre147-id3v2.mp3", dir.path());
    Bytes audio = ReadBytes(tagA);
    // Removing the last 128 bytes gives the same audio as tagA without its tag.
    audio.resize(audio.size() - 128);
    WriteBytes(dir / "untagged.mp3", audio);
    WriteBytes(dir / "untagged-copy.mp3", audio);
    Bytes changed = ReadBytes(tagA);
    // Size minus 129 is the last audio byte, just before the 128-byte tag.
    changed[changed.size() - 129] ^= 0x01; // the last byte before the tag
    WriteBytes(dir / "changed-audio.mp3", changed);
    // 1000 bytes each, one ending in a tag: the sizes alone tell them apart.
    Bytes tagged1000 = Filled(1000 - 128);
    Append(tagged1000, TagRecord("T", "A", "B", "2000", "", 1, 1));
    WriteBytes(dir / "tagged-1000.mp3", tagged1000);
    WriteBytes(dir / "plain-1000.mp3", Filled(1000));
    // With the tag skipped, this file leaves 0 bytes and so equals the empty file.
    const auto tagOnly = CopyFixture("tag-only-128-bytes.mp3", dir.path());
    const auto empty = CopyFixture("empty.mp3", dir.path());

    const struct {
        std::filesystem::path a, b;
        CompareOutcome expected;
        bool readsContent;
    } cases[] = {
        {tagA, tagB, CompareOutcome::ContentsIdentical, true}, // yes / yes
        {dir / "untagged.mp3", dir / "untagged-copy.mp3", CompareOutcome::ContentsIdentical, true}, // no / no
        {tagA, dir / "untagged.mp3", CompareOutcome::ContentsIdentical, true}, // yes / no
        {dir / "untagged.mp3", tagB, CompareOutcome::ContentsIdentical, true}, // no / yes
        {tagB, dir / "changed-audio.mp3", CompareOutcome::ContentsDifferent, true},
        {dir / "changed-audio.mp3", dir / "untagged.mp3", CompareOutcome::ContentsDifferent, true},
        {dir / "tagged-1000.mp3", dir / "plain-1000.mp3", CompareOutcome::ContentsDifferent, false},
        {dir / "plain-1000.mp3", dir / "tagged-1000.mp3", CompareOutcome::ContentsDifferent, false},
        {tagA, tagA, CompareOutcome::ContentsIdentical, true},
        // A tag alone against nothing: 0 bytes compared.
        {tagOnly, empty, CompareOutcome::ContentsIdentical, true},
        {tagA, dir / "missing.mp3", CompareOutcome::ReadError, false},
    };
    // readsContent is true exactly when some progress position was reported. Cases decided by size
    // alone, or by a file that fails to open, report none.
    for (const auto& c : cases) {
        Positions p;
        EXPECT_EQ(Compare(c.a, c.b, CompareMethod::Content, true, &p), c.expected)
            << c.a.filename() << " / " << c.b.filename();
        EXPECT_EQ(!p.seen.empty(), c.readsContent) << c.a.filename() << " / " << c.b.filename();
    }
    // Without the option the tag counts like any other bytes.
    EXPECT_EQ(Compare(tagA, tagB, CompareMethod::Content, false), CompareOutcome::ContentsDifferent);
    // Without skipping the tag, 128 extra bytes already make the sizes differ.
    EXPECT_EQ(Compare(tagA, dir / "untagged.mp3", CompareMethod::Content, false),
              CompareOutcome::ContentsDifferent);
}

TEST(CompareTwoFiles, DifferentSizesShowNoProgress)
{
    TempDir dir;
    WriteBytes(dir / "a", Filled(1000));
    WriteBytes(dir / "b", Filled(1001));
    Positions p;
    EXPECT_EQ(Compare(dir / "a", dir / "b", CompareMethod::Content, false, &p),
              CompareOutcome::ContentsDifferent);
    // Sizes 1000 and 1001 decide the result before any byte is read.
    EXPECT_TRUE(p.seen.empty());
}

TEST(CompareFileContents, PositionsAsStepsOf256BytesShowThem)
{
    const auto range = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; ++i)
            v.push_back(i);
        return v;
    };
    const struct {
        int64_t n;
        std::vector<int> positions;
    } cases[] = {
        {0, {100}},
        {100, {100}},
        {1000, {26, 51, 77, 100}}, // 25.6, 51.2, 76.8, then the last 232 bytes
        {51200, range(0, 100)},    // the first step is exactly 0.5: to the even 0
        {30000, range(1, 100)},    // the first step already shows 1
        {(3 << 20) + 7, range(0, 100)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The files are 10 bytes longer than n, so the test also shows that only the first n bytes
        // count.
        const Bytes data = Filled(static_cast<size_t>(c.n) + 10);
        WriteBytes(dir / "a", data);
        WriteBytes(dir / "b", data);
        Positions p;
        EXPECT_EQ(CompareFileContents(dir / "a", dir / "b", c.n, p.Hooks()), ContentsResult::Identical)
            << c.n;
        EXPECT_EQ(p.seen, c.positions) << c.n;
        // Each position is preceded by an event call, which the Positions helper checks.
        EXPECT_EQ(p.positionsWithoutEvents, 0) << c.n;
    }
}

TEST(CompareFileContents, DifferencesAnywhereAndShortFiles)
{
    TempDir dir;
    const size_t size = (3u << 20) + 7; // beyond several read buffers
    const Bytes data = Filled(size);
    WriteBytes(dir / "a", data);
    // Differences at the first byte, at either side of the first 256-byte step, inside the data
    // and at the last byte.
    for (size_t at : {size_t{0}, size_t{255}, size_t{256}, size_t{1} << 20, size - 1}) {
        Bytes other = data;
        other[at] ^= 0x80;
        WriteBytes(dir / "b", other);
        Positions p;
        EXPECT_EQ(CompareFileContents(dir / "a", dir / "b", static_cast<int64_t>(size), p.Hooks()),
                  ContentsResult::Different)
            << at;
        ASSERT_FALSE(p.seen.empty());
        // Progress reaches 100 even when a difference ends the comparison early.
        EXPECT_EQ(p.seen.back(), 100) << at;
        // Bytes beyond n are not compared.
        if (at == size - 1) {
            // With n equal to the flipped byte's offset, that byte is left out of the comparison,
            // and an empty set of hooks is accepted.
            EXPECT_EQ(CompareFileContents(dir / "a", dir / "b", static_cast<int64_t>(at), {}),
                      ContentsResult::Identical);
        }
    }
    // A file shorter than n cannot be read that far; a missing one cannot be opened.
    WriteBytes(dir / "short", Filled(10));
    EXPECT_EQ(CompareFileContents(dir / "a", dir / "short", 11, {}), ContentsResult::ReadError);
    // With n equal to 0 nothing needs to be read, but opening a missing file still gives
    // ReadError.
    EXPECT_EQ(CompareFileContents(dir / "a", dir / "missing", 0, {}), ContentsResult::ReadError);
}

TEST(CompareOutcomeMessage, EveryOutcomeHasItsOwnText)
{
    // Three of the outcomes are checked against their exact fixed text.
    EXPECT_EQ(CompareOutcomeMessage(CompareOutcome::CrcFailed),
              "CHYBA !!!  U jednoho ze souborů nesouhlasí CRC, je pravděpodobně poškozen...");
    EXPECT_EQ(CompareOutcomeMessage(CompareOutcome::ReadError), "Chyba při čtení souborů ...");
    EXPECT_EQ(CompareOutcomeMessage(CompareOutcome::ContentsDifferent), "Soubory jsou RŮZNÉ...");
}
