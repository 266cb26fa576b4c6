"""Helpers of the client's tests on a virtual X server: a failure message
and exit, screen photographs with ImageMagick and their pixels, waiting for
a condition."""
import subprocess
import sys
import time


def fail(why):
    sys.stderr.write("FAIL: %s\n" % why)
    sys.exit(1)


def pixel(png, x, y):
    out = subprocess.run(["convert", png, "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]",
                          "-crop", "1x1+%d+%d" % (x, y), "info:"], capture_output=True, text=True, check=True)
    return tuple(int(v) for v in out.stdout.strip().split(","))


def shot(path):
    subprocess.run(["import", "-window", "root", path], check=True)


def wait(cond, seconds, what):
    end = time.time() + seconds
    while time.time() < end:
        if cond():
            return
        time.sleep(0.05)
    fail("timed out waiting for " + what)
