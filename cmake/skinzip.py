#!/usr/bin/env python3
"""Packs XML layouts into a skin archive that has the same bytes on every
build (the client puts the archive's CRC-32 into its room login).

  skinzip.py OUT.zip ENTRY=SOURCE ...

Each layout is stored twice: under ENTRY, its path below the program folder
(the layout manager asks for that name), and under its bare file name (the
name the binders load in release mode). Two layouts of one bare name, in
any letter case, are refused: the archive finds names without regard to
case, and the second would shadow the first.

Info-ZIP `zip` packs the entries in byte order of their names, without
extra fields (-X) or folder entries (-D), every file dated 2000-01-01 00:00
UTC with mode 0644, so nothing of the build machine or the time of the
build reaches the archive.
"""
import os
import shutil
import subprocess
import sys
import tempfile

FIXED_TIME = 946684800  # 2000-01-01 00:00 UTC


def fail(message):
    sys.stderr.write("skinzip: " + message + "\n")
    sys.exit(1)


def main(argv):
    if len(argv) < 3:
        fail("usage: skinzip.py OUT.zip ENTRY=SOURCE ...")
    out = os.path.abspath(argv[1])
    entries = {}  # entry name -> source
    bare_seen = {}  # folded bare name -> entry
    for arg in argv[2:]:
        entry, sep, source = arg.partition("=")
        entry = entry.replace("\\", "/").strip("/")
        if not sep or not entry or not source or ".." in entry.split("/"):
            fail("bad argument " + arg)
        bare = entry.rsplit("/", 1)[-1]
        folded = bare.lower()
        if folded in bare_seen:
            fail("two layouts named %s: %s and %s" % (bare, bare_seen[folded], entry))
        bare_seen[folded] = entry
        for name in (entry, bare):
            if name in entries and entries[name] != source:
                fail("entry %s given twice" % name)
            entries[name] = source
    stage = tempfile.mkdtemp()
    try:
        for name, source in entries.items():
            path = os.path.join(stage, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            shutil.copyfile(source, path)
            os.chmod(path, 0o644)
            os.utime(path, (FIXED_TIME, FIXED_TIME))
        tmp = out + ".part"
        if os.path.exists(tmp):
            os.remove(tmp)
        names = sorted(entries, key=lambda n: n.encode("utf-8"))
        env = dict(os.environ, TZ="UTC")
        subprocess.run(["zip", "-X", "-D", "-q", "-9", tmp] + names, cwd=stage, env=env, check=True)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        os.replace(tmp, out)
    finally:
        shutil.rmtree(stage)


if __name__ == "__main__":
    main(sys.argv)
