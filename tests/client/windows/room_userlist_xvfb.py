#!/usr/bin/env python3
"""The room's user lists end to end on a virtual X server: the client
started the way scripts/run starts it (scripts/local-platform, whose room
501 holds 30 users of mixed groups), logged in with XTest, room 501 entered
from the hall's room list. Then:

  - the lists are photographed (room_userlist_xvfb.png beside the test; where
    DUNSO_SHOTS names a folder, copies of this one and of those after the
    find and the card) and probed: List_User's rows
    alternate the odd rows' light blue with the room's colour, and the tab
    reads its count;
  - typing a user's id into E_Find lights rows in the find colour;
  - a click on Tab_Mng shows the managers' list, one on Tab_User the users'
    again as before;
  - a right click on a row opens the user menu 10 pixels below the pointer;
  - a click on a row's face shows the user card at the row's top right;
  - on the last row (a guest) the menu's "踢出房间", clicked, sends room
    command 8 on that guest.

  room_userlist_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (Checks, click, count, enter_room_window, fresh, keep_shot, move, near,  # noqa: E402
                       platform_run, read_banner, records, region, right_click, run_files, shot, skipped, takes_pointer,
                       top_windows, until)

USER = 10001
ODD = (239, 248, 255)      # odd rows
FOUND = (252, 224, 146)    # rows whose id the find box holds
SELECTED = (242, 219, 187)
ROW = 48                   # rows of the room's user list
LISTED = 29                # 30 users, one hidden
GUEST = 30019              # the users' list's last row
KICK_ROW_Y = 217           # "踢出房间" in that guest's menu: its row's middle below the menu's top


def main(argv):
    if skipped("xwininfo", "xprop"):
        return 77
    build, source = argv[1], argv[2]
    app, out_dir, work, png, run_dir, logs, hall_log, room_log = run_files(build, "room_userlist")
    kept = fresh(os.path.join(out_dir, "room_userlist_xvfb.png"))
    check = Checks()

    with platform_run(source, build, run_dir, logs, work) as proc:
        read_banner(proc, 6)
        win, places = enter_room_window(app, png, hall_log, room_log)
        lu = places["List_User"]
        # The list's rows, less the scroll bar.
        rows_area = (lu[0] + 1, lu[1] + 1, lu[2] - 20, lu[3] - 2)

        def odd_row_shown():
            shot(png)
            return near(region(png, lu[0] + 6, lu[1] + ROW + 3, 1, 1)[0][0], ODD, 2)
        check(until(odd_row_shown, 30), "List_User draws its rows (the second one light blue)")
        move(win[0] + win[2] // 2, win[1] + 10)
        time.sleep(0.5)
        shot(png)
        shutil.copy(png, kept)
        shots = os.environ.get("DUNSO_SHOTS")

        def keep(name):
            keep_shot(png, name, shots)
        keep("n1-userlist.png")
        before = region(png, *rows_area)
        check(len({p for row in before[:ROW] for p in row}) > 20, "the first row shows face, names and icons")
        check(count(before, FOUND) == 0, "no row lit while the find box is empty")
        tab = places["Tab_User"]
        check(len({p for row in region(png, *tab) for p in row}) > 3, "Tab_User shows its caption")

        # The find box: the rows whose id is part of its text light up (the
        # room owner's and the own user's, near the top of the list).
        ef = places["E_Find"]
        click(ef[0] + ef[2] // 2, ef[1] + ef[3] // 2)
        subprocess.run(["xdotool", "type", "--delay", "40", "1000210001"], check=True)

        def lit():
            shot(png)
            return count(region(png, *rows_area), FOUND) > 2 * 200
        check(until(lit, 10), "E_Find typing lights the rows of the ids it holds")
        keep("n1-userlist-find.png")

        # Tab_Mng shows the managers, Tab_User the users again (the lists
        # begin alike, the managers sorting first: their scroll bars differ).
        shot(png)
        users_view = region(png, *lu)
        tm = places["Tab_Mng"]
        click(tm[0] + tm[2] // 2, tm[1] + tm[3] // 2)

        def changed():
            shot(png)
            return region(png, *lu) != users_view
        check(until(changed, 10), "Tab_Mng switches to the managers' list")
        tu = places["Tab_User"]
        click(tu[0] + tu[2] // 2, tu[1] + tu[3] // 2)
        move(win[0] + win[2] // 2, win[1] + 10)
        check(until(lambda: not changed(), 10), "Tab_User shows the users' list as it was")

        # A right click on the third row: the user menu 10 pixels lower.
        known = top_windows()
        px, py = lu[0] + 120, lu[1] + 2 * ROW + 20
        right_click(px, py)

        def shown():
            return [g for k, g in top_windows().items() if known.get(k) != g]

        def menu():
            return [g for g in shown() if g[0] == px and g[1] == py + 10]
        check(until(lambda: menu(), 10), "the right click opens pop_User 10 pixels below the pointer (%r)" % shown())
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        until(lambda: not menu(), 5)

        # A click on the second row's face: the card at the row's top right.
        known = top_windows()
        click(lu[0] + 30, lu[1] + ROW + 20)
        row_right = lu[0] + lu[2]

        def card():
            # (the list's rows start a border's width inside its place)
            return [g for g in shown() if abs(g[1] - (lu[1] + ROW)) <= 3 and row_right - 24 <= g[0] <= row_right]
        check(until(lambda: card(), 10), "a face click shows the user card at the row's top right (%r)" % shown())
        shot(png)
        keep("n1-userlist-card.png")
        check(near(region(png, lu[0] + 6, lu[1] + ROW + 3, 1, 1)[0][0], SELECTED, 2), "the clicked row is selected")

        # The list's last row (a guest, whom the room owner may manage): its
        # menu offers "踢出房间", chosen with the keyboard; the room server
        # receives room command 8 on that guest.
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        subprocess.run(["xdotool", "mousemove", str(lu[0] + 100), str(lu[1] + 100),
                        "click", "--repeat", "40", "--delay", "30", "5"], check=True)

        def settled():
            # two photographs a while apart show the same list: the wheel's
            # steps are all taken (a loaded client lags behind them)
            shot(png)
            a = region(png, *lu)
            time.sleep(0.3)
            shot(png)
            return region(png, *lu) == a
        check(until(settled, 15), "the list comes to rest at its end after the wheel")
        known = top_windows()
        right_click(lu[0] + 120, lu[1] + lu[3] - 30)
        def menus():
            # (a hint of the row may show beside it: the menu is the tall one)
            return [g for g in shown() if g[3] > 100]
        check(until(lambda: menus(), 10), "the last row's right click opens pop_User (%r)" % shown())
        opened = menus()
        if opened:
            mx, my = opened[0][0], opened[0][1]
            # the menu is drawn and takes the pointer: its row lights up
            # under it (the pointer rests on the row afterwards)
            check(until(lambda: takes_pointer(png, (mx + 20, my + KICK_ROW_Y - 4, 60, 8), (mx + 40, my + 12)), 15),
                  "the menu's 踢出房间 row answers the pointer")
            shot(png)
            keep("n1-usermenu.png")
            click(mx + 40, my + KICK_ROW_Y)

        def kicked():
            return [r for r in records(room_log, 34001) if r["fields"].get("code") == 8]
        check(until(lambda: kicked(), 20), "踢出房间 sends room command 8")
        got = kicked()
        if got:
            check(got[-1]["errors"] == [] and got[-1]["fields"].get("target") == GUEST,
                  "the command names the guest %d (%r)" % (GUEST, got[-1]))
    return check.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
