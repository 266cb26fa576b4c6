#!/usr/bin/env python3
"""scene-view in a real GTK window: run under xvfb-run (run_xvfb.sh). Opens
the smoke fixture, waits for its window, photographs the screen with
ImageMagick `import`, checks the pixels where the window should be, then
ends the program with SIGTERM and checks that it closed cleanly.

usage: scene_view_xvfb.py PATH/TO/scene-view
Exit 0 on success, 77 when there is no display or no `import`, 1 on failure."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pictures import read_ppm  # noqa: E402
import smoke_ui as ui  # noqa: E402


def fail(why):
    print(f"FAIL: {why}", file=sys.stderr)
    return 1


def find_window(title):
    """(left, top, width, height) of the top-level window with this title."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, timeout=5).stdout
    for line in tree.splitlines():
        if f'"{title}"' in line:
            m = re.search(r"\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s", line)
            if m:
                w, h, x, y = map(int, m.groups())
                return x, y, w, h
    return None


def shoot(path):
    subprocess.run(["import", "-window", "root", "-depth", "8", f"ppm:{path}"], check=True, timeout=10,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return read_ppm(path)


def mismatches(pic, left, top):
    return [(x, y, pic.rgb(left + x, top + y), colour) for (x, y), colour in ui.SOLID_POINTS
            if pic.rgb(left + x, top + y) != colour]


def main():
    if not os.environ.get("DISPLAY") or not shutil.which("import") or not shutil.which("xwininfo"):
        print("no display, import or xwininfo: skipped")
        return 77
    scene_view = os.path.abspath(sys.argv[1])
    env = dict(os.environ)
    env.pop("DUNSO_HEADLESS", None)
    with tempfile.TemporaryDirectory() as tmp:
        # The window's title is the file name as given.
        fixture = os.path.join(tmp, "smoke.UI")
        shutil.copyfile(ui.FIXTURE, fixture)
        shot = os.path.join(tmp, "screen.ppm")
        proc = subprocess.Popen([scene_view, fixture], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)
        try:
            # The window appears, then paints: wait for both, a few seconds at most.
            deadline = time.monotonic() + 8
            where, pic, wrong = None, None, ["not looked at yet"]
            while time.monotonic() < deadline and proc.poll() is None:
                where = where or find_window(fixture)
                if where:
                    pic = shoot(shot)
                    wrong = mismatches(pic, where[0], where[1])
                    if not wrong:
                        break
                time.sleep(0.1)
            if proc.poll() is not None:
                return fail(f"scene-view ended early ({proc.returncode}): {proc.stderr.read()}")
            if not where:
                return fail("no window titled with the fixture's name")
            left, top, width, height = where
            print(f"window at {left},{top} {width}x{height} on a {pic.width}x{pic.height} screen")
            if (width, height) != ui.BG_SIZE:
                return fail(f"window is {width}x{height}, the object bg is {ui.BG_SIZE}")
            want = ((pic.width - width) // 2, (pic.height - height) // 2)
            if (left, top) != want:
                return fail(f"window at {left},{top}, centred would be {want}")
            if wrong:
                return fail(f"pixels differ (x, y, seen, wanted): {wrong[:5]}")
            # Around the window the screen stays as it was: the window is no
            # larger than the scene.
            for x, y in [(left - 2, top + 10), (left + width + 1, top + 10), (left + 10, top + height + 1)]:
                if pic.rgb(x, y) == ui.BG:
                    return fail(f"scene colour outside the window at {x},{y}")

            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                return fail("scene-view did not end within 5 s of SIGTERM")
            err = proc.stderr.read()
            if proc.returncode != 0:
                return fail(f"scene-view exited with {proc.returncode} after SIGTERM: {err}")
            if find_window(fixture):
                return fail("the window is still there")
            print("ok")
            return 0
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


if __name__ == "__main__":
    sys.exit(main())
