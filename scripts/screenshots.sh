#!/usr/bin/env bash
# Saves a picture of the main window with each tab in front, under a virtual X server, into
# screenshots/ (or the folder given as first argument). The program runs on a music folder of the
# test fixtures and a catalog made of them, with settings of its own, so nothing of the user's is read
# or changed. Fails when the program cannot show a tab or an image is missing.
# Uses build/ (or $KORVAN_BUILD_DIR); build first (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${KORVAN_BUILD_DIR:-build}
out=$(realpath -m "${1:-screenshots}")
program="$root/$build/korvan2"
cli="$root/$build/korvan2-cli"
for binary in "$program" "$cli"; do
    [ -x "$binary" ] || { echo "screenshots: $binary is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
music="$work/Hudba/Ukázka"
mkdir -p "$music" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
cp tests/data/tag-v11-id3tool.mp3 "$music/01 Píseň o větru.mp3"
cp tests/data/tag-cp1250-id3tool.mp3 "$music/02 Čtyřlístek.mp3"
cp tests/data/vbr-xing-mpeg1-44k.mp3 "$music/03 Řeřicha.mp3"
cp tests/data/l3-mpeg1-44k-128k-jstereo.mp3 "$music/04 Ťapka.mp3"
"$cli" catalog add "$work/Hudba.kvk" "$work/Hudba" --label "CD 1" >/dev/null

rm -rf "$out"
# The program's own settings folder, runtime folder (single-instance lock) and working folder.
(
    cd "$music"
    export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" KORVAN_SCREENSHOTS="$out"
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
    unset QT_QPA_PLATFORM
    timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" "$program" "$work/Hudba.kvk"
)

count=$(find "$out" -name '*.png' -size +0 | wc -l)
if [ "$count" -ne 7 ]; then
    echo "screenshots: $count of 7 tab images in $out" >&2
    exit 1
fi
echo "screenshots: 7 tab images in $out"
