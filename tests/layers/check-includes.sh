#!/usr/bin/env bash
# Checks that every `#include "folder/..."` in src/ points along the house's include direction:
#   app -> {tagedit/ui, compare/ui, catalog/ui} -> shell/ui -> history -> catalog -> {compare, tagedit} -> formats -> shell
# and cli includes core folders only. Linking catches most upward calls; this catches the rest
# (inline and constexpr code, types used only in headers).
set -euo pipefail
root=${1:-$(dirname "$0")/../..}
cd "$root/src"

core="shell formats compare tagedit catalog history"
allowed_for() {
    case $1 in
    shell) echo "shell" ;;
    formats) echo "formats shell" ;;
    compare | tagedit) echo "$1 formats shell" ;;
    catalog) echo "catalog compare tagedit formats shell" ;;
    history) echo "history catalog compare tagedit formats shell" ;;
    shell/ui) echo "shell/ui $core" ;;
    tagedit/ui | compare/ui | catalog/ui) echo "$1 shell/ui $(allowed_for "${1%/ui}")" ;;
    app) echo "app tagedit/ui compare/ui catalog/ui shell/ui $core" ;;
    cli) echo "cli $core" ;;
    *) echo "" ;;
    esac
}

status=0
declare -A allowed
for folder in shell formats compare tagedit catalog history shell/ui tagedit/ui compare/ui catalog/ui app cli; do
    allowed[$folder]=" $(allowed_for "$folder") "
done
include_line='^\./(.*)/[^/]+:([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]*)"'
while IFS= read -r line; do
    [[ $line =~ $include_line ]] || continue
    folder=${BASH_REMATCH[1]} number=${BASH_REMATCH[2]} target=${BASH_REMATCH[3]}
    file=${line%%:*}
    case $target in
    */ui/*) target_folder=${target%%/ui/*}/ui ;;
    */*) target_folder=${target%%/*} ;;
    *) target_folder=$folder ;;
    esac
    if [ -z "${allowed[$folder]:-}" ]; then
        echo "${file#./}: folder $folder has no place in the include direction" >&2
        status=1
    elif [[ ${allowed[$folder]} != *" $target_folder "* ]]; then
        echo "${file#./}:$number: $folder may not include $target" >&2
        status=1
    fi
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' .)

[ $status = 0 ] && echo "include direction: every include points downward"
exit $status
