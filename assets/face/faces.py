"""Draws the face pictures face/<n>_2.png of the four face groups: standard
1001-1256, VIP 2001-2040, art 3001-3035 and noble 4001-4030 (1001 itself is
drawn from its SVG beside this script).

Every face is a 64 x 64 RGB picture: a head and shoulders on a background
whose hue follows the face's place in its group, a band in the group's
colour (none for the standard group, a crown for the noble one) and the
last three digits of the number in small block figures, so no two faces
look alike. Written straight as PNG with zlib: 360 pictures in well under
a second, without a renderer per picture.

    faces.py OUTDIR      writes the pictures into OUTDIR
    faces.py --list      prints the file names, one a line
"""
import colorsys
import math
import os
import struct
import sys
import zlib

SIZE = 64
GROUPS = [(1001, 256, None), (2001, 40, (232, 184, 40)), (3001, 35, (150, 90, 200)), (4001, 30, (200, 40, 50))]
DIGITS = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
}


def numbers():
    for first, count, _ in GROUPS:
        for k in range(count):
            n = first + k
            if n != 1001:
                yield n


def draw(n):
    first, count, band = next(g for g in GROUPS if g[0] <= n < g[0] + g[1])
    k = n - first
    hue = (k * 0.381966) % 1.0
    bg = tuple(int(c * 255) for c in colorsys.hsv_to_rgb(hue, 0.28, 0.95))
    body = tuple(int(c * 255) for c in colorsys.hsv_to_rgb((hue + 0.5) % 1.0, 0.55, 0.62))
    px = [[bg] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            head = (x - 32) ** 2 + (y - 26) ** 2 <= 12 * 12
            shoulders = y >= 44 and abs(x - 32) <= 10 + (y - 44) * 1.2
            if head or shoulders:
                px[y][x] = body
    if band:
        for y in range(SIZE):
            for x in range(SIZE):
                if y < 6 or y >= SIZE - 4 or x < 3 or x >= SIZE - 3:
                    px[y][x] = band
        if first == 4001:  # the noble crown above the head
            for x in range(22, 43):
                top = 6 + int(4 * abs(math.sin((x - 22) * math.pi / 7)))
                for y in range(top, 14):
                    px[y][x] = band
    text = "%03d" % (n % 1000)
    ink = (255, 255, 255) if band else (40, 48, 60)
    for i, ch in enumerate(text):
        for r, row in enumerate(DIGITS[ch]):
            for c, bit in enumerate(row):
                if bit == "1":
                    for dy in range(2):
                        for dx in range(2):
                            px[SIZE - 16 + r * 2 + dy][4 + i * 8 + c * 2 + dx] = ink
    return px


def png(px):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) == 2 and argv[1] == "--list":
        for n in numbers():
            print("%d_2.png" % n)
        return 0
    if len(argv) != 2:
        sys.stderr.write("usage: faces.py OUTDIR | --list\n")
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for n in numbers():
        path = os.path.join(argv[1], "%d_2.png" % n)
        with open(path + ".tmp", "wb") as f:
            f.write(png(draw(n)))
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
