#!/usr/bin/env bash
# Loading a 100 000-record catalog: the core load (bench_catalog, Google Benchmark) and
# `korvan2-cli catalog show` against `wc -l` on the same file, side by side, best of several runs.
# The catalog is made by bench/catalog-gen.py (deterministic) and reused.
#
# Environment: KORVAN_BENCH_BUILD (build folder, default build-bench), KORVAN_BENCH_DATA (default
# /tmp/korvan-bench), KORVAN_CATALOG_RECORDS (default 100000), KORVAN_BENCH_RUNS (default 7).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${KORVAN_BENCH_BUILD:-$root/build-bench}
data=${KORVAN_BENCH_DATA:-/tmp/korvan-bench}
records=${KORVAN_CATALOG_RECORDS:-100000}
runs=${KORVAN_BENCH_RUNS:-7}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_BENCH=ON \
        -DKORVAN_BUILD_GUI=OFF -DKORVAN_BUILD_TESTS=OFF > /dev/null
fi
if ! cmake --build "$build" --target korvan2-cli bench_catalog > "$build/catalog-build.log" 2>&1; then
    cat "$build/catalog-build.log" >&2
    exit 1
fi

mkdir -p "$data"
catalog=$data/catalog-$records.kvk
[ -f "$catalog" ] || python3 "$root/bench/catalog-gen.py" "$catalog" "$records"
echo "catalog: $catalog ($(stat -c %s "$catalog") bytes, $records records)"

# Best wall-clock and best CPU (user + system) time of a command over the runs, in milliseconds,
# after one warm-up. On a shared machine the CPU time is the steadier of the two.
best_ms() {
    python3 - "$runs" "$@" << 'PY'
import os, subprocess, sys, time
runs, cmd = int(sys.argv[1]), sys.argv[2:]
subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
walls, cpus = [], []
for _ in range(runs):
    before, t = os.times(), time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
    walls.append(time.perf_counter() - t)
    after = os.times()
    cpus.append(after.children_user - before.children_user + after.children_system - before.children_system)
print(f"{min(walls) * 1000:.1f} {min(cpus) * 1000:.1f}")
PY
}

read -r wc_ms wc_cpu < <(best_ms wc -l "$catalog")
read -r show_ms show_cpu < <(best_ms "$build/korvan2-cli" catalog show "$catalog")
read -r json_ms json_cpu < <(best_ms "$build/korvan2-cli" catalog show --json "$catalog")
KORVAN_BENCH_CATALOG=$catalog "$build/bench/bench_catalog" --benchmark_repetitions="$runs" \
    --benchmark_format=json > "$data/catalog-bench.json" 2> /dev/null
read -r load_ms sort_ms table_mb < <(python3 - "$data/catalog-bench.json" << 'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
def best(name):
    return min(b["real_time"] for b in runs if b.get("run_name") == name and b.get("run_type") == "iteration")
mb = next(b["table_MB"] for b in runs if b.get("run_name") == "BM_LoadCatalog")
print(f"{best('BM_LoadCatalog'):.1f} {best('BM_SortByFolder'):.1f} {mb:.1f}")
PY
)
rss_kb=$( { /usr/bin/time -f "%M" "$build/korvan2-cli" catalog show "$catalog" > /dev/null; } 2>&1 )

ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }
printf '%-32s %9s ms wall %9s ms CPU\n' "wc -l" "$wc_ms" "$wc_cpu"
printf '%-32s %9s ms wall                  %sx wc -l wall; table %s MB\n' "core load (LoadCatalog)" \
    "$load_ms" "$(ratio "$load_ms" "$wc_ms")" "$table_mb"
printf '%-32s %9s ms wall %9s ms CPU   %sx wc -l wall; max RSS %s kB\n' "korvan2-cli catalog show" \
    "$show_ms" "$show_cpu" "$(ratio "$show_ms" "$wc_ms")" "$rss_kb"
printf '%-32s %9s ms wall %9s ms CPU   %sx wc -l wall\n' "korvan2-cli catalog show --json" \
    "$json_ms" "$json_cpu" "$(ratio "$json_ms" "$wc_ms")"
printf '%-32s %9s ms wall\n' "sort by folder (list column 1)" "$sort_ms"
