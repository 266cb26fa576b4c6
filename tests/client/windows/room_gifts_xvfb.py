#!/usr/bin/env python3
"""Giving gifts end to end on a virtual X server: the client started the way
scripts/run starts it (scripts/local-platform, whose room runs on the gift
room's data), logged in with XTest and room 501 entered from the hall.

- A user of the list is chosen as receiver; the pointer rests on a gift
  cell: the gift hint shows above-left of the pointer (its place probed).
- Animations, which every login switches off, are switched on again from
  the chat bar's settings menu (屏蔽动画, its tenth item).
- 520 is typed into the count box and the cell of an effect gift clicked:
  the room server checks the 41001 and answers with a 41003 of count 520,
  and the real effect player "zq" opens its window over the room.
- A 41017 of two 500-times bonuses is pushed: the lucky-gift popup, a
  window of its own, shows at the public chat view's corner, its ground
  seen on the screen over the view (probed), and the room is photographed.
- B_BGive opens batch giving; C_All and B_Send give one 41037.
- The chat bar's seal button opens the seal picker for the chosen user; a
  click on a seal stamps it (41031) and closes the picker.

Photographs go to $DUNSO_SHOTS (default /tmp/shots) as n8-hint.png,
n8-zq.png, n8-lucky.png (also as n13-lucky.png), n8-batch.png and
n8-seal.png.

  room_gifts_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (Checks, click, enter_room, move, near, on_screen, push_record, read_banner,  # noqa: E402
                       read_ui, records, region, room_skin, run_files, screen_size, shot, skin_file, skipped,
                       start_platform, stop_group, ui_layout, until, wait, window_named)

USER = 10001
ROOM_CAPTION = "测试房间(%d)" % USER
HINT_CAPTION = "礼物说明"
BATCH_CAPTION = "群刷礼物"
SEAL_CAPTION = "印章"
LUCKY_CAPTION = "幸运礼物中奖啦"
ROW = 48                       # rows of the room's user list
EFFECT_GROUP = 1               # gift group of 钻戒 (id 6, an effect gift): its second cell
EFFECT_GIFT = 6
ANI_ITEM = 10                  # 屏蔽动画 in the chat bar's settings menu


def save(png, name):
    d = os.environ.get("DUNSO_SHOTS", "/tmp/shots")
    os.makedirs(d, exist_ok=True)
    shutil.copy(png, os.path.join(d, name))


def main(argv):
    if skipped("xwininfo", "xdotool", "import", "convert"):
        return 77
    build, source = argv[1], argv[2]
    app, _, work, png, run_dir, logs, hall_log, room_log = run_files(build, "room_gifts")
    sw, sh = screen_size()
    room_ui = read_ui(skin_file(app, room_skin(sw)))
    batch_ui = read_ui(skin_file(app, "BatchGiveForm.UI"))
    seal_ui = read_ui(skin_file(app, "SealForm.UI"))
    control = os.path.join(run_dir, "platform", "room.ctl")
    check = Checks()

    proc = start_platform(source, build, run_dir, logs, group=True)
    try:
        read_banner(proc, 6)
        enter_room(app, png, hall_log)
        wait(lambda: records(room_log, 31022), 30, "the room's start-up exchange")
        wait(lambda: window_named(ROOM_CAPTION), 20, "the room window captioned %s" % ROOM_CAPTION)
        wait(lambda: window_named(ROOM_CAPTION)[1] == (0, 0, sw, sh), 10, "the room window maximised")
        win = window_named(ROOM_CAPTION)[1]
        places = {k: on_screen(win, r) for k, r in ui_layout(room_ui, win[2], win[3]).items()}

        # A receiver: the second row of the user list.
        lu = places["List_User"]
        time.sleep(1.0)
        click(lu[0] + 30, lu[1] + ROW + 20)
        time.sleep(0.5)

        # The effect gift's group, then the pointer on its cell.
        tab = places["GiftTab%d" % EFFECT_GROUP]
        click(tab[0] + tab[2] // 2, tab[1] + tab[3] // 2)
        time.sleep(0.5)
        surface, cell = places["GiftList_bg"], places["GiftBg0"]
        cx, cy = surface[0] + cell[2] + cell[2] // 2, surface[1] + cell[3] // 2
        move(cx - 40, cy)
        time.sleep(0.3)
        move(cx, cy)
        check(until(lambda: window_named(HINT_CAPTION) is not None, 10), "the pointer on a cell shows the gift hint")
        hint = window_named(HINT_CAPTION)
        if hint:
            hx, hy, hw, hh = hint[1]
            # The card is placed where the pointer stood when it showed: on a
            # loaded machine that can be the first of the two moves.
            check(any(abs(hx - (px - hw + 30)) <= 2 for px in (cx - 40, cx))
                  and abs(hy - (cy - hh - 20)) <= 2,
                  "the hint sits above-left of the pointer (at %d,%d for the pointer at %d,%d, %dx%d)"
                  % (hx, hy, cx, cy, hw, hh))
            time.sleep(0.3)
            shot(png)
            save(png, "n8-hint.png")
            check(near(region(png, hx + hw // 2, hy + 4, 1, 1)[0][0], (255, 253, 242), 16),
                  "the hint shows its light ground")

        # Animations on: the settings menu's 屏蔽动画 by the keyboard.
        move(5, sh - 5)
        b_set = places["B_Chat_Set"]
        click(b_set[0] + b_set[2] // 2, b_set[1] + b_set[3] // 2)
        time.sleep(0.5)
        for _ in range(ANI_ITEM):
            subprocess.run(["xdotool", "key", "Down"], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        time.sleep(0.5)

        # 520 into the count box, then a click on the effect gift.
        num = places["C_Num"]
        click(num[0] + num[2] // 3, num[1] + num[3] // 2)
        subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "30", "520"], check=True)
        time.sleep(0.3)
        click(cx, cy)
        check(until(lambda: records(room_log, 41001), 15), "a click on the cell sends the gift (41001)")
        got = records(room_log, 41001)
        if got:
            f = got[-1]["fields"]
            check(got[-1]["errors"] == [], "the peer finds every field of the 41001 right: %r" % got[-1]["errors"])
            check(f.get("gift") == EFFECT_GIFT and f.get("count") == 520 and f.get("target") not in (None, 0, USER),
                  "the 41001 gives 520 of gift %d to another user (%r)" % (EFFECT_GIFT, f))
        check(until(lambda: window_named("zq") is not None, 20), "the 41003 of 520 starts the effect player")
        zq = window_named("zq")
        if zq:
            time.sleep(2.0)
            shot(png)
            save(png, "n8-zq.png")
            zx, zy, zw, zh = zq[1]
            check(zw > 100 and zh > 100, "the player's window covers part of the room (%dx%d)" % (zw, zh))

        # A lucky prize of two 500-times bonuses.
        push_record(control, {"push": "lucky", "user": 20001, "name": "主播小张", "gift": 7, "prizes": 2})
        check(until(lambda: window_named(LUCKY_CAPTION) is not None, 10), "a lucky prize shows the lucky-gift popup")
        time.sleep(1.0)  # past the shake
        shot(png)
        save(png, "n8-lucky.png")
        save(png, "n13-lucky.png")
        lucky = window_named(LUCKY_CAPTION)
        if lucky:
            # A window of its own at the public chat view's top left corner,
            # its red ground on the screen where the view would cover a
            # control drawn in the room window.
            lx, ly, lw, lh = lucky[1]
            pub = places["Web_Pub"]
            check(abs(lx - (pub[0] + 10)) <= 1 and abs(ly - pub[1]) <= 1 and lx + lw <= pub[0] + pub[2],
                  "the popup stands over the public view's corner (at %d,%d, the view at %d,%d)"
                  % (lx, ly, pub[0], pub[1]))
            ground = region(png, lx + 3, ly + lh // 2, 1, 1)[0][0]
            check(ground[0] > 150 and ground[1] < 90 and ground[2] < 90,
                  "the popup's red ground shows over the chat view (%r)" % (ground,))
            # Tied to the room window, kept off the task bar and the focus.
            props = subprocess.run(["xprop", "-id", lucky[0], "WM_TRANSIENT_FOR", "_NET_WM_STATE", "WM_HINTS"],
                                   capture_output=True, text=True).stdout
            room_id = window_named(ROOM_CAPTION)[0]
            owner = re.search(r"WM_TRANSIENT_FOR\(WINDOW\): window id # (0x[0-9a-f]+)", props)
            check(owner is not None and int(owner.group(1), 16) == int(room_id, 16),
                  "the popup is transient for the room window (%s, the room %s)" % (props.strip(), room_id))
            check("_NET_WM_STATE_SKIP_TASKBAR" in props, "the popup has no task bar entry (%s)" % props.strip())

        # Batch giving: everybody, then send.
        bg = places["B_BGive"]
        if window_named(HINT_CAPTION):
            move(5, sh - 5)
        click(bg[0] + bg[2] // 2, bg[1] + bg[3] // 2)
        check(until(lambda: window_named(BATCH_CAPTION) is not None, 10), "B_BGive opens batch giving")
        batch = window_named(BATCH_CAPTION)
        if batch:
            bp = {k: on_screen(batch[1], r) for k, r in ui_layout(batch_ui, batch[1][2], batch[1][3]).items()}
            time.sleep(0.5)
            c_all = bp["C_All"]
            click(c_all[0] + 10, c_all[1] + c_all[3] // 2)
            time.sleep(0.5)
            shot(png)
            save(png, "n8-batch.png")
            send = bp["B_Send"]
            click(send[0] + send[2] // 2, send[1] + send[3] // 2)
            check(until(lambda: records(room_log, 41037), 15), "C_All and B_Send give a batch gift (41037)")
            got = records(room_log, 41037)
            if got:
                f = got[-1]["fields"]
                check(got[-1]["errors"] == [] and f.get("users", 0) >= 1 and USER not in f.get("ids", []),
                      "the 41037 names the room's other users (%r)" % f)
            check(until(lambda: window_named(BATCH_CAPTION) is None, 10), "sending closes batch giving")

        # The seal picker for the chosen user; its first seal stamped.
        b_seal = places["B_Chat_Seal"]
        click(b_seal[0] + b_seal[2] // 2, b_seal[1] + b_seal[3] // 2)
        check(until(lambda: window_named(SEAL_CAPTION) is not None, 10), "the seal button opens the seal picker")
        seal = window_named(SEAL_CAPTION)
        if seal:
            sp = {k: on_screen(seal[1], r) for k, r in ui_layout(seal_ui, seal[1][2], seal[1][3]).items()}
            time.sleep(0.5)
            shot(png)
            save(png, "n8-seal.png")
            grid, cell = sp["Sealbg"], sp["Sealbg0"]
            click(grid[0] + cell[2] // 2, grid[1] + cell[3] // 2)
            check(until(lambda: records(room_log, 41031), 10), "a click on a seal stamps it (41031)")
            got = records(room_log, 41031)
            if got:
                f = got[-1]["fields"]
                check(got[-1]["errors"] == [] and f.get("seal") == 201 and f.get("target") not in (None, 0, USER),
                      "the 41031 stamps the group's first seal on the chosen user (%r)" % f)
            check(until(lambda: window_named(SEAL_CAPTION) is None, 10), "stamping closes the seal picker")
    finally:
        stop_group(proc)
        shutil.rmtree(work, ignore_errors=True)
    return check.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
