#!/usr/bin/env python3
"""Independent codecs of the older class library's string helper.

usage: pollex_str.py pack TEXT_HEX          length prefix + zlib level 9
       pollex_str.py enc|dec KEY TEXT_HEX   rolling-XOR cipher
Inputs and outputs are bytes in hexadecimal.
"""
import struct
import sys
import zlib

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
    if sys.argv[1] == "pack":
        data = bytes.fromhex(sys.argv[2])
        res = struct.pack("<I", len(data)) + zlib.compress(data, 9)
    else:
        key, data = int(sys.argv[2]), bytes.fromhex(sys.argv[3])
        res = encrypt(data, key) if sys.argv[1] == "enc" else decrypt(data, key)
    print(res.hex())


if __name__ == "__main__":
    main()
