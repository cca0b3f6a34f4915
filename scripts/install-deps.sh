#!/usr/bin/env bash
# Installs what building and testing Korvan 2.0 needs on Debian 12, with apt-get.
# Runs as root, or through sudo for a normal user; installs only what is missing.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config ccache
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libisal-dev libxxhash-dev libcli11-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-translations-l10n
    xvfb xauth xdg-utils
    desktop-file-utils appstream shared-mime-info dpkg-dev file man-db lintian
    clang-format
    libtag1-dev
    python3-mutagen eyed3 id3v2
)
[ "${KORVAN_EXTRA_PACKAGES:-}" ] && read -r -a extra <<< "$KORVAN_EXTRA_PACKAGES" && packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
