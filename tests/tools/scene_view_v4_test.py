#!/usr/bin/env python3
"""scene-view off screen with controls.UI, a window using every class of
the picture control set, its skin pictures made by
tests/fixtures/vg/v4pictures.py (each frame, cell or glyph a solid colour,
so one probe tells which was drawn). Checks the rounded corners cut away,
the nine-slice corners of the window background, each object's frame, a
tab click switching pages, and the countdown after two seconds.

usage: scene_view_v4_test.py PATH/TO/scene-view [OUT_DIR] [unittest options]
With OUT_DIR the pictures are kept there."""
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
FIXTURE = os.path.join(HERE, "..", "fixtures", "ui", "controls.UI")
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "vg"))
import v4pictures  # noqa: E402
from v4pictures import rgb  # noqa: E402

SCENE_VIEW = None
KEEP = None


def frame(i):
    return rgb(v4pictures.FRAME[i])


class Controls(unittest.TestCase):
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
                           capture_output=True, text=True, timeout=30, env=env)
        self.assertEqual(r.returncode, 0, f"scene-view {options} failed: {r.stderr}")
        self.assertNotIn("skipped", r.stderr)
        if KEEP:
            shutil.copy(out, os.path.join(KEEP, name + ".png"))
        return read_png(out)

    def test_every_class_draws_its_picture(self):
        pic = self.draw("controls", "--after", "10")
        self.assertEqual((pic.width, pic.height), (400, 300), "the form takes the background's size")
        # the rounded corners are cut away (the region reaches one pixel
        # past the bottom right), the rest of the corner shows
        for x, y in ((0, 0), (399, 0), (0, 299)):
            self.assertEqual(pic.px(x, y)[3], 0, (x, y))
        self.assertEqual(pic.px(10, 10)[3], 255)
        self.assertEqual(pic.rgb(380, 280), rgb(v4pictures.corner(3, 30, 30)))
        self.assertEqual(pic.rgb(5, 30), rgb(v4pictures.corner(0, 5, 30)))
        probes = {
            "image": ((18, 16), frame(0)), "image frame 3": ((66, 16), frame(3)),
            "strip index 2": ((88, 16), frame(2)), "grid cell (2, 1)": ((102, 12), rgb(v4pictures.grid(2, 1))),
            "progress full": ((112, 15), rgb(v4pictures.FULL)), "progress empty": ((128, 15), rgb(v4pictures.EMPTY)),
            "volume": ((150, 12), rgb(v4pictures.vol(10))),
            "panel corner": ((10, 100), rgb(v4pictures.corner(0, 0, 0))),
            "panel edge": ((85, 125), rgb(v4pictures.EDGE)),
            "three-slice left": ((172, 105), rgb(v4pictures.LEFT)),
            "three-slice right": ((268, 105), rgb(v4pictures.RIGHT)),
            "light button": ((18, 46), frame(0)), "button": ((48, 46), frame(0)),
            "checked box": ((68, 46), frame(6)), "pressed radio": ((88, 46), frame(2)), "radio": ((108, 46), frame(0)),
            "stretched button": ((125, 46), frame(0)), "tab": ((195, 46), frame(0)),
            "maximise button": ((368, 16), frame(0)),
            "first page": ((100, 250), (0xC0, 0x40, 0x40)),
        }
        for what, ((x, y), want) in probes.items():
            self.assertEqual(pic.rgb(x, y), want, f"{what} at {x},{y}")
        # the cut shows the background that lies behind it
        self.assertEqual(pic.rgb(282, 102), pic.rgb(278, 102))
        # 1,234 in glyphs from the left
        for i, g in enumerate((1, 10, 2, 3, 4)):
            self.assertEqual(pic.rgb(220 + i * 8 + 4, 226), frame(g), f"glyph {i}")

    def test_tab_click_and_countdown(self):
        pic = self.draw("controls_tab2", "--click", "260,46", "--after", "2100")
        self.assertEqual(pic.rgb(245, 46), frame(2), "the pressed tab shows its down frame")
        self.assertEqual(pic.rgb(100, 250), (0x40, 0xC0, 0x40), "the second page shows in the holder")
        self.assertEqual(pic.rgb(224, 246), frame(1), "3 counted down twice")


def main():
    return run_tests(__doc__, globals())


if __name__ == "__main__":
    sys.exit(main())
