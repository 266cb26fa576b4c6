"""The virtual screen read by the tests in their own process: one GetImage
request to the X server through libX11, where ImageMagick's import takes a
program start and an encoding for every photograph (and its convert
another start and a decoding for every look into one). The polling waits
of the tests on X take many photographs, so this is most of their
processor time, and a slow photograph under load misses short-lived
frames."""
import ctypes
import ctypes.util
import struct
import subprocess
import threading
import zlib


class _Screen:
    """The display of DISPLAY, opened at the first photograph."""

    def __init__(self):
        self.x11 = None
        try:
            x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        except OSError:
            return
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
            [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        x11.XGetImage.restype = ctypes.POINTER(_XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11, self.display = x11, None

    def grab(self):
        """The whole screen as (width, height, rows of RGB bytes), or None
        where it cannot be read this way (no libX11, no display, a depth
        other than 24 in 32-bit pixels)."""
        if not self.x11:
            return None
        if not self.display:
            self.display = self.x11.XOpenDisplay(None)
            if not self.display:
                return None
        root = self.x11.XDefaultRootWindow(self.display)
        unused = ctypes.c_ulong()
        x, y = ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not self.x11.XGetGeometry(self.display, root, ctypes.byref(unused), ctypes.byref(x), ctypes.byref(y),
                                     ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth)):
            return None
        all_planes = ctypes.c_ulong(-1).value
        image = self.x11.XGetImage(self.display, root, 0, 0, w.value, h.value, all_planes, 2)  # ZPixmap
        if not image:
            return None
        try:
            im = image.contents
            if im.bits_per_pixel != 32 or im.depth != 24 or im.byte_order != 0 or \
                    (im.red_mask, im.green_mask, im.blue_mask) != (0xFF0000, 0xFF00, 0xFF):
                return None
            width, height, stride = im.width, im.height, im.bytes_per_line
            raw = ctypes.string_at(im.data, stride * height)
        finally:
            # XDestroyImage is a macro calling the image's own function
            ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)(image.contents.destroy_image)(
                ctypes.cast(image, ctypes.c_void_p))
        packed = raw if stride == 4 * width else b"".join(raw[r * stride:r * stride + 4 * width] for r in range(height))
        rgb = bytearray(3 * width * height)
        rgb[0::3], rgb[1::3], rgb[2::3] = packed[2::4], packed[1::4], packed[0::4]
        return width, height, bytes(rgb)


class _XImage(ctypes.Structure):
    """Xlib's XImage, up to its destroy function (the second of the
    functions it carries, after the create function)."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p), ("destroy_image", ctypes.c_void_p)]


_screen = _Screen()


def grab(seconds=20):
    """The whole screen as (width, height, RGB bytes, row after row), or
    None where it cannot be read this way (no libX11, no display, pixels
    other than 24-bit colour in 32 bits); the caller then falls back to
    ImageMagick. A server that does not answer within the seconds (one
    held by a client's grab, say) raises TimeoutError: Xlib itself would
    wait for ever."""
    got = []
    reader = threading.Thread(target=lambda: got.append(_screen.grab()), daemon=True)
    reader.start()
    reader.join(seconds)
    if reader.is_alive():
        raise TimeoutError("the X server did not answer a screen read within %d s" % seconds)
    return got[0] if got else None


def write_png(path, width, height, rgb):
    """RGB bytes as an 8-bit PNG file (quickly compressed)."""
    row = 3 * width
    body = b"".join(b"\x00" + rgb[r * row:(r + 1) * row] for r in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(body, 1)) + chunk(b"IEND", b""))


def write_ppm(path, width, height, rgb):
    """RGB bytes as a binary PPM file, as ImageMagick writes it."""
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + rgb)


def shot_ppm(path):
    """Photographs the whole screen into the binary PPM file at path, with
    ImageMagick's import where the screen cannot be read here."""
    got = grab()
    if got:
        write_ppm(path, *got)
    else:
        subprocess.run(["import", "-window", "root", "-depth", "8", f"ppm:{path}"], check=True, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
