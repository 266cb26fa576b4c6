"""Reads the PNG pictures the asset build renders from SVG (8-bit RGB or
RGBA, not interlaced, as rsvg-convert writes them) for the scripts that
turn them into other picture forms (icowrap.py, assets/icon/pngtogif.py).

read_png(path, max_side) gives (width, height, rows): rows top down, each
a list of (r, g, b, a) pixels (a = 255 for RGB). Anything else, a picture
wider or higher than max_side, or a damaged file raises PngError with the
reason.
"""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


class PngError(Exception):
    pass


def _chunks(data, path):
    pos = len(SIGNATURE)
    while pos < len(data):
        if pos + 12 > len(data):
            raise PngError(path + ": a chunk cut short")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if pos + 12 + length > len(data):
            raise PngError(path + ": a chunk runs past the end of the file")
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def _unfilter(raw, width, height, bpp, path):
    stride = width * bpp
    if len(raw) != height * (stride + 1):
        raise PngError(path + ": the picture data has the wrong length")
    rows, prev = [], bytearray(stride)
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
                raise PngError(path + ": unknown row filter %d" % f)
        rows.append(line)
        prev = line
    return rows


def read_png(path, max_side):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != SIGNATURE:
        raise PngError(path + ": not a PNG")
    idat, head = b"", None
    for kind, body in _chunks(data, path):
        if kind == b"IHDR":
            if len(body) != 13:
                raise PngError(path + ": a damaged header")
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if head is None:
        raise PngError(path + ": no header")
    width, height, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in (2, 6) or interlace:
        raise PngError(path + ": only 8-bit RGB or RGBA without interlace")
    if not 0 < width <= max_side or not 0 < height <= max_side:
        raise PngError(path + ": a side outside 1 to %d" % max_side)
    try:
        raw = zlib.decompress(idat)
    except zlib.error as e:
        raise PngError(path + ": the picture data does not inflate (%s)" % e)
    bpp = 4 if colour == 6 else 3
    rows = _unfilter(raw, width, height, bpp, path)
    opaque = () if bpp == 4 else (255,)
    return width, height, [[tuple(r[x * bpp:x * bpp + bpp]) + opaque for x in range(width)] for r in rows]
