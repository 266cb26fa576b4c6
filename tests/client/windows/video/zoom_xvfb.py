#!/usr/bin/env python3
"""The zoom window of the first microphone slot, end to end on a virtual X
server: the client started the way scripts/run starts it
(scripts/local-platform, whose relays carry the made-up stream of user
20001 on the first public microphone), logged in with XTest and room 501
entered from the hall's room list. Once slot 0 shows the live picture, the
pointer rests on the slot (its buttons show) and clicks B_Zoom. Then:

- a window titled VideoZoom opens, 530 x 442, its left edge 320 pixels left
  of the slot (kept on the screen), and its picture area shows the moving
  stream;
- the photograph is kept as zoom_xvfb.png beside the test.

  zoom_xvfb.py BUILD_DIR SOURCE_DIR

Run under xvfb-run (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import json
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xvfb_util import (click, fail, move, missing_tool, read_ui, region, room_skin, shot, skin_file,  # noqa: E402
                       start_platform, stop_group, type_login, ui_layout, until, wait, wait_takes_pointer,
                       windows_named)

ROOM, USER = 501, 10001
ROOM_CAPTION = "测试房间(%d)" % USER
HALL_CAPTION = "聊天大厅"
LOGIN_W, LOGIN_H = 360, 272
DESKTOP = (0, 0, 0)
LINK_MARGIN, LINK_H = 8, 40
YELLOW = (240, 192, 64)
# The slot layout's video object: 4 pixels in from the sides, 22 from the
# top, 28 from the bottom (skin/ui/VideoForm.xml).
VIDEO_IN = (4, 22, 4, 28)


def near(a, b, tol=12):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def on_screen(win, r):
    return win[0] + r[0], win[1] + r[1], r[2], r[3]


def screen_size():
    import subprocess
    out = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True, check=True).stdout
    get = {k: int(v.split()[0]) for k, _, v in (l.strip().partition(": ") for l in out.splitlines()) if
           k in ("Width", "Height")}
    return get["Width"], get["Height"]


def main(argv):
    tool = missing_tool("xwininfo", "xprop")
    if tool:
        print("%s missing: skipped" % tool)
        return 77
    build, source = argv[1], argv[2]
    for t in ("av-relay", "medl-send"):
        if not os.access(os.path.join(build, "src", "tools", t), os.X_OK):
            fail("the tool %s is not built" % t)
    app = os.path.join(build, "app")
    out_dir = os.path.join(build, "tests", "client", "windows")
    os.makedirs(out_dir, exist_ok=True)
    kept = os.path.join(out_dir, "zoom_xvfb.png")
    if os.path.exists(kept):
        os.remove(kept)
    work = tempfile.mkdtemp(prefix="dunso_zoom_")
    png = os.path.join(work, "screen.png")
    run_dir, logs = os.path.join(work, "run"), os.path.join(work, "logs")
    hall_log, room_log = os.path.join(logs, "hall.log"), os.path.join(logs, "room.log")

    sw, sh = screen_size()
    room_ui = read_ui(skin_file(app, room_skin(sw)))
    hall_ui = read_ui(skin_file(app, "HallForm.ui"))
    login_ui = read_ui(skin_file(app, "LoginForm.ui"))

    def records(cmd):
        if not os.path.exists(room_log):
            return []
        marker = '"cmd": %d,' % cmd
        return [json.loads(line[5:]) for line in open(room_log, encoding="utf-8", errors="replace")
                if line.startswith("RECV ") and marker in line]

    def hall_records(piece):
        return open(hall_log).read().count(piece) if os.path.exists(hall_log) else 0

    def window(caption):
        found = windows_named(caption)
        return found[0] if found else None

    proc = start_platform(source, build, run_dir, logs, group=True)
    status = 1
    try:
        banner = proc.stdout.readline() + proc.stdout.readline()
        if "10001 / secret" not in banner:
            fail("no account printed: %r" % banner)
        left, top = (sw - LOGIN_W) // 2, (sh - LOGIN_H) // 2

        def login_up():
            shot(png)
            return region(png, left + LOGIN_W // 2, top + 20, 1, 1)[0][0] != DESKTOP
        wait(login_up, 60, "the login window")
        wait(lambda: hall_records('"cmd": 49001') >= 2, 10, "the line probes")
        b_login = on_screen((left, top), ui_layout(login_ui, LOGIN_W, LOGIN_H)["B_Login"])
        wait_takes_pointer(png, b_login, (b_login[0] - 20, b_login[1] - 20), 20,
                           "the login button to take the pointer (a line answered)")
        type_login()

        def hall_list():
            found = window(HALL_CAPTION)
            if not found:
                return None
            places = ui_layout(hall_ui, found[1][2], found[1][3])
            return found[1], places, on_screen(found[1], places["Web_RoomList"])

        def hall_up():
            h = hall_list()
            if not h:
                return False
            rl = h[2]
            shot(png)
            return near(region(png, rl[0] + rl[2] - 20, rl[1] + rl[3] - 20, 1, 1)[0][0], YELLOW)
        wait(hall_up, 40, "the hall with its room list")
        hall, hall_places, rl = hall_list()
        b_close = on_screen(hall, hall_places["B_Close"])
        wait_takes_pointer(png, b_close, (b_close[0] - 150, b_close[1] + b_close[3] // 2), 20,
                           "the hall to take input (its close button answering the pointer)")
        click(rl[0] + LINK_MARGIN + 60, rl[1] + LINK_MARGIN + LINK_H // 2)
        wait(lambda: records(30101), 15, "the room login 30101")
        wait(lambda: records(31022), 20, "the microphone state asked for (31022)")
        wait(lambda: window(ROOM_CAPTION), 20, "the room window captioned %s" % ROOM_CAPTION)
        until(lambda: window(ROOM_CAPTION)[1] == (0, 0, sw, sh), 10)
        win = window(ROOM_CAPTION)[1]
        places = ui_layout(room_ui, win[2], win[3])
        if "V0" not in places:
            fail("the room skin has no V0")
        x, y, w, h = on_screen(win, places["V0"])
        vx, vy = x + VIDEO_IN[0], y + VIDEO_IN[1]
        vw, vh = w - VIDEO_IN[0] - VIDEO_IN[2], h - VIDEO_IN[1] - VIDEO_IN[3]

        def video():
            shot(png)
            return region(png, vx, vy, vw, vh)

        def live():
            a = video()
            time.sleep(1)
            b = video()
            colours = len({p for row in b for p in row})
            moved = sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if not near(pa, pb, 30))
            return colours > 200 and moved > vw * vh // 50
        if not until(live, 40):
            fail("slot 0 shows no live picture")
        print("ok: slot 0 shows the live picture of user 20001", flush=True)
        # The pointer on the slot shows its buttons; B_Zoom is 20 x 20, 26
        # from the right and 52 from the bottom (skin/ui/VideoForm.xml).
        move(x + w // 2, y + h // 2)
        time.sleep(0.5)
        move(x + w - 16, y + h - 42)
        time.sleep(0.5)
        click(x + w - 16, y + h - 42)
        wait(lambda: window("VideoZoom"), 15, "the zoom window")
        zoom = window("VideoZoom")[1]
        if (zoom[2], zoom[3]) != (530, 442):
            fail("the zoom window is %dx%d, not 530x442" % (zoom[2], zoom[3]))
        # 320 left of the slot, kept on the screen.
        if zoom[0] != max(0, x - 320):
            fail("the zoom window's left edge is %d, not %d" % (zoom[0], max(0, x - 320)))
        zx, zy, zw, zh = zoom[0], zoom[1] + 30, zoom[2], zoom[3] - 44

        def zoomed():
            shot(png)
            a = region(png, zx, zy, zw, zh)
            time.sleep(1)
            shot(png)
            b = region(png, zx, zy, zw, zh)
            colours = len({p for row in b for p in row})
            moved = sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if not near(pa, pb, 30))
            return colours > 200 and moved > zw * zh // 50
        if not until(zoomed, 20):
            fail("the zoom window shows no live picture")
        print("ok: the zoom window shows the live picture", flush=True)

        shot(png)
        shutil.copy(png, kept)
        status = 0
    finally:
        stop_group(proc)
        if status == 0:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept for a look: %s" % work, flush=True)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
