#!/usr/bin/env python3
"""The room window end to end on a virtual X server: the client started the
way scripts/run starts it (scripts/local-platform: the scripted hall and
room servers, the hall's pages), logged in with XTest, room 501 entered by
a click on its link in the hall's room list. Then, on the photographed
screen (room_xvfb.png beside the test) and in the room server's records:

- the room login goes out (30101 for room 501), the start-up exchange
  follows (30105, 31101, 31022) and the window's caption names the room;
- on this screen, wider than the room skin's background, the window comes
  up maximised;
- the private view shows the welcome line and the public view an entry
  line (ink on the view's own colour); L_RoomName shows the room's name,
  wider than the skin's placeholder;
- a drag of the splitter (Rectangle2), let go over the public view, moves
  the boundary between the views by the distance dragged;
- B_Max restores the window to the background's size, its rounded corners
  showing the desktop; a second click fills the screen again;
- B_BackHall hides the room and shows the hall, which takes input; the
  hall's "返回房间" shows the room again, and the session goes on (a
  keep-alive 30104 after the return, no 30103);
- an arrival written to the room control FIFO adds a line to the public
  view;
- the window has a task bar entry (no skip-taskbar state, no owner window,
  not override-redirect); made inactive, it still answers the pointer, and
  with another program's window focused, a public line addressed to the
  own user sets its urgency hint;
- B_Close sends the leave 30103 21 times and shows the hall; SIGTERM ends
  the client with status 0.

Every place is taken from the built skin files (the room skin chosen by the
screen width as the client chooses it, the hall's skin) and from the
windows' places on the screen (xwininfo). The checks after the room is up
each report on their own; the test fails when any of them failed.

  room_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (DESKTOP, Checks, centre, click, dominant, drag, enter_room, fail, fresh, hall_list,  # noqa: E402
                       hall_list_shown, ink, near, on_screen, push_record, read_banner, read_ui, records, region,
                       room_skin, run_files, screen_size, shot, skin_file, skipped, start_platform, stop_group,
                       takes_pointer, ui_layout, until, wait, window_named, xprop)

ROOM, USER = 501, 10001
ROOM_CAPTION = "测试房间(%d)" % USER   # the room server's room name and the own id
SPLIT_DRAG = 80      # pixels the splitter is dragged to the right
URGENCY_HINT = 1 << 8  # of WM_HINTS' flags
# A public chat line from the room owner to the own user.
CHAT_TO_ME = ('<?xml version="1.0" encoding="gb2312"?><Chat><0 Class="TEXT" Text="你好" FontName="宋体" '
              'FontSize="9" FontColor="#000000" FontIsBold="0"/></Chat>')


def inset(r, d):
    return r[0] + d, r[1] + d, r[2] - 2 * d, r[3] - 2 * d


def main(argv):
    if skipped("xwininfo", "xprop"):
        return 77
    build, source = argv[1], argv[2]
    app, out_dir, work, png, run_dir, logs, hall_log, room_log = run_files(build, "room")
    kept = fresh(os.path.join(out_dir, "room_xvfb.png"))
    control = os.path.join(run_dir, "platform", "room.ctl")

    sw, sh = screen_size()
    room_ui = read_ui(skin_file(app, room_skin(sw)))
    bg = room_ui.find("bg")
    if bg is None:
        fail("the room skin has no bg")
    bg_w, bg_h = int(bg.props["v4FormWidth"]), int(bg.props["v4FormHeight"])
    if bg_w == sw:
        fail("this test wants a screen whose width differs from the room skin's background (%d)" % bg_w)
    hall_ui = read_ui(skin_file(app, "HallForm.ui"))
    split = {"offset": 0}  # where the splitter was dragged to

    def room_places(win):
        """The room's objects on the screen for the window at win, the
        splitter's offset taken into account."""
        places = {k: on_screen(win, r) for k, r in ui_layout(room_ui, win[2], win[3]).items()}
        d = split["offset"]
        for name, grow, move in (("Web_Private", d, 0), ("Rectangle2", 0, d), ("Web_Pub", -d, d)):
            x, y, w, h = places[name]
            places[name] = (x + move, y, w + grow, h)
        return places

    def room_records(cmd):
        """The room server's records of one command."""
        return records(room_log, cmd)

    def room_window():
        found = window_named(ROOM_CAPTION)
        return found[1] if found else None

    def push(obj):
        push_record(control, obj)

    def view(rect):
        """A view's inside (clear of its frame) as photographed now, and the
        view's own colour (what most of its lower half shows)."""
        shot(png)
        rows = region(png, *inset(rect, 3))
        return rows, dominant(rows[len(rows) // 2:])

    check = Checks()

    proc = start_platform(source, build, run_dir, logs, group=True)
    status = None
    try:
        banner = read_banner(proc)
        room_server = re.search(r"room on ([0-9.]+:[0-9]+)", banner)
        if not room_server:
            fail("no room server address printed: %r" % banner)

        # The login, then room 501's link, the first of the hall's room list
        # page.
        enter_room(app, png, hall_log)

        wait(lambda: room_records(30101), 15, "the room login 30101")
        login = room_records(30101)[0]
        if login["errors"] or login["fields"].get("room") != ROOM:
            fail("room login: %r" % login)
        wait(lambda: room_records(31022), 20, "the start-up exchange (30105, 31101, 31022)")
        if not room_records(30105) or not room_records(31101):
            fail("the start-up exchange missed 30105 or 31101")
        wait(room_window, 20, "the room window captioned %s" % ROOM_CAPTION)
        check(True, "room login 30101 for %d, the start-up exchange, the caption %s" % (ROOM, ROOM_CAPTION))

        # Wider than the skin's background: maximised by the login answer.
        check(until(lambda: room_window() == (0, 0, sw, sh), 10),
              "the room window comes up maximised (%dx%d)" % (sw, sh))
        win = room_window()
        places = room_places(win)

        # The views' lines: ink on the view's own colour.
        def has_line(name, min_ink=30):
            rows, paper = view(places[name])
            return ink(rows[:len(rows) // 2], paper) >= min_ink
        check(until(lambda: has_line("Web_Private"), 20), "the private view shows the welcome line")
        check(until(lambda: has_line("Web_Pub"), 20), "the public view shows an entry line")

        # L_RoomName: text on the title band (a vertical gradient: each row
        # is compared with its own plain background further right), reaching
        # well past where the skin's two-character placeholder would end.
        shot(png)
        name = places["L_RoomName"]
        rows = region(png, name[0], name[1], min(name[2], 300), name[3])
        inked = sorted({c for r in rows for c in range(len(r)) if not near(r[c], r[-1], 40)})
        placeholder = len(room_ui.find("L_RoomName").props.get("Text", "")) * 16
        check(len(inked) >= 30 and max(inked) >= placeholder + 30,
              "L_RoomName shows the room's name (ink over %d columns, up to %d px)" %
              (len(inked), max(inked) if inked else 0))
        shutil.copy(png, kept)

        # The splitter: its colour marks the boundary between the views. A
        # drag to the right, let go over the public view as a user does.
        r2 = places["Rectangle2"]
        shot(png)
        colour = region(png, *centre(r2), 1, 1)[0][0]

        def boundary():
            shot(png)
            row = region(png, r2[0] - 150, r2[1] + r2[3] - 20, 300 + r2[2], 1)[0]
            return [r2[0] - 150 + i for i, p in enumerate(row) if p == colour]
        start = r2[0]
        if boundary()[:1] != [start]:
            fail("the splitter is not where the skin puts it (x=%d): %r" % (start, boundary()[:8]))
        grip = centre(r2)
        drag(grip[0], grip[1], grip[0] + SPLIT_DRAG, grip[1])
        if check(until(lambda: boundary()[:1] == [start + SPLIT_DRAG], 5),
                 "a drag of the splitter moves the boundary between the views by %d px" % SPLIT_DRAG):
            split["offset"] = SPLIT_DRAG
        else:
            # The drag's end did not reach the window, which still holds the
            # pointer: a click on the splitter ends it where it began.
            click(*grip)
        places = room_places(win)

        # B_Max restores the background's size; the rounded corners show the
        # desktop. A second click fills the screen again.
        click(*centre(places["B_Max"]))
        if check(until(lambda: (room_window() or (0, 0, 0, 0))[2:] == (bg_w, bg_h), 10),
                 "B_Max restores the window to %dx%d" % (bg_w, bg_h)):
            win = room_window()
            places = room_places(win)

            def corners_cut():
                shot(png)
                cut = []
                for cx, cy, dx, dy in ((win[0], win[1], 1, 1), (win[0] + win[2] - 1, win[1], -1, 1),
                                       (win[0], win[1] + win[3] - 1, 1, -1),
                                       (win[0] + win[2] - 1, win[1] + win[3] - 1, -1, -1)):
                    cut.append(region(png, cx, cy, 1, 1)[0][0] == DESKTOP and
                               region(png, cx + 8 * dx, cy + 8 * dy, 1, 1)[0][0] != DESKTOP)
                return all(cut)
            check(until(corners_cut, 10),
                  "the restored window's four corners are cut away, the window shows just inside them")
            click(*centre(places["B_Max"]))
            check(until(lambda: room_window() == (0, 0, sw, sh), 10), "a second B_Max fills the screen")
            win = room_window() or win
            places = room_places(win)

        # B_BackHall: the room hides, the hall shows; its B_BackRoom brings
        # the room back, and the session goes on.
        click(*centre(places["B_BackHall"]))
        if check(until(lambda: room_window() is None and hall_list(hall_ui) is not None, 10),
                 "B_BackHall hides the room and shows the hall"):
            alive = len(room_records(30104))
            hall, hall_places, _ = hall_list(hall_ui)
            back = on_screen(hall, hall_places["B_BackRoom"])
            check(until(lambda: hall_list_shown(png, hall_ui), 20) and
                  until(lambda: takes_pointer(png, back, (back[0] + back[2] // 2, back[1] + back[3] + 3)), 20),
                  "the hall in front again takes input (its 返回房间 answers the pointer)")
            click(*centre(back))
            check(until(lambda: room_window() is not None and hall_list(hall_ui) is None, 10),
                  "the hall's 返回房间 shows the room again")
            check(until(lambda: len(room_records(30104)) > alive, 25) and not room_records(30103),
                  "the session goes on: a keep-alive 30104 after the return, no 30103")
        wait(room_window, 10, "the room window")
        win = room_window()
        places = room_places(win)

        # An arrival written to the control FIFO adds a line to the public view.
        old, paper = view(places["Web_Pub"])
        push({"push": "arrive", "users": [[10009, "小红"]]})

        def new_line():
            rows, _ = view(places["Web_Pub"])
            return rows != old and ink(rows, paper) > ink(old, paper)
        if check(until(new_line, 15), "an arrival through the control FIFO adds a line to the public view"):
            shutil.copy(png, kept)

        # A task bar entry: no skip-taskbar state, no owner window, a normal
        # window the window manager handles.
        wid = window_named(ROOM_CAPTION)[0]
        props = xprop(wid, "_NET_WM_STATE", "WM_TRANSIENT_FOR", "_NET_WM_WINDOW_TYPE")
        info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
        check("_NET_WM_STATE_SKIP_TASKBAR" not in props and "WM_TRANSIENT_FOR(WINDOW)" not in props and
              ("_NET_WM_WINDOW_TYPE(ATOM)" not in props or "_NET_WM_WINDOW_TYPE_NORMAL" in props) and
              "Override Redirect State: no" in info, "the room window has a task bar entry")

        # Made inactive (the input focus elsewhere), the window asks for
        # attention when a public line is addressed to the own user.
        def urgent():
            out = subprocess.run(["xprop", "-id", wid, "-notype", "-f", "WM_HINTS", "32c", " $0", "WM_HINTS"],
                                 capture_output=True, text=True).stdout.split()
            return len(out) >= 2 and out[1].isdigit() and int(out[1]) & URGENCY_HINT != 0
        check(not urgent(), "no urgency hint before anything happened")
        # The focus goes to another program's window: with the focus on the
        # root window the window under the pointer would still count as
        # focused, as X hands it the keys.
        other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "-title", "other program", "other program"])
        check(until(lambda: window_named("other program") is not None, 10), "another program's window shows")
        subprocess.run(["xdotool", "windowfocus", "--sync", window_named("other program")[0]], check=True)
        # The client has taken in the focus change once a pointer move made
        # after it shows: one of the room's buttons answering the pointer.
        skin_at = places["B_Skin"]
        check(until(lambda: takes_pointer(png, skin_at, (skin_at[0] - 200, skin_at[1] + skin_at[3] // 2)), 20),
              "made inactive, the room window still answers the pointer")
        old, paper = view(places["Web_Private"])
        push({"push": "chat", "from": 10002, "target": USER, "private": 0, "text": CHAT_TO_ME})
        check(until(lambda: view(places["Web_Private"])[0] != old, 10),
              "a public line addressed to the own user shows in the private view")
        check(until(urgent, 10), "made inactive, a line addressed to the own user sets the urgency hint")

        other.kill()
        other.wait()

        # B_Close: 21 leaves, the hall shows.
        click(*centre(places["B_Close"]))
        check(until(lambda: room_window() is None and hall_list(hall_ui) is not None, 10), "B_Close shows the hall")
        until(lambda: len(room_records(30103)) >= 21, 10)
        # The leaves went out before the hall showed. A login from another
        # client, sent now, reaches the room server behind them: once it is
        # in the records, so is every leave.
        logins = len(room_records(30101))
        subprocess.run([sys.executable, os.path.join(source, "tests", "peers", "room_server.py"), "--client",
                        room_server.group(1), "--room", str(ROOM), "--user", str(USER), "--password", "secret"],
                       stdout=subprocess.DEVNULL, timeout=30)
        check(until(lambda: len(room_records(30101)) > logins, 10) and len(room_records(30103)) == 21,
              "B_Close sends the leave 30103 21 times (%d)" % len(room_records(30103)))
    finally:
        status = stop_group(proc)
        # Without the room's photograph (a failure), the last screen probed.
        if not os.path.exists(kept) and os.path.exists(png):
            shutil.copy(png, kept)
        shutil.rmtree(work, ignore_errors=True)
    check(status == 0, "the client ends with status 0 on SIGTERM (%r)" % status)
    return check.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
