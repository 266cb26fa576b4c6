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
import struct
import sys
import zlib


def fail(message):
    sys.stderr.write("pngtogif: " + message + "\n")
    sys.exit(1)


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + ": not a PNG")
    pos, idat, head = 8, b"", None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if head is None:
        fail(path + ": no header")
    width, height, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in (2, 6) or interlace:
        fail(path + ": only 8-bit RGB or RGBA without interlace")
    if not 0 < width <= 4096 or not 0 < height <= 4096:
        fail(path + ": a side outside 1 to 4096")
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        fail(path + ": the picture data has the wrong length")
    pixels, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif f != 0:
                fail(path + ": unknown row filter %d" % f)
        for x in range(width):
            px = line[x * bpp:x * bpp + bpp]
            pixels.append(tuple(px) if bpp == 4 else tuple(px) + (255,))
        prev = line
    return width, height, pixels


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
    width, height, pixels = read_png(argv[1])
    colours = [on_white(p) for p in pixels]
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
