#!/usr/bin/env python3
"""Starts the gift-effect player the way the chat-room client does: the
text "zq|gift id|count|sender|receiver|unit|gift name" (nothing escaped) in
code page 936, scrambled with the shared gift-effect key into upper-case
hex, is the player's one argument; the player is APPDIR/zq and starts in
APPDIR. The client does not wait; with --wait this script does and exits
with the player's status.

usage: zq_launch.py [--wait] APPDIR GIFT_ID COUNT SENDER RECEIVER UNIT NAME

Without --wait it prints the player's process id. For example, seven
sports cars from Alice to Bob, with the application folder of a build:

    zq_launch.py build/app 7 520 Alice Bob 辆 跑车
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peercli  # noqa: E402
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
    p = peercli.parser(__doc__)
    p.add_argument("--wait", action="store_true", help="wait for the player and exit with its status")
    p.add_argument("appdir", metavar="APPDIR")
    p.add_argument("gift_id", type=int, metavar="GIFT_ID")
    p.add_argument("count", type=int, metavar="COUNT")
    for name in ("sender", "receiver", "unit", "name"):
        p.add_argument(name, metavar=name.upper())
    a = p.parse_args()
    player = os.path.join(os.path.abspath(a.appdir), "zq")
    if not os.access(player, os.X_OK):
        p.error("%s: no player there (build the application folder first)" % player)
    proc = launch(a.appdir, a.gift_id, a.count, a.sender, a.receiver, a.unit, a.name)
    if not a.wait:
        print(proc.pid)
        return 0
    return proc.wait()


if __name__ == "__main__":
    sys.exit(main())
