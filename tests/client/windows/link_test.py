#!/usr/bin/env python3
"""The client program keeps WebKit off its start: neither dunso itself nor
any library it loads at start needs WebKitGTK or JavaScriptCore; the HTML
views' module, opened with the first view, is what carries them.

  link_test.py DUNSO [WEBKIT_MODULE]
"""
import struct
import subprocess
import sys
import unittest

ARGS = sys.argv[1:]
DUNSO = ARGS[0] if ARGS else ""
MODULE = ARGS[1] if len(ARGS) > 1 else None
WEB_LIBS = ("libwebkit2gtk", "libjavascriptcoregtk")


def needed(path):
    """The DT_NEEDED names of a 64-bit little-endian ELF file, read from its
    section headers (the dynamic section and the string table it links)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise ValueError("%s: not a 64-bit little-endian ELF file" % path)
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum = struct.unpack_from("<HH", data, 0x3A)
    sections = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize) for i in range(shnum)]
    names = []
    for s in sections:
        if s[1] != 6:  # SHT_DYNAMIC
            continue
        strtab = sections[s[6]]
        off, size = s[4], s[5]
        for pos in range(off, off + size, 16):
            tag, val = struct.unpack_from("<qQ", data, pos)
            if tag == 0:
                break
            if tag == 1:  # DT_NEEDED
                start = strtab[4] + val
                names.append(data[start:data.index(b"\0", start)].decode())
    return names


def loaded(path):
    """Every library the loader maps for path at start, as ldd lists them."""
    out = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    return [line.split()[0] for line in out.splitlines() if line.strip()]


def web(names):
    return [n for n in names if n.startswith(WEB_LIBS)]


class ClientLinks(unittest.TestCase):
    def test_program_needs_no_webkit(self):
        direct = needed(DUNSO)
        self.assertTrue(direct, "dunso names no libraries at all")
        self.assertEqual(web(direct), [])

    def test_nothing_loaded_at_start_needs_webkit(self):
        libs = loaded(DUNSO)
        self.assertTrue(libs, "ldd lists nothing")
        self.assertEqual(web(libs), [])

    @unittest.skipUnless(MODULE, "built without the GTK backend")
    def test_module_carries_webkit(self):
        self.assertTrue(any(n.startswith("libwebkit2gtk") for n in needed(MODULE)))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
