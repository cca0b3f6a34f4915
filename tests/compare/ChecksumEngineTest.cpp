/*
 * Tests the checksum engine: ChecksumFiles reads a list of paths, possibly on several threads, and
 * hands each FileChecksum to a handler together with its list index. Crc32Combine is checked
 * separately. RunAll drives most tests and asserts that the handler sees indexes 0, 1, 2 in order
 * whatever the thread count. Expected CRCs come from Crc32Update over the same bytes, so every
 * result is checked against the plain CRC-32 of what was written. The options under test are
 * threads, strongHash, inspect and span.
 */
#include "compare/ChecksumEngine.h"

#include "compare/Checksum.h"
#include "shell/RegularFile.h"
#include "shell/Stream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace korvan;
using namespace korvan::test;

namespace {

// Linear congruential step that keeps the top byte, since the low bits of such a generator repeat
// quickly; the same seed always rebuilds the same bytes.
Bytes PseudoRandomBytes(size_t count, uint32_t seed)
{
    Bytes bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

// Crc32Update returns the raw register, so starting from all ones and inverting at the end gives
// the finished CRC-32; for empty input this is 0xFFFFFFFF ^ 0xFFFFFFFF = 0.
uint32_t WholeCrc(const Bytes& bytes)
{
    return Crc32Update(0xFFFFFFFF, bytes.data(), bytes.size()) ^ 0xFFFFFFFF;
}

// The handler returns true so the run never stops early; n must equal the file count and order[i]
// must equal i, so results[i] belongs to files[i] even when threads finish out of order.
std::vector<FileChecksum> RunAll(const std::vector<std::string>& files, ChecksumOptions options = {})
{
    std::vector<FileChecksum> results;
    std::vector<std::size_t> order;
    const std::size_t n = ChecksumFiles(files, options, [&](std::size_t i, const FileChecksum& r) {
        order.push_back(i);
        results.push_back(r);
        return true;
    });
    EXPECT_EQ(n, files.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], i);
    return results;
}

} // namespace

TEST(Crc32Combine, JoinsTheChecksumsOfTwoParts)
{
    const Bytes all = PseudoRandomBytes(100000, 7);
    // Cut 0 leaves a empty with CRC 0 and cut all.size() leaves b empty with length 0, so both
    // degenerate joins are covered along with an early, an odd and a late cut.
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{99999}, all.size()}) {
        const Bytes a(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut));
        const Bytes b(all.begin() + static_cast<std::ptrdiff_t>(cut), all.end());
        EXPECT_EQ(Crc32Combine(WholeCrc(a), WholeCrc(b), static_cast<int64_t>(b.size())), WholeCrc(all))
            << cut;
    }
}

// Sizes around one read and around the units a large file is cut into; every result in list order,
// the failures in their places, a FIFO refused without blocking.
TEST(ChecksumFiles, ResultsInOrderForEverySizeAndFailure)
{
    TempDir dir;
    struct Case {
        std::string name;
        int64_t size; // -1: not a regular file or missing
    };
    // Sizes unit - 1, unit, unit + 1 and 2 * unit + 5 sit on both sides of the point where a file
    // is split into units.
    const int64_t unit = kChecksumUnit;
    const std::vector<Case> cases = {
        {"empty.mp3", 0},         {"one.mp3", 1},
        {"check.mp3", 9},         {"missing.mp3", -1},
        {"unit-1.mp3", unit - 1}, {"unit.mp3", unit},
        {"folder.mp3", -1},       {"unit+1.mp3", unit + 1},
        {"fifo.mp3", -1},         {"units.mp3", 2 * unit + 5},
        {"small.mp3", 70000},
    };
    std::vector<std::string> files;
    std::vector<Bytes> contents;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::filesystem::path path = dir / cases[i].name;
        files.push_back(path.string());
        Bytes bytes;
        // The nine digits give a CRC that is known independently of WholeCrc.
        if (cases[i].name == "check.mp3") {
            const std::string text = "123456789";
            bytes.assign(text.begin(), text.end());
        } else if (cases[i].size >= 0) {
            bytes = PseudoRandomBytes(static_cast<size_t>(cases[i].size), static_cast<uint32_t>(i));
        }
        // The missing case is never created; contents still gets an empty entry for every case so
        // that contents[i] stays aligned with cases[i].
        if (cases[i].name == "folder.mp3")
            std::filesystem::create_directory(path);
        else if (cases[i].name == "fifo.mp3")
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        else if (cases[i].size >= 0)
            WriteBytes(path, bytes);
        contents.push_back(bytes);
    }

    // Every thread count must give the same results in the same places.
    for (unsigned threads : {1u, 2u, 4u}) {
        ChecksumOptions options;
        options.threads = threads;
        options.strongHash = true;
        const std::vector<FileChecksum> results = RunAll(files, options);
        ASSERT_EQ(results.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name + " threads " + std::to_string(threads));
            const FileChecksum& r = results[i];
            // Only an error is required here; the exact kinds are checked below by index.
            if (cases[i].size < 0) {
                EXPECT_TRUE(r.error);
                continue;
            }
            ASSERT_FALSE(r.error) << r.error.message();
            EXPECT_EQ(r.size, static_cast<int64_t>(contents[i].size()));
            // With the default span the whole file is taken: offset 0 and length equal to size.
            EXPECT_EQ(r.offset, 0);
            EXPECT_EQ(r.length, r.size);
            EXPECT_EQ(r.crc, WholeCrc(contents[i]));
        }
        // results[2] is check.mp3 and must match the fixed value for the digits; results[0] is the
        // empty file, whose CRC is 0.
        EXPECT_EQ(results[2].crc, 0xCBF43926u);
        EXPECT_EQ(results[0].crc, 0u);
        // Indexes 3, 6 and 8 are missing.mp3, folder.mp3 and fifo.mp3; each has its own error, and
        // the FIFO is refused as not a regular file instead of being opened and left waiting for a
        // writer.
        EXPECT_EQ(results[3].error, std::errc::no_such_file_or_directory);
        EXPECT_EQ(results[6].error, std::errc::is_a_directory);
        EXPECT_EQ(results[8].error, FileError::NotRegularFile);
    }
}

TEST(ChecksumFiles, StrongDigestFollowsTheBytes)
{
    TempDir dir;
    // The sizes sit below, just above kChecksumOneRead and just above kChecksumUnit, so the digest
    // is checked on each read path.
    for (const int64_t size : {int64_t{5000}, kChecksumOneRead + 7, kChecksumUnit + 3000}) {
        SCOPED_TRACE(size);
        Bytes bytes = PseudoRandomBytes(static_cast<size_t>(size), 3);
        WriteBytes(dir / "a.mp3", bytes);
        WriteBytes(dir / "b.mp3", bytes);
        // One flipped bit two bytes before the end must change the strong digest, and no digest
        // may stay equal to a default StrongDigest.
        bytes[static_cast<size_t>(size) - 2] ^= 1;
        WriteBytes(dir / "c.mp3", bytes);
        ChecksumOptions options;
        options.strongHash = true;
        const auto r =
            RunAll({(dir / "a.mp3").string(), (dir / "b.mp3").string(), (dir / "c.mp3").string()}, options);
        EXPECT_EQ(r[0].strong, r[1].strong);
        EXPECT_FALSE(r[0].strong == r[2].strong);
        EXPECT_FALSE(r[0].strong == StrongDigest{});
    }
}

TEST(ChecksumFiles, HandlerEndsTheRunAndInspectSeesEveryFile)
{
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i) {
        files.push_back((dir / ("f" + std::to_string(i) + ".mp3")).string());
        WriteBytes(files.back(), PseudoRandomBytes(static_cast<size_t>(100 + i), static_cast<uint32_t>(i)));
    }
    std::vector<int64_t> inspected(files.size(), -1);
    ChecksumOptions options;
    // Each file's stream must arrive at position 0 and give 4 bytes; the recorded Size is later
    // compared with the written length 100 + i.
    options.inspect = [&](std::size_t i, Stream& stream) {
        Bytes head(4);
        EXPECT_EQ(stream.Position(), 0);
        EXPECT_EQ(stream.Read(head.data(), 4), 4);
        inspected[i] = stream.Size();
    };
    RunAll(files, options);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(inspected[i], static_cast<int64_t>(100 + i));

    std::size_t seen = 0;
    // ++seen < 5 holds for calls 1 to 4 and fails on call 5, so the run stops there and
    // ChecksumFiles returns 5.
    EXPECT_EQ(ChecksumFiles(files, {}, [&](std::size_t, const FileChecksum&) { return ++seen < 5; }), 5u);
    EXPECT_EQ(seen, 5u);
}

// The audio span: behind the ID3v2 tag, before the ID3v1 tag; a file without frames is taken whole.
TEST(ChecksumFiles, AudioSpanLeavesOutTheTags)
{
    TempDir dir;
    // tagged is a 300-byte ID3v2 tag, the six frames and an ID3v1 record; plain is the frames
    // alone.
    const Bytes audio = Frames(FrameHeader(1, 9, 0), 417, 6);
    Bytes tagged = Id3v2Tag(300, 0x55);
    Append(tagged, audio);
    Append(tagged, TagRecord("Title", "Artist", "Album", "1999", "x", 3, 17));
    WriteBytes(dir / "tagged.mp3", tagged);
    WriteBytes(dir / "plain.mp3", audio);
    const Bytes text(3000, 'a');
    WriteBytes(dir / "text.mp3", text);

    ChecksumOptions options;
    options.span = ChecksumSpan::Audio;
    options.strongHash = true;
    const auto r = RunAll(
        {(dir / "tagged.mp3").string(), (dir / "plain.mp3").string(), (dir / "text.mp3").string()}, options);
    // The audio span starts after the 300-byte ID3v2 tag and stops before the trailing record, so
    // its CRC and strong digest equal those of plain.
    EXPECT_EQ(r[0].offset, 300);
    EXPECT_EQ(r[0].length, static_cast<int64_t>(audio.size()));
    EXPECT_EQ(r[0].crc, WholeCrc(audio));
    EXPECT_EQ(r[0].crc, r[1].crc);
    EXPECT_EQ(r[0].strong, r[1].strong);
    // With no frames found, text.mp3 is taken whole: offset 0 and all 3000 bytes.
    EXPECT_EQ(r[2].offset, 0);
    EXPECT_EQ(r[2].length, 3000);
    EXPECT_EQ(r[2].crc, WholeCrc(text));
}
