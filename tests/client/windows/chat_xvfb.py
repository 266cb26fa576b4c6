#!/usr/bin/env python3
"""Chat between two clients end to end on a virtual X server: the local
platform started with two clients (scripts/local-platform --clients 2),
each logged in with XTest (10001 and 10002) and into room 501 from the
hall's room list. Then, on the photographed screen, in the room server's
records and in the chat views' documents as WebKit holds them:

- in the first window, text with Chinese characters typed into the chat
  editor, an emoticon picked from the picker that the emoticon button
  opens, Enter: the room server receives the chat 33001 from 10001 with the
  text and a picture, and relays it to 10002;
- the second window's public view shows the line (ink on the view), and
  its document holds the text;
- a hostile room broadcast 20113 pushed to the second client (a script, an
  iframe, event attributes, a javascript: link, pictures and a style sheet
  on a loopback listener, a meta refresh, a placeholder in its text) shows
  as text in the private view: its words and the placeholder's braces are
  there as written, the listener sees no request, and every element and
  attribute name the line added to the document is one the chat keeps.

The documents are read through a small web process extension loaded beside
the views' guard (domdump_ext.cpp; DUNSO_WEBGUARD_DIR names a folder with
both, DUNSO_DOM_DUMP where the bodies go). The photographs of both windows
are kept beside the test (chat_xvfb_10001.png, chat_xvfb_10002.png).

  chat_xvfb.py BUILD_DIR SOURCE_DIR DOMDUMP_MODULE GUARD_MODULE

Run on a virtual X server (tests/support/run_xvfb.sh), made for a 1280x800 screen.
Exit 0 on success, 77 when a tool is missing, 1 on failure.
"""
import html.parser
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_util import (MonitorLog, bg_size, centre, click, dom_documents, dominant, fail, hall_places, ink, type_text,  # noqa: E402
                       mapped_of_size, missing_tool, push_record, read_ui, region, room_skin, shot, skin_file,
                       start_platform, stop_group, takes_pointer, type_login, ui_layout, until, wait,
                       wait_takes_pointer, web_guards, windows_named)

ROOM = 501
USERS = (10001, 10002)
HALL_CAPTION = "聊天大厅"
LOGIN_W, LOGIN_H = 360, 272
DESKTOP = (0, 0, 0)
YELLOW = (240, 192, 64)
LINK_MARGIN, LINK_H = 8, 40
TYPED = "你好世界"           # typed into the first window's editor
LISTENER = ("127.0.0.1", 0)  # the loopback listener the hostile line points at
MARK = "敌意广播"             # the hostile line's own words

# What a chat line may hold once cleaned: element names and attribute names.
KEPT_TAGS = {"span", "font", "b", "strong", "i", "em", "u", "s", "br", "p", "div", "center", "hr", "img", "a"}
KEPT_ATTRS = {"style", "color", "face", "size", "align", "src", "href"}


def hostile(port):
    url = "http://127.0.0.1:%d" % port
    return ('<b>' + MARK + '</b>{sNickNameIDA}[RoomLink]'
            '<script>fetch("' + url + '/script")</script>'
            '<img src="' + url + '/img.png" onerror="fetch(\'' + url + '/onerror\')">'
            '<iframe src="' + url + '/frame"></iframe>'
            '<link rel="stylesheet" href="' + url + '/sheet.css">'
            '<meta http-equiv="refresh" content="0;url=' + url + '/refresh">'
            '<div style="background:url(' + url + '/bg.png)" onmouseover="x()">悬停</div>'
            '<a href="javascript:fetch(\'' + url + '/js\')">链接</a>'
            '<object data="' + url + '/obj"></object><svg><image href="' + url + '/svg.png"/></svg>'
            '<p onclick="y()">段落<u>下划线')   # left open


class Names(html.parser.HTMLParser):
    """Element and attribute names of an HTML text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.attrs = set(), set()

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        self.attrs.update(name for name, _ in attrs)


def names(text):
    p = Names()
    p.feed(text)
    p.close()
    return p.tags, p.attrs


class Listener:
    """A TCP listener on loopback that counts the connections it is offered."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(LISTENER)
        self.sock.listen(8)
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.seen = []
        self.stopping = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stopping:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                continue
            conn.settimeout(2)
            try:
                self.seen.append(conn.recv(200).decode("latin-1", "replace").split("\r\n")[0])
            except OSError:
                self.seen.append("(a connection)")
            conn.close()

    def close(self):
        self.stopping = True
        self.thread.join(timeout=5)
        self.sock.close()


def raise_focus(wid):
    subprocess.run(["xdotool", "windowraise", wid], check=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=False)


def main(argv):
    tool = missing_tool("xwininfo", "xprop")
    if tool:
        print("%s missing: skipped" % tool)
        return 77
    build, source, dumper, guard = argv[1:5]
    app = os.path.join(build, "app")
    out_dir = os.path.join(build, "tests", "client", "windows")
    os.makedirs(out_dir, exist_ok=True)
    for user in USERS:
        kept = os.path.join(out_dir, "chat_xvfb_%d.png" % user)
        if os.path.exists(kept):
            os.remove(kept)
    work = tempfile.mkdtemp(prefix="dunso_chat_")
    png = os.path.join(work, "screen.png")
    run_dir, logs = os.path.join(work, "run"), os.path.join(work, "logs")
    room_log = os.path.join(logs, "room.log")
    control = os.path.join(run_dir, "platform", "room.ctl")
    dumps = web_guards(work, dumper, guard)

    sw, sh = 1280, 800
    out = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        k, _, v = line.strip().partition(": ")
        if k == "Width":
            sw = int(v)
        elif k == "Height":
            sh = int(v)
    room_ui = read_ui(skin_file(app, room_skin(sw)))
    hall_ui = read_ui(skin_file(app, "HallForm.ui"))
    login_ui = read_ui(skin_file(app, "LoginForm.ui"))
    picker_ui = read_ui(skin_file(app, "EmotionForm2.UI"))
    picker_w, picker_h = bg_size(picker_ui)

    def records(cmd, kind="RECV "):
        if not os.path.exists(room_log):
            return []
        marker = '"cmd": %d,' % cmd
        return [json.loads(line[len(kind):]) for line in open(room_log, encoding="utf-8", errors="replace")
                if line.startswith(kind) and marker in line]

    def push(obj):
        push_record(control, obj)

    def documents():
        """The chat views' bodies as the web processes last wrote them."""
        return dom_documents(dumps)

    def room_window(user):
        found = windows_named("测试房间(%d)" % user)
        return found[0] if found else None

    failures, passed = [], []

    def check(ok, what):
        (passed if ok else failures).append(what)
        print(("ok: " if ok else "FAILED: ") + what, flush=True)
        return ok

    listener = Listener()
    monitor = MonitorLog()
    proc = start_platform(source, build, run_dir, logs, "--clients", "2", group=True)
    status = None
    try:
        banner = ""
        for _ in range(12):   # the platform's banner, up to the second account
            banner += proc.stdout.readline()
            if "10002 / secret" in banner:
                break
        if "10001 / secret" not in banner or "10002 / secret" not in banner:
            fail("the two accounts are not printed: %r" % banner)

        # Both login windows, one over the other at the screen's centre.
        wait(lambda: len(mapped_of_size(LOGIN_W, LOGIN_H)) == 2, 90, "two login windows")
        left, top = (sw - LOGIN_W) // 2, (sh - LOGIN_H) // 2
        b_login = ui_layout(login_ui, LOGIN_W, LOGIN_H)["B_Login"]
        b_login = (left + b_login[0], top + b_login[1], b_login[2], b_login[3])
        for user in USERS:
            logins = mapped_of_size(LOGIN_W, LOGIN_H)
            if not logins:
                fail("no login window left for %d" % user)
            # The first client's private-microphone window (it watches the
            # local platform's private broadcaster) opens over the second
            # login: hidden once it is there.
            # On a busy machine it can come later than that: each try hides
            # it again and brings the login back to the top.
            if user != USERS[0]:
                until(lambda: windows_named("VideoPMic"), 20)

            def login_takes_pointer(wid=logins[0][0]):
                for pmic, _ in windows_named("VideoPMic"):
                    subprocess.run(["xdotool", "windowunmap", str(pmic)], check=False)
                raise_focus(wid)
                return takes_pointer(png, b_login, (b_login[0] - 20, b_login[1] - 20))
            wait(login_takes_pointer, 40, "the login button of %d's window to take the pointer" % user)
            raise_focus(logins[0][0])
            type_login(str(user), "secret")

            def hall():
                found = windows_named(HALL_CAPTION)
                if not found:
                    return None
                return found[0], hall_places(hall_ui, found[0][1])

            def hall_up():
                h = hall()
                if not h:
                    return False
                rl = h[1]["Web_RoomList"]
                x, y = h[0][1][0] + rl[0] + rl[2] - 20, h[0][1][1] + rl[1] + rl[3] - 20
                shot(png)
                return all(abs(a - b) <= 12 for a, b in zip(region(png, x, y, 1, 1)[0][0], YELLOW))
            wait(hall_up, 60, "%d's hall with its room list" % user)
            (hid, hgeo), places = hall()
            raise_focus(hid)
            bc = places["B_Close"]
            b_close = (hgeo[0] + bc[0], hgeo[1] + bc[1], bc[2], bc[3])
            wait_takes_pointer(png, b_close, (b_close[0] - 150, b_close[1] + b_close[3] // 2), 30,
                               "%d's hall to take input" % user)
            rl = places["Web_RoomList"]
            entered = len(records(30101))
            for _ in range(3):   # the link again when the hall did not ask for the room
                click(hgeo[0] + rl[0] + LINK_MARGIN + 60, hgeo[1] + rl[1] + LINK_MARGIN + LINK_H // 2)
                if until(lambda: len(records(30101)) > entered, 15):
                    break
            wait(lambda: room_window(user) is not None, 40, "the room window of %d" % user)
            wait(lambda: any(r["fields"].get("user") == user for r in records(31022)), 30,
                 "%d's start-up exchange" % user)
        check(True, "both clients in room 501 (10001 and 10002)")

        def places_of(user):
            wid, geo = room_window(user)
            return wid, {k: (geo[0] + r[0], geo[1] + r[1], r[2], r[3])
                         for k, r in ui_layout(room_ui, geo[2], geo[3]).items()}

        def view(rect):
            shot(png)
            rows = region(png, rect[0] + 3, rect[1] + 3, rect[2] - 6, rect[3] - 6)
            return rows, dominant(rows[len(rows) // 2:])

        # Both clients' private-microphone windows hidden, off the views.
        until(lambda: len(windows_named("VideoPMic")) >= len(USERS), 20)
        for wid, _ in windows_named("VideoPMic"):
            subprocess.run(["xdotool", "windowunmap", str(wid)], check=False)

        # The second window's public view before the chat, once the raised
        # window has settled (two photographs alike).
        wid_b, places_b = places_of(USERS[1])
        raise_focus(wid_b)
        seen = [view(places_b["Web_Pub"])[0]]

        def settled():
            rows = view(places_b["Web_Pub"])[0]
            same = rows == seen[0]
            seen[0] = rows
            return same
        until(settled, 10)
        before_b, paper_b = view(places_b["Web_Pub"])

        # The first window: Chinese typed into the editor, an emoticon, Enter.
        wid_a, places_a = places_of(USERS[0])
        raise_focus(wid_a)
        editor = places_a["E_Chat_Content"]
        click(*centre(editor))
        empty, paper_e = view(editor)
        # Characters outside the keymap go on keys mapped to them for good.
        type_text(TYPED, 60)
        check(until(lambda: ink(view(editor)[0], paper_e) > ink(empty, paper_e) + 20, 10),
              "the typed Chinese text shows in the editor")
        typed_ink = ink(view(editor)[0], paper_e)
        click(*centre(places_a["B_Chat_Emotion"]))
        picked = until(lambda: mapped_of_size(picker_w, picker_h), 15)
        if check(picked, "the emoticon button opens the picker (%dx%d)" % (picker_w, picker_h)):
            _, pgeo = mapped_of_size(picker_w, picker_h)[0]
            cells = ui_layout(picker_ui, picker_w, picker_h)["VT0"]
            click(pgeo[0] + cells[0] + 14, pgeo[1] + cells[1] + 14)
            check(until(lambda: not mapped_of_size(picker_w, picker_h), 10), "a pick hides the picker")
            check(until(lambda: ink(view(editor)[0], paper_e) > typed_ink + 20, 10),
                  "the picked emoticon shows in the editor")
        raise_focus(wid_a)
        sent = len(records(33001))
        subprocess.run(["xdotool", "key", "Return"], check=True)
        if not until(lambda: len(records(33001)) > sent, 20):
            shot(png)
            fail("no chat 33001 from 10001 after Enter")
        chat = records(33001)[-1]
        text = chat["fields"].get("text", "")
        check(chat["errors"] == [] and TYPED in text and 'Class="PIC"' in text,
              "the room server gets 33001 with the typed text and a picture: %r" % text[:300])
        relays = records(33001, "RELAY ")
        check(bool(relays) and relays[-1]["to"] == [USERS[1]], "the room server relays it to 10002: %r" % relays[-1:])
        shot(png)
        shutil.copy(png, os.path.join(out_dir, "chat_xvfb_%d.png" % USERS[0]))

        raise_focus(wid_b)

        def new_line():
            # Raised again each time: on a busy machine the first raise can
            # land before the other window's last repaint.
            raise_focus(wid_b)
            rows, _ = view(places_b["Web_Pub"])
            return ink(rows, paper_b) > ink(before_b, paper_b) + 30
        check(until(new_line, 20), "the second window's public view shows the line")
        check(until(lambda: sum(TYPED in d for d in documents()) >= 2, 20),
              "the line is in the documents of both clients (the sender's own line and the other's)")

        # The hostile broadcast to the second client.
        baseline_tags, baseline_attrs = set(), set()
        for d in documents():
            t, a = names(d)
            baseline_tags |= t
            baseline_attrs |= a
        before_priv, paper_priv = view(places_b["Web_Private"])
        push({"push": "broadcast", "from": USERS[0], "to": USERS[1], "text": hostile(listener.port)})
        wait(lambda: any(MARK in d for d in documents()), 20, "the hostile broadcast in a document")
        # A plain line behind it: once that is in, the hostile one had all
        # the time a request would have needed to leave.
        push({"push": "broadcast", "from": USERS[0], "to": USERS[1], "text": "<i>之后的一行</i>"})
        wait(lambda: any("之后的一行" in d for d in documents()), 20, "the plain broadcast after it")
        doc = next(d for d in documents() if MARK in d)
        tags, attrs = names(doc)
        added_tags, added_attrs = tags - baseline_tags, attrs - baseline_attrs
        check(added_tags <= KEPT_TAGS and added_attrs <= KEPT_ATTRS,
              "the hostile line adds only kept names (elements %s, attributes %s)" %
              (sorted(added_tags), sorted(added_attrs)))
        check(not ({"script", "iframe", "object", "svg", "meta", "link"} & tags) and
              not any(a.startswith("on") for a in attrs) and "javascript:" not in doc.lower() and
              "127.0.0.1:%d" % listener.port not in doc,
              "no script, frame, object, event attribute, javascript: link or listener address in the document")
        check("{sNickNameIDA}" in doc and "悬停" in doc and "段落" in doc,
              "the hostile line's words and placeholder show as text")
        check(until(lambda: ink(view(places_b["Web_Private"])[0], paper_priv) > ink(before_priv, paper_priv), 10),
              "the private view shows the broadcast")
        check(listener.seen == [], "the loopback listener sees no request: %r" % listener.seen)
        shot(png)
        shutil.copy(png, os.path.join(out_dir, "chat_xvfb_%d.png" % USERS[1]))
    finally:
        status = stop_group(proc)
        listener.close()
        # The web views' own lines (a page not loaded, a web process ended),
        # to tell why a view stayed empty.
        monitor.drain()
        for ln in monitor.lines:
            if "web view:" in ln:
                print("client: " + ln.rstrip(), flush=True)
        monitor.close()
        # Without the second window's photograph (a failure), the last screen probed.
        last = os.path.join(out_dir, "chat_xvfb_%d.png" % USERS[1])
        if not os.path.exists(last) and os.path.exists(png):
            shutil.copy(png, last)
        shutil.rmtree(work, ignore_errors=True)
    check(status == 0, "both clients end with status 0 on SIGTERM (%r)" % status)
    if failures:
        fail("%d of %d checks failed:\n  %s" % (len(failures), len(failures) + len(passed), "\n  ".join(failures)))
    print("ok: %d checks" % len(passed))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
