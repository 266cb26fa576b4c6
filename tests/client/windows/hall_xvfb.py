#!/usr/bin/env python3
"""The hall on a virtual X server with real web views: the client started
the way scripts/run starts it (scripts/local-platform, whose http.server
serves tests/peers/pages/), logged in with XTest; the hall shows both pages
(photographed, a colour probe per page) and takes input once it has hooked
them, a click on the bull game's link reaches the launcher, which starts
the bull-game client Hornfray of the run folder, and leaves the group page
as it is, a click on a room link sends the room request for 501, the room
server gets the room login and the room window shows (its close button
brings the hall back), a click on a plain group link changes the room list,
no log line holds the password digest, and the hall's close button opens
the quit dialog, whose B_Quit ends the program with five logouts and
status 0.

  hall_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh) with a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import hashlib
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (MonitorLog, click, fail, pixel, read_banner, read_ui, reap, records,  # noqa: E402
                       room_skin, run_files, shot, skin_file, skipped, start_platform, type_login, ui_layout, wait,
                       wait_takes_pointer, windows_named)

SCREEN_W, SCREEN_H = 1280, 800
LOGIN_W, LOGIN_H = 360, 272
HALL_W, HALL_H = 960, 640
GROUP = (10, 236)      # the group page's place in the hall
ROOM_LIST = (240, 44)  # the room list's place in the hall
LINK_H, LINK_GAP = 40, 8  # the pages' links: blocks 40 high, 8 apart
# The close button's middle, from the hall's right edge and top (the title
# bar's buttons keep their distance to the right edge of a maximised hall).
B_CLOSE_FROM_RIGHT = (6 + 14, 6 + 11)
QUIT_W, QUIT_H = 300, 160  # the quit dialog
B_QUIT = (200 + 43, 120 + 13)
GREEN, YELLOW, PURPLE = (46, 139, 87), (240, 192, 64), (106, 90, 205)
ROOM_CAPTION = "测试房间(10001)"  # the room server's room name and the own id


def near(a, b, tol=12):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def link_centre(origin, index, hall):
    """The middle of the index-th link block of a page at origin in the hall."""
    x = hall[0] + origin[0] + 2 + LINK_GAP + 60
    y = hall[1] + origin[1] + 2 + LINK_GAP + index * (LINK_H + LINK_GAP) + LINK_H // 2
    return x, y


def main(argv):
    if skipped("xwininfo"):
        return 77
    build, source = argv[1], argv[2]
    app, out_dir, work, _, run_dir, logs, hall_log, room_log = run_files(build, "hall")
    monitor = MonitorLog()
    lines, drain = monitor.lines, monitor.drain
    logged = monitor.logged

    def hall_records(piece):
        return open(hall_log).read().count(piece) if os.path.exists(hall_log) else 0

    def room_records(cmd):
        """The room server's records of one command."""
        return records(room_log, cmd)

    def room_window():
        found = windows_named(ROOM_CAPTION)
        return found[0][1] if found else None

    proc = start_platform(source, build, run_dir, logs)
    status = None
    png = os.path.join(out_dir, "hall_xvfb.png")
    try:
        read_banner(proc)
        left, top = (SCREEN_W - LOGIN_W) // 2, (SCREEN_H - LOGIN_H) // 2

        def login_up():
            shot(png)
            return pixel(png, left + LOGIN_W // 2, top + 20) != (0, 0, 0)
        wait(login_up, 40, "the login window")
        wait(lambda: hall_records('"cmd": 49001') >= 2, 10, "the line probes")
        # The login button takes the pointer once a line has answered.
        b_login = ui_layout(read_ui(skin_file(app, "LoginForm.ui")), LOGIN_W, LOGIN_H)["B_Login"]
        b_login = (left + b_login[0], top + b_login[1], b_login[2], b_login[3])
        wait_takes_pointer(png, b_login, (b_login[0] - 20, b_login[1] - 20), 20,
                           "the login button to take the pointer (a line answered)")
        type_login()
        wait(lambda: logged("hall: logged in as 10001"), 20, "the hall")
        wait(lambda: hall_records('"cmd": 32001') >= 1, 10, "the room configuration request")

        # The configuration answer maximises the hall on this wider screen.
        hall = [0, 0]

        def pages_up():
            shot(png)
            for origin in ((0, 0), ((SCREEN_W - HALL_W) // 2, (SCREEN_H - HALL_H) // 2)):
                g = pixel(png, origin[0] + GROUP[0] + 200, origin[1] + GROUP[1] + 400)
                r = pixel(png, origin[0] + ROOM_LIST[0] + 600, origin[1] + ROOM_LIST[1] + 400)
                if near(g, GREEN) and near(r, YELLOW):
                    hall[:] = origin
                    return True
            return False
        wait(pages_up, 40, "both pages (green group page, yellow room list)")
        # The hall takes input once it has hooked its pages, a while after
        # the login: its close button answers the pointer from then on.
        hall_w = windows_named("聊天大厅")[0][1][2]
        close_mid = (hall[0] + hall_w - B_CLOSE_FROM_RIGHT[0], hall[1] + B_CLOSE_FROM_RIGHT[1])
        b_close = (close_mid[0] - 14, close_mid[1] - 11, 28, 22)
        wait_takes_pointer(png, b_close, (b_close[0] - 150, b_close[1] + 11), 20,
                           "the hall to take input (its close button answering the pointer)")

        # A game link: the launcher gets it; the group page stays. The page
        # is looked at once the room's round trip below is over: a load the
        # link had started in the group page would show by then.
        click(*link_centre(GROUP, 0, hall))
        wait(lambda: logged(":8021/games.html") and logged("hall: game link http://127.0.0.2"), 30, "the game link")
        # The bull-game client is in the program folder: the launcher
        # starts it, its window shows; it is ended here and the hall takes
        # input again.
        wait(lambda: logged("games: started " + os.path.join(run_dir, "Hornfray")), 10, "Hornfray started")
        wait(lambda: windows_named("百人牛牛"), 30, "the bull-game window")
        for wid, _ in windows_named("百人牛牛"):
            subprocess.run(["xdotool", "windowkill", wid], check=False)
        wait(lambda: not windows_named("百人牛牛"), 10, "the bull-game window closed")
        wait_takes_pointer(png, b_close, (b_close[0] - 150, b_close[1] + 11), 20,
                           "the hall to take input again after the launcher")

        # A room link: the room request for 501 goes out; the room window
        # logs in to the room server the hall named and shows the room. Its
        # close button (placed by its skin) leaves the room and brings the
        # hall back.
        click(*link_centre(ROOM_LIST, 0, hall))
        wait(lambda: hall_records('"room": 501,') >= 1, 10, "the room request 10111 for 501")
        wait(lambda: room_records(30101), 15, "the room login 30101")
        login = room_records(30101)[0]
        if login["errors"] or login["fields"].get("room") != 501 or login["fields"].get("user") != 10001:
            fail("the room login is not 10001's for room 501 or has faults: %r" % login)
        wait(room_window, 20, "the room window")
        wait(lambda: room_records(31022), 20, "the room's start-up exchange")
        # On this screen, wider than the room skin's background, the room
        # comes up maximised; its close button is placed for that size and
        # clicked once it answers the pointer.
        wait(lambda: room_window() == (0, 0, SCREEN_W, SCREEN_H), 10, "the room window maximised")
        room = room_window()
        skin = read_ui(skin_file(app, room_skin(SCREEN_W)))
        close_at = ui_layout(skin, room[2], room[3])["B_Close"]
        close_at = (room[0] + close_at[0], room[1] + close_at[1], close_at[2], close_at[3])
        wait_takes_pointer(png, close_at, (close_at[0] - 150, close_at[1] + close_at[3] // 2), 20,
                           "the room window to take input (its close button answering the pointer)")
        click(close_at[0] + close_at[2] // 2, close_at[1] + close_at[3] // 2)
        wait(lambda: room_window() is None and room_records(30103), 10,
             "the room's close button to leave the room")

        def room_list_kept():
            shot(png)
            return near(pixel(png, hall[0] + ROOM_LIST[0] + 600, hall[1] + ROOM_LIST[1] + 400), YELLOW)
        wait(room_list_kept, 10, "the hall back with its room list on its page (a room link leaves it there)")
        if not near(pixel(png, hall[0] + GROUP[0] + 200, hall[1] + GROUP[1] + 400), GREEN):
            fail("the group page changed after a game link")

        # A plain group link: the room list follows it.
        click(*link_centre(GROUP, 3, hall))

        def room_list_changed():
            shot(png)
            return near(pixel(png, hall[0] + ROOM_LIST[0] + 600, hall[1] + ROOM_LIST[1] + 400), PURPLE)
        wait(room_list_changed, 15, "the room list to show the plain link's page")
        if not near(pixel(png, hall[0] + GROUP[0] + 200, hall[1] + GROUP[1] + 400), GREEN):
            fail("the group page changed after a plain link")

        digest = hashlib.md5(b"secret").hexdigest()
        drain()
        for l in lines:
            if digest in l or "secret" in l:
                fail("a log line holds the password or its digest: " + l)

        # The close button opens the quit dialog (centred on the screen);
        # its B_Quit ends the program: five logouts, status 0.
        click(*close_mid)
        quit_at = ((SCREEN_W - QUIT_W) // 2, (SCREEN_H - QUIT_H) // 2)
        quit_png = os.path.join(out_dir, "hall_quit_xvfb.png")

        def quit_up():
            shot(quit_png)
            return pixel(quit_png, quit_at[0] + 150, quit_at[1] + 3) != pixel(quit_png, quit_at[0] - 20, quit_at[1] + 3)
        wait(quit_up, 10, "the quit dialog after the close button")
        b_quit = (quit_at[0] + B_QUIT[0] - 43, quit_at[1] + B_QUIT[1] - 13, 86, 26)
        wait_takes_pointer(quit_png, b_quit, (b_quit[0] + 43, b_quit[1] - 40), 10,
                           "the quit dialog's B_Quit to take the pointer")
        click(quit_at[0] + B_QUIT[0], quit_at[1] + B_QUIT[1])
        status = proc.wait(timeout=20)
        if status != 0:
            fail("the client ended with status %d" % status)
        if hall_records('"cmd": 10121') != 5:
            fail("%d logouts instead of 5" % hall_records('"cmd": 10121'))
    finally:
        reap(proc, status, work, monitor)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
