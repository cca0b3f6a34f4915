#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what a desktop needs of it: the files in
# their places, the desktop entry and AppStream metadata valid, the catalog MIME type recognised
# from a .kvk name, the man pages and completion covering every command korvan2-cli has; that an
# install into a live prefix refreshes the desktop's caches; and the two .deb packages: what each
# depends on, and lintian (when installed) clean on both.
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
    usr/share/man/man1/korvan2-cli.1.gz usr/share/man/man1/korvan2.1.gz \
    usr/share/doc/korvan2-cli/copyright usr/share/doc/korvan2-cli/changelog.gz \
    usr/share/doc/korvan2/copyright usr/share/doc/korvan2/changelog.gz \
    usr/share/bash-completion/completions/korvan2-cli \
    usr/share/zsh/vendor-completions/_korvan2-cli \
    usr/share/fish/vendor_completions.d/korvan2-cli.fish; do
    [ -s "$root/$f" ] || fail "missing after install: /$f"
done
[ -x "$root/usr/bin/korvan2-cli" ] || fail "korvan2-cli is not executable"
# Caches belong to the target system: a staged install writes none.
for cache in mime/mime.cache applications/mimeinfo.cache icons/hicolor/icon-theme.cache; do
    [ ! -e "$share/$cache" ] || fail "an install into DESTDIR wrote $cache"
done

desktop-file-validate "$share/applications/cz.dulok.Korvan2.desktop"
appstreamcli validate --no-net "$share/metainfo/cz.dulok.Korvan2.metainfo.xml" >/dev/null ||
    appstreamcli validate --no-net "$share/metainfo/cz.dulok.Korvan2.metainfo.xml"

# The program opens catalogs only; a claim on any other type would make it the handler of files it
# refuses.
claimed=$(sed -n 's/^MimeType=//p' "$share/applications/cz.dulok.Korvan2.desktop")
[ "$claimed" = "application/x-korvan-catalog;" ] || fail "the desktop entry claims $claimed"

# The catalog type, seen through the installed data folder only.
XDG_DATA_DIRS="$share" update-mime-database "$share/mime"
mkdir -p "$root/home"
type=$(XDG_DATA_HOME="$root/home" XDG_DATA_DIRS="$share" QT_QPA_PLATFORM=offscreen "$probe" music.kvk)
[ "$type" = application/x-korvan-catalog ] || fail "music.kvk is $type, not application/x-korvan-catalog"

# Into a live prefix, the install refreshes the caches itself: the type is known at once.
live=$root/live
env -u DESTDIR XDG_DATA_DIRS="$live/share" cmake --install "$build" --prefix "$live" >/dev/null
[ -s "$live/share/mime/mime.cache" ] || fail "an install into a live prefix left the MIME cache stale"
type=$(XDG_DATA_HOME="$root/home" XDG_DATA_DIRS="$live/share" QT_QPA_PLATFORM=offscreen "$probe" music.kvk)
[ "$type" = application/x-korvan-catalog ] || fail "after a live install music.kvk is $type"

# The desktop program answers --help and --version in a terminal without a display, opening no
# window (with no display to reach, Qt would end the program with an error instead).
gui=$root/usr/bin/korvan2
headless() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 "$gui" "$@"; }
help=$(headless --help 2>&1) || fail "korvan2 --help failed: $help"
[[ $help == *"korvan2 [PŘEPÍNAČE]"* && $help == *--version* ]] || fail "korvan2 --help printed: $help"
version=$(headless --version 2>&1) || fail "korvan2 --version failed: $version"
[ "$version" = "korvan2 2.0.0" ] || fail "korvan2 --version printed: $version"
man -l "$share/man/man1/korvan2.1.gz" >/dev/null 2>&1 || fail "the korvan2 man page does not format"
zcat "$share/man/man1/korvan2.1.gz" | grep -q -- '\\-\\-version' || fail "man korvan2 lacks --version"

# Every command and option that --help lists is in the man page and the completion.
man=$root/korvan2-cli.1
zcat "$share/man/man1/korvan2-cli.1.gz" > "$man"
completion=$share/bash-completion/completions/korvan2-cli
bash -n "$completion"
cli=$root/usr/bin/korvan2-cli
# The installed completion is what the program says of its own commands, in each shell.
for pair in bash:$completion zsh:$share/zsh/vendor-completions/_korvan2-cli \
    fish:$share/fish/vendor_completions.d/korvan2-cli.fish; do
    shell=${pair%%:*}
    "$cli" --completion "$shell" | cmp -s - "${pair#*:}" || fail "the installed $shell completion is not the program's"
    if command -v "$shell" >/dev/null; then
        "$shell" -n "${pair#*:}" || fail "the $shell completion does not parse"
    fi
done
# What bash offers, with the bash-completion library's helpers stood in for.
offers() {
    bash -c '
        _init_completion() { words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; cur=${words[cword]}; prev=${words[cword-1]}; }
        _filedir() { COMPREPLY=("files:${1:-any}"); }
        source "$1"; shift
        COMP_WORDS=(korvan2-cli "$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _korvan2_cli; echo "${COMPREPLY[*]}"' sh "$completion" "$@"
}
[[ $(offers rename --make) == --make-writable ]] || fail "bash does not complete rename --make-writable"
[[ $(offers tag set --genre Class) == *'Classic\ Rock'* ]] || fail "bash does not complete genre names"
[[ $(offers catalog add '') == *kvk* ]] || fail "bash does not offer catalogs for catalog add"
[[ $(offers catalog add cd.kvk '') == files:-d ]] || fail "bash does not offer folders after the catalog"
[[ $(offers tag set --title X '') == *mp3* ]] || fail "bash does not offer MP3 files after tag set"
man -l "$man" >/dev/null 2>&1 || fail "the man page does not format"
"$cli" --version | grep -q "2\.0\.0" || fail "--version does not name 2.0.0"
subcommands() { "$cli" "$@" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && /^  [a-z]/ {print $1}'; }
options() { "$cli" "$@" --help | grep -oE -- '--[a-z][a-z-]*' | grep -vE -- '^--(help|version)$' | sort -u; }
check_command() {
    local words="$*"
    grep -q -- "^\.SS \"${words//-/\\\\-}" "$man" || fail "the man page has no section for '$words'"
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

# The two .deb packages, their library dependencies worked out by dpkg-shlibdeps.
if [ "${KORVAN_CHECK_DEB:-1}" = 1 ]; then
    (cd "$build" && cpack -G DEB -B "$root/deb" >/dev/null 2>&1) || fail "cpack could not make the packages"
    cli_deb=$(ls "$root"/deb/korvan2-cli_*.deb)
    gui_deb=$(ls "$root"/deb/korvan2_*.deb)
    cli_depends=$(dpkg-deb -f "$cli_deb" Depends)
    gui_depends=$(dpkg-deb -f "$gui_deb" Depends)
    # A script user on a server installs no graphical libraries.
    [[ $cli_depends != *libqt6* && $cli_depends != *korvan2* ]] ||
        fail "korvan2-cli depends on more than it needs: $cli_depends"
    [[ $gui_depends == *libqt6widgets6* ]] || fail "korvan2 does not depend on Qt Widgets: $gui_depends"
    [[ $gui_depends == *"korvan2-cli (= 2.0.0)"* ]] || fail "korvan2 does not depend on korvan2-cli: $gui_depends"
    cli_contents=$(dpkg-deb -c "$cli_deb")
    gui_contents=$(dpkg-deb -c "$gui_deb")
    holds() { grep -qE " ${2//./\\.}\$" <<< "$1"; }
    for f in ./usr/bin/korvan2-cli ./usr/share/man/man1/korvan2-cli.1.gz \
        ./usr/share/doc/korvan2-cli/copyright; do
        holds "$cli_contents" "$f" || fail "korvan2-cli lacks $f"
    done
    for f in ./usr/bin/korvan2 ./usr/share/applications/cz.dulok.Korvan2.desktop \
        ./usr/share/man/man1/korvan2.1.gz ./usr/share/doc/korvan2/copyright; do
        holds "$gui_contents" "$f" || fail "korvan2 lacks $f"
    done
    [[ $gui_contents != *bin/korvan2-cli* ]] || fail "korvan2 carries a second korvan2-cli"
    [[ $gui_contents != *.cache* ]] || fail "korvan2 carries a desktop cache"
    if command -v lintian >/dev/null; then
        # Errors and warnings fail; so does any hardening tag, whatever lintian's severity for it.
        report=$(lintian --display-info --fail-on none "$cli_deb" "$gui_deb" 2>&1) || fail "lintian did not run: $report"
        problems=$(grep -E '^(E|W): |hardening-' <<< "$report" || true)
        [ -z "$problems" ] || fail "lintian: $problems"
    fi
fi
echo "install-check: all good"
