#!/usr/bin/env bash
# The search page of the window against the CLI over the same tree, one process per run:
#   bench/search_window search DIR   (the page shown offscreen, "Obsahují: Title", Start to the end)
#   bench/search_window list DIR     (the page's "&Informace" listing with subfolders)
#   korvan2-cli search DIR --has title     korvan2-cli list --recursive DIR
# One warm-up round, then alternating rounds; medians; the ratios window/CLI last. The tree is made
# by bench/rename-make-tree.py (small MP3 files with ID3v1 tags, one folder) and reused.
#
# Environment: KORVAN_BENCH_BUILD (build folder with the desktop program, default
# build-bench-window), KORVAN_BENCH_DATA (default /tmp/korvan-bench), KORVAN_SEARCH_FILES (default
# 5000), KORVAN_BENCH_RUNS (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${KORVAN_BENCH_BUILD:-$root/build-bench-window}
data=${KORVAN_BENCH_DATA:-/tmp/korvan-bench}
count=${KORVAN_SEARCH_FILES:-5000}
runs=${KORVAN_BENCH_RUNS:-5}

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_BENCH=ON \
        -DKORVAN_BUILD_GUI=ON -DKORVAN_BUILD_TESTS=OFF > /dev/null
fi
if ! cmake --build "$build" --target korvan2-cli search_window > "$build/search-window-build.log" 2>&1; then
    cat "$build/search-window-build.log" >&2
    exit 1
fi
cli=$build/korvan2-cli
window=$build/bench/search_window

tree=$data/search-window-tree
stamp="$(sha256sum bench/rename-make-tree.py | cut -c1-16) $count"
if [ "$(cat "$tree.stamp" 2> /dev/null)" != "$stamp" ]; then
    echo "Making the tree ($count files) in $tree ..."
    rm -rf "$tree" "$tree.stamp"
    python3 bench/rename-make-tree.py "$tree" "$count" > /dev/null
    echo "$stamp" > "$tree.stamp"
fi
cd "$tree"

# Both sides must list the same rows, or their times would mean nothing.
read -r _ window_listed _ < <("$window" list . 2> /dev/null)
read -r _ window_found _ < <("$window" search . 2> /dev/null)
cli_listed=$("$cli" list --recursive . | wc -l)
cli_found=$("$cli" search . --has title | wc -l)
if [ "$window_listed" -ne "$cli_listed" ] || [ "$window_found" -ne "$cli_found" ]; then
    echo "rows differ: window list $window_listed search $window_found," \
        "CLI list $cli_listed search $cli_found" >&2
    exit 1
fi

labels=(window-search cli-search window-list cli-list)
run_tool() {
    case $1 in
    window-search) "$window" search . ;;
    window-list) "$window" list . ;;
    cli-search) "$cli" search . --has title ;;
    cli-list) "$cli" list --recursive . ;;
    esac
}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
source "$root/bench/timing.sh"
time_tools

echo "Search page against the CLI, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs after a warm-up, medians"
echo "Tree: $count files in one folder ($cli_found with a title)"
for label in "${labels[@]}"; do
    awk -v n="$label" -v w="${wall[$label]}" -v c="${cpu[$label]}" -v f="$count" \
        'BEGIN { printf "  %-14s %8.3f s wall %8.3f s cpu %7.0f us/file\n", n, w, c, w / f * 1e6 }'
done
# The walk alone, as the page times it from the click to the buttons coming back: a window
# process also starts Qt (about 0.2 s here), which a user starting a search does not wait for.
declare -A walk
for pair in search list; do
    for ((r = 0; r < runs; ++r)); do "$window" "$pair" . 2> /dev/null | awk '{ print $3 }'; done > "$results/walk-$pair"
    walk[$pair]=$(sort -n "$results/walk-$pair" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    awk -v n="window-$pair walk" -v w="${walk[$pair]}" -v f="$count" \
        'BEGIN { printf "  %-20s %8.3f s wall %26.0f us/file\n", n, w, w / f * 1e6 }'
done
echo "Ratios window/CLI (target <= 2; walk: the page's walk against the CLI's whole run):"
for pair in search list; do
    awk -v n="$pair" -v wa="${wall[window-$pair]}" -v wb="${wall[cli-$pair]}" \
        -v ca="${cpu[window-$pair]}" -v cb="${cpu[cli-$pair]}" -v k="${walk[$pair]}" \
        'BEGIN { printf "  %-7s process %6.3f wall %6.3f cpu   walk %6.3f wall\n", n, wa / wb, ca / cb, k / wb }'
done
