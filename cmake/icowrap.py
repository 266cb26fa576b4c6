#!/usr/bin/env python3
"""Wraps a PNG picture (8-bit RGBA or RGB, not interlaced, as rsvg-convert
writes it) into an .ico file holding one 32-bit BMP image with its AND
mask, the icon form every icon reader takes (some refuse PNG entries).

  icowrap.py IN.png OUT.ico
"""
import struct
import sys

sys.dont_write_bytecode = True  # the source tree stays as it is
from pngread import PngError, read_png  # noqa: E402


def fail(message):
    sys.stderr.write("icowrap: " + message + "\n")
    sys.exit(1)


def main(argv):
    if len(argv) != 3:
        fail("usage: icowrap.py IN.png OUT.ico")
    try:
        width, height, pixels = read_png(argv[1], 256)  # the largest icon
    except (OSError, PngError) as e:
        fail(str(e))
    mask_row = (width + 31) // 32 * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):  # bottom-up
        bits = bytearray(mask_row)
        for x, (r, g, b, a) in enumerate(row):
            xor += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + bytes(xor) + bytes(mask)
    head = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image), 6 + 16)
    with open(argv[2], "wb") as out:
        out.write(head + entry + image)


if __name__ == "__main__":
    main(sys.argv)
