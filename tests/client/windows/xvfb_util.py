"""Helpers of the client's tests on a virtual X server: a failure message
and exit, screen photographs with ImageMagick and their pixels, waiting for
a condition, the client's log lines from the monitor port."""
import socket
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


class MonitorLog:
    """The log lines the client sends to the monitor port (127.0.0.1:18001;
    the tests using it take the port's resource lock)."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 18001))
        self.sock.settimeout(0.05)
        self.lines = []

    def drain(self):
        while True:
            try:
                data, _ = self.sock.recvfrom(65536)
            except socket.timeout:
                return
            self.lines.append(data.decode("gbk", "replace"))

    def logged(self, text):
        self.drain()
        return any(text in line for line in self.lines)

    def close(self):
        self.sock.close()


def missing_tool():
    """The first of the tools these tests need that is not installed, or
    None."""
    import shutil
    for tool in ("import", "convert", "xdotool"):
        if not shutil.which(tool):
            return tool
    return None


def start_platform(source, build, run_dir, logs, *extra):
    """scripts/local-platform with its run folder and logs; extra arguments
    go to it as they are."""
    import os
    return subprocess.Popen([os.path.join(source, "scripts", "local-platform"), "--build", build,
                             "--run-dir", run_dir, "--log", logs, *extra], stdout=subprocess.PIPE, text=True)


def click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def type_login(user="10001", password="secret"):
    """Types the account into the focused login window: the number, Down to
    the password box, the password, Enter."""
    subprocess.run(["xdotool", "type", "--delay", "30", user], check=True)
    subprocess.run(["xdotool", "key", "Down"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "30", password], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
