#!/usr/bin/env python3
"""The dunso program as a process, headless: the updater beside it starts
only when dunso has no parameters (a recording fixture stands in for it),
SIGTERM during the login ends it with status 0, and unusable files end it
with status 1 while damaged optional ones do not stop the start.

  process_test.py DUNSO APP_DIR
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

DUNSO, APP = sys.argv[1], sys.argv[2]
UPDATER = """#!/bin/sh
printf '%s\\n' "$#" "$(pwd)" > "$(dirname "$0")/update.ran"
"""


class DunsoProcess(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dunso_proc_")
        self.app = os.path.join(self.dir, "app")
        shutil.copytree(APP, self.app)
        # No server answers here: the login window waits.
        with open(os.path.join(self.app, "Config", "server.xml"), "w") as f:
            f.write('<root><Server0><Name value="x"/><host value="127.0.0.99"/></Server0></root>')

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_dunso(self, args=(), stop_after=None, timeout=20):
        env = dict(os.environ, DUNSO_APPDIR=self.app + "/", DUNSO_HEADLESS="1")
        shutil.rmtree(os.path.join(self.app, "temp"), ignore_errors=True)
        p = subprocess.Popen([DUNSO] + list(args), env=env, cwd=self.dir,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if stop_after is not None:
            # Up once its session has made the temp folder (after the signals
            # are watched); a loaded machine may take a while.
            temp = os.path.join(self.app, "temp")
            end = time.time() + 30
            while not os.path.isdir(temp) and time.time() < end and p.poll() is None:
                time.sleep(0.05)
            time.sleep(stop_after)
            self.assertIsNone(p.poll(), "dunso ended on its own")
            p.send_signal(signal.SIGTERM)
        try:
            _, err = p.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            p.kill()
            p.communicate()
            self.fail("dunso did not end")
        return p.returncode, err.decode("utf-8", "replace")

    def put_updater(self, executable=True):
        path = os.path.join(self.app, "update.exe")
        with open(path, "w") as f:
            f.write(UPDATER)
        os.chmod(path, 0o755 if executable else 0o644)
        return os.path.join(self.app, "update.ran")

    def test_updater_runs_only_without_parameters(self):
        ran = self.put_updater()
        self.assertEqual(self.run_dunso(["-x"], stop_after=0.5)[0], 0)
        self.assertFalse(os.path.exists(ran), "started although dunso had a parameter")
        self.assertEqual(self.run_dunso([], stop_after=0.5)[0], 0)
        for _ in range(50):
            if os.path.exists(ran):
                break
            time.sleep(0.05)
        with open(ran) as f:
            count, folder = f.read().split("\n")[:2]
        self.assertEqual(count, "0")
        self.assertEqual(os.path.realpath(folder), os.path.realpath(self.app))

    def test_an_updater_that_is_not_executable_is_left_alone(self):
        ran = self.put_updater(executable=False)
        self.assertEqual(self.run_dunso([], stop_after=0.5)[0], 0)
        time.sleep(0.2)
        self.assertFalse(os.path.exists(ran))

    def test_files(self):
        cases = [
            ("no server.xml", lambda a: os.remove(os.path.join(a, "Config", "server.xml")), 1),
            ("malformed layout", lambda a: open(os.path.join(a, "skin", "ui", "LoginForm.ui"), "w").write("object"), 1),
            ("damaged set.xml", lambda a: open(os.path.join(a, "Config", "set.xml"), "w").write("<root"), 0),
            ("damaged ui.zip", lambda a: open(os.path.join(a, "skin", "ui", "ui.zip"), "wb").write(b"PK\3\4x"), 0),
            ("no tray.ico", lambda a: os.remove(os.path.join(a, "skin", "oem", "tray.ico")), 0),
        ]
        for what, damage, status in cases:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                damage(self.app)
                got, err = self.run_dunso([], stop_after=None if status else 2.0)
                self.assertEqual(got, status, err)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
