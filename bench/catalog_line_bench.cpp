// Catalog line recognition and splitting on text in memory, and building the table from a whole
// catalog's bytes without reading a file (bench_catalog times the load from disk).
#include "catalog/CatalogFormat.h"
#include "catalog/CatalogTable.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A record as the program writes it: a deep path, a quality text, a tag.
const std::string kLine =
    "E:\\Hudba\\Interpret 07\\Album 3 (1999)\\07 - P\xEDse\xF2 o \xE8"
    "ase.mp3;CD 12;4362746;"
    "128 kbps, 44100 Hz Joint Stereo MS;-1270083134;0:04:32;1429367722;P\xEDse\xF2 o \xE8"
    "ase;"
    "Album 3;Interpret 07;Rock;7;1999;ripped 2003";

std::string Catalog(int records)
{
    std::string text(korvan::kCatalogHeader);
    text += "\r\n";
    for (int i = 0; i < records; ++i) {
        text += kLine;
        text += "\r\n";
    }
    return text;
}

void BM_IsCatalogLine(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(korvan::IsCatalogLine(kLine));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLine.size()));
}

void BM_SplitCatalogLine(benchmark::State& state)
{
    for (auto _ : state) {
        korvan::CatalogFields fields = korvan::SplitCatalogLine(kLine);
        benchmark::DoNotOptimize(fields);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLine.size()));
}

void BM_CatalogTableAssign(benchmark::State& state)
{
    const std::string text = Catalog(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming(); // the copy Assign takes over is not part of reading
        std::string copy = text;
        korvan::CatalogTable table;
        state.ResumeTiming();
        if (!table.Assign(std::move(copy)))
            state.SkipWithError("not recognised as a catalog");
        benchmark::DoNotOptimize(table.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_IsCatalogLine);
BENCHMARK(BM_SplitCatalogLine);
BENCHMARK(BM_CatalogTableAssign)->Arg(100000)->Unit(benchmark::kMillisecond);
