#!/usr/bin/env bash
# The directory listing and the search over a tree of real MP3 files, one process (or pipeline) per
# tool over the whole tree:
#   korvan2-cli list --recursive --json DIR      (every file: header, tag, one JSON line)
#   korvan2-cli search DIR --has title           (the same reading, then the tag test)
#   korvan2-cli info --json FILES...             (the same reading, the full record of each file)
# against the peer  find DIR -name '*.mp3' | xargs mp3info -p FORMAT  (the tag fields and quality).
# One warm-up round, then alternating rounds; medians; the ratios last. The tree is made by
# bench/info-make-tree.py (lame, deterministic) and reused.
#
# Environment: KORVAN_BENCH_BUILD (build folder, default build-bench), KORVAN_BENCH_DATA (default
# /tmp/korvan-bench), KORVAN_SEARCH_FILES (default 5000), KORVAN_BENCH_RUNS (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${KORVAN_BENCH_BUILD:-$root/build-bench}
data=${KORVAN_BENCH_DATA:-/tmp/korvan-bench}
count=${KORVAN_SEARCH_FILES:-5000}
runs=${KORVAN_BENCH_RUNS:-5}

# --- tools -------------------------------------------------------------------------------------
missing=()
for pair in lame:lame mp3info:mp3info python3:python3; do
    command -v "${pair%%:*}" > /dev/null || missing+=("${pair#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
    as_root=()
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -q > /dev/null
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}" > /dev/null
fi

# --- our program, optimised ----------------------------------------------------------------------
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_BENCH=ON \
        -DKORVAN_BUILD_GUI=OFF -DKORVAN_BUILD_TESTS=OFF > /dev/null
fi
if ! cmake --build "$build" --target korvan2-cli > "$build/search-build.log" 2>&1; then
    cat "$build/search-build.log" >&2
    exit 1
fi
cli=$build/korvan2-cli

# --- the tree ------------------------------------------------------------------------------------
tree=$data/search-tree
stamp="$(sha256sum bench/info-make-tree.py | cut -c1-16) $count $(lame --version | head -n 1)"
if [ "$(cat "$tree.stamp" 2> /dev/null)" != "$stamp" ]; then
    echo "Making the tree ($count files) in $tree ..."
    mkdir -p "$data"
    rm -rf "$tree" "$tree.stamp"
    python3 bench/info-make-tree.py "$tree" "$count" > "$tree.summary"
    echo "$stamp" > "$tree.stamp"
fi
cd "$tree"
mapfile -t files < <(find . -name '*.mp3' | LC_ALL=C sort)

# Ours must list every file and read it as audio, or its speed would mean nothing.
listed=$("$cli" list --recursive --json . | grep -vc '"quality":"nezn' || true)
if [ "$listed" -ne "${#files[@]}" ]; then
    echo "korvan2-cli listed $listed of ${#files[@]} files with MPEG audio" >&2
    exit 1
fi
titled=$("$cli" search . --has title | wc -l)

# --- timing --------------------------------------------------------------------------------------
# The peer prints what a row holds: name, the tag fields, and the quality.
mp3info_format='%F\t%t\t%a\t%l\t%g\t%y\t%n\t%c\t%r kbps, %q kHz, %o\n'
labels=(list search info peer)
run_tool() {
    case $1 in
    list) "$cli" list --recursive --json . ;;
    search) "$cli" search . --has title ;;
    info) "$cli" info --json "${files[@]}" ;;
    peer) find . -name '*.mp3' -print0 | xargs -0 mp3info -p "$mp3info_format" ;;
    esac
}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
source "$root/bench/timing.sh"
time_tools

echo "Listing and search, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs after a warm-up, medians"
echo "Tree: $(cat "$tree.summary")"
echo "All ${#files[@]} files ($titled with a title):"
row() { # name label
    awk -v n="$1" -v w="${wall[$2]}" -v c="${cpu[$2]}" -v f="${#files[@]}" \
        'BEGIN { printf "  %-44s %8.3f s wall %8.3f s cpu %7.0f us/file\n", n, w, c, w / f * 1e6 }'
}
row "korvan2-cli list --recursive --json" list
row "korvan2-cli search --has title" search
row "korvan2-cli info --json" info
row "find | xargs mp3info -p" peer
ratio() { # name a b target
    awk -v n="$1" -v wa="${wall[$2]}" -v wb="${wall[$3]}" -v ca="${cpu[$2]}" -v cb="${cpu[$3]}" -v t="$4" \
        'BEGIN { printf "  %-22s %6.3f wall  %6.3f cpu   (target <= %s)\n", n, wa / wb, ca / cb, t }'
}
echo "Ratios:"
ratio "list / mp3info" list peer 0.5
ratio "search / mp3info" search peer 0.5
ratio "info / mp3info" info peer 0.3
