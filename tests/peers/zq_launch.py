#!/usr/bin/env python3
"""Starts the gift-effect player the way the chat-room client does: the
text "zq|gift id|count|sender|receiver|unit|gift name" (nothing escaped) in
code page 936, scrambled with the shared gift-effect key into upper-case
hex, is the player's one argument; the player is APPDIR/zq and starts in
APPDIR. The client does not wait; with --wait this script does and exits
with the player's status.

usage: zq_launch.py [--wait] APPDIR GIFT_ID COUNT SENDER RECEIVER UNIT NAME
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from str_scramble import encrypt  # noqa: E402

GIFT_EFFECT_KEY = 0x5A3C  # the key the client and the player share


def argument(gift_id, count, sender, receiver, unit, name):
    text = "zq|%d|%d|%s|%s|%s|%s" % (gift_id, count, sender, receiver, unit, name)
    return encrypt(text.encode("gbk", errors="replace"), GIFT_EFFECT_KEY).decode("ascii")


def launch(appdir, gift_id, count, sender, receiver, unit, name, **popen):
    appdir = os.path.abspath(appdir)
    return subprocess.Popen([os.path.join(appdir, "zq"), argument(gift_id, count, sender, receiver, unit, name)],
                            cwd=appdir, **popen)


def main():
    args = sys.argv[1:]
    wait = bool(args) and args[0] == "--wait"
    if wait:
        args = args[1:]
    if len(args) != 7:
        print(__doc__, file=sys.stderr)
        return 2
    proc = launch(args[0], int(args[1]), int(args[2]), *args[3:])
    if not wait:
        print(proc.pid)
        return 0
    return proc.wait()


if __name__ == "__main__":
    sys.exit(main())
