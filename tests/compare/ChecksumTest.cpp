#include "compare/Checksum.h"

#include "shell/RegularFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace korvan;
using namespace korvan::test;
namespace fs = std::filesystem;

namespace {

// The CRC-32 bit by bit, straight from the polynomial: an oracle independent of the library.
uint32_t ReferenceCrc32(const Bytes& bytes)
{
    uint32_t reg = 0xFFFFFFFF;
    for (uint8_t b : bytes) {
        reg ^= b;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg >> 1) ^ ((reg & 1) ? 0xEDB88320u : 0u);
    }
    return reg ^ 0xFFFFFFFF;
}

Bytes PseudoRandomBytes(size_t count, uint32_t seed)
{
    Bytes bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

// Records what the window would see, in order: "E" for processed events, a number for a position.
struct ProgressLog {
    std::vector<std::string> entries;
    std::vector<int> positions;
    ProgressHooks Hooks()
    {
        return {[this] { entries.push_back("E"); },
                [this](int p) {
                    entries.push_back(std::to_string(p));
                    positions.push_back(p);
                }};
    }
};

} // namespace

TEST(Crc32Update, CheckValueChainingAndEmptyInput)
{
    const std::string digits = "123456789";
    EXPECT_EQ(Crc32Update(0xFFFFFFFF, digits.data(), digits.size()) ^ 0xFFFFFFFF, 0xCBF43926u);

    // Any split of the input gives the same register: callers may feed blocks of any size.
    const Bytes data = PseudoRandomBytes(100003, 7);
    for (size_t split : {size_t{0}, size_t{1}, size_t{255}, size_t{65535}, data.size()}) {
        uint32_t reg = Crc32Update(0xFFFFFFFF, data.data(), split);
        reg = Crc32Update(reg, data.data() + split, data.size() - split);
        EXPECT_EQ(reg ^ 0xFFFFFFFF, ReferenceCrc32(data)) << "split at " << split;
    }
    for (uint32_t reg : {0u, 0x12345678u, 0xFFFFFFFFu})
        EXPECT_EQ(Crc32Update(reg, nullptr, 0), reg);
}

TEST(MojeCRC, WholeFilesOfEverySizeAgreeWithTheReference)
{
    TempDir dir;
    // Block edges of the 65535-byte unit and of the library's own read buffer (1 MiB).
    for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{200000},
                        size_t{(1u << 20) - 1}, size_t{(1u << 20) + 1}, size_t{3 * 65535 * 17 + 5}}) {
        const Bytes data = PseudoRandomBytes(size, static_cast<uint32_t>(size));
        const auto path = dir / ("f" + std::to_string(size));
        WriteBytes(path, data);
        uint32_t crc = 0xDEADBEEF;
        ASSERT_TRUE(MojeCRC(path, crc)) << size;
        EXPECT_EQ(crc, ReferenceCrc32(data)) << size;
    }
}

TEST(MojeCRC, CommittedFixturesGiveTheirKnownChecksums)
{
    TempDir dir;
    const struct {
        const char* name;
        uint32_t crc;
    } cases[] = {
        {"empty.mp3", 0x00000000},
        {"tag-only-128-bytes.mp3", 0x6DECFF3A},
        {"tag-v11-id3tool.mp3", 0x2D7D97B5},
        {"cbr-info-mpeg1-44k-128k.mp3", 0x4D8CA7D9},
    };
    for (const auto& c : cases) {
        uint32_t crc = 0;
        ASSERT_TRUE(MojeCRC(CopyFixture(c.name, dir.path()), crc)) << c.name;
        EXPECT_EQ(crc, c.crc) << c.name;
    }
    const std::string digits = "123456789";
    WriteText(dir / "digits", digits);
    uint32_t crc = 0;
    ASSERT_TRUE(MojeCRC(dir / "digits", crc));
    EXPECT_EQ(crc, 0xCBF43926u);
}

TEST(MojeCRC, AnUnsizedRegularFileIsReadToItsEndAndDevicesAndFifosAreRefused)
{
    // A kernel file reports size 0 yet has content: answering 0x00000000 would be a wrong checksum.
    const fs::path kernelFile = "/proc/version";
    const Bytes content = ReadBytes(kernelFile);
    ASSERT_FALSE(content.empty());
    uint32_t crc = 0;
    ASSERT_TRUE(MojeCRC(kernelFile, crc));
    EXPECT_EQ(crc, ReferenceCrc32(content));

    // /dev/zero never ends and a FIFO without a writer blocks in open(): both are no files to check.
    TempDir dir;
    const auto fifo = dir / "fifo.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(FinishesWithin(std::chrono::seconds(10), {fifo}, [&] {
        for (const fs::path& path : {fs::path("/dev/zero"), fs::path("/dev/null"), fifo}) {
            EXPECT_EQ(FileCrc32(path, crc), FileError::NotRegularFile) << path;
            ProgressLog log;
            EXPECT_FALSE(FileCrc32WithProgress(path, crc, 1, log.Hooks())) << path;
        }
    }));
}

TEST(MojeCRC, MissingFilesAndFoldersFailWithAReason)
{
    TempDir dir;
    uint32_t crc = 0;
    EXPECT_FALSE(MojeCRC(dir / "missing.mp3", crc));
    EXPECT_FALSE(MojeCRC(dir.path(), crc));
    EXPECT_EQ(FileCrc32(dir / "missing.mp3", crc), std::errc::no_such_file_or_directory);
    EXPECT_TRUE(FileCrc32(dir.path(), crc));

    ProgressLog log;
    EXPECT_FALSE(FileCrc32WithProgress(dir / "missing.mp3", crc, 2, log.Hooks()));
    EXPECT_TRUE(log.entries.empty());
}

TEST(FileCrc32WithProgress, PositionsOfBothHalves)
{
    const struct {
        size_t size;
        int half;
        std::vector<int> positions;
    } cases[] = {
        // steps 3, four blocks: the bar passes the middle and, in half 2, its own maximum.
        {200000, 1, {0, 17, 33, 50, 67}},
        {200000, 2, {50, 67, 83, 100, 117}},
        // steps 4: 12.5 and 37.5 round to the even neighbour.
        {4 * 65535, 1, {0, 12, 25, 38, 50}},
        // Below 32768 bytes the steps round to 0, which counts as 1.
        {100, 2, {50, 100}},
        {65535, 1, {0, 50}},
        {65536, 1, {0, 50, 100}},
        {0, 2, {50}},
        // 98302 / 65535 = 1.49998 rounds to one step, 98303 / 65535 = 1.50002 to two.
        {98302, 1, {0, 50, 100}},
        {98303, 1, {0, 25, 50}},
        // 20 steps across the library's 1 MiB read buffer.
        {20 * 65535, 1, {0, 2, 5, 8, 10, 12, 15, 18, 20, 22, 25, 28, 30, 32, 35, 38, 40, 42, 45, 48, 50}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const Bytes data = PseudoRandomBytes(c.size, 3);
        const auto path = dir / "file";
        WriteBytes(path, data);
        ProgressLog log;
        uint32_t crc = 0;
        ASSERT_TRUE(FileCrc32WithProgress(path, crc, c.half, log.Hooks())) << c.size;
        EXPECT_EQ(crc, ReferenceCrc32(data)) << c.size;
        EXPECT_EQ(log.positions, c.positions) << c.size << " half " << c.half;
        // The window breathes before every position but the first.
        for (size_t i = 1; i < log.entries.size(); i += 2) {
            EXPECT_EQ(log.entries[i], "E") << c.size;
        }
        EXPECT_EQ(log.entries.size(), 2 * c.positions.size() - 1) << c.size;
    }
}

TEST(FileCrc32WithProgress, AnotherChecksumStartedFromTheEventsLeavesThisOneIntact)
{
    // The window handles input while a checksum runs; what that input starts must not disturb it.
    TempDir dir;
    const Bytes outer = PseudoRandomBytes(3 << 20, 11);
    const Bytes inner = PseudoRandomBytes((1 << 20) + 3, 12);
    WriteBytes(dir / "outer", outer);
    WriteBytes(dir / "inner", inner);
    const uint32_t innerCrc = ReferenceCrc32(inner);
    int nested = 0;
    ProgressHooks hooks;
    hooks.processEvents = [&] {
        uint32_t crc = 0;
        ASSERT_TRUE(MojeCRC(dir / "inner", crc));
        EXPECT_EQ(crc, innerCrc);
        ++nested;
    };
    uint32_t crc = 0;
    ASSERT_TRUE(FileCrc32WithProgress(dir / "outer", crc, 1, hooks));
    EXPECT_EQ(crc, ReferenceCrc32(outer));
    EXPECT_GT(nested, 0);
}
