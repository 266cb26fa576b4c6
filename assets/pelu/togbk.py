#!/usr/bin/env python3
"""Copies a settings file written in UTF-8 into the code page the program
reads its ini files in (GBK), with Windows line ends.

    togbk.py IN OUT
"""
import sys


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: togbk.py IN OUT\n")
        return 2
    with open(argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    with open(argv[2], "wb") as out:
        out.write("".join(line + "\r\n" for line in lines).encode("gbk"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
