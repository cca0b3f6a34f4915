#!/usr/bin/env python3
"""Makes the MP3 tree that bench/info.sh reads: real lame encodings of a few short signals, copied
into a folder tree with ID3v2 tags of varied sizes in front (some with cover art) and, on most
files, an ID3v1 tag at the end, as a real collection holds them. Deterministic: the same arguments
give the same bytes.

usage: info-make-tree.py OUT_DIR [COUNT]
"""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

# (name, seconds, sample rate, channels, lame arguments): MPEG 1 and 2, CBR with and without the
# encoder's info frame, and VBR with its Xing header.
ENCODINGS = [
    ("cbr128", 3, 44100, 2, ["-b", "128"]),
    ("cbr192-noinfo", 3, 44100, 2, ["-b", "192", "-m", "s", "-t"]),
    ("vbr-v4", 3, 44100, 2, ["-V", "4"]),
    ("cbr160-48k", 3, 48000, 2, ["-b", "160"]),
    ("mpeg2-mono64", 3, 22050, 1, ["-b", "64", "-m", "m"]),
    ("vbr-32k-mono", 3, 32000, 1, ["-V", "6", "-m", "m"]),
]

WORDS = ["Noc", "Den", "Řeka", "Hory", "Vítr", "Píseň", "Cesta", "Domov", "Léto", "Zima", "Světlo",
         "Stín", "Moře", "Město", "Les", "Oheň", "Voda", "Sen", "Čas", "Ticho"]
GENRES = ["Rock", "Pop", "Jazz", "Blues", "Folk", "Metal", "Classical", "Techno"]


def signal(path, seconds, rate, channels, seed):
    rng = random.Random(seed)
    freqs = [rng.uniform(110, 880) for _ in range(3)]
    frames = bytearray()
    for n in range(seconds * rate):
        t = n / rate
        v = sum(math.sin(2 * math.pi * f * t) for f in freqs) / 4 + rng.uniform(-0.05, 0.05)
        sample = struct.pack("<h", int(v * 20000))
        frames += sample * channels
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


def encode(work):
    audio = []
    for i, (name, seconds, rate, channels, args) in enumerate(ENCODINGS):
        wav = os.path.join(work, name + ".wav")
        mp3 = os.path.join(work, name + ".mp3")
        signal(wav, seconds, rate, channels, i)
        subprocess.run(["lame", "--quiet", "--noreplaygain", *args, wav, mp3], check=True)
        with open(mp3, "rb") as f:
            audio.append(f.read())
    return audio


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def id3v2(rng, version, texts, art_size, padding):
    frames = b""
    for fid, text in texts:
        body = b"\x01\xff\xfe" + text.encode("utf-16-le")  # UTF-16 with BOM, as most taggers write
        size = syncsafe(len(body)) if version == 4 else struct.pack(">I", len(body))
        frames += fid.encode() + size + b"\x00\x00" + body
    if art_size:
        body = b"\x00image/jpeg\x00\x03\x00" + b"\xff\xd8\xff\xe0" + rng.randbytes(art_size)
        size = syncsafe(len(body)) if version == 4 else struct.pack(">I", len(body))
        frames += b"APIC" + size + b"\x00\x00" + body
    frames += b"\x00" * padding
    return b"ID3" + bytes([version, 0, 0]) + syncsafe(len(frames)) + frames


def id3v1(title, artist, album, year, track, genre):
    def field(text, width):
        return text.encode("cp1250", "replace")[:width].ljust(width, b"\x00")
    return (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4)
            + field("bench", 28) + b"\x00" + bytes([track, genre]))


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    rng = random.Random(2026)
    with tempfile.TemporaryDirectory() as work:
        audio = encode(work)
    if os.path.exists(out):
        shutil.rmtree(out)
    with_v2 = with_v1 = total = 0
    for i in range(count):
        artist = f"Interpret {i // 100:02d} {WORDS[i // 100 % len(WORDS)]}"
        album = f"Album {i // 10 % 10} {WORDS[i // 10 % len(WORDS)]}"
        track = i % 10 + 1
        title = f"{WORDS[i % len(WORDS)]} {WORDS[(i * 7) % len(WORDS)]} {i}"
        folder = os.path.join(out, artist, album)
        os.makedirs(folder, exist_ok=True)
        data = b""
        if rng.random() < 0.9:  # most files carry an ID3v2 tag in front
            texts = [("TIT2", title), ("TPE1", artist), ("TALB", album), ("TRCK", str(track)),
                     ("TYER", str(1990 + i % 30)), ("TCON", GENRES[i % len(GENRES)])]
            art = rng.choice([0, 0, 0, rng.randint(4000, 20000), rng.randint(20000, 120000)])
            padding = rng.choice([0, 256, 1024, 2048, rng.randint(0, 8192)])
            data += id3v2(rng, rng.choice([3, 3, 3, 4]), texts, art, padding)
            with_v2 += 1
        data += audio[i % len(audio)]
        if rng.random() < 0.7:
            data += id3v1(title, artist, album, str(1990 + i % 30), track, i % 148)
            with_v1 += 1
        total += len(data)
        with open(os.path.join(folder, f"{track:02d} {title}.mp3"), "wb") as f:
            f.write(data)
    print(f"{count} files, {with_v2} with an ID3v2 tag in front, {with_v1} with an ID3v1 tag, "
          f"{total / 1e6:.0f} MB")


if __name__ == "__main__":
    main()
