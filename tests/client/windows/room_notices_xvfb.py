#!/usr/bin/env python3
"""The timed broadcasts end to end on a virtual X server: the client started
the way scripts/run starts it (scripts/local-platform), logged in with
XTest and into room 501 from the hall's room list. Then:

- the stored broadcasts are sent by hand through the room server's control
  FIFO ({"push": "timers"}, 35007): the list window opens with the stored
  row; it is photographed (/tmp/shots/n4-timerlist.png and
  room_notices_xvfb.png beside the test) and probed at the places of its
  scene file: its background, the list with its row, the OK button;
- B_Add opens the item editor; a text with a script is typed into its
  memo, an emoticon is picked from the picker its emoticon button opens,
  and OK adds the row;
- the list's OK sends 35008: the room server finds every field as the wire
  table has it (count 2, the typed text and the emoticon's line), stores
  it and plays the texts back (35010); the view's document holds the typed
  words and the emoticon's picture but no script.

The documents are read through the web process extension beside the views'
guard, as the chat test does (DUNSO_WEBGUARD_DIR, DUNSO_DOM_DUMP).

Last, the chat bar's announcement button opens the announcement editor
(photographed, /tmp/shots/n4-roommessage.png); typed text, Enter (no line
break) and Ctrl+Enter send the room broadcast 20113 with the text. Then
the advanced room settings' timed broadcasts link opens the layout list,
which asks for the stored list (35006) and shows its rows (photographed,
/tmp/shots/n4-layoutlist.png); its B_Cancel closes it.

  room_notices_xvfb.py BUILD_DIR SOURCE_DIR DOMDUMP_MODULE GUARD_MODULE

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import html.parser
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (DESKTOP, ROOM_CAPTION, Checks, bg_size, centre, click, colours, dom_documents, type_text,  # noqa: E402
                       enter_room_window, fail, fresh, platform_run, push_record, read_banner, read_ui, records, region,
                       room_skin, run_files, screen_size, shot, skin_file, skipped, ui_layout, until, web_guards,
                       wait, wait_takes_pointer, window_geometry, window_named)

USER = 10001
LIST_CAPTION = "房间定时广播"
EDITOR_CAPTION = "编辑定时广播"
TYPED = "<b>整点报时</b><script>document.title='x'</script>"
WORDS = "整点报时"
ANNOUNCE_CAPTION = "临时公告"
ANNOUNCED = "Hello room 501"
ADV_CAPTION = "房间管理"
ADV_DOWNS = 2                           # "房间管理" is the managers' menu's second item
LAYOUT_SIZE = (420, 300)                # skin\xml\RoomTimerMessageForm.xml
SHOTS = "/tmp/shots"


class Names(html.parser.HTMLParser):
    """Element names of an HTML text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = set()

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)


def tags(text):
    p = Names()
    p.feed(text)
    p.close()
    return p.tags


def places(ui, caption):
    wid, rect = window_named(caption)
    return wid, {k: (rect[0] + r[0], rect[1] + r[1], r[2], r[3]) for k, r in ui_layout(ui, rect[2], rect[3]).items()}


def settled(caption):
    """Whether the window named caption has the input and stays at its place
    for a moment (typing goes to the window with the input, and a click to
    where the window was)."""
    first = window_named(caption)
    if first is None:
        return False
    focus = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
    if not focus.isdigit() or int(focus) != int(first[0], 16):
        return False
    time.sleep(0.3)
    return window_named(caption) == first


def main(argv):
    if skipped("xwininfo", "xprop", "xdotool"):
        return 77
    build, source, dumper, guard = argv[1:5]
    app, out_dir, work, png, run_dir, logs, hall_log, room_log = run_files(build, "room_notices")
    kept = fresh(os.path.join(out_dir, "room_notices_xvfb.png"))
    os.makedirs(SHOTS, exist_ok=True)
    control = os.path.join(run_dir, "platform", "room.ctl")
    dumps = web_guards(work, dumper, guard)

    def documents():
        return dom_documents(dumps)

    screen_size()
    list_ui = read_ui(skin_file(app, "RoomTimerMessageForm.UI"))
    announce_ui = read_ui(skin_file(app, "RoomMessageForm.ui"))
    adv_ui = read_ui(skin_file(app, "RoomSetAdvForm.UI"))
    room_ui = read_ui(skin_file(app, room_skin(screen_size()[0])))
    editor_ui = read_ui(skin_file(app, "RoomMessageForm2.UI"))
    picker_ui = read_ui(skin_file(app, "EmotionForm2.UI"))
    picker_w, picker_h = bg_size(picker_ui)
    check = Checks()

    with platform_run(source, build, run_dir, logs, work) as proc:
        read_banner(proc, 6)
        enter_room_window(app, png, hall_log, room_log)

        # The stored broadcasts, sent by hand: the list opens with them.
        push_record(control, {"push": "timers", "send": False,
                              "items": [{"title": "整点", "text": "<i>已有的一条</i>", "interval": 30}]})
        push_record(control, {"push": "timers"})
        if not check(until(lambda: window_named(LIST_CAPTION) is not None, 20), "a pushed 35007 opens the list"):
            fail("no timed broadcasts list")
        time.sleep(1)
        wid, lp = places(list_ui, LIST_CAPTION)
        shot(png)
        shutil.copy(png, kept)
        geo = window_geometry(wid)
        if geo:
            subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (geo[2], geo[3], geo[0], geo[1]), "+repage",
                            os.path.join(SHOTS, "n4-timerlist.png")], check=False)
        bg = lp["bg"]
        check(region(png, bg[0] + 5, bg[1] + bg[3] // 2, 1, 1)[0][0] != DESKTOP, "the list shows its background")
        check(colours(region(png, *lp["LV"])) > 3, "the list shows its columns and the stored row")
        check(colours(region(png, *lp["B_OK"])) > 3, "B_OK shows its caption")

        # A new broadcast: typed text, an emoticon, OK.
        click(*centre(lp["B_Add"]))
        if not check(until(lambda: window_named(EDITOR_CAPTION) is not None, 20), "B_Add opens the item editor"):
            fail("no item editor")
        _, ep = places(editor_ui, EDITOR_CAPTION)
        # Typing goes to the window that has the input: wait until the
        # editor takes it before the first key.
        wait_takes_pointer(png, ep["B_OK"], centre(ep["E_Message"]), 20, "the item editor to take input")
        click(*centre(ep["E_Message"]))
        subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
        subprocess.run(["xdotool", "key", "BackSpace"], check=True)
        type_text(TYPED, 40)
        click(*centre(ep["B_Emotion"]))
        picked = None
        for _ in range(100):
            out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
            for line in out.splitlines():
                parts = line.split()
                if parts and parts[0].startswith("0x") and ("%dx%d+" % (picker_w, picker_h)) in line:
                    g = window_geometry(parts[0])
                    if g and g[2:] == (picker_w, picker_h):
                        picked = g
            if picked:
                break
            time.sleep(0.2)
        if check(picked is not None, "the emoticon button opens the picker"):
            cells = ui_layout(picker_ui, picker_w, picker_h)["VT0"]
            click(picked[0] + cells[0] + 14, picked[1] + cells[1] + 14)
            time.sleep(0.5)
        _, ep = places(editor_ui, EDITOR_CAPTION)
        click(*centre(ep["B_OK"]))
        check(until(lambda: window_named(EDITOR_CAPTION) is None, 10), "OK closes the item editor")
        shot(png)
        check(colours(region(png, *lp["LV"])) > 3, "the list shows its rows")

        # OK: the room server gets the whole list, stores it and plays it.
        sent = len(records(room_log, 35008))
        click(*centre(lp["B_OK"]))
        if not check(until(lambda: len(records(room_log, 35008)) > sent, 20), "OK sends the list (35008)"):
            fail("no 35008")
        rec = records(room_log, 35008)[-1]
        fields = rec["fields"]
        check(rec["errors"] == [] and rec["size"] == 1484, "the room server finds every field of 35008: %r" %
              rec["errors"])
        check(fields.get("count") == 2 and fields.get("title0") == "整点", "two broadcasts, the stored one first")
        text1 = fields.get("text1", "")
        check(WORDS in text1 and "<img src=\"{APPDIR}/Emotion/" in text1,
              "the new one holds the typed text and the emoticon's line: %r" % text1)
        check(until(lambda: window_named(LIST_CAPTION) is None, 10), "OK closes the list")
        check(until(lambda: any(WORDS in d for d in documents()), 20),
              "the played broadcast (35010) is in the view's document")
        doc = next((d for d in documents() if WORDS in d), "")
        check("script" not in tags(doc) and "document.title" not in doc.split(WORDS, 1)[-1][:400],
              "the played broadcast keeps no script")
        check("Emotion/" in doc.split(WORDS, 1)[-1][:600], "the played broadcast shows the emoticon's picture")
        shot(png)
        shutil.copy(png, os.path.join(SHOTS, "n4-timerplayed.png"))

        # The announcement editor from the chat bar: typed text, Enter adds
        # no break, Ctrl+Enter sends the room broadcast.
        _, room_rect = window_named(ROOM_CAPTION)
        rp = {k: (room_rect[0] + r[0], room_rect[1] + r[1], r[2], r[3])
              for k, r in ui_layout(room_ui, room_rect[2], room_rect[3]).items()}
        click(*centre(rp["B_Chat_RoomMessage"]))
        if check(until(lambda: window_named(ANNOUNCE_CAPTION) is not None, 20),
                 "the chat bar's announcement button opens the editor"):
            wid_m, mp = places(announce_ui, ANNOUNCE_CAPTION)
            # Its buttons have no look of their own under the pointer: it is
            # ready once it has the input and stays where it was placed.
            wait(lambda: settled(ANNOUNCE_CAPTION), 20, "the announcement editor to take input")
            wid_m, mp = places(announce_ui, ANNOUNCE_CAPTION)
            click(*centre(mp["E_Message"]))
            subprocess.run(["xdotool", "type", "--delay", "40", ANNOUNCED], check=True)
            subprocess.run(["xdotool", "key", "Return"], check=True)
            time.sleep(0.5)
            shot(png)
            g = window_geometry(wid_m)
            if g:
                subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (g[2], g[3], g[0], g[1]), "+repage",
                                os.path.join(SHOTS, "n4-roommessage.png")], check=False)
            check(colours(region(png, *mp["E_Message"])) > 3, "the editor shows the typed text")
            before = len(records(room_log, 20113))
            subprocess.run(["xdotool", "key", "ctrl+Return"], check=True)
            check(until(lambda: len(records(room_log, 20113)) > before, 20), "Ctrl+Enter sends the broadcast (20113)")
            got = records(room_log, 20113)
            if len(got) > before:
                text = got[-1]["fields"].get("text", "")
                check(got[-1]["errors"] == [] and ANNOUNCED in text and "<br" not in text.lower(),
                      "the broadcast holds the typed text without a line break: %r" % text[:200])
            check(until(lambda: window_named(ANNOUNCE_CAPTION) is None, 10), "sending closes the editor")

        # The layout generation: the advanced settings' timed broadcasts
        # link opens the layout list, which asks for the stored list first.
        b_mng = rp["B_Mng"]
        click(*centre(b_mng))
        time.sleep(0.5)
        for _ in range(ADV_DOWNS):
            subprocess.run(["xdotool", "key", "Down"], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        if check(until(lambda: window_named(ADV_CAPTION) is not None, 20), "the managers' menu opens the advanced settings"):
            _, ap = places(adv_ui, ADV_CAPTION)
            asked = len(records(room_log, 35006))
            click(*centre(ap["L_RoomMessage"]))
            check(until(lambda: len(records(room_log, 35006)) > asked, 20), "the layout list asks for the stored list (35006)")
            if check(until(lambda: window_named(LIST_CAPTION) is not None, 20), "the link opens the layout list"):
                time.sleep(1)
                wid_l, lrect = window_named(LIST_CAPTION)
                shot(png)
                subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (lrect[2], lrect[3], lrect[0], lrect[1]),
                                "+repage", os.path.join(SHOTS, "n4-layoutlist.png")], check=False)
                check((lrect[2], lrect[3]) == LAYOUT_SIZE, "the layout list takes its layout's size: %r" % (lrect[2:],))
                lv = (lrect[0] + 12, lrect[1] + 42, LAYOUT_SIZE[0] - 114, LAYOUT_SIZE[1] - 108)
                check(colours(region(png, *lv)) > 3, "the layout list shows the stored rows")
                click(lrect[0] + LAYOUT_SIZE[0] - 48, lrect[1] + LAYOUT_SIZE[1] - 27)
                check(until(lambda: window_named(LIST_CAPTION) is None, 10), "its B_Cancel closes it")
    return check.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
