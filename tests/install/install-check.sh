#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a desktop needs of it: the files in
# their places, the desktop entry and AppStream metadata valid, the catalog MIME type recognised
# from a .kvk name, the man page and completion covering every command korvan2-cli has.
# Usage: install-check.sh BUILD_DIR MIME_PROBE
set -euo pipefail
build=$1
probe=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "install-check: $*" >&2; exit 1; }

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
share=$root/usr/share
for f in usr/bin/korvan2 usr/bin/korvan2-cli \
    usr/share/applications/cz.dulok.Korvan2.desktop \
    usr/share/metainfo/cz.dulok.Korvan2.metainfo.xml \
    usr/share/mime/packages/cz.dulok.Korvan2.xml \
    usr/share/icons/hicolor/scalable/apps/cz.dulok.Korvan2.svg \
    usr/share/icons/hicolor/48x48/apps/cz.dulok.Korvan2.png \
    usr/share/icons/hicolor/256x256/apps/cz.dulok.Korvan2.png \
    usr/share/man/man1/korvan2-cli.1 \
    usr/share/bash-completion/completions/korvan2-cli; do
    [ -s "$root/$f" ] || fail "missing after install: /$f"
done
[ -x "$root/usr/bin/korvan2-cli" ] || fail "korvan2-cli is not executable"

desktop-file-validate "$share/applications/cz.dulok.Korvan2.desktop"
appstreamcli validate --no-net "$share/metainfo/cz.dulok.Korvan2.metainfo.xml" >/dev/null ||
    appstreamcli validate --no-net "$share/metainfo/cz.dulok.Korvan2.metainfo.xml"

# The catalog type, seen through the installed data folder only.
update-mime-database "$share/mime"
mkdir -p "$root/home"
type=$(XDG_DATA_HOME="$root/home" XDG_DATA_DIRS="$share" QT_QPA_PLATFORM=offscreen "$probe" music.kvk)
[ "$type" = application/x-korvan-catalog ] || fail "music.kvk is $type, not application/x-korvan-catalog"

# Every command and option that --help lists is in the man page and the completion.
man=$share/man/man1/korvan2-cli.1
completion=$share/bash-completion/completions/korvan2-cli
bash -n "$completion"
man -l "$man" >/dev/null 2>&1 || fail "the man page does not format"
cli=$root/usr/bin/korvan2-cli
"$cli" --version | grep -q "2\.0\.0" || fail "--version does not name 2.0.0"
subcommands() { "$cli" "$@" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && /^  [a-z]/ {print $1}'; }
options() { "$cli" "$@" --help | grep -oE -- '--[a-z][a-z-]*' | grep -vE -- '^--(help|version)$' | sort -u; }
check_command() {
    local words="$*"
    grep -q -- "^\.SS \"$words" "$man" || fail "the man page has no section for '$words'"
    for o in $(options "$@"); do
        grep -q -- "${o//-/\\\\-}" "$man" || fail "the man page does not mention $o of '$words'"
        grep -q -- "$o" "$completion" || fail "the completion does not offer $o of '$words'"
    done
}
for c in $(subcommands); do
    grep -qw -- "$c" "$completion" || fail "the completion does not offer '$c'"
    nested=$(subcommands "$c")
    if [ -n "$nested" ]; then
        for s in $nested; do
            grep -qw -- "$s" "$completion" || fail "the completion does not offer '$c $s'"
            check_command "$c" "$s"
        done
    else
        check_command "$c"
    fi
done

# The .deb, with its library dependencies worked out by dpkg-shlibdeps.
if [ "${KORVAN_CHECK_DEB:-1}" = 1 ]; then
    (cd "$build" && cpack -G DEB -B "$root/deb" >/dev/null 2>&1) || fail "cpack could not make the package"
    deb=$(ls "$root"/deb/korvan2_*.deb)
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ $depends == *libqt6widgets6* ]] || fail "the package does not depend on Qt Widgets: $depends"
    contents=$(dpkg-deb -c "$deb")
    [[ $contents == *./usr/share/applications/cz.dulok.Korvan2.desktop* ]] ||
        fail "the package lacks the desktop entry"
fi
echo "install-check: all good"
