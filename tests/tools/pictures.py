"""Reads the pictures the scene tests look at: PNG files (8-bit grey, grey
with alpha, palette, RGB and RGBA, not interlaced) and binary PPM (P6)
screenshots. Standard library only, so the check does not share a decoder
with the program that wrote the file."""
import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class Picture:
    """Straight RGBA, 4 bytes a pixel, rows top to bottom."""

    def __init__(self, width, height, rgba):
        assert len(rgba) == width * height * 4
        self.width, self.height, self.rgba = width, height, rgba

    def px(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"({x},{y}) outside {self.width}x{self.height}")
        i = (y * self.width + x) * 4
        return tuple(self.rgba[i:i + 4])

    def rgb(self, x, y):
        return self.px(x, y)[:3]


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(raw, height, stride, bpp):
    out = bytearray(height * stride)
    prev = bytearray(stride)
    pos = 0
    for y in range(height):
        if pos + 1 + stride > len(raw):
            raise ValueError("image data too short")
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                up_left = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + _paeth(left, prev[i], up_left)) & 0xFF
        elif kind != 0:
            raise ValueError(f"unknown filter {kind} in row {y}")
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return out


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError("not a PNG file")
    pos = len(PNG_SIGNATURE)
    header = None
    palette, trns, idat = b"", b"", []
    while True:
        if pos + 8 > len(data):
            raise ValueError("PNG ends without IEND")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or pos + 12 + length > len(data):
            raise ValueError(f"chunk {kind!r} runs past the end")
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError(f"bad CRC in chunk {kind!r}")
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            trns = body
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("no IHDR")
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError(f"unsupported PNG: depth {depth}, colour type {colour}, interlace {interlace}")
    stride = width * channels
    pixels = _unfilter(zlib.decompress(b"".join(idat)), height, stride, channels)
    if colour == 6:
        rgba = bytes(pixels)
    else:
        rgba = bytearray(width * height * 4)
        for i in range(width * height):
            s = pixels[i * channels:(i + 1) * channels]
            if colour == 0:
                rgba[i * 4:i * 4 + 4] = bytes((s[0], s[0], s[0], 255))
            elif colour == 4:
                rgba[i * 4:i * 4 + 4] = bytes((s[0], s[0], s[0], s[1]))
            elif colour == 2:
                rgba[i * 4:i * 4 + 4] = bytes((s[0], s[1], s[2], 255))
            else:
                k = s[0]
                a = trns[k] if k < len(trns) else 255
                rgba[i * 4:i * 4 + 4] = palette[k * 3:k * 3 + 3] + bytes((a,))
        rgba = bytes(rgba)
    return Picture(width, height, rgba)


def read_ppm(path):
    """Binary PPM with maxval 255, as ImageMagick writes it."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while pos < len(data) and data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1  # the single blank after maxval
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    rgb = data[pos:pos + width * height * 3]
    if len(rgb) != width * height * 3:
        raise ValueError("PPM too short")
    rgba = bytearray(width * height * 4)
    rgba[0::4], rgba[1::4], rgba[2::4] = rgb[0::3], rgb[1::3], rgb[2::3]
    rgba[3::4] = b"\xff" * (width * height)
    return Picture(width, height, bytes(rgba))
