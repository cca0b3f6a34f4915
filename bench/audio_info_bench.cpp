// TAudioInfo::LoadFromStream on files held in memory: what one file costs once the bytes are read,
// for the layouts a collection holds (plain, ID3v2 in front, Xing, and a file that is not audio, the
// slowest case: the whole scan window is searched).
#include "formats/AudioInfo.h"
#include "shell/Stream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Fixture(const std::string& name)
{
    std::ifstream in(std::string(KORVAN_TEST_DATA) + "/" + name, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void LoadFromStream(benchmark::State& state, std::vector<uint8_t> bytes, bool audio = true)
{
    korvan::MemoryStream stream(std::move(bytes));
    korvan::TAudioInfo info;
    for (auto _ : state) {
        stream.Seek(0);
        info.LoadFromStream(stream, stream.Size());
        benchmark::DoNotOptimize(info.DurationMs);
    }
    if (info.Header.Valid != audio)
        state.SkipWithError("the file did not load as expected");
}

void BM_LoadFromStream_Plain(benchmark::State& state)
{
    LoadFromStream(state, Fixture("tag-v11-id3tool.mp3"));
}
void BM_LoadFromStream_Id3v2Front(benchmark::State& state)
{
    LoadFromStream(state, Fixture("id3v2-10k-then-audio.mp3"));
}
void BM_LoadFromStream_Xing(benchmark::State& state)
{
    LoadFromStream(state, Fixture("vbr-xing-mpeg1-44k.mp3"));
}
void BM_LoadFromStream_NotAudio(benchmark::State& state)
{
    std::vector<uint8_t> text(64 * 1024);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<uint8_t>('a' + i % 26);
    LoadFromStream(state, std::move(text), false);
}

} // namespace

BENCHMARK(BM_LoadFromStream_Plain);
BENCHMARK(BM_LoadFromStream_Id3v2Front);
BENCHMARK(BM_LoadFromStream_Xing);
BENCHMARK(BM_LoadFromStream_NotAudio);
