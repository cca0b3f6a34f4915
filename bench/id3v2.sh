#!/usr/bin/env bash
# What reading ID3v2 tags costs: `korvan2-cli info --json` and `korvan2-cli list` over a folder of
# files that all carry an ID3v2 tag in front (most also an ID3v1 tag at the end), this program
# against the same commands built from the commit before ID3v2 reading (KORVAN_BENCH_BASE, default
# the merge base with main), which read the same files without looking at their ID3v2 tags.
# Paired alternating runs after one warm-up; medians of wall and CPU time (user + system); the
# ratios last. The files are those of bench/info-make-tree.py (lame, deterministic), the first
# KORVAN_ID3V2_FILES of them with an ID3v2 tag, linked into a folder of their own.
#
# Environment: KORVAN_BENCH_BUILD (build folder, default build-bench), KORVAN_BENCH_DATA (default
# /tmp/korvan-bench), KORVAN_ID3V2_FILES (default 5000), KORVAN_BENCH_RUNS (default 5),
# KORVAN_BENCH_BASE (a commit; default: git merge-base HEAD main); KORVAN_BENCH_CLI and
# KORVAN_BENCH_BEFORE_CLI name two built programs to compare instead of building them (the same
# build type for both).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${KORVAN_BENCH_BUILD:-$root/build-bench}
data=${KORVAN_BENCH_DATA:-/tmp/korvan-bench}
count=${KORVAN_ID3V2_FILES:-5000}
runs=${KORVAN_BENCH_RUNS:-5}
base=$(git rev-parse "${KORVAN_BENCH_BASE:-$(git merge-base HEAD main)}")

# --- tools -------------------------------------------------------------------------------------
if ! command -v lame > /dev/null; then
    as_root=()
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    echo "Installing: lame"
    "${as_root[@]}" apt-get update -q > /dev/null
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends lame > /dev/null
fi

# --- both programs, optimised --------------------------------------------------------------------
build_cli() { # source folder, build folder
    if [ ! -f "$2/CMakeCache.txt" ]; then
        cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_GUI=OFF \
            -DKORVAN_BUILD_TESTS=OFF > /dev/null
    fi
    if ! cmake --build "$2" --target korvan2-cli > "$2/id3v2-build.log" 2>&1; then
        cat "$2/id3v2-build.log" >&2
        exit 1
    fi
}
cli=${KORVAN_BENCH_CLI:-}
if [ -z "$cli" ]; then
    build_cli "$root" "$build"
    cli=$build/korvan2-cli
fi
before=${KORVAN_BENCH_BEFORE_CLI:-}
if [ -z "$before" ]; then
    base_src=$data/base-$base
    if [ ! -d "$base_src" ]; then
        mkdir -p "$base_src.tmp"
        git archive "$base" | tar -x -C "$base_src.tmp"
        mv "$base_src.tmp" "$base_src"
    fi
    build_cli "$base_src" "$base_src/build-bench"
    before=$base_src/build-bench/korvan2-cli
fi

# --- the files -----------------------------------------------------------------------------------
# The info tree at a size that holds enough files with an ID3v2 tag (about nine in ten have one).
tree_count=$((count * 12 / 10 + 100))
tree=$data/id3v2-source-tree
stamp="$(sha256sum bench/info-make-tree.py | cut -c1-16) $tree_count $(lame --version | head -n 1)"
if [ "$(cat "$tree.stamp" 2> /dev/null)" != "$stamp" ]; then
    echo "Making the tree ($tree_count files) in $tree ..."
    mkdir -p "$data"
    rm -rf "$tree" "$tree.stamp" "$data/id3v2-tree"
    python3 bench/info-make-tree.py "$tree" "$tree_count" > "$tree.summary"
    echo "$stamp" > "$tree.stamp"
fi
folder=$data/id3v2-tree
if [ "$(find "$folder" -name '*.mp3' 2> /dev/null | wc -l)" != "$count" ]; then
    rm -rf "$folder"
    mkdir -p "$folder"
    n=0
    while IFS= read -r -d '' f; do
        [ "$(head -c 3 "$f")" = ID3 ] || continue
        n=$((n + 1))
        ln "$f" "$folder/$(printf '%05d' "$n").mp3"
        [ "$n" -ge "$count" ] && break
    done < <(find "$tree" -name '*.mp3' -print0 | LC_ALL=C sort -z)
fi
files=$(find "$folder" -name '*.mp3' | wc -l)
v1=0
for f in "$folder"/*.mp3; do [ "$(tail -c 128 "$f" | head -c 3 | tr -d '\0')" = TAG ] && v1=$((v1 + 1)); done

# Ours must show an ID3v2 tag for every file, or its speed would mean nothing.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" info --json -r "$folder" > "$work/check.json"
shown=$(grep -c '"id3v2":{' "$work/check.json" || true)
if [ "$shown" != "$files" ]; then
    echo "korvan2-cli showed an ID3v2 tag for $shown of $files files" >&2
    exit 1
fi

# --- timing --------------------------------------------------------------------------------------
labels=(info info_before list list_before)
run_tool() {
    case $1 in
    info) "$cli" info --json -r "$folder" ;;
    info_before) "$before" info --json -r "$folder" ;;
    list) "$cli" list "$folder" ;;
    list_before) "$before" list "$folder" ;;
    esac
}
results=$work/results
mkdir "$results"
source "$root/bench/timing.sh"
time_tools

echo "ID3v2 reading, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs after a warm-up, medians"
echo "Files: $files, every one with an ID3v2 tag, $v1 also with an ID3v1 tag ($(cat "$tree.summary"))"
echo "Programs: $cli against $before (before: $base)"
row() { # name label
    awk -v n="$1" -v w="${wall[$2]}" -v c="${cpu[$2]}" -v f="$files" \
        'BEGIN { printf "  %-44s %7.3f s wall %7.3f s cpu %8.0f files/s\n", n, w, c, f / w }'
}
row "info --json (with ID3v2)" info
row "info --json (before, no ID3v2 reading)" info_before
row "list (with ID3v2 marks)" list
row "list (before)" list_before
ratio() { # name a b
    awk -v n="$1" -v wa="${wall[$2]}" -v wb="${wall[$3]}" -v ca="${cpu[$2]}" -v cb="${cpu[$3]}" \
        'BEGIN { printf "  %-26s %6.3f wall  %6.3f cpu\n", n, wa / wb, ca / cb }'
}
echo "Ratios (aims: info within 1.5, list within 2):"
ratio "info with / without" info info_before
ratio "list with / without" list list_before
