#!/usr/bin/env python3
"""Independent codecs of the older class library's string helper.

    pollex_str.py pack TEXT_HEX          length prefix + zlib level 9
    pollex_str.py enc|dec KEY TEXT_HEX   rolling-XOR cipher

Inputs and outputs are bytes in hexadecimal. "ABC" with key 4660:

    $ tests/peers/pollex_str.py enc 4660 414243
    5333fd
"""
import struct
import sys
import zlib

import peercli
from str_scramble import step  # the key step both ciphers share


def encrypt(data, key):
    out = bytearray()
    for c in data:
        o = c ^ (key >> 8)
        out.append(o)
        key = step(key, o)
    return bytes(out)


def decrypt(data, key):
    out = bytearray()
    for c in data:
        out.append(c ^ (key >> 8))
        key = step(key, c)
    return bytes(out)


def main():
    p = peercli.parser(__doc__)
    sub = p.add_subparsers(dest="mode", required=True, metavar="MODE", parser_class=peercli.Parser)
    sub.add_parser("pack").add_argument("text_hex", type=bytes.fromhex, metavar="TEXT_HEX")
    for mode in ("enc", "dec"):
        q = sub.add_parser(mode)
        q.add_argument("key", type=int)
        q.add_argument("text_hex", type=bytes.fromhex, metavar="TEXT_HEX")
    a = p.parse_args()
    if a.mode == "pack":
        res = struct.pack("<I", len(a.text_hex)) + zlib.compress(a.text_hex, 9)
    else:
        res = encrypt(a.text_hex, a.key) if a.mode == "enc" else decrypt(a.text_hex, a.key)
    print(res.hex())
    return 0


if __name__ == "__main__":
    sys.exit(main())
