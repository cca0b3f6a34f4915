// Loading a catalog file into the table, and the operations the catalog page runs on the loaded
// table. The catalog is the file named by KORVAN_BENCH_CATALOG (bench/catalog.sh makes one with
// bench/catalog-gen.py).

#include "catalog/CatalogLoader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace {

const char* CatalogFile()
{
    return std::getenv("KORVAN_BENCH_CATALOG");
}

void BM_LoadCatalog(benchmark::State& state)
{
    if (CatalogFile() == nullptr) {
        state.SkipWithError("KORVAN_BENCH_CATALOG is not set");
        return;
    }
    for (auto _ : state) {
        korvan::CatalogTable table;
        const korvan::CatalogLoadResult r = korvan::LoadCatalog(CatalogFile(), table);
        if (r.status != korvan::CatalogLoadStatus::Loaded) {
            state.SkipWithError("not a catalog");
            return;
        }
        benchmark::DoNotOptimize(table.Count());
        state.counters["records"] = static_cast<double>(table.Count());
        state.counters["table_MB"] = static_cast<double>(table.MemoryBytes()) / 1e6;
    }
}
BENCHMARK(BM_LoadCatalog)->Unit(benchmark::kMillisecond);

// The list's sort by "album (adresář)", the costliest column (two separators to find per row).
void BM_SortByFolder(benchmark::State& state)
{
    if (CatalogFile() == nullptr) {
        state.SkipWithError("KORVAN_BENCH_CATALOG is not set");
        return;
    }
    korvan::CatalogTable table;
    korvan::LoadCatalog(CatalogFile(), table);
    std::vector<std::size_t> rows(table.Count());
    std::vector<std::string_view> keys(table.Count());
    for (auto _ : state) {
        // As the list does it: the column's texts once, then the rows sorted by them.
        for (std::size_t i = 0; i < keys.size(); ++i)
            keys[i] = korvan::FolderNameOfPath(table.Field(i + 1, korvan::CatalogField::Path));
        std::iota(rows.begin(), rows.end(), std::size_t{0});
        std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
            return korvan::CompareCatalogText(keys[a], keys[b]) < 0;
        });
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_SortByFolder)->Unit(benchmark::kMillisecond);

} // namespace
