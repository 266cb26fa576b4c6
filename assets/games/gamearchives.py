#!/usr/bin/env python3
"""The download archives of the demo games and the launcher's settings
file that names them.

  gamearchives.py PROGRAM ARCHIVE_DIR SETTINGS_XML URL_BASE

Packs PROGRAM (the demo game) once under each game's file name, as the only
entry of ARCHIVE_DIR/<name>.zip (an executable file, every field that could
vary between builds fixed: time stamp, order, attributes, compression), and
writes SETTINGS_XML (config\\GameSetup.xml) with each game's download
address URL_BASE + <name>.zip; the checked game also carries the archive's
SHA-256, the other carries none, so the launcher asks before installing it.
"""
import hashlib
import os
import sys
import zipfile

# (code, file name in the program folder, whether its digest is given)
GAMES = [(4001, "mib", True), (4003, "plim", False)]
STAMP = (2024, 1, 1, 0, 0, 0)


def pack(program, archive, name):
    with open(program, "rb") as f:
        data = f.read()
    info = zipfile.ZipInfo(name, STAMP)
    info.create_system = 3                       # Unix: the mode below counts
    info.external_attr = (0o100755 & 0xFFFF) << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    tmp = archive + ".tmp"
    with zipfile.ZipFile(tmp, "w") as z:
        z.writestr(info, data, compresslevel=9)
    os.replace(tmp, archive)
    with open(archive, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    program, out_dir, settings, base = argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    rows = []
    for code, name, checked in GAMES:
        digest = pack(program, os.path.join(out_dir, name + ".zip"), name)
        attrs = 'Setupurl="%s%s.zip"' % (base, name)
        if checked:
            attrs += ' Sha256="%s"' % digest
        rows.append("  <Game_%d %s/>" % (code, attrs))
    os.makedirs(os.path.dirname(settings), exist_ok=True)
    with open(settings, "w", encoding="utf-8", newline="\r\n") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<root>\n%s\n</root>\n' % "\n".join(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
