#!/usr/bin/env python3
"""The standard room settings end to end on a virtual X server: the client
started the way scripts/run starts it (scripts/local-platform, where user
10001 manages room 501), logged in with XTest, room 501 entered from the
hall's room list. Then the room's B_Mng is clicked, "房间设置 " chosen from
the managers' menu with the keyboard, a welcome text typed into E_WelCome
and B_OK clicked: the room server decodes the settings record 35003 with
that welcome and finds every byte the window does not show as it sent it.

The settings window is photographed (room_settings_xvfb.png beside the
test) and probed at the places of its scene file: the window's background,
the welcome box and the OK button.

  room_settings_xvfb.py BUILD_DIR SOURCE_DIR

Run under xvfb-run (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (click, fail, missing_tool, read_ui, region, room_skin, shot, skin_file,  # noqa: E402
                       start_platform, stop_group, type_login, ui_layout, until, wait, wait_takes_pointer,
                       windows_named)

USER = 10001
ROOM_CAPTION = "测试房间(%d)" % USER
HALL_CAPTION = "聊天大厅"
SETTINGS_CAPTION = "房间设置"
LOGIN_W, LOGIN_H = 360, 272
DESKTOP = (0, 0, 0)
LINK_MARGIN, LINK_H = 8, 40             # the hall's room list page: room 501's link first
YELLOW = (240, 192, 64)
WELCOME = "Welcome to room 501"
MENU_DOWNS = 3                          # "房间设置 " is the menu's third item


def near(a, b, tol=12):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def on_screen(win, r):
    return win[0] + r[0], win[1] + r[1], r[2], r[3]


def screen_size():
    out = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True, check=True).stdout
    get = {k: int(v.split()[0]) for k, _, v in (l.strip().partition(": ") for l in out.splitlines()) if
           k in ("Width", "Height")}
    return get["Width"], get["Height"]


def colours(rows):
    return len({p for row in rows for p in row})


def main(argv):
    tool = missing_tool("xwininfo", "xprop")
    if tool:
        print("%s missing: skipped" % tool)
        return 77
    build, source = argv[1], argv[2]
    app = os.path.join(build, "app")
    out_dir = os.path.join(build, "tests", "client", "windows")
    os.makedirs(out_dir, exist_ok=True)
    kept = os.path.join(out_dir, "room_settings_xvfb.png")
    if os.path.exists(kept):
        os.remove(kept)
    work = tempfile.mkdtemp(prefix="dunso_room_settings_")
    png = os.path.join(work, "screen.png")
    run_dir, logs = os.path.join(work, "run"), os.path.join(work, "logs")
    hall_log, room_log = os.path.join(logs, "hall.log"), os.path.join(logs, "room.log")

    sw, sh = screen_size()
    room_ui = read_ui(skin_file(app, room_skin(sw)))
    hall_ui = read_ui(skin_file(app, "HallForm.ui"))
    login_ui = read_ui(skin_file(app, "LoginForm.ui"))
    set_ui = read_ui(skin_file(app, "RoomSetStdForm.UI"))

    def records(log, cmd):
        if not os.path.exists(log):
            return []
        marker = '"cmd": %d,' % cmd
        return [json.loads(line[5:]) for line in open(log, encoding="utf-8", errors="replace")
                if line.startswith("RECV ") and marker in line]

    def window(caption):
        found = windows_named(caption)
        return found[0] if found else None

    failures, passed = [], []

    def check(ok, what):
        (passed if ok else failures).append(what)
        print(("ok: " if ok else "FAILED: ") + what, flush=True)
        return ok

    proc = start_platform(source, build, run_dir, logs, group=True)
    try:
        # The banner: the servers' lines, among them the account's (a note
        # on what was not built may come first).
        banner = ""
        for _ in range(6):
            banner += proc.stdout.readline()
            if "10001 / secret" in banner:
                break
        if "10001 / secret" not in banner:
            fail("no account printed: %r" % banner)

        # Login, then room 501 from the hall's room list.
        left, top = (sw - LOGIN_W) // 2, (sh - LOGIN_H) // 2

        def login_up():
            shot(png)
            return region(png, left + LOGIN_W // 2, top + 20, 1, 1)[0][0] != DESKTOP
        wait(login_up, 60, "the login window")
        wait(lambda: len(records(hall_log, 49001)) >= 2, 10, "the line probes")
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
        wait(lambda: records(room_log, 31022), 30, "the room's start-up exchange")
        wait(lambda: window(ROOM_CAPTION), 20, "the room window captioned %s" % ROOM_CAPTION)
        wait(lambda: window(ROOM_CAPTION)[1] == (0, 0, sw, sh), 10, "the room window maximised")
        win = window(ROOM_CAPTION)[1]
        places = {k: on_screen(win, r) for k, r in ui_layout(room_ui, win[2], win[3]).items()}

        # The managers' menu, its third item by the keyboard.
        b_mng = places["B_Mng"]
        wait_takes_pointer(png, b_mng, (b_mng[0] - 60, b_mng[1] + b_mng[3] // 2), 20,
                           "the room's B_Mng to take the pointer")
        click(b_mng[0] + b_mng[2] // 2, b_mng[1] + b_mng[3] // 2)
        time.sleep(0.5)
        for _ in range(MENU_DOWNS):
            subprocess.run(["xdotool", "key", "Down"], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        if not check(until(lambda: window(SETTINGS_CAPTION) is not None, 20),
                     "the managers' menu opens the room settings window"):
            fail("no settings window")
        wid, sw_rect = window(SETTINGS_CAPTION)
        set_places = {k: on_screen(sw_rect, r) for k, r in ui_layout(set_ui, sw_rect[2], sw_rect[3]).items()}

        # The welcome typed into its box, then OK.
        welcome = set_places["E_WelCome"]
        click(welcome[0] + welcome[2] // 2, welcome[1] + welcome[3] // 2)
        subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
        subprocess.run(["xdotool", "key", "BackSpace"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "30", WELCOME], check=True)
        time.sleep(0.5)
        shot(png)
        shutil.copy(png, kept)
        bg = set_places["bg"]
        check(region(png, bg[0] + 5, bg[1] + bg[3] // 2, 1, 1)[0][0] != DESKTOP,
              "the settings window shows its background")
        check(colours(region(png, *welcome)) > 3, "the welcome box shows the typed text")
        ok_place = set_places["B_OK"]
        check(colours(region(png, *ok_place)) > 3, "B_OK shows its caption")
        click(ok_place[0] + ok_place[2] // 2, ok_place[1] + ok_place[3] // 2)
        check(until(lambda: records(room_log, 35003), 20), "B_OK sends the room settings (35003)")
        got = records(room_log, 35003)
        if got:
            rec = got[-1]
            check(rec["errors"] == [], "the record keeps every byte the window does not show: %r" % rec["errors"])
            check(WELCOME in rec["fields"].get("welcome", ""),
                  "the welcome typed is in the record (%r)" % rec["fields"].get("welcome"))
        check(until(lambda: window(SETTINGS_CAPTION) is None, 10), "B_OK closes the settings window")
    finally:
        stop_group(proc)
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        fail("%d of %d checks failed:\n  %s" % (len(failures), len(failures) + len(passed), "\n  ".join(failures)))
    print("ok: %d checks" % len(passed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
