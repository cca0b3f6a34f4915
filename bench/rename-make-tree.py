#!/usr/bin/env python3
"""A folder of small MP3 files with ID3v1 tags for bench/rename.sh: three silent MPEG-1 Layer III
frames (128 kbit/s, 44.1 kHz) and a tag with title, artist, album and track. Deterministic.

usage: rename-make-tree.py FOLDER COUNT"""
import os
import random
import sys

folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(folder, exist_ok=True)
rng = random.Random(14)
frame = b"\xff\xfb\x90\x00" + bytes(413)
words = ["Praha", "Brno", "Vltava", "Morava", "Sazava", "Ohre", "Jizera", "Labe", "Dyje", "Svratka",
         "Tatra", "Lipno", "Orlik", "Slapy", "Zelena", "Modra", "Zlata", "Stara", "Nova", "Mala"]


def field(text, size):
    data = text.encode("cp1250")[:size]
    return data + bytes(size - len(data))


for i in range(count):
    title = " ".join(rng.choice(words) for _ in range(rng.randint(1, 4)))
    artist = rng.choice(words) + " " + rng.choice(["Band", "Trio", "Kvartet", "Orchestr"])
    album = rng.choice(words) + " " + str(1960 + i % 60)
    track = i % 20 + 1
    tag = (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + b"2001"
           + field("", 28) + b"\x00" + bytes([track]) + bytes([17]))
    with open(os.path.join(folder, "file-%05d.mp3" % i), "wb") as out:
        out.write(frame * 3 + tag)
print("%d files of %d bytes, ID3v1.1 tags" % (count, len(frame) * 3 + 128))
