#!/usr/bin/env python3
"""The hall as a new user meets it, on a virtual X server with real web
views, against the local platform (its standard error kept in a file):

- the room list shows the rooms of the platform's room table with their
  pictures and user counts;
- maximised to the 1280-pixel screen by the room configuration, the title
  bar's buttons sit at the right edge (the close button answers the pointer
  there, 6 pixels from the edge); the max button restores the 960-pixel
  hall, whose close button again sits at its right edge, and maximises it
  again;
- a room entered while the hall server does not answer (stopped with
  SIGSTOP) shows the wait box "正在连接服务器..." above the pages (its text
  photographed and probed), and after 6 s the message box "提示";
- 刷新 with the page servers ended shows the client's own page in place of
  the room list (its colour probed);
- 充值 without a browser (an xdg-open that fails as it does then, with the
  whole address on its standard error) shows a message box, and neither
  the terminal (the platform's and the client's standard error) nor the
  client's log lines carry a web address with a query.

Photographs: the build's tests/client/windows/hall_first_*.png, and copies
in /tmp/shots/n7-*.png.

  hall_first_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh) with a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (HALL_CAPTION, LOGIN_H, LOGIN_W, Checks, MonitorLog, click, fail, near,  # noqa: E402
                       pixel, read_banner, read_ui, region, run_files, shot, skin_file, skipped, takes_pointer,
                       type_login, ui_layout, until, wait, wait_takes_pointer, window_named, windows_named)

SCREEN_W, SCREEN_H = 1280, 800
HALL_W = 960
TITLE_MARGIN = 6          # the close button's distance to the right edge
BUTTON_W, BUTTON_H = 28, 22
MAX_FROM_RIGHT = 66       # the max button's left edge from the right edge
YELLOW = (240, 192, 64)   # the room list's background
ERROR_PAGE = (253, 241, 220)  # the client's own page for a page not loaded
HINT_INK = (36, 56, 76)   # the wait box's hint text
ROOM_PICTURE = (232, 85, 62)  # room 501's picture, at its foot
SHOTS = "/tmp/shots"


def children(pid, name):
    """The ids of the platform's own children running the named script."""
    out = subprocess.run(["ps", "-o", "pid=,args=", "--ppid", str(pid)], capture_output=True, text=True).stdout
    return [int(line.split()[0]) for line in out.splitlines() if name in line]


def keep(png, out_dir, what):
    """Copies a photograph beside the test and into the shots folder."""
    shutil.copy(png, os.path.join(out_dir, "hall_first_%s.png" % what))
    os.makedirs(SHOTS, exist_ok=True)
    shutil.copy(png, os.path.join(SHOTS, "n7-%s.png" % what))


def message_box():
    """The message box on the screen (its title "提示"), or None."""
    found = windows_named("提示")
    return found[0] if found else None


def close_box(box):
    """Enter on the box: its default button (确定)."""
    subprocess.run(["xdotool", "windowfocus", "--sync", box[0]], check=False)
    subprocess.run(["xdotool", "key", "Return"], check=False)


def main(argv):
    if skipped("xwininfo", "ps"):
        return 77
    build, source = argv[1], argv[2]
    app, out_dir, work, png, run_dir, logs, hall_log, _ = run_files(build, "hall_first")
    check = Checks()
    monitor = MonitorLog()
    errors = os.path.join(work, "stderr.txt")
    # The desktop's opener as on a machine without a browser: it complains
    # with the whole address on its standard error and fails.
    tools = os.path.join(work, "bin")
    os.makedirs(tools)
    with open(os.path.join(tools, "xdg-open"), "w") as f:
        f.write("#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n")
    os.chmod(os.path.join(tools, "xdg-open"), 0o755)
    env = dict(os.environ, PATH=tools + os.pathsep + os.environ.get("PATH", ""))
    status = None
    with open(errors, "w") as err:
        proc = subprocess.Popen([os.path.join(source, "scripts", "local-platform"), "--build", build,
                                 "--run-dir", run_dir, "--log", logs], stdout=subprocess.PIPE, stderr=err,
                                text=True, env=env)
    try:
        read_banner(proc)
        left, top = (SCREEN_W - LOGIN_W) // 2, (SCREEN_H - LOGIN_H) // 2

        def login_up():
            shot(png)
            return pixel(png, left + LOGIN_W // 2, top + 20) != (0, 0, 0)
        wait(login_up, 60, "the login window")
        wait(lambda: os.path.exists(hall_log) and open(hall_log).read().count('"cmd": 49001') >= 2, 10,
             "the line probes")
        b_login = ui_layout(read_ui(skin_file(app, "LoginForm.ui")), LOGIN_W, LOGIN_H)["B_Login"]
        b_login = (left + b_login[0], top + b_login[1], b_login[2], b_login[3])
        wait_takes_pointer(png, b_login, (b_login[0] - 20, b_login[1] - 20), 20,
                           "the login button to take the pointer (a line answered)")
        type_login()

        def hall_geometry():
            found = window_named(HALL_CAPTION)
            return found[1] if found else None
        wait(lambda: hall_geometry() == (0, 0, SCREEN_W, SCREEN_H), 40,
             "the hall maximised to the screen by the room configuration")
        hall_ui = read_ui(skin_file(app, "HallForm.ui"))
        places = ui_layout(hall_ui, HALL_W, 640)
        rl = (places["Web_RoomList"][0], places["Web_RoomList"][1])

        def room_list_up():
            shot(png)
            return near(pixel(png, SCREEN_W - 40, SCREEN_H - 40), YELLOW)
        wait(room_list_up, 40, "the room list page")
        # Room 501's link: its picture, its name and its users.
        def room_picture():
            shot(png)
            return near(pixel(png, rl[0] + 2 + 8 + 4 + 16, rl[1] + 2 + 8 + 4 + 28), ROOM_PICTURE, 40)
        check(until(room_picture, 20), "the room list shows room 501 with its picture")

        # ---- The title buttons at 1280 and at 960 ----
        def close_at(width):
            return (width - TITLE_MARGIN - BUTTON_W, 6, BUTTON_W, BUTTON_H)
        close = close_at(SCREEN_W)
        wait_takes_pointer(png, close, (close[0] - 150, close[1] + 11), 20,
                           "the close button at the right edge of the maximised hall")
        check(True, "maximised: the close button answers the pointer %d px from the right edge" % TITLE_MARGIN)
        check(not takes_pointer(png, (926, 6, BUTTON_W, BUTTON_H), (700, 17)),
              "nothing answers at the 960-pixel layout's place of the close button")
        shot(png)
        keep(png, out_dir, "hall-1280")
        click(SCREEN_W - MAX_FROM_RIGHT + BUTTON_W // 2, 6 + BUTTON_H // 2)
        wait(lambda: hall_geometry() is not None and hall_geometry()[2] == HALL_W, 10,
             "□ to restore the 960-pixel hall")
        g = hall_geometry()
        close = close_at(HALL_W)
        close = (g[0] + close[0], g[1] + close[1], close[2], close[3])
        wait_takes_pointer(png, close, (close[0] - 150, close[1] + 11), 20,
                           "the close button at the right edge of the 960-pixel hall")
        check(True, "restored: the close button answers the pointer at the right edge")
        shot(png)
        keep(png, out_dir, "hall-960")
        click(g[0] + HALL_W - MAX_FROM_RIGHT + BUTTON_W // 2, g[1] + 6 + BUTTON_H // 2)
        wait(lambda: hall_geometry() == (0, 0, SCREEN_W, SCREEN_H), 10, "□ to maximise the hall again")
        check(True, "□ maximises the hall again")
        wait(room_list_up, 20, "the room list again")

        # ---- The wait box while the hall server does not answer ----
        halls = children(proc.pid, "hall_server.py")
        if not halls:
            fail("no hall server among the platform's children")
        for pid in halls:
            os.kill(pid, signal.SIGSTOP)
        try:
            click(rl[0] + 2 + 8 + 60, rl[1] + 2 + 8 + 20)
            wait_ui = read_ui(skin_file(app, "WaitForm.UI"))
            box_w, box_h = 300, 124
            box = ((SCREEN_W - box_w) // 2, (SCREEN_H - box_h) // 2)
            hint = ui_layout(wait_ui, box_w, box_h)["L_Hint"]
            hint = (box[0] + hint[0], box[1] + hint[1], hint[2], hint[3])

            def hint_shown():
                shot(png)
                inked = sum(1 for row in region(png, *hint) for p in row if near(p, HINT_INK, 40))
                return inked >= 40
            shown = until(hint_shown, 5)
            check(shown, "the wait box shows its text \"正在连接服务器...\" above the pages")
            keep(png, out_dir, "wait")
            check(until(lambda: message_box() is not None, 12), "after 6 s the message box 提示")
            box_window = message_box()
            if box_window:
                shot(png)
                keep(png, out_dir, "wait-timeout")
                close_box(box_window)
                check(until(lambda: message_box() is None, 5), "Enter closes the message box")
        finally:
            for pid in halls:
                os.kill(pid, signal.SIGCONT)
        wait(room_list_up, 20, "the room list back after the wait")

        # ---- 刷新 with the page servers ended ----
        pages = children(proc.pid, "http.server")
        if not pages:
            fail("no page server among the platform's children")
        for pid in pages:
            os.kill(pid, signal.SIGTERM)
        b_refresh = places["B_Refresh"]
        click(b_refresh[0] + b_refresh[2] // 2, b_refresh[1] + b_refresh[3] // 2)

        def error_page():
            shot(png)
            return near(pixel(png, SCREEN_W - 40, SCREEN_H - 40), ERROR_PAGE, 8)
        check(until(error_page, 20), "刷新 without the page server: the client's own page in the room list")
        keep(png, out_dir, "errorpage")

        # ---- 充值 without a browser ----
        b_pay = places["B_Pay"]
        click(b_pay[0] + b_pay[2] // 2, b_pay[1] + b_pay[3] // 2)
        opened = until(lambda: message_box() is not None, 20)
        check(opened, "充值 without a browser: a message box names the page")
        if opened:
            shot(png)
            keep(png, out_dir, "nobrowser")
            close_box(message_box())
            check(until(lambda: message_box() is None, 5), "Enter closes the message box")
        # What the opener or the client would still write: the failed
        # opener's line (a loaded machine takes its time), then a second.
        until(lambda: monitor.logged("shell: no program opened http://127.0.0.2"), 20)
        time.sleep(1)
        proc.send_signal(signal.SIGTERM)
        status = proc.wait(timeout=30)
        check(status == 0, "the client ended with status 0 (%s)" % status)
    finally:
        if status is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
        monitor.drain()
        monitor.close()
        terminal = open(errors, encoding="utf-8", errors="replace").read().splitlines()
        shutil.rmtree(work, ignore_errors=True)

    query = re.compile(r"https?://[^\s'\"]*\?")
    bad = [l for l in terminal + monitor.lines if query.search(l) or "pas=" in l or "UserPass=" in l]
    check(not bad, "no terminal or log line carries a web address with a query: %r" % bad[:3])
    check(any("shell: no program opened http://127.0.0.2" in l for l in monitor.lines),
          "the failed opener is logged with the scheme and host only")
    return check.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
