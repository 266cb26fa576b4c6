#!/usr/bin/env python3
"""scene-view off screen: draws the smoke fixture to PNG files and checks
their pixels, the hover animation under injected input, and the exit codes
and messages of bad files and bad options.

usage: scene_view_test.py PATH/TO/scene-view [unittest options]"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pictures import read_png  # noqa: E402
import smoke_ui as ui  # noqa: E402

# A sanitizer build lists the leak suppressions it used on stderr; the
# tests read stderr line by line, so that list stays off.
QUIET_LSAN = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS", ""), "print_suppressions=0"]))

SCENE_VIEW = None
_drawn = {}  # (fixture, options) -> Picture: the same drawing is made once


def run(args, timeout=20):
    env = dict(os.environ, DUNSO_HEADLESS="1", LSAN_OPTIONS=QUIET_LSAN)
    return subprocess.run([SCENE_VIEW] + args, capture_output=True, text=True, timeout=timeout, env=env)


class SceneViewCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def draw(self, *options, fixture=ui.FIXTURE):
        key = (fixture, options)
        if key not in _drawn:
            out = self.path(f"shot{len(os.listdir(self.tmp.name))}.png")
            r = run([fixture, "--png", out] + list(options))
            self.assertEqual(r.returncode, 0, f"scene-view {options} failed: {r.stderr}")
            _drawn[key] = read_png(out)
        return _drawn[key]

    def write(self, name, text):
        p = self.path(name)
        with open(p, "w", encoding="ascii") as f:
            f.write(text)
        return p


class Pictures(SceneViewCase):
    def test_size_follows_bg_unless_given(self):
        for options, size in [
            ((), ui.BG_SIZE),
            (("--size", "400x300"), (400, 300)),
            (("--transparent",), ui.BG_SIZE),
            (("--size", "300x50", "--transparent"), (300, 50)),
        ]:
            with self.subTest(options=options):
                p = self.draw(*options)
                self.assertEqual((p.width, p.height), size)

    def test_window_size_from_the_file_stays_in_bounds(self):
        def scene(bg):
            return ("object root1: TvgVisualObject\n"
                    f"{bg}"
                    "  object panel: TvgRectangle\n"
                    "    Width = 50\n"
                    "    Height = 40\n"
                    "  end\n"
                    "end\n")
        for name, bg, size in [
            ("nobg", "", (640, 480)),
            ("wide", "  object bg: TvgRectangle\n    Width = 9000\n    Height = 20\n  end\n", (8192, 20)),
            ("odd", "  object bg: TvgRectangle\n    Width = -50\n    Height = 12.7\n  end\n", (1, 12)),
        ]:
            with self.subTest(name):
                p = self.draw(fixture=self.write(f"{name}.UI", scene(bg)))
                self.assertEqual((p.width, p.height), size)

    def test_shapes_are_where_and_as_the_file_says(self):
        p = self.draw()
        for (x, y), colour in ui.SOLID_POINTS:
            self.assertEqual(p.px(x, y), colour + (255,), f"at {x},{y}")

    def test_rounded_corner_edge_is_smooth(self):
        # Along the diagonal of the top-left corner the picture goes from the
        # background through the outline to the fill, with blended pixels
        # where the curve crosses.
        p = self.draw()
        left, top = ui.ROUNDED_BOX[:2]
        diagonal = [p.rgb(left + i, top + i) for i in range(12)]
        self.assertEqual(diagonal[0], ui.BG)
        self.assertIn(ui.YELLOW, diagonal)
        self.assertEqual(diagonal[-1], ui.GREEN)
        self.assertTrue(any(c not in (ui.BG, ui.YELLOW, ui.GREEN) for c in diagonal), diagonal)

    def test_chinese_caption_is_drawn_centred_in_its_box(self):
        p = self.draw()
        l, t, r, b = ui.CAPTION_BOX
        xs, ys, solid = [], [], 0
        for y in range(p.height):
            for x in range(p.width):
                c = p.rgb(x, y)
                inside = l <= x < r and t <= y < b
                if c == ui.BG or not inside:
                    continue
                # Only the text's colour, blended into the background at the
                # glyph edges.
                k = (c[2] - ui.BG[2]) / (ui.BLUE[2] - ui.BG[2])
                self.assertTrue(ui.near(c, ui.blend(ui.BLUE, ui.BG, k), 2), f"{c} at {x},{y}")
                solid += c == ui.BLUE
                xs.append(x)
                ys.append(y)
        self.assertGreater(solid, 150)
        # Four square glyphs of 28 pixels: a line of about 4 x 28 pixels.
        width = max(xs) - min(xs) + 1
        self.assertTrue(90 <= width <= 125, width)
        self.assertLessEqual(abs((min(xs) + max(xs)) / 2 - (l + r) / 2), 4)
        self.assertLessEqual(abs((min(ys) + max(ys)) / 2 - (t + b) / 2), 6)
        # Four separate glyphs: columns without ink split the line into at
        # least four runs (a missing font would give one block or nothing).
        inked = sorted(set(xs))
        runs = 1 + sum(1 for a, b2 in zip(inked, inked[1:]) if b2 - a > 1)
        self.assertGreaterEqual(runs, 4)

    def test_fill_shows_around_the_scene_and_transparency_leaves_it_clear(self):
        p = self.draw("--size", "400x300", "--fill", "#FF00FF00")
        self.assertEqual(p.px(350, 250), (0, 255, 0, 255))
        self.assertEqual(p.px(5, 5), ui.BG + (255,))
        p = self.draw("--size", "400x300", "--transparent")
        self.assertEqual(p.px(350, 250)[3], 0)
        self.assertEqual(p.px(5, 5), ui.BG + (255,))
        self.assertEqual(p.px(50, 40), ui.RED + (255,))


class Hover(SceneViewCase):
    """The white rectangle fades to a quarter of its opacity while the
    pointer is over it and back when it leaves."""

    def differences(self, a, b):
        self.assertEqual((a.width, a.height), (b.width, b.height))
        out, row = [], a.width * 4
        for y in range(a.height):
            ra, rb = a.rgba[y * row:(y + 1) * row], b.rgba[y * row:(y + 1) * row]
            if ra != rb:
                out += [(x, y) for x in range(a.width) if ra[x * 4:x * 4 + 4] != rb[x * 4:x * 4 + 4]]
        return out

    def test_pointer_over_the_rectangle_fades_it(self):
        base = self.draw()
        faded = ui.blend(ui.WHITE, ui.BG, ui.HOVER_OPACITY)
        l, t, r, b = ui.HOVER_BOX
        for inject in (["--move", "250,60"], ["--click", "250,60"], ["--dblclick", "299,99"]):
            with self.subTest(inject=inject):
                p = self.draw(*inject, "--after", "500")
                for x, y in [(250, 60), (l, t), (r - 1, b - 1)]:
                    c = p.px(x, y)
                    self.assertTrue(ui.near(c[:3], faded, 2) and c[3] == 255, f"{c} at {x},{y}, want {faded}")
                changed = self.differences(base, p)
                self.assertEqual(len(changed), (r - l) * (b - t))
                self.assertTrue(all(l <= x < r and t <= y < b for x, y in changed))

    def test_the_fade_takes_its_time(self):
        start = ui.blend(ui.WHITE, ui.BG, 1.0)
        end = ui.blend(ui.WHITE, ui.BG, ui.HOVER_OPACITY)
        seen = []
        for ms in ("0", "60", "120", "500"):
            seen.append(self.draw("--move", "250,60", "--after", ms).rgb(250, 60))
        self.assertTrue(ui.near(seen[0], start, 40), seen)
        self.assertTrue(ui.near(seen[-1], end, 2), seen)
        # Darker at every step until it rests, with values in between.
        reds = [c[0] for c in seen]
        self.assertTrue(all(a > b for a, b in zip(reds, reds[1:3])), reds)
        self.assertTrue(start[0] - 20 > reds[1] > end[0] + 20, reds)

    def test_leaving_brings_it_back_and_other_places_change_nothing(self):
        base = self.draw()
        for inject in (["--move", "250,60", "--move", "5,190"], ["--move", "50,40"], ["--move", "150,150"]):
            with self.subTest(inject=inject):
                p = self.draw(*inject, "--after", "500")
                self.assertEqual(self.differences(base, p), [])


class Errors(SceneViewCase):
    def assert_one_line(self, r, status, *parts):
        """Exit status `status` and one line on stderr holding each part."""
        self.assertEqual(r.returncode, status, r.stderr)
        lines = r.stderr.splitlines()
        self.assertEqual(len(lines), 1, r.stderr)
        self.assertTrue(lines[0].startswith("scene-view: "), lines[0])
        for part in parts:
            self.assertIn(part, lines[0])

    def test_unreadable_files_say_why(self):
        os.chmod(self.tmp.name, 0o755)
        folder = self.path("shared")
        os.mkdir(folder)
        os.chmod(folder, 0o755)
        hidden = self.path("hidden")
        os.mkdir(hidden)
        os.chmod(hidden, 0o700)
        behind = os.path.join(hidden, "behind.UI")
        with open(behind, "w", encoding="ascii") as f:
            f.write("object root1: TvgVisualObject\nend\n")
        big = self.path("big.UI")
        with open(big, "wb") as f:
            f.truncate((64 << 20) + 1)  # one byte past what the reader takes; sparse
        locked = os.path.join(folder, "locked.UI")
        with open(locked, "w", encoding="ascii") as f:
            f.write("object root1: TvgVisualObject\nend\n")
        os.chmod(locked, 0)
        # Root reads any file, so the permission cases run as "nobody".
        as_other = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if os.geteuid() == 0 else []
        out = os.path.join(folder, "out.png")
        for target, why, prefix in [
            (self.path("missing.UI"), "no such file", []),
            (self.tmp.name, "it is a folder", []),
            (big, "too large (67108865 bytes; the largest is 67108864)", []),
            ("/dev/null", "not a regular file", []),
            (locked, "no permission to read it", as_other),
            (behind, "no permission to reach it", as_other),
        ]:
            with self.subTest(why):
                env = dict(os.environ, DUNSO_HEADLESS="1", LSAN_OPTIONS=QUIET_LSAN)
                r = subprocess.run(prefix + [SCENE_VIEW, target, "--png", out], capture_output=True, text=True,
                                   timeout=20, env=env)
                self.assert_one_line(r, 1, f"cannot read {target}: {why}")
                self.assertFalse(os.path.exists(out))
        # A style book that cannot be read says why the same way.
        book = self.path("missing.sk1")
        r = run([ui.FIXTURE, "--png", out, "--style", book])
        self.assert_one_line(r, 1, f"cannot read {book}: no such file")

    def test_malformed_files_exit_1_naming_the_byte(self):
        head = "object root1: TvgVisualObject\n  Width = 10\n"
        for text, at in [
            (head + "  @\nend\n", None),
            (head + "  Caption = 'open\nend\n", None),
            (head + "  object x: TvgRectangle\n  end\n", "end"),
        ]:
            with self.subTest(text=text):
                offset = len(text) if at == "end" else text.index("@" if "@" in text else "'")
                f = self.write("bad.UI", text)
                out = self.path("out.png")
                r = run([f, "--png", out])
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(f"at byte {offset}", r.stderr)
                self.assertIn(f, r.stderr)
                self.assertFalse(os.path.exists(out))

    def test_unknown_entries_are_reported_and_skipped(self):
        f = self.write("odd.UI", "object root1: TvgVisualObject\n"
                                 "  object bg: TvgRectangle\n"
                                 "    Width = 30\n"
                                 "    Height = 20\n"
                                 "    Sparkle = 3\n"
                                 "  end\n"
                                 "end\n")
        out = self.path("out.png")
        r = run([f, "--png", out])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Sparkle", r.stderr)
        p = read_png(out)
        self.assertEqual((p.width, p.height), (30, 20))

    def test_unwritable_output_exits_1(self):
        out = os.path.join(self.path("no-such-folder"), "out.png")
        r = run([ui.FIXTURE, "--png", out])
        self.assert_one_line(r, 1, f"cannot write {out}")

    def test_help_shows_every_option(self):
        r = run(["--help"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")
        self.assertTrue(r.stdout.startswith("usage: scene-view FILE.UI"), r.stdout)
        for option in ("--png", "--size", "--after", "--click", "--dblclick", "--move", "--key",
                       "--transparent", "--fill", "--screen-png", "--style", "--open-popup", "--help"):
            self.assertIn(f"  {option} ", r.stdout)
        self.assertEqual(run([ui.FIXTURE, "--size", "1x1", "--help"]).returncode, 0)

    def test_bad_options_exit_2_naming_the_argument_and_the_rule(self):
        out = self.path("out.png")
        f = ui.FIXTURE
        for args, says in [
            ([], "no scene file given"),
            ([f, "second.UI", "--png", out], "second.UI: one scene file only"),
            ([f, "--png"], "--png needs a value"),
            ([f, "--png", self.path("out.jpg")], f"--png {self.path('out.jpg')}: the picture's name must end in .png"),
            ([f, "--png", ".png"], "--png .png: the picture's name must end in .png"),
            ([f, "--png", out, "--bogus"], "unknown option --bogus"),
            ([f, "--png", out, "--size", "0x5"], "--size 0x5: the smallest size is 1"),
            ([f, "--png", out, "--size", "8193x100"], "--size 8193x100: the largest size is 8192"),
            ([f, "--png", out, "--size", "100x99999999999999999999"], "--size 100x99999999999999999999: expected"),
            ([f, "--png", out, "--size", "10x"], "--size 10x: expected WIDTHxHEIGHT"),
            ([f, "--png", out, "--after", "-1"], "--after -1: expected milliseconds"),
            ([f, "--png", out, "--after", ""], "--after : expected milliseconds"),
            ([f, "--png", out, "--after", "600001"], "--after 600001: the longest time is 600000 ms"),
            ([f, "--png", out, "--click", "5"], "--click 5: expected X,Y"),
            ([f, "--png", out, "--dblclick", "1,2,3"], "--dblclick 1,2,3: expected X,Y"),
            ([f, "--png", out, "--move", "100001,0"], "--move 100001,0: coordinates lie within -100000 and 100000"),
            ([f, "--png", out, "--key", "256"], "--key 256: a key code is 1 to 255"),
            ([f, "--png", out, "--key"], "--key needs a value"),
            ([f, "--png", out, "--fill", "red"], "--fill red: expected a colour #AARRGGBB"),
            ([f, "--png", out, "--fill", "#FF00FF0G"], "--fill #FF00FF0G: expected a colour #AARRGGBB"),
            ([f, "--png", out, "--style"], "--style needs a value"),
            ([f, "--png", out, "--style", ""], "--style : expected the name of a style book"),
            ([f, "--png", out, "--open-popup", "button"], "--open-popup button: expected OBJECT=POPUP"),
            ([f, "--png", out, "--open-popup", "=menu"], "--open-popup =menu: expected OBJECT=POPUP"),
        ]:
            with self.subTest(args=args):
                r = run(args)
                self.assert_one_line(r, 2, says, "scene-view --help")
                self.assertFalse(os.path.exists(out))
        # Upper-case extensions are PNG names too.
        self.assertEqual(run([f, "--png", self.path("OUT.PNG")]).returncode, 0)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SCENE_VIEW = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
