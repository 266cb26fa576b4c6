#!/usr/bin/env python3
"""scene-view off screen with the control fixtures: styles.UI drawn with the
default style and with the common style book skin/Common/vg.sk1, popups.UI
with popups opened by clicks (the whole screen photographed) and closed by
Escape and by a click outside, animations.UI at fixed virtual times. The
pictures are checked pixel by pixel where the fixtures put known colours.

usage: scene_view_controls_test.py PATH/TO/scene-view [OUT_DIR] [unittest options]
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
FIXTURES = os.path.join(HERE, "..", "fixtures", "ui")
STYLE_BOOK = os.path.join(HERE, "..", "..", "assets", "skin", "Common", "vg.sk1")
SCENE_VIEW = None
KEEP = None

# The form (320 x 200) is centred on the 1024 x 768 headless screen.
FORM_LEFT, FORM_TOP = (1024 - 320) // 2, (768 - 200) // 2
BACKGROUND = (0xE8, 0xE8, 0xE8)  # the default style's backgroundstyle


def near(a, b, tol=3):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


class ControlsCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def draw(self, name, fixture, *options):
        out = os.path.join(self.tmp.name, name + ".png")
        env = dict(os.environ, DUNSO_HEADLESS="1")
        r = subprocess.run([SCENE_VIEW, os.path.join(FIXTURES, fixture), "--png", out] + list(options),
                           capture_output=True, text=True, timeout=30, env=env)
        self.assertEqual(r.returncode, 0, f"scene-view {options} failed: {r.stderr}")
        if KEEP:
            shutil.copy(out, os.path.join(KEEP, name + ".png"))
        return read_png(out)


class Styles(ControlsCase):
    # (what, point, default style, style book); None: as in the default.
    PROBES = [
        ("button face", (70, 35), lambda c: near(c, (0xEA, 0xEA, 0xEA), 12), lambda c: c[2] > 0xA0 and c[0] < 0x70),
        ("list box", (220, 70), lambda c: c == (0xFF, 0xFF, 0xFF), lambda c: near(c, (0x1E, 0x26, 0x30))),
        ("scroll bar", (298, 70), lambda c: near(c, (0xF0, 0xF0, 0xF0)), lambda c: near(c, (0x2A, 0x34, 0x40))),
        ("text box", (80, 121), lambda c: c == (0xFF, 0xFF, 0xFF), None),
        ("track bar thumb", (164, 160), lambda c: near(c, (0x3C, 0x7F, 0xB1)), None),
        ("root background", (5, 190), lambda c: c == BACKGROUND, None),
    ]

    def test_default_style_and_style_book(self):
        plain = self.draw("styles_default", "styles.UI")
        book = self.draw("styles_vg_sk1", "styles.UI", "--style", STYLE_BOOK)
        self.assertEqual((plain.width, plain.height), (320, 200))
        for what, (x, y), default_ok, book_ok in self.PROBES:
            with self.subTest(what):
                self.assertTrue(default_ok(plain.rgb(x, y)), f"default style: {plain.rgb(x, y)}")
                seen = book.rgb(x, y)
                if book_ok:
                    self.assertTrue(book_ok(seen), f"style book: {seen}")
                else:
                    self.assertEqual(seen, plain.rgb(x, y), "the book leaves it to the default style")

    def test_an_unreadable_style_book_is_refused(self):
        bad = os.path.join(self.tmp.name, "bad.sk1")
        with open(bad, "w") as f:
            f.write("object x: TvgBackground\n  Width = \n")
        r = subprocess.run([SCENE_VIEW, os.path.join(FIXTURES, "styles.UI"), "--png", bad + ".png", "--style", bad],
                           capture_output=True, text=True, timeout=30, env=dict(os.environ, DUNSO_HEADLESS="1"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("no style book", r.stderr)


class Popups(ControlsCase):
    GREEN = (0x20, 0xB0, 0x40)
    YELLOW = (0xE0, 0xC0, 0x20)
    # The menu opens below its opener (20, 20, 100 x 30): the form's
    # (20, 50) on the screen; the note to the right of its parent
    # (200, 120, 60 x 40), 4 pixels off.
    MENU = (FORM_LEFT + 20, FORM_TOP + 50, 120, 80)
    NOTE = (FORM_LEFT + 264, FORM_TOP + 120, 50, 30)

    def inside(self, box, dx, dy):
        return box[0] + dx, box[1] + dy

    def test_a_click_opens_the_popup_at_its_place(self):
        pic = self.draw("popups_open", "popups.UI", "--open-popup", "opener=menu", "--click", "70,35",
                        "--screen-png")
        self.assertEqual((pic.width, pic.height), (1024, 768))
        x, y, w, h = self.MENU
        self.assertEqual(pic.rgb(x + w // 2, y + h // 2), self.GREEN)
        self.assertEqual(pic.rgb(x, y + h // 2), (0xA0, 0xA0, 0xA0), "the popup's style: its frame")
        self.assertEqual(pic.rgb(x + 2, y + h // 2), (0xF0, 0xF0, 0xF0), "and its face around the item")
        self.assertEqual(pic.rgb(x + w // 2, y + h + 2), BACKGROUND, "nothing below it")
        self.assertEqual(pic.rgb(FORM_LEFT + 70, FORM_TOP + 35), (0xC0, 0x20, 0x20), "the opener")

    def test_a_popup_near_the_window_edge_opens_in_its_own_window(self):
        pic = self.draw("popups_note", "popups.UI", "--open-popup", "side=note", "--click", "230,140",
                        "--screen-png")
        x, y, w, h = self.NOTE
        self.assertEqual(pic.rgb(x + w - 3, y + h // 2), self.YELLOW)
        self.assertEqual(pic.rgb(x + w + 8, y + h // 2), (0, 0, 0), "past the form: its own window")

    def test_escape_and_an_outside_click_close_it(self):
        x, y, w, h = self.MENU
        for name, extra in [("popups_escape", ["--key", "27"]), ("popups_outside", ["--click", "300,180"])]:
            with self.subTest(name):
                pic = self.draw(name, "popups.UI", "--open-popup", "opener=menu", "--click", "70,35", *extra,
                                "--screen-png")
                self.assertEqual(pic.rgb(x + w // 2, y + h // 2), BACKGROUND)


class Animations(ControlsCase):
    def test_values_at_fixed_times(self):
        start = self.draw("animations_0", "animations.UI", "--after", "0")
        half = self.draw("animations_500", "animations.UI", "--after", "495")
        end = self.draw("animations_1000", "animations.UI", "--after", "1100")
        # Colour: red to blue over 1 s, each channel rounded.
        self.assertTrue(near(start.rgb(40, 40), (0xFF, 0, 0), 16))
        self.assertTrue(near(half.rgb(40, 40), (0x80, 0, 0x7F), 16), half.rgb(40, 40))
        self.assertEqual(end.rgb(40, 40), (0, 0, 0xFF))
        # Opacity keys 1 -> 0 -> 1: gone at half time, back at the end.
        self.assertTrue(near(half.rgb(110, 40), BACKGROUND, 16), half.rgb(110, 40))
        self.assertEqual(end.rgb(110, 40), (0, 0, 0))
        # The mover follows its path to the right, 200 pixels in all.
        self.assertEqual(start.rgb(20, 110), (0, 0x80, 0))
        self.assertEqual(end.rgb(215, 110), (0, 0x80, 0))
        self.assertEqual(end.rgb(20, 110), BACKGROUND)
        # The wobble: shrunk about its centre at once, so its corner is clear.
        self.assertEqual(start.rgb(260, 130), (0x80, 0, 0x80))


def main():
    return run_tests(__doc__, globals())


if __name__ == "__main__":
    sys.exit(main())
