#include "compare/Duplicates.h"

#include "compare/Checksum.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvan;
using namespace korvan::test;

namespace {

Bytes PseudoRandomBytes(size_t count, uint32_t seed)
{
    Bytes bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

uint32_t Table(uint32_t i)
{
    for (int bit = 0; bit < 8; ++bit)
        i = (i >> 1) ^ ((i & 1) ? 0xEDB88320u : 0u);
    return i;
}

// Replaces the last four bytes of `bytes` so that its CRC-32 becomes `target`: the register is
// worked back from the wanted end state to the four table entries, then forward for the bytes.
void ForceCrc(Bytes& bytes, uint32_t target)
{
    uint32_t reg = Crc32Update(0xFFFFFFFF, bytes.data(), bytes.size() - 4);
    uint32_t r = target ^ 0xFFFFFFFF;
    uint32_t indexes[4];
    for (int step = 3; step >= 0; --step) {
        uint32_t index = 0;
        while ((Table(index) >> 24) != (r >> 24))
            ++index;
        indexes[step] = index;
        r = (r ^ Table(index)) << 8;
    }
    for (int step = 0; step < 4; ++step) {
        const auto b = static_cast<uint8_t>((reg ^ indexes[step]) & 0xFF);
        bytes[bytes.size() - 4 + static_cast<size_t>(step)] = b;
        reg = (reg >> 8) ^ Table((reg ^ b) & 0xFF);
    }
}

uint32_t WholeCrc(const Bytes& bytes)
{
    return Crc32Update(0xFFFFFFFF, bytes.data(), bytes.size()) ^ 0xFFFFFFFF;
}

FoundFile Found(const std::filesystem::path& path)
{
    return {path.parent_path().string(), path.filename().string(),
            static_cast<int64_t>(std::filesystem::file_size(path))};
}

// The whole run as the CLI and the window make it: rows as "a = b" with the names only.
std::vector<std::string> Rows(const std::vector<FoundFile>& found, bool audio = false,
                              std::vector<std::string>* unreadable = nullptr)
{
    std::vector<DuplicateCandidate> candidates = SelectSizeCandidates(found, audio);
    ChecksumCandidates(candidates, {audio, 0}, [&](std::size_t k, const FileChecksum& r) {
        if (r.error && unreadable)
            unreadable->push_back(std::filesystem::path(candidates[k].path).filename().string());
    });
    std::vector<std::string> rows;
    for (const DuplicateRow& row : PairByChecksum(candidates))
        rows.push_back(std::filesystem::path(candidates[row.file].path).filename().string() + " = " +
                       std::filesystem::path(candidates[row.partner].path).filename().string());
    return rows;
}

} // namespace

TEST(SelectSizeCandidates, FilesSharingASizeInFoundOrder)
{
    const std::vector<FoundFile> found = {
        {"/d", "a.mp3", 10}, {"/d", "b.mp3", 20}, {"/d", "c.mp3", 10}, {"/", "d.mp3", 0},
        {"/d", "e.mp3", 0},  {"/d", "f.mp3", 30}, {"/d", "g.mp3", 20}, {"/d", "h.mp3", int64_t{3} << 31},
    };
    std::vector<std::string> paths;
    for (const DuplicateCandidate& c : SelectSizeCandidates(found))
        paths.push_back(c.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/d/a.mp3", "/d/b.mp3", "/d/c.mp3", "/d.mp3", "/d/e.mp3",
                                               "/d/g.mp3"}));
    EXPECT_EQ(SelectSizeCandidates(found, true).size(), found.size());

    // Gathered as candidates while walking, the same files stay, in the same order.
    for (const bool everySize : {false, true}) {
        std::vector<DuplicateCandidate> gathered;
        for (const FoundFile& f : found) {
            DuplicateCandidate c;
            c.path = f.Path();
            c.size = f.size;
            gathered.push_back(c);
        }
        KeepSizeCandidates(gathered, everySize);
        std::vector<std::string> kept;
        for (const DuplicateCandidate& c : gathered)
            kept.push_back(c.path);
        std::vector<std::string> selected;
        for (const DuplicateCandidate& c : SelectSizeCandidates(found, everySize))
            selected.push_back(c.path);
        EXPECT_EQ(kept, selected);
    }
}

// The row rule on checksums alone: every file of a group gets the last other one.
TEST(PairByChecksum, RowsOfTheGroups)
{
    const auto make = [](std::vector<int> keys) {
        std::vector<DuplicateCandidate> c;
        for (int key : keys) {
            DuplicateCandidate d;
            d.path = std::to_string(c.size());
            d.hasChecksum = key >= 0;
            d.crc = static_cast<uint32_t>(key);
            d.strong = {static_cast<uint64_t>(key), 1};
            c.push_back(d);
        }
        return c;
    };
    const auto rows = [](const std::vector<DuplicateCandidate>& c) {
        std::string text;
        for (const DuplicateRow& r : PairByChecksum(c))
            text += std::to_string(r.file) + "=" + std::to_string(r.partner) + " ";
        return text;
    };
    const struct {
        std::vector<int> keys; // -1: no checksum
        std::string rows;
    } cases[] = {
        {{1, 1}, "0=1 1=0 "},
        {{1, 1, 1}, "0=2 1=2 2=1 "},
        {{1, 2, 1, 2, 3}, "0=2 1=3 2=0 3=1 "},
        {{1, -1, 1, -1}, "0=2 2=0 "},
        {{-1, -1}, ""},
        {{1, 2, 3}, ""},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows(make(c.keys)), c.rows) << c.rows;

    // Equal CRC-32 with a different strong hash is no pair.
    auto collision = make({5, 5});
    collision[1].strong.high = 2;
    EXPECT_EQ(rows(collision), "");
}

TEST(Duplicates, TreeOfCases)
{
    TempDir dir;
    const Bytes song = PseudoRandomBytes(5000, 1);
    WriteBytes(dir / "a.mp3", song);
    WriteBytes(dir / "b.mp3", song);
    WriteBytes(dir / "c.mp3", song);
    WriteBytes(dir / "other.mp3", PseudoRandomBytes(5000, 2)); // same size, different bytes
    WriteBytes(dir / "e1.mp3", {});
    WriteBytes(dir / "e2.mp3", {});
    WriteBytes(dir / "alone.mp3", PseudoRandomBytes(777, 3));

    // A CRC-32 collision of equal size: the second file forced to the first's checksum.
    const Bytes x = PseudoRandomBytes(4096, 4);
    Bytes y = PseudoRandomBytes(4096, 5);
    ForceCrc(y, WholeCrc(x));
    ASSERT_EQ(WholeCrc(x), WholeCrc(y));
    ASSERT_NE(x, y);
    WriteBytes(dir / "x.mp3", x);
    WriteBytes(dir / "y.mp3", y);

    std::vector<FoundFile> found;
    for (const char* name :
         {"a.mp3", "other.mp3", "b.mp3", "e1.mp3", "x.mp3", "alone.mp3", "c.mp3", "y.mp3", "e2.mp3"})
        found.push_back(Found(dir / name));
    EXPECT_EQ(Rows(found), (std::vector<std::string>{"a.mp3 = c.mp3", "b.mp3 = c.mp3", "e1.mp3 = e2.mp3",
                                                     "c.mp3 = b.mp3", "e2.mp3 = e1.mp3"}));

    // Empty files pair with the checksum of no data.
    const std::vector<FoundFile> twoEmpty = {Found(dir / "e1.mp3"), Found(dir / "e2.mp3")};
    std::vector<DuplicateCandidate> empties = SelectSizeCandidates(twoEmpty);
    ChecksumCandidates(empties, {}, {});
    EXPECT_TRUE(empties[0].hasChecksum);
    EXPECT_EQ(empties[0].crc, 0u);
}

TEST(Duplicates, VanishedOrResizedCandidatesPairWithNothing)
{
    TempDir dir;
    const Bytes song = PseudoRandomBytes(3000, 1);
    WriteBytes(dir / "a.mp3", song);
    WriteBytes(dir / "b.mp3", song);
    WriteBytes(dir / "c.mp3", song);
    WriteBytes(dir / "d.mp3", song);
    std::vector<FoundFile> found = {Found(dir / "a.mp3"), Found(dir / "b.mp3"), Found(dir / "c.mp3"),
                                    Found(dir / "d.mp3")};
    std::filesystem::remove(dir / "b.mp3");
    Bytes longer = song;
    longer.push_back(0);
    WriteBytes(dir / "d.mp3", longer);
    std::vector<std::string> unreadable;
    EXPECT_EQ(Rows(found, false, &unreadable), (std::vector<std::string>{"a.mp3 = c.mp3", "c.mp3 = a.mp3"}));
    EXPECT_EQ(unreadable, (std::vector<std::string>{"b.mp3", "d.mp3"}));
}

// Two copies of one recording whose ID3v1 and ID3v2 tags differ pair up by their audio only.
TEST(Duplicates, AudioOptionPairsCopiesWithDifferentTags)
{
    TempDir dir;
    const Bytes audio = Frames(FrameHeader(1, 9, 0), 417, 8);
    Bytes first = Id3v2Tag(512, 0x11);
    Append(first, audio);
    Append(first, TagRecord("Song", "Band", "Album", "2001", "first", 1, 17));
    Bytes second = Id3v2Tag(2048, 0x22);
    Append(second, audio);
    Append(second, TagRecord("Song (copy)", "Band", "Other", "2002", "second", 2, 13));
    Bytes untagged = audio;
    Bytes different = audio;
    different[1000] ^= 0xFF;
    WriteBytes(dir / "first.mp3", first);
    WriteBytes(dir / "second.mp3", second);
    WriteBytes(dir / "untagged.mp3", untagged);
    WriteBytes(dir / "different.mp3", different);
    const std::vector<FoundFile> found = {Found(dir / "first.mp3"), Found(dir / "second.mp3"),
                                          Found(dir / "different.mp3"), Found(dir / "untagged.mp3")};
    EXPECT_EQ(Rows(found), (std::vector<std::string>{}));
    EXPECT_EQ(Rows(found, true),
              (std::vector<std::string>{"first.mp3 = untagged.mp3", "second.mp3 = untagged.mp3",
                                        "untagged.mp3 = second.mp3"}));
}

TEST(DuplicateProgress, HalvesToEven)
{
    EXPECT_EQ(DuplicateProgress(1, 200), 0); // 0.5
    EXPECT_EQ(DuplicateProgress(3, 200), 2); // 1.5
    EXPECT_EQ(DuplicateProgress(1, 3), 33);
    EXPECT_EQ(DuplicateProgress(2, 3), 67);
    EXPECT_EQ(DuplicateProgress(3, 3), 100);
}

TEST(Duplicates, FilesLongerThanTheHeadArePairedOnlyByTheirWholeContent)
{
    // The heads of files longer than one read only choose which files are read whole; the pairs
    // come from the whole content.
    TempDir dir;
    const size_t size = kChecksumOneRead + 100;
    const Bytes song = PseudoRandomBytes(size, 7);
    Bytes tailDiffers = song;
    tailDiffers[size - 1] ^= 0x01; // same size and head, another last byte
    Bytes headDiffers = song;
    headDiffers[0] ^= 0x01;
    WriteBytes(dir / "a.mp3", song);
    WriteBytes(dir / "b.mp3", tailDiffers);
    WriteBytes(dir / "c.mp3", headDiffers);
    WriteBytes(dir / "d.mp3", song);
    WriteBytes(dir / "e.mp3", PseudoRandomBytes(size, 8));
    std::vector<FoundFile> found;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"})
        found.push_back(Found(dir / name));
    EXPECT_EQ(Rows(found), (std::vector<std::string>{"a.mp3 = d.mp3", "d.mp3 = a.mp3"}));

    // Every candidate is told once, in order, whichever pass decided it; the whole checksum is the
    // one kept for a file read whole.
    std::vector<DuplicateCandidate> candidates = SelectSizeCandidates(found);
    std::vector<size_t> told;
    ChecksumCandidates(candidates, {}, [&](size_t k, const FileChecksum& r) {
        EXPECT_FALSE(r.error) << k;
        told.push_back(k);
    });
    EXPECT_EQ(told, (std::vector<size_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(candidates[0].hasChecksum);
    EXPECT_EQ(candidates[0].crc, WholeCrc(song));
    EXPECT_EQ(candidates[0].length, static_cast<int64_t>(size));
    EXPECT_FALSE(candidates[2].hasChecksum); // its head is its own: never read whole

    // A file that grows after the walk is out, with its reason, whichever pass sees it.
    WriteBytes(dir / "d.mp3", PseudoRandomBytes(size + 1, 7));
    std::vector<std::string> unreadable;
    EXPECT_TRUE(Rows(found, false, &unreadable).empty());
    EXPECT_EQ(unreadable, std::vector<std::string>{"d.mp3"});
}
