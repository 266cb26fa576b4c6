#!/usr/bin/env python3
"""Makes a .UI scene file from a template whose pictures are rendered PNG
files: every @NAME@ in the template becomes the hexadecimal bytes of the
picture given as NAME=FILE, in lines of 32 bytes, as a scene file carries
binary data.

  uiembed.py TEMPLATE OUT NAME=FILE ...
"""
import re
import sys


def fail(message):
    sys.stderr.write("uiembed: " + message + "\n")
    sys.exit(1)


def hex_lines(data, indent):
    text = data.hex().upper()
    return "\n".join(indent + text[i:i + 64] for i in range(0, len(text), 64))


def main(argv):
    if len(argv) < 3:
        fail("usage: uiembed.py TEMPLATE OUT NAME=FILE ...")
    pictures = {}
    for pair in argv[3:]:
        name, _, path = pair.partition("=")
        pictures[name] = open(path, "rb").read()
    template = open(argv[1], encoding="utf-8").read()
    used = set()

    def put(m):
        indent, name = m.group(1), m.group(2)
        if name not in pictures:
            fail("no picture for @%s@" % name)
        used.add(name)
        return hex_lines(pictures[name], indent)

    text = re.sub(r"^([ \t]*)@([A-Za-z0-9_]+)@[ \t]*$", put, template, flags=re.M)
    unused = set(pictures) - used
    if unused:
        fail("pictures not used: " + ", ".join(sorted(unused)))
    with open(argv[2], "w", encoding="utf-8", newline="\n") as out:
        out.write(text)


if __name__ == "__main__":
    main(sys.argv)
