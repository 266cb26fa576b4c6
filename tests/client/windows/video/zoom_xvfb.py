#!/usr/bin/env python3
"""The zoom window of the first microphone slot, end to end on a virtual X
server: the client started the way scripts/run starts it
(scripts/local-platform, whose relays carry the made-up stream of user
20001 on the first public microphone), logged in with XTest and room 501
entered from the hall's room list. Once slot 0 shows the live picture, the
pointer rests on the slot (its buttons show) and clicks B_Zoom. Then:

- a window titled VideoZoom opens, 530 x 442, its left edge 320 pixels left
  of the slot (kept on the screen), and its picture area shows the moving
  stream;
- the photograph is kept as zoom_xvfb.png beside the test.

  zoom_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import video_xvfb  # noqa: E402
from xvfb_util import click, fail, move, moving_picture, until, wait, window_named  # noqa: E402


def zoom(png, slot):
    """B_Zoom of the slot at slot (on the screen) clicked: the zoom window's
    size, place and picture."""
    x, y, w, h = slot
    # The pointer on the slot shows its buttons; B_Zoom is 20 x 20, 26
    # from the right and 52 from the bottom (skin/ui/VideoForm.xml).
    move(x + w // 2, y + h // 2)
    time.sleep(0.5)
    move(x + w - 16, y + h - 42)
    time.sleep(0.5)
    click(x + w - 16, y + h - 42)
    wait(lambda: window_named("VideoZoom"), 15, "the zoom window")
    zoom = window_named("VideoZoom")[1]
    if (zoom[2], zoom[3]) != (530, 442):
        fail("the zoom window is %dx%d, not 530x442" % (zoom[2], zoom[3]))
    # 320 left of the slot, kept on the screen.
    if zoom[0] != max(0, x - 320):
        fail("the zoom window's left edge is %d, not %d" % (zoom[0], max(0, x - 320)))
    picture = (zoom[0], zoom[1] + 30, zoom[2], zoom[3] - 44)
    if not until(lambda: moving_picture(png, picture), 20):
        fail("the zoom window shows no live picture")
    print("ok: the zoom window shows the live picture", flush=True)


if __name__ == "__main__":
    sys.exit(video_xvfb.main(sys.argv, "zoom", zoom))
