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

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (ROOM_CAPTION, Checks, enter_room_window, fail, fresh, push_record, read_banner,  # noqa: E402
                       records, region, run_files, shot, skipped, start_platform, stop_group, until, wait, window_named,
                       windows_named)

USER = 10001
OWNER, MANAGER = 10002, 10003          # 房主小李 and 管理员阿强 of the local platform's room
NEW_BALANCE, NEW_SCORE = 98765, 4321    # what the gift leaves the own user with


def top_windows():
    """The ids of the mapped top-level windows with a title."""
    return {wid for wid, _ in windows_named("")}


def main(argv):
    if skipped("xwininfo", "xprop"):
        return 77
    build, source = argv[1], argv[2]
    app, out_dir, work, png, run_dir, logs, hall_log, room_log = run_files(build, "room_session")
    kept = {k: fresh(os.path.join(out_dir, "room_session_xvfb_%s.png" % k)) for k in ("before", "after", "box")}
    control = os.path.join(run_dir, "platform", "room.ctl")

    def room_window():
        found = window_named(ROOM_CAPTION)
        return found[1] if found else None

    def push(obj):
        push_record(control, obj)

    def photo(rect):
        shot(png)
        return region(png, *rect)

    check = Checks()

    proc = start_platform(source, build, run_dir, logs, group=True)
    status = None
    try:
        read_banner(proc)
        # Login, then room 501 from the hall's room list.
        win, places = enter_room_window(app, png, hall_log, room_log)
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
    return check.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
