#!/usr/bin/env bash
# The duplicate finder side by side: `korvan2-cli dupes --recursive` beside `jdupes -r` and
# `fdupes -r` on one tree of MP3 files of which about a quarter are copies (bench/dupes-make-tree.py),
# all from the page cache. First checks that the three find the same duplicate files; then one
# warm-up round and alternating runs; medians of wall and CPU time; the ratios last.
#
# Environment: KORVAN_BENCH_BUILD (build folder, default build-bench), KORVAN_BENCH_DATA (default
# /tmp/korvan-bench), KORVAN_DUPES_FILES (default 5000), KORVAN_BENCH_RUNS (default 5), KORVAN_CLI
# (a built korvan2-cli to time instead of building one).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${KORVAN_BENCH_BUILD:-$root/build-bench}
data=${KORVAN_BENCH_DATA:-/tmp/korvan-bench}
count=${KORVAN_DUPES_FILES:-5000}
runs=${KORVAN_BENCH_RUNS:-5}

# --- peers (Debian packages) ---------------------------------------------------------------------
missing=()
for tool in jdupes fdupes; do command -v "$tool" > /dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
    as_root=()
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -q > /dev/null
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" > /dev/null
fi

# --- our program, optimised (KORVAN_CLI names a built one instead) ---------------------------------
cli=${KORVAN_CLI:-}
if [ -z "$cli" ] && [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_BENCH=ON \
        -DKORVAN_BUILD_GUI=OFF -DKORVAN_BUILD_TESTS=OFF > /dev/null
fi
if [ -z "$cli" ]; then
    if ! cmake --build "$build" --target korvan2-cli > "$build/dupes-build.log" 2>&1; then
        cat "$build/dupes-build.log" >&2
        exit 1
    fi
    cli=$build/korvan2-cli
fi

# --- the tree ------------------------------------------------------------------------------------
tree=$data/dupes-tree
stamp="$(sha256sum bench/dupes-make-tree.py | cut -c1-16) $count"
if [ "$(cat "$tree.stamp" 2> /dev/null)" != "$stamp" ]; then
    echo "Making the tree ($count files) in $tree ..."
    mkdir -p "$data"
    rm -rf "$tree" "$tree.stamp"
    python3 bench/dupes-make-tree.py "$tree" "$count" > "$tree.summary"
    echo "$stamp" > "$tree.stamp"
fi
bytes=$(find "$tree" -name '*.mp3' -printf '%s\n' | awk '{ s += $1 } END { print s }')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- same answers first: the files that have a copy, as each tool sees them -----------------------
"$cli" dupes --recursive "$tree" | awk -F' = ' '{ print $1; print $2 }' | sort -u > "$work/ours"
jdupes -r -q "$tree" | grep -v '^$' | sort -u > "$work/jdupes"
fdupes -r -q "$tree" | grep -v '^$' | sort -u > "$work/fdupes"
for peer in jdupes fdupes; do
    if ! cmp -s "$work/ours" "$work/$peer"; then
        echo "korvan2-cli dupes and $peer disagree: $(wc -l < "$work/ours") and $(wc -l < "$work/$peer") files" >&2
        exit 1
    fi
done

# --- timing --------------------------------------------------------------------------------------
labels=(korvan jdupes fdupes)
run_tool() {
    case $1 in
    korvan) "$cli" dupes --recursive "$tree" ;;
    jdupes) jdupes -r -q "$tree" ;;
    fdupes) fdupes -r -q "$tree" ;;
    esac
}
results=$work/results
mkdir "$results"
source "$root/bench/timing.sh"
time_tools

echo "dupes, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs after a warm-up, medians"
echo "Tree: $(cat "$tree.summary"), $(wc -l < "$work/ours") files with a copy"
row() { # name label
    awk -v n="$1" -v w="${wall[$2]}" -v c="${cpu[$2]}" -v b="$bytes" \
        'BEGIN { printf "  %-34s %7.3f s wall %7.3f s cpu %8.1f MB/s\n", n, w, c, b / w / 1048576 }'
}
row "korvan2-cli dupes --recursive" korvan
row "jdupes -r -q" jdupes
row "fdupes -r -q" fdupes
ratio() { # name a b
    awk -v n="$1" -v wa="${wall[$2]}" -v wb="${wall[$3]}" -v ca="${cpu[$2]}" -v cb="${cpu[$3]}" \
        'BEGIN { printf "  %-20s %6.3f wall  %6.3f cpu\n", n, wa / wb, ca / cb }'
}
echo "Ratios (target: at most 0.5 of jdupes):"
ratio "ours / jdupes" korvan jdupes
ratio "ours / fdupes" korvan fdupes
