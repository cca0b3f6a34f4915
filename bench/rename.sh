#!/usr/bin/env bash
# A rename-from-tags dry run over one folder of MP3 files with ID3v1 tags, one process per tool:
#   korvan2-cli rename --fields track,title --track tag --dry-run   against
#   kid3-cli -c "select all" -c "fromtag '%{track} %{title}' 1" -c ls -c "exit force" FOLDER (new
#   names computed from tag 1 and listed; "exit force" leaves without saving, as kid3-cli otherwise
#   renames on exit).
# Both read every tag, build every new name and rename nothing. Several alternating runs after one
# warm-up; medians; the ratio last. The folder is made once by bench/rename-make-tree.py.
#
# Environment: KORVAN_BENCH_BUILD (build folder holding korvan2-cli, default build),
# KORVAN_BENCH_DATA (default /tmp/korvan-bench), KORVAN_RENAME_FILES (default 5000),
# KORVAN_BENCH_RUNS (default 3), KORVAN_BENCH_SKIP_BUILD (set: use korvan2-cli as it is).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${KORVAN_BENCH_BUILD:-$root/build}
data=${KORVAN_BENCH_DATA:-/tmp/korvan-bench}
count=${KORVAN_RENAME_FILES:-5000}
runs=${KORVAN_BENCH_RUNS:-3}

if ! command -v kid3-cli > /dev/null; then
    as_root=()
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    echo "Installing: kid3-cli"
    "${as_root[@]}" apt-get update -q > /dev/null
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends kid3-cli > /dev/null
fi
if [ -z "${KORVAN_BENCH_SKIP_BUILD:-}" ] && ! cmake --build "$build" --target korvan2-cli > /dev/null; then
    echo "could not build korvan2-cli in $build" >&2
    exit 1
fi
cli=$build/korvan2-cli

tree=$data/rename-tree
stamp="$(sha256sum bench/rename-make-tree.py | cut -c1-16) $count"
if [ "$(cat "$tree.stamp" 2> /dev/null)" != "$stamp" ]; then
    echo "Making the folder ($count files) in $tree ..."
    rm -rf "$tree" "$tree.stamp"
    python3 bench/rename-make-tree.py "$tree" "$count" > "$tree.summary"
    echo "$stamp" > "$tree.stamp"
fi
cd "$tree"
mapfile -t files < <(find . -maxdepth 1 -name '*.mp3' | LC_ALL=C sort)
before=$(ls | sha256sum)

# Both must really compute the names: ours prints one row per file, kid3-cli marks each changed one.
rows=$("$cli" rename --fields track,title --track tag --dry-run "${files[@]}" 2> /dev/null | grep -c ' => ' || true)
if [ "$rows" -ne "${#files[@]}" ]; then
    echo "korvan2-cli planned $rows of ${#files[@]} names" >&2
    exit 1
fi
kid3_format="fromtag '%{track} %{title}' 1"
# kid3-cli is given the folder ("select all"): handed 5 000 file arguments it selects them one by
# one and takes minutes (49 s for 500 files against 3 s for the same folder).
kid3_run() { kid3-cli -c "timeout off" -c "select all" -c "$kid3_format" -c ls -c "exit force" "$tree"; }
changed=$(kid3_run | grep -c '^>\*' || true)
if [ "$changed" -ne "${#files[@]}" ]; then
    echo "kid3-cli planned $changed of ${#files[@]} names" >&2
    exit 1
fi

labels=(ours kid3)
run_tool() {
    case $1 in
    ours) "$cli" rename --fields track,title --track tag --dry-run "${files[@]}" ;;
    kid3) kid3_run ;;
    esac
}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
source "$root/bench/timing.sh"
time_tools

if [ "$(ls | sha256sum)" != "$before" ]; then
    echo "a dry run renamed files" >&2
    exit 1
fi
echo "Rename dry run, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs after a warm-up, medians"
echo "Folder: $(cat "$tree.summary")"
row() { # name label
    awk -v n="$1" -v w="${wall[$2]}" -v c="${cpu[$2]}" -v f="${#files[@]}" \
        'BEGIN { printf "  %-58s %8.3f s wall %8.3f s cpu %7.0f us/file\n", n, w, c, w / f * 1e6 }'
}
row "korvan2-cli rename --fields track,title --track tag --dry-run" ours
row "kid3-cli -c \"timeout off\" -c \"select all\" -c \"$kid3_format\" -c ls -c \"exit force\" FOLDER" kid3
awk -v wa="${wall[ours]}" -v wb="${wall[kid3]}" -v ca="${cpu[ours]}" -v cb="${cpu[kid3]}" \
    'BEGIN { printf "Ratio ours / kid3-cli: %.3f wall  %.3f cpu\n", wa / wb, ca / cb }'
