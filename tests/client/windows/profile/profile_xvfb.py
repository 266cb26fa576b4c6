#!/usr/bin/env python3
"""The own profile window and the face picker in the real client on a
virtual X server: the client runs against the local platform, its user in
group 60 (face level 3: faces up to 5000); after the login a click on the
hall's face button B_Hd brings the hall server's profile answer and the
own profile window; its L_ChangeHD opens the face picker, whose B_Noble tab
shows the 30 noble faces in rows of eight (photographed as
profile_facepicker_xvfb.png beside the test, the grid probed: the noble
band on the first and thirtieth cell, nothing where a thirty-first would
be); a click on the first noble face takes face 4001, B_OK sends the
profile, and the hall server records the save 10107 with face 4001 and no
fault in any field. SIGTERM ends the client with status 0.

  profile_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh) with a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from xvfb_util import (MonitorLog, click, end_client, fail, hall_places, on_screen, pixel, read_ui, reap,  # noqa: E402
                       records, run_files, shot, skin_file, skipped, start_platform, type_login, ui_layout, wait,
                       wait_takes_pointer, windows_named)

SCREEN_W, SCREEN_H = 1280, 800
LOGIN_W, LOGIN_H = 360, 272
NOBLE = (200, 40, 50)  # the noble faces' band (assets/face/faces.py)


def near(a, b, tol=40):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def centre(rect):
    return rect[0] + rect[2] // 2, rect[1] + rect[3] // 2


def main(argv):
    if skipped("xwininfo"):
        return 77
    build, source = argv[1], argv[2]
    app, out_dir, work, _, run_dir, logs, hall_log, _ = run_files(build, "profile")
    monitor = MonitorLog()

    def hall_records(cmd):
        return records(hall_log, cmd)

    def window(title):
        found = windows_named(title)
        return found[0][1] if found else None

    proc = start_platform(source, build, run_dir, logs, "--hall-arg=--user-type", "--hall-arg=60")
    status = None
    png = os.path.join(out_dir, "profile_xvfb.png")
    grid_png = os.path.join(out_dir, "profile_facepicker_xvfb.png")
    try:
        left, top = (SCREEN_W - LOGIN_W) // 2, (SCREEN_H - LOGIN_H) // 2

        def login_up():
            shot(png)
            return pixel(png, left + LOGIN_W // 2, top + 20) != (0, 0, 0)
        wait(login_up, 40, "the login window")
        wait(lambda: len(hall_records(49001)) >= 2, 10, "the line probes")
        b_login = ui_layout(read_ui(skin_file(app, "LoginForm.ui")), LOGIN_W, LOGIN_H)["B_Login"]
        b_login = (left + b_login[0], top + b_login[1], b_login[2], b_login[3])
        wait_takes_pointer(png, b_login, (b_login[0] - 20, b_login[1] - 20), 20,
                           "the login button to take the pointer (a line answered)")
        type_login()
        wait(lambda: monitor.logged("hall: logged in as 10001"), 20, "the hall")

        # The hall's face button, once the hall takes input.
        # The configuration answer maximises the hall on this wider screen.
        wait(lambda: hall_records(32001), 20, "the room configuration request")
        wait(lambda: window("聊天大厅") == (0, 0, SCREEN_W, SCREEN_H), 20, "the hall window maximised")
        hall = window("聊天大厅")
        # (the title bar's buttons keep their distance to the right edge)
        hall_ui = hall_places(read_ui(skin_file(app, "HallForm.ui")), hall)
        b_hd = on_screen(hall, hall_ui["B_Hd"])
        # The face lies on its button; the close button shows when the hall
        # takes input.
        b_close = on_screen(hall, hall_ui["B_Close"])
        wait_takes_pointer(png, b_close, (b_close[0] - 150, b_close[1] + b_close[3] // 2), 20,
                           "the hall to take input (its close button answering the pointer)")
        click(*centre(b_hd))
        wait(lambda: hall_records(10105), 10, "the profile request 10105")
        wait(lambda: window("个人资料"), 10, "the own profile window")
        prof = window("个人资料")
        prof_ui = ui_layout(read_ui(skin_file(app, "UserSetForm.UI")), prof[2], prof[3])
        change = on_screen(prof, prof_ui["L_ChangeHD"])
        wait_takes_pointer(png, on_screen(prof, prof_ui["B_OK"]), (prof[0] + 20, prof[1] + prof[3] - 20), 10,
                           "the profile window's B_OK to take the pointer")
        click(*centre(change))

        # The picker: the noble tab, its grid photographed and probed.
        wait(lambda: window("选择头像"), 10, "the face picker")
        pick = window("选择头像")
        pick_ui = ui_layout(read_ui(skin_file(app, "FaceSelForm.UI")), pick[2], pick[3])
        click(*centre(on_screen(pick, pick_ui["B_Noble"])))
        grid = pick_ui["FaceList_sc"]
        cell = pick_ui["Facebg0"][2:]
        img = pick_ui["FaceImg0"]
        img_off = (img[0] - pick_ui["Facebg0"][0], img[1] - pick_ui["Facebg0"][1])

        def face_at(k):
            """The top middle of the k-th grid place's picture, on the screen."""
            x = pick[0] + grid[0] + 5 + cell[0] * (k % 8) + img_off[0] + img[2] // 2
            y = pick[1] + grid[1] + 5 + cell[1] * (k // 8) + img_off[1] + 3
            return x, y

        def noble_grid():
            shot(grid_png)
            return near(pixel(grid_png, *face_at(0)), NOBLE) and near(pixel(grid_png, *face_at(29)), NOBLE)
        wait(noble_grid, 10, "the noble faces in the picker's grid (their red band at places 0 and 29)")
        if near(pixel(grid_png, *face_at(30)), NOBLE):
            fail("a thirty-first face shows on the noble tab")
        row2 = pixel(grid_png, *face_at(8))
        if not near(row2, NOBLE):
            fail("the noble tab's second row shows no noble face: %r" % (row2,))

        # The first noble face: the group's level allows it; the picker hides.
        click(*face_at(0))
        wait(lambda: window("选择头像") is None, 10, "the picker to hide after a choice")
        click(*centre(on_screen(prof, prof_ui["B_OK"])))
        wait(lambda: hall_records(10107), 10, "the profile save 10107")
        saved = hall_records(10107)[0]
        if saved["errors"] or saved["fields"].get("face") != 4001 or saved["fields"].get("user") != 10001:
            fail("the save is not 10001's with face 4001, or has faults: %r" % (saved,))
        wait(lambda: window("个人资料") is None, 10, "the profile window to close after B_OK")
        status = end_client(proc)
        if status != 0:
            fail("the client ended with status %d" % status)
    finally:
        reap(proc, status, work, monitor)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
