#!/usr/bin/env python3
"""scene-view off screen with anipics.UI: a GIF picture, a web picture, a
strip and a grid stepped frame by frame, a turning picture and a busy
indicator, with the pictures of tests/fixtures/vg/anipictures.py. The
scene is drawn at several moments of its virtual clock; the probes show
the GIF's frames by their delays (with its clear columns), the strip's and
the grid's frames each 100 ms, the web picture from its cached copy at
its own size, and the turning objects moving.

usage: scene_view_anipics_test.py PATH/TO/scene-view [OUT_DIR] [unittest options]
With OUT_DIR the pictures are kept there."""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pictures import read_png  # noqa: E402
from scene_view_args import run_tests  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "fixtures", "ui", "anipics.UI")
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "vg"))
import anipictures  # noqa: E402
import v4pictures  # noqa: E402
from v4pictures import rgb  # noqa: E402

SCENE_VIEW = None
KEEP = None
SIZE = "160x100"


def fixture_url():
    with open(FIXTURE, encoding="utf-8") as f:
        return re.search(r"v4Url = '([^']*)'", f.read()).group(1)


class AniPics(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = tempfile.TemporaryDirectory()
        anipictures.make(cls.app.name)
        # The web picture's cached copy: named by the digest of its whole
        # URL, with the URL's extension. Nothing listens at the URL, so
        # only the cached copy can show.
        url = fixture_url()
        cache = os.path.join(cls.app.name, "temp", "Cache")
        os.makedirs(cache)
        shutil.copy(os.path.join(cls.app.name, "web", "face.png"),
                    os.path.join(cache, hashlib.md5(url.encode()).hexdigest() + ".png"))
        cls.shots = {}

    @classmethod
    def tearDownClass(cls):
        cls.app.cleanup()

    def draw(self, after):
        if after in self.shots:
            return self.shots[after]
        name = f"anipics_{after}ms"
        out = os.path.join(self.app.name, name + ".png")
        env = dict(os.environ, DUNSO_HEADLESS="1", DUNSO_APPDIR=self.app.name)
        r = subprocess.run([SCENE_VIEW, FIXTURE, "--png", out, "--size", SIZE, "--after", str(after)],
                           capture_output=True, text=True, timeout=60, env=env)
        self.assertEqual(r.returncode, 0, f"scene-view --after {after} failed: {r.stderr}")
        self.assertNotIn("skipped", r.stderr)
        if KEEP:
            shutil.copy(out, os.path.join(KEEP, name + ".png"))
        self.shots[after] = read_png(out)
        return self.shots[after]

    def region(self, pic, left, top, right, bottom):
        return [pic.rgb(x, y) for y in range(top, bottom) for x in range(left, right)]

    def test_gif_frames_follow_their_delays(self):
        frames = [rgb(c) for c in anipictures.GIF_FRAME]
        # samples every 100 ms of frames of 100, 200 and 50 ms
        for after, frame in ((0, 0), (100, 1), (200, 1), (300, 2), (400, 0), (500, 1)):
            pic = self.draw(after)
            self.assertEqual(pic.rgb(22, 19), frames[frame], f"GIF at {after} ms")
            # the clear columns show the background
            self.assertEqual(pic.rgb(11, 19), pic.rgb(2, 2), f"clear column at {after} ms")

    def test_strip_and_grid_step_each_interval(self):
        for after, frame in ((0, 0), (100, 0), (200, 1), (300, 2), (400, 3), (500, 0)):
            self.assertEqual(self.draw(after).rgb(98, 16), rgb(v4pictures.FRAME[frame]), f"strip at {after} ms")
        for after, cell in ((0, (0, 0)), (200, (1, 0)), (400, (3, 0))):
            self.assertEqual(self.draw(after).rgb(121, 11), rgb(v4pictures.grid(*cell)), f"grid at {after} ms")

    def test_web_picture_from_its_cached_copy_at_its_size(self):
        pic = self.draw(0)
        face = rgb(anipictures.FACE[0])
        self.assertEqual(pic.rgb(51, 11), face)
        self.assertEqual(pic.rgb(69, 19), face, "the object took the picture's 20 x 10")
        self.assertEqual(pic.rgb(71, 15), pic.rgb(2, 2))
        self.assertEqual(pic.rgb(60, 21), pic.rgb(2, 2))

    def test_turning_objects_move(self):
        still, turned = self.draw(0), self.draw(300)
        # the picture turns every 200 ms, the indicator every 100 ms
        self.assertNotEqual(self.region(still, 15, 40, 60, 80), self.region(turned, 15, 40, 60, 80))
        self.assertNotEqual(self.region(still, 110, 40, 150, 80), self.region(self.draw(100), 110, 40, 150, 80))
        # turned, the picture still shows both of its frames
        colours = {rgb(v4pictures.FRAME[0]), rgb(v4pictures.FRAME[1])}
        self.assertTrue(colours <= set(self.region(turned, 15, 40, 60, 80)))
        # the indicator's ring, nine dots: some pixels are dark
        dark = [p for p in self.region(still, 110, 40, 150, 80) if max(p) < 0x90]
        self.assertTrue(dark)


def main():
    return run_tests(__doc__, globals())


if __name__ == "__main__":
    sys.exit(main())
