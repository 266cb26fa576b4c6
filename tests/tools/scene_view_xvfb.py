#!/usr/bin/env python3
"""scene-view in a real GTK window: run on a virtual X server (run_xvfb.sh). Opens
the smoke fixture, waits for its window, photographs the screen
(tests/support/xgrab.py) and checks the pixels where the window should be;
moves the pointer over the animated rectangle and waits for it to fade;
ends the program with SIGTERM and checks that it closed cleanly. A second
run is closed with the Escape key.

usage: scene_view_xvfb.py PATH/TO/scene-view
Exit 0 on success, 77 when there is no display or no `import`, 1 on failure."""
import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from pictures import read_ppm  # noqa: E402
import xgrab  # noqa: E402
import smoke_ui as ui  # noqa: E402


class FakeInput:
    """Pointer moves and key presses through the X server's test extension,
    as a person at the virtual screen would make them."""

    XK_ESCAPE = 0xFF1B

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise OSError("cannot open the display")

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def key(self, keysym):
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)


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
    """Photographs the screen into the PPM file at path and reads it."""
    xgrab.shot_ppm(path)
    return read_ppm(path)


def mismatches(pic, left, top, where=lambda x, y: True):
    """The fixture's solid points (those where(x, y) allows) that the screen
    does not show in their colour."""
    return [(x, y, pic.rgb(left + x, top + y), colour) for (x, y), colour in ui.SOLID_POINTS
            if where(x, y) and pic.rgb(left + x, top + y) != colour]


def wait_until(proc, seconds, probe):
    """Calls probe() every 0.1 s until it returns a true value, the time is
    up or the program ends; returns the last value."""
    deadline = time.monotonic() + seconds
    value = probe()
    while not value and time.monotonic() < deadline and proc.poll() is None:
        time.sleep(0.1)
        value = probe()
    return value


def ended(proc, seconds=5):
    try:
        proc.wait(timeout=seconds)
        return True
    except subprocess.TimeoutExpired:
        return False


def ended_cleanly(proc, cause, what):
    """0 when scene-view ended with exit code 0 within 5 s of `cause`."""
    if not ended(proc):
        return fail(f"scene-view did not end within 5 s of {cause}")
    if proc.returncode != 0:
        return fail(f"scene-view exited with {proc.returncode} after {cause}: {proc.stderr.read()}")
    print(f"{what}: ok")
    return 0


def check_window(proc, fixture, shot):
    """Waits for the window to take its place and paint; (left, top) or a
    failure text. The window may show up in the tree before it has its
    final place, so its geometry is read again at every look."""
    state = {"where": None, "pic": None, "why": "no window titled with the fixture's name"}

    def settled():
        where = find_window(fixture)
        state["where"] = where
        if not where:
            return False
        left, top, width, height = where
        pic = shoot(shot)
        state["pic"] = pic
        want = ((pic.width - width) // 2, (pic.height - height) // 2)
        wrong = mismatches(pic, left, top)
        if (width, height) != ui.BG_SIZE:
            state["why"] = f"window is {width}x{height}, the object bg is {ui.BG_SIZE}"
        elif (left, top) != want:
            state["why"] = f"window at {left},{top}, centred would be {want}"
        elif wrong:
            state["why"] = f"pixels differ (x, y, seen, wanted): {wrong[:5]}"
        else:
            return True
        return False

    if not wait_until(proc, 10, settled):
        return f"{state['why']} (exit {proc.poll()})"
    left, top, width, height = state["where"]
    pic = state["pic"]
    print(f"window at {left},{top} {width}x{height} on a {pic.width}x{pic.height} screen")
    # Around the window the screen stays as it was: the window is no larger
    # than the scene.
    for x, y in [(left - 2, top + 10), (left + width + 1, top + 10), (left + 10, top + height + 1)]:
        if pic.rgb(x, y) == ui.BG:
            return f"scene colour outside the window at {x},{y}"
    return left, top


def hover_and_terminate(scene_view, fixture, shot, env, fake):
    fake.move(0, 0)
    proc = subprocess.Popen([scene_view, fixture], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)
    try:
        r = check_window(proc, fixture, shot)
        if isinstance(r, str):
            return fail(r)
        left, top = r
        # The pointer over the white rectangle fades it to a quarter.
        l, t, rr, b = ui.HOVER_BOX
        faded = ui.blend(ui.WHITE, ui.BG, ui.HOVER_OPACITY)
        fake.move(left + (l + rr) // 2, top + (t + b) // 2)
        seen = []

        def is_faded():
            pic = shoot(shot)
            seen.append(pic.rgb(left + l + 5, top + t + 5))
            return ui.near(seen[-1], faded, 3) and not mismatches(
                pic, left, top, lambda x, y: not (l <= x < rr and t <= y < b))

        if not wait_until(proc, 5, is_faded):
            return fail(f"hovering did not fade the rectangle to {faded}: seen {seen[-5:]}")

        proc.send_signal(signal.SIGTERM)
        return ended_cleanly(proc, "SIGTERM", "hover and SIGTERM")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def escape_closes(scene_view, fixture, shot, env, fake):
    # The pointer leaves the place of the animated rectangle first: a window
    # that appears under it would start fading at once.
    fake.move(0, 0)
    proc = subprocess.Popen([scene_view, fixture], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)
    try:
        r = check_window(proc, fixture, shot)
        if isinstance(r, str):
            return fail(r)
        left, top = r
        # Keys go to the window under the pointer (there is no window manager).
        fake.move(left + 10, top + 10)
        time.sleep(0.2)
        fake.key(FakeInput.XK_ESCAPE)
        return ended_cleanly(proc, "Escape", "Escape")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    if not os.environ.get("DISPLAY") or not shutil.which("import") or not shutil.which("xwininfo"):
        print("no display, import or xwininfo: skipped")
        return 77
    scene_view = os.path.abspath(sys.argv[1])
    env = dict(os.environ)
    env.pop("DUNSO_HEADLESS", None)
    try:
        fake = FakeInput()
    except OSError as e:
        print(f"no X test extension ({e}): skipped")
        return 77
    try:
        with tempfile.TemporaryDirectory() as tmp:
            # The window's title is the file name as given.
            fixture = os.path.join(tmp, "smoke.UI")
            shutil.copyfile(ui.FIXTURE, fixture)
            shot = os.path.join(tmp, "screen.ppm")
            return hover_and_terminate(scene_view, fixture, shot, env, fake) or \
                escape_closes(scene_view, fixture, shot, env, fake)
    finally:
        fake.close()


if __name__ == "__main__":
    sys.exit(main())
