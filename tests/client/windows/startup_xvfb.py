#!/usr/bin/env python3
"""The client started the way scripts/run starts it (scripts/local-platform),
on a virtual X server: the centred login window is photographed and its
pixels checked, the login buttons wait for the (delayed) line answers,
XTest types the account, the hall server records the login with the
password's MD5, the client reaches the hall step (its log line arrives on
the local monitor port, 127.0.0.1:18001), no log line holds the password or
its digest, and SIGTERM ends it with status 0.

  startup_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh) with an 800x600 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (MonitorLog, end_client, fail, pixel, read_banner, reap, run_files, shot,  # noqa: E402
                       skipped, start_platform, type_login, wait)

SCREEN_W, SCREEN_H = 800, 600
WIN_W, WIN_H = 360, 272
LEFT, TOP = (SCREEN_W - WIN_W) // 2, (SCREEN_H - WIN_H) // 2
B_LOGIN = (LEFT + 226 + 35, TOP + 234 + 13)  # the middle of the button


def main(argv):
    if skipped():
        return 77
    build, source = argv[1], argv[2]
    _, out_dir, work, _, run_dir, logs, hall_log, _ = run_files(build, "startup")
    monitor = MonitorLog()
    lines, drain = monitor.lines, monitor.drain

    proc = start_platform(source, build, run_dir, logs, "--delay", "1500")
    status = None
    try:
        read_banner(proc)
        # The login window shows before the delayed line answers.
        first = os.path.join(out_dir, "startup_login_before.png")

        def window_up():
            shot(first)
            return pixel(first, LEFT + WIN_W // 2, TOP + 20) != (0, 0, 0)
        # The platform first builds its run folder and room image; under a
        # full parallel test run that alone can take many seconds.
        wait(window_up, 40, "the login window")

        def pings():
            return open(hall_log).read().count('"cmd": 49001') if os.path.exists(hall_log) else 0
        # The line answers come 1.5 s after the probes: the buttons are off.
        before = pixel(first, *B_LOGIN)
        # Outside the rounded corner the screen shows; inside, the skin.
        if pixel(first, LEFT, TOP) != (0, 0, 0):
            fail("the window is not rounded at its top-left corner")
        if pixel(first, LEFT + WIN_W - 1, TOP + WIN_H - 1) != (0, 0, 0):
            fail("the window is not rounded at its bottom-right corner")
        band = pixel(first, LEFT + 100, TOP + 90)
        if not (band[2] > 150 and band[0] < 120):
            fail("no blue title band inside the window: %r" % (band,))
        if pixel(first, LEFT - 5, TOP + 100) != (0, 0, 0):
            fail("the window is not centred")
        wait(lambda: pings() >= 2, 10, "the line probes")
        # The answers arrive 1.5 s after the probes and turn the button on.
        after_png = os.path.join(out_dir, "startup_login_after.png")

        def button_changed():
            shot(after_png)
            return pixel(after_png, *B_LOGIN) != before
        wait(button_changed, 20, "B_Login to look different after the line answers (it showed %r)" % (before,))

        type_login()
        digest = hashlib.md5(b"secret").hexdigest()
        wait(lambda: '"password_md5": "%s"' % digest in open(hall_log).read(), 10, "the login 10103")

        def reached_hall():
            drain()
            return any("hall: logged in as 10001" in l for l in lines)
        wait(reached_hall, 10, "the hall step's log line")
        # SIGTERM reaches the client through the platform script.
        status = end_client(proc)
        if status != 0:
            fail("the client ended with status %d" % status)
        # The client has ended: every line it logged is at the monitor port.
        drain()
        for l in lines:
            if "secret" in l or digest in l:
                fail("a log line holds the password or its digest: " + l)
    finally:
        reap(proc, status, work, monitor)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
