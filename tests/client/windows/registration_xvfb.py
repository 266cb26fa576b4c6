#!/usr/bin/env python3
"""The registration window in the real client on a virtual X server: the
client runs against the local platform (scripts/local-platform), a click on
the login window's L_Reg opens the registration window centred on the
screen; it is photographed (registration_window.png beside the test) and
its pixels checked; XTest types a nickname and a password twice (the marks
turn valid, the strength picture shows), chooses the sex and presses B_Ok;
the hall server records the request 20101 with exactly those fields; SIGTERM
ends the client with status 0.

  registration_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh) with an 800x600 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (end_client, fail, pixel, reap, records, run_files, shot, skipped,  # noqa: E402
                       start_platform, wait)

SCREEN_W, SCREEN_H = 800, 600
LOGIN_W, LOGIN_H = 360, 272
LL, LT = (SCREEN_W - LOGIN_W) // 2, (SCREEN_H - LOGIN_H) // 2
REG_W, REG_H = 420, 380
RL, RT = (SCREEN_W - REG_W) // 2, (SCREEN_H - REG_H) // 2
# Places in the registration window's layout (RegistrationForm.ui).
NICK_BOX = (100 + 108, 86 + 12)
PASS_BOX = (100 + 108, 130 + 12)
PASS2_BOX = (100 + 108, 174 + 12)
SEX = (100 + 40, 256 + 12)
B_OK = (REG_W - 176 + 38, REG_H - 44 + 14)
NICK_MARK = (322 + 8, 86 + 4 + 3)  # above the tick, inside the disc
PASS2_MARK = (322 + 8, 174 + 4 + 3)
STRENGTH_WEAK = (222 + 9, 156 + 6)


def click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
    time.sleep(0.2)


def is_green(p):
    return p[1] > 120 and p[1] > p[0] + 40 and p[1] > p[2] + 20


def main(argv):
    if skipped():
        return 77
    build, source = argv[1], argv[2]
    _, out_dir, work, _, run_dir, logs, hall_log, _ = run_files(build, "reg")
    proc = start_platform(source, build, run_dir, logs, "--hall-arg=--register-id", "--hall-arg=20555")
    status = None
    try:
        png = os.path.join(out_dir, "registration_window.png")

        def login_up():
            shot(png)
            return pixel(png, LL + LOGIN_W // 2, LT + 20) != (0, 0, 0)
        wait(login_up, 40, "the login window")

        def pings():
            return open(hall_log).read().count('"cmd": 49001') if os.path.exists(hall_log) else 0
        wait(lambda: pings() >= 2, 10, "the line probes")
        time.sleep(0.5)
        click(LL + 302 + 27, LT + 112 + 12)  # L_Reg

        def reg_up():
            shot(png)
            band = pixel(png, RL + 100, RT + 15)
            return band[2] > 150 and band[0] < 120
        wait(reg_up, 10, "the registration window's title band")
        if pixel(png, RL - 5, RT + 100) == pixel(png, RL + 5, RT + 100):
            fail("the registration window has no left edge where a centred one would")
        # The marks start neither valid nor invalid: the face shows through.
        if is_green(pixel(png, RL + NICK_MARK[0], RT + NICK_MARK[1])):
            fail("the nickname mark starts valid")

        click(RL + NICK_BOX[0], RT + NICK_BOX[1])
        subprocess.run(["xdotool", "type", "--delay", "30", "abcde"], check=True)
        click(RL + PASS_BOX[0], RT + PASS_BOX[1])
        subprocess.run(["xdotool", "type", "--delay", "30", "pw1234"], check=True)
        click(RL + PASS2_BOX[0], RT + PASS2_BOX[1])
        subprocess.run(["xdotool", "type", "--delay", "30", "pw1234"], check=True)
        click(RL + SEX[0], RT + SEX[1])
        # The window shows what was typed once it has handled the keys: both
        # marks valid and the strength picture weak (the last photograph
        # stays beside the test when this times out).

        def marks_shown():
            shot(png)
            marks = [pixel(png, RL + x, RT + y) for x, y in (NICK_MARK, PASS2_MARK)]
            weak = pixel(png, RL + STRENGTH_WEAK[0], RT + STRENGTH_WEAK[1])
            return all(is_green(p) for p in marks) and weak[0] > 150 and weak[1] < 100
        wait(marks_shown, 10, "the nickname and repeated password marks to turn valid (green) "
             "and the strength picture to show weak (red)")

        click(RL + B_OK[0], RT + B_OK[1])

        def request():
            got = records(hall_log, 20101)
            return got[0] if got else None
        wait(lambda: request() is not None, 10, "the registration 20101")
        r = request()
        want = {"sex": 0, "nick": "abcde", "password": "pw1234", "email": ""}
        got = {k: r["fields"].get(k) for k in want}
        if got != want or r["errors"]:
            fail("the request is not what was typed: %r" % (r,))
        time.sleep(0.5)
        shot(os.path.join(out_dir, "registration_answer.png"))
        status = end_client(proc)
        if status != 0:
            fail("the client ended with status %d" % status)
    finally:
        reap(proc, status, work)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
