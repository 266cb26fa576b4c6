#!/usr/bin/env python3
"""The room window's answers to the room server's records, end to end on a
virtual X server: the client started the way scripts/run starts it
(scripts/local-platform), logged in with XTest, room 501 entered from the
hall's room list. Then, with records written by name to the room control
FIFO:

- a gift (41003) to the own user changes the balance labels (photographed
  before and after: room_session_xvfb_before.png and
  room_session_xvfb_after.png beside the test, the labels' places probed);
- changed room settings (35005) add their hint line to the private view;
- a kick of the own user (34001, code 8) leaves the room (the room server
  hears the leave 30103 21 times) and shows the box
  (room_session_xvfb_box.png); Enter, typed with XTest, closes it; the
  client then logs out of the hall (10121 five times, after the leaves)
  and ends by itself with status 0.

Places come from the built skin files and the windows' places on the
screen (xwininfo).

  room_session_xvfb.py BUILD_DIR SOURCE_DIR

Run under xvfb-run (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (click, fail, missing_tool, read_ui, region, room_skin, shot, skin_file,  # noqa: E402
                       start_platform, stop_group, type_login, ui_layout, until, wait, wait_takes_pointer,
                       windows_named)

ROOM, USER = 501, 10001
OWNER, MANAGER = 10002, 10003          # 房主小李 and 管理员阿强 of the local platform's room
ROOM_CAPTION = "测试房间(%d)" % USER
HALL_CAPTION = "聊天大厅"
LOGIN_W, LOGIN_H = 360, 272
DESKTOP = (0, 0, 0)
LINK_MARGIN, LINK_H = 8, 40             # the hall's room list page: room 501's link first
YELLOW = (240, 192, 64)
NEW_BALANCE, NEW_SCORE = 98765, 4321    # what the gift leaves the own user with


def near(a, b, tol=12):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def on_screen(win, r):
    return win[0] + r[0], win[1] + r[1], r[2], r[3]


def screen_size():
    out = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True, check=True).stdout
    get = {k: int(v.split()[0]) for k, _, v in (l.strip().partition(": ") for l in out.splitlines()) if
           k in ("Width", "Height")}
    return get["Width"], get["Height"]


def top_windows():
    """The ids of the mapped top-level windows with a title."""
    return {wid for wid, _ in windows_named("")}


def main(argv):
    tool = missing_tool("xwininfo", "xprop")
    if tool:
        print("%s missing: skipped" % tool)
        return 77
    build, source = argv[1], argv[2]
    app = os.path.join(build, "app")
    out_dir = os.path.join(build, "tests", "client", "windows")
    os.makedirs(out_dir, exist_ok=True)
    kept = {k: os.path.join(out_dir, "room_session_xvfb_%s.png" % k) for k in ("before", "after", "box")}
    for path in kept.values():
        if os.path.exists(path):
            os.remove(path)
    work = tempfile.mkdtemp(prefix="dunso_room_session_")
    png = os.path.join(work, "screen.png")
    run_dir, logs = os.path.join(work, "run"), os.path.join(work, "logs")
    hall_log, room_log = os.path.join(logs, "hall.log"), os.path.join(logs, "room.log")
    control = os.path.join(run_dir, "platform", "room.ctl")

    sw, sh = screen_size()
    room_ui = read_ui(skin_file(app, room_skin(sw)))
    hall_ui = read_ui(skin_file(app, "HallForm.ui"))
    login_ui = read_ui(skin_file(app, "LoginForm.ui"))

    def records(log, cmd):
        if not os.path.exists(log):
            return []
        marker = '"cmd": %d,' % cmd
        return [json.loads(line[5:]) for line in open(log, encoding="utf-8", errors="replace")
                if line.startswith("RECV ") and marker in line]

    def window(caption):
        found = windows_named(caption)
        return found[0] if found else None

    def room_window():
        found = window(ROOM_CAPTION)
        return found[1] if found else None

    def push(obj):
        with open(control, "w", encoding="utf-8") as f:
            f.write(json.dumps(obj, ensure_ascii=False) + "\n")

    def photo(rect):
        shot(png)
        return region(png, *rect)

    failures, passed = [], []

    def check(ok, what):
        (passed if ok else failures).append(what)
        print(("ok: " if ok else "FAILED: ") + what, flush=True)
        return ok

    proc = start_platform(source, build, run_dir, logs, group=True)
    status = None
    try:
        banner = proc.stdout.readline() + proc.stdout.readline()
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
        wait(room_window, 20, "the room window captioned %s" % ROOM_CAPTION)
        wait(lambda: room_window() == (0, 0, sw, sh), 10, "the room window maximised")
        win = room_window()
        places = {k: on_screen(win, r) for k, r in ui_layout(room_ui, win[2], win[3]).items()}
        labels = [places[n] for n in ("L_UserMoney", "L_UserScore")]

        # A gift of the owner to the own user: the balance labels change.
        # They show the balances from the room login on: text (more than a
        # few colours) in both.
        wait(lambda: all(len({p for row in photo(r) for p in row}) > 3 for r in labels), 20,
             "the balance labels")
        before = [photo(r) for r in labels]
        shutil.copy(png, kept["before"])
        push({"push": "gift", "giver": OWNER, "receiver": USER, "gift": 1, "count": 1,
              "receiver_balance": NEW_BALANCE, "receiver_score": NEW_SCORE})
        if check(until(lambda: all(photo(r) != b for r, b in zip(labels, before)), 15),
                 "a gift (41003) to the own user changes both balance labels"):
            shutil.copy(png, kept["after"])

        # Changed room settings add their hint line to the private view.
        view = places["Web_Private"]
        old = photo(view)
        push({"push": "roomset", "user": OWNER, "room_name": "测试房间"})
        check(until(lambda: photo(view) != old, 15), "changed room settings (35005) add a line to the private view")

        # The kick: the room is left, the box shows; Enter closes it, then
        # the client logs out of the hall and ends.
        windows = top_windows()
        push({"push": "room_command", "code": 8, "actor": MANAGER, "target": USER})

        def box():
            new = [w for w in top_windows() - windows]
            return new[0] if new else None
        if not check(until(lambda: box() is not None and room_window() is None, 20),
                     "a kick (34001, code 8) of the own user hides the room and shows a box"):
            fail("no box after the kick")
        shot(png)
        shutil.copy(png, kept["box"])
        check(until(lambda: len(records(room_log, 30103)) >= 21, 10) and not records(hall_log, 10121),
              "the room server hears the leave 30103 21 times while the box shows, the hall no logout yet (%d)" %
              len(records(room_log, 30103)))
        wid = box()
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=False)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        try:
            status = proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, "Enter closes the box and the client ends by itself with status 0 (%r)" % status)
        check(len(records(hall_log, 10121)) == 5 and len(records(room_log, 30103)) == 21,
              "then the hall hears the logout 10121 5 times (%d), the room no more leaves" %
              len(records(hall_log, 10121)))
    finally:
        stop_group(proc)
        if not os.path.exists(kept["before"]) and os.path.exists(png):
            shutil.copy(png, kept["before"])
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        fail("%d of %d checks failed:\n  %s" % (len(failures), len(failures) + len(passed), "\n  ".join(failures)))
    print("ok: %d checks" % len(passed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
