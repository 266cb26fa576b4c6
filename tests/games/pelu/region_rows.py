#!/usr/bin/env python3
"""Window shape of a 32-bit BMP as one-row runs, from the file alone.

Usage: region_rows.py FILE.bmp

The colour of the top-left pixel, and that colour plus one in each
channel (capped at 255), is the key; every run of other pixels in a row is
printed as "top left right" (right exclusive), rows top to bottom.
"""
import struct
import sys


def read_bmp(path):
    data = open(path, 'rb').read()
    if data[:2] != b'BM':
        raise SystemExit('not a BMP')
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height, planes, bpp = struct.unpack_from('<iiHH', data, 18)
    if bpp != 32:
        raise SystemExit('only 32-bit pictures')
    bottom_up = height > 0
    height = abs(height)
    rows = []
    for r in range(height):
        start = offset + r * width * 4
        row = []
        for x in range(width):
            b, g, red, _a = data[start + 4 * x:start + 4 * x + 4]
            row.append((red, g, b))
        rows.append(row)
    if bottom_up:
        rows.reverse()
    return rows


def main():
    rows = read_bmp(sys.argv[1])
    key = rows[0][0]
    lo = key
    hi = tuple(min(c + 1, 255) for c in key)

    def keyed(p):
        return all(lo[i] <= p[i] <= hi[i] for i in range(3))

    for y, row in enumerate(rows):
        x = 0
        while x < len(row):
            while x < len(row) and keyed(row[x]):
                x += 1
            start = x
            while x < len(row) and not keyed(row[x]):
                x += 1
            if x > start:
                print(y, start, x)


if __name__ == '__main__':
    main()
