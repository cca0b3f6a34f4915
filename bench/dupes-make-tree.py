#!/usr/bin/env python3
"""Makes the tree of bench/dupes.sh: MP3-like files in album folders, about a quarter of them copies.

Each distinct file is an ID3v2 tag (a few KB), MPEG 1 Layer III frames of pseudo-random payload and
an ID3v1 tag; sizes spread between 24 and 200 KB, so a few unrelated files share a size as in a
real collection (every tool must then look inside them). Copies are byte-for-byte copies of a distinct file
placed in another folder, some files copied twice. Deterministic for a given count.

Usage: bench/dupes-make-tree.py FOLDER [FILES]   (default 5000)
"""

import os
import random
import sys

FRAME = 417  # MPEG 1 Layer III, 128 kbps, 44.1 kHz, no padding
HEADER = bytes([0xFF, 0xFB, 0x90, 0x64])


def id3v2(rng, size):
    body = size - 10
    synchsafe = bytes([(body >> 21) & 0x7F, (body >> 14) & 0x7F, (body >> 7) & 0x7F, body & 0x7F])
    return b'ID3\x03\x00\x00' + synchsafe + b'TIT2' + rng.randbytes(body - 4)


def id3v1(title):
    t = title.encode()[:30].ljust(30, b'\0')
    return b'TAG' + t + b'Artist'.ljust(30, b'\0') + b'Album'.ljust(30, b'\0') + b'2001' + b'\0' * 28 + b'\0\x01\x11'


def song(rng, number):
    target = rng.randint(24 << 10, 200 << 10)
    # Tag padding of any length, as taggers leave it: sizes spread by the byte, not by the frame.
    head = id3v2(rng, rng.randint(1024, 8192))
    frames = (target - len(head) - 128) // FRAME
    payload = bytearray()
    noise = rng.randbytes(FRAME * frames)
    for i in range(frames):
        payload += HEADER + noise[i * FRAME + 4:(i + 1) * FRAME]
    return head + bytes(payload) + id3v1('Song %d' % number)


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
    rng = random.Random(17)
    distinct = count * 3 // 4
    copies = count - distinct
    os.makedirs(folder)
    albums = max(1, count // 20)
    names = []
    for n in range(distinct):
        album = os.path.join(folder, 'album%03d' % (n % albums))
        os.makedirs(album, exist_ok=True)
        path = os.path.join(album, 'track%04d.mp3' % n)
        with open(path, 'wb') as f:
            f.write(song(rng, n))
        names.append(path)
    for c in range(copies):
        source = names[rng.randrange(len(names))]
        album = os.path.join(folder, 'copies%02d' % (c % 25))
        os.makedirs(album, exist_ok=True)
        with open(source, 'rb') as f:
            data = f.read()
        with open(os.path.join(album, 'copy%04d.mp3' % c), 'wb') as f:
            f.write(data)
    total = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(folder) for f in fs)
    print('%d files (%d distinct, %d copies), %.0f MB' % (count, distinct, copies, total / 1e6))


if __name__ == '__main__':
    main()
