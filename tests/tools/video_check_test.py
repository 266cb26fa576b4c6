#!/usr/bin/env python3
"""video-check on the built-in test-pattern camera (no camera is at hand
in CI): the list, and grabbed frames read back from the PNG file with
Python's own zlib (bars, the frame number row).

usage: video_check_test.py PATH/TO/video-check"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

VIDEO_CHECK = None

# The bars as 100% colours, RGB.
BARS = [(255, 255, 255), (255, 255, 0), (0, 255, 255), (0, 255, 0),
        (255, 0, 255), (255, 0, 0), (0, 0, 255), (0, 0, 0)]


def read_png(path):
    """Width, height and rows of RGBA bytes of an 8-bit RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour == 6, (depth, colour)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride, rows, prev = 4 * width, [], bytearray(4 * width)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def run(*args, env=None):
    e = dict(os.environ)
    e.pop("DUNSO_TEST_CAMERA", None)
    e.update(env or {})
    return subprocess.run([VIDEO_CHECK, *args], capture_output=True, text=True, env=e, timeout=60)


class VideoCheck(unittest.TestCase):
    def test_list(self):
        r = run("list", "--pattern")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("测试图案 (built in)", r.stdout)
        # The setting by the environment does the same.
        r = run("list", env={"DUNSO_TEST_CAMERA": "1"})
        self.assertIn("测试图案", r.stdout)

    def test_grab(self):
        with tempfile.TemporaryDirectory() as d:
            for index, size in ((0, (160, 120)), (4, (640, 480))):
                out = os.path.join(d, "frame%d.png" % index)
                r = run("grab", out, "--pattern", "--size-index", str(index), "--frames", "3")
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertIn("format YUYV", r.stdout)
                w, h, rows = read_png(out)
                self.assertEqual((w, h), size)
                for b, colour in enumerate(BARS):
                    x = b * (w // 8) + w // 16
                    px = tuple(rows[h - 3][4 * x:4 * x + 3])
                    for got, want in zip(px, colour):
                        self.assertLessEqual(abs(got - want), 2, (b, px))
                # The third frame is number 2: binary ...010 in the top row.
                bits = "".join("1" if rows[0][4 * (4 * c + 1) + 1] > 128 else "0" for c in range(32))
                self.assertEqual(int(bits, 2), 2)

    def test_failures(self):
        r = run("grab", "/nonexistent/x.png", "--pattern", "--device", "0")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(run("grab").returncode, 2)
        self.assertEqual(run("grab", "x.png", "--size-index", "5").returncode, 2)


if __name__ == "__main__":
    VIDEO_CHECK = sys.argv.pop(1)
    unittest.main()
