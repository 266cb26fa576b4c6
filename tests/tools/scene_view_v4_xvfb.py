#!/usr/bin/env python3
"""The picture control set in a real GTK window: run on a virtual X server
(run_xvfb.sh). Opens controls.UI with the pictures of
tests/fixtures/vg/v4pictures.py; the screenshot shows the desktop at the
window's rounded corner and the background's picture next to it; a drag
(xdotool, the X server's test extension) in the background's top band
moves the window; the maximise button fills the work area and a second
click restores the window; a tab click switches the pages.

usage: scene_view_v4_xvfb.py PATH/TO/scene-view [SCREENSHOT.png]
Exit 0 on success, 77 without a display or the tools, 1 on failure."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scene_view_stdcontrols_xvfb import fail, wait_for, xdo  # noqa: E402
from scene_view_xvfb import find_window, shoot  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "fixtures", "ui", "controls.UI")
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "vg"))
import v4pictures  # noqa: E402
from v4pictures import rgb  # noqa: E402

NAME = "controls.UI"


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
    xdo("mousemove", 0, 0)
    env = dict(os.environ, DUNSO_APPDIR=tmp)
    proc = subprocess.Popen([scene_view, fixture], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            cwd=tmp, env=env)
    corner = rgb(v4pictures.corner(0, 5, 30))
    try:
        state = {}

        def shown():
            where = find_window(fixture)
            if not where:
                return False
            state["where"] = where
            pic = shoot(shot)
            return pic.rgb(where[0] + 5, where[1] + 30) == corner

        if not wait_for(10, shown):
            return fail(f"no painted window (exit {proc.poll()})")
        left, top, width, height = state["where"]
        if (width, height) != (400, 300):
            return fail(f"window is {width}x{height}")
        pic = shoot(shot)
        if keep:
            subprocess.run(["convert", shot, keep], check=False, timeout=10)
        desktop = pic.rgb(5, 5) if left > 10 else pic.rgb(639, 479)
        for x, y in ((0, 0), (width - 1, 0), (0, height - 1)):
            if pic.rgb(left + x, top + y) != desktop:
                return fail(f"corner {x},{y} shows {pic.rgb(left + x, top + y)}, the desktop is {desktop}")
        if pic.rgb(left + 10, top + 10) == desktop:
            return fail("the window's picture is cut away inside its corner")

        # A drag in the band at the top moves the window.
        xdo("mousemove", left + 250, top + 75)
        time.sleep(0.2)
        xdo("mousedown", "1")
        for step in range(1, 7):
            xdo("mousemove", left + 250 + step * 10, top + 75 + step * 6)
            time.sleep(0.05)
        xdo("mouseup", "1")
        moved = wait_for(5, lambda: (find_window(fixture) or (0, 0))[:2] != (left, top) and find_window(fixture))
        if not moved:
            return fail("the drag did not move the window")
        left, top = moved[0], moved[1]

        # The maximise button fills the work area; a second click restores.
        xdo("mousemove", left + 368, top + 16)
        time.sleep(0.2)
        xdo("click", "1")
        big = wait_for(5, lambda: (find_window(fixture) or (0, 0, 0, 0))[2] > 400 and find_window(fixture))
        if not big or big[2:] != (640, 480):
            return fail(f"maximised window is {big}")
        # Past the double-click time (400 ms), so the second click on the
        # same spot of the window is a click of its own, not a double click.
        xdo("mousemove", big[0] + 368, big[1] + 16)
        time.sleep(0.6)
        xdo("click", "1")
        small = wait_for(5, lambda: (find_window(fixture) or (0, 0, 999, 0))[2] == 400 and find_window(fixture))
        if not small or small[2:] != (400, 300):
            return fail(f"restored window is {small}")
        left, top = small[0], small[1]

        # The second tab shows its page in the holder.
        xdo("mousemove", left + 245, top + 46)
        time.sleep(0.2)
        xdo("click", "1")
        if not wait_for(5, lambda: shoot(shot).rgb(left + 100, top + 250) == (0x40, 0xC0, 0x40)):
            return fail(f"the second page does not show: {shoot(shot).rgb(left + 100, top + 250)}")

        proc.send_signal(signal.SIGTERM)
        try:
            proc.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            return fail("scene-view did not end within 5 s of SIGTERM")
        if proc.returncode != 0:
            return fail(f"scene-view exited with {proc.returncode}")
        print("rounded corners, drag, maximise and restore, tab click in a GTK window: ok")
        return 0
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
