"""Draws the grade icons icon/H<g>_<m>.PNG of the room's user hint card:
g is the grade divided by 20 (0 to 9), m the manager icon index (0 to 3).
A 16 x 16 RGBA badge: as many bars as the grade step (up to five, then
the colour turns from blue to gold), framed in the manager's colour.

    grades.py OUTDIR     writes the icons into OUTDIR
    grades.py --list     prints the file names, one a line
"""
import os
import struct
import sys
import zlib

SIZE = 16
FRAMES = [(120, 140, 160), (40, 150, 60), (210, 120, 30), (200, 40, 50)]


def names():
    for g in range(10):
        for m in range(4):
            yield g, m, "H%d_%d.PNG" % (g, m)


def draw(g, m):
    fill = (60, 120, 210) if g < 5 else (230, 180, 40)
    bars = g % 5 + 1
    px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            if x in (0, SIZE - 1) or y in (0, SIZE - 1):
                px[y][x] = FRAMES[m] + (255,)
            elif 1 < x < SIZE - 2 and 1 < y < SIZE - 2:
                px[y][x] = (255, 255, 255, 220)
    for b in range(bars):
        top = 12 - 2 * b
        for y in range(top, 13):
            for x in range(3 + 2 * b, 5 + 2 * b):
                px[y][x] = fill + (255,)
    return px


def png(px):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) == 2 and argv[1] == "--list":
        for _, _, n in names():
            print(n)
        return 0
    if len(argv) != 2:
        sys.stderr.write("usage: grades.py OUTDIR | --list\n")
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for g, m, n in names():
        path = os.path.join(argv[1], n)
        with open(path + ".tmp", "wb") as f:
            f.write(png(draw(g, m)))
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
