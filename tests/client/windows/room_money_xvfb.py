#!/usr/bin/env python3
"""Money in the room end to end on a virtual X server: the client started
the way scripts/run starts it (scripts/local-platform, where user 10001 is a
fixed manager of room 501 with three chests, a prize pool and the city's
latest large gift in the login answer, and a few runway broadcasts after
the room's start-up), logged in with XTest, room 501 entered from the
hall's room list. Then:

  - two screenshots 400 ms apart: the runway banner moved; the chest panel
    shows its count and the pool in digits;
  - an XTest drag on the runway moves the room window;
  - the chat bar's car button opens the shop, which draws its cars; the
    first car clicked is framed and asks, Enter (Yes) sends 45011; B_Close
    hides the shop;
  - B_Money2Money opens the exchange, 100 typed and B_Ok clicked: 20116
    with the amount 100 and mode 0;
  - "领工资" from the managers' menu: the wage sheet shows the peer's sums.

Screenshots go to SHOTS (default /tmp/shots) as n9-*.png.

  room_money_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (Checks, click, drag, enter_room, fail, read_banner, read_ui, records,  # noqa: E402
                       region, room_skin, run_files, screen_size, shot, skin_file, skipped, start_platform,
                       stop_group, ui_layout, on_screen, until, wait, window_named)

USER = 10001
ROOM_CAPTION = "测试房间(%d)" % USER
CHEST_WIDTH = 306                      # the chest panel's width in the room window
MENU_PAY_DOWNS = 4                     # "领工资" in the managers' menu as the local account sees it
SHOTS = os.environ.get("SHOTS", "/tmp/shots")


def colours(rows):
    return len({p for row in rows for p in row})


def keep(png, name):
    os.makedirs(SHOTS, exist_ok=True)
    shutil.copy(png, os.path.join(SHOTS, "n9-%s.png" % name))


def main(argv):
    if skipped("xwininfo", "xprop"):
        return 77
    build, source = argv[1], argv[2]
    app, out_dir, work, png, run_dir, logs, hall_log, room_log = run_files(build, "room_money")
    sw, sh = screen_size()
    room_ui = read_ui(skin_file(app, room_skin(sw)))
    check = Checks()

    proc = start_platform(source, build, run_dir, logs, group=True)
    try:
        read_banner(proc, 6)
        enter_room(app, png, hall_log)
        wait(lambda: records(room_log, 31022), 30, "the room's start-up exchange")
        wait(lambda: window_named(ROOM_CAPTION), 20, "the room window captioned %s" % ROOM_CAPTION)
        time.sleep(1.5)
        win = window_named(ROOM_CAPTION)[1]
        places = {k: on_screen(win, r) for k, r in ui_layout(room_ui, win[2], win[3]).items()}
        runway = places["nv_Runway"]
        video, strip = places["R_Video"], places["Rectangle0"]
        chest = (video[0], strip[1], CHEST_WIDTH, video[1] - strip[1])

        # The banner moves between two pictures (once the first broadcast
        # came round); the chest panel is drawn.
        def banner():
            shot(png)
            return colours(region(png, *runway)) > 8
        until(banner, 15)
        shot(png)
        first = region(png, *runway)
        keep(png, "room-a")
        time.sleep(0.4)
        shot(png)
        second = region(png, *runway)
        keep(png, "room-b")
        check(first != second, "the runway banner moved in 400 ms")
        check(colours(region(png, *runway)) > 8, "the runway shows a banner")
        check(colours(region(png, *chest)) > 8, "the chest panel shows its count and the pool")

        # A drag on the runway moves the room window.
        before = window_named(ROOM_CAPTION)[1]
        x0, y0 = runway[0] + 5, runway[1] + runway[3] // 2
        drag(x0, y0, x0 + 60, y0 + 40)
        moved = until(lambda: window_named(ROOM_CAPTION)[1][:2] != before[:2], 5)
        check(moved, "dragging the runway moves the room window (%r -> %r)" %
              (before, window_named(ROOM_CAPTION)[1]))
        if moved:
            drag(x0 + 60, y0 + 40, x0, y0)
            time.sleep(0.5)
        win = window_named(ROOM_CAPTION)[1]
        places = {k: on_screen(win, r) for k, r in ui_layout(room_ui, win[2], win[3]).items()}

        # The shop, photographed.
        car = places["B_Chat_Car"]
        click(car[0] + car[2] // 2, car[1] + car[3] // 2)
        if not check(until(lambda: window_named("座驾商城") is not None, 15), "the car button opens the shop"):
            fail("no shop")
        time.sleep(0.8)
        shop = window_named("座驾商城")[1]
        shot(png)
        keep(png, "shop")
        check(shop[2:] == (700, 470), "the shop has its skin's size (%r)" % (shop,))
        shop_places = ui_layout(read_ui(skin_file(app, "CarForm.UI")), shop[2], shop[3])
        list_car = on_screen(shop, shop_places["List_Car"])
        check(colours(region(png, list_car[0], list_car[1], 152, 100)) > 8, "the shop draws its first car")
        # The first car clicked: its frame shows it chosen.
        click(list_car[0] + 76, list_car[1] + 40)

        def framed():
            shot(png)
            cell = region(png, list_car[0], list_car[1], 152, 100)
            return any(p == (0x56, 0xC1, 0xFF) for row in cell for p in row)
        check(until(framed, 10), "the clicked car is framed")
        keep(png, "shop-chosen")
        # The click asks "你确定要购买该座驾？" (Yes the default): Enter buys.
        if check(until(lambda: window_named("提示") is not None, 10), "the car click asks before buying"):
            subprocess.run(["xdotool", "key", "Return"], check=True)
            check(until(lambda: records(room_log, 45011), 10), "Yes buys the car (45011)")
        time.sleep(0.5)
        shop = window_named("座驾商城")[1]
        close = on_screen(shop, shop_places["B_Close"])
        click(close[0] + close[2] // 2, close[1] + close[3] // 2)
        check(until(lambda: window_named("座驾商城") is None, 10), "B_Close hides the shop")

        # The exchange: 100 in mode 0.
        win = window_named(ROOM_CAPTION)[1]
        places = {k: on_screen(win, r) for k, r in ui_layout(room_ui, win[2], win[3]).items()}
        b = places["B_Money2Money"]
        click(b[0] + b[2] // 2, b[1] + b[3] // 2)
        if not check(until(lambda: window_named("兑换") is not None, 15), "B_Money2Money opens the exchange"):
            fail("no exchange window")
        time.sleep(0.5)
        ex = window_named("兑换")[1]
        ex_ui = read_ui(skin_file(app, "Money2MoneyForm.UI"))
        ex_places = {k: on_screen(ex, r) for k, r in ui_layout(ex_ui, ex[2], ex[3]).items()}
        e = ex_places["E_Money"]
        click(e[0] + e[2] // 2, e[1] + e[3] // 2)
        subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
        subprocess.run(["xdotool", "key", "BackSpace"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "40", "100"], check=True)
        time.sleep(0.4)
        shot(png)
        keep(png, "exchange")
        ok = ex_places["B_Ok"]
        click(ok[0] + ok[2] // 2, ok[1] + ok[3] // 2)
        check(until(lambda: records(room_log, 20116), 15), "B_Ok sends the exchange (20116)")
        got = records(room_log, 20116)
        if got:
            f = got[-1]["fields"]
            check(got[-1]["errors"] == [] and f.get("amount") == 100.0 and f.get("mode") == 0,
                  "the exchange asks for 100 in mode 0 (%r)" % got[-1])

        # The wage: the managers' menu, "领工资".
        b_mng = places["B_Mng"]
        click(b_mng[0] + b_mng[2] // 2, b_mng[1] + b_mng[3] // 2)
        time.sleep(0.5)
        shot(png)
        keep(png, "menu")
        for _ in range(MENU_PAY_DOWNS):
            subprocess.run(["xdotool", "key", "Down"], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        check(until(lambda: records(room_log, 46003), 15), "领工资 asks for the wage offer (46003)")
        if check(until(lambda: window_named("领工资") is not None, 15), "the offer opens the wage sheet"):
            time.sleep(0.6)
            pay = window_named("领工资")[1]
            check(pay[2:] == (488, 281), "the wage sheet is 488 x 281 (%r)" % (pay,))
            shot(png)
            keep(png, "wage")
            pay_ui = read_ui(skin_file(app, "payform.ui"))
            pay_places = {k: on_screen(pay, r) for k, r in ui_layout(pay_ui, pay[2], pay[3]).items()}
            check(colours(region(png, *pay_places["L_aSumMoney"])) > 2, "the sheet shows the peer's total")
    finally:
        stop_group(proc)
        shutil.rmtree(work, ignore_errors=True)
    return check.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
