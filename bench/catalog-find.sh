#!/usr/bin/env bash
# Finding in, summarising and exporting a 100 000-record catalog: `korvan2-cli catalog find` beside
# `grep -c -i` of the same keyword, `korvan2-cli catalog stats` beside `wc -l`, and
# `korvan2-cli catalog export --csv` beside `cp` of the catalog, on the same file. Medians of the rounds
# after one warm-up (bench/timing.sh). The catalog is made by bench/catalog-gen.py and reused.
#
# Environment: KORVAN_BENCH_BUILD (build folder, default build-bench), KORVAN_BENCH_DATA (default
# /tmp/korvan-bench), KORVAN_CATALOG_RECORDS (default 100000), KORVAN_BENCH_RUNS (default 7),
# KORVAN_FIND_KEYWORD (default nohavica: letters, so that the case folding works), KORVAN_BENCH_CLI (a
# korvan2-cli already built, e.g. build/korvan2-cli; then nothing is built).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${KORVAN_BENCH_BUILD:-$root/build-bench}
data=${KORVAN_BENCH_DATA:-/tmp/korvan-bench}
records=${KORVAN_CATALOG_RECORDS:-100000}
runs=${KORVAN_BENCH_RUNS:-7}
keyword=${KORVAN_FIND_KEYWORD:-nohavica}

cli=${KORVAN_BENCH_CLI:-}
if [ -z "$cli" ]; then
cli=$build/korvan2-cli
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_BENCH=ON \
        -DKORVAN_BUILD_GUI=OFF -DKORVAN_BUILD_TESTS=OFF > /dev/null
fi
if ! cmake --build "$build" --target korvan2-cli > "$build/catalog-find-build.log" 2>&1; then
    cat "$build/catalog-find-build.log" >&2
    exit 1
fi
fi

mkdir -p "$data"
catalog=$data/catalog-$records.kvk
[ -f "$catalog" ] || python3 "$root/bench/catalog-gen.py" "$catalog" "$records"
out=$(mktemp -d)
results=$(mktemp -d)
trap 'rm -rf "$out" "$results"' EXIT

found=$("$cli" catalog find "$catalog" "$keyword" | wc -l)
grepped=$(grep -c -i "$keyword" "$catalog" || true)
echo "catalog: $catalog ($(stat -c %s "$catalog") bytes, $records records); keyword \"$keyword\":" \
    "catalog find $found records, grep -c -i $grepped lines"

labels=(find grep stats wc export cp)
run_tool() {
    case $1 in
    find) "$cli" catalog find "$catalog" "$keyword" ;;
    grep) grep -c -i "$keyword" "$catalog" ;;
    stats) "$cli" catalog stats "$catalog" ;;
    wc) wc -l "$catalog" ;;
    export) "$cli" catalog export "$catalog" --csv --force --output "$out/catalog.csv" ;;
    cp) cp "$catalog" "$out/copy.kvk" ;;
    esac
}
# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"
time_tools

ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }
for label in "${labels[@]}"; do
    printf '%-8s %8.1f ms wall %8.1f ms CPU\n' "$label" "$(python3 -c "print(${wall[$label]} * 1000)")" \
        "$(python3 -c "print(${cpu[$label]} * 1000)")"
done
echo "Ratios (wall, CPU):"
echo "  catalog find / grep -c -i     $(ratio "${wall[find]}" "${wall[grep]}")  $(ratio "${cpu[find]}" "${cpu[grep]}")   (target <= 3)"
echo "  catalog stats / wc -l         $(ratio "${wall[stats]}" "${wall[wc]}")  $(ratio "${cpu[stats]}" "${cpu[wc]}")   (target <= 3)"
echo "  catalog export --csv / cp     $(ratio "${wall[export]}" "${wall[cp]}")  $(ratio "${cpu[export]}" "${cpu[cp]}")"
