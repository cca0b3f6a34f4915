#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program (arguments go to it). The window
# needs a desktop session; without one the build is still made and the script says why it stops.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot be shown." >&2
    echo "run.sh: the program is built: start build/korvan2 from a desktop session; build/korvan2-cli works here." >&2
    exit 1
fi
exec ./build/korvan2 "$@"
