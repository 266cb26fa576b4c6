"""Helpers of the client's tests on a virtual X server: a failure message
and exit, checks that go on after a fault, screen photographs (read in
this process, tests/support/xgrab.py) and their pixels, waiting for a
condition, the client's log lines from the monitor port, the peers'
records in their logs, the local platform's run (its places, start,
banner and end), the objects of a .UI
skin file laid out at a window size, top-level windows found by their
title (xwininfo, xprop), and the way from the login window into room 501
and its room window."""
import ast
import contextlib
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import xgrab  # noqa: E402
from xkeys import type_text  # noqa: E402,F401  (for the tests)


class Checks:
    """Checks that go on after a fault: each printed as it is made, the
    faults reported together at the end."""

    def __init__(self):
        self.failures, self.passed = [], []

    def __call__(self, ok, what):
        (self.passed if ok else self.failures).append(what)
        print(("ok: " if ok else "FAILED: ") + what, flush=True)
        return ok

    def report(self):
        """Fails with the faults, if any; otherwise prints the count and
        gives the exit status 0."""
        if self.failures:
            fail("%d of %d checks failed:\n  %s" % (len(self.failures), len(self.failures) + len(self.passed),
                                                    "\n  ".join(self.failures)))
        print("ok: %d checks" % len(self.passed))
        return 0


def fail(why):
    sys.stderr.write("FAIL: %s\n" % why)
    sys.exit(1)


# The last photograph taken, by its path: (path, (mtime_ns, size), width,
# height, RGB bytes). Looks into that file read these pixels as long as
# the file is the one written.
_last = None


def _stamp(path):
    st = os.stat(path)
    return st.st_mtime_ns, st.st_size


def _pixels_of(png):
    """The kept pixels of the photograph at png, when it is the last one
    taken and unchanged since."""
    if _last and _last[0] == png:
        try:
            if _stamp(png) == _last[1]:
                return _last[2:]
        except OSError:
            pass
    return None


def pixel(png, x, y):
    kept = _pixels_of(png)
    if kept and 0 <= x < kept[0] and 0 <= y < kept[1]:
        i = 3 * (y * kept[0] + x)
        return tuple(kept[2][i:i + 3])
    out = subprocess.run(["convert", png, "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]",
                          "-crop", "1x1+%d+%d" % (x, y), "info:"], capture_output=True, text=True, check=True)
    return tuple(int(v) for v in out.stdout.strip().split(","))


def region(png, x, y, w, h):
    """The pixels of a rectangle of a photograph as rows of (r, g, b)."""
    kept = _pixels_of(png)
    if kept and w > 0 and h > 0 and x >= 0 and y >= 0 and x + w <= kept[0] and y + h <= kept[1]:
        width, rgb = kept[0], kept[2]
        rows = []
        for r in range(y, y + h):
            line = rgb[3 * (r * width + x):3 * (r * width + x + w)]
            rows.append(list(zip(line[0::3], line[1::3], line[2::3])))
        return rows
    out = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    if len(out) != 3 * w * h:
        fail("the rectangle %dx%d+%d+%d is not inside %s" % (w, h, x, y, png))
    return [[tuple(out[3 * (r * w + c):3 * (r * w + c) + 3]) for c in range(w)] for r in range(h)]


# Photographs come at least this far apart, as they did when each took
# ImageMagick's import: the checks read the same look on two photographs in
# a row as nothing being drawn there, and a look taken right after a
# condition came true as the settled one.
SHOT_GAP = 0.25
_last_shot_at = None


def shot(path):
    """Photographs the whole screen into the PNG file at path."""
    global _last, _last_shot_at
    if _last_shot_at is not None:
        time.sleep(max(0.0, _last_shot_at + SHOT_GAP - time.monotonic()))
    _last_shot_at = time.monotonic()
    got = xgrab.grab()
    if not got:
        _last = None
        subprocess.run(["import", "-window", "root", path], check=True)
        return
    width, height, rgb = got
    xgrab.write_png(path, width, height, rgb)
    _last = (path, _stamp(path), width, height, rgb)


def until(cond, seconds):
    """Whether the condition comes true within the time."""
    end = time.time() + seconds
    while time.time() < end:
        if cond():
            return True
        time.sleep(0.05)
    return False


def wait(cond, seconds, what):
    if not until(cond, seconds):
        fail("timed out waiting for " + what)


def near(a, b, tol=12):
    """Whether two colours are alike, channel by channel within tol."""
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def colours(rows):
    """How many colours a region (rows of pixels) shows."""
    return len({p for row in rows for p in row})


def count(rows, colour, tol=0):
    """How many pixels of a region are near the colour."""
    return sum(1 for row in rows for p in row if near(p, colour, tol))


def ink(rows, paper, tol=40):
    """How many pixels of a region differ from the paper colour by more
    than tol in some channel."""
    return sum(1 for row in rows for p in row if any(abs(a - b) > tol for a, b in zip(p, paper)))


def dominant(rows):
    """The colour most pixels of a region show."""
    counts = {}
    for row in rows:
        for p in row:
            counts[p] = counts.get(p, 0) + 1
    return max(counts, key=counts.get)


def centre(r):
    """The middle of a rectangle (left, top, width, height)."""
    return r[0] + r[2] // 2, r[1] + r[3] // 2


def keep_shot(png, name, folder):
    """Copies the photograph into the folder (made when missing) as name;
    nothing when folder is empty or None."""
    if folder:
        os.makedirs(folder, exist_ok=True)
        shutil.copy(png, os.path.join(folder, name))


def moving_picture(png, rect, seconds=1):
    """Whether the rectangle of the screen shows a moving picture of many
    colours: two photographs the seconds apart, the second with more than
    200 colours and more than a fiftieth of its pixels changed."""
    shot(png)
    a = region(png, *rect)
    time.sleep(seconds)
    shot(png)
    b = region(png, *rect)
    colours = len({p for row in b for p in row})
    moved = sum(1 for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) if not near(pa, pb, 30))
    return colours > 200 and moved > rect[2] * rect[3] // 50


def records(log, cmd):
    """The records of one command a peer's log shows it received (its
    "RECV {json}" lines), decoded; none while the log is not there."""
    if not os.path.exists(log):
        return []
    marker = '"cmd": %d,' % cmd
    return [json.loads(line[5:]) for line in open(log, encoding="utf-8", errors="replace")
            if line.startswith("RECV ") and marker in line]


class MonitorLog:
    """The log lines the client sends to the monitor port (127.0.0.1:18001;
    the tests using it take the port's resource lock). A thread of its own
    reads them as they come: read only when the test looked, the socket's
    buffer filled up during the long waits and later lines were dropped."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 18001))
        self.sock.settimeout(0.05)
        # appended to by the reader alone (one append at a time), so a
        # test may keep the list and look into it whenever it likes
        self.lines = []
        self._stop = threading.Event()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while not self._stop.is_set():
            try:
                data, _ = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            except OSError:
                return
            self.lines.append(data.decode("gbk", "replace"))

    def drain(self):
        """Waits a moment for lines still on their way."""
        time.sleep(0.1)

    def logged(self, text):
        return any(text in line for line in list(self.lines))

    def close(self):
        self._stop.set()
        self._reader.join(timeout=2)
        self.sock.close()


def missing_tool(*more):
    """The first of the tools these tests need (and of the more given) that
    is not installed, or None."""
    for tool in ("import", "convert", "xdotool") + more:
        if not shutil.which(tool):
            return tool
    return None


def skipped(*tools):
    """Whether a tool these tests need (missing_tool) is not installed; says
    so. The test then ends with 77."""
    tool = missing_tool(*tools)
    if tool:
        print("%s missing: skipped" % tool)
    return tool is not None


def run_files(build, name):
    """The places of one run against the local platform, made where they are
    folders: the built application folder, the build's folder for the
    photographs kept beside the test, a fresh work folder (dunso_<name>_...)
    with the photograph each probe takes, the platform's run folder and its
    logs folder, and in that the hall's and the room server's logs.
    (app, out_dir, work, png, run_dir, logs, hall_log, room_log)"""
    out_dir = os.path.join(build, "tests", "client", "windows")
    os.makedirs(out_dir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="dunso_%s_" % name)
    logs = os.path.join(work, "logs")
    return (os.path.join(build, "app"), out_dir, work, os.path.join(work, "screen.png"), os.path.join(work, "run"),
            logs, os.path.join(logs, "hall.log"), os.path.join(logs, "room.log"))


def fresh(path):
    """A path for a photograph to keep, a previous run's one removed."""
    if os.path.exists(path):
        os.remove(path)
    return path


def busy_address(line, *ports):
    """The first of the local platform's fixed addresses (line, port) that
    another run of it (another build's tests) holds, or None."""
    for port in ports:
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            probe.bind((line, port))
        except OSError:
            return line, port
        finally:
            probe.close()
    return None


def start_platform(source, build, run_dir, logs, *extra, group=False):
    """scripts/local-platform with its run folder and logs; extra arguments
    go to it as they are. With group, it leads a process group of its own,
    so that stop_group can end it with everything it started.

    The client and the games it starts get a runtime folder of this run's
    own (beside the run folder): the games keep one running copy per
    runtime folder, and another test's copy (a parallel run) must not make
    this run's copy end at once."""
    runtime = os.path.join(os.path.dirname(os.path.abspath(run_dir)), "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return subprocess.Popen([os.path.join(source, "scripts", "local-platform"), "--build", build,
                             "--run-dir", run_dir, "--log", logs, *extra], stdout=subprocess.PIPE, text=True,
                            start_new_session=group, env=dict(os.environ, XDG_RUNTIME_DIR=runtime))


def push_record(control, obj):
    """Writes a record, as a JSON line, to a peer's control FIFO."""
    with open(control, "w", encoding="utf-8") as f:
        f.write(json.dumps(obj, ensure_ascii=False) + "\n")


def read_banner(proc, lines=2):
    """The local platform's first lines, up to the one with the account
    (at most lines of them; a note on what was not built may come first).
    Fails when the account is not printed."""
    banner = ""
    for _ in range(lines):
        banner += proc.stdout.readline()
        if "10001 / secret" in banner:
            break
    if "10001 / secret" not in banner:
        fail("no account printed: %r" % banner)
    return banner


def end_client(proc, seconds=20):
    """SIGTERM to a platform started without group (it hands it on to the
    client); returns its status once it has ended."""
    import signal
    proc.send_signal(signal.SIGTERM)
    return proc.wait(timeout=seconds)


def reap(proc, status, work, monitor=None):
    """For a finally block: when the platform has not been seen to end
    (status None), SIGTERM to it, SIGKILL after a grace; then the monitor
    port closed, when there is one, and the work folder removed."""
    import signal
    if status is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
    if monitor is not None:
        monitor.close()
    shutil.rmtree(work, ignore_errors=True)


@contextlib.contextmanager
def platform_run(source, build, run_dir, logs, work, *extra):
    """The local platform started in a process group of its own
    (start_platform) for the body of a with block, which gets its process;
    at the end, however the body left, it is stopped with everything it
    started (stop_group) and the work folder is removed."""
    proc = start_platform(source, build, run_dir, logs, *extra, group=True)
    try:
        yield proc
    finally:
        stop_group(proc)
        shutil.rmtree(work, ignore_errors=True)


def stop_group(proc, seconds=15):
    """Ends a process started with group=True: SIGTERM to it (the platform
    hands it on to the client and stops its servers), then, when it is
    still there after the grace or left anything behind, SIGKILL to its
    whole group. Returns its status, None when it had to be killed."""
    import signal
    status = proc.poll()
    if status is None:
        proc.send_signal(signal.SIGTERM)
        try:
            status = proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            status = None
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except OSError:  # the group is gone
        pass
    if status is None:
        proc.wait()
    # A killed member holds its sockets until it has exited: the next test
    # starts the platform on the same fixed addresses (seen: the bull-game
    # server's 127.0.0.21:44015 still bound). One that has exited and waits
    # to be reaped holds nothing.
    deadline = time.monotonic() + 10
    while group_running(proc.pid) and time.monotonic() < deadline:
        time.sleep(0.02)
    return status


def group_running(pgid):
    """Whether a process of the group has not exited yet (reaped or not)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:  # gone meanwhile
            continue
        # after the name: state, parent, process group
        if int(fields[2]) == pgid and fields[0] not in ("Z", "X"):
            return True
    return False


def click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def type_login(user="10001", password="secret"):
    """Types the account into the focused login window: the number, Down to
    the password box, the password, Enter."""
    subprocess.run(["xdotool", "type", "--delay", "30", user], check=True)
    subprocess.run(["xdotool", "key", "Down"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "30", password], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)


def move(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)


def right_click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "3"], check=True)


def takes_pointer(png, rect, away, seconds=2):
    """Whether the skinned button at rect (left, top, width, height on the
    screen) answers the pointer: with the pointer at away (a point off the
    button) it shows the same look on two photographs in a row (nothing is
    being drawn there), and once the pointer is on it, another look within
    the seconds (its pointer-over look may fade in). A button changes its
    look under the pointer only while it and its window take input, so
    this shows a window or a button becoming usable where nothing is
    logged. Leaves the pointer on the button."""
    move(*away)
    shot(png)
    plain = region(png, *rect)
    shot(png)
    if region(png, *rect) != plain:
        return False
    move(rect[0] + rect[2] // 2, rect[1] + rect[3] // 2)

    def changed():
        shot(png)
        return region(png, *rect) != plain
    return until(changed, seconds)


def wait_takes_pointer(png, rect, away, seconds, what):
    """Waits until the button at rect answers the pointer (takes_pointer);
    each try moves the pointer off the button and back, so a window that
    starts taking input sees a fresh move. Fails after the time."""
    wait(lambda: takes_pointer(png, rect, away), seconds, what)


def drag(x0, y0, x1, y1, steps=8):
    """Presses the first button at (x0, y0), moves to (x1, y1) in a few
    steps and lets go there."""
    subprocess.run(["xdotool", "mousemove", str(x0), str(y0), "mousedown", "1"], check=True)
    for i in range(1, steps + 1):
        time.sleep(0.03)
        subprocess.run(["xdotool", "mousemove", str(x0 + (x1 - x0) * i // steps), str(y0 + (y1 - y0) * i // steps)],
                       check=True)
    time.sleep(0.05)
    subprocess.run(["xdotool", "mouseup", "1"], check=True)


# ----- skin files ------------------------------------------------------------

class UiObject:
    """One object of a .UI scene file: its name, class, the properties it
    sets (value texts as written, strings unquoted) and its children."""

    def __init__(self, name, cls, parent):
        self.name, self.cls, self.parent = name, cls, parent
        self.props, self.children = {}, []

    def walk(self):
        yield self
        for c in self.children:
            yield from c.walk()

    def find(self, name):
        for o in self.walk():
            if o.name == name:
                return o
        return None


def _ui_value(text):
    """A property value: a quoted string (with '' and #nnn pieces joined by
    +) becomes its text; anything else stays as written."""
    text = text.strip()
    if not text or text[0] not in "'#":
        return text
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "'":
            j = i + 1
            while True:
                k = text.index("'", j)
                if k + 1 < len(text) and text[k + 1] == "'":
                    out.append(text[j:k + 1])
                    j = k + 2
                    continue
                out.append(text[j:k])
                i = k + 1
                break
        elif c == "#":
            m = re.match(r"#(\d+)", text[i:])
            out.append(chr(int(m.group(1))))
            i += len(m.group(0))
        else:
            i += 1  # + and blanks between the pieces
    return "".join(out)


def read_ui(path):
    """The object tree of a .UI scene file (its root object). Lists in
    parentheses, item lists in angle brackets and binary data in braces are
    skipped."""
    lines = open(path, encoding="utf-8-sig").read().splitlines()
    root, cur, i = None, None, 0
    while i < len(lines):
        line = lines[i].strip()
        i += 1
        m = re.match(r"(?:object|inherited|inline)\s+([^:\s]+)(?:\s*:\s*(\S+))?$", line)
        if m:
            # An object without a name gives only its class.
            name, cls = (m.group(1), m.group(2)) if m.group(2) else ("", m.group(1))
            obj = UiObject(name, cls, cur)
            if cur is not None:
                cur.children.append(obj)
            else:
                root = obj
            cur = obj
            continue
        if line == "end":
            cur = cur.parent if cur.parent is not None else cur
            continue
        name, sep, value = line.partition("=")
        if not sep or cur is None:
            continue
        value = value.strip()
        closing = {"(": ")", "<": ">", "{": "}"}.get(value[:1])
        if closing:
            while not value.rstrip().endswith(closing) and i < len(lines):
                value += " " + lines[i].strip()
                i += 1
            continue
        while value.endswith("+") and i < len(lines):
            value += lines[i].strip()
            i += 1
        cur.props[name.strip()] = _ui_value(value)
        if name.strip() == "Name":  # a name that is no identifier of the text
            cur.name = cur.props["Name"]
    if root is None:
        fail("no object in " + path)
    return root


def formula(text, w, h):
    """A position formula over the parent's width W and height H, rounded
    half to even to whole pixels, as the scene evaluates it."""
    tree = ast.parse(re.sub(r"[Ww]", "(%d)" % w, re.sub(r"[Hh]", "(%d)" % h, text)), mode="eval")

    def ev(n):
        if isinstance(n, ast.Expression):
            return ev(n.body)
        if isinstance(n, ast.Constant) and isinstance(n.value, (int, float)):
            return n.value
        if isinstance(n, ast.UnaryOp) and isinstance(n.op, (ast.USub, ast.UAdd)):
            return -ev(n.operand) if isinstance(n.op, ast.USub) else ev(n.operand)
        if isinstance(n, ast.BinOp) and isinstance(n.op, (ast.Add, ast.Sub, ast.Mult, ast.Div)):
            a, b = ev(n.left), ev(n.right)
            return {ast.Add: a + b, ast.Sub: a - b, ast.Mult: a * b}.get(type(n.op)) if not isinstance(
                n.op, ast.Div) else a / b
        raise ValueError("not a position formula: %r" % text)
    return int(round(ev(tree)))


def _num(text, default=0.0):
    try:
        return float(text)
    except (TypeError, ValueError):
        return default


def _point(obj):
    p = obj.props.get("Position.Point")
    if p:
        x, y = (float(v) for v in p.strip("()").split(","))
        return x, y
    return _num(obj.props.get("Position.X")), _num(obj.props.get("Position.Y"))


def ui_layout(root, width, height):
    """Every named object's rectangle (left, top, width, height) in window
    pixels when the root is width x height: as written, the position
    formulas of objects whose sPositionActive is set evaluated over their
    parent's size, and client alignment filling the parent."""
    out = {}

    def place(obj, px, py, pw, ph, top):
        if top:
            x, y, w, h = 0, 0, width, height
        else:
            x, y = _point(obj)
            w, h = _num(obj.props.get("Width"), pw), _num(obj.props.get("Height"), ph)
            if obj.props.get("Align") == "vaClient":
                x, y, w, h = 0, 0, pw, ph
            if obj.props.get("sPositionActive", "").lower() == "true":
                f = [obj.props.get(k, "") for k in ("sLeft", "sTop", "sRight", "sBottom")]
                if all(t.strip() for t in f):
                    l, t, r, b = (formula(v, pw, ph) for v in f)
                    x, y, w, h = l, t, r - l, b - t
            x, y = px + x, py + y
        if obj.name:
            out.setdefault(obj.name, (int(round(x)), int(round(y)), int(round(w)), int(round(h))))
        for c in obj.children:
            place(c, x, y, w, h, False)
    place(root, 0, 0, width, height, True)
    return out


def bg_size(root):
    """The width and height a scene's bg object is drawn at."""
    bg = root.find("bg")
    if bg is None:
        fail("the scene has no bg")
    return int(float(bg.props["Width"])), int(float(bg.props["Height"]))


def skin_file(app, name):
    """A file of the application folder's skin\\ui, whatever the case of
    its name."""
    folder = os.path.join(app, "skin", "ui")
    for f in os.listdir(folder) if os.path.isdir(folder) else []:
        if f.lower() == name.lower():
            return os.path.join(folder, f)
    fail("no %s in %s" % (name, folder))


def screen_size():
    """The virtual screen's width and height."""
    out = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True, check=True).stdout
    get = {k: int(v.split()[0]) for k, _, v in (l.strip().partition(": ") for l in out.splitlines()) if
           k in ("Width", "Height")}
    return get["Width"], get["Height"]


def on_screen(win, r):
    """A window rectangle moved to the window's place on the screen."""
    return win[0] + r[0], win[1] + r[1], r[2], r[3]


def room_skin(screen_w):
    """The room skin the client chooses for a screen width."""
    return "RoomFormH3_B.ui" if screen_w >= 1440 else "RoomFormH3_M.ui" if screen_w >= 1225 else "RoomFormH3_S.ui"


# ----- top-level windows -----------------------------------------------------

def windows_named(prefix):
    """The ids of the mapped top-level windows whose title starts with
    prefix, with their geometry: [(id, (left, top, width, height))]."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                         check=True).stdout
    found = []
    for m in re.finditer(r"^\s+(0x[0-9a-f]+) \"(.*)\":", out, re.M):
        if m.group(2).startswith(prefix):
            geo = window_geometry(m.group(1))
            if geo is not None:
                found.append((m.group(1), geo))
    return found


def window_named(prefix):
    """The first mapped top-level window whose title starts with prefix, as
    (id, geometry), or None."""
    found = windows_named(prefix)
    return found[0] if found else None


def window_geometry(wid):
    """(left, top, width, height) of a mapped window on the screen, or None
    when it is not mapped."""
    out = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
    if "Map State: IsViewable" not in out:
        return None
    v = {k: int(re.search(r"%s:\s+(-?\d+)" % k, out).group(1))
         for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
    return (v["Absolute upper-left X"], v["Absolute upper-left Y"], v["Width"], v["Height"])


def top_windows():
    """Every mapped top-level window larger than a pixel, titled or not:
    {id: (left, top, width, height)}."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, check=True).stdout
    found = {}
    for m in re.finditer(r"^\s+(0x[0-9a-f]+) ", out, re.M):
        geo = window_geometry(m.group(1))
        if geo is not None and geo[2] > 1 and geo[3] > 1:
            found[m.group(1)] = geo
    return found


def client_state():
    """What a failure to see the client says of it: its processes (state,
    age, where they wait) and the mapped top-level windows."""
    ps = subprocess.run(["ps", "-C", "dunso", "-o", "pid=,stat=,etime=,wchan:24="], capture_output=True,
                        text=True).stdout.split("\n")
    # only this test's clients: other test runs on the machine have theirs
    ps = [line for line in ps if line.strip() and _descends_from_us(line.split()[0])]
    procs = "; ".join(" ".join(line.split()) for line in ps) or "no client process"
    try:
        windows = sorted(top_windows().values())
    except (OSError, subprocess.CalledProcessError) as e:
        windows = "unknown (%s)" % e
    pids = [line.split()[0] for line in ps]
    return "client: %s; windows: %s%s%s" % (procs, windows, client_displays(pids), client_stacks(pids))


def client_displays(pids):
    """Which X server each client was given, against this test's, and every
    top-level window on this test's server with its map state and name (a
    client that shows nothing may have drawn elsewhere, or made its window
    without mapping it)."""
    out = ["\nthis test's DISPLAY: %s" % os.environ.get("DISPLAY")]
    for pid in pids:
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                env = dict(v.split(b"=", 1) for v in f.read().split(b"\0") if b"=" in v)
            out.append("DISPLAY of %s: %s" % (pid, env.get(b"DISPLAY", b"(unset)").decode(errors="replace")))
        except OSError as e:
            out.append("DISPLAY of %s: unknown (%s)" % (pid, e))
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    for m in re.finditer(r"^\s+(0x[0-9a-f]+) (.*)$", tree, re.M):
        info = subprocess.run(["xwininfo", "-id", m.group(1)], capture_output=True, text=True).stdout
        state = re.search(r"Map State: (\w+)", info)
        size = re.search(r"Width: (\d+).*?Height: (\d+)", info, re.S)
        out.append("window %s %s %s %s" % (m.group(1), state.group(1) if state else "?",
                                           "%sx%s" % size.groups() if size else "?", m.group(2)[:60]))
    return "\n".join(out)


def _descends_from_us(pid):
    """Whether the process is this one's child, grandchild and so on."""
    me, seen = os.getpid(), 0
    pid = int(pid)
    while pid > 1 and seen < 64:
        if pid == me:
            return True
        try:
            with open("/proc/%d/stat" % pid) as f:
                pid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            return False
        seen += 1
    return False


def client_stacks(pids):
    """Where each thread of the clients waits, from gdb where it is
    installed (a client that never shows a window says nothing else)."""
    if not shutil.which("gdb"):
        return ""
    out = []
    for pid in pids:
        try:
            bt = subprocess.run(["gdb", "-p", pid, "-batch", "-nx", "-ex", "thread apply all bt 12"],
                                capture_output=True, text=True, timeout=60).stdout
        except (OSError, subprocess.TimeoutExpired):
            continue
        frames = [line for line in bt.splitlines() if line.startswith(("Thread ", "#"))]
        out.append("\nthreads of %s:\n  %s" % (pid, "\n  ".join(frames[:150])))
    return "".join(out)


def mapped_of_size(w, h):
    """Top-level windows of this size that are mapped: [(id, geometry)]."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        parts = line.split()
        if not parts or not parts[0].startswith("0x") or ("%dx%d+" % (w, h)) not in line:
            continue
        geo = window_geometry(parts[0])
        if geo is not None and geo[2:] == (w, h):
            found.append((parts[0], geo))
    return found


def xprop(wid, *props):
    """xprop's text for some properties of a window."""
    return subprocess.run(["xprop", "-id", wid] + list(props), capture_output=True, text=True).stdout


# ----- the way into room 501 -------------------------------------------------

HALL_CAPTION = "聊天大厅"
LOGIN_W, LOGIN_H = 360, 272
DESKTOP = (0, 0, 0)                     # the virtual screen's root window
# The hall's room list page (tests/peers/pages/hall.html): link blocks 40
# high with an 8-pixel margin, the first one room 501's; the page's
# background is yellow.
LINK_MARGIN, LINK_H = 8, 40
YELLOW = (240, 192, 64)


def hall_places(hall_ui, geo):
    """The places of the hall's objects (laid out from hall_ui, its skin)
    in a hall window of the geometry geo, relative to the window."""
    places = ui_layout(hall_ui, geo[2], geo[3])
    # The title bar's buttons keep their distance to the right edge of a
    # hall wider than its skin (a maximised one).
    dw = geo[2] - int(float(hall_ui.find("bg").props["Width"]))
    for name in ("B_Skin", "B_Min", "B_Max", "B_Close"):
        if name in places:
            x, y, w, h = places[name]
            places[name] = (x + dw, y, w, h)
    return places


def hall_list(hall_ui):
    """The hall window's geometry, its objects' places (hall_places) and its
    room list's rectangle on the screen; None while the hall is not
    shown."""
    found = window_named(HALL_CAPTION)
    if not found:
        return None
    places = hall_places(hall_ui, found[1])
    return found[1], places, on_screen(found[1], places["Web_RoomList"])


def hall_list_shown(png, hall_ui):
    """Whether the hall shows with its room list page drawn (its yellow
    near the list's lower right corner)."""
    h = hall_list(hall_ui)
    if not h:
        return False
    rl = h[2]
    shot(png)
    return near(region(png, rl[0] + rl[2] - 20, rl[1] + rl[3] - 20, 1, 1)[0][0], YELLOW)


def enter_room(app, png, hall_log):
    """Logs in as 10001 (log_in) and clicks room 501's link in the hall's
    room list."""
    rl = log_in(app, png, hall_log)[2]
    click(rl[0] + LINK_MARGIN + 60, rl[1] + LINK_MARGIN + LINK_H // 2)


def log_in(app, png, hall_log):
    """Logs in as 10001, the local platform started: the login window,
    centred, once it shows; the account typed once the line probes came and
    the login button takes the pointer; the hall once its room list page is
    drawn and it takes input (its close button answers the pointer, a while
    after the login, once it has hooked its pages). Returns hall_list's
    (geometry, places, room list rectangle)."""
    sw, sh = screen_size()
    login_ui = read_ui(skin_file(app, "LoginForm.ui"))
    hall_ui = read_ui(skin_file(app, "HallForm.ui"))
    left, top = (sw - LOGIN_W) // 2, (sh - LOGIN_H) // 2

    def login_up():
        shot(png)
        return region(png, left + LOGIN_W // 2, top + 20, 1, 1)[0][0] != DESKTOP
    if not until(login_up, 60):
        fail("timed out waiting for the login window (%s)" % client_state())
    wait(lambda: len(records(hall_log, 49001)) >= 2, 10, "the line probes")
    b_login = on_screen((left, top), ui_layout(login_ui, LOGIN_W, LOGIN_H)["B_Login"])
    wait_takes_pointer(png, b_login, (b_login[0] - 20, b_login[1] - 20), 20,
                       "the login button to take the pointer (a line answered)")
    type_login()

    wait(lambda: hall_list_shown(png, hall_ui), 40, "the hall with its room list")
    hall, hall_places, rl = hall_list(hall_ui)
    b_close = on_screen(hall, hall_places["B_Close"])
    wait_takes_pointer(png, b_close, (b_close[0] - 150, b_close[1] + b_close[3] // 2), 20,
                       "the hall to take input (its close button answering the pointer)")
    return hall, hall_places, rl


ROOM_CAPTION = "测试房间(10001)"      # the room window's title for the account type_login types


def enter_room_window(app, png, hall_log, room_log):
    """Enters room 501 (enter_room) and waits for the room's start-up
    exchange (31022 at the room server) and for the room window, captioned
    ROOM_CAPTION and maximised over the screen. Returns its geometry and
    the places of its objects on the screen, laid out from the room skin
    the client chooses for the screen: (win, places)."""
    sw, sh = screen_size()
    room_ui = read_ui(skin_file(app, room_skin(sw)))
    enter_room(app, png, hall_log)
    wait(lambda: records(room_log, 31022), 30, "the room's start-up exchange")
    wait(lambda: window_named(ROOM_CAPTION), 20, "the room window captioned %s" % ROOM_CAPTION)
    wait(lambda: window_named(ROOM_CAPTION)[1] == (0, 0, sw, sh), 10, "the room window maximised")
    win = window_named(ROOM_CAPTION)[1]
    return win, {k: on_screen(win, r) for k, r in ui_layout(room_ui, win[2], win[3]).items()}


def web_guards(work, dumper, guard):
    """Makes the client load the page dumper and the views' guard (the web
    process extensions given) from a folder in work and write the web
    views' documents into another (DUNSO_WEBGUARD_DIR, DUNSO_DOM_DUMP, set
    for the processes started from here on); returns the documents'
    folder, for dom_documents."""
    dumps, guards = os.path.join(work, "dom"), os.path.join(work, "guards")
    os.makedirs(dumps)
    os.makedirs(guards)
    for module in (dumper, guard):
        os.symlink(os.path.abspath(module), os.path.join(guards, os.path.basename(module)))
    os.environ["DUNSO_WEBGUARD_DIR"] = guards
    os.environ["DUNSO_DOM_DUMP"] = dumps
    return dumps


def dom_documents(folder):
    """The texts of the web views' documents the page dumper last wrote
    into the folder (*.html); files being rewritten are passed over."""
    import glob
    texts = []
    for path in glob.glob(os.path.join(folder, "*.html")):
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                texts.append(f.read())
        except OSError:
            pass
    return texts


class GameClient:
    """A game program the local platform started (a child of its process
    named program): its pid and the state file it writes anew on each
    SIGUSR1."""

    def __init__(self, platform, program, state_file, state_wait=20):
        self.platform = platform
        self.program = program
        self.state_file = state_file
        self.state_wait = state_wait
        self.pid = None

    def find(self):
        out = subprocess.run(["pgrep", "-P", str(self.platform.pid), "-x", self.program], capture_output=True,
                             text=True).stdout.split()
        if out:
            self.pid = int(out[0])
        return self.pid is not None

    def state(self):
        """The state file written anew on SIGUSR1."""
        before = os.stat(self.state_file).st_mtime_ns if os.path.exists(self.state_file) else None
        os.kill(self.pid, signal.SIGUSR1)

        def fresh():
            return os.path.exists(self.state_file) and os.stat(self.state_file).st_mtime_ns != before
        wait(fresh, self.state_wait, "the state file")
        with open(self.state_file, encoding="utf-8") as f:
            return json.load(f)

    def wait_state(self, pred, seconds, what):
        """The first state pred holds for, asked until seconds have passed."""
        got = []

        def check():
            s = self.state()
            got[:] = [s]
            return pred(s)
        if not until(check, seconds):
            fail("timed out waiting for %s; last state %r" % (what, got[0] if got else None))
        return got[0]
