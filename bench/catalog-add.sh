#!/usr/bin/env bash
# Adding a disk to a catalog: `korvan2-cli catalog add` over a tree of real MP3 files, with
# checksums (every file read whole) and without (headers and tags only), beside the read ceiling
# `find -print0 | xargs -0 cat > /dev/null` of the same tree. Every run writes a new catalog.
# One warm-up round, then alternating runs; medians; files/s and MB/s; the ratios last.
# The tree is the one bench/info.sh uses (bench/info-make-tree.py, lame, deterministic).
#
# Environment: KORVAN_BENCH_BUILD (build folder, default build-bench), KORVAN_BENCH_DATA (default
# /tmp/korvan-bench), KORVAN_INFO_FILES (default 3000), KORVAN_BENCH_RUNS (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${KORVAN_BENCH_BUILD:-$root/build-bench}
data=${KORVAN_BENCH_DATA:-/tmp/korvan-bench}
count=${KORVAN_INFO_FILES:-3000}
runs=${KORVAN_BENCH_RUNS:-5}

# --- tools -------------------------------------------------------------------------------------
if ! command -v lame > /dev/null; then
    as_root=()
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    echo "Installing: lame"
    "${as_root[@]}" apt-get update -q > /dev/null
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends lame > /dev/null
fi

# --- our program, optimised ----------------------------------------------------------------------
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_BENCH=ON \
        -DKORVAN_BUILD_GUI=OFF -DKORVAN_BUILD_TESTS=OFF > /dev/null
fi
if ! cmake --build "$build" --target korvan2-cli > "$build/catalog-add-build.log" 2>&1; then
    cat "$build/catalog-add-build.log" >&2
    exit 1
fi
cli=$build/korvan2-cli

# --- the tree (shared with bench/info.sh) --------------------------------------------------------
tree=$data/info-tree
stamp="$(sha256sum bench/info-make-tree.py | cut -c1-16) $count $(lame --version | head -n 1)"
if [ "$(cat "$tree.stamp" 2> /dev/null)" != "$stamp" ]; then
    echo "Making the tree ($count files) in $tree ..."
    mkdir -p "$data"
    rm -f "$tree.stamp"
    python3 bench/info-make-tree.py "$tree" "$count" > "$tree.summary"
    echo "$stamp" > "$tree.stamp"
fi
files=$(find "$tree" -name '*.mp3' | wc -l)
bytes=$(find "$tree" -name '*.mp3' -printf '%s\n' | awk '{ s += $1 } END { print s }')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Ours must catalogue every file, or its speed would mean nothing.
"$cli" catalog add "$work/check.kvk" "$tree" --label check --json > "$work/check.json"
if ! grep -q "\"written\":$files" "$work/check.json"; then
    echo "korvan2-cli catalogued $(cat "$work/check.json") of $files files" >&2
    exit 1
fi

# --- timing --------------------------------------------------------------------------------------
labels=(ceiling crc nocrc)
run_tool() {
    rm -f "$work/run.kvk"
    case $1 in
    ceiling) find "$tree" -name '*.mp3' -print0 | xargs -0 cat > /dev/null ;;
    crc) "$cli" catalog add "$work/run.kvk" "$tree" --label bench ;;
    nocrc) "$cli" catalog add "$work/run.kvk" "$tree" --label bench --no-crc ;;
    esac
}
results=$work/results
mkdir "$results"
source "$root/bench/timing.sh"
time_tools

echo "catalog add, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs after a warm-up, medians"
echo "Tree: $files files, $((bytes / 1048576)) MB ($(cat "$tree.summary" 2> /dev/null || echo "$tree"))"
row() { # name label
    awk -v n="$1" -v w="${wall[$2]}" -v c="${cpu[$2]}" -v f="$files" -v b="$bytes" \
        'BEGIN { printf "  %-44s %7.3f s wall %7.3f s cpu %8.0f files/s %8.1f MB/s\n", n, w, c, f / w, b / w / 1048576 }'
}
row "find | xargs cat > /dev/null (read ceiling)" ceiling
row "korvan2-cli catalog add (checksums)" crc
row "korvan2-cli catalog add --no-crc" nocrc
ratio() { # name a b
    awk -v n="$1" -v wa="${wall[$2]}" -v wb="${wall[$3]}" -v ca="${cpu[$2]}" -v cb="${cpu[$3]}" \
        'BEGIN { printf "  %-26s %6.3f wall  %6.3f cpu\n", n, wa / wb, ca / cb }'
}
echo "Ratios:"
ratio "checksums / ceiling" crc ceiling
ratio "no checksums / ceiling" nocrc ceiling
ratio "checksums / no checksums" crc nocrc
