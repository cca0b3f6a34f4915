#!/usr/bin/env bash
# Builds the ID3v2 fixtures of this folder: small MP3 files whose ID3v2 tags real taggers wrote
# (id3v2, eyeD3, mutagen), one per tag version and text encoding. The generated files are
# committed, so the tests need none of these tools.
#
#   bash make-id3v2-fixtures.sh [TARGET_DIR]     (default: the folder of this script)
#
# The audio is the committed l3-mpeg25-8k-16k-mono.mp3. No tagger here writes ID3v2.2, so that
# one tag is put together byte by byte (Python), frame by frame as the 2.2 layout has it.
#
# Needs (Debian packages): id3v2 eyed3 python3-mutagen python3
set -euo pipefail
export LC_ALL=C.UTF-8 TZ=UTC

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
OUT=${1:-$HERE}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
AUDIO=$HERE/../l3-mpeg25-8k-16k-mono.mp3

for tool in id3v2 eyeD3; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
# Debian's mutagen lives with Debian's python, which another python3 on the PATH may hide.
PY=python3
"$PY" -c 'import mutagen' 2>/dev/null || PY=/usr/bin/python3
"$PY" -c 'import mutagen' 2>/dev/null || { echo "missing: python3-mutagen" >&2; exit 1; }

fresh() { cp "$AUDIO" "$OUT/$1"; chmod 644 "$OUT/$1"; }

# ID3v2.3, Latin-1 texts, genre as "(17)", track "3/12" (id3v2 takes its arguments as Latin-1 bytes).
fresh v23-latin1-id3v2.mp3
id3v2 -2 -t "$(printf 'Star\xe1 verze')" -a "Karel Kryl" -A "Bratricku" -y 1969 -T 3/12 -g 17 \
    -c "$(printf 'pozn\xe1mka')" "$OUT/v23-latin1-id3v2.mp3"

# ID3v2.3, UTF-16 with BOM, Czech letters outside Latin-1.
fresh v23-utf16-eyed3.mp3
eyeD3 -Q --v2 --to-v2.3 --encoding utf16 -t "Čtyřlístek" -a "Žluťoučký kůň" -A "Úpěl ďábelské ódy" \
    --recording-date 1999 -n 3 -N 12 -G Rock -c "komentář" "$OUT/v23-utf16-eyed3.mp3" >/dev/null

# ID3v2.4, UTF-8, a title longer than the ID3v1 field and letters Windows-1250 lacks.
fresh v24-utf8-eyed3.mp3
eyeD3 -Q --v2 --to-v2.4 --encoding utf8 -t "Píseň o dlouhém názvu, který se do pole nevejde" \
    -a "Hudba 日本" -A "Ålborg" --recording-date 2003 -n 7 -G "Jazz" -c "ok" "$OUT/v24-utf8-eyed3.mp3" >/dev/null

# ID3v2.4 (UTF-16) and ID3v2.3 (UTF-16) by mutagen: a date in TDRC, a genre number, a comment
# with a description ahead of the plain one.
fresh v24-mutagen.mp3
fresh v23-mutagen.mp3
"$PY" - "$OUT" <<'PY'
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TDRC, TRCK, TCON, COMM
out = sys.argv[1]
for name, version in (("v24-mutagen.mp3", 4), ("v23-mutagen.mp3", 3)):
    tag = ID3()
    tag.add(TIT2(encoding=1, text="Večerníček"))
    tag.add(TPE1(encoding=1, text="Ladislav Čapek"))
    tag.add(TALB(encoding=1, text="Pohádky"))
    tag.add(TDRC(encoding=1, text="1965-01-02"))
    tag.add(TRCK(encoding=1, text="11/20"))
    tag.add(TCON(encoding=1, text="(12)"))
    tag.add(COMM(encoding=1, lang="eng", desc="iTunNORM", text="0000 0000"))
    tag.add(COMM(encoding=1, lang="ces", desc="", text="dobrou noc"))
    tag.save(f"{out}/{name}", v2_version=version)
PY

# Both tags, the ID3v1 title edited: players show the ID3v2 title "Stará verze".
fresh both-tags.mp3
id3v2 -2 -t "$(printf 'Star\xe1 verze')" -a "Kapela" -A "Album" -y 2001 -T 4 -g 17 "$OUT/both-tags.mp3"
id3v2 -1 -t "$(printf 'Nov\xe1 verze')" -a "Kapela" -A "Album" -y 2001 -T 4 -g 17 "$OUT/both-tags.mp3"

# A file that is an ID3v2 tag and nothing else.
: > "$OUT/v24-tag-only.mp3"
"$PY" - "$OUT/v24-tag-only.mp3" <<'PY'
import sys
from mutagen.id3 import ID3, TIT2, TPE1
tag = ID3()
tag.add(TIT2(encoding=3, text="Jen tag"))
tag.add(TPE1(encoding=3, text="Nikdo"))
tag.save(sys.argv[1], v2_version=4)
PY

# ID3v2.2 (no tagger writes it): three-letter frame ids, three-byte sizes, Latin-1 and UTF-16.
"$PY" - "$OUT/v22-handmade.mp3" "$AUDIO" <<'PY'
import sys
def frame(fid, body):
    return fid.encode() + len(body).to_bytes(3, "big") + body
def latin1(text):
    return b"\x00" + text.encode("latin-1")
def utf16(text):
    return b"\x01" + "\ufeff".encode("utf-16-le") + text.encode("utf-16-le")
frames = (frame("TT2", utf16("Šťastná cesta")) + frame("TP1", latin1("Jiri Suchý")) +
          frame("TAL", latin1("Staré desky")) + frame("TYE", latin1("1987")) + frame("TRK", latin1("5/9")) +
          frame("TCO", latin1("(17)")) + frame("COM", b"\x00eng\x00" + "stará".encode("latin-1")))
body = frames + bytes(64)  # padding
size = len(body)
syncsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
with open(sys.argv[2], "rb") as audio, open(sys.argv[1], "wb") as out:
    out.write(b"ID3\x02\x00\x00" + syncsafe + body + audio.read())
PY
