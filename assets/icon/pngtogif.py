#!/usr/bin/env python3
"""Turns a PNG picture (8-bit RGB or RGBA, not interlaced, as rsvg-convert
writes it) into a GIF89a picture of one frame, the form of the icon files
the chat views and the user lists read (icon\\u_<group>.gif and the like).

  pngtogif.py IN.png OUT.gif

GIF keeps one transparent colour and no partial transparency: pixels less
than half covered become transparent, the others are laid on white (the
chat views' and lists' ground) and keep their colour. At most 255 colours
remain: the most frequent ones, every other pixel taking the nearest. The
output depends on the input alone.
"""
import os
import struct
import sys

# The PNG reader the asset build's picture scripts share (no bytecode
# written into the source tree).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
from pngread import PngError, read_png  # noqa: E402


def fail(message):
    sys.stderr.write("pngtogif: " + message + "\n")
    sys.exit(1)


def on_white(p):
    r, g, b, a = p
    if a < 128:
        return None
    k = a / 255.0
    return tuple(int(round(v * k + 255 * (1 - k))) for v in (r, g, b))


def palette_of(colours):
    """At most 255 colours: all of them when they fit, else the most
    frequent of the colours cut to five bits a channel."""
    counts = {}
    for c in colours:
        if c is not None:
            counts[c] = counts.get(c, 0) + 1
    if len(counts) <= 255:
        return sorted(counts)
    bins = {}
    for c, n in counts.items():
        key = tuple(v >> 3 for v in c)
        s = bins.setdefault(key, [0, 0, 0, 0])
        s[0] += n
        s[1] += c[0] * n
        s[2] += c[1] * n
        s[3] += c[2] * n
    best = sorted(bins.items(), key=lambda kv: (-kv[1][0], kv[0]))[:255]
    return sorted(tuple(int(round(s[i] / s[0])) for i in (1, 2, 3)) for _, s in best)


def nearest(c, pal, cache):
    hit = cache.get(c)
    if hit is None:
        hit = min(range(len(pal)), key=lambda i: (pal[i][0] - c[0]) ** 2 + (pal[i][1] - c[1]) ** 2 +
                  (pal[i][2] - c[2]) ** 2)
        cache[c] = hit
    return hit


def lzw(indices, min_size):
    """The pixels as GIF's LZW codes without building a dictionary: every
    pixel is a code of its own, and a clear code follows each run short
    enough that the decoder's table never widens the codes. Pictures grow
    larger than compressed ones; icons stay small and every decoder reads
    them the same way."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    width = min_size + 1
    run = (1 << min_size) - 2
    out, acc, nbits = bytearray(), 0, 0

    def put(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 255)
            acc >>= 8
            nbits -= 8

    for i, k in enumerate(indices):
        if i % run == 0:
            put(clear)
        put(k)
    put(end)
    if nbits:
        out.append(acc & 255)
    return bytes(out)


def main(argv):
    if len(argv) != 3:
        fail("usage: pngtogif.py IN.png OUT.gif")
    try:
        width, height, rows = read_png(argv[1], 4096)
    except (OSError, PngError) as e:
        fail(str(e))
    colours = [on_white(p) for row in rows for p in row]
    pal = palette_of(colours)
    transparent = len(pal)
    entries = pal + [(255, 255, 255)]
    bits = 1
    while (1 << bits) < len(entries):
        bits += 1
    entries += [(0, 0, 0)] * ((1 << bits) - len(entries))
    cache = {}
    indices = [transparent if c is None else nearest(c, pal, cache) for c in colours]
    min_size = max(2, bits)
    data = lzw(indices, min_size)
    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", width, height, 0x80 | 0x70 | (bits - 1), 0, 0)
    for r, g, b in entries:
        gif += bytes((r, g, b))
    gif += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 0x01, 0, transparent, 0)
    gif += struct.pack("<BHHHHB", 0x2C, 0, 0, width, height, 0)
    gif.append(min_size)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        gif.append(len(chunk))
        gif += chunk
    gif += b"\x00\x3b"
    with open(argv[2], "wb") as f:
        f.write(gif)


if __name__ == "__main__":
    main(sys.argv)
