#!/usr/bin/env python3
"""scene-view off screen with vclhost.UI: every hosted window control of
the scenes (web panel, web page, chat editor, edit, combo box, id list,
icon grid, report list, picture view), the two video pictures, the check
list and the link text, with the back picture back64.png of
tests/fixtures/vg/v4pictures.py (four quadrants in the first four frame
colours). Each host's rectangle is filled magenta, so the control shows
as a non-magenta face inside a magenta padding; a video picture inside a
hidden layout must not show at all.

usage: scene_view_vclhost_test.py PATH/TO/scene-view [OUT_DIR] [unittest options]
With OUT_DIR the picture is kept there as vclhost.png."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pictures import read_png  # noqa: E402
from scene_view_args import run_tests  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "fixtures", "ui", "vclhost.UI")
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "vg"))
import v4pictures  # noqa: E402
from v4pictures import rgb  # noqa: E402

SCENE_VIEW = None
KEEP = None

MAGENTA = (255, 0, 255)
BACKGROUND = (0xF0, 0xF0, 0xF0)
LINK, HOT = (0x27, 0x86, 0xE4), (0x16, 0x70, 0xEB)
# The hosts of the fixture: name, left, top, width, height (scene = window).
HOSTS = [("web", 10, 10, 200, 100), ("eweb", 220, 10, 200, 100), ("rich", 10, 120, 200, 40),
         ("edit", 220, 120, 120, 25), ("combo", 350, 120, 120, 25), ("vlist", 10, 170, 100, 60),
         ("icons", 120, 170, 100, 60), ("lview", 230, 170, 120, 60), ("video", 360, 170, 104, 64),
         ("image32", 120, 240, 60, 40)]
PADDING = 2
VIDEO2 = (10, 240, 96, 72)
HIDDEN = (330, 270, 140, 80)


def quadrants(left, top, width, height):
    """Probe points and colours of back64.png stretched over a rectangle."""
    return [((left + width // 4, top + height // 4), rgb(v4pictures.FRAME[0])),
            ((left + 3 * width // 4, top + height // 4), rgb(v4pictures.FRAME[1])),
            ((left + width // 4, top + 3 * height // 4), rgb(v4pictures.FRAME[2])),
            ((left + 3 * width // 4, top + 3 * height // 4), rgb(v4pictures.FRAME[3]))]


def link_pixels(pic, colour):
    """Pixels of the link text's box in (nearly) that colour: the glyphs'
    cores, apart from the smoothing at their edges."""
    return sum(1 for y in range(240, 262) for x in range(320, 470)
               if sum(abs(a - b) for a, b in zip(pic.rgb(x, y), colour)) <= 12)


def host_faults(colour_at, ox=0, oy=0):
    """What is wrong with the hosts on a picture: each control must cover
    its rectangle inside the padding, the padding stays the host's fill."""
    faults = []
    for name, x, y, w, h in HOSTS:
        inside = colour_at(ox + x + w // 2, oy + y + h // 2)
        pad = colour_at(ox + x + 1, oy + y + h // 2)
        edge = colour_at(ox + x + PADDING + 3, oy + y + h // 2)
        if inside == MAGENTA or edge == MAGENTA:
            faults.append(f"{name}: no control over its rectangle ({inside}, {edge})")
        if pad != MAGENTA:
            faults.append(f"{name}: the padding shows {pad}")
    video = [n for n in HOSTS if n[0] == "video"][0]
    for (px, py), colour in quadrants(video[1] + PADDING, video[2] + PADDING, video[3] - 2 * PADDING,
                                      video[4] - 2 * PADDING):
        if colour_at(ox + px, oy + py) != colour:
            faults.append(f"video: {colour_at(ox + px, oy + py)} at {px},{py}, not {colour}")
    hx, hy, hw, hh = HIDDEN
    for px, py in ((hx + hw // 4, hy + hh // 4), (hx + 3 * hw // 4, hy + 3 * hh // 4)):
        if colour_at(ox + px, oy + py) != BACKGROUND:
            faults.append(f"hidden video shows {colour_at(ox + px, oy + py)} at {px},{py}")
    return faults


class VclHost(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = tempfile.TemporaryDirectory()
        v4pictures.make(cls.app.name)

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()

    def draw(self, name, *options):
        out = os.path.join(self.app.name, name + ".png")
        env = dict(os.environ, DUNSO_HEADLESS="1", DUNSO_APPDIR=self.app.name)
        r = subprocess.run([SCENE_VIEW, FIXTURE, "--png", out] + list(options),
                           capture_output=True, text=True, timeout=30, env=env, cwd=self.app.name)
        self.assertEqual(r.returncode, 0, f"scene-view {options} failed: {r.stderr}")
        self.assertNotIn("skipped", r.stderr)
        if KEEP:
            shutil.copy(out, os.path.join(KEEP, name + ".png"))
        return read_png(out)

    def test_every_class_shows_over_its_rectangle(self):
        pic = self.draw("vclhost", "--after", "10")
        self.assertEqual((pic.width, pic.height), (480, 360))
        self.assertEqual(host_faults(pic.rgb), [])
        for (px, py), colour in quadrants(*VIDEO2):
            self.assertEqual(pic.rgb(px, py), colour, ("video2", px, py))
        self.assertGreater(link_pixels(pic, LINK), 0, "the link text in its colour")
        self.assertEqual(link_pixels(pic, HOT), 0)

    def test_link_text_turns_to_its_hover_colour(self):
        pic = self.draw("vclhost_hover", "--move", "395,250", "--after", "10")
        self.assertGreater(link_pixels(pic, HOT), 0, "the text in the hover colour")
        self.assertEqual(link_pixels(pic, LINK), 0, "no pixel of the plain colour left")


if __name__ == "__main__":
    sys.exit(run_tests(__doc__, globals()))
