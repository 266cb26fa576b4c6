#!/usr/bin/env python3
"""The loudspeaker end to end on a virtual X server: the client started the
way scripts/run starts it (scripts/local-platform), logged in with XTest and
room 501 entered from the hall's room list. The chat bar's B_Chat_Horn opens
the horn editor; XTest types a text into E_Message, picks an emoticon from
the picker B_Emotion opens, a red from the colour dialog of B_Color, adds a
room link with B_RoomLink, picks C_B (the big loudspeaker) and clicks
B_Send. The room server reads the request 20107
field by field, answers 20108 and sends the line to every client; the bar
web_Horn then shows it with the big loudspeaker's picture (probed for its
colours). A click on the line's "[进入房间]" link enters its room again
through the hall (the hall server records the room entry 10111); a line
pushed as sent from room 502 and a click on its link enter room 502.

The editor and the bar are photographed (horn_editor_xvfb.png and
horn_line_xvfb.png beside the test; with SHOTS_DIR set, also copied there
as n5-horn-editor.png and n5-horn-line.png).

  horn_xvfb.py BUILD_DIR SOURCE_DIR

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (Checks, bg_size, centre, click, colours, enter_room_window, fail, fresh, keep_shot,  # noqa: E402
                       mapped_of_size, on_screen, platform_run, push_record, read_banner, read_ui, records, region,
                       run_files, screen_size, shot, skin_file, skipped, ui_layout, until, wait, wait_takes_pointer,
                       window_named, windows_named)

USER = 10001
EDITOR_CAPTION = "小喇叭"
TYPED = "hello horn "
OTHER_ROOM = 502
# The big loudspeaker's picture (icon/x_b.svg): its fill.
BIG_HORN = (0xF2, 0x8C, 0x5C)
# GTK's colour chooser (the default theme): a red of its palette and the
# Select button, from the dialog's top-left and bottom-right corners.
PALETTE_RED = (249, 96)
SELECT_FROM_CORNER = (50, 25)
# Links in the bar (config/view_xlb.css).
LINK = (0x00, 0x55, 0xCC)
# The width at the view's right edge where its own buttons show.
VIEW_BUTTONS = 75


def near(p, q, tol=40):
    return all(abs(a - b) <= tol for a, b in zip(p, q))


def click_last_link(png, rect):
    """Clicks the last link of the view's lines (the one furthest right on
    the lowest line that has one); false when the view shows none. The
    view's own lock and clear buttons, which show near its right edge while
    the pointer is over it, are left out."""
    shot(png)
    rows = region(png, rect[0], rect[1], rect[2] - VIEW_BUTTONS, rect[3])
    blue = [(y, x) for y, row in enumerate(rows) for x, p in enumerate(row) if near(p, LINK, 50) and p[2] > 150]
    if not blue:
        return False
    low = max(y for y, _ in blue)
    y, x = max((y, x) for y, x in blue if y > low - 12)
    click(rect[0] + x - 4, rect[1] + y)
    return True


def keep(png, path, shots_name):
    shutil.copy(png, path)
    keep_shot(png, shots_name, os.environ.get("SHOTS_DIR"))


def main(argv):
    if skipped("xwininfo", "xprop"):
        return 77
    build, source = argv[1], argv[2]
    app, out_dir, work, png, run_dir, logs, hall_log, room_log = run_files(build, "horn")
    kept_editor = fresh(os.path.join(out_dir, "horn_editor_xvfb.png"))
    kept_line = fresh(os.path.join(out_dir, "horn_line_xvfb.png"))

    sw, sh = screen_size()
    horn_ui = read_ui(skin_file(app, "HornForm.ui"))
    horn_w, horn_h = bg_size(horn_ui)
    picker_ui = read_ui(skin_file(app, "EmotionForm2.UI"))
    picker_w, picker_h = bg_size(picker_ui)

    check = Checks()
    with platform_run(source, build, run_dir, logs, work) as proc:
        read_banner(proc, 6)
        win, places = enter_room_window(app, png, hall_log, room_log)

        # The horn button opens the editor: borderless, centred, the size of its bg.
        b_horn = places["B_Chat_Horn"]
        wait_takes_pointer(png, b_horn, (b_horn[0] - 40, b_horn[1] + b_horn[3] // 2), 20,
                           "the chat bar's horn button to take the pointer")
        click(*centre(b_horn))
        if not check(until(lambda: window_named(EDITOR_CAPTION) is not None, 20),
                     "B_Chat_Horn opens the horn editor"):
            fail("no horn editor")
        wid, ed = window_named(EDITOR_CAPTION)
        check(ed[2:] == (horn_w, horn_h), "the editor takes its size from bg (%r)" % (ed,))
        check(abs(ed[0] - (sw - horn_w) // 2) <= 2 and abs(ed[1] - (sh - horn_h) // 2) <= 2,
              "the editor opens in the middle of the screen (%r)" % (ed,))
        ed_places = {k: on_screen(ed, r) for k, r in ui_layout(horn_ui, ed[2], ed[3]).items()}

        # Text, an emoticon from the picker, the room link, the big loudspeaker.
        message = ed_places["E_Message"]
        click(*centre(message))
        subprocess.run(["xdotool", "type", "--delay", "40", TYPED], check=True)
        click(*centre(ed_places["B_Emotion"]))
        picked = until(lambda: mapped_of_size(picker_w, picker_h), 15)
        if check(picked, "B_Emotion opens the picker"):
            _, pgeo = mapped_of_size(picker_w, picker_h)[0]
            b_emotion = ed_places["B_Emotion"]
            check(abs(pgeo[1] - (b_emotion[1] + b_emotion[3] + 10)) <= 2,
                  "the picker opens 10 px below the button (%r, button %r)" % (pgeo, b_emotion))
            cells = ui_layout(picker_ui, picker_w, picker_h)["VT0"]
            click(pgeo[0] + cells[0] + 14, pgeo[1] + cells[1] + 14)
            check(until(lambda: not mapped_of_size(picker_w, picker_h), 10), "a pick hides the picker")
        # The colour dialog: a red of GTK's palette, then Select.
        before = {w for w, _ in windows_named("")}
        click(*centre(ed_places["B_Color"]))

        def colour_dialog():
            return [(w, g) for w, g in windows_named("") if w not in before and g[2] < sw and g[3] < sh]
        if check(until(colour_dialog, 15), "B_Color opens the colour dialog"):
            dg = colour_dialog()[0][1]
            time.sleep(0.5)
            click(dg[0] + PALETTE_RED[0], dg[1] + PALETTE_RED[1])
            click(dg[0] + dg[2] - SELECT_FROM_CORNER[0], dg[1] + dg[3] - SELECT_FROM_CORNER[1])
            check(until(lambda: not colour_dialog(), 10), "Select closes the colour dialog")
        click(*centre(ed_places["B_RoomLink"]))
        click(*centre(ed_places["C_B"]))
        time.sleep(0.5)
        shot(png)
        keep(png, kept_editor, "n5-horn-editor.png")
        check(colours(region(png, *message)) > 3, "the editor shows the typed text")

        click(*centre(ed_places["B_Send"]))
        check(until(lambda: records(room_log, 20107), 20), "B_Send sends the loudspeaker line (20107)")
        got = records(room_log, 20107)
        if got:
            rec = got[-1]
            fields = rec["fields"]
            check(rec["errors"] == [], "the server reads every field: %r" % rec["errors"])
            check(fields.get("kind") == 1, "C_B sends the big loudspeaker (%r)" % fields.get("kind"))
            html = fields.get("html", "")
            check(TYPED.strip() in html and "RoomID:501" in html and "Emotion" in html,
                  "the HTML holds the text, the emoticon and the room link (%r)" % html)
            check(len(html.encode("utf-8")) <= 250, "the HTML fits 250 bytes")
            check("color:#000000" not in html.split(">")[0],
                  "the colour chosen in the dialog is the text's colour (%r)" % html.split(">")[0])
        check(until(lambda: window_named(EDITOR_CAPTION) is None, 10), "sending hides the editor")

        # The line in the bar, with the big loudspeaker's picture.
        horn = places["web_Horn"]

        def shown():
            shot(png)
            rows = region(png, *horn)
            return any(near(p, BIG_HORN, 24) for row in rows for p in row)
        if check(until(shown, 20), "web_Horn shows the line with the big loudspeaker's picture"):
            keep(png, kept_line, "n5-horn-line.png")
        entries = len(records(hall_log, 10111))
        check(click_last_link(png, horn), "the line shows its links")
        check(until(lambda: len(records(hall_log, 10111)) > entries, 20),
              "a click on [进入房间] reaches EnterRoom: the hall records 10111")
        wait(lambda: len(records(room_log, 31022)) >= 2, 30, "room 501 entered again")

        # A line sent from the other room: its link enters that room.
        push_record(os.path.join(run_dir, "platform", "room.ctl"),
                    {"push": "horn", "from": 10002, "name": "房主小李", "kind": 1, "room": OTHER_ROOM,
                     "html": "来二号房间 <a href=\"RoomID:%d\">[进入房间]</a>" % OTHER_ROOM})
        if check(until(shown, 20), "a line pushed from room %d shows in web_Horn" % OTHER_ROOM):
            check(click_last_link(png, horn), "the pushed line shows its link")
            check(until(lambda: any(r["fields"].get("room") == OTHER_ROOM for r in records(hall_log, 10111)), 20),
                  "its link enters room %d (the hall records 10111 for it)" % OTHER_ROOM)
    return check.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
