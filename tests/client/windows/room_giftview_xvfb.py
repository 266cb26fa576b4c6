#!/usr/bin/env python3
"""The chat views' gift lines end to end on a virtual X server: the client
started the way scripts/run starts it (scripts/local-platform, whose room
gives 玫瑰 as gift 5), logged in with XTest and room 501 entered from the
hall. Then the room server is told, through its control FIFO, to push:

- a gift of 99 roses from 10002 to 20001: the public view replays it line
  by line (the room's step is one picture a line), the rose pictures
  growing on the view's white;
- a batch gift of 100 roses to each of three users, the own user among
  them: one public line of 202 pictures (the cap, not 300) and the own
  private line;
- a lucky-gift prize of the own user: the prize picture (the drawn banner
  with its counts) in the private view.

The screen is photographed and the views probed at their places in the
room's scene file: red rose ink on the public view, the banner's dark red
on the private view. Photographs go to $DUNSO_SHOTS (default /tmp/shots)
as n3-view.png (after the batch gift) and n3-prize.png.

  room_giftview_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (Checks, enter_room_window, keep_shot, platform_run, push_record, read_banner,  # noqa: E402
                       region, run_files, shot, skipped, until, windows_named)

USER = 10001
ROSE = 5


def save(png, name):
    keep_shot(png, name, os.environ.get("DUNSO_SHOTS", "/tmp/shots"))


def rose_ink(rows):
    """Pixels of the rose pictures' reds."""
    return sum(1 for row in rows for (r, g, b) in row if r > 150 and g < 90 and b < 90)


def banner_ink(rows):
    """Pixels of the prize banner's dark reds."""
    return sum(1 for row in rows for (r, g, b) in row if 90 < r < 200 and g < 40 and b < 40)


def clear_views():
    """Hides the private-microphone windows the local platform's
    broadcaster opens over the chat views."""
    for wid, _ in windows_named("VideoPMic"):
        subprocess.run(["xdotool", "windowunmap", str(wid)], check=False)
    time.sleep(0.3)


def inside(rect):
    return rect[0] + 3, rect[1] + 3, rect[2] - 6, rect[3] - 6


def main(argv):
    if skipped("xwininfo", "xdotool", "import", "convert"):
        return 77
    build, source = argv[1], argv[2]
    app, _, work, png, run_dir, logs, hall_log, room_log = run_files(build, "room_giftview")
    control = os.path.join(run_dir, "platform", "room.ctl")
    check = Checks()

    with platform_run(source, build, run_dir, logs, work) as proc:
        read_banner(proc, 6)
        win, places = enter_room_window(app, png, hall_log, room_log)
        pub, priv = inside(places["Web_Pub"]), inside(places["Web_Private"])
        time.sleep(1.0)

        def pub_ink():
            clear_views()
            shot(png)
            return rose_ink(region(png, *pub))

        base = pub_ink()

        # 99 roses to the first microphone's holder: 99 lines, one a tick.
        push_record(control, {"push": "gift", "giver": 10002, "receiver": 20001, "gift": ROSE, "count": 99,
                              "total": 99})
        check(until(lambda: pub_ink() > base + 300, 15), "the 99 roses show line by line in the public view")
        # The replay runs some three seconds (99 ticks of 30 ms).
        time.sleep(5.0)
        after99 = pub_ink()

        # 100 roses to each of three users, the own user among them.
        push_record(control, {"push": "batch_gift", "giver": 10002, "gift": ROSE, "count": 100,
                              "receivers": [USER, 20001, 10003]})
        check(until(lambda: pub_ink() > after99 + 4000, 15),
              "the batch gift's line shows its rose pictures in the public view (%d red pixels before)" % after99)
        time.sleep(1.0)
        clear_views()
        shot(png)
        save(png, "n3-view.png")
        batch = rose_ink(region(png, *pub))
        # One picture is some 150 red pixels: 202 of them, not 300.
        check(batch - after99 < 300 * 150, "the batch line is capped (%d red pixels more)" % (batch - after99))

        # The own lucky-gift prize: the drawn banner in the private view.
        def priv_banner():
            clear_views()
            shot(png)
            return banner_ink(region(png, *priv))
        before = priv_banner()
        push_record(control, {"push": "lucky", "user": USER, "gift": ROSE, "prize": 5000, "prizes": 1,
                              "prizes50": 2, "prizes10": 3})
        check(until(lambda: priv_banner() > before + 3000, 15), "the prize picture shows in the private view")
        time.sleep(0.5)
        clear_views()
        shot(png)
        save(png, "n3-prize.png")
        prizes = [f for f in os.listdir(os.path.join(run_dir, "temp"))] if os.path.isdir(
            os.path.join(run_dir, "temp")) else []
        check(any(f.startswith("prize_") and f.endswith(".jpg") for f in prizes),
              "the prize picture is saved in the program folder's temp folder (%r)" % prizes)
    return check.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
