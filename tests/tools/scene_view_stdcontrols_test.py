#!/usr/bin/env python3
"""scene-view off screen with stdcontrols.UI, a window of every standard
control as the skins use them: drawn with the default style and with the
common style book skin/Common/vg.sk1 (probes tell which styled each part),
disabled and pressed states, then driven by clicks, typing, the wheel and
a track click, with the texts dumped at exit.

usage: scene_view_stdcontrols_test.py PATH/TO/scene-view [OUT_DIR] [unittest options]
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
FIXTURE = os.path.join(HERE, "..", "fixtures", "ui", "stdcontrols.UI")
STYLE_BOOK = os.path.join(HERE, "..", "..", "assets", "skin", "Common", "vg.sk1")
SCENE_VIEW = None
KEEP = None


def near(a, b, tol=6):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def blueish(c):
    return c[2] > c[0] + 40


def dark_count(pic, x0, y0, x1, y1, level=0x80):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if max(pic.rgb(x, y)) < level)


class StdControls(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def draw(self, name, *options):
        out = os.path.join(self.tmp.name, name + ".png")
        env = dict(os.environ, DUNSO_HEADLESS="1")
        r = subprocess.run([SCENE_VIEW, FIXTURE, "--png", out, "--after", "500", "--dump-text"] + list(options),
                           capture_output=True, text=True, timeout=30, env=env)
        self.assertEqual(r.returncode, 0, f"scene-view {options} failed: {r.stderr}")
        if KEEP:
            shutil.copy(out, os.path.join(KEEP, name + ".png"))
        texts = dict(line.split("=", 1) for line in r.stdout.splitlines() if "=" in line)
        return read_png(out), texts

    def test_default_style_and_style_book(self):
        plain, texts = self.draw("stdcontrols_default")
        book, _ = self.draw("stdcontrols_vg_sk1", "--style", STYLE_BOOK)
        self.assertEqual((plain.width, plain.height), (320, 240))
        self.assertEqual(texts["B_Pay"], "工资已领取")
        # (what, point, default style, style book; None: the book leaves it to the default)
        probes = [
            ("button face", (20, 30), lambda c: near(c, (0xE0, 0xE0, 0xE0), 25), blueish),
            ("pressed tab", (220, 30), blueish, lambda c: near(c, (0x1B, 0x4F, 0x8A), 10)),
            ("list box", (290 - 20, 160), lambda c: c == (0xFF, 0xFF, 0xFF), lambda c: near(c, (0x1E, 0x26, 0x30))),
            ("check mark", (17, 54), blueish, None),
            ("radio mark", (147, 54), blueish, None),
            ("text box", (140, 86), lambda c: c == (0xFF, 0xFF, 0xFF), None),
            ("track thumb", (10 + 33, 185), blueish, None),
            ("line", (60, 206), lambda c: max(c) < 0x40, None),
            ("shadow right of its box", (62, 222), lambda c: max(c) < 0xF0, None),
            ("scroll box cell", (180, 190), lambda c: near(c, (0x30, 0xA0, 0x50)), None),
        ]
        for what, (x, y), default_ok, book_ok in probes:
            with self.subTest(what):
                self.assertTrue(default_ok(plain.rgb(x, y)), f"default style: {plain.rgb(x, y)}")
                seen = book.rgb(x, y)
                if book_ok:
                    self.assertTrue(book_ok(seen), f"style book: {seen}")
                else:
                    self.assertEqual(seen, plain.rgb(x, y), "the book leaves it to the default style")
        # The disabled button is dimmed: its face is lighter than the enabled one's.
        self.assertGreater(sum(plain.rgb(120, 30)), sum(plain.rgb(20, 30)))
        # The bars show only where the content reaches beyond: list and scroll box, not the memo.
        self.assertTrue(near(plain.rgb(291, 112), (0xC2, 0xC2, 0xC2), 12), plain.rgb(291, 112))

    def test_typing_wheel_and_track_click(self):
        before, _ = self.draw("stdcontrols_before")
        after, texts = self.draw("stdcontrols_input", "--click", "40,85", "--type", "abc", "--wheel", "200,130,-120",
                                 "--click", "145,185", "--type", "zz")
        self.assertEqual(texts["E_Input"], "abc")  # the track took the focus before "zz"
        self.assertEqual(texts["E_Pass"], "secret")
        # The box shows the typed text.
        self.assertGreater(dark_count(after, 12, 77, 148, 95), dark_count(before, 12, 77, 148, 95) + 15)
        # The list scrolled: its first row shows another item.
        self.assertNotEqual([after.rgb(x, 115) for x in range(165, 200)],
                            [before.rgb(x, 115) for x in range(165, 200)])
        # The track's thumb went to the clicked end.
        self.assertTrue(blueish(after.rgb(145, 185)), after.rgb(145, 185))
        self.assertFalse(blueish(after.rgb(10 + 33, 185)))

    def test_typing_stops_at_the_box_length(self):
        _, texts = self.draw("stdcontrols_long", "--click", "40,85", "--type", "0123456789abc")
        self.assertEqual(texts["E_Input"], "0123456789")  # MaxLength 10


def main():
    return run_tests(__doc__, globals())


if __name__ == "__main__":
    sys.exit(main())
