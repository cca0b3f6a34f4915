// How to confirm that candidates of equal CRC-32 are really equal: a strong hash (XXH3-128) taken
// in the same read as the CRC, or a byte comparison of the files of each group afterwards. Both
// work on the same tree of files in the page cache: 512 pairs of equal files of 64 to 384 KiB.
#include "compare/ChecksumEngine.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds 512 pairs of equal files in a temporary folder, with files 2k and 2k+1 holding the same
// random bytes. The generator's fixed seed makes every run write the same tree. Each pair's size
// is 64 KiB plus rng() % 320 KiB, so from 65536 up to 393215 bytes.
struct Tree {
    std::filesystem::path folder;
    std::vector<std::string> files; // pairs: 2k and 2k+1 are equal
    Tree()
    {
        folder = std::filesystem::temp_directory_path() / "korvan-dupes-confirm-bench";
        std::filesystem::create_directories(folder);
        std::mt19937 rng(17);
        for (int pair = 0; pair < 512; ++pair) {
            std::vector<char> bytes((64 << 10) + rng() % (320 << 10));
            for (char& b : bytes)
                b = static_cast<char>(rng());
            for (int copy = 0; copy < 2; ++copy) {
                files.push_back(
                    (folder / ("f" + std::to_string(pair) + "-" + std::to_string(copy))).string());
                std::ofstream(files.back(), std::ios::binary)
                    .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
        }
    }
    // The tree is a function-local static, so the folder is removed only at program exit, after
    // all three benchmarks have used it.
    ~Tree() { std::filesystem::remove_all(folder); }
};

// The tree is built on the first call, before any timed loop starts, and the three benchmarks
// share it, so writing the files is never timed.
const Tree& TheTree()
{
    static const Tree tree;
    return tree;
}

// Reads both files in step, one buffer-sized chunk at a time, and treats them as equal only if
// every pair of reads returns the same count and the same bytes. Reading stops at end of file (na
// is 0) or on an error. If either file fails to open, the loop never runs and the result is false.
bool SameBytes(const std::string& a, const std::string& b, std::vector<char>& x, std::vector<char>& y)
{
    const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    while (same) {
        const ssize_t na = ::read(fa, x.data(), x.size());
        const ssize_t nb = ::read(fb, y.data(), y.size());
        same = na == nb && na >= 0 &&
               std::memcmp(x.data(), y.data(), static_cast<size_t>(std::max<ssize_t>(na, 0))) == 0;
        if (na <= 0)
            break;
    }
    ::close(fa);
    ::close(fb);
    return same;
}

// With strong set, the engine also computes its strong hash during the CRC read. With compareBytes
// set, every pair is then read again and compared byte by byte. Only the lengths reported by the
// checksum pass go into bytes, so the comparison's reads add time but no bytes. The total sums
// over all iterations.
void Checksums(benchmark::State& state, bool strong, bool compareBytes)
{
    const Tree& tree = TheTree();
    korvan::ChecksumOptions options;
    options.strongHash = strong;
    // Each buffer is 1 MiB, larger than the biggest file, so a file is normally compared in a
    // single read.
    std::vector<char> x(1 << 20), y(1 << 20);
    int64_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint32_t> crcs(tree.files.size());
        korvan::ChecksumFiles(tree.files, options, [&](std::size_t i, const korvan::FileChecksum& r) {
            crcs[i] = r.crc;
            bytes += r.length;
            return true;
        });
        if (compareBytes) {
            // Only the neighbouring pairs known to be equal are compared, which is the work a
            // confirmation step would do for each group. The result is discarded.
            for (std::size_t i = 0; i + 1 < tree.files.size(); i += 2)
                benchmark::DoNotOptimize(SameBytes(tree.files[i], tree.files[i + 1], x, y));
        }
        benchmark::DoNotOptimize(crcs.data());
    }
    state.SetBytesProcessed(bytes);
}

void BM_CrcOnly(benchmark::State& state)
{
    Checksums(state, false, false);
}
void BM_CrcAndXxh3(benchmark::State& state)
{
    Checksums(state, true, false);
}
void BM_CrcThenByteComparison(benchmark::State& state)
{
    Checksums(state, false, true);
}

} // namespace

// Wall time is measured because the work is file reading, which CPU time alone would not show.
BENCHMARK(BM_CrcOnly)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrcAndXxh3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrcThenByteComparison)->UseRealTime()->Unit(benchmark::kMillisecond);
