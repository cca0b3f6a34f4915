#!/usr/bin/env bash
# What the journal costs a large write run, side by side in one process each:
#   korvan2-cli tag set --title X FILES...                 (the journal on, as by default)
#   korvan2-cli tag set --title X --no-journal FILES...
# over one folder of 5,000 small MP3 files with ID3v1 tags (bench/rename-make-tree.py). Every run
# rewrites every tag in place; the journal records each file before and after, flushed in groups.
# The journal folder lies beside the files, on the same file system, so its flushes cost what they
# would cost there. Paired alternating runs after one warm-up; medians; the ratio last (target: at
# most 1.3).
#
# Environment: KORVAN_BENCH_BUILD (build folder holding korvan2-cli, default build),
# KORVAN_BENCH_DATA (default /tmp/korvan-bench), KORVAN_JOURNAL_FILES (default 5000),
# KORVAN_BENCH_RUNS (default 5), KORVAN_BENCH_SKIP_BUILD (set: use korvan2-cli as it is).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${KORVAN_BENCH_BUILD:-$root/build}
data=${KORVAN_BENCH_DATA:-/tmp/korvan-bench}
count=${KORVAN_JOURNAL_FILES:-5000}
runs=${KORVAN_BENCH_RUNS:-5}

if [ -z "${KORVAN_BENCH_SKIP_BUILD:-}" ] && ! cmake --build "$build" --target korvan2-cli > /dev/null; then
    echo "could not build korvan2-cli in $build" >&2
    exit 1
fi
cli=$build/korvan2-cli

mkdir -p "$data"
tree=$data/journal-tree
stamp="$(sha256sum bench/rename-make-tree.py | cut -c1-16) $count"
if [ "$(cat "$tree.stamp" 2> /dev/null)" != "$stamp" ]; then
    echo "Making the folder ($count files) in $tree ..."
    rm -rf "$tree" "$tree.stamp"
    python3 bench/rename-make-tree.py "$tree" "$count" > "$tree.summary"
    echo "$stamp" > "$tree.stamp"
fi
journal=$data/journal-batches
rm -rf "$journal"
export KORVAN2_JOURNAL_DIR=$journal
cd "$tree"
mapfile -t files < <(find . -maxdepth 1 -name '*.mp3' | LC_ALL=C sort)

# Both must really write: the journal run leaves one batch recording every file before and after.
"$cli" tag set --title X "${files[@]}" > /dev/null
batch=$(ls "$journal"/*.jsonl | tail -n 1)
afters=$(grep -c '"type":"after"' "$batch" || true)
if [ "$afters" -ne "${#files[@]}" ]; then
    echo "the journal recorded $afters of ${#files[@]} files" >&2
    exit 1
fi
batch_bytes=$(stat -c %s "$batch")
rm -rf "$journal"

labels=(with without)
run_tool() {
    case $1 in
    with) "$cli" tag set --title X "${files[@]}" ;;
    without) "$cli" tag set --title X --no-journal "${files[@]}" ;;
    esac
}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
source "$root/bench/timing.sh"
time_tools

echo "Journal cost, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs after a warm-up, medians"
echo "Folder: $(cat "$tree.summary"); file system: $(stat -f -c %T "$tree")"
echo "One batch of ${#files[@]} tag edits: $batch_bytes bytes"
row() { # name label
    awk -v n="$1" -v w="${wall[$2]}" -v c="${cpu[$2]}" -v f="${#files[@]}" \
        'BEGIN { printf "  %-48s %8.3f s wall %8.3f s cpu %7.0f us/file\n", n, w, c, w / f * 1e6 }'
}
row "korvan2-cli tag set --title X" with
row "korvan2-cli tag set --title X --no-journal" without
awk -v wa="${wall[with]}" -v wb="${wall[without]}" -v ca="${cpu[with]}" -v cb="${cpu[without]}" \
    'BEGIN { printf "Ratio with / without journal: %.3f wall  %.3f cpu (target: at most 1.3)\n", wa / wb, ca / cb }'
rm -rf "$journal"
