#!/usr/bin/env python3
"""The hosted window controls of vclhost.UI in a real GTK window: run under
a virtual X server (run_xvfb.sh). The screenshot shows each control (web views, the
chat editor, an edit, a combo box, the lists, the picture views) over its
host's rectangle inside the magenta padding, the video picture's back
picture in its native view at the right place, and nothing of the video
picture whose parent is hidden.

usage: scene_view_vclhost_xvfb.py PATH/TO/scene-view [SCREENSHOT.png]
Exit 0 on success, 77 without a display or the tools, 1 on failure."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scene_view_stdcontrols_xvfb import dark, fail, wait_for, xdo  # noqa: E402
from scene_view_vclhost_test import FIXTURE, HOSTS, PADDING, host_faults  # noqa: E402
from scene_view_xvfb import ended_cleanly, find_window, shoot  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "vg"))
import v4pictures  # noqa: E402

NAME = "vclhost.UI"


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    if not shutil.which("xdotool") or not shutil.which("xwininfo"):
        print("xdotool or xwininfo missing: skipped")
        return 77
    scene_view = sys.argv[1]
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    tmp = tempfile.mkdtemp()
    v4pictures.make(tmp)
    shot = os.path.join(tmp, "screen.ppm")
    fixture = os.path.join(tmp, NAME)
    shutil.copy(FIXTURE, fixture)
    env = dict(os.environ, DUNSO_APPDIR=tmp)
    proc = subprocess.Popen([scene_view, fixture], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            cwd=tmp, env=env)
    try:
        state = {}

        def placed():
            where = find_window(fixture)
            if not where:
                return False
            state["where"] = where
            state["faults"] = host_faults(shoot(shot).rgb, where[0], where[1])
            return not state["faults"]

        # The web views paint a moment after the window shows.
        if not wait_for(20, placed):
            code = proc.poll()
            err = proc.stderr.read()[-800:] if code is not None else ""
            return fail(f"hosted controls (exit {code}): {state.get('faults', 'no window')} {err}")
        left, top, width, height = state["where"]
        if (width, height) != (480, 360):
            return fail(f"window is {width}x{height}")
        box = {n: (x, y, w, h) for n, x, y, w, h in HOSTS}

        def inner(name):
            x, y, w, h = box[name]
            return x + PADDING + 3, y + PADDING + 3, x + w - PADDING - 3, y + h - PADDING - 3

        # The combo box is the window system's: its button shows the arrow
        # (the form's own picture has only a plain box there).
        pic = shoot(shot)
        x0, y0, x1, y1 = inner("combo")
        arrow = sum(1 for y in range(y0, y1) for x in range(x0, x1) if max(pic.rgb(left + x, top + y)) < 0xB0)
        if arrow < 3:
            return fail("no drop-down arrow in the combo box")
        # The edit takes the keyboard at its place: a click on it, typing,
        # and the text shows inside its rectangle.
        ex, ey, ew, eh = box["edit"]
        xdo("mousemove", left + ex + ew // 2, top + ey + eh // 2)
        xdo("click", "1")
        xdo("type", "--delay", "20", "WWWW")
        if not wait_for(5, lambda: dark(shoot(shot), left, top, *inner("edit")) > 10):
            return fail("typed text does not show in the edit")
        if keep:
            subprocess.run(["convert", shot, "-crop", f"{width}x{height}+{left}+{top}", keep], check=False,
                           timeout=10)
        proc.send_signal(signal.SIGTERM)
        return ended_cleanly(proc, "SIGTERM",
                             "hosted controls over their rectangles, hidden with a hidden parent, in a GTK window")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
