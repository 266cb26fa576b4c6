#!/usr/bin/env python3
"""The standard controls in a real GTK window: run on a virtual X server
(run_xvfb.sh). Opens stdcontrols.UI, photographs the screen with
ImageMagick `import` and checks the styled controls; clicks the text box and
types "abc" with xdotool (the X server's test extension), drags the track
bar's thumb and turns the wheel over the list box; the pictures change
where they should, and the texts printed at exit (--dump-text) show "abc".

usage: scene_view_stdcontrols_xvfb.py PATH/TO/scene-view [SCREENSHOT.png]
Exit 0 on success, 77 without a display or the tools, 1 on failure."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scene_view_xvfb import find_window, shoot  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "fixtures", "ui", "stdcontrols.UI")
NAME = "stdcontrols.UI"


def xdo(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=5)


def fail(why):
    print(f"FAIL: {why}", file=sys.stderr)
    return 1


def wait_for(seconds, probe):
    deadline = time.monotonic() + seconds
    value = probe()
    while not value and time.monotonic() < deadline:
        time.sleep(0.1)
        value = probe()
    return value


def blueish(c):
    return c[2] > c[0] + 40


def dark(pic, left, top, x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if max(pic.rgb(left + x, top + y)) < 0x80)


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
    shot = os.path.join(tmp, "screen.ppm")
    fixture = os.path.join(tmp, NAME)
    shutil.copy(FIXTURE, fixture)
    xdo("mousemove", 0, 0)
    proc = subprocess.Popen([scene_view, fixture, "--dump-text"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, cwd=tmp)
    try:
        state = {}

        def shown():
            where = find_window(fixture)
            if not where:
                return False
            state["where"] = where
            pic = shoot(shot)
            left, top = where[0], where[1]
            # Painted: the check box's mark is the style's blue.
            return blueish(pic.rgb(left + 17, top + 54))

        if not wait_for(10, shown):
            return fail(f"no painted window (exit {proc.poll()})")
        left, top, width, height = state["where"]
        if (width, height) != (320, 240):
            return fail(f"window is {width}x{height}")
        before = shoot(shot)
        if keep:
            subprocess.run(["convert", shot, keep], check=False, timeout=10)
        for what, (x, y), ok in [("button face", (20, 30), lambda c: abs(c[0] - c[2]) < 30 and c[0] > 0xB0),
                                 ("radio mark", (147, 54), blueish), ("track thumb", (43, 185), blueish),
                                 ("list box", (270, 160), lambda c: c == (0xFF, 0xFF, 0xFF))]:
            if not ok(before.rgb(left + x, top + y)):
                return fail(f"{what}: {before.rgb(left + x, top + y)}")

        # A click into the text box and three keys.
        xdo("mousemove", left + 40, top + 86)
        time.sleep(0.2)
        xdo("click", "1")
        time.sleep(0.2)
        xdo("type", "--delay", "50", "abc")
        if not wait_for(5, lambda: dark(shoot(shot), left, top, 12, 77, 148, 95) >
                        dark(before, left, top, 12, 77, 148, 95) + 15):
            return fail("typing did not show in the text box")

        # A drag of the track's thumb to the right end.
        xdo("mousemove", left + 43, top + 185)
        time.sleep(0.1)
        xdo("mousedown", "1")
        for x in range(50, 160, 15):
            xdo("mousemove", left + x, top + 185)
            time.sleep(0.03)
        xdo("mouseup", "1")
        if not wait_for(5, lambda: blueish(shoot(shot).rgb(left + 145, top + 185))):
            return fail("the thumb did not follow the drag")

        # Three notches of the wheel over the list: its first row changes.
        row = [before.rgb(left + x, top + 115) for x in range(165, 200)]
        xdo("mousemove", left + 220, top + 130)
        time.sleep(0.1)
        xdo("click", "5")
        if not wait_for(5, lambda: [shoot(shot).rgb(left + x, top + 115) for x in range(165, 200)] != row):
            return fail("the wheel did not scroll the list")

        proc.send_signal(signal.SIGTERM)
        try:
            out, err = proc.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            return fail("scene-view did not end within 5 s of SIGTERM")
        if proc.returncode != 0:
            return fail(f"scene-view exited with {proc.returncode}: {err}")
        if "E_Input=abc" not in out.splitlines():
            return fail(f"texts at exit: {out!r}")
        print("click, typing, thumb drag and wheel in a GTK window: ok")
        return 0
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
