#!/usr/bin/env python3
"""The peers people run by hand, run as a person would: each carries the
run bit, its --help shows a session, a bad option or an address it cannot
bind ends it with one line and status 2, and the session its docstring
shows works as written (the server, then the command that talks to it).
With room_server.py among them, its options and control lines are checked
byte for byte by a packet-UDP client here; with local-platform, the local
platform's control FIFO is checked with a stand-in for the client.

usage: peers_cli_test.py [SCRIPT...] [local-platform] [unittest options]"""
import errno
import hashlib
import json
import os
import queue
import shutil
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPTS = []
PLATFORM = []   # ["local-platform"] when its control FIFO is to be checked
sys.path.insert(0, HERE)
import packudp  # noqa: E402  (the transport only; records are read here)

# An address no interface has (TEST-NET-1), so binding it fails.
FOREIGN = "192.0.2.1"

# Options each script must refuse with one line, and a word of that line.
BAD_OPTIONS = {
    "hall_server.py": [
        (["--line"], "expected one argument"),
        (["--line", "127.0.0.1:soon"], "ADDR:DELAY"),
        (["--port", "x"], "invalid int"),
        (["--image", "/no/such/file"], "--image /no/such/file"),
        (["--refuse", "0"], "refusal code 1 to 255"),
        (["--answer-size", "big"], "invalid int"),
        (["--client"], "expected one argument"),
        (["--bogus"], "unrecognized arguments"),
    ],
    "room_server.py": [
        (["--bind"], "expected one argument"),
        (["--bind", "127.0.0.1:99999"], "not HOST:PORT"),
        (["--users", "many"], "invalid int"),
        (["--users-json", "[1"], "not JSON"),
        (["--users-json", '{"id": 1}'], "not a JSON list"),
        (["--users-json", '[{"id": 1, "colour": 2}]'], "unknown user keys: colour"),
        (["--users-json", '[{"id": 1, "car": 256}]'], "--users-json"),
        (["--refuse", "0"], "refusal code 1 to 255"),
        (["--login-size", "big"], "not a size"),
        (["--slot-ports", "6001,6002"], "three ports"),
        (["--base-port", "70000"], "not a port"),
        (["--welcome-len", "4:10"], "I:N"),
        (["--welcome-len", "1:256"], "I:N"),
        (["--welcome-texts", '["a", "b", "c", "d", "e"]'], "up to four strings"),
        (["--mic-slots", "[{}, {}, {}, {}]"], "up to three objects"),
        (["--mic-slots", '[{"holder": 1}]'], "unknown slot keys: holder"),
        (["--mic-order", '["x"]'], "integers"),
        (["--own-type", "256"], "not a byte"),
        (["--room-pic", "\U0001F600.png"], "code page 936"),
    ],
    "packudp.py": [
        ([], "required: COMMAND"),
        (["echo", "--bind"], "expected one argument"),
        (["send", "127.0.0.1:7"], "required: text"),
        (["scramble", "1", "zz"], "invalid fromhex"),
    ],
    "lossy_proxy.py": [
        ([], "--target"),
        (["--target", "127.0.0.1:7", "--drop"], "expected one argument"),
        (["--target", "nowhere"], "not HOST:PORT"),
    ],
    "socks5_proxy.py": [
        (["--port"], "expected one argument"),
        (["--mode", "odd"], "invalid choice"),
        (["--client", "x"], "not HOST:PORT"),
    ],
    "bull_server.py": [
        (["--bind"], "expected one argument"),
        (["--bind", "127.0.0.1:port"], "not HOST or HOST:PORT"),
        (["--desk", "[1"], "not JSON"),
        (["--desk", "[1]"], "not a JSON object"),
        (["--money", "lots"], "invalid float"),
        (["--round", "--bet-s", "0"], "1..3600 seconds"),
        (["--crowd-chat", "2"], "chance 0..1"),
        (["--account", "10002"], "ID:PASSWORD[:NICK]"),
        (["--crowd-nicks", "[1]"], "JSON list of nicknames"),
        (["--crowd", "41"], "invalid choice"),
    ],
    "lamp_server.py": [
        (["--bind"], "expected one argument"),
        (["--bind", "127.0.0.1:port"], "not HOST or HOST:PORT"),
        (["--result", "300"], "0..255"),
        (["--coins", "lots"], "invalid float"),
        (["--bet-ms", "5"], "1000..3600000 ms"),
        (["--round", "--confirm-s", "40"], "inside the betting time"),
        (["--crowd", "9"], "invalid choice"),
    ],
    "pollex_str.py": [
        ([], "required: MODE"),
        (["enc", "1"], "required: TEXT_HEX"),
        (["pack", "zz"], "invalid fromhex"),
    ],
    "zq_launch.py": [
        (["build/app", "7", "520"], "required: SENDER"),
        (["build/app", "seven", "520", "A", "B", "C", "D"], "invalid int"),
        (["/nonexistent", "7", "520", "A", "B", "C", "D"], "/nonexistent/zq: no player there"),
    ],
    "str_scramble.py": [
        (["enc", "1"], "required: TEXT_HEX"),
        (["enc", "x", "00"], "invalid int"),
    ],
}

# How to ask each server to bind an address.
BIND = {
    "hall_server.py": lambda host, port: ["--line", host, "--port", str(port)],
    "room_server.py": lambda host, port: ["--bind", "%s:%d" % (host, port)],
    "bull_server.py": lambda host, port: ["--bind", "%s:%d" % (host, port)],
    "lamp_server.py": lambda host, port: ["--bind", "%s:%d" % (host, port)],
    "packudp.py": lambda host, port: ["echo", "--bind", "%s:%d" % (host, port)],
    "lossy_proxy.py": lambda host, port: ["--target", "127.0.0.1:7", "--listen", "%s:%d" % (host, port)],
    "socks5_proxy.py": lambda host, port: ["--host", host, "--port", str(port)],
}


def script_path(name):
    return os.path.join(HERE, name)


def run(argv, timeout=60):
    return subprocess.run(argv, capture_output=True, text=True, timeout=timeout, cwd=TOP,
                          stdin=subprocess.DEVNULL)


def session(doc):
    """The "$ command" lines of a docstring, each with the lines it prints."""
    steps = []
    for line in doc.splitlines():
        text = line.strip()
        if text.startswith("$ "):
            steps.append((text[2:].split(), []))
        elif steps and text and line.startswith("    "):
            steps[-1][1].append(text)
        elif steps and not text:
            continue
    return steps


def docstring(name):
    import ast
    with open(script_path(name), encoding="utf-8") as f:
        return ast.get_docstring(ast.parse(f.read()), clean=False)


class Peers(unittest.TestCase):
    def assert_one_line(self, r, name, *parts):
        """Status 2 and one line on stderr: the script's name, then each part."""
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertNotIn("Traceback", r.stderr)
        lines = r.stderr.splitlines()
        self.assertEqual(len(lines), 1, r.stderr)
        self.assertTrue(lines[0].startswith(name), lines[0])
        for part in parts:
            self.assertIn(part, lines[0])

    def test_each_runs_as_a_program(self):
        for name in SCRIPTS:
            with self.subTest(name):
                path = script_path(name)
                self.assertTrue(os.access(path, os.X_OK), "no run bit")
                with open(path, encoding="utf-8") as f:
                    self.assertEqual(f.readline(), "#!/usr/bin/env python3\n")
                r = run([path, "--help"])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("usage: " + name, r.stdout)

    def test_bad_options_give_one_line_and_status_2(self):
        for name in SCRIPTS:
            for args, says in BAD_OPTIONS.get(name, []):
                with self.subTest(name=name, args=args):
                    self.assert_one_line(run([script_path(name)] + args), name, says)

    def test_an_address_that_cannot_be_bound_gives_one_line_and_status_2(self):
        busy = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        busy.bind(("127.0.0.96", 0))
        busy_tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        busy_tcp.bind(("127.0.0.96", 0))
        busy_tcp.listen(1)
        try:
            for name in SCRIPTS:
                if name not in BIND:
                    continue
                taken = (busy_tcp if name == "socks5_proxy.py" else busy).getsockname()
                for host, port, why in [(FOREIGN, 7000, "cannot bind %s:7000" % FOREIGN),
                                        (taken[0], taken[1], "cannot bind %s:%d" % taken)]:
                    with self.subTest(name=name, at=(host, port)):
                        r = run([script_path(name)] + BIND[name](host, port))
                        self.assert_one_line(r, name, ": " + why)
        finally:
            busy.close()
            busy_tcp.close()

    def test_the_session_in_the_docstring_works_as_written(self):
        for name in SCRIPTS:
            steps = session(docstring(name))
            if not steps:
                continue
            with self.subTest(name):
                self.run_session(steps)

    def run_session(self, steps):
        """Every command but the last is a server that prints its first line
        and runs until its stdin closes; the last talks to them and ends."""
        servers = []
        try:
            for argv, want in steps[:-1]:
                p = subprocess.Popen(argv, cwd=TOP, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
                servers.append(p)
                first = p.stdout.readline().strip()
                self.assertEqual([first], want[:1], "%s: %s" % (" ".join(argv), p.stderr.read() if not first else ""))
            argv, want = steps[-1]
            r = run(argv)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.splitlines(), want)
        finally:
            for p in servers:
                p.stdin.close()
            for p in servers:
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
                p.stdout.close()
                p.stderr.close()


# ----- the room server's answers and pushes, read byte by byte -------------

WAIT = 30.0   # seconds; generous for a busy machine
ROOM_HOST = "127.0.0.97"


def u8(data, at):
    return data[at]


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def i32(data, at):
    return struct.unpack_from("<i", data, at)[0]


def f64(data, at):
    return struct.unpack_from("<d", data, at)[0]


def short(data, at, cap, encoding="utf-8"):
    """A length byte at `at`, then the text; the unused bytes of the field
    must be zero."""
    n = data[at]
    assert n <= cap, "length %d over %d at %d" % (n, cap, at)
    assert not any(data[at + 1 + n:at + 1 + cap]), "bytes after the text at %d" % at
    return data[at + 1:at + 1 + n].decode(encoding)


def user_fields(rec):
    """The fields of a 129-byte user record the room window reads."""
    return {"id": i32(rec, 0), "nick": short(rec, 4, 30), "header": u16(rec, 35), "type": u8(rec, 37),
            "vip": u8(rec, 38), "mic": u8(rec, 48), "mng": u8(rec, 49), "role": u8(rec, 50),
            "car": u8(rec, 58), "mystery": u8(rec, 91), "refuse_mic": u8(rec, 95),
            "money": f64(rec, 98), "gold": f64(rec, 106), "score": f64(rec, 114)}


def user_want(**given):
    """A user as the record should carry it: what is not given is zero,
    the face 1001."""
    want = {"id": 0, "nick": "", "header": 1001, "type": 0, "vip": 0, "mic": 0, "mng": 0, "role": 0,
            "car": 0, "mystery": 0, "refuse_mic": 0, "money": 0.0, "gold": 0.0, "score": 0.0}
    want.update(given)
    return want


def login_request(room, user, password):
    req = bytearray(126)
    struct.pack_into("<IIII", req, 0, 30101, 0, room, user)
    digest = hashlib.md5(password.encode("gbk")).hexdigest().encode("ascii")
    req[16] = 32
    req[17:49] = digest
    req[83] = 32
    req[84:116] = hashlib.md5(b"machine").hexdigest().encode("ascii")
    struct.pack_into("<I", req, 117, 261)
    return bytes(req)


class RoomClient:
    """One more packet-UDP client of a room server, logged in as its own
    account."""

    def __init__(self, addr, room, user):
        self.addr, self.room, self.user = addr, room, user
        self.got = queue.Queue()
        self.held = []
        self.peer = packudp.PackUdpPeer((ROOM_HOST, 0), lambda _p, _a, msg: self.got.put(msg))
        self.key = 0

    def close(self):
        self.peer.close()

    def send(self, payload):
        self.peer.send_pack(self.addr, payload)

    def wait(self, cmd):
        """The next message with this command; others are kept."""
        for i, msg in enumerate(self.held):
            if u32(msg, 0) == cmd:
                return self.held.pop(i)
        while True:
            msg = self.got.get(timeout=WAIT)
            if u32(msg, 0) == cmd:
                return msg
            self.held.append(msg)

    def login(self, password="secret"):
        self.send(login_request(self.room, self.user, password))
        answer = self.wait(30102)
        if len(answer) > 16:
            self.key = u32(answer, 12)
        return answer


class RoomPeer(RoomClient):
    """room_server.py on ROOM_HOST with the given options, and a packet-UDP
    client that logs in to it and asks what the room window asks."""

    def __init__(self, *args, room=501, user=10001):
        self.proc = subprocess.Popen([script_path("room_server.py"), "--bind", ROOM_HOST + ":0",
                                      "--room", str(room), "--user", str(user)] + list(args),
                                     cwd=TOP, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, encoding="utf-8")
        first = self.proc.stdout.readline()
        if not first.startswith("PORT "):
            self.proc.kill()
            raise AssertionError("room_server.py did not start: %r %s" % (first, self.proc.stderr.read()))
        self.lines = queue.Queue()
        self.pump = threading.Thread(target=self._pump, daemon=True)
        self.pump.start()
        super().__init__((ROOM_HOST, int(first.split()[1])), room, user)

    def _pump(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))

    def close(self):
        super().close()
        self.proc.stdin.close()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.pump.join(timeout=10)
        self.proc.stdout.close()
        self.proc.stderr.close()

    def line(self, kind):
        """The next line of the server's output that starts with kind."""
        while True:
            text = self.lines.get(timeout=WAIT)
            if text.startswith(kind + " "):
                return json.loads(text[len(kind) + 1:])

    def ask(self, cmd, answer_cmd):
        self.send(struct.pack("<IIIII", cmd, 0, self.room, self.user, self.key))
        return self.wait(answer_cmd)

    def control(self, obj):
        self.proc.stdin.write(json.dumps(obj, ensure_ascii=False) + "\n")
        self.proc.stdin.flush()

    def client(self, user):
        return RoomClient(self.addr, self.room, user)


class RoomServerCase(unittest.TestCase):
    def setUp(self):
        if "room_server.py" not in SCRIPTS:
            self.skipTest("room_server.py not asked for")

    def peer(self, *args, **kw):
        p = RoomPeer(*args, **kw)
        self.addCleanup(p.close)
        return p

    def client(self, p, user, password):
        """A client of p logged in as user; its login answer checked."""
        c = p.client(user)
        self.addCleanup(c.close)
        a = c.login(password)
        self.assertEqual((len(a), a[1341]), (1342, 0))
        return c


class RoomLoginAnswer(RoomServerCase):
    """30102: every field the room window reads, at its offset."""

    def test_fields_at_their_offsets(self):
        cases = [
            ("defaults", [], {"room": 501, "user": 10001, "key": 9090, "name": "测试房间", "pic": "",
                              "base": 6000, "ports": (6001, 6002, 6003),
                              "own": user_want(id=10001, nick="user10001", type=2, money=1000.0, gold=100.0,
                                               score=500.0)}),
            ("given", ["--session-key", "4242", "--room-name", "第二间" + "房" * 30, "--welcome", "你好{NickNameIDA}",
                       "--room-pic", "图片.jpg", "--base-port", "7100", "--slot-ports", "7101,7102,65535",
                       "--own-nick", "自己", "--own-type", "5", "--own-vip", "60", "--own-mic", "3",
                       "--own-mng", "1", "--own-mystery", "1", "--own-money", "12.5", "--own-gold", "3.25",
                       "--own-score", "99", "--own-car", "3", "--own-header", "1005"],
             {"room": 777, "user": 12345, "key": 4242, "name": "第二间" + "房" * 17, "welcome": "你好{NickNameIDA}",
              "pic": "图片.jpg", "base": 7100, "ports": (7101, 7102, 65535),
              "own": user_want(id=12345, nick="自己", type=5, vip=60, mic=3, mng=1, mystery=1, money=12.5,
                               gold=3.25, score=99.0, car=3, header=1005)}),
        ]
        for name, args, want in cases:
            with self.subTest(name):
                p = self.peer(*args, room=want["room"], user=want["user"])
                a = p.login()
                self.assertEqual(len(a), 1342)
                self.assertEqual((u32(a, 0), u32(a, 8), u32(a, 12), a[1341]), (30102, want["room"], want["key"], 0))
                # The own record: its bytes 0-47 at 16, 48-123 at 64.
                rec = a[16:140] + bytes(5)
                self.assertEqual(user_fields(rec), want["own"])
                self.assertEqual(u32(a, 140), want["room"])
                self.assertEqual(short(a, 149, 60), want["name"])   # a longer name is cut to 60 bytes
                welcome = short(a, 408, 200)
                self.assertIn("{NickNameIDA}", welcome)
                if "welcome" in want:
                    self.assertEqual(welcome, want["welcome"])
                self.assertEqual(short(a, 833, 100, "gbk"), want["pic"])
                self.assertEqual(u16(a, 1226), want["base"])
                self.assertEqual((u16(a, 1232), a[1234]), (0, 0))
                self.assertEqual(struct.unpack_from("<3H", a, 1235), want["ports"])
                self.assertFalse(any(a[1241:1341]))
                self.assertEqual(p.line("RECV")["errors"], [])

    def test_refusals_and_sizes(self):
        # (options, password, size, result byte or None when cut off)
        cases = [
            ([], "wrong", 1342, 1),
            (["--room-pass", "门"], "secret", 1342, 6),
            (["--refuse", "7"], "secret", 1342, 7),
            (["--refuse", "14"], "wrong", 1342, 14),
            (["--login-size", "1341"], "secret", 1341, None),
            (["--login-size", "12"], "secret", 12, None),
            (["--login-size", "1400"], "secret", 1400, 0),
            (["--refuse", "3", "--login-size", "1343"], "secret", 1343, 3),
        ]
        for args, password, size, result in cases:
            with self.subTest(args=args, password=password):
                p = self.peer(*args)
                a = p.login(password)
                self.assertEqual(len(a), size)
                self.assertEqual(u32(a, 0), 30102)
                if result is not None:
                    self.assertEqual(a[1341], result)
                    self.assertFalse(any(a[1342:]), "padding not zero")
                if result == 0:
                    self.assertEqual((u32(a, 12), short(a, 149, 60)), (9090, "测试房间"))
                elif result:
                    self.assertFalse(any(a[12:1341]), "a refusal carries no session")
                elif size > 16:
                    self.assertEqual(u32(a, 12), 9090)


class RoomStartUp(RoomServerCase):
    """30106, 31012 and 31023 as the options describe them."""

    def test_welcome_texts_and_length_bytes(self):
        cases = [
            ([], ["欢迎光临", "", "第三条", ""], {}),
            (["--welcome-texts", '["一", "", "三三三", "四"]', "--welcome-len", "1:255", "--welcome-len", "3:250"],
             ["一", "", "三三三", "四"], {1: 255, 3: 250}),
            (["--welcome-texts", '["' + "长" * 90 + '"]', "--welcome-len", "0:7"], ["长" * 90], {0: 7}),
        ]
        for args, texts, lens in cases:
            with self.subTest(args=args):
                p = self.peer(*args)
                p.login()
                w = p.ask(30105, 30106)
                self.assertEqual(len(w), 1016)
                self.assertEqual(u32(w, 8), 501)
                for i in range(4):
                    at = 12 + 251 * i
                    raw = (texts[i] if i < len(texts) else "").encode("utf-8")[:250]
                    self.assertEqual(w[at], lens.get(i, len(raw)), "entry %d" % i)
                    self.assertEqual(bytes(w[at + 1:at + 251]), raw + bytes(250 - len(raw)), "entry %d" % i)

    def test_user_list_records_and_count(self):
        users = [{"id": 10001, "nick": "我", "type": 2, "money": 5.5},
                 {"id": 10002, "nick": "房主", "type": 10, "mng": 2, "role": 10, "header": 1003},
                 {"id": 10005, "nick": "", "type": 2, "vip": 60, "car": 3, "mystery": 1, "refuse_mic": 1,
                  "mic": 7, "gold": 2.25, "score": 8.0},
                 {"id": -5, "nick": "负"}, {"id": 0}, [10009, "小红"]]
        want = [user_want(id=10001, nick="我", type=2, money=5.5),
                user_want(id=10002, nick="房主", type=10, mng=2, role=10, header=1003),
                user_want(id=10005, type=2, vip=60, car=3, mystery=1, refuse_mic=1, mic=7, gold=2.25, score=8.0),
                user_want(id=-5, nick="负"), user_want(), user_want(id=10009, nick="小红")]
        default_want = [user_want(id=10001, nick="user10001", type=2, money=1000.0, gold=100.0, score=500.0),
                        user_want(id=20000, nick="user0"), user_want(id=20001, nick="user1")]
        cases = [
            (["--users", "2"], default_want, 0),
            (["--users-json", json.dumps(users, ensure_ascii=False)], want, 0),
            (["--users-json", json.dumps(users[:2]), "--userlist-extra", "40"], want[:2], 40),
        ]
        for args, records, extra in cases:
            with self.subTest(args=args):
                p = self.peer(*args)
                p.login()
                p.ask(30105, 30106)
                lst = p.ask(31101, 31012)
                self.assertEqual(u16(lst, 12), len(records) + extra)
                self.assertEqual(len(lst), 14 + 129 * len(records))
                got = [user_fields(lst[14 + 129 * i:143 + 129 * i]) for i in range(len(records))]
                self.assertEqual(got, records)
                for i in range(len(records)):
                    rec = lst[14 + 129 * i:143 + 129 * i]
                    self.assertFalse(any(rec[124:]), "local bytes of record %d" % i)

    def test_microphone_slots_and_order(self):
        slots = [{"slot": 1, "user": 10002, "untimed": 0, "time": 300000, "left": 65000},
                 {"slot": 2, "user": 10003, "untimed": 1, "time": 0, "left": 0}]
        order = list(range(30001, 30101))   # 100 ids: 80 fit
        cases = [
            ([], [], [], 0),
            (["--mic-slots", json.dumps(slots), "--mic-order", json.dumps(order)], slots, order[:80], 80),
            (["--mic-order", "[10002, 10003]", "--mic-order-count", "200"], [], [10002, 10003], 200),
        ]
        for args, want_slots, want_ids, count in cases:
            with self.subTest(args=args):
                p = self.peer(*args)
                p.login()
                m = p.ask(31022, 31023)
                self.assertEqual(len(m), 392)
                for i in range(3):
                    e = m[12 + 14 * i:26 + 14 * i]
                    want = want_slots[i] if i < len(want_slots) else {}
                    self.assertEqual((e[0], u32(e, 1), e[5], u32(e, 6), u32(e, 10)),
                                     tuple(want.get(k, 0) for k in ("slot", "user", "untimed", "time", "left")))
                self.assertFalse(any(m[54:68]))
                self.assertEqual(u32(m, 68), count)
                self.assertEqual(list(struct.unpack_from("<%dI" % len(want_ids), m, 72)), want_ids)
                self.assertFalse(any(m[72 + 4 * len(want_ids):]))


class RoomPushes(RoomServerCase):
    """Control lines: each push reaches the logged-in client as written."""

    def test_each_push_as_its_record(self):
        p = self.peer()
        p.login()
        p.control({"push": "arrive", "users": [[10009, "小红"], {"id": 10010, "nick": "车主", "car": 3, "type": 2}]})
        a = p.wait(31013)
        self.assertEqual((u16(a, 12), len(a)), (2, 14 + 2 * 129))
        self.assertEqual([user_fields(a[14:143]), user_fields(a[143:272])],
                         [user_want(id=10009, nick="小红"), user_want(id=10010, nick="车主", car=3, type=2)])
        self.assertEqual(p.line("SENT"), {"push": "arrive", "to": "%s:%d" % p.peer.addr, "size": 272})

        p.control({"push": "arrive", "users": [{"id": 10011, "nick": "甲"}], "count": 9})
        a = p.wait(31013)
        self.assertEqual((u16(a, 12), len(a)), (9, 143))

        p.control({"push": "state", "user": {"id": 10009, "mic": 2, "mng": 1, "role": 5, "car": 3, "mystery": 1,
                                             "money": 7.5, "score": 3.0}, "port": 7002})
        s = p.wait(31015)
        self.assertEqual(len(s), 92)
        self.assertEqual(u32(s, 12), 10009)
        # The state part: record bytes 48-123 at 16.
        self.assertEqual((s[16], s[17], s[18], s[16 + 10], s[16 + 43]), (2, 1, 5, 3, 1))
        self.assertEqual((f64(s, 16 + 50), f64(s, 16 + 66)), (7.5, 3.0))
        self.assertEqual(u16(s, 90), 7002)

        p.control({"push": "pmic", "user": 10009, "state": 6})
        m = p.wait(31016)
        self.assertEqual((len(m), u32(m, 12), m[16]), (17, 10009, 6))

        p.control({"push": "micstate", "slots": [{}, {"slot": 2, "user": 10009, "left": 1000}],
                   "order": [10002, 10003], "order_count": 300})
        m = p.wait(31023)
        self.assertEqual((len(m), m[26], u32(m, 27), u32(m, 36), u32(m, 68), u32(m, 72), u32(m, 76)),
                         (392, 2, 10009, 1000, 300, 10002, 10003))

        p.control({"push": "welcome", "texts": ["一", "二"], "lens": {"1": 255}})
        w = p.wait(30106)
        self.assertEqual((len(w), short(w, 12, 250), w[263], w[264:267].decode("utf-8"), w[514]),
                         (1016, "一", 255, "二", 0))

        # A bad line is reported and the server goes on.
        p.control({"push": "arrive", "users": [{"id": 1, "wings": 2}]})
        self.assertIn("wings", p.line("ERROR")["text"])
        p.control({"push": "leave", "user": 10009})
        self.assertEqual(u32(p.wait(31014), 12), 10009)


def chat_request(c, target, text, private=0, auto_reply=0):
    """33001 as the room client sends it."""
    raw = text.encode("utf-16-le")
    msg = bytearray(38 + len(raw))
    struct.pack_into("<IIIIII", msg, 0, 33001, 0, c.room, c.user, c.key, target)
    msg[24], msg[26], msg[28] = 0 if private else 1, private, auto_reply
    struct.pack_into("<i", msg, 32, len(raw) // 2)
    msg[36:36 + len(raw)] = raw
    return bytes(msg)


def chat_fields(m):
    n = i32(m, 32)
    return {"sender": u32(m, 12), "key": u32(m, 16), "target": u32(m, 20), "flags": tuple(m[24:29]),
            "text": m[36:36 + 2 * n].decode("utf-16-le"), "size": len(m)}


ACCOUNTS_USERS = json.dumps([{"id": 10001, "nick": "我"}, {"id": 10002, "nick": "房主小李", "type": 10, "role": 10},
                             {"id": 10003, "nick": "巡管", "type": 5}], ensure_ascii=False)


class RoomAccounts(RoomServerCase):
    """Several accounts: each client's login, requests checked against its
    own session, relays between them, pushes to a chosen user."""

    def three(self, *more):
        p = self.peer("--account", "10002:pw2", "--account", "10003:pw3", "--users-json", ACCOUNTS_USERS, *more)
        a = self.client(p, 10001, "secret")
        b = self.client(p, 10002, "pw2")
        c = self.client(p, 10003, "pw3")
        for _ in range(3):
            self.assertEqual(p.line("RECV")["errors"], [])
        return p, a, b, c

    def test_each_account_logs_in_with_its_record_and_key(self):
        p = self.peer("--account", "10002:pw2", "--account", "10007:pw7", "--users-json", ACCOUNTS_USERS)
        # The first account's record comes from the --own-* options; an
        # id that is no account gets it too (and an error in the record).
        cases = [(10001, "secret", 0, 9090, "user10001"), (10002, "pw2", 0, 9091, "房主小李"),
                 (10007, "pw7", 0, 9092, "user10007"), (10002, "secret", 1, None, None),
                 (10009, "secret", 0, 9090, "user10001")]
        for user, password, result, key, nick in cases:
            with self.subTest(user=user, password=password):
                c = p.client(user)
                self.addCleanup(c.close)
                a = c.login(password)
                self.assertEqual(a[1341], result)
                errors = p.line("RECV")["errors"]
                self.assertEqual(errors != [], user == 10009, errors)
                if key is not None:
                    self.assertEqual(u32(a, 12), key)
                    self.assertEqual(user_fields(a[16:140] + bytes(5))["nick"], nick)

    def test_requests_are_checked_against_the_senders_own_login(self):
        p, a, b, _ = self.three()
        b.send(struct.pack("<IIIII", 30104, 0, 501, 10002, b.key))
        self.assertEqual(p.line("RECV")["errors"], [])
        b.send(struct.pack("<IIIII", 30104, 0, 501, 10001, a.key))   # another's session
        self.assertEqual(len(p.line("RECV")["errors"]), 2)

    def test_relays_by_kind(self):
        p, a, b, c = self.three("--viewers", "10003")
        by_user = {10001: a, 10002: b, 10003: c}
        bcast = "<b>大家好</b>".encode("gbk")
        # (sender, request, cmd, receivers, viewers)
        cases = [
            ("public to all", a, chat_request(a, 0, "你好"), 33001, [10002, 10003], []),
            ("public to one", b, chat_request(b, 10001, "hi"), 33001, [10001, 10003], []),
            ("private", a, chat_request(a, 10002, "悄悄话", private=1), 33001, [10002], [10003]),
            ("private back, auto reply", b, chat_request(b, 10001, "自动", private=1, auto_reply=1), 33001,
             [10001], [10003]),
            ("private from the viewer", c, chat_request(c, 10001, "x", private=1), 33001, [10001], []),
            ("flower", b, struct.pack("<IIIIIII", 33004, 0, 501, 10002, b.key, 10001, 3), 33004,
             [10001, 10003], []),
            ("broadcast", a, struct.pack("<IIIIIH", 20113, 0, 501, 10001, a.key, len(bcast)) + bcast, 20113,
             [10002, 10003], []),
        ]
        for name, sender, request, cmd, receivers, viewers in cases:
            with self.subTest(name):
                sender.send(request)
                self.assertEqual(p.line("RECV")["errors"], [])
                self.assertEqual(p.line("RELAY"), {"cmd": cmd, "from": sender.user, "to": receivers,
                                                   "viewers": viewers})
                want = bytearray(request)
                want[16:20] = bytes(4)   # the sender's session key stays with the server
                for user in receivers:
                    self.assertEqual(by_user[user].wait(cmd).hex(), want.hex(), "copy for %d" % user)
                want[27] = 1
                for user in viewers:
                    got = by_user[user].wait(cmd)
                    self.assertEqual(got.hex(), want.hex(), "viewer copy for %d" % user)
                    self.assertEqual(chat_fields(got)["flags"][3], 1)

    def test_bad_requests_are_not_relayed_and_a_leave_drops_the_client(self):
        p, a, b, c = self.three()
        bad = bytearray(chat_request(a, 0, "长度不对"))
        struct.pack_into("<i", bad, 32, 0x7FFFFFFF)
        forged = bytearray(chat_request(b, 0, "冒名"))
        struct.pack_into("<I", forged, 12, 10001)
        for name, request in (("bad length", bad), ("another's id", forged)):
            with self.subTest(name):
                (b if name == "another's id" else a).send(bytes(request))
                self.assertNotEqual(p.line("RECV")["errors"], [])
        b.send(struct.pack("<IIIII", 30103, 0, 501, 10002, b.key))
        self.assertEqual(p.line("RECV")["errors"], [])
        a.send(chat_request(a, 0, "还在吗"))
        p.line("RECV")
        # The next relay is this one: the bad requests went nowhere, and
        # the client that left gets nothing.
        self.assertEqual(p.line("RELAY"), {"cmd": 33001, "from": 10001, "to": [10003], "viewers": []})
        self.assertEqual(chat_fields(c.wait(33001))["text"], "还在吗")

    def test_echo_returns_the_senders_own_record(self):
        p = self.peer("--echo")
        a = self.client(p, 10001, "secret")
        p.line("RECV")
        a.send(chat_request(a, 0, "回声"))
        p.line("RECV")
        self.assertEqual(p.line("RELAY")["to"], [10001])
        self.assertEqual(chat_fields(a.wait(33001)), {"sender": 10001, "key": 0, "target": 0, "flags": (1, 0, 0, 0, 0),
                                                      "text": "回声", "size": 38 + 4})

    def test_pushes_reach_the_chosen_user(self):
        p, a, b, c = self.three()
        # Without "to": the client that logged in last.
        p.control({"push": "leave", "user": 10009})
        self.assertEqual(u32(c.wait(31014), 12), 10009)
        self.assertEqual(p.line("SENT")["to"], "%s:%d" % c.peer.addr)
        p.control({"push": "leave", "user": 10008, "to": 10002})
        self.assertEqual(u32(b.wait(31014), 12), 10008)
        self.assertEqual(p.line("SENT")["to"], "%s:%d" % b.peer.addr)
        p.control({"push": "leave", "user": 10008, "to": 10055})
        self.assertEqual(p.line("ERROR"), {"text": "no client to push to"})
        # A new login of a user from another address replaces the old one.
        a2 = self.client(p, 10001, "secret")
        p.control({"push": "leave", "user": 10007, "to": 10001})
        self.assertEqual(u32(a2.wait(31014), 12), 10007)
        b.send(chat_request(b, 0, "换了地址"))
        self.assertEqual(p.line("RELAY")["to"], [10003, 10001])


class RoomChatPushes(RoomServerCase):
    """The chat and notice pushes, each as its record, byte by byte."""

    def test_each_push_as_its_record(self):
        p = self.peer()
        p.login()
        hostile = "<img src=x onerror=alert(1)>{sNickNameIDA}"
        # (control line, cmd, size, check(record))
        cases = [
            ({"push": "chat", "from": 10002, "target": 10001, "text": "私", "private": 1, "kind": 1, "viewer": 1,
              "auto_reply": 1}, 33001, 40,
             lambda m: chat_fields(m) == {"sender": 10002, "key": 0, "target": 10001, "flags": (0, 1, 1, 1, 1),
                                          "text": "私", "size": 40}),
            ({"push": "chat", "text": "ab", "n": 0x80000000}, 33001, 42,
             lambda m: (u32(m, 32), m[36:40].decode("utf-16-le")) == (0x80000000, "ab")),
            ({"push": "system", "from": 10003, "name": "管理员", "room": 502, "text": hostile}, 33002,
             62 + 2 * len(hostile),
             lambda m: (u32(m, 12), short(m, 20, 30), u32(m, 52), u32(m, 56), m[60:-2].decode("utf-16-le"), m[-2:])
             == (10003, "管理员", 502, len(hostile), hostile, b"\0\0")),
            ({"push": "system", "text": "", "n": 0x80000000}, 33002, 62, lambda m: u32(m, 56) == 0x80000000),
            ({"push": "timer", "text": "定时"}, 35010, 20,
             lambda m: (u32(m, 12), m[16:20].decode("utf-16-le")) == (2, "定时")),
            ({"push": "broadcast", "from": 10002, "text": "<b>公告</b>"}, 20113, 22 + 11,
             lambda m: (u32(m, 12), u16(m, 20), m[22:].decode("gbk")) == (10002, 11, "<b>公告</b>")),
            ({"push": "flower", "from": 10002, "target": 10001, "flower": 7}, 33004, 28,
             lambda m: struct.unpack_from("<IIi", m, 12) == (10002, 0, 10001) and i32(m, 24) == 7),
            ({"push": "roomcmd", "code": 33, "actor": 10002, "target": 10001, "arg1": 5}, 34001, 33,
             lambda m: (m[12], i32(m, 13), i32(m, 21), i32(m, 25), i32(m, 29)) == (33, 10002, 10001, 5, 0)),
            ({"push": "colorbar", "from": 10002, "target": 10001, "bar": 4}, 45002, 28,
             lambda m: (u32(m, 12), u32(m, 16), i32(m, 24)) == (10002, 10001, 4)),
            ({"push": "hierarchy", "owner": 10002, "chief1": 9001, "name1": "东区", "chief2": 9002,
              "name2": "西" * 30, "len2": 255}, 46010, 146,
             lambda m: (u32(m, 12), u32(m, 16), short(m, 20, 60), u32(m, 81), m[85], m[86:146])
             == (10002, 9001, "东区", 9002, 255, ("西" * 20).encode("utf-8"))),
            ({"push": "wage", "hours": 6, "wage": 120.5}, 43003, 32,
             lambda m: (u32(m, 12), i32(m, 20), struct.unpack_from("<f", m, 24)[0]) == (10001, 6, 120.5)),
            ({"push": "transfer", "from": 10002, "to_user": 10001, "amount": 10.0, "from_balance": 90.0,
              "to_balance": 110.5}, 20115, 44,
             lambda m: struct.unpack_from("<IIddd", m, 12) == (10002, 10001, 10.0, 90.0, 110.5)),
        ]
        for obj, cmd, size, check in cases:
            with self.subTest(push=obj["push"], keys=sorted(obj)):
                p.control(obj)
                m = p.wait(cmd)
                self.assertEqual((u32(m, 8), len(m)), (501, size))
                self.assertTrue(check(m), m.hex())
                self.assertEqual(p.line("SENT")["size"], size)

    def test_a_burst_of_numbered_lines(self):
        p = self.peer()
        p.login()
        for acked in (False, True):
            with self.subTest(acked=acked):
                p.control({"push": "chat_burst", "count": 50, "from": 10002, "text": "<Chat>第{i}行</Chat>",
                           "acked": acked})
                got = [chat_fields(p.wait(33001))["text"] for _ in range(50)]
                self.assertEqual(sorted(got), sorted("<Chat>第%d行</Chat>" % i for i in range(1, 51)))
                self.assertEqual(p.line("SENT")["count"], 50)


# ----- the hall server's accounts --------------------------------------------

HALL_HOST, HALL_PORT = "127.0.0.98", 15202


def hall_login(user, password):
    req = bytearray(84)
    struct.pack_into("<IIII", req, 0, 10103, 0, 0, user)
    req[16] = req[49] = 32
    req[17:49] = hashlib.md5(password.encode("gbk")).hexdigest().encode("ascii")
    req[50:82] = hashlib.md5(b"machine").hexdigest().encode("ascii")
    return bytes(req)


class HallAccounts(unittest.TestCase):
    """hall_server.py with a second account: both log in with their own
    nicknames, and each one's room entry is checked against its own login."""

    def setUp(self):
        if "hall_server.py" not in SCRIPTS:
            self.skipTest("hall_server.py not asked for")

    def test_two_accounts(self):
        proc = subprocess.Popen([script_path("hall_server.py"), "--line", HALL_HOST, "--port", str(HALL_PORT),
                                 "--nick", "一号", "--account", "10002:密码二:二号", "--account", "10003:pw3"],
                                cwd=TOP, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, encoding="utf-8")
        self.assertEqual(proc.stdout.readline().strip(), "PORT %d" % HALL_PORT, proc.stderr.read() if proc.poll() else "")
        lines = queue.Queue()
        pump = threading.Thread(target=lambda: [lines.put(l) for l in proc.stdout], daemon=True)
        pump.start()
        peers = []

        def recv():
            while True:
                line = lines.get(timeout=WAIT)
                if line.startswith("RECV "):
                    return json.loads(line[5:])
        try:
            cases = [(10001, "secret", 0, "一号"), (10002, "密码二", 0, "二号"), (10003, "pw3", 0, "user10003"),
                     (10002, "secret", 1, None), (10004, "secret", 1, None)]
            for user, password, code, nick in cases:
                with self.subTest(user=user, password=password):
                    got = queue.Queue()
                    peer = packudp.PackUdpPeer((HALL_HOST, 0), lambda _p, _a, m, q=got: q.put(m))
                    peers.append(peer)
                    peer.send_pack((HALL_HOST, HALL_PORT), hall_login(user, password))
                    a = got.get(timeout=WAIT)
                    self.assertEqual((u32(a, 0), a[12]), (10104, code))
                    self.assertEqual(recv()["fields"]["accepted"], code == 0)
                    if code:
                        continue
                    self.assertEqual((u32(a, 13), short(a, 17, 30)), (user, nick))
                    peer.send_pack((HALL_HOST, HALL_PORT), struct.pack("<IIIIIB3x", 10111, 0, 501, user, 501, 0))
                    self.assertEqual(u32(got.get(timeout=WAIT), 0), 10112)
                    self.assertEqual(recv()["errors"], [])
                    # Another account's id from this address is refused by the check.
                    other = 10001 if user != 10001 else 10002
                    peer.send_pack((HALL_HOST, HALL_PORT), struct.pack("<IIIIIB3x", 10111, 0, 501, other, 501, 0))
                    got.get(timeout=WAIT)
                    self.assertNotEqual(recv()["errors"], [])
        finally:
            for peer in peers:
                peer.close()
            proc.stdin.close()
            proc.wait(timeout=WAIT)
            pump.join(timeout=WAIT)
            proc.stdout.close()
            proc.stderr.close()


# ----- the local platform's control FIFO ------------------------------------

STANDIN = r'''#!/usr/bin/env python3
# Stands in for the client: logs in as a guest, asks the hall for room 501,
# logs in to the room server it names, prints the user list, and prints the
# next two pushes.
import hashlib, queue, struct, sys
sys.path.insert(0, %(peers)r)
import packudp
got = queue.Queue()
peer = packudp.PackUdpPeer(("127.0.0.1", 0), lambda _p, _a, msg: got.put(msg))


def wait(*cmds):
    while True:
        msg = got.get(timeout=60)
        if struct.unpack_from("<I", msg, 0)[0] in cmds:
            return msg


# A guest login (user 0) from an address of its own: the platform's guest.
guests = queue.Queue()
guest_peer = packudp.PackUdpPeer(("127.0.0.1", 0), lambda _p, _a, msg: guests.put(msg))
guest_peer.send_pack(("127.0.0.21", 5202), struct.pack("<IIII", 10103, 0, 0, 0) + bytes(68))
g = guests.get(timeout=60)
print("STANDIN guest result %%d, user %%d" %% (g[12], struct.unpack_from("<I", g, 13)[0]), flush=True)
guest_peer.close()
peer.send_pack(("127.0.0.21", 5202), struct.pack("<IIIIIB3x", 10111, 0, 501, 10001, 501, 0))
grant = wait(10112)
room = (".".join(str(b) for b in grant[24:28]), struct.unpack_from("<H", grant, 28)[0])
login = bytearray(126)
struct.pack_into("<IIII", login, 0, 30101, 0, 501, 10001)
login[16] = login[83] = 32
login[17:49] = hashlib.md5(b"secret").hexdigest().encode()
login[84:116] = hashlib.md5(b"machine").hexdigest().encode()
struct.pack_into("<I", login, 117, 261)
peer.send_pack(room, bytes(login))
answer = wait(30102)
print("STANDIN in room, result %%d" %% answer[1341], flush=True)
peer.send_pack(room, struct.pack("<IIIII", 31101, 0, 501, 10001, struct.unpack_from("<I", answer, 12)[0]))
print("STANDIN users " + wait(31012).hex(), flush=True)
for _ in range(2):
    msg = wait(31013, 31015)
    print("STANDIN got " + msg.hex(), flush=True)
peer.close()
'''


# Stands in for the bull-game client as the platform starts it: reads the
# launcher's one argument (address as the number whose bytes in memory are
# the octets, 0, user, password), logs in to port 44015 there, prints the
# answer and the table's users, then each lottery pool (62) it gets up to
# the one the test pushes.
STANDIN_BULL = r'''#!/usr/bin/env python3
import hashlib, queue, struct, sys
sys.path.insert(0, %(peers)r)
import packudp
fields = sys.argv[1].split("|")
host = ".".join(str(b) for b in struct.pack("<I", int(fields[0]) & 0xFFFFFFFF))
user, password = int(fields[2]), fields[3]
got = queue.Queue()
peer = packudp.PackUdpPeer(("127.0.0.1", 0), lambda _p, _a, msg: got.put(msg))


def wait(cmd):
    while True:
        msg = got.get(timeout=60)
        if struct.unpack_from("<I", msg, 0)[0] == cmd:
            return msg


login = bytearray(64)
struct.pack_into("<IIB", login, 0, 1, user, 32)
login[9:41] = hashlib.md5(password.encode()).hexdigest().encode()
login[41] = 20
login[42:62] = b"0123456789abcdef0123"
peer.send_pack((host, 44015), bytes(login))
answer = wait(2)
print("STANDIN bull %%s error %%d state %%d" %% (host, answer[4], answer[48 + 124]), flush=True)
print("STANDIN bull users %%d" %% struct.unpack_from("<i", wait(5), 4)[0], flush=True)
# The crowd's tickets move the pool too: up to the one pushed by hand.
pool = None
while pool != 4321.5:
    pool = struct.unpack_from("<d", wait(62), 4)[0]
    print("STANDIN bull pool %%r" %% pool, flush=True)
peer.close()
'''


# Stands in for each of two clients: the run folder's name tells which
# account (a name ending in "2" is the second client, 10002). Both enter
# room 501; the second, on a departure pushed to it, says "你好" to
# everybody; the first prints the chat it gets.
STANDIN2 = r'''#!/usr/bin/env python3
import hashlib, os, queue, struct, sys
sys.path.insert(0, %(peers)r)
import packudp
user = 10002 if os.environ["DUNSO_APPDIR"].rstrip("/").endswith("2") else 10001
got = queue.Queue()
peer = packudp.PackUdpPeer(("127.0.0.1", 0), lambda _p, _a, msg: got.put(msg))


def wait(*cmds):
    while True:
        msg = got.get(timeout=60)
        if struct.unpack_from("<I", msg, 0)[0] in cmds:
            return msg


def say(line):
    # One write per line: both clients write to the same output, and print()
    # may write a line and its end apart.
    os.write(1, (line + "\n").encode())


peer.send_pack(("127.0.0.21", 5202), struct.pack("<IIIIIB3x", 10111, 0, 501, user, 501, 0))
grant = wait(10112)
room = (".".join(str(b) for b in grant[24:28]), struct.unpack_from("<H", grant, 28)[0])
login = bytearray(126)
struct.pack_into("<IIII", login, 0, 30101, 0, 501, user)
login[16] = login[83] = 32
login[17:49] = hashlib.md5(b"secret").hexdigest().encode()
login[84:116] = hashlib.md5(b"machine").hexdigest().encode()
struct.pack_into("<I", login, 117, 261)
peer.send_pack(room, bytes(login))
answer = wait(30102)
key = struct.unpack_from("<I", answer, 12)[0]
say("STANDIN %%d in room, result %%d, nick %%s" %% (user, answer[1341], answer[21:21 + answer[20]].decode()))
if user == 10002:
    wait(31014)
    text = "你好".encode("utf-16-le")
    chat = struct.pack("<IIIIIIBBBBB3xi", 33001, 0, 501, user, key, 0, 1, 0, 0, 0, 0, 2) + text + bytes(2)
    peer.send_pack(room, chat)
    say("STANDIN 10002 sent")
else:
    say("STANDIN 10001 chat " + wait(33001).hex())
peer.close()
'''


def write_fifo(path, text):
    """One writer: opens the FIFO once a reader has it open (so a platform
    that stopped reading fails the test instead of hanging it), writes,
    closes."""
    deadline = time.monotonic() + WAIT
    while True:
        try:
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError as e:
            if e.errno != errno.ENXIO or time.monotonic() > deadline:
                raise AssertionError("nobody reads %s: %s" % (path, e))
        time.sleep(0.05)   # the reader opens it again after each writer
    try:
        os.set_blocking(fd, True)
        os.write(fd, text.encode("utf-8"))
    finally:
        os.close(fd)


class PlatformRun:
    """scripts/local-platform started with a stand-in client, its output
    read line by line on a thread of its own."""

    def __init__(self, case, build, standin, logs, *extra):
        self.case = case
        self.proc = subprocess.Popen([os.path.join(TOP, "scripts", "local-platform"), "--build", build, *extra,
                                      "--client", standin, "--log", logs],
                                     cwd=TOP, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, encoding="utf-8")
        self.lines, self.errors, self.seen = queue.Queue(), [], []

        def pump():
            for line in self.proc.stdout:
                self.lines.put(line.rstrip("\n"))
            self.lines.put(None)
        self.pumps = [threading.Thread(target=pump, daemon=True),
                      threading.Thread(target=lambda: self.errors.extend(self.proc.stderr), daemon=True)]
        for t in self.pumps:
            t.start()

    def _line(self, prefix):
        line = self.lines.get(timeout=WAIT * 2)
        if line is None:
            self.proc.wait(timeout=WAIT)
            self.pumps[1].join(timeout=WAIT)
            said = "".join(self.errors)
            if "cannot bind" in said:   # another local platform runs on this machine
                self.case.skipTest("the local platform's addresses are in use: " + said.strip())
            self.case.fail("the platform ended (status %s) before printing %r: %s" %
                           (self.proc.returncode, prefix, said))
        return line

    def next_line(self, prefix):
        """The rest of the next line starting with prefix; lines before it
        are passed over."""
        while True:
            line = self._line(prefix)
            if line.startswith(prefix):
                return line[len(prefix):]

    def next_line_any_order(self, prefix):
        """The rest of a line starting with prefix, one printed before
        others included (lines of two clients come in either order)."""
        while True:
            for i, line in enumerate(self.seen):
                if line.startswith(prefix):
                    return self.seen.pop(i)[len(prefix):]
            self.seen.append(self._line(prefix))

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=WAIT)
        for t in self.pumps:
            t.join(timeout=WAIT)
        self.proc.stdout.close()
        self.proc.stderr.close()


class LocalPlatformControl(unittest.TestCase):
    """scripts/local-platform with a stand-in client: two writers, one
    after the other, reach the client through the FIFO."""

    def setUp(self):
        if not PLATFORM:
            self.skipTest("local-platform not asked for")
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            probe.bind(("127.0.0.21", 5202))
        except OSError:
            self.skipTest("the local platform's hall address is in use")
        finally:
            probe.close()

    def test_lines_written_to_the_fifo_reach_the_client(self):
        work = tempfile.mkdtemp(prefix="peers_platform_")
        self.addCleanup(shutil.rmtree, work, True)
        build = os.path.join(work, "build")
        os.makedirs(os.path.join(build, "app"))
        fifo = os.path.join(build, "run", "platform", "room.ctl")
        os.makedirs(os.path.dirname(fifo))
        with open(fifo, "w") as f:   # a stale file where the FIFO goes
            f.write("old")
        standin = os.path.join(work, "standin.py")
        with open(standin, "w", encoding="utf-8") as f:
            f.write(STANDIN % {"peers": HERE})
        os.chmod(standin, 0o755)

        run = PlatformRun(self, build, standin, os.path.join(work, "logs"))
        next_line = run.next_line
        proc = run.proc
        try:
            self.assertEqual(next_line("local platform: room control: "), fifo)
            self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
            # The guest login of the login window is accepted.
            self.assertEqual(next_line("STANDIN guest result "), "0, user 90001")
            self.assertEqual(next_line("STANDIN in room, result "), "0")
            # The demo room: the own user first, then users of several
            # groups, one of them with a car.
            users = bytes.fromhex(next_line("STANDIN users "))
            n = u16(users, 12)
            self.assertEqual(len(users), 14 + 129 * n)
            records = [user_fields(users[14 + 129 * i:143 + 129 * i]) for i in range(n)]
            self.assertEqual(records[0]["id"], 10001)
            self.assertEqual(len({r["id"] for r in records}), n)
            self.assertGreaterEqual(len({r["type"] for r in records}), 4)
            self.assertTrue(all(r["nick"] for r in records))
            self.assertEqual(len([r for r in records if r["car"]]), 1)
            write_fifo(fifo, json.dumps({"push": "arrive", "users": [{"id": 10009, "nick": "小红", "car": 3}]},
                                        ensure_ascii=False) + "\n")
            arrive = bytes.fromhex(next_line("STANDIN got "))
            # A second writer once the first is long gone, with no newline
            # at the end: the platform must have opened the FIFO again.
            write_fifo(fifo, json.dumps({"push": "state", "user": {"id": 10009, "mic": 2}, "port": 7001}))
            state = bytes.fromhex(next_line("STANDIN got "))
            self.assertEqual((u32(arrive, 0), u16(arrive, 12), len(arrive)), (31013, 1, 143))
            self.assertEqual(user_fields(arrive[14:143]), user_want(id=10009, nick="小红", car=3))
            self.assertEqual((u32(state, 0), len(state), u32(state, 12), state[16], u16(state, 90)),
                             (31015, 92, 10009, 2, 7001))
            self.assertEqual(proc.wait(timeout=WAIT), 0)
        finally:
            run.close()
        self.assertFalse(os.path.lexists(fifo), "the FIFO outlives the platform")

    def platform(self, prefix, standin_text, *extra):
        """The platform in a work folder of its own with this stand-in;
        gives the build folder and the run."""
        work = tempfile.mkdtemp(prefix=prefix)
        self.addCleanup(shutil.rmtree, work, True)
        build = os.path.join(work, "build")
        os.makedirs(os.path.join(build, "app"))
        standin = os.path.join(work, "standin.py")
        with open(standin, "w", encoding="utf-8") as f:
            f.write(standin_text % {"peers": HERE})
        os.chmod(standin, 0o755)
        return build, PlatformRun(self, build, standin, os.path.join(work, "logs"), *extra)

    def test_the_bull_game_client_reaches_its_server_and_the_fifo(self):
        build, run = self.platform("peers_platform_bull_", STANDIN_BULL, "--game", "bull")
        next_line = run.next_line
        proc = run.proc
        try:
            fifo = next_line("local platform: bull-game control: ")
            self.assertEqual(fifo, os.path.join(build, "run", "platform", "bull.ctl"))
            self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
            # The first line, the round mode's betting, the account and
            # the six other players at the table.
            self.assertEqual(next_line("STANDIN bull "), "127.0.0.21 error 0 state 0")
            self.assertEqual(next_line("STANDIN bull users "), "7")
            write_fifo(fifo, json.dumps({"push": 62, "fields": {"pool": 4321.5}}) + "\n")
            pools = [next_line("STANDIN bull pool ")]
            while pools[-1] != "4321.5" and len(pools) < 10:
                pools.append(next_line("STANDIN bull pool "))
            self.assertEqual(pools[-1], "4321.5")
            self.assertEqual(proc.wait(timeout=WAIT), 0)
        finally:
            run.close()
        self.assertFalse(os.path.lexists(fifo), "the FIFO outlives the platform")

    def test_two_clients_chat_through_the_room_server(self):
        build, run = self.platform("peers_platform2_", STANDIN2, "--clients", "2")
        next_line = run.next_line_any_order
        proc = run.proc
        try:
            fifo = next_line("local platform: room control: ")
            self.assertEqual(next_line("local platform: second client in "),
                             os.path.join(build, "run2") + ": log in with 10002 / secret")
            self.assertTrue(os.path.isdir(os.path.join(build, "run2")))
            self.assertEqual(next_line("STANDIN 10001 in room, "), "result 0, nick user10001")
            self.assertEqual(next_line("STANDIN 10002 in room, "), "result 0, nick 房主小李")
            write_fifo(fifo, json.dumps({"push": "leave", "user": 10009, "to": 10002}) + "\n")
            self.assertEqual(next_line("STANDIN 10002 "), "sent")
            chat = bytes.fromhex(next_line("STANDIN 10001 chat "))
            self.assertEqual((u32(chat, 12), u32(chat, 16), u32(chat, 20), i32(chat, 32)), (10002, 0, 0, 2))
            self.assertEqual(chat[36:40].decode("utf-16-le"), "你好")
            self.assertEqual(proc.wait(timeout=WAIT), 0)
        finally:
            run.close()


if __name__ == "__main__":
    while len(sys.argv) > 1 and (sys.argv[1].endswith(".py") or sys.argv[1] == "local-platform"):
        (PLATFORM if sys.argv[1] == "local-platform" else SCRIPTS).append(sys.argv.pop(1))
    if not SCRIPTS and not PLATFORM:
        sys.exit(__doc__)
    unittest.main(verbosity=2)
