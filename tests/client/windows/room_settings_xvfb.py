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

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (DESKTOP, Checks, click, colours, enter_room_window, fail, fresh, on_screen,  # noqa: E402
                       platform_run, read_banner, read_ui, records, region, run_files, shot, skin_file, skipped,
                       ui_layout, until, wait_takes_pointer, window_named)

USER = 10001
SETTINGS_CAPTION = "房间设置"
WELCOME = "Welcome to room 501"
MENU_DOWNS = 3                          # "房间设置 " is the menu's third item


def main(argv):
    if skipped("xwininfo", "xprop"):
        return 77
    build, source = argv[1], argv[2]
    app, out_dir, work, png, run_dir, logs, hall_log, room_log = run_files(build, "room_settings")
    kept = fresh(os.path.join(out_dir, "room_settings_xvfb.png"))

    set_ui = read_ui(skin_file(app, "RoomSetStdForm.UI"))

    check = Checks()

    with platform_run(source, build, run_dir, logs, work) as proc:
        # The banner: the servers' lines, among them the account's (a note
        # on what was not built may come first).
        read_banner(proc, 6)

        # Login, then room 501 from the hall's room list.
        win, places = enter_room_window(app, png, hall_log, room_log)

        # The managers' menu, its third item by the keyboard.
        b_mng = places["B_Mng"]
        wait_takes_pointer(png, b_mng, (b_mng[0] - 60, b_mng[1] + b_mng[3] // 2), 20,
                           "the room's B_Mng to take the pointer")
        click(b_mng[0] + b_mng[2] // 2, b_mng[1] + b_mng[3] // 2)
        time.sleep(0.5)
        for _ in range(MENU_DOWNS):
            subprocess.run(["xdotool", "key", "Down"], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        if not check(until(lambda: window_named(SETTINGS_CAPTION) is not None, 20),
                     "the managers' menu opens the room settings window"):
            fail("no settings window")
        wid, sw_rect = window_named(SETTINGS_CAPTION)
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
        check(until(lambda: window_named(SETTINGS_CAPTION) is None, 10), "B_OK closes the settings window")
    return check.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
