#!/usr/bin/env bash
# Checks that no file of src/ outside src/shell calls the system itself: open, read, write, rename,
# fsync, flock, mmap, stat and their kin, called as free functions or as ::fn. Everything else goes
# through the shell's pieces (UniqueFd, ReadFully, ReplacingFile, FileLock, MappedFile, ...), so
# that each rule of file handling lives once. The window floor (src/shell/ui) counts as outside.
# A call is a name followed by an argument list that is not empty: `close()` of a window is none.
set -euo pipefail
root=${1:-$(dirname "$0")/../..}
cd "$root/src"

calls='open|openat|creat|read|pread|pread64|readv|preadv|write|pwrite|pwrite64|writev|pwritev'
calls+='|close|dup|dup2|dup3|pipe|pipe2|fcntl|ioctl|lseek|ftruncate|truncate|fallocate|posix_fallocate'
calls+='|rename|renameat|renameat2|link|linkat|unlink|unlinkat|symlink|symlinkat|readlink|readlinkat'
calls+='|mkdir|mkdirat|rmdir|mkfifo|mknod|mkstemp|mkostemp|opendir|fdopendir|readdir|closedir'
calls+='|fsync|fdatasync|syncfs|sync_file_range|flock|lockf|mmap|munmap|madvise|msync|posix_fadvise'
calls+='|stat|lstat|fstat|fstatat|statx|statfs|fstatfs|access|faccessat|chmod|fchmod|fchmodat'
calls+='|chown|fchown|lchown|fchownat|utime|utimes|futimens|utimensat|umask'

list=$(find . -type f \( -name '*.cpp' -o -name '*.h' \) ! \( -path './shell/*' ! -path './shell/ui/*' \) -print0 | sort -z |
    xargs -0 perl -ne '
        BEGIN { $calls = shift @ARGV }
        s{"(?:[^"\\]|\\.)*"}{""}g;        # string literals
        s{//.*}{};                        # line comments
        while (/(?:^|[^\w.>:])((?:::)?\b(?:$calls))\s*\(\s*[^)\s]/g) {
            print "$ARGV:$.: $1\n";
        }
        close ARGV if eof;                # line numbers per file
    ' "$calls")

if [ -n "$list" ]; then
    echo "system calls outside src/shell (use the shell's pieces):" >&2
    echo "$list" | sed 's|^\./||' >&2
    exit 1
fi
echo "system calls: none outside src/shell"
