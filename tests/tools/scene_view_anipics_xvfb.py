#!/usr/bin/env python3
"""The animated and web pictures in a real GTK window: run on a virtual X server
(run_xvfb.sh). Serves the web pictures of tests/fixtures/vg/anipictures.py
with python's http.server on 127.0.0.183 and opens anipics.UI pointed at
it (no cached copy: the picture arrives by the download); screenshots
taken over a second show the GIF's and the strip's frames changing and
the turning picture and busy indicator moving.

usage: scene_view_anipics_xvfb.py PATH/TO/scene-view [SCREENSHOT.png]
Exit 0 on success, 77 without a display or the tools, 1 on failure."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scene_view_stdcontrols_xvfb import fail, wait_for  # noqa: E402
from scene_view_xvfb import find_window, shoot  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "fixtures", "ui", "anipics.UI")
PEERS = os.path.join(HERE, "..", "peers")
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "vg"))
import anipictures  # noqa: E402
import v4pictures  # noqa: E402
from v4pictures import rgb  # noqa: E402

NAME = "anipics.UI"
HOST = "127.0.0.183"


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    if not shutil.which("xwininfo"):
        print("xwininfo missing: skipped")
        return 77
    scene_view = sys.argv[1]
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    tmp = tempfile.mkdtemp()
    anipictures.make(tmp)
    server = subprocess.Popen([sys.executable, os.path.join(PEERS, "http_folder.py"), "--host", HOST,
                               "--dir", os.path.join(tmp, "web")],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    proc = None
    try:
        line = server.stdout.readline().split()
        if len(line) != 2 or line[0] != "PORT":
            return fail(f"the HTTP server did not start: {line}")
        fixture = os.path.join(tmp, NAME)
        with open(FIXTURE, encoding="utf-8") as f:
            text = re.sub(r"v4Url = '[^']*'", f"v4Url = 'http://{HOST}:{line[1]}/face.png'", f.read())
        with open(fixture, "w", encoding="utf-8") as f:
            f.write(text)
        shot = os.path.join(tmp, "screen.ppm")
        env = dict(os.environ, DUNSO_APPDIR=tmp)
        proc = subprocess.Popen([scene_view, fixture, "--size", "160x100"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, cwd=tmp, env=env)
        face = rgb(anipictures.FACE[0])
        state = {}

        def downloaded():
            where = find_window(fixture)
            if not where:
                return False
            state["where"] = where
            return shoot(shot).rgb(where[0] + 60, where[1] + 15) == face

        if not wait_for(15, downloaded):
            return fail(f"the web picture did not arrive (exit {proc.poll()})")
        left, top = state["where"][:2]
        pic = shoot(shot)
        if pic.rgb(left + 69, top + 19) != face or pic.rgb(left + 71, top + 15) == face:
            return fail("the web picture did not size its object to 20 x 10")
        if keep:
            subprocess.run(["convert", shot, "-crop", f"160x100+{left}+{top}", "+repage", keep],
                           check=False, timeout=10)

        gif_frames = {rgb(c) for c in anipictures.GIF_FRAME}
        strip_frames = {rgb(c) for c in v4pictures.FRAME[:4]}
        gif_seen, strip_seen, turns, rings = set(), set(), set(), set()
        end = time.monotonic() + 2.5
        while time.monotonic() < end and (len(gif_seen) < 3 or len(strip_seen) < 4 or len(turns) < 3):
            pic = shoot(shot)
            gif_seen.add(pic.rgb(left + 22, top + 19))
            strip_seen.add(pic.rgb(left + 98, top + 16))
            turns.add(tuple(pic.rgb(left + x, top + y) for y in range(40, 80, 2) for x in range(15, 60, 2)))
            rings.add(tuple(pic.rgb(left + x, top + y) for y in range(40, 80, 2) for x in range(110, 150, 2)))
            time.sleep(0.05)
        if not gif_seen <= gif_frames or len(gif_seen) < 2:
            return fail(f"the GIF showed {gif_seen}")
        if not strip_seen <= strip_frames or len(strip_seen) < 3:
            return fail(f"the strip showed {strip_seen}")
        if len(turns) < 2 or len(rings) < 2:
            return fail("the turning picture or the busy indicator did not move")
        if pic.rgb(left + 11, top + 19) != pic.rgb(left + 2, top + 2):
            return fail(f"the GIF's clear columns show {pic.rgb(left + 11, top + 19)}, not the background")

        proc.send_signal(signal.SIGTERM)
        try:
            proc.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            return fail("scene-view did not end within 5 s of SIGTERM")
        if proc.returncode != 0:
            return fail(f"scene-view exited with {proc.returncode}")
        print(f"web picture downloaded; GIF frames {len(gif_seen)}, strip frames {len(strip_seen)}, "
              f"{len(turns)} turns, {len(rings)} indicator positions in a GTK window: ok")
        return 0
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        server.stdin.close()
        server.wait(timeout=10)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
