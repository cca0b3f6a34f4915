#!/usr/bin/env bash
# Configures and builds into build/ (or $KORVAN_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KORVAN_BUILD_DIR:-build}
launcher=()
# A compiler cache makes rebuilds in other build folders and worktrees cheap.
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd .. && pwd)}
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # The command-line library is built with a precompiled header, which ccache caches only so.
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi
cmake -S . -B "$build" -G Ninja "${launcher[@]}" "$@"
cmake --build "$build"
