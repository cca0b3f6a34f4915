#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program (arguments go to it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a ./build/korvan2 "$@"
fi
exec ./build/korvan2 "$@"
