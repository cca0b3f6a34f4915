#!/usr/bin/env bash
# Header and tag reading of a tree of real MP3 files, one process over all files for every tool:
#   korvan2-cli info --json   against   mp3info -p   and   mediainfo --Output=JSON,
# beside a floor (bench/read_floor: open, read the head and the last 128 bytes, close).
# mediainfo is far slower, so it and a second run of ours go over every 10th file only; each ratio
# compares two tools on the same files. Several alternating runs after one warm-up; medians; the
# ratios last. The tree is made once by bench/info-make-tree.py (lame, deterministic) and reused.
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
missing=()
for pair in lame:lame mp3info:mp3info mediainfo:mediainfo python3:python3; do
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

# --- our programs, optimised ---------------------------------------------------------------------
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVAN_BUILD_BENCH=ON \
        -DKORVAN_BUILD_GUI=OFF -DKORVAN_BUILD_TESTS=OFF > /dev/null
fi
if ! cmake --build "$build" --target korvan2-cli read_floor > "$build/info-build.log" 2>&1; then
    cat "$build/info-build.log" >&2
    exit 1
fi
cli=$build/korvan2-cli
floor=$build/bench/read_floor

# --- the tree ------------------------------------------------------------------------------------
tree=$data/info-tree
stamp="$(sha256sum bench/info-make-tree.py | cut -c1-16) $count $(lame --version | head -n 1)"
if [ "$(cat "$tree.stamp" 2> /dev/null)" != "$stamp" ]; then
    echo "Making the tree ($count files) in $tree ..."
    mkdir -p "$data"
    rm -f "$tree.stamp"
    python3 bench/info-make-tree.py "$tree" "$count" > "$tree.summary"
    echo "$stamp" > "$tree.stamp"
fi
cd "$tree"
mapfile -t files < <(find . -name '*.mp3' | LC_ALL=C sort)
sample=()
for ((i = 0; i < ${#files[@]}; i += 10)); do sample+=("${files[i]}"); done

# Ours must read every file as audio, or its speed would mean nothing.
valid=$("$cli" info --json "${files[@]}" | grep -c '"header_valid":true' || true)
if [ "$valid" -ne "${#files[@]}" ]; then
    echo "korvan2-cli read only $valid of ${#files[@]} files as MPEG audio" >&2
    exit 1
fi

# --- timing --------------------------------------------------------------------------------------
mp3info_format='%F|%t|%a|%l|%y|%n|%g|%c|%v|%L|%r|%q|%o|%m:%02s\n'
labels=(floor ours mp3info ours_sample mediainfo)
run_tool() {
    case $1 in
    floor) "$floor" "${files[@]}" ;;
    ours) "$cli" info --json "${files[@]}" ;;
    mp3info) mp3info -p "$mp3info_format" "${files[@]}" ;;
    ours_sample) "$cli" info --json "${sample[@]}" ;;
    mediainfo) mediainfo --Output=JSON "${sample[@]}" ;;
    esac
}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
source "$root/bench/timing.sh"
time_tools

echo "Header+tag reading, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs after a warm-up, medians"
echo "Tree: $(cat "$tree.summary")"
row() { # name label files
    awk -v n="$1" -v w="${wall[$2]}" -v c="${cpu[$2]}" -v f="$3" \
        'BEGIN { printf "  %-34s %8.3f s wall %8.3f s cpu %7.0f us/file\n", n, w, c, w / f * 1e6 }'
}
echo "All ${#files[@]} files:"
row "floor (bench/read_floor)" floor "${#files[@]}"
row "korvan2-cli info --json" ours "${#files[@]}"
row "mp3info -p" mp3info "${#files[@]}"
echo "Every 10th file (${#sample[@]} files):"
row "korvan2-cli info --json" ours_sample "${#sample[@]}"
row "mediainfo --Output=JSON" mediainfo "${#sample[@]}"
ratio() { # name a b [target]
    awk -v n="$1" -v wa="${wall[$2]}" -v wb="${wall[$3]}" -v ca="${cpu[$2]}" -v cb="${cpu[$3]}" -v t="${4:-}" \
        'BEGIN { printf "  %-22s %6.3f wall  %6.3f cpu%s\n", n, wa / wb, ca / cb, (t == "" ? "" : "   (target <= " t ")") }'
}
echo "Ratios:"
ratio "ours / floor" ours floor
ratio "ours / mediainfo" ours_sample mediainfo
ratio "ours / mp3info" ours mp3info 0.5
