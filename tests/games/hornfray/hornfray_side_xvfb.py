#!/usr/bin/env python3
"""The bull-game table's side windows end to end on a virtual X server:
Hornfray started the way "scripts/run --game bull" starts it (the local
platform with the games launcher's command line, the bull-game server in
round mode with a small crowd that neither queues for the seat nor moves),
driven with XTest, seen on photographs of the screen, in the table's state
file (HORNFRAY_STATE_FILE, written on SIGUSR1) and in the server's records
and books:

- the lottery: "B_Bet" opens the ticket window; digits 1, 2, 3 and the
  multiplier raised to 3 cost 300 at the table's price; the ticket added and
  bought reaches the server as 59 with that ticket, its answer 60 moves the
  coin labels by the price and hides the window; a draw of 1, 2, 3 (the
  control FIFO) shows the pool of the books and the digits, on the panel's
  pictures and in the state, and pays the own ticket;
- the emoticon picker opens beside "B_Emotion" with its pictures, a click
  on the first cell puts that picture into the input and closes the
  picker, Enter in the input sends: the server records 52 with the picture in
  the chat XML;
- a user coming in (a pushed 5) makes a join line and a row of the list;
  the list's user-type pictures move (two photographs 200 ms apart differ
  in the pictures' column);
- "B_UpDown" applies for the seat: the server records 21, the table says
  "上庄成功！" and the button shows the leave picture b_busy.png; at the
  next change the own user becomes the banker and the new-banker picture
  shows its frame 0 and then frame 2 where the table puts it;
- in that banker change "B_Save" deposits a typed amount and "B_GetOut"
  withdraws one with the bank password, which the box shows masked: the
  server's books and the coin labels agree after each, and at the end
  every own coin text of the state equals the books.

Photographs in the working folder: hornfray_side_ticket.png,
hornfray_side_draw.png, hornfray_side_emotion.png,
hornfray_side_emotion_input.png, hornfray_side_join.png,
hornfray_side_faces_a.png, hornfray_side_faces_b.png,
hornfray_side_busy.png, hornfray_side_banker0.png,
hornfray_side_banker2.png, hornfray_side_save.png and
hornfray_side_out.png.

  hornfray_side_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh) on a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "client", "windows"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "peers"))
sys.path.insert(0, HERE)
from xvfb_util import (busy_address, Checks, click, colours, fail, mapped_of_size, missing_tool, move, near, push_record,  # noqa: E402
                       read_ui, region, shot, start_platform, stop_group, ui_layout, until, wait, window_geometry,
                       windows_named)
# The table as the round test drives it: its window, layout and state file,
# and the server's records and books.
from hornfray_round_xvfb import LINE, USER, Table, lines_of, number, received, table_window  # noqa: E402

WIN_W, WIN_H = 960, 600
SIDE_W, SIDE_H = 488, 281          # the ticket and bank windows with their skins
EMOTION_W, EMOTION_H = 460, 226    # the emoticon picker
EMOTION_CELL = 30
PRICE = 100                        # the local platform's ticket price
SEED = 7
CROWD = 3
BET_S, OPEN_S, CHANGE_S = 6, 6, 24
DIGITS = [1, 2, 3]
MULTIPLE = 3
DEPOSIT, WITHDRAW = 20000, 5000
BANK_PASSWORD = "bank"             # the local platform's bank password (the server's default)
DECOY = "MMMM"                     # as long as the password, unlike it in every letter
NEWCOMER = {"id": 20009, "nick": "新来的", "money": 4321.0, "type": 9}
ROW_H = 25
ICON_COLUMN = (0, 0, 20)           # left, top, width of the list's user-type pictures
BANKER_RISE = 50                   # the new-banker picture is shown this far below its place
BANKER_FRAMES = 3


class Side:
    """A side window on the screen: its geometry and its skin's layout."""

    def __init__(self, geometry, layout):
        self.geo, self.layout = geometry, layout

    def rect(self, name):
        x, y, w, h = self.layout[name]
        return self.geo[0] + x, self.geo[1] + y, w, h

    def area(self, png, name):
        return region(png, *self.rect(name))

    def click(self, name):
        x, y, w, h = self.rect(name)
        click(x + w // 2, y + h // 2)


def side_window(title):
    """The mapped side window of that title (exactly), as (id, geometry), or None."""
    try:
        found = [w for w in windows_named(title) if w[1][2:] == (SIDE_W, SIDE_H)]
    except subprocess.CalledProcessError:
        return None
    for wid, geo in found:
        out = subprocess.run(["xprop", "-id", wid, "WM_NAME"], capture_output=True, text=True).stdout
        if out.strip().endswith('"%s"' % title):
            return wid, geo
    return None


def shown(title, layout):
    """Waits for the side window and gives it as a Side."""
    wait(lambda: side_window(title), 20, "the %s window" % title)
    return Side(side_window(title)[1], layout)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True)


def rgba(png, x, y, w, h):
    """The pixels of a rectangle of a picture file as rows of (r, g, b, a)."""
    out = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                          "rgba:-"], capture_output=True, check=True).stdout
    if len(out) != 4 * w * h:
        fail("the rectangle %dx%d+%d+%d is not inside %s" % (w, h, x, y, png))
    return [[tuple(out[4 * (r * w + c):4 * (r * w + c) + 4]) for c in range(w)] for r in range(h)]


def likeness(rows, picture, tol=24):
    """The share of the picture's opaque pixels the screen rows show."""
    same = total = 0
    for srow, prow in zip(rows, picture):
        for s, p in zip(srow, prow):
            if p[3] >= 250:
                total += 1
                same += near(s, p[:3], tol)
    return same / total if total else 0.0


def books(logs):
    """The server's latest books, or None."""
    b = lines_of(logs, "BOOKS")
    return b[-1] if b else None


def own_books(logs, why=None):
    """The own user's coins and bank in the latest books (of that reason)."""
    b = [x for x in lines_of(logs, "BOOKS") if why is None or x["why"] == why]
    if not b:
        return None
    u = b[-1]["users"][str(USER)]
    return u["coins"], u["bank"]


def labels_show(s, coins):
    return (s["coins"] == coins and number(s["texts"].get("L_Money")) == coins and
            number(s["texts"].get("L_UserMoney")) == coins and s["users"].get(str(USER)) == coins)


def noticed(s, text):
    return any(text in n for n in s["notices"])


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    build, source = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    tool = missing_tool("xwininfo", "xprop", "pgrep")
    if tool:
        print("%s missing: skipped" % tool)
        return 77
    if not os.path.exists(os.path.join(build, "app", "Hornfray")):
        fail("no Hornfray in %s/app" % build)
    busy = busy_address(LINE, 5202, 44015)
    if busy:
        print("the local platform's address %s:%d is in use: skipped" % busy)
        return 77
    tmp = tempfile.mkdtemp(prefix="hornfray_side_")
    state_file = os.path.join(tmp, "state.json")
    runtime = os.path.join(tmp, "runtime")
    os.mkdir(runtime, 0o700)
    os.environ.update(HORNFRAY_STATE_FILE=state_file, XDG_RUNTIME_DIR=runtime, SDL_AUDIODRIVER="dummy")
    # One X client stays for the whole run (the server starts afresh when
    # its last client leaves).
    keeper = subprocess.Popen(["xprop", "-root", "-spy"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return side_trip(build, source, tmp, state_file)
    finally:
        keeper.terminate()
        keeper.wait()
        shutil.rmtree(tmp, ignore_errors=True)


def side_trip(build, source, tmp, state_file):
    shots = os.getcwd()
    run, logs = os.path.join(tmp, "run"), os.path.join(tmp, "logs")

    def photo(name):
        png = os.path.join(shots, "hornfray_side_%s.png" % name)
        shot(png)
        return png

    platform = start_platform(source, build, run, logs, "--game", "bull", "--bull-arg=--seed=%d" % SEED,
                              "--bull-arg=--crowd=%d" % CROWD, "--bull-arg=--crowd-banker=0",
                              "--bull-arg=--crowd-move=0", "--bull-arg=--crowd-chat=0",
                              "--bull-arg=--bet-s=%d" % BET_S, "--bull-arg=--open-s=%d" % OPEN_S,
                              "--bull-arg=--change-s=%d" % CHANGE_S, group=True)
    said = []
    threading.Thread(target=lambda: said.extend(platform.stdout), daemon=True).start()
    check = Checks()
    ended = False
    control = os.path.join(run, "platform", "bull.ctl")
    try:
        t = Table(platform, state_file)
        wait(lambda: t.find() or platform.poll() is not None, 120, "Hornfray to start")
        if t.pid is None:
            fail("the local platform ended with status %r before Hornfray started: %s" % (platform.poll(),
                                                                                        "".join(said)))
        skin = os.path.join(run, "rilex", "skin")
        t.layout = ui_layout(read_ui(os.path.join(skin, "ui", "Game.UI")), WIN_W, WIN_H)
        betting_ui = ui_layout(read_ui(os.path.join(skin, "ui", "Betting.UI")), SIDE_W, SIDE_H)
        save_ui = ui_layout(read_ui(os.path.join(skin, "ui", "BankSave.UI")), SIDE_W, SIDE_H)
        out_ui = ui_layout(read_ui(os.path.join(skin, "ui", "BankOut.UI")), SIDE_W, SIDE_H)
        wait(lambda: table_window() is not None, 120, "the table window")
        t.origin = table_window()[1][:2]
        s = t.wait_state(lambda s: s["user"] == USER and s["texts"].get("L_UserName") == "user%d" % USER and
                         str(CROWD + 20000) in s["users"], 120, "the logged-in table with its users")
        away = (t.origin[0] + 480, t.origin[1] + 20)   # a bare spot of the top bar

        # 1. A lottery ticket: 1, 2, 3 three times over, added and bought.
        before = s
        t.click("B_Bet")
        bet = shown("Betting", betting_ui)
        for pos, digit in enumerate(DIGITS):
            bet.click("C%d_%d" % (pos, digit))
        # Each press once the last one counted, a little beside it: two
        # presses at one spot in quick succession are a double click.
        ux, uy, uw, uh = bet.rect("B_Up")
        for m in range(2, MULTIPLE + 1):
            click(ux + uw // 2 + (5 if m % 2 else -5), uy + uh // 2)
            t.wait_state(lambda s: s["side"]["betting"].get("TB_MP") == str(m), 20, "the multiplier %d" % m)
        s = t.wait_state(lambda s: s["side"].get("betting", {}).get("TB_MP") == str(MULTIPLE) and
                         number(s["side"]["betting"].get("T_Cost")) == MULTIPLE * PRICE, 20,
                         "the ticket's cost in the ticket window")
        png = photo("ticket")
        marked = [colours(bet.area(png, "C%d_%d" % (pos, d))) for pos, d in enumerate(DIGITS)]
        plain = [colours(bet.area(png, "C%d_%d" % (pos, 0))) for pos in range(3)]
        check(bet.area(png, "C0_%d" % DIGITS[0]) != bet.area(png, "C0_0") and
              bet.area(png, "C1_%d" % DIGITS[1]) != bet.area(png, "C1_0"),
              "the chosen digit buttons look pressed, unlike the others of their rows (colours %r, %r)" % (
                  marked, plain))
        bet.click("B_Choose")
        s = t.wait_state(lambda s: number(s["side"]["betting"].get("T_TotalCost")) == MULTIPLE * PRICE and
                         number(s["side"]["betting"].get("T_Num")) == MULTIPLE, 20, "the ticket added")
        bet.click("B_Betting")
        wait(lambda: received(logs, 59), 20, "the purchase 59")
        buy = received(logs, 59)
        f = buy[0]["fields"]
        check(len(buy) == 1 and not buy[0]["errors"] and
              f.get("tickets") == [{"num": DIGITS, "count": MULTIPLE}] and f.get("total") == MULTIPLE * PRICE,
              "the server records one purchase 59 of %r x %d for %d: %r" % (DIGITS, MULTIPLE, MULTIPLE * PRICE, f))
        wait(lambda: own_books(logs, "ticket"), 20, "the ticket in the books")
        coins = own_books(logs, "ticket")[0]
        s = t.wait_state(lambda s: labels_show(s, coins), 20, "the coin labels after the purchase")
        check(coins == before["coins"] - MULTIPLE * PRICE and noticed(s, "恭喜投注成功"),
              "the answer 60 moves the coins by the price: %r -> %r (the books %r), labels %r / %r" % (
                  before["coins"], s["coins"], coins, s["texts"]["L_Money"], s["texts"]["L_UserMoney"]))
        check(until(lambda: hidden("Betting"), 10),
              "the ticket window is hidden after the answer")

        # 2. The draw: 1, 2, 3 now.
        png = photo("draw")
        panel = {n: t.area(png, n) for n in ("Num0", "Num1", "Num2", "N_TotalMoney")}
        push_record(control, {"draw": DIGITS, "now": True})
        wait(lambda: lines_of(logs, "DRAW"), 20, "the draw")
        draw = lines_of(logs, "DRAW")[0]
        won = draw["winners"].get(str(USER))

        def drawn(s):
            b = books(logs)
            return ([s["texts"].get("Num%d" % i) for i in range(3)] == [str(d) for d in DIGITS] and
                    b is not None and number(s["texts"].get("N_TotalMoney")) == b["pool"])
        s = t.wait_state(drawn, 20, "the drawn digits and the pool")
        png = photo("draw")
        changed = {n: t.area(png, n) != rows for n, rows in panel.items()}
        check(draw["digits"] == DIGITS and all(changed.values()),
              "the panel shows the digits %r and the pool %s of the books (pictures changed: %r)" % (
                  DIGITS, s["texts"]["N_TotalMoney"], changed))
        check(won is not None and won["tickets"] == MULTIPLE and
              until(lambda: labels_show(t.state(), won["coins"]), 20) and
              noticed(t.state(), "恭喜你中得%d注大奖" % MULTIPLE),
              "the own ticket won %r: the coins show the books' %r" % (won, won and won["coins"]))

        # 4. The emoticon picker: opened, the first cell clicked, sent.
        t.click("B_Emotion")
        wait(lambda: mapped_of_size(EMOTION_W, EMOTION_H), 20, "the emoticon picker")
        picker = mapped_of_size(EMOTION_W, EMOTION_H)[0][1]
        bx, by, _, _ = t.rect("B_Emotion")
        png = photo("emotion")
        cells = region(png, picker[0] + 5, picker[1] + 4, EMOTION_CELL * 15, EMOTION_CELL * 6)
        check(picker[:2] == (bx - EMOTION_W, by - EMOTION_H) and colours(cells) > 100,
              "the picker shows its pictures (%d colours) with its lower right corner at the button's upper "
              "left (%r, the button at %r)" % (colours(cells), picker[:2], (bx, by)))
        inbox = t.rect("L_Chat")
        empty_input = region(png, *inbox)
        cell = (picker[0] + 5 + EMOTION_CELL // 2, picker[1] + 4 + EMOTION_CELL // 2)
        move(cell[0] - 3, cell[1] - 3)
        move(*cell)

        def picked():
            click(*cell)
            return until(lambda: not mapped_of_size(EMOTION_W, EMOTION_H), 2)
        check(until(picked, 20), "a click on the first cell closes the picker")
        png = os.path.join(shots, "hornfray_side_emotion_input.png")
        check(until(lambda: shot(png) or colours(region(png, *inbox)) > colours(empty_input) + 20, 10),
              "the picture shows in the input (%d colours, %d before)" % (colours(region(png, *inbox)),
                                                                           colours(empty_input)))
        # Enter in the input sends it.
        t.click("L_Chat")
        subprocess.run(["xdotool", "key", "Return"], check=True)
        wait(lambda: received(logs, 52), 20, "the chat 52 after Enter")
        chat = received(logs, 52)[0]
        text = chat["fields"].get("text", "")
        check(not chat["errors"] and "<Chat" in text and 'Class="PIC"' in text and "1001.gif" in text,
              "Enter sends the chat 52 with the first emoticon (1001.gif) in its XML: %r" % text)

        # 5. A user comes in: the join line, the list's row; the pictures move.
        rows_before = t.state()["listRows"]
        push_record(control, {"push": 5, "fields": {"users": [NEWCOMER]}})
        s = t.wait_state(lambda s: noticed(s, "进来了") and str(NEWCOMER["id"]) in s["users"], 20,
                         "the join line")
        png = photo("join")
        check(s["listRows"] == rows_before + 1 and
              any(NEWCOMER["nick"] in n and "进来了" in n for n in s["notices"]),
              "the chat view has the join line of %s and the list a row more (%d -> %d)" % (
                  NEWCOMER["nick"], rows_before, s["listRows"]))
        lx, ly, _, lh = t.rect("L_UserList")
        icons = (lx + ICON_COLUMN[0], ly + ICON_COLUMN[1], ICON_COLUMN[2], min(lh, ROW_H * s["listRows"]))
        pair = []

        def faces_move():
            a, b = os.path.join(shots, "hornfray_side_faces_a.png"), os.path.join(shots, "hornfray_side_faces_b.png")
            shot(a)
            time.sleep(0.2)
            shot(b)
            pair[:] = [region(a, *icons), region(b, *icons)]
            return pair[0] != pair[1]
        check(until(faces_move, 15), "two photographs 200 ms apart differ in the list's user-type pictures")

        # 6. The banker button: apply for the seat.
        move(*away)
        png = photo("busy")
        maker_look = t.area(png, "B_UpDown")
        t.click("B_UpDown")
        wait(lambda: received(logs, 21), 20, "the application 21")
        s = t.wait_state(lambda s: not s["bankerChange"] and noticed(s, "上庄成功！"), 20, "the seat applied for")
        move(*away)
        bw, bh = t.layout["B_UpDown"][2:]
        looks = {}
        for name in ("b_busy", "b_maker"):
            pic = os.path.join(skin, "niuniu", name + ".png")
            looks[name] = [rgba(pic, k * bw, 0, bw, bh) for k in range(4)]

        def best(rows):
            return {n: max(likeness(rows, p) for p in pics) for n, pics in looks.items()}
        busy = []
        check(until(lambda: shot(png) or busy.append(best(t.area(png, "B_UpDown"))) or
                    busy[-1]["b_busy"] > 0.95 > busy[-1]["b_maker"], 10) and best(maker_look)["b_maker"] > 0.95,
              "the table says 上庄成功！ and the button shows b_busy.png (likeness %r; before %r)" % (
                  busy[-1], best(maker_look)))

        # 7. The next banker change makes the own user the banker: the new
        # banker's picture, frame 0, then 2, below its place.
        px, py, pw, ph = t.rect("Img_BankerChange")
        frames = [rgba(os.path.join(skin, "niuniu", "banker_change.png"), k * pw, 0, pw, ph)
                  for k in range(BANKER_FRAMES)]
        seen, stop = [], threading.Event()

        def photographer():
            i = 0
            while not stop.is_set():
                png = os.path.join(tmp, "banker%03d.png" % i)
                shot(png)
                seen.append(png)
                i += 1
        s = t.wait_state(lambda s: s["state"] != 2, 60, "the round before the banker change")
        shooter = threading.Thread(target=photographer, daemon=True)
        shooter.start()
        try:
            s = t.wait_state(lambda s: s["banker"] == USER, 60, "the own user as the banker")
            time.sleep(4.5)
        finally:
            stop.set()
            shooter.join()
        found = {}
        for png in seen:
            rows = region(png, px, py + BANKER_RISE, pw, ph)
            match = [likeness(rows, f) for f in frames]
            k = max(range(BANKER_FRAMES), key=lambda k: match[k])
            if match[k] > 0.9:
                found.setdefault(k, png)
        order = sorted(found, key=lambda k: seen.index(found[k]))
        for k, name in ((0, "banker0"), (2, "banker2")):
            if k in found:
                shutil.copy(found[k], os.path.join(shots, "hornfray_side_%s.png" % name))
        check(order == [0, 2] and noticed(s, "你已上庄") and s["texts"]["L_BankerName"] == "user%d" % USER,
              "the new-banker picture shows frame 0 and then frame 2 (frames seen in order: %r, in %d "
              "photographs); 你已上庄; the banker label %r" % (order, len(seen), s["texts"]["L_BankerName"]))

        # 3. The bank in the banker change: a deposit, then a withdraw.
        s = t.wait_state(lambda s: s["state"] == 2, 20, "the banker change")
        t.click("B_Save")
        save = shown("BankSave", save_ui)
        b = own_books(logs)
        s = t.wait_state(lambda s: number(s["side"].get("save", {}).get("Num_NowMoney")) == b[0] and
                         number(s["side"]["save"].get("Num_BankMoney")) == b[1], 20,
                         "the deposit window's balances")
        save.click("Num_Money")
        type_text(str(DEPOSIT))
        photo("save")
        save.click("B_Save")
        wait(lambda: own_books(logs, "deposit"), 20, "the deposit in the books")
        coins, bank = own_books(logs, "deposit")
        saved = coins
        s = t.wait_state(lambda s: labels_show(s, coins), 20, "the coin labels after the deposit")
        check(coins == b[0] - DEPOSIT and bank == b[1] + DEPOSIT and noticed(s, "存款成功") and
              number(s["side"]["save"]["Num_NowMoney"]) == coins and
              number(s["side"]["save"]["Num_BankMoney"]) == bank,
              "the deposit of %d: the books %r -> %r, the labels %r, the window %r" % (
                  DEPOSIT, b, (coins, bank), s["texts"]["L_Money"], s["side"]["save"]))
        check(until(lambda: hidden("BankSave"), 10),
              "the deposit window is hidden after the deposit")

        t.click("B_GetOut")
        out = shown("BankOut", out_ui)
        t.wait_state(lambda s: number(s["side"].get("out", {}).get("Num_BankMoney")) == bank, 20,
                     "the withdraw window's balances")
        out.click("Num_Money")
        type_text(str(WITHDRAW))
        out.click("L_PassWord")
        type_text(DECOY)
        # The decoy's look once it is drawn: two photographs in a row alike.
        png = photo("out")
        decoy = out.area(png, "L_PassWord")
        key(*["BackSpace"] * len(DECOY))
        type_text(BANK_PASSWORD)
        # Alike but for the caret (two columns of the box's height at most).
        caret = 2 * out.layout["L_PassWord"][3]
        differ = []

        def alike():
            shot(png)
            rows = out.area(png, "L_PassWord")
            differ[:] = [sum(1 for ra, rb in zip(rows, decoy) for a, b in zip(ra, rb) if not near(a, b, 40))]
            return differ[0] <= caret
        masked = until(alike, 5)
        ink = sum(1 for row in decoy for p in row if max(p) < 128)
        check(masked and ink > 10, "the password box shows the password masked: %r and %r look the same but for "
                                   "the caret (%r pixels differ; %d dark pixels)" % (DECOY, BANK_PASSWORD, differ, ink))
        out.click("B_Out")
        wait(lambda: received(logs, 53), 20, "the withdraw 53")
        wait(lambda: own_books(logs, "withdraw"), 20, "the withdraw in the books")
        req = received(logs, 53)[0]["fields"]
        coins, bank2 = own_books(logs, "withdraw")
        s = t.wait_state(lambda s: labels_show(s, coins), 20, "the coin labels after the withdraw")
        check(not req.get("wrong_password") and req.get("amount") == WITHDRAW and
              (coins, bank2) == (saved + WITHDRAW, bank - WITHDRAW) and noticed(s, "取款成功"),
              "the withdraw of %d with the password: the books %r, the labels %r" % (
                  WITHDRAW, (coins, bank2), s["texts"]["L_Money"]))
        check(until(lambda: hidden("BankOut"), 10),
              "the withdraw window is hidden after the withdraw")

        # 8. Every own coin text equals the books.
        until(lambda: labels_show(t.state(), own_books(logs)[0]), 20)
        b = own_books(logs)
        s = t.state()
        check(labels_show(s, b[0]) and number(s["texts"].get("L_BankerMoney")) == b[0],
              "as the banker the own coins %r, L_Money %r, L_UserMoney %r, L_BankerMoney %r, the list's %r "
              "equal the books' %r" % (s["coins"], s["texts"]["L_Money"], s["texts"]["L_UserMoney"],
                                       s["texts"].get("L_BankerMoney"), s["users"].get(str(USER)), b[0]))
        ended = True
    finally:
        stop_group(platform)
        if not ended:
            sys.stderr.write("".join(said[-40:]))
    return check.report()


def hidden(title):
    """Whether the side window of that title is there but not mapped."""
    wid = side_window_id(title)
    return wid is not None and window_geometry(wid) is None


def side_window_id(title):
    """The id of the side window of that title, mapped or not (None when none)."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if parts and parts[0].startswith("0x") and '"%s":' % title in line:
            return parts[0]
    return None


if __name__ == "__main__":
    sys.exit(main(sys.argv))
