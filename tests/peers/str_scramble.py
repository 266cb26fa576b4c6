#!/usr/bin/env python3
"""Independent string scrambler for the tests.

    str_scramble.py enc|dec KEY TEXT_HEX

TEXT_HEX is the input's bytes in hexadecimal (so any bytes pass the shell);
prints the result's bytes in hexadecimal. "ABC" with key 4660:

    $ tests/peers/str_scramble.py enc 4660 414243
    353333334644
"""
import sys

import peercli

MUL = 0xA3C5  # shared key-step constants of the scrambler
ADD = 0x3B17


def step(key, v):
    return ((v + key) * MUL + ADD) & 0xFFFF


def encrypt(text, key):
    out = bytearray()
    for c in text:
        h = key >> 8
        x = c ^ h
        if x == 0:
            out.append(c)
            key = step(key, 0)
        else:
            out.append(x)
            key = step(key, x)
    return "".join("%02X" % b for b in out).encode()


def hex_value(ch):
    return ch - 48 if 48 <= ch <= 57 else ch - 55


def decrypt(text, key):
    raw = bytes(((hex_value(text[2 * i]) * 16 + hex_value(text[2 * i + 1])) & 0xFF)
                for i in range(len(text) // 2))
    out = bytearray()
    for c in raw:
        h = key >> 8
        if c == h:
            out.append(c)
            key = step(key, 0)
        else:
            out.append(c ^ h)
            key = step(key, c)
    return bytes(out).split(b"\0", 1)[0]


def main():
    p = peercli.parser(__doc__)
    p.add_argument("mode", choices=["enc", "dec"])
    p.add_argument("key", type=int)
    p.add_argument("text_hex", type=bytes.fromhex, metavar="TEXT_HEX")
    a = p.parse_args()
    res = encrypt(a.text_hex, a.key) if a.mode == "enc" else decrypt(a.text_hex, a.key)
    print(res.hex())
    return 0


if __name__ == "__main__":
    sys.exit(main())
