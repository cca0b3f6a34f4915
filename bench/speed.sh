#!/usr/bin/env bash
# Every speed target in one run (bench/speed.py prints the table): makes the data once (the
# 5,000-file tree of bench/dupes-make-tree.py, trees of 10,000 and 100,000 hard links for the memory
# row, large files, catalogs of 100,000 and 1,000,000 records from bench/catalog-gen.py), installs the
# reference tools from Debian's packages when missing, and builds korvan2-cli optimised.
#
# Environment: KORVAN_BENCH_BUILD (build folder, default build-bench), KORVAN_BENCH_DATA (default
# /tmp/korvan-bench), KORVAN_BENCH_RUNS (pairs after the warm-up, default 5), KORVAN_LARGE_MB (size of
# the large files together, default 1600), KORVAN_CLI (a built korvan2-cli to time instead).
# With --data-only the data is made and nothing is built or timed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${KORVAN_BENCH_BUILD:-$root/build-bench}
data=${KORVAN_BENCH_DATA:-/tmp/korvan-bench}
large_mb=${KORVAN_LARGE_MB:-1600}

data_only=false
[ "${1:-}" = --data-only ] && data_only=true

# --- reference tools (Debian packages) -----------------------------------------------------------
missing=()
for tool in jdupes rhash; do command -v "$tool" > /dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
    as_root=()
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    echo "Installing: ${missing[*]}" >&2
    "${as_root[@]}" apt-get update -q > /dev/null
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" > /dev/null
fi

# --- our program, optimised ------------------------------------------------------------------------
cli=${KORVAN_CLI:-}
if [ -z "$cli" ] && ! $data_only; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_BENCH=ON \
            -DKORVAN_BUILD_GUI=OFF -DKORVAN_BUILD_TESTS=OFF > /dev/null
    fi
    if ! cmake --build "$build" --target korvan2-cli > "$build/speed-build.log" 2>&1; then
        cat "$build/speed-build.log" >&2
        exit 1
    fi
    cli=$build/korvan2-cli
fi

# --- data, made once and kept while its makers are unchanged ----------------------------------------
mkdir -p "$data"
tree=$data/dupes-tree
stamp="$(sha256sum bench/dupes-make-tree.py | cut -c1-16) 5000"
if [ "$(cat "$tree.stamp" 2> /dev/null)" != "$stamp" ]; then
    echo "Making the 5,000-file tree in $tree ..." >&2
    rm -rf "$tree" "$tree.stamp"
    python3 bench/dupes-make-tree.py "$tree" 5000 > "$tree.summary"
    echo "$stamp" > "$tree.stamp"
fi
# Trees of hard links to the tree's files, 100 to a folder: many files, no space.
for count in 10000 100000; do
    links=$data/links-$count
    if [ "$(cat "$links.stamp" 2> /dev/null)" != "$stamp" ]; then
        echo "Making $count links in $links ..." >&2
        rm -rf "$links" "$links.stamp"
        find "$tree" -name '*.mp3' | sort | awk -v n="$count" -v dir="$links" '
            { f[NR] = $0 } END { for (i = 0; i < n; ++i) printf "%s\t%s/%04d/%06d.mp3\n", f[i % NR + 1], dir, int(i / 100), i }' |
            python3 -c '
import os, sys
for line in sys.stdin:
    src, dst = line.rstrip("\n").split("\t")
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    os.link(src, dst)'
        echo "$stamp" > "$links.stamp"
    fi
done
large=$data/large-files
if [ "$(cat "$large.stamp" 2> /dev/null)" != "$large_mb" ]; then
    echo "Making ${large_mb} MB of large files in $large ..." >&2
    rm -rf "$large" "$large.stamp"
    mkdir -p "$large"
    for i in 1 2 3 4; do
        head -c "$((large_mb / 4))M" /dev/urandom > "$large/large-$i.bin"
    done
    echo "$large_mb" > "$large.stamp"
fi
for records in 100000 1000000; do
    catalog=$data/catalog-$records.kvk
    cstamp="$(sha256sum bench/catalog-gen.py | cut -c1-16)"
    if [ "$(cat "$catalog.stamp" 2> /dev/null)" != "$cstamp" ]; then
        echo "Making a catalog of $records records ..." >&2
        python3 bench/catalog-gen.py "$catalog" "$records"
        echo "$cstamp" > "$catalog.stamp"
    fi
done

$data_only || python3 bench/speed.py "$cli" "$data"
