#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test through ctest.
# The core and CLI tests run a second time under AddressSanitizer and UndefinedBehaviorSanitizer.
# A picture of every tab lands in screenshots/ (kept out of git).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
# Every C++ file stays as clang-format writes it (a dry run: nothing is changed).
bash scripts/check-format.sh

bash scripts/build.sh -DKORVAN_BUILD_GUI=ON -DKORVAN_WERROR=ON
(cd build && ctest --no-tests=error --output-on-failure -j "$jobs")
# Every tab shown by the real program under a virtual X server, saved as pictures in screenshots/.
bash scripts/screenshots.sh

if [ "${KORVAN_SKIP_SANITIZED:-0}" != 1 ]; then
    KORVAN_BUILD_DIR=build-sanitize bash scripts/build.sh -DKORVAN_BUILD_GUI=OFF -DKORVAN_SANITIZE=ON \
        -DCMAKE_BUILD_TYPE=Debug
    (cd build-sanitize && ctest --no-tests=error --output-on-failure -j "$jobs")
fi
