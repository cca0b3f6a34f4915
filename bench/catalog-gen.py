#!/usr/bin/env python3
"""Writes a deterministic, realistic catalog (.kvk) of N records (default 100 000).

Disks of about 200 files, folders per artist and album, Czech names in Windows-1250, one file in
ten without a tag, one disk in twenty added without checksums, lines ending with CR LF.
Usage: catalog-gen.py OUTPUT [RECORDS]
"""
import sys

HEADER = "Cesta;Disk;Velikost v bytech;Kvalita;CRC;Délka;Datum;Title;Album;Artist;Genre;Track;Year;Comment"

ARTISTS = ["Karel Zich", "Lucie", "Olympic", "Žlutý pes", "Čechomor", "Hana Hegerová", "Katapult",
           "Pražský výběr", "Buty", "Michal Prokop", "Jaromír Nohavica", "Kryštof", "Wanastowi Vjecy",
           "Tři sestry", "Mig 21", "Support Lesbiens", "Aneta Langerová", "Divokej Bill", "Ondřej Havelka",
           "Marta Kubišová", "Vladimír Mišík", "Chinaski", "Monkey Business", "Priessnitz", "Dan Bárta"]
WORDS = ["Láska", "noc", "řeka", "modrý", "den", "kůň", "ticho", "vítr", "město", "píseň", "zima",
         "léto", "cesta", "domů", "sníh", "oheň", "hvězdy", "ráno", "stín", "srdce", "čas", "moře"]
GENRES = ["Rock", "Pop", "Folk", "Alternative", "Blues", "Jazz", "Metal", "Punk", "Country", "Other"]
QUALITIES = ["128 kbps, 44100 Hz Joint Stereo ", "192 kbps, 44100 Hz Joint Stereo ",
             "160 kbps, 44100 Hz Stereo ", "128 kbps VBR, 44100 Hz Joint Stereo ",
             "320 kbps, 44100 Hz Joint Stereo ", "64 kbps, 22050 Hz Mono "]


class Lcg:
    """A fixed generator, so that every Python gives the same file."""

    def __init__(self, seed):
        self.state = seed

    def next(self, bound):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return (self.state >> 33) % bound

    def pick(self, items):
        return items[self.next(len(items))]


def title(rng):
    return " ".join(rng.pick(WORDS) for _ in range(1 + rng.next(3))).capitalize()


def dos_date(rng):
    year, month, day = 1998 + rng.next(12), 1 + rng.next(12), 1 + rng.next(28)
    hour, minute, second = rng.next(24), rng.next(60), rng.next(30) * 2
    packed = (((year - 1980) * 512 + month * 32 + day) << 16) | (hour * 2048 + minute * 32 + second // 2)
    return packed - (1 << 32) if packed >= 1 << 31 else packed


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    rng = Lcg(20040315)
    lines = [HEADER]
    disk, on_disk, album_left = 0, 0, 0
    with_crc = True
    while len(lines) <= count:
        if on_disk == 0:
            disk += 1
            on_disk = 150 + rng.next(100)
            with_crc = rng.next(20) != 0
        if album_left == 0:
            artist, album = rng.pick(ARTISTS), title(rng)
            year, genre = str(1970 + rng.next(35)), rng.pick(GENRES)
            album_left, track = 8 + rng.next(8), 0
        on_disk -= 1
        album_left -= 1
        track += 1
        name = title(rng)
        seconds = 120 + rng.next(300)
        size = seconds * 16000 + rng.next(100_000)
        crc = str(rng.next(1 << 32) - (1 << 31)) if with_crc else ""
        fields = [f"E:\\Hudba\\{artist}\\{album}\\{track:02d} - {name}.mp3", f"CD {disk:03d}", str(size),
                  rng.pick(QUALITIES), crc, f"0:{seconds // 60:02d}:{seconds % 60:02d}", str(dos_date(rng))]
        if rng.next(10) == 0:
            fields += [""] * 7
        else:
            fields += [name, album, artist, genre, str(track), year, "ripped" if rng.next(4) == 0 else ""]
        lines.append(";".join(f.replace(";", ",") for f in fields))
    with open(out, "wb") as f:
        f.write("\r\n".join(lines).encode("cp1250") + b"\r\n")


if __name__ == "__main__":
    main()
