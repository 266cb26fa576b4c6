#!/usr/bin/env python3
"""The gift-effect player in a real X session, started as the client starts
it (tests/peers/zq_launch.py). Run on a virtual X server with a 1280 x 1024 screen
(run_xvfb.sh with DUNSO_XVFB_SCREEN). A full-screen window of a known colour
lies beneath (zq_backdrop); with `composited`, xcompmgr runs over it.

At about 8 s the screen shows the cars of gift 7 at their homes in the
centred window and the known colour through the rest of it; a click on a
car reaches the window beneath; the player ends by itself after the effect
(not before 12 s) with status 0. Without a compositor only the drawn pixels
of the window are there, so the same holds.

usage: zq_xvfb.py PATH/TO/zq_backdrop APPDIR composited|plain
Exit 0 on success, 77 when a tool is missing, 1 on failure."""
import ctypes
import ctypes.util
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "peers"))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import xgrab  # noqa: E402
import zq_launch  # noqa: E402
from pictures import read_png, read_ppm  # noqa: E402

BACKDROP = (0x20, 0x60, 0xA0)
SCREEN = (1280, 1024)
WINDOW = (1000, 600)
FLOWER = 48
COUNT = 520
# Boxes (window coordinates) of what the effect draws besides the flowers:
# the banner, the bow and the row of labels on the banner.
OTHER_BOXES = [(160, 508, 680, 56), (440, 8, 120, 60), (180, 518, 600, 44)]


def fail(why):
    print(f"FAIL: {why}", file=sys.stderr)
    return 1


def read_line(proc, seconds):
    """The next line the process prints, or None after `seconds`."""
    ready, _, _ = select.select([proc.stdout], [], [], seconds)
    return proc.stdout.readline().strip() if ready else None


def compositor_running():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x11.XOpenDisplay(None)
    if not d:
        return False
    owner = x11.XGetSelectionOwner(d, x11.XInternAtom(d, b"_NET_WM_CM_S0", 0))
    x11.XCloseDisplay(d)
    return owner != 0


def find_window(title):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, timeout=5).stdout
    for line in tree.splitlines():
        m = re.search(r'"([^"]*)": \(.*\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', line)
        if m and m.group(1) == title and (int(m.group(2)), int(m.group(3))) == WINDOW:
            return int(m.group(4)), int(m.group(5))
    return None


def flower_homes(appdir):
    root = ET.parse(os.path.join(appdir, "skin", "DynamicEffects", str(COUNT), "flower.xml")).getroot()
    return [(int(n.get("sLeft", 0)), int(n.get("sTop", 0))) for n in root
            if n.get("Name", "").startswith("flower") and int(n.get("Tag", 0)) == 0]


def inside(box, x, y):
    bx, by, bw, bh = box
    return bx <= x < bx + bw and by <= y < by + bh


def check_screen(shot, appdir, left, top):
    """Failure texts; empty when the screen is right. Also returns the
    screen point of a car's centre that nothing covers."""
    pic = read_ppm(shot)
    car = read_png(os.path.join(appdir, "pic", "107.png"))
    centre = car.px(FLOWER // 2, FLOWER // 2)
    if centre[3] != 255:
        return ["the car picture's centre is not opaque"], None
    homes = flower_homes(appdir)
    boxes = [(x, y, FLOWER, FLOWER) for x, y in homes]
    problems, clear_car = [], None
    # Cars whose centre no later car and no other object covers show there.
    for i, (x, y) in enumerate(homes):
        cx, cy = x + FLOWER // 2, y + FLOWER // 2
        if any(inside(b, cx, cy) for b in boxes[i + 1:] + OTHER_BOXES):
            continue
        seen = pic.rgb(left + cx, top + cy)
        if seen != centre[:3]:
            problems.append(f"car {i} at {cx},{cy}: {seen}, not {centre[:3]}")
        elif clear_car is None:
            clear_car = (left + cx, top + cy)
    if clear_car is None:
        problems.append("no car shows uncovered")
    # The known colour through every other part of the window, and around it.
    wrong = []
    for y in range(0, WINDOW[1], 9):
        for x in range(0, WINDOW[0], 9):
            if any(inside(b, x, y) for b in boxes + OTHER_BOXES):
                continue
            if pic.rgb(left + x, top + y) != BACKDROP:
                wrong.append((x, y, pic.rgb(left + x, top + y)))
    if wrong:
        problems.append(f"{len(wrong)} points of the window hide the colour beneath: {wrong[:5]}")
    for x, y in [(10, 10), (left - 5, top + 300), (left + WINDOW[0] + 5, top + 300), (SCREEN[0] - 10, SCREEN[1] - 10)]:
        if pic.rgb(x, y) != BACKDROP:
            problems.append(f"{pic.rgb(x, y)} at {x},{y} outside the window")
    return problems, clear_car


def run(backdrop_exe, appdir, composited, tmp):
    env = dict(os.environ)
    env.pop("DUNSO_HEADLESS", None)
    env.pop("DUNSO_APPDIR", None)
    backdrop = subprocess.Popen([backdrop_exe, "%02X%02X%02X" % BACKDROP], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, text=True, env=env)
    compositor = player = None
    try:
        if read_line(backdrop, 10) != "ready":
            return fail("the backdrop window did not come up")
        if composited:
            compositor = subprocess.Popen(["xcompmgr"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 5
            while not compositor_running() and time.monotonic() < deadline:
                time.sleep(0.05)
            if not compositor_running():
                return fail("xcompmgr did not take the compositing selection")
        elif compositor_running():
            return fail("a compositor runs already")

        started = time.monotonic()
        player = zq_launch.launch(appdir, 7, COUNT, "Alice", "小明", "辆", "跑车", env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(max(0.0, started + 8.0 - time.monotonic()))
        if player.poll() is not None:
            return fail(f"the player ended early with {player.returncode}: {player.stderr.read()}")
        where = find_window("zq")
        if where is None:
            return fail("no 1000 x 600 window titled zq")
        want = ((SCREEN[0] - WINDOW[0]) // 2, (SCREEN[1] - WINDOW[1]) // 2)
        if where != want:
            return fail(f"window at {where}, centred would be {want}")
        shot = os.path.join(tmp, "screen.ppm")
        # On a loaded machine the player's frames may lag the clock: the
        # screen is taken again until the cars are home, up to 11 s (the
        # effect lasts at least 12 s).
        while True:
            xgrab.shot_ppm(shot)
            problems, car = check_screen(shot, appdir, *where)
            if not problems or time.monotonic() > started + 11.0:
                break
            time.sleep(0.3)
        if problems:
            return fail("; ".join(problems[:6]))
        print(f"window at {where}; cars at home, the colour beneath shows through")

        # A click on a car goes to the window beneath.
        subprocess.run(["xdotool", "mousemove", str(car[0]), str(car[1]), "click", "1"], check=True, timeout=5)
        line = read_line(backdrop, 3)
        if line != f"down {car[0]} {car[1]}":
            return fail(f"the click on the car at {car} did not reach the window beneath ({line!r})")
        print(f"click at {car} reached the window beneath")

        try:
            status = player.wait(timeout=30)
        except subprocess.TimeoutExpired:
            return fail("the player did not end within 30 s of its start")
        took = time.monotonic() - started
        if status != 0:
            return fail(f"the player ended with status {status}: {player.stderr.read()}")
        if took < 12.0:
            return fail(f"the player ended after {took:.1f} s, before its effect was over")
        print(f"the player ended by itself after {took:.1f} s with status 0")
        return 0
    finally:
        for p in (player, compositor):
            if p and p.poll() is None:
                p.kill()
                p.wait()
        backdrop.stdin.close()
        try:
            backdrop.wait(timeout=5)
        except subprocess.TimeoutExpired:
            backdrop.kill()
            backdrop.wait()


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("composited", "plain"):
        print(__doc__, file=sys.stderr)
        return 2
    composited = sys.argv[3] == "composited"
    tools = ["import", "xdotool", "xwininfo"] + (["xcompmgr"] if composited else [])
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        print(f"{', '.join(missing)} missing: skipped")
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        return run(sys.argv[1], os.path.abspath(sys.argv[2]), composited, tmp)


if __name__ == "__main__":
    sys.exit(main())
