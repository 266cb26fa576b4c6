#!/usr/bin/env python3
"""The microphone button, the audio/video menu and a private microphone end
to end on a virtual X server: the client started the way scripts/run starts
it (scripts/local-platform, where 私麦小雪 (20002) broadcasts on a private
microphone through a relay of its own), logged in with XTest and room 501
entered from the hall's room list.

The own account is a fixed manager, whose client asks to watch every
listed user's private microphone: the room server answers for 20002 and
the private video window opens. It is photographed (room_mics_xvfb.png
beside the test, and /tmp/shots/n2-pmic.png) and probed: a moving picture,
the owner's id and rising frame numbers read from the marks medl-send draws,
and dragged by its title row. Then B_Mic is clicked: the microphone menu
opens (private microphones are on in Config\\set.xml), its first item
"公麦排麦" is chosen with the keyboard, the room server receives room
command 2, queues the own user and the button shows B_Mic3. Then B_avSet
opens the audio/video menu, whose last item opens the settings window, and
B_PMicMng the private-microphone list window, which asks for the viewers.

  room_mics_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (Checks, click, drag, enter_room_window, fail, fresh, keep_shot, moving_picture,  # noqa: E402
                       platform_run, read_banner, records, region, run_files, shot, skipped, until, wait_takes_pointer,
                       window_named, windows_named)

USER, OWNER = 10001, 20002
PMIC_CAPTION = "VideoPMic"
PMIC_W, PMIC_H, TITLE_ROWS, PICTURE_H = 293, 264, 22, 220
AVSET_W, AVSET_H = 420, 350
PMICMNG_W, PMICMNG_H = 300, 420
AVSET_ITEMS = 5                       # "音视频设置..." is the menu's fifth item
SHOTS = "/tmp/shots"


def marker(png, picture, row):
    """The 20-bit number medl-send draws as white and black 16-pixel blocks
    in block row `row` of its 320x240 picture, read where the window shows
    that picture scaled to `picture` (x, y, w, h)."""
    x, y, w, h = picture
    cy = y + (row * 16 + 8) * h // 240
    line = region(png, x, cy, w, 1)[0]
    value = 0
    for bit in range(20):
        g = line[(bit * 16 + 8) * w // 320][1]
        value = value << 1 | (1 if g > 128 else 0)
    return value


def main(argv):
    if skipped("xwininfo", "xprop", "xdotool"):
        return 77
    build, source = argv[1], argv[2]
    app, out_dir, work, png, run_dir, logs, hall_log, room_log = run_files(build, "room_mics")
    kept = fresh(os.path.join(out_dir, "room_mics_xvfb.png"))
    check = Checks()

    with platform_run(source, build, run_dir, logs, work) as proc:
        read_banner(proc, 6)
        win, places = enter_room_window(app, png, hall_log, room_log)

        # The private microphone: asked for by the fixed manager's client,
        # answered for its owner, opened in its own window.
        check(until(lambda: any(r["fields"].get("value") == OWNER for r in records(room_log, 42001)), 30),
              "the client asks to watch %d's private microphone (42001)" % OWNER)
        if not check(until(lambda: window_named(PMIC_CAPTION) is not None, 30), "the private video window opens"):
            fail("no private video window")
        pm = window_named(PMIC_CAPTION)[1]
        check((pm[2], pm[3]) == (PMIC_W, PMIC_H), "the window is %dx%d (%dx%d)" % (PMIC_W, PMIC_H, pm[2], pm[3]))
        picture = (pm[0], pm[1] + TITLE_ROWS, PMIC_W, PICTURE_H)
        check(until(lambda: moving_picture(png, picture), 30), "the window shows the owner's live picture")
        shot(png)
        shutil.copy(png, kept)
        keep_shot(png, "n2-pmic.png", SHOTS)
        check(marker(png, picture, 1) == OWNER, "the picture carries the owner's id (%d)" % marker(png, picture, 1))
        first = marker(png, picture, 0)
        time.sleep(1)
        shot(png)
        later = marker(png, picture, 0)
        check(later > first, "the frame numbers rise (%d, then %d)" % (first, later))
        title = region(png, pm[0] + 100, pm[1] + 5, 1, 1)[0][0]
        check(title != (0, 0, 0), "the title row is drawn")

        # Dragged by its title row.
        drag(pm[0] + 100, pm[1] + 10, pm[0] - 50, pm[1] + 90)
        check(until(lambda: window_named(PMIC_CAPTION) and
                    abs(window_named(PMIC_CAPTION)[1][0] - (pm[0] - 150)) <= 3 and
                    abs(window_named(PMIC_CAPTION)[1][1] - (pm[1] + 80)) <= 3, 10),
              "the window follows a drag of its title row (%r from %r)" %
              (window_named(PMIC_CAPTION) and window_named(PMIC_CAPTION)[1], pm))

        # The microphone button: the menu, its first item, the queue.
        b_mic = places["B_Mic"]
        wait_takes_pointer(png, b_mic, (b_mic[0] + b_mic[2] + 40, b_mic[1] + b_mic[3] // 2), 20,
                           "the room's B_Mic to take the pointer")
        subprocess.run(["xdotool", "mousemove", str(b_mic[0] + b_mic[2] + 40), str(b_mic[1] - 30)], check=True)
        time.sleep(0.5)
        shot(png)
        before = region(png, *b_mic)
        queued = len(records(room_log, 34001))
        click(b_mic[0] + b_mic[2] // 2, b_mic[1] + b_mic[3] // 2)
        time.sleep(0.8)
        subprocess.run(["xdotool", "key", "Down"], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        check(until(lambda: len(records(room_log, 34001)) > queued, 20), "the menu's first item sends 34001")
        got = records(room_log, 34001)[queued:]
        check(bool(got) and got[0]["fields"].get("code") == 2 and got[0]["fields"].get("target") == USER,
              "room command 2 for the own user (%r)" % (got[0]["fields"] if got else None))
        subprocess.run(["xdotool", "mousemove", str(b_mic[0] + b_mic[2] + 40), str(b_mic[1] - 30)], check=True)

        def changed():
            shot(png)
            after = region(png, *b_mic)
            return sum(1 for ra, rb in zip(before, after) for pa, pb in zip(ra, rb) if pa != pb) > 20
        check(until(changed, 20), "the queued user's B_Mic shows B_Mic3")
        keep_shot(png, "n2-mic-queued.png", SHOTS)
        check(window_named(PMIC_CAPTION) is not None, "the private window stays open (%r)" %
              (window_named(PMIC_CAPTION),))

        # The audio/video menu: its last item opens the settings window.
        seen = {wid for wid, _ in windows_named("")}
        b_av = places["B_avSet"]
        click(b_av[0] + b_av[2] // 2, b_av[1] + b_av[3] // 2)
        time.sleep(0.8)
        for _ in range(AVSET_ITEMS):
            subprocess.run(["xdotool", "key", "Down"], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)

        def settings():
            return [g for wid, g in windows_named("") if wid not in seen and (g[2], g[3]) == (AVSET_W, AVSET_H)]
        check(until(lambda: bool(settings()), 20), "B_avSet's menu opens the audio/video settings window")
        shot(png)
        keep_shot(png, "n2-avset.png", SHOTS)
        subprocess.run(["xdotool", "key", "Escape"], check=True)

        # The private-microphone manager: its list window asks for the
        # connected viewers.
        seen = {wid for wid, _ in windows_named("")}
        asked = len(records(room_log, 42011))
        b_pm = places["B_PMicMng"]
        click(b_pm[0] + b_pm[2] // 2, b_pm[1] + b_pm[3] // 2)
        check(until(lambda: len(records(room_log, 42011)) > asked, 20), "私麦管理 asks for the connected viewers")

        def manager():
            return [g for wid, g in windows_named("") if wid not in seen and (g[2], g[3]) == (PMICMNG_W, PMICMNG_H)]
        check(until(lambda: bool(manager()), 20), "私麦管理 shows the list window")
        shot(png)
        keep_shot(png, "n2-pmicmng.png", SHOTS)
    return check.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
