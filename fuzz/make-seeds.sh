#!/usr/bin/env bash
# Rebuilds the small seed corpus under fuzz/corpus/ from the committed test fixtures.
# The audio_info inputs start with the two control bytes that fuzzer reads first.
set -euo pipefail
cd "$(dirname "$0")"
data=../tests/data
rm -rf corpus && mkdir -p corpus/id3v1_load corpus/find_frame corpus/audio_info corpus/catalog_reader corpus/cp1250 \
    corpus/catalog_compare corpus/playlist_reader corpus/id3v2_read

for f in tag-v11-id3tool tag-v10-comment30-id3tool tag-cp1250-id3tool tag-genre147-id3v2 \
         tag-leading-space-lame tag-only-128-bytes; do
    tail -c 128 "$data/$f.mp3" > "corpus/id3v1_load/$f"
done

# ID3v2 tags of every version and encoding, cut where their tag ends.
for f in v22-handmade v23-latin1-id3v2 v23-utf16-eyed3 v24-utf8-eyed3 v24-mutagen v23-mutagen v24-tag-only; do
    head -c 1200 "$data/id3v2/$f.mp3" > "corpus/id3v2_read/$f"
done

for f in l3-mpeg1-44k-128k-crc l3-mpeg25-8k-16k-mono l2-twolame-44k-192k-padded \
         l3-mpeg2-22k-64k-mono not-audio-text; do
    head -c 256 "$data/$f.mp3" > "corpus/find_frame/$f"
done
tail -c +5000 "$data/id3v2-then-audio.mp3" | head -c 300 > corpus/find_frame/after-id3v2

seed() { # name, bytes to keep from the head (0: whole file), source
    { printf '\000\001'; if [ "$2" = 0 ]; then cat "$data/$3.mp3"; else head -c "$2" "$data/$3.mp3"; fi; } \
        > "corpus/audio_info/$1"
}
seed cbr-tagged 0 tag-v11-id3tool
seed mpeg25-8k 0 l3-mpeg25-8k-16k-mono
seed truncated 0 truncated-in-second-frame
seed text 0 not-audio-text
seed xing-mpeg2 2000 vbr-xing-mpeg2-16k-mono
seed xing-mpeg1 1500 vbr-xing-mpeg1-44k
seed id3v2-front 0 id3v2-then-audio
seed layer2 2000 l2-twolame-44k-192k-padded

# Catalog texts: the reading rules' corners (CR LF, lone LF, lone CR, 0x1A, a blank line).
header=$'Cesta;Disk;Velikost v bytech;Kvalita;CRC;D\xe9lka;Datum;Title;Album;Artist;Genre;Track;Year;Comment'
rec1='E:\Hudba\Album\01.mp3;CD 1;4362746;128 kbps, 44100 Hz Joint Stereo MS;-1;0:04:32;1429367722;Titul;Album;Autor;Rock;5;1999;koment'
rec2='E:\02.mp3;CD 2;230;;;;1429367722;;;;;;;'
cat=corpus/catalog_reader
printf '%s' "$header" > $cat/header-only
printf '%s\r\n%s\r\n%s\r\n' "$header" "$rec1" "$rec2" > $cat/two-records
printf '%s\n%s\n' "$header" "$rec1" > $cat/lf-only
printf '%s\r\n%s\r\n\x1a%s\r\n' "$header" "$rec1" "garbage" > $cat/eof-byte
printf '%s\r\n\r\n%s\r\n' "$header" "$rec2" > $cat/blank-line
printf '%s\r%s' "$header" "$rec2" > $cat/cr-only

# Texts for the list's compare rule: near-equal folders and labels, differing in case only.
printf 'E:\\Hudba\\Album\nE:\\hudba\\album b\nAlbum' > corpus/catalog_compare/folders
printf 'CD 1\nCD 1\ncd 10' > corpus/catalog_compare/labels

# Text for the Windows-1250 bridge: Czech in both encodings, and malformed UTF-8.
printf 'P\xf8\xedli\xb9 \x9elu\x9dou\xe8k\xfd k\xf9\xf2' > corpus/cp1250/cp1250-text
printf 'Příliš žluťoučký kůň – „úpěl“ €' > corpus/cp1250/utf8-text
printf 'a\xc3\x28b\xe2\x82\xf0\x9f\x98\x80\xed\xa0\x80\xc0\xaf' > corpus/cp1250/bad-utf8

# Playlists as other programs write them: BOM and directives, LF only, PLS with gaps and a wrong
# count, Windows-1250 bytes, URIs, UTF-16.
pl=corpus/playlist_reader
printf '\xef\xbb\xbf#EXTM3U\r\n#EXTINF:231,Autor - Titul\r\n./01 Titul.mp3\r\n#hash.mp3\r\n' > $pl/extm3u-bom
printf './a b.mp3\n/music/c#d.mp3\nfile:///music/%%C4%%8D%%20x.mp3\n  e?.mp3 \n' > $pl/lf-forms
printf '[playlist]\nNumberOfEntries=9\nFile1=./a.mp3\nTitle1=A\nFile4=.\\b.mp3\nfile10 = c.mp3\nVersion=2\n' > $pl/pls-gaps
printf './\xe8ern\xfd k\xf9\xf2.mp3\r\n' > $pl/cp1250
printf '\xff\xfe.\x00/\x00a\x00' > $pl/utf16
