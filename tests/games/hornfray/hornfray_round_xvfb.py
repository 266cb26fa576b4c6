#!/usr/bin/env python3
"""A round of the bull-game table end to end on a virtual X server: Hornfray
started the way "scripts/run --game bull" starts it (scripts/local-platform
with the games launcher's command line, against the bull-game server in
round mode with a fixed seed and a small crowd), driven with XTest, seen on
photographs of the screen, in the table's state file (HORNFRAY_STATE_FILE,
written on SIGUSR1) and in the server's records and books:

- after the login the window is 960 x 600 and centred; its cut corners
  show the root window (given a colour of its own first), a little inside
  them the table picture's frame is drawn;
- the user list has a row for every user at the table, painted white over
  the list's own colour #135F7E;
- in the betting phase chip 2, then area 1: the server records 280 from
  10001 for position 1 with chip 2's value; the own and total numbers of
  position 1, the chips on the table, the bet and coins labels follow; in
  the showing phase a chip lies on the table for every bet the table was
  told of, with the positions' totals of the books; after the settlement
  the coins, the result panel's score and the history row equal the
  server's books and cards;
- the showing phase turns hand 0's cards face up, laid out as its niu
  value asks, and shows the result panel near its end; from 20 s on the
  winning positions' lights blink (photographs at least 150 ms apart
  differ on them, never on the losing positions); the banker change
  clears the table of chips and numbers;
- a chat line typed into the input and sent with the send button reaches
  the server as 52 from 10001 inside the chat XML, and the input is empty
  again;
- SIGTERM ends the program with status 0 after its logout (4), and nothing
  the platform started is left.

Photographs in the working folder: hornfray_round_login.png,
hornfray_round_list.png, hornfray_round_bet.png, hornfray_round_cards.png,
hornfray_round_blink0.png and the next ones, hornfray_round_result.png,
hornfray_round_next.png,
hornfray_round_chat.png and hornfray_round_sent.png.

  hornfray_round_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh) on a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "client", "windows"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "peers"))
from xvfb_util import (busy_address, Checks, GameClient, click, fail, missing_tool, near, read_ui, region, shot, start_platform,  # noqa: E402
                       stop_group, ui_layout, until, wait, windows_named)
from bull_server import CHIPS  # noqa: E402  (the table's chip values, bA, when the desk names none)

SCREEN_W, SCREEN_H = 1280, 800
WIN_W, WIN_H = 960, 600
TITLE = "百人牛牛"
USER = 10001
LINE = "127.0.0.21"
SEED = 5
CROWD = 3                          # players 20001..20003 sit at the table from the start
OPEN_S = 30                        # the showing phase: the result panel shows from 22 s to its end
CHANGE_S = 8                       # the banker change: the cleared table
CHIP = 2
POS = 1
ROOT_COLOUR = (0x20, 0x60, 0xA0)   # the root window's background for the test
LIST_COLOUR = (0x13, 0x5F, 0x7E)   # the user list's own background
ROW_H = 25                         # one user list row
CHAT_TEXT = "hello bull 7"
PAINTED_AT = (480, 20)             # a spot of the top bar no object covers
# Hand 0's cards inside its layout: two raised at y 30 over three at y 69
# when the hand has a niu of 1..10, else one row at y 69; five cards of
# 50 x 68 side by side at most 60 apart.
HAND_CARDS = (0, 30, 110, 107)
HAND_RAISED = (0, 30, 70, 38)


def white(p):
    """Card faces, chip marks, list rows: white on the screen."""
    return min(p) >= 245


def dark_blue(p):
    """The result panel's colour."""
    return p[2] >= 90 and p[0] <= 70 and p[1] <= 80 and p[2] - p[0] >= 50


def card_rows(rows, run=14):
    """The rows of a region with a white run as wide as a card's face shows
    (a chip's white marks and rings are narrower)."""
    found = 0
    for row in rows:
        best = cur = 0
        for p in row:
            cur = cur + 1 if white(p) else 0
            best = max(best, cur)
        found += best >= run
    return found


def count(rows, pred):
    return sum(1 for row in rows for p in row if pred(p))


def number(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


class Table(GameClient):
    """The Hornfray the platform started: its window, its skin's layout and
    its state file."""

    def __init__(self, platform, state_file):
        super().__init__(platform, "Hornfray", state_file)
        self.layout = None
        self.origin = None

    def rect(self, name, box=None):
        """An object's rectangle on the screen, or a box inside it."""
        x, y, w, h = self.layout[name]
        if box:
            x, y, w, h = x + box[0], y + box[1], box[2], box[3]
        return self.origin[0] + x, self.origin[1] + y, w, h

    def area(self, png, name, box=None):
        return region(png, *self.rect(name, box))

    def click(self, name):
        x, y, w, h = self.rect(name)
        click(x + w // 2, y + h // 2)


def clock(s):
    """The seconds the table's clock shows (-1 when it shows none)."""
    v = number(s["texts"].get("Num_Clock"))
    return -1 if v is None else v


def server_log(logs):
    path = os.path.join(logs, "bull-%s.log" % LINE)
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\n") for line in f]


def lines_of(logs, kind):
    """The server's lines of one kind ("RECV", "ROUND", "BOOKS"), decoded."""
    return [json.loads(line[len(kind) + 1:]) for line in server_log(logs) if line.startswith(kind + " ")]


def received(logs, cmd):
    """The requests of one command from the own user."""
    return [r for r in lines_of(logs, "RECV") if r.get("cmd") == cmd and r["fields"].get("user") == USER]


def bets_seen(logs, round_no):
    """The bets of a round the server took after the own login, each of
    which it sent to the table (230): how many, and the positions' totals
    it had taken before the login."""
    logged_in, taken, before = False, 0, [0.0] * 4
    for line in server_log(logs):
        if line.startswith("RECV "):
            r = json.loads(line[5:])
            if r.get("cmd") == 1 and r["fields"].get("user") == USER and r["fields"].get("error") == 0:
                logged_in = True
        elif line.startswith("BOOKS "):
            b = json.loads(line[6:])
            if b["why"] != "bet" or b["round"] != round_no:
                continue
            if logged_in:
                taken += 1
            else:
                before = [sum(st[p] for st in b["bets"].values()) for p in range(4)]
    return taken, before


def outside(rect, cover):
    """The points of rect (screen left, top, width, height) outside cover,
    as offsets inside rect."""
    x, y, w, h = rect
    cx, cy, cw, ch = cover
    return [(c, r) for r in range(h) for c in range(w)
            if not (cx <= x + c < cx + cw and cy <= y + r < cy + ch)]


def highlight_blinks(t, shots, won, tries=30, within=5.0):
    """Photographs the table in the blinking part of the showing phase, one
    after the other with at least 150 ms between their starts. Returns the
    interval (seconds) of the first pair that differed on a winning
    position's light (None if none did) and how many pixels of the losing
    positions' areas differed between any two in a row. Each photograph is
    held against every earlier one: on a loaded machine photographs come
    slowly, and two in a row can fall on the same phase of the blink."""
    panel = t.rect("Img_OverShow")
    areas = {p: (t.rect("Img_bg%d" % p), outside(t.rect("Img_bg%d" % p), panel)) for p in range(4)}
    # One read of the rectangle around the four areas per photograph (each
    # read is a process: fewer reads, more photographs in the time).
    left = min(r[0] for r, _ in areas.values())
    top = min(r[1] for r, _ in areas.values())
    right = max(r[0] + r[2] for r, _ in areas.values())
    bottom = max(r[1] + r[3] for r, _ in areas.values())

    def cut(rows, rect):
        x, y, w, h = rect
        return [row[x - left:x - left + w] for row in rows[y - top:y - top + h]]
    out = {"winning": None, "losing": 0}
    prev = None
    earlier = []
    end = time.time() + within
    for i in range(tries):
        started = time.time()
        if i >= 2 and started > end:
            break
        png = os.path.join(shots, "hornfray_round_blink%d.png" % i)
        shot(png)
        rows = region(png, left, top, right - left, bottom - top)
        pix = {p: cut(rows, rect) for p, (rect, _) in areas.items()}
        for when, before in earlier:
            for p, (rect, points) in areas.items():
                if not won[p] or out["winning"] is not None:
                    continue
                if sum(1 for c, r in points if pix[p][r][c] != before[p][r][c]) > 50:
                    out["winning"] = "%.2f s" % (started - when)
        if prev is not None:
            for p, (rect, points) in areas.items():
                if not won[p]:
                    out["losing"] += sum(1 for c, r in points if pix[p][r][c] != prev[1][p][r][c])
        prev = (started, pix)
        earlier.append(prev)
        if out["winning"] is not None and i >= 3:
            break
        time.sleep(max(0.0, 0.15 - (time.time() - started)))
    return out


def shot_at(shots, name):
    png = os.path.join(shots, "hornfray_round_%s.png" % name)
    shot(png)
    return png


def set_root_colour(tmp):
    """Gives the root window a colour no part of the table has, so that what
    the cut corners show is the root window and not black paint."""
    pic = os.path.join(tmp, "root.png")
    subprocess.run(["convert", "-size", "8x8", "xc:#%02X%02X%02X" % ROOT_COLOUR, pic], check=True)
    # display sets the root window's background and ends (its status says
    # nothing of that); the photographs tell.
    subprocess.run(["display", "-window", "root", pic], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    probe = os.path.join(tmp, "root_probe.png")

    def shown():
        shot(probe)
        return region(probe, SCREEN_W // 2, SCREEN_H // 2, 1, 1)[0][0] == ROOT_COLOUR
    wait(shown, 20, "the root window's colour")


def table_window():
    """The table's window as (id, geometry), or None; a listing that meets a
    window going away while it asks (the program's start-up) counts as
    none yet."""
    try:
        found = windows_named(TITLE)
    except subprocess.CalledProcessError:
        return None
    return found[0] if found else None


def group_left(pgid):
    """The processes still in the platform's process group."""
    out = subprocess.run(["pgrep", "-g", str(pgid)], capture_output=True, text=True).stdout.split()
    return [int(p) for p in out]


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    build, source = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    tool = missing_tool("xwininfo", "xprop", "pgrep", "display")
    if tool:
        print("%s missing: skipped" % tool)
        return 77
    if not os.path.exists(os.path.join(build, "app", "Hornfray")):
        fail("no Hornfray in %s/app" % build)
    busy = busy_address(LINE, 5202, 44015)
    if busy:
        print("the local platform's address %s:%d is in use: skipped" % busy)
        return 77
    tmp = tempfile.mkdtemp(prefix="hornfray_round_")
    run, logs = os.path.join(tmp, "run"), os.path.join(tmp, "logs")
    state_file = os.path.join(tmp, "state.json")
    # One running copy per user: the program's lock lives in a runtime
    # folder of this run's own, so a copy started elsewhere does not end it.
    runtime = os.path.join(tmp, "runtime")
    os.mkdir(runtime, 0o700)
    os.environ.update(HORNFRAY_STATE_FILE=state_file, XDG_RUNTIME_DIR=runtime, SDL_AUDIODRIVER="dummy")
    # The X server starts afresh whenever its last client leaves, and with
    # it the root window's colour: one client stays for the whole run.
    keeper = subprocess.Popen(["xprop", "-root", "-spy"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return round_trip(build, source, tmp, run, logs, state_file)
    finally:
        keeper.terminate()
        keeper.wait()
        shutil.rmtree(tmp, ignore_errors=True)


def round_trip(build, source, tmp, run, logs, state_file):
    """The platform started, the table driven and checked, the platform
    ended; the exit status."""
    shots = os.getcwd()
    set_root_colour(tmp)
    platform = start_platform(source, build, run, logs, "--game", "bull", "--bull-arg=--seed=%d" % SEED,
                              "--bull-arg=--crowd=%d" % CROWD, "--bull-arg=--crowd-banker=0",
                              "--bull-arg=--crowd-move=0", "--bull-arg=--open-s=%d" % OPEN_S,
                              "--bull-arg=--change-s=%d" % CHANGE_S, group=True)
    # The platform's lines (and the program's, which shares its output).
    said = []
    threading.Thread(target=lambda: said.extend(platform.stdout), daemon=True).start()
    check = Checks()
    amount = CHIPS[CHIP]
    status = None
    ended = False
    try:
        t = Table(platform, state_file)
        wait(lambda: t.find() or platform.poll() is not None, 60, "Hornfray to start")
        if t.pid is None:
            fail("the local platform ended with status %r before Hornfray started: %s" % (platform.poll(),
                                                                                        "".join(said)))
        # The run folder is complete once the program runs: the skin it reads.
        t.layout = ui_layout(read_ui(os.path.join(run, "rilex", "skin", "ui", "Game.UI")), WIN_W, WIN_H)
        found = []

        def located():
            found[:] = [table_window()]
            return found[0] is not None
        wait(located, 60, "the table window")
        s = t.wait_state(lambda s: s["user"] == USER and s["texts"].get("L_UserName") == "user%d" % USER, 60,
                         "the logged-in table")

        # 1. The window: its size, centred, its cut corners.
        _, (wx, wy, ww, wh) = found[0]
        t.origin = (wx, wy)
        back = os.path.join(run, "rilex", "skin", "niuniu", "bg.png")
        # Painted: a bare spot of the top bar shows the table picture.
        bar = region(back, PAINTED_AT[0], PAINTED_AT[1], 1, 1)[0][0]
        png = os.path.join(shots, "hornfray_round_login.png")
        wait(lambda: shot(png) or near(region(png, wx + PAINTED_AT[0], wy + PAINTED_AT[1], 1, 1)[0][0], bar, 6),
             30, "the table drawn")
        check((ww, wh) == (WIN_W, WIN_H), "the window is %dx%d (%dx%d)" % (WIN_W, WIN_H, ww, wh))
        check((wx, wy) == ((SCREEN_W - ww) // 2, (SCREEN_H - wh) // 2),
              "the window is centred on the screen (at %d, %d)" % (wx, wy))
        root = region(png, wx - 4, wy + wh // 2, 1, 1)[0][0]
        corners = [(0, 0), (ww - 1, 0), (0, wh - 1), (ww - 1, wh - 1)]
        shown = [region(png, wx + x, wy + y, 1, 1)[0][0] for x, y in corners]
        check(root == ROOT_COLOUR and all(p == root for p in shown),
              "the window's corners show the root window %r: %r" % (root, shown))
        # Five pixels in along the diagonals: inside the rounding, outside
        # every object of the scene.
        inside = [(5, 5), (ww - 6, 5), (5, wh - 6), (ww - 6, wh - 6)]
        drawn = [region(png, wx + x, wy + y, 1, 1)[0][0] for x, y in inside]
        frame = [region(back, x, y, 1, 1)[0][0] for x, y in inside]
        check(all(near(a, b, 6) and not near(a, root, 30) for a, b in zip(drawn, frame)),
              "a little inside the corners the table's frame is drawn: %r, the picture %r" % (drawn, frame))

        # 2. The user list: a white row for each user, the list's colour below.
        crowd = {str(20001 + i) for i in range(CROWD)}
        s = t.wait_state(lambda s: set(s["users"]) >= crowd | {str(USER)}, 30, "the users at the table")
        png = shot_at(shots, "list")
        rows = t.area(png, "L_UserList")
        bands = [rows[k * ROW_H:(k + 1) * ROW_H] for k in range(len(rows) // ROW_H)]
        painted = [count(b, white) for b in bands]
        flat = [count(b, lambda p: near(p, LIST_COLOUR, 4)) for b in bands]
        band_px = ROW_H * len(rows[0])
        white_rows = [k for k, n in enumerate(painted) if n > band_px // 2]
        check(s["listRows"] == len(s["users"]) == CROWD + 1,
              "the list has a row for each of the %d users: %d rows, users %r" % (
                  CROWD + 1, s["listRows"], sorted(s["users"])))
        check(white_rows == list(range(s["listRows"])) and
              all(n > band_px * 9 // 10 for n in flat[s["listRows"]:]) and len(flat) > s["listRows"],
              "the list shows %d white rows over its colour #135F7E (white pixels a row %r, the "
              "list's colour %r)" % (s["listRows"], painted, flat))

        # 3. A bet: chip 2, then area 1, with time left in the betting phase.
        s = t.wait_state(lambda s: s["state"] == 0 and clock(s) >= 8, 120, "a betting phase with time left")
        before = s
        t.click("B_Gold%d" % CHIP)
        t.click("r%d" % POS)
        wait(lambda: received(logs, 280), 20, "the bet 280")
        bet = received(logs, 280)
        f = bet[0]["fields"]
        check(len(bet) == 1 and (f.get("pos"), f.get("amount"), f.get("taken")) == (POS, amount, True),
              "the server took one bet 280 of %d for position %d: %r" % (amount, POS, [r["fields"] for r in bet]))
        s = t.wait_state(lambda s: s["own"][POS] != before["own"][POS], 20, "the own bet on the table")
        png = shot_at(shots, "bet")
        bet_png = png
        check(s["own"][POS] == before["own"][POS] + amount and s["all"][POS] >= s["own"][POS] and
              sum(s["own"]) == amount and s["chips"] > before["chips"],
              "position %d's own number rose by %d and a chip came on the table: own %r -> %r, all %r, "
              "chips %d -> %d" % (POS, amount, before["own"], s["own"], s["all"], before["chips"], s["chips"]))
        booked = [b for b in lines_of(logs, "BOOKS") if b["why"] == "bet" and str(USER) in b["bets"]]
        mine = booked[0]["users"][str(USER)]["coins"] if booked else None
        check(s["coins"] == before["coins"] - amount == mine and number(s["texts"]["L_Money"]) == s["coins"] and
              number(s["texts"]["L_Bet"]) == number(before["texts"]["L_Bet"]) + amount,
              "the coins less the bet (%r, the books %r, the label %r) and the bet label %r" % (
                  s["coins"], mine, s["texts"]["L_Money"], s["texts"]["L_Bet"]))

        # 4. The showing phase: hand 0 face up, laid out by its niu value.
        s = t.wait_state(lambda s: s["state"] == 1 and clock(s) <= OPEN_S - 13, 60,
                         "13 s into the showing phase")
        png = shot_at(shots, "cards")
        cards_png = png
        rounds = [r for r in lines_of(logs, "ROUND") if str(USER) in r["bets"]]
        if not rounds:
            fail("no round in the books holds the own bet")
        rnd = rounds[0]
        hand0 = rnd["hands"][0]
        taken, earlier = bets_seen(logs, rnd["round"])
        totals = [sum(st[p] for st in rnd["bets"].values()) - earlier[p] for p in range(4)]
        check(s["chips"] == taken and s["all"] == totals and s["own"] == rnd["bets"][str(USER)],
              "every bet of the round the table was told of lies on it: %d chips for %d bets, totals %r "
              "(the books %r), own %r (the books %r)" % (s["chips"], taken, s["all"], totals, s["own"],
                                                        rnd["bets"][str(USER)]))
        # Chips dropped on area 0 may cover part of the cards, never all of
        # them; their white marks make no card-wide runs.
        was = card_rows(t.area(bet_png, "ly_p0", HAND_CARDS))
        now = card_rows(t.area(png, "ly_p0", HAND_CARDS))
        check(now >= 15 and was <= 2, "hand 0's cards are face up (rows of card faces: %d in the betting phase, "
                                      "%d now)" % (was, now))
        raised = card_rows(t.area(png, "ly_p0", HAND_RAISED))
        two_up = 1 <= hand0["niu"] <= 10
        check(raised >= 3 if two_up else raised <= 1,
              "hand 0 (niu %d) is laid out %s (rows of card faces above the row: %d of %d)" % (
                  hand0["niu"], "two over three" if two_up else "in one row", raised, HAND_RAISED[3]))

        # The winning positions blink from 20 s on: of photographs taken one
        # after the other, at least 150 ms apart, two in a row differ on a
        # winning position's light (where the result panel leaves it
        # uncovered), and never on a losing position's.
        t.wait_state(lambda s: s["state"] != 1 or clock(s) <= OPEN_S - 21, 40, "21 s into the showing phase")
        won = [h["win"] for h in rnd["hands"][:4]]
        blinks = highlight_blinks(t, shots, won)
        if any(won):
            check(blinks["winning"] is not None,
                  "a winning position's light blinks: two photographs %s apart differ on it (positions won %r)" % (
                      blinks["winning"], won))
        check(blinks["losing"] == 0,
              "the losing positions' areas stay as they are while the lights blink (%d differing pixels; "
              "positions won %r)" % (blinks["losing"], won))

        # The result panel near the end of the phase, with the books' numbers.
        s = t.wait_state(lambda s: s["state"] != 1 or clock(s) <= 6, 40, "the end of the showing phase")
        png = shot_at(shots, "result")
        after = t.state()
        in_time = s["state"] == 1 and after["state"] == 1
        panel = count(t.area(png, "Img_OverShow"), dark_blue)
        earlier = count(t.area(cards_png, "Img_OverShow"), dark_blue)
        check(in_time and panel > 40000 and earlier < 10000,
              "the result panel is shown near the end of the showing phase (its colour on %d pixels, "
              "%d before; photographed in the phase: %s)" % (panel, earlier, in_time))
        settled = [b for b in lines_of(logs, "BOOKS") if b["why"] == "settled" and b["round"] == rnd["round"]]
        result = rnd["results"][str(USER)]
        coins = settled[0]["users"][str(USER)]["coins"] if settled else None
        check(coins == result["coins"] and after["coins"] == coins and
              number(after["texts"]["L_Money"]) == coins and number(after["texts"]["L_UserMoney"]) == coins and
              after["users"][str(USER)] == coins,
              "after the settlement the coins equal the books: %r (label %r, the books %r)" % (
                  after["coins"], after["texts"]["L_Money"], coins))
        net = result["score"] - result["stake"]
        mark = [(1 if won[p] else 3) if p == POS else (0 if won[p] else 2) for p in range(4)]
        check(number(after["texts"]["L_OverUScore"]) == net and after["history"][-1] == mark,
              "the panel's score %r is the round's net %r; the history row %r (wins %r)" % (
                  after["texts"]["L_OverUScore"], net, after["history"][-1], won))

        # The banker change: the table cleared of chips and numbers.
        s = t.wait_state(lambda s: s["state"] == 2, 30, "the banker change")
        png = shot_at(shots, "next")
        after = t.state()
        areas = (t.layout["r0"][0], t.layout["r0"][1], t.layout["r3"][0] + t.layout["r3"][2] - t.layout["r0"][0],
                 t.layout["r0"][3])
        left = count(region(png, wx + areas[0], wy + areas[1], areas[2], areas[3]), white)
        had = count(region(bet_png, wx + areas[0], wy + areas[1], areas[2], areas[3]), white)
        check(after["state"] == 2 and after["chips"] == 0 and after["own"] == [0] * 4 and after["all"] == [0] * 4,
              "the next round starts with no chips: chips %d, own %r, all %r" % (
                  after["chips"], after["own"], after["all"]))
        check(left < 30 < had, "the photographed areas are free of chip pictures (white pixels %d, %d in the "
                               "betting phase)" % (left, had))

        # 5. Chat: typed into the input, sent with the button. The text's
        # dark pixels in the input, less its frame; the caret alone makes
        # a few.
        t.click("L_Chat")
        subprocess.run(["xdotool", "type", "--delay", "60", CHAT_TEXT], check=True)
        ink = []

        def typed():
            png = shot_at(shots, "chat")
            ink[:] = [count(t.area(png, "L_Chat", (4, 4, t.layout["L_Chat"][2] - 8, t.layout["L_Chat"][3] - 8)),
                            lambda p: max(p) < 160)]
            return ink[0] > 80
        check(until(typed, 20), "the typed text shows in the input (%r dark pixels)" % ink)
        t.click("B_Send")
        wait(lambda: received(logs, 52), 20, "the chat 52")
        chat = received(logs, 52)[0]
        text = chat["fields"].get("text", "")
        check(not chat["errors"] and text.lstrip().startswith("<?xml") and "<Chat" in text and
              'Text="%s"' % CHAT_TEXT in text,
              "the server records the chat 52 from %d with the text in its XML: %r" % (USER, text))

        def cleared():
            png = shot_at(shots, "sent")
            ink[:] = [count(t.area(png, "L_Chat", (4, 4, t.layout["L_Chat"][2] - 8, t.layout["L_Chat"][3] - 8)),
                            lambda p: max(p) < 160)]
            return ink[0] < 40
        check(until(cleared, 20), "the input is empty after the send (%r dark pixels: at most the caret)" % ink)

        # The end: SIGTERM, the logout, nothing left behind.
        platform.send_signal(signal.SIGTERM)
        try:
            status = platform.wait(timeout=60)
        except subprocess.TimeoutExpired:
            status = None
        ended = True
        check(status == 0, "SIGTERM ends the program and the platform with status 0 (%r)" % status)
        check(received(logs, 4) != [], "the server records the logout 4 from %d" % USER)
        check(until(lambda: not group_left(platform.pid), 30),
              "no process of the platform's is left (%r)" % group_left(platform.pid))
    finally:
        stop_group(platform)
        if not ended:
            sys.stderr.write("".join(said[-40:]))
    return check.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
