#!/usr/bin/env python3
"""The golden egg and the treasure dig end to end on a virtual X server: the
client started the way scripts/run starts it (scripts/local-platform, whose
room server answers a smash with a prize of 5000 and a dig with a treasure
of the first level 1.5 s later), logged in with XTest, room 501 entered,
its application tab opened. Then:

  - B_App_Egg opens the golden egg window (963 x 600, centred); an XTest
    click on the middle egg sends 51001 (egg 1) and, once the answer is
    played, the prize plate Img_havegold shows;
  - B_Close hides it; B_App_WB opens the treasure dig window over the whole
    screen, a click digs (54001) and 3.2 s later the treasure plate shows;
    Esc closes it.

Screenshots go to SHOTS (default /tmp/shots) as s4b-*.png.

  room_eggdig_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (Checks, click, count, enter_room_window, fail, read_banner, read_ui, records,  # noqa: E402
                       region, run_files, screen_size, shot, skipped, start_platform, stop_group, ui_layout,
                       on_screen, until, wait, wait_takes_pointer, window_named)

SHOTS = os.environ.get("SHOTS", "/tmp/shots")
EGG_CAPTION, DIG_CAPTION = "GoldEggClient", "古墓寻宝"
EGG_W, EGG_H = 963, 600
GOLD_PLATE = (0xFF, 0xB3, 0x00)      # the prize plate's fill (GoldEgg/eggskin.py)
TREASURE_PLATE = (0x3E, 0x1F, 0x08)  # the treasure plate's inner panel (wb/wbskin.py)


def keep(png, name):
    os.makedirs(SHOTS, exist_ok=True)
    shutil.copy(png, os.path.join(SHOTS, "s4b-%s.png" % name))


def middle(r):
    return r[0] + r[2] // 2, r[1] + r[3] // 2


def main(argv):
    if skipped("xwininfo", "xprop"):
        return 77
    build, source = argv[1], argv[2]
    app, out_dir, work, png, run_dir, logs, hall_log, room_log = run_files(build, "room_eggdig")
    sw, sh = screen_size()
    check = Checks()
    proc = start_platform(source, build, run_dir, logs, group=True)
    try:
        read_banner(proc, 6)
        win, room = enter_room_window(app, png, hall_log, room_log)
        tab = room["Tab_App"]
        wait_takes_pointer(png, tab, (tab[0] - 40, tab[1] + tab[3] // 2), 20, "the room's Tab_App to take the pointer")
        click(*middle(tab))
        egg_button = room["B_App_Egg"]
        wait_takes_pointer(png, egg_button, (egg_button[0] - 40, egg_button[1] - 40), 20,
                           "B_App_Egg to take the pointer")

        # The golden egg: centred, the middle egg smashed, the prize plate.
        click(*middle(egg_button))
        wait(lambda: window_named(EGG_CAPTION) is not None, 20, "the golden egg window")
        egg = window_named(EGG_CAPTION)[1]
        check(egg == ((sw - EGG_W) // 2, (sh - EGG_H) // 2, EGG_W, EGG_H),
              "the golden egg window is 963 x 600 in the screen's middle (%r)" % (egg,))
        places = {k: on_screen(egg, r) for k, r in
                  ui_layout(read_ui(os.path.join(app, "GoldEgg", "skin", "ui", "NewEgg.UI")), EGG_W, EGG_H).items()}
        time.sleep(1.0)
        shot(png)
        keep(png, "egg-open")
        click(*middle(places["Ani_Egg2"]))
        check(until(lambda: records(room_log, 51001), 15), "the click smashes (51001)")
        got = records(room_log, 51001)
        if got:
            check(got[-1]["fields"].get("value") == 1 and not got[-1]["errors"],
                  "the middle egg is egg 1 (%r)" % got[-1])
        plate = places["Img_havegold"]

        def gold_shown():
            shot(png)
            return count(region(png, *plate), GOLD_PLATE, 16) > plate[2] * plate[3] // 4
        check(until(gold_shown, 15), "the prize plate Img_havegold shows")
        keep(png, "egg-gold")
        click(*middle(places["B_Close"]))
        check(until(lambda: window_named(EGG_CAPTION) is None, 10), "B_Close hides the golden egg window")

        # The treasure dig: the whole screen, a dig, the treasure plate.
        dig_button = room["B_App_WB"]
        wait_takes_pointer(png, dig_button, (dig_button[0] - 40, dig_button[1] - 40), 20,
                           "B_App_WB to take the pointer")
        click(*middle(dig_button))
        wait(lambda: window_named(DIG_CAPTION) is not None, 20, "the treasure dig window")
        dig = window_named(DIG_CAPTION)[1]
        check(dig == (0, 0, sw, sh), "the treasure dig window fills the screen (%r)" % (dig,))
        time.sleep(1.0)
        at = (sw // 2, sh // 2)
        subprocess.run(["xdotool", "mousemove", str(at[0]), str(at[1])], check=True)
        time.sleep(0.5)
        shot(png)
        keep(png, "dig-open")
        click(*at)
        check(until(lambda: records(room_log, 54001), 15), "the click digs (54001)")
        time.sleep(1.5)
        shot(png)
        keep(png, "dig-digging")
        # The plate's inner panel, near where the click was.
        area = (at[0] - 150, at[1] - 180, 500, 380)

        def treasure_shown():
            shot(png)
            return count(region(png, *area), TREASURE_PLATE, 10) > 5000
        check(until(treasure_shown, 15), "the treasure plate shows")
        time.sleep(1.2)
        shot(png)
        keep(png, "dig-treasure")
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        check(until(lambda: window_named(DIG_CAPTION) is None, 10), "Esc closes the treasure dig window")
    finally:
        stop_group(proc)
        shutil.rmtree(work, ignore_errors=True)
    return check.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
