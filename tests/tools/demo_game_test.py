#!/usr/bin/env python3
"""The demo game and its download archives: the program, headless, names
itself and the launcher's server and user, never the password, and ends
with status 0 on SIGTERM; the archives are the same bytes at every build,
hold the program under the game's file name as an executable, and the
settings file gives 4001 the digest of its archive and 4003 none.

  demo_game_test.py DEMO_GAME ARCHIVE_SCRIPT
"""
import hashlib
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zipfile

PROGRAM, SCRIPT = sys.argv[1], sys.argv[2]
BASE = "http://127.0.0.21:8021/games/"


class DemoGame(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dunso_demo_game_")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def start(self, name, args):
        path = os.path.join(self.dir, name)
        if not os.path.exists(path):
            shutil.copy2(PROGRAM, path)
        env = dict(os.environ, DUNSO_HEADLESS="1", XDG_RUNTIME_DIR=self.dir)
        return subprocess.Popen([path] + args, env=env, stderr=subprocess.PIPE, stdout=subprocess.PIPE,
                                text=True)

    def test_names_itself_and_never_the_password(self):
        cases = [
            # (file name, argument, the line it prints)
            ("mib", "33554559|0|10001|s3cr|et", "mib: started for user 10001, server 127.0.0.2"),
            ("plim", "3355443210|0|-5|s3cr|et", "plim: started for user -5, server 10.0.0.200"),
            ("plim", "s3cr|et", "plim: started without a game command line"),
        ]
        for name, arg, line in cases:
            with self.subTest(arg=arg):
                p = self.start(name, [arg])
                # Up to its own line (the libraries may warn before it).
                seen = ""
                while True:
                    got = p.stderr.readline()
                    seen += got
                    if not got or got.startswith(name + ": "):
                        break
                self.assertEqual(got.strip(), line, seen)
                p.send_signal(signal.SIGTERM)
                out, rest = p.communicate(timeout=30)
                self.assertEqual(p.returncode, 0, seen + rest)
                self.assertNotIn("s3cr", seen + out + rest)

    def test_more_than_one_argument_is_refused(self):
        p = self.start("mib", ["1|0|1|a", "b"])
        _, err = p.communicate(timeout=30)
        self.assertEqual(p.returncode, 2)
        self.assertIn("usage: mib", err)

    def pack(self, folder):
        out = os.path.join(self.dir, folder)
        settings = os.path.join(out, "Config", "GameSetup.xml")
        subprocess.run([sys.executable, SCRIPT, PROGRAM, out, settings, BASE], check=True)
        return out, settings

    def test_archives_are_reproducible_and_named_in_the_settings(self):
        first, settings = self.pack("a")
        second, _ = self.pack("b")
        with open(PROGRAM, "rb") as f:
            program = f.read()
        games = {g.tag: g.attrib for g in ET.parse(settings).getroot()}
        self.assertEqual(sorted(games), ["Game_4001", "Game_4003"])
        for code, name in ((4001, "mib"), (4003, "plim")):
            archive = os.path.join(first, name + ".zip")
            with open(archive, "rb") as f:
                data = f.read()
            with open(os.path.join(second, name + ".zip"), "rb") as f:
                self.assertEqual(f.read(), data, "%s.zip differs between two builds" % name)
            with zipfile.ZipFile(archive) as z:
                entries = z.infolist()
                self.assertEqual([e.filename for e in entries], [name])
                self.assertTrue(stat.S_ISREG(entries[0].external_attr >> 16))
                self.assertEqual((entries[0].external_attr >> 16) & 0o777, 0o755)
                self.assertEqual(z.read(name), program)
            game = games["Game_%d" % code]
            self.assertEqual(game["Setupurl"], BASE + name + ".zip")
            if code == 4001:
                self.assertEqual(game["Sha256"], hashlib.sha256(data).hexdigest())
            else:
                self.assertNotIn("Sha256", game)


if __name__ == "__main__":
    sys.argv[1:] = sys.argv[3:]
    unittest.main()
