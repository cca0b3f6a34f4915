#!/usr/bin/env bash
# Updating a disk in a catalog, side by side with what it must not be slower than:
# 1. `korvan2-cli catalog update --dry-run` of an unchanged disk beside `catalog add` of the same
#    folder (both read every file whole once);
# 2. `catalog add` of a folder the catalog does not hold (recognition looks names and sizes up and
#    reads nothing) beside the same add with --force (no recognition);
# 3. the report of a disk of 100 000 records (`catalog update --dry-run --all` against an empty
#    folder: every record is reported removed) beside `catalog show` of the same catalog.
# One warm-up round, then alternating runs; medians; the ratios last.
# The tree is made as bench/info.sh makes its own (bench/info-make-tree.py, lame, deterministic),
# kept apart because it is larger; the large catalog is bench/catalog-gen.py's with every record
# given one label.
#
# Environment: KORVAN_BENCH_BUILD (build folder, default build-bench), KORVAN_BENCH_DATA (default
# /tmp/korvan-bench), KORVAN_INFO_FILES (default 5000), KORVAN_BENCH_RECORDS (default 100000),
# KORVAN_BENCH_RUNS (default 5), KORVAN_UPDATE_PAIRS (default "update recognise report"; "report"
# alone times the report beside show without making the tree or needing lame).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${KORVAN_BENCH_BUILD:-$root/build-bench}
data=${KORVAN_BENCH_DATA:-/tmp/korvan-bench}
count=${KORVAN_INFO_FILES:-5000}
records=${KORVAN_BENCH_RECORDS:-100000}
runs=${KORVAN_BENCH_RUNS:-5}
pairs=${KORVAN_UPDATE_PAIRS:-update recognise report}
wants() { [[ " $pairs " == *" $1 "* ]]; }
needs_tree=false
if wants update || wants recognise; then needs_tree=true; fi

# --- tools -------------------------------------------------------------------------------------
if $needs_tree && ! command -v lame > /dev/null; then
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
if ! cmake --build "$build" --target korvan2-cli > "$build/catalog-update-build.log" 2>&1; then
    cat "$build/catalog-update-build.log" >&2
    exit 1
fi
cli=$build/korvan2-cli

# --- the tree and the large catalog --------------------------------------------------------------
tree=$data/update-tree
files=0 bytes=0
if $needs_tree; then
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
fi
generated=$data/catalog-$records.kvk
[ -f "$generated" ] || python3 "$root/bench/catalog-gen.py" "$generated" "$records"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The disk catalogued once; the update must find it unchanged, or its speed would mean nothing.
if $needs_tree; then
    "$cli" catalog add "$work/disk.kvk" "$tree" --label DISK > /dev/null
    "$cli" catalog update "$work/disk.kvk" DISK "$tree" --dry-run --json > "$work/check.json"
    if ! grep -q "\"kept\":$files," "$work/check.json"; then
        echo "korvan2-cli catalog update did not find the $files files unchanged" >&2
        exit 1
    fi
fi
# A catalog that does not hold the tree: the large one. And the large one as a single disk.
LC_ALL=C awk 'BEGIN { FS = OFS = ";" } NR > 1 { $2 = "BIG" } { print }' "$generated" > "$work/big.kvk"
mkdir "$work/empty"

# --- timing --------------------------------------------------------------------------------------
labels=()
wants update && labels+=(update add)
wants recognise && labels+=(recognise force)
wants report && labels+=(report show)
run_tool() {
    rm -f "$work/run.kvk"
    case $1 in
    update) "$cli" catalog update "$work/disk.kvk" DISK "$tree" --dry-run ;;
    add) "$cli" catalog add "$work/run.kvk" "$tree" --label bench ;;
    recognise | force)
        cp "$generated" "$work/run.kvk"
        if [ "$1" = force ]; then
            "$cli" catalog add "$work/run.kvk" "$tree" --label bench --force
        else
            "$cli" catalog add "$work/run.kvk" "$tree" --label bench
        fi
        ;;
    report) "$cli" catalog update "$work/big.kvk" BIG "$work/empty" --dry-run --all ;;
    show) "$cli" catalog show "$work/big.kvk" ;;
    esac
}
results=$work/results
mkdir "$results"
source "$root/bench/timing.sh"
time_tools

echo "catalog update, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs after a warm-up, medians"
if $needs_tree; then
    echo "Tree: $files files, $((bytes / 1048576)) MB ($(cat "$tree.summary" 2> /dev/null || echo "$tree")); catalog: $records records"
else
    echo "Catalog: $records records"
fi
row() { # name label
    awk -v n="$1" -v w="${wall[$2]}" -v c="${cpu[$2]}" \
        'BEGIN { printf "  %-58s %7.3f s wall %7.3f s cpu\n", n, w, c }'
}
if wants update; then
    row "catalog update --dry-run (unchanged disk)" update
    row "catalog add (the same folder, new catalog)" add
fi
if wants recognise; then
    row "catalog add into $records records (recognition, no match)" recognise
    row "catalog add --force into $records records" force
fi
if wants report; then
    row "catalog update --dry-run --all ($records records removed)" report
    row "catalog show ($records records)" show
fi
ratio() { # name a b
    awk -v n="$1" -v wa="${wall[$2]}" -v wb="${wall[$3]}" -v ca="${cpu[$2]}" -v cb="${cpu[$3]}" \
        'BEGIN { printf "  %-30s %6.3f wall  %6.3f cpu\n", n, wa / wb, ca / cb }'
}
echo "Ratios (the goals: update / add at most 1, report / show at most 2, recognition near 1):"
if wants update; then ratio "update / add" update add; fi
if wants recognise; then ratio "recognition / --force" recognise force; fi
if wants report; then ratio "report / show" report show; fi
