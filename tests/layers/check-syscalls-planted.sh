#!/usr/bin/env bash
# Shows that check-syscalls.sh fails on a planted call and only on real ones: a tree where the shell
# calls the system (allowed), a window calls its own close() and Qt's open (allowed), a string and a
# comment name calls (allowed), and one catalog file renames by itself (refused).
set -euo pipefail
check=$(dirname "$0")/check-syscalls.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/shell/ui" "$tree/src/catalog" "$tree/src/app"
printf 'int f() { return ::open(p, 0); }\n' >"$tree/src/shell/Ok.cpp"
printf 'void W::Quit() {\n    close();\n    file.open(QIODevice::ReadOnly);\n    QFile::rename(a, b);\n    std::filesystem::rename(a, b);\n    say("write(fd) failed"); // ::read(fd, b, n) is the shell'"'"'s\n}\n' >"$tree/src/app/Window.cpp"
printf 'void Save() {\n    int n = 0;\n    ::rename(a, b);\n}\n' >"$tree/src/catalog/Planted.cpp"
printf 'void Ui() { fstat (fd, &st); }\n' >"$tree/src/shell/ui/Planted.cpp"

if output=$(bash "$check" "$tree" 2>&1); then
    echo "check-syscalls.sh passed a tree with planted calls:" >&2
    echo "$output" >&2
    exit 1
fi
expected=$'system calls outside src/shell (use the shell\'s pieces):\ncatalog/Planted.cpp:3: ::rename\nshell/ui/Planted.cpp:1: fstat'
if [ "$output" != "$expected" ]; then
    printf 'check-syscalls.sh reported\n%s\ninstead of\n%s\n' "$output" "$expected" >&2
    exit 1
fi
rm -f "$tree/src/catalog/Planted.cpp" "$tree/src/shell/ui/Planted.cpp"
bash "$check" "$tree" >/dev/null
echo "system-call check: refuses planted calls, passes the rest"
