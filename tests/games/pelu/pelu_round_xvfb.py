#!/usr/bin/env python3
"""A round of the lamp-wheel table end to end on a virtual X server: Pelu
started the way "scripts/run --game lamp" starts it (scripts/local-platform
with the games launcher's command line, against the lamp-wheel server in
round mode), driven with XTest, seen on photographs of the screen, in the
table's state file (PELU_STATE_FILE, written on SIGUSR1), in the server's
records and books, and in SDL's disk audio output:

- after the login the window is 755 x 620 and centred, its rounded corners
  show the root window, the title label is drawn, and the table picture
  lies where the layers put it;
- a click on chip 2 shows its disabled (selected) frame; a click on area 5
  sends 150027 for area 5 with chip 2's value and drops a chip picture
  onto the area;
- the confirmation shows the area's digits and the yellow "本局投注成功！";
- the draw shows the red "正在开奖中...";
- the round result panel is blended over the table at opacity 240 (a
  probe against the panel picture and the table below it), its net text
  is the payout less the stake, and it is gone a few seconds later;
- the next round clears the chips;
- the state file's balance and numbers equal the server's books, and the
  saved stakes of the round are in pelu_lastbet.ini;
- the tones Start1, BeiJing, Bet and TimeOver come in this order in the
  audio output (and the table started them in this order);
- started by hand, the login dialog comes up (photographed) and, cancelled,
  the program ends without a datagram to the game server;
- the apply button and Enter on its question: the server records 150015,
  and after its 150018 in the next round the resign button and "我是店长"
  are on the screen, with the bank's coins and labels in the state file
  equal to the server's books;
- a chat line typed into the input and sent with Enter reaches the server
  as 17001 with the text's GBK bytes and shows in the chat box;
- while the lamp runs every photograph finds it centred on one track
  point; when it stops it stands on the drawn cell; photographs during
  the blink find the highlight over the winning area both shown and
  hidden; the history row's colours give the last ten cells; the winners
  line's opacity rises, then falls;
- the sound-off click: no "Goto" tone and no "BeiJing" in the audio output
  from then on.

Photographs in the working folder: pelu_round_login.png, pelu_round_bet.png,
pelu_round_confirm.png, pelu_round_draw.png, pelu_round_lamp.png,
pelu_round_blink.png, pelu_round_result.png, pelu_round_after.png,
pelu_round_banker.png and pelu_round_dialog.png.

  pelu_round_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh) on a 1024x768 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import array
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "client", "windows"))
from xvfb_util import (busy_address, GameClient, click, fail, missing_tool, region, shot, start_platform, stop_group, type_text, until,  # noqa: E402
                       wait, windows_named)

SCREEN_W, SCREEN_H = 1024, 768
WIN_W, WIN_H = 755, 620
USER = 10001
LINE = "127.0.0.21"
CHIP2 = 10000.0                    # peluOnebet.ini key 2
CHIP_BOX = [(6 + 56 * k, 526, 52, 52) for k in range(5)]   # chips 1..5, layer places
AREA5 = (234, 324, 140, 138)       # the small row's second bet area
OWN5 = (345, 330, 40, 14)          # its own-stake number
BET_ANS = (360, 298, 300, 40)      # the bet-answer panel's message
STATUS = (297, 148, 76, 26)        # the status text's line
PANEL_AT = (200, 200)              # the round result panel
PROBE = (232, 322)                 # a point of the panel over the table only (between the areas)
CAPTION = (30, 6, 70, 14)          # the title label
BACK_AT = (2, 26)                  # the table picture
BACK_SPOT = (400, 60)              # a spot of the table picture no layer covers
SEED = "20"                        # its first winning cell is on area 5: the round pays
TONES = [("Start1", 523.0), ("BeiJing", 262.0), ("Bet", 1047.0), ("TimeOver", 784.0)]
SILENCED = [("Goto", 1568.0), ("BeiJing", 262.0)]   # after the sound-off click
# The lamp track's points (the table's cell i), the lamp's frame around its
# centre, and where each winning area's bet button stands (brand, row).
TRACK = ([(380, 116), (460, 116), (540, 116), (620, 116), (705, 116)]
         + [(705, 165 + 47 * i) for i in range(8)]
         + [(620, 494), (540, 494), (460, 494), (380, 494), (300, 494), (210, 494), (130, 494), (50, 494)]
         + [(50, 447 - 47 * i) for i in range(8)]
         + [(130, 116), (210, 116), (290, 116)])
LAMP_RING = ((0, -20), (0, 20), (-36, 0), (36, 0))   # the middle of each side of its light frame
BET_AT = {(0, 1): (90, 182), (0, 0): (91, 324), (1, 1): (234, 182), (1, 0): (234, 324),
          (2, 1): (377, 181), (2, 0): (377, 323), (3, 1): (520, 181), (3, 0): (520, 323)}
APPLY = (560, 32, 60, 24)          # the apply button, and the resign button in its place
I_AM_BANKER = (410, 30, 80, 22)
SOUND_OFF = (164, 62)
CHAT_INPUT = (381, 588)
CHAT_TEXT = "你好 lamp 1"
LAYERS_W, LAYERS_H = 749, 614


def cell_of(cell):
    """The lamp server's cell table: brand cell mod 4, row (cell div 4) mod 2."""
    return cell % 4, (cell // 4) % 2


def layer_pixels(t, png):
    rows = region(png, t.origin[0], t.origin[1], LAYERS_W, LAYERS_H)
    return lambda x, y: rows[y][x]


def lamp_cells(t, png, back):
    """The track cells with the lamp centred on them: the middle of each side
    of the lamp's light frame (within a pixel across the side) is clearly
    brighter than the table picture there."""
    px = layer_pixels(t, png)

    def gain(x, y):
        return sum(px(x, y)) - sum(back[y - BACK_AT[1]][x - BACK_AT[0]])
    found = []
    for i, (x, y) in enumerate(TRACK):
        sides = [max(gain(x + dx + (e if dy == 0 else 0), y + dy + (e if dx == 0 else 0)) for e in (-1, 0, 1))
                 for dx, dy in LAMP_RING]
        if min(sides) > 200:
            found.append(i)
    return found


def highlight_level(t, png, brand_row):
    """The brightness of a patch of the winning area's bet button."""
    bx, by = BET_AT[brand_row]
    return sum(sum(p) for row in t.area(png, (bx + 96, by + 8, 30, 20)) for p in row)


def goertzel_windows(raw_path, tones, first_window=0):
    """For each 50 ms window from first_window on, the tones above a tenth
    of full scale (16-bit stereo at 44,100 Hz, the left channel)."""
    samples = array.array("h")
    with open(raw_path, "rb") as f:
        samples.frombytes(f.read())
    left = samples[0::2]
    n = 2205
    coeffs = [(name, 2 * math.cos(2 * math.pi * freq / 44100.0)) for name, freq in tones]
    limit = (0.1 * 32767 * n / 2) ** 2
    heard = []
    for w in range(first_window, len(left) // n):
        chunk = left[w * n:(w + 1) * n]
        names = []
        for name, c in coeffs:
            s1 = s2 = 0.0
            for v in chunk:
                s1, s2 = v + c * s1 - s2, s1
            if s1 * s1 + s2 * s2 - c * s1 * s2 > limit:
                names.append(name)
        heard.append((w, names))
    return heard


def count(rows, pred):
    return sum(1 for row in rows for p in row if pred(p))


def yellow(p):
    return p[0] > 200 and p[1] > 200 and p[2] < 110


def red(p):
    return p[0] > 190 and p[1] < 80 and p[2] < 80


def chip2_green(p):
    return abs(p[0] - 46) < 30 and abs(p[1] - 160) < 35 and abs(p[2] - 82) < 35


def bmp_pixel(path, x, y):
    """(r, g, b, a) of a 32-bit BMP's pixel (rows bottom up)."""
    with open(path, "rb") as f:
        d = f.read()
    off = struct.unpack_from("<I", d, 10)[0]
    w, h = struct.unpack_from("<ii", d, 18)
    if struct.unpack_from("<H", d, 28)[0] != 32:
        fail("%s is not a 32-bit picture" % path)
    row = (h - 1 - y) if h > 0 else y
    b, g, r, a = d[off + (row * abs(w) + x) * 4:off + (row * abs(w) + x) * 4 + 4]
    return r, g, b, a


class Table(GameClient):
    """The Pelu the platform started: its window and its state file."""

    def __init__(self, platform, state_file):
        super().__init__(platform, "Pelu", state_file, state_wait=10)
        self.origin = None

    def at(self, x, y):
        """A layer point on the screen."""
        return self.origin[0] + x, self.origin[1] + y

    def area(self, png, box):
        x, y = self.at(box[0], box[1])
        return region(png, x, y, box[2], box[3])

    def click(self, x, y):
        click(*self.at(x, y))


def lamp_log(logs):
    path = os.path.join(logs, "lamp-%s.log" % LINE)
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


def records(logs, kind):
    return [json.loads(line[len(kind) + 1:]) for line in lamp_log(logs) if line.startswith(kind + " ")]


def received(logs, cmd):
    return [r for r in records(logs, "RECV") if r.get("cmd") == cmd]


def tone_onsets(raw_path):
    """When each tone is first heard in the disk output (16-bit stereo at
    44,100 Hz): the index of the first 50 ms window whose level at the
    tone's pitch is above a tenth of full scale."""
    samples = array.array("h")
    with open(raw_path, "rb") as f:
        samples.frombytes(f.read())
    left = samples[0::2]
    n = 2205
    coeffs = [(name, 2 * math.cos(2 * math.pi * freq / 44100.0)) for name, freq in TONES]
    limit = (0.1 * 32767 * n / 2) ** 2
    first = {}
    for w in range(len(left) // n):
        chunk = left[w * n:(w + 1) * n]
        for name, c in coeffs:
            if name in first:
                continue
            s1 = s2 = 0.0
            for v in chunk:
                s1, s2 = v + c * s1 - s2, s1
            if s1 * s1 + s2 * s2 - c * s1 * s2 > limit:
                first[name] = w
        if len(first) == len(TONES):
            break
    return first


def login_dialog(run, logs, shots, failures):
    """Pelu started by hand: the dialog, photographed, then cancelled."""
    logins = len(received(logs, 15000))
    env = dict(os.environ, DUNSO_APPDIR=run + os.sep, SDL_AUDIODRIVER="dummy")
    env.pop("PELU_STATE_FILE", None)
    proc = subprocess.Popen([os.path.join(run, "Pelu")], env=env, cwd=run)
    try:
        wait(lambda: windows_named(" 登录") != [], 30, "the login dialog")
        _, (dx, dy, dw, dh) = windows_named(" 登录")[0]
        shot(os.path.join(shots, "pelu_round_dialog.png"))
        # 退出
        click(dx + 250, dy + 193)
        wait(lambda: proc.poll() is not None, 15, "the program to end after the cancelled dialog")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    if proc.returncode != 0:
        failures.append("cancelled dialog: exit status %r" % proc.returncode)
    # Anything it had sent would have reached the game server by now.
    time.sleep(1.0)
    if len(received(logs, 15000)) != logins:
        failures.append("the cancelled dialog sent a login")


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    build, source = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    tool = missing_tool("xwininfo", "pgrep")
    if tool:
        print("%s missing: skipped" % tool)
        return 77
    if not os.path.exists(os.path.join(build, "app", "Pelu")):
        fail("no Pelu in %s/app" % build)
    busy = busy_address(LINE, 5202, 44008)
    if busy:
        print("the local platform's address %s:%d is in use: skipped" % busy)
        return 77
    shots = os.getcwd()
    tmp = tempfile.mkdtemp(prefix="pelu_round_")
    run, logs = os.path.join(tmp, "run"), os.path.join(tmp, "logs")
    state_file, audio = os.path.join(tmp, "state.json"), os.path.join(tmp, "out.raw")
    os.environ.update(PELU_STATE_FILE=state_file, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio)
    # The first betting time leaves room for the login and the bet on a
    # machine loaded by a parallel test run (20 s were seen to run out).
    platform = start_platform(source, build, run, logs, "--game", "lamp",
                              "--lamp-arg=--first-ms=30000", "--lamp-arg=--draw-ms=20000",
                              "--lamp-arg=--crowd=0", "--lamp-arg=--seed=" + SEED, group=True)
    failures = []
    status = None
    silenced_at = None
    try:
        t = Table(platform, state_file)
        wait(lambda: t.find() or platform.poll() is not None, 30, "Pelu to start")
        if t.pid is None:
            fail("the local platform ended with status %r before Pelu started" % platform.poll())
        wait(lambda: windows_named("pelu-%d" % USER) != [], 30, "the table after the login")
        _, (wx, wy, ww, wh) = windows_named("pelu-%d" % USER)[0]
        s = t.wait_state(lambda s: s["logged_in"] and s["state"] == 0, 30, "the logged-in table")
        print("betting time left at the login: %r s" % s["countdown"], flush=True)
        if s["countdown"] < 8:
            fail("the betting time is nearly over at the login (countdown %d)" % s["countdown"])

        # The window: fixed size, centred, shaped, with its title and table.
        png = os.path.join(shots, "pelu_round_login.png")
        shot(png)
        if (ww, wh) != (WIN_W, WIN_H):
            failures.append("window %dx%d, not %dx%d" % (ww, wh, WIN_W, WIN_H))
        # Centred by its client size: the window less its 3-pixel strips.
        if (wx, wy) != ((SCREEN_W - (ww - 6)) // 2, (SCREEN_H - (wh - 6)) // 2):
            failures.append("window at (%d, %d), not centred" % (wx, wy))
        root = region(png, wx - 4, wy + wh // 2, 1, 1)[0][0]
        for cx, cy in ((wx, wy), (wx + ww - 1, wy), (wx, wy + wh - 1), (wx + ww - 1, wy + wh - 1)):
            if region(png, cx, cy, 1, 1)[0][0] != root:
                failures.append("corner (%d, %d) does not show the root window" % (cx, cy))
        # Where the layers start: the table picture drawn at its place.
        back = os.path.join(run, "pelu", "skin", "back.jpg")
        want = region(back, BACK_SPOT[0], BACK_SPOT[1], 4, 4)
        best = None
        for ox in range(0, 5):
            for oy in range(0, 5):
                got = region(png, wx + ox + BACK_AT[0] + BACK_SPOT[0], wy + oy + BACK_AT[1] + BACK_SPOT[1], 4, 4)
                diffs = [abs(a - b) for r1, r2 in zip(got, want) for p, q in zip(r1, r2) for a, b in zip(p, q)]
                # the closest match (the picture's neighbours may match within the tolerance too)
                if max(diffs) <= 6 and (best is None or sum(diffs) < best):
                    best = sum(diffs)
                    t.origin = (wx + ox, wy + oy)
        if t.origin is None:
            fail("the table picture is not where the layers start")
        if count(t.area(png, CAPTION), lambda p: min(p) > 200) < 20:
            failures.append("the title label is not drawn")

        # Chip 2, then area 5, first of all while the betting time runs
        # (the bank application and the chat line after it may take long on a
        # loaded machine).
        before = [count(t.area(png, CHIP_BOX[k]), yellow) for k in range(2)]
        area5_before = count(t.area(png, AREA5), chip2_green)
        t.click(CHIP_BOX[1][0] + 26, CHIP_BOX[1][1] + 26)
        t.wait_state(lambda s: s["selected_chip"] == CHIP2, 10, "chip 2 selected")
        print("betting time left at the bet: %r s" % t.state()["countdown"], flush=True)
        t.click(AREA5[0] + 70, AREA5[1] + 60)
        if not until(lambda: received(logs, 150027), 15):
            shot(os.path.join(shots, "pelu_round_nobet.png"))
            fail("no bet 150027 after the click on area 5; the table's state %r" % t.state())
        bet = received(logs, 150027)[0]["fields"]
        if (bet.get("area"), bet.get("amount")) != (5, CHIP2):
            failures.append("150027 carried area %r, amount %r" % (bet.get("area"), bet.get("amount")))
        t.wait_state(lambda s: s["chips"] >= 1, 10, "the chip on the table")
        png = os.path.join(shots, "pelu_round_bet.png")
        shot(png)
        after = [count(t.area(png, CHIP_BOX[k]), yellow) for k in range(2)]
        if not (after[1] > before[1] + 30 and after[0] <= before[0]):
            failures.append("chip 2 does not show its selected frame (yellow %r -> %r)" % (before, after))
        if count(t.area(png, AREA5), chip2_green) < area5_before + 100:
            failures.append("no chip picture dropped on area 5")

        # Apply for the bank: the question, Enter on it (Yes is the default).
        t.click(APPLY[0] + APPLY[2] // 2, APPLY[1] + APPLY[3] // 2)
        wait(lambda: windows_named("星轨车会") != [], 15, "the apply question")
        _, (qx, qy, qw, qh) = windows_named("星轨车会")[0]
        subprocess.run(["xdotool", "mousemove", str(qx + qw // 2), str(qy + qh // 3)], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        wait(lambda: received(logs, 150015), 15, "the application 150015")
        t.wait_state(lambda s: not s["apply_shown"], 10, "the apply button to go")

        # A chat line: typed into the input, sent with Enter.
        t.click(CHAT_INPUT[0] + 60, CHAT_INPUT[1] + 10)
        type_text(CHAT_TEXT, 40)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        wait(lambda: received(logs, 17001), 15, "the chat line 17001")
        said = received(logs, 17001)[0]["fields"]
        if (said.get("text"), said.get("n")) != (CHAT_TEXT, len(CHAT_TEXT.encode("gbk"))):
            failures.append("17001 carried %r (%r bytes)" % (said.get("text"), said.get("n")))
        s = t.wait_state(lambda s: s["chat"] and s["chat"][-1] == "user%d说:%s" % (USER, CHAT_TEXT), 10,
                         "the own chat line")
        if s["chat_input"] != "":
            failures.append("the chat input still holds %r" % s["chat_input"])

        # The confirmation.
        s = t.wait_state(lambda s: s["bet_answer"] != "", 30, "the bet-answer panel")
        png = os.path.join(shots, "pelu_round_confirm.png")
        shot(png)
        if s["bet_answer"] != "本局投注成功！":
            failures.append("bet answer %r" % s["bet_answer"])
        if count(t.area(png, BET_ANS), yellow) < 30:
            failures.append("the bet answer is not yellow on the screen")
        if count(t.area(png, OWN5), lambda p: p[0] > 200 and p[1] > 170 and p[2] < 120) < 10:
            failures.append("area 5 shows no own-stake digits")
        if s["own"][5] != CHIP2 or s["round_stake"] != CHIP2:
            failures.append("after the confirmation: own %r, round stake %r" % (s["own"], s["round_stake"]))

        # The draw.
        s = t.wait_state(lambda s: s["state"] == 1, 60, "the draw")
        draw_window = os.path.getsize(audio) // 4 // 2205 if os.path.exists(audio) else 0
        png = os.path.join(shots, "pelu_round_draw.png")
        shot(png)
        if s["status"] != "正在开奖中...":
            failures.append("status during the draw %r" % s["status"])
        if count(t.area(png, STATUS), red) < 15:
            failures.append("the status text is not red on the screen")
        under = t.area(png, (PROBE[0], PROBE[1], 1, 1))[0][0]
        win = s["win_cell"]

        # The lamp runs: on each photograph centred on one track point.
        back_px = region(back, 0, 0, 751, 592)
        for k in range(3):
            png = os.path.join(shots, "pelu_round_lamp.png" if k == 0 else "pelu_round_lamp_%d.png" % k)
            shot(png)
            on = lamp_cells(t, png, back_px)
            if len(on) != 1:
                failures.append("photograph %d while the lamp runs finds it on cells %r" % (k, on))
        s = t.state()
        if not s["lamp_running"]:
            failures.append("the lamp stopped within the first photographs")
        # Sound off while the lamp still steps, once its step tone is in
        # the output (the device plays a few buffers behind the lamp).
        if os.path.exists(audio):
            def stepping():
                recent = max(draw_window, os.path.getsize(audio) // 4 // 2205 - 40)
                return any("Goto" in names for _, names in goertzel_windows(audio, SILENCED[:1], recent))
            until(stepping, 5)
        t.click(SOUND_OFF[0] + 8, SOUND_OFF[1] + 8)
        t.wait_state(lambda s: not s["sound_on"], 10, "the sound switched off")
        silenced_at = os.path.getsize(audio) // 4 // 2205 if os.path.exists(audio) else 0

        # The stop: the lamp on the drawn cell; the blink and the winners
        # line, watched together.
        s = t.wait_state(lambda s: not s["lamp_running"], 30, "the lamp to stop")
        levels, opacities, blink_png = [], [], None
        end = time.monotonic() + 2.4
        k = 0
        while time.monotonic() < end:
            png = os.path.join(shots, "pelu_round_blink_%d.png" % k)
            shot(png)
            levels.append((highlight_level(t, png, cell_of(win)), png))
            st = t.state()
            if st["marquee"]:
                opacities.append(st["marquee_opacity"])
            k += 1
        on = lamp_cells(t, levels[0][1], back_px)
        if on != [win]:
            failures.append("the stopped lamp is on cells %r, the drawn cell is %d" % (on, win))
        low = min(v for v, _ in levels)
        lit = [p for v, p in levels if v > low + 20 * 30 * 30]
        if not lit or len(lit) == len(levels):
            failures.append("the highlight over area %r: levels %r" % (cell_of(win), [v for v, _ in levels]))
        if lit:
            blink_png = os.path.join(shots, "pelu_round_blink.png")
            shutil.copyfile(lit[0], blink_png)
        for _, p in levels:
            os.remove(p)
        print("winners line opacities: %r" % opacities)
        # Risen: from a rise seen, or from a first sample already near full
        # (a loaded machine photographs slowly and may start late).
        rise = next((i for i in range(len(opacities) - 1) if opacities[i] < opacities[i + 1]), None)
        if rise is None and opacities and opacities[0] >= 200:
            rise = 0
        if rise is None or not any(opacities[i] > opacities[i + 1] for i in range(rise, len(opacities) - 1)):
            failures.append("the winners line's opacity does not rise, then fall: %r" % opacities)
        # The history row: the leftmost the drawn cell, each its cell's picture.
        s = t.state()
        png = os.path.join(shots, "pelu_round_history.png")
        shot(png)
        px = layer_pixels(t, png)
        if s["history"][0] != win:
            failures.append("the history row starts with %r, the drawn cell is %d" % (s["history"], win))
        for i, cell in enumerate(s["history"]):
            b, r = cell_of(cell)
            want = bmp_pixel(os.path.join(run, "pelu", "skin", "%d_%d.bmp" % (b, r)), 3, 3)[:3]
            got = px(25 + 32 * i + 3, 581 + 3)
            if any(abs(a - c) > 4 for a, c in zip(got, want)):
                failures.append("history place %d shows %r, cell %d's picture %r" % (i, got, cell, want))
        os.remove(png)

        # The result.
        s = t.wait_state(lambda s: s["result_shown"], 30, "the result panel")
        png = os.path.join(shots, "pelu_round_result.png")
        shot(png)
        books = records(logs, "BOOK")
        if len(books) != 1:
            fail("books of %d rounds after the first result" % len(books))
        mine = books[0]["bettors"].get(str(USER))
        if mine is None:
            fail("the books hold no stakes of the own user: %r" % books[0])
        pr, pg, pb, pa = bmp_pixel(os.path.join(run, "pelu", "skin", "Game_Info.bmp"),
                                   PROBE[0] - PANEL_AT[0], PROBE[1] - PANEL_AT[1])
        alpha = pa * 240 / 255.0 / 255.0
        expect = tuple(round(u + (p - u) * alpha) for u, p in zip(under, (pr, pg, pb)))
        got = t.area(png, (PROBE[0], PROBE[1], 1, 1))[0][0]
        print("panel probe: %r over %r, expected %r" % (got, under, expect))
        if any(abs(a - b) > 4 for a, b in zip(got, expect)):
            failures.append("panel probe %r, expected %r (blend at 240 over %r)" % (got, expect, under))
        print("books: %s" % json.dumps(books[0], ensure_ascii=False))
        if s["history"] != list(reversed(books[0]["history"])):
            failures.append("history %r, the books' cells %r" % (s["history"], books[0]["history"]))
        net = "%d" % round(mine["payout"] - mine["total"])
        if s["net_text"] != net:
            failures.append("net text %r, the books give %s" % (s["net_text"], net))
        # The next round may have begun already and given the user the bank
        # (all its coins in it).
        if s["banker_id"] == USER:
            came = [b["coins"] for b in records(logs, "BANK") if b.get("banker") == USER]
            if (s["balance"], s["coins"], came) != (0, 0, [mine["coins"]]):
                failures.append("as the banker: balance %r / coins %r, the bank %r, the books give %r" % (
                    s["balance"], s["coins"], came, mine["coins"]))
        elif s["balance"] != mine["coins"] or s["coins"] != mine["coins"]:
            failures.append("balance %r / coins %r, the books give %r" % (s["balance"], s["coins"], mine["coins"]))
        if s["own"][5] != mine["stakes"][5] or s["all"][5] != mine["stakes"][5]:
            failures.append("area 5 shows %r / %r, the books %r" % (s["own"][5], s["all"][5], mine["stakes"][5]))
        if sum(s["own"]) != mine["total"]:
            failures.append("own stakes %r, the books %r" % (s["own"], mine["stakes"]))
        lastbet = os.path.join(run, "pelu_lastbet.ini")
        with open(lastbet, encoding="gbk") as f:
            saved = dict(line.strip().split("=", 1) for line in f if "=" in line)
        if float(saved.get("minbm", "0")) != CHIP2:
            failures.append("pelu_lastbet.ini holds %r" % saved)

        # The next round clears the chips; the panel goes.
        s = t.wait_state(lambda s: s["state"] == 0 and s["countdown"] <= 38, 30, "the next round")
        if s["chips"] != 0:
            failures.append("%d chips left in the next round" % s["chips"])
        t.wait_state(lambda s: not s["result_shown"], 20, "the result panel to go")
        png = os.path.join(shots, "pelu_round_after.png")
        shot(png)
        back_again = t.area(png, (PROBE[0], PROBE[1], 1, 1))[0][0]
        if any(abs(a - b) > 4 for a, b in zip(back_again, under)):
            failures.append("the panel left %r where the table shows %r" % (back_again, under))
        if count(t.area(png, AREA5), chip2_green) > area5_before:
            failures.append("the chip is still on area 5")
        # The bank is the user's from this round on.
        s = t.wait_state(lambda s: s["resign_shown"] and s["i_am_banker"], 20, "the user as the banker")
        png = os.path.join(shots, "pelu_round_banker.png")
        shot(png)
        came = [b for b in records(logs, "BANK") if b.get("banker") == USER]
        if not came:
            failures.append("the books name no bank of the user: %r" % records(logs, "BANK"))
        elif (s["banker_name"], s["banker_id"], s["banker_coins"], s["coins"], s["balance_text"]) != (
                "user%d" % USER, USER, "%d" % came[0]["coins"], 0, "0"):
            failures.append("bank in the state: %r %r %r, coins %r %r; the books %r" % (
                s["banker_name"], s["banker_id"], s["banker_coins"], s["coins"], s["balance_text"], came[0]))
        if s["apply_shown"]:
            failures.append("the apply button is still shown")
        if count(t.area(png, APPLY), lambda p: p[0] > 120 and p[1] < 90 and p[2] < 80) < 100:
            failures.append("the resign button is not on the screen")
        if count(t.area(png, I_AM_BANKER), yellow) < 30:
            failures.append("\"我是店长\" is not on the screen")

        sounds = s["sounds"]
        order = [name for name, _ in TONES]
        pos = [sounds.index(n) if n in sounds else -1 for n in order]
        if -1 in pos or pos != sorted(pos):
            failures.append("sounds started %r" % sounds)

        login_dialog(run, logs, shots, failures)
    finally:
        status = stop_group(platform)
    if status != 0:
        failures.append("the platform ended with status %r" % status)

    onsets = tone_onsets(audio) if os.path.exists(audio) else {}
    heard = [onsets.get(name) for name, _ in TONES]
    print("tones first heard at 50 ms windows: %r" % dict(zip([n for n, _ in TONES], heard)))
    # Start1 and BeiJing may begin in the device's same first buffer (the
    # login answer comes within milliseconds); the others come seconds apart.
    if None in heard or not heard[0] <= heard[1] < heard[2] < heard[3]:
        failures.append("tones heard at windows %r (Start1, BeiJing, Bet, TimeOver)" % heard)
    # The sound switched off: a few windows for the device's buffers, then
    # neither the lamp's tone nor the background; before it, both.
    if os.path.exists(audio) and silenced_at is not None:
        windows = goertzel_windows(audio, SILENCED)
        before = {n for w, names in windows if w < silenced_at for n in names}
        after = [(w, names) for w, names in windows if w >= silenced_at + 10 and names]
        print("before the sound-off click (window %d): %r; after: %r" % (silenced_at, sorted(before), after[:5]))
        if before != {"Goto", "BeiJing"}:
            failures.append("before the sound-off click heard %r" % sorted(before))
        if after:
            failures.append("after the sound-off click heard %r" % after[:5])
    shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        sys.stderr.write("FAIL: %s\n" % f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
