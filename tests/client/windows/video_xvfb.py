#!/usr/bin/env python3
"""Live video on the first microphone slot, end to end on a virtual X
server: the client started the way scripts/run starts it
(scripts/local-platform, whose relays carry the made-up stream of user
20001 on the first public microphone), logged in with XTest and room 501
entered by a click on its link in the hall's room list. Then:

- the room server's records show the room login and the microphone state
  asked for (31022);
- the slot's video area, photographed twice a second apart, shows a
  picture of many colours that moves (the stream's moving square and
  frame number), not the still "nobody sends" picture;
- the photograph of the room window is kept as video_xvfb.png beside the
  test.

  video_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (enter_room, fail, fresh, moving_picture, on_screen, read_banner, read_ui,  # noqa: E402
                       records, room_skin, run_files, screen_size, shot, skin_file, skipped, start_platform,
                       stop_group, ui_layout, until, wait, window_named)

USER = 10001
ROOM_CAPTION = "测试房间(%d)" % USER
# The slot layout's video object: 4 pixels in from the sides, 22 from the
# top, 28 from the bottom (skin/ui/VideoForm.xml).
VIDEO_IN = (4, 22, 4, 28)


def main(argv, name="video", then=None):
    """The run up to slot 0's live picture; then, when given, goes on with
    the slot's rectangle on the screen (it checks more, failing on a fault).
    The last photograph is kept as <name>_xvfb.png."""
    if skipped("xwininfo", "xprop"):
        return 77
    build, source = argv[1], argv[2]
    for t in ("av-relay", "medl-send"):
        if not os.access(os.path.join(build, "src", "tools", t), os.X_OK):
            fail("the tool %s is not built" % t)
    app, out_dir, work, png, run_dir, logs, hall_log, room_log = run_files(build, name)
    kept = fresh(os.path.join(out_dir, "%s_xvfb.png" % name))

    sw, sh = screen_size()
    room_ui = read_ui(skin_file(app, room_skin(sw)))

    proc = start_platform(source, build, run_dir, logs, group=True)
    status = 1
    try:
        read_banner(proc)
        enter_room(app, png, hall_log)
        wait(lambda: records(room_log, 30101), 15, "the room login 30101")
        wait(lambda: records(room_log, 31022), 20, "the microphone state asked for (31022)")
        wait(lambda: window_named(ROOM_CAPTION), 20, "the room window captioned %s" % ROOM_CAPTION)
        until(lambda: window_named(ROOM_CAPTION)[1] == (0, 0, sw, sh), 10)
        win = window_named(ROOM_CAPTION)[1]
        places = ui_layout(room_ui, win[2], win[3])
        if "V0" not in places:
            fail("the room skin has no V0")
        x, y, w, h = on_screen(win, places["V0"])
        video = (x + VIDEO_IN[0], y + VIDEO_IN[1], w - VIDEO_IN[0] - VIDEO_IN[2], h - VIDEO_IN[1] - VIDEO_IN[3])
        if not until(lambda: moving_picture(png, video), 40):
            fail("slot 0 shows no live picture")
        print("ok: slot 0 shows the live picture of user 20001", flush=True)
        if then:
            then(png, (x, y, w, h))
        shot(png)
        shutil.copy(png, kept)
        status = 0
    finally:
        stop_group(proc)
        if status == 0:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("kept for a look: %s" % work, flush=True)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
