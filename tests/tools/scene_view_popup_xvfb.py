#!/usr/bin/env python3
"""A popup in a real GTK window: run on a virtual X server (run_xvfb.sh). scene-view
shows tests/fixtures/ui/popups.UI with the common style book; an XTEST click
(xdotool) on the object "opener" opens the popup "menu" in a window of its
own, which the screenshot must show right below the opener and which takes
the keyboard; Escape closes it; opened again by a click on another spot of
the opener, a click outside it (on the main window) closes it.

usage: scene_view_popup_xvfb.py PATH/TO/scene-view [SHOT.png]
Exit 0 on success, 77 when a tool is missing, 1 on failure."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scene_view_xvfb import find_window, shoot, fail, ended  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.normpath(os.path.join(HERE, "..", "fixtures", "ui", "popups.UI"))
STYLE_BOOK = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "skin", "Common", "vg.sk1"))
GREEN = (0x20, 0xB0, 0x40)
# The menu (120 x 80) opens below the opener (20, 20, 100 x 30).
MENU = (20, 50, 120, 80)
MENU_CENTRE = (20 + 60, 50 + 40)
OPENER = (70, 35)
# The second click on the opener lands well away from the first: the same
# spot again within the double-click time (the whole open-Escape sequence
# takes less on an idle machine) is a double click, which raises no click.
OPENER_AGAIN = (110, 28)
OUTSIDE = (300, 180)


def xdo(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=5)


def click(x, y):
    xdo("mousemove", x, y, "click", "1")


def focus_geometry():
    """(x, y, width, height) of the window that has the keyboard focus."""
    r = subprocess.run(["xdotool", "getwindowfocus", "getwindowgeometry", "--shell"], capture_output=True,
                       text=True, timeout=5)
    v = dict(line.split("=", 1) for line in r.stdout.split() if "=" in line)
    try:
        return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])
    except (KeyError, ValueError):
        return None


def wait_for(seconds, probe):
    deadline = time.monotonic() + seconds
    value = probe()
    while not value and time.monotonic() < deadline:
        time.sleep(0.1)
        value = probe()
    return value


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    if not shutil.which("xdotool"):
        print("xdotool missing: skipped")
        return 77
    scene_view = sys.argv[1]
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    env = dict(os.environ)
    env.pop("DUNSO_HEADLESS", None)
    with tempfile.TemporaryDirectory() as tmp:
        shot = os.path.join(tmp, "screen.ppm")
        xdo("mousemove", 0, 0)
        proc = subprocess.Popen([scene_view, FIXTURE, "--style", STYLE_BOOK, "--open-popup", "opener=menu"],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            where = wait_for(10, lambda: find_window(FIXTURE))
            if not where:
                return fail("no window for the fixture")
            left, top, _, _ = where
            # The window paints its red opener.
            # A generous wait: beside a full test run the first paint can be slow.
            if not wait_for(20, lambda: shoot(shot).rgb(left + OPENER[0], top + OPENER[1]) == (0xC0, 0x20, 0x20)):
                return fail("the window did not paint")
            mx, my = left + MENU_CENTRE[0], top + MENU_CENTRE[1]
            menu_place = (left + MENU[0], top + MENU[1], MENU[2], MENU[3])

            def menu_shown():
                return shoot(shot).rgb(mx, my) == GREEN

            click(left + OPENER[0], top + OPENER[1])
            if not wait_for(5, menu_shown):
                return fail(f"no popup below the opener: {shoot(shot).rgb(mx, my)} at {mx},{my}")
            # Escape must reach the popup's window: it takes the keyboard when
            # it opens.
            if not wait_for(10, lambda: focus_geometry() == menu_place):
                return fail(f"the popup did not take the keyboard: the focus is at {focus_geometry()}")
            if keep:
                subprocess.run(["import", "-window", "root", keep], check=False, timeout=10)
            print(f"popup shown at its place ({mx},{my})")

            xdo("key", "Escape")
            if not wait_for(5, lambda: not menu_shown()):
                return fail("Escape did not close the popup")
            print("Escape closed it")

            click(left + OPENER_AGAIN[0], top + OPENER_AGAIN[1])
            if not wait_for(5, menu_shown):
                return fail("the popup did not open again")
            click(left + OUTSIDE[0], top + OUTSIDE[1])
            if not wait_for(5, lambda: not menu_shown()):
                return fail("a click outside did not close the popup")
            print("a click outside closed it")
            if proc.poll() is not None:
                return fail(f"scene-view ended early: {proc.stderr.read()}")
            proc.terminate()
            if not ended(proc):
                return fail("scene-view did not end on SIGTERM")
            return 0
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


if __name__ == "__main__":
    sys.exit(main())
