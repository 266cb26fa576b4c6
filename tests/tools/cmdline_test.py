#!/usr/bin/env python3
"""The side programs' command lines, one table: asked for help or given a
line they cannot use, Hornfray and zq print their usage with an example on
standard error and end with status 2 without opening a window (no display,
and a time limit a window's loop would run into); audio-check and
video-check name the option that was wrong; video-check grab without a
camera says that no camera was found. The example zq prints is one zq
itself accepts.

usage: cmdline_test.py HORNFRAY ZQ AUDIO_CHECK VIDEO_CHECK"""
import glob
import os
import subprocess
import sys
import tempfile
import unittest

PROGRAMS = {}


def run(program, args, env_extra=None):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DUNSO_TEST_CAMERA")}
    env["DUNSO_HEADLESS"] = "1"
    env.update(env_extra or {})
    return subprocess.run([PROGRAMS[program]] + args, capture_output=True, text=True, timeout=30, env=env)


# program, arguments, status, texts standard error must hold
CASES = [
    ("Hornfray", ["--help"], 2, ["usage: Hornfray", "example", "33554559|0|10001|secret"]),
    ("Hornfray", ["-h"], 2, ["usage: Hornfray"]),
    ("Hornfray", ["1|0|10001|pw", "extra"], 2, ["more than one argument", "usage: Hornfray"]),
    ("Hornfray", ["127.0.0.1|0|10001|pw"], 2, ["is not", "usage: Hornfray"]),
    ("Hornfray", ["33554559|0|10001"], 2, ["usage: Hornfray"]),
    ("Hornfray", ["33554559|0|abc|pw"], 2, ["usage: Hornfray"]),
    ("Hornfray", ["99999999999|0|1|pw"], 2, ["usage: Hornfray"]),
    ("zq", [], 2, ["no argument", "usage: zq", "example"]),
    ("zq", ["--help"], 2, ["usage: zq", "zq|<gift id>|<count>"]),
    ("zq", ["A1", "B2"], 2, ["2 arguments", "usage: zq"]),
    ("zq", ["not-hex"], 2, ["does not unscramble", "usage: zq"]),
    ("audio-check", ["dance"], 2, ["unknown command \"dance\"", "usage: audio-check"]),
    ("audio-check", ["record", "x.wav", "--rate"], 2, ["--rate needs a value"]),
    ("audio-check", ["record", "x.wav", "--speed", "2"], 2, ["unknown option \"--speed\""]),
    ("audio-check", ["record", "x.wav", "--channels", "3"], 2, ["--channels 3: not a value it takes"]),
    ("audio-check", ["play", "x.wav", "--volume", "-1"], 2, ["--volume -1: not a value it takes"]),
    ("audio-check", ["play", "x.wav", "--rate", "8000"], 2, ["play takes --volume only"]),
    ("audio-check", ["record"], 2, ["record needs a FILE.wav"]),
    ("audio-check", ["select", "one"], 2, ["select one: the mode is a number"]),
    ("video-check", ["grab", "x.png", "--size-index", "5"], 2, ["--size-index 5: not a value it takes"]),
    ("video-check", ["grab", "x.png", "--frames"], 2, ["--frames needs a value"]),
    ("video-check", ["list", "--colour", "red"], 2, ["unknown option \"--colour\""]),
    ("video-check", ["grab"], 2, ["grab needs a FILE.png"]),
    ("video-check", ["shoot"], 2, ["unknown command \"shoot\""]),
]


class CommandLines(unittest.TestCase):
    def test_table(self):
        with tempfile.TemporaryDirectory() as runtime:
            for program, args, status, texts in CASES:
                with self.subTest(program=program, args=args):
                    r = run(program, args, {"XDG_RUNTIME_DIR": runtime})
                    self.assertEqual(r.returncode, status, r.stdout + r.stderr)
                    for t in texts:
                        self.assertIn(t, r.stderr)
                    self.assertEqual(r.stdout, "")

    def test_the_example_of_zq_is_accepted(self):
        usage = run("zq", ["--help"]).stderr
        example = usage.split("\n    zq ", 1)[1].split()[0]
        r = run("zq", [example])
        self.assertNotEqual(r.returncode, 2, r.stderr)
        self.assertNotIn("usage: zq", r.stderr)

    def test_grab_without_a_camera_says_so(self):
        if glob.glob("/dev/video*"):
            self.skipTest("this machine has a camera")
        r = run("video-check", ["grab", "x.png"])
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("no camera was found", r.stderr)


if __name__ == "__main__":
    for name in ("Hornfray", "zq", "audio-check", "video-check"):
        PROGRAMS[name] = sys.argv.pop(1)
    unittest.main()
