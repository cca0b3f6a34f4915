// Crc32Update over buffers already in memory: the checksum's own cost, without reading a file.
#include "compare/Checksum.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_Crc32Update(benchmark::State& state)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(state.range(0)));
    uint32_t x = 2463534242u;
    for (uint8_t& b : buffer) { // xorshift: bytes without a pattern the CRC could shortcut
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (auto _ : state) {
        crc = korvan::Crc32Update(crc, buffer.data(), buffer.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

// 128 bytes (an ID3v1 tag), a typical read block, and a large one.
BENCHMARK(BM_Crc32Update)->Arg(128)->Arg(64 * 1024)->Arg(1024 * 1024);
