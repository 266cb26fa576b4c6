#!/usr/bin/env python3
"""Scripted hall server: one packet-UDP endpoint on port 5202 of each
server line's address. Answers line probes (49001 -> 49002), logins
(10103 -> 10104, checking the MD5 of the code-page 936 password), the room
configuration (32001 -> 32002, a zlib stream of the given image) and room
entry (10111 -> 10112); records keep-alives, logouts and every other
request. Each received request is checked field by field and printed as
"RECV <json>" (see chatpeer.py).

    hall_server.py --line 127.0.0.21 [--line 127.0.0.22:300 ...]
                   [--user 10001 --password 密码 --session-key 777]
                   [--nick NAME] [--face 1001]
                   [--refuse CODE] [--answer-size N]
                   [--guest-id 90001 --guest-password TEXT]
                   [--image FILE] [--room-server 127.0.0.31:40000]
                   [--room-at ROOM=HOST:PORT ...]
                   [--room-refuse CODE | --room-password | --room-silent]
                   [--account ID:PASSWORD[:NICK] ...] [--port 5202]
    hall_server.py --client HOST:PORT [--user 10001 --password 密码]

A line "ADDR:DELAY" answers its probes DELAY ms late.

Accounts: --user and --password (with --nick) are the first; each --account
ID:PASSWORD[:NICK] adds one more (nickname user<id> unless given). Every
account logs in with the same session key. The requests after a login
(10111, 10121, 10123, 32001) are checked against the user that logged in
from their address, or the first account for an address that did not.

Room entry answers (10112, 32 bytes): the result byte at 12 (0 granted,
else --room-refuse CODE), the room id at 16, the password-needed byte at
22 (1 with --room-password), the room server's IPv4 address at 24 (network
byte order) and its port at 28 (--room-server, or the --room-at server of
that room). With --room-silent the request is recorded and never answered.

Login answers (10104, 176 bytes): the result byte at 12 (0 accepted, else
the refusal code), the own record's first 48 bytes at 13 (user id, the
nickname, the face number at 13+35, the user group --user-type at 13+37),
the guest password at 137 (length
byte and up to 34 bytes), the session key at 172. --refuse CODE answers
every login with that code; --answer-size N cuts or pads the answer to N
bytes; with --guest-password a login as user 0 is accepted as the guest
--guest-id carrying that password (its length byte as given, so a test can
send one longer than the field). Registrations (20101 -> 20102, 17 bytes)
are accepted with the id --register-id (default --user + 1) at 13, or
refused with --register-refuse CODE at 12. Profile requests (10105, 24 bytes) are answered with the asked user's
profile (10105, 548 bytes: the 536-byte record at 12): the account's
nickname and --face, the other fields from --profile NAME=VALUE (the
names of PROFILE_FIELDS: online, note, sex, age, country, province,
city, addr, postcode, tel, realname, homepage, visibility), and every
byte no field names filled with a pattern. A profile save (10107, 615
bytes) is decoded: each text field must be whole UTF-8 within its size
(the telephone ASCII), the pattern bytes must come back unchanged, then
the change-password flag and both passwords. Prints "PORT <n>"
once bound and runs until stdin closes or Ctrl-C. Control lines on stdin:
    {"push": "raw", "hex": "...", "line": "127.0.0.21", "to": "ip:port"}

With --client it is a client instead: it logs in to the hall server at
HOST:PORT and prints the answer as "REPLY <json>".

A session: start the server on one line, then log in to it.

    $ tests/peers/hall_server.py --line 127.0.0.91 --user 10001 --password secret
    PORT 5202
    $ tests/peers/hall_server.py --client 127.0.0.91:5202 --user 10001 --password secret
    REPLY {"cmd": 10104, "accepted": true, "code": 0, "user": 10001, "nick": "user10001", "face": 1001, "guest_password": "", "session_key": 777}
"""

import os
import struct
import sys
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packudp  # noqa: E402
import peercli  # noqa: E402
from chatpeer import (Fields, ask, emit, md5_hex, parse_addr, put_short_str, serve,  # noqa: E402
                      short_str_at)

IMAGE_SIZE = 65856

# The profile record (536 bytes; at 12 of 10105 and 10107): name, offset,
# kind ("u8", "u16", "u32", or "str N": a length byte and N bytes of UTF-8;
# "ascii N" for the telephone), default.
PROFILE_SIZE = 536
PROFILE_FIELDS = [
    ("user", 0, "u32", 0), ("nick", 4, "str 30", ""), ("face", 35, "u16", 1001), ("online", 48, "u32", 0),
    ("note", 89, "str 60", ""), ("sex", 150, "u8", 1), ("age", 152, "u32", 0), ("country", 156, "str 30", "中国"),
    ("province", 187, "str 40", ""), ("city", 228, "str 30", ""), ("addr", 300, "str 40", ""),
    ("postcode", 341, "str 10", ""), ("tel", 352, "ascii 15", ""), ("realname", 369, "str 20", ""),
    ("homepage", 390, "str 40", ""), ("visibility", 431, "u8", 0),
]


def _profile_unnamed():
    named = set()
    for _, at, kind, _ in PROFILE_FIELDS:
        size = {"u8": 1, "u16": 2, "u32": 4}.get(kind) or int(kind.split()[1]) + 1
        named.update(range(at, at + size))
    return [i for i in range(PROFILE_SIZE) if i not in named]


PROFILE_UNNAMED = _profile_unnamed()


def profile_record(values):
    """The 536-byte record: the fields from values (defaults for the rest),
    the bytes no field names set to a pattern a save must bring back."""
    rec = bytearray(PROFILE_SIZE)
    for i in PROFILE_UNNAMED:
        rec[i] = (i * 7 + 3) & 0xFF
    for name, at, kind, default in PROFILE_FIELDS:
        v = values.get(name, default)
        if kind in ("u8", "u16", "u32"):
            struct.pack_into({"u8": "<B", "u16": "<H", "u32": "<I"}[kind], rec, at, int(v))
        else:
            raw = v.encode("utf-8") if isinstance(v, str) else bytes(v)
            cap = int(kind.split()[1])
            raw = raw[:cap]
            rec[at] = len(raw)
            rec[at + 1:at + 1 + len(raw)] = raw
    return rec


def decode_profile(f, base):
    """Checks and records the fields of a profile record at base."""
    for name, at, kind, _ in PROFILE_FIELDS:
        if kind == "u8":
            f.u8(name, base + at)
        elif kind == "u16":
            f.u16(name, base + at)
        elif kind == "u32":
            f.u32(name, base + at)
        else:
            enc, cap = kind.split()
            text = f.short_str(name, base + at, int(cap), "ascii" if enc == "ascii" else "utf-8")
            if enc == "ascii" and any(not (0x20 <= ord(c) < 0x7F) for c in text):
                f.fail("%s holds characters other than printable ASCII" % name)
    changed = [i for i in PROFILE_UNNAMED
               if base + i < len(f.data) and f.data[base + i] != (i * 7 + 3) & 0xFF]
    if changed:
        f.fail("profile bytes no field names changed at %s" % changed[:8])


class HallServer:
    def __init__(self, opts):
        self.o = opts
        self.key = 0
        self.peers = {}
        # user id -> (password, nickname or None); address -> user logged in
        self.accounts = {opts["user"]: (opts["password"], opts["nick"])}
        for uid, password, nick in opts.get("accounts", []):
            self.accounts.setdefault(uid, (password, nick))
        self.logins = {}
        for addr, delay in opts["lines"]:
            try:
                peer = packudp.PackUdpPeer((addr, opts["port"]),
                                           lambda p, a, m, d=delay: self.on_message(p, a, m, d))
            except OSError as e:
                self.close()
                peercli.cannot_bind((addr, opts["port"]), e)
            self.peers[addr] = (peer, delay)

    def on_message(self, peer, addr, msg, delay):
        if len(msg) < 4:
            emit("RECV", {"cmd": None, "size": len(msg), "from": "%s:%d" % addr,
                          "fields": {}, "errors": ["shorter than a command"]})
            return
        cmd = struct.unpack_from("<I", msg, 0)[0]
        f = Fields(msg)
        answer = None
        o = self.o
        if cmd == 49001:
            f.size(16)
            f.zero(4, 12)
            tick = f.u32("tick", 12)
            answer = bytearray(20)
            struct.pack_into("<II", answer, 0, 49002, tick or 0)
            answer[16] = int(peer.addr[0].split(".")[-1]) & 0xFF
        elif cmd == 10103:
            f.size(84)
            f.zero(4, 12)
            uid = f.u32("user", 12)
            digest = f.hex32("password_md5", 16)
            f.hex32("hardware", 49)
            f.zero(82, 84)
            guest = uid == 0 and o["guest_password"] is not None
            account = self.accounts.get(uid)
            ok = guest or (account is not None and digest == md5_hex(account[0]))
            answer = bytearray(176)
            struct.pack_into("<I", answer, 0, 10104)
            answer[12] = 0 if ok else 1
            if o["refuse"] is not None:
                ok = False
                answer[12] = o["refuse"]
            own = o["guest_id"] if guest else (uid or 0)
            struct.pack_into("<I", answer, 13, own)
            nick = account[1] if account is not None and account[1] is not None and not guest else "user%d" % own
            put_short_str(answer, 17, 30, nick.encode("utf-8"))
            struct.pack_into("<H", answer, 13 + 35, o["face"])
            answer[13 + 37] = o.get("user_type") or 0
            if ok and guest:
                raw = o["guest_password"].encode("gbk")
                answer[137] = min(len(raw), 255)
                answer[138:138 + min(len(raw), 34)] = raw[:34]
            if ok:
                self.key = o["session_key"]
                struct.pack_into("<I", answer, 172, self.key)
                if not guest:
                    self.logins[addr] = own
            if o["answer_size"] is not None:
                answer = (answer + bytearray(max(0, o["answer_size"] - len(answer))))[:o["answer_size"]]
            f.fields["accepted"] = ok
            f.fields["guest"] = guest
        elif cmd in (10121, 10123, 32001):
            f.size(20)
            f.zero(4, 12)
            f.u32("user", 12, self.logins.get(addr, o["user"]))
            f.u32("key", 16, self.key)
            if cmd == 32001 and o["image"] is not None:
                packed = zlib.compress(o["image"])
                answer = struct.pack("<IIII", 32002, 0, 0, len(packed)) + packed
        elif cmd == 10111:
            f.size(24)
            f.zero(4, 8)
            room = f.u32("room", 8)
            f.u32("user", 12, self.logins.get(addr, o["user"]))
            f.u32("room_again", 16, room)
            f.u8("line_code", 20)
            f.zero(21, 24)
            answer = bytearray(32)
            struct.pack_into("<I", answer, 0, 10112)
            answer[12] = o["room_refuse"] or 0
            struct.pack_into("<I", answer, 16, room or 0)
            answer[22] = 1 if o["room_password"] else 0
            server = o["room_at"].get(room, o["room_server"])
            if server:
                ip, port = server
                answer[24:28] = bytes(int(x) for x in ip.split("."))
                struct.pack_into("<H", answer, 28, port)
            if o["room_silent"]:
                answer = None
        elif cmd == 10105:
            f.size(24)
            f.zero(4, 20)
            asked = f.u32("asked", 20)
            if asked is not None:
                values = dict(o.get("profile") or {})
                values["user"] = asked
                nick = self.accounts.get(asked, (None, None))[1]
                values.setdefault("nick", nick or "user%d" % asked)
                values.setdefault("face", o["face"])
                answer = bytearray(12) + profile_record(values)
                struct.pack_into("<I", answer, 0, 10105)
        elif cmd == 20101:
            f.size(164)
            f.zero(4, 12)
            sex = f.u32("sex", 12)
            if sex not in (0, 1, None):
                f.fail("sex %r is neither 0 nor 1" % sex)
            f.short_str("nick", 16, 30)
            f.short_str("password", 47, 32)
            f.short_str("email", 80, 50)
            f.zero(131, 164)
            answer = bytearray(17)
            struct.pack_into("<I", answer, 0, 20102)
            if o.get("register_refuse") is not None:
                answer[12] = o["register_refuse"]
            else:
                new_id = o.get("register_id") or o["user"] + 1
                struct.pack_into("<I", answer, 13, new_id)
            f.fields["registered"] = answer[12] == 0
        elif cmd == 10107:
            f.size(615)
            decode_profile(f, 12)
            f.u8("change", 548)
            f.short_str("pass_a", 549, 32)
            f.short_str("pass_b", 582, 32)
        else:
            f.fail("unknown command")
        f.report(cmd, addr)
        if answer is not None:
            if delay:
                threading.Timer(delay / 1000.0, peer.send_pack, (addr, bytes(answer))).start()
            else:
                peer.send_pack(addr, bytes(answer))

    def control(self, obj):
        if obj.get("push") == "raw":
            peer = self.peers[obj.get("line") or next(iter(self.peers))][0]
            peer.send_pack(parse_addr(obj["to"]), bytes.fromhex(obj["hex"]))

    def close(self):
        for p, _ in self.peers.values():
            p.close()


def _line(text):
    """ADDR or ADDR:DELAY (milliseconds)."""
    addr, _, delay = text.partition(":")
    if not addr or (delay and not delay.isdigit()):
        raise peercli.argparse.ArgumentTypeError("%r is not ADDR or ADDR:DELAY" % text)
    return addr, int(delay or 0)


def _code(text):
    """A refusal code: 1 to 255 (0 would be an acceptance)."""
    if not text.isdigit() or not 1 <= int(text) <= 255:
        raise peercli.argparse.ArgumentTypeError("%r is not a refusal code 1 to 255" % text)
    return int(text)


def _room_at(text):
    room, sep, addr = text.partition("=")
    if not sep or not room.isdigit():
        raise peercli.argparse.ArgumentTypeError("expected ROOM=HOST:PORT, got %r" % text)
    return int(room), peercli.address(addr)


def _profile_value(text):
    name, sep, value = text.partition("=")
    kinds = {n: k for n, _, k, _ in PROFILE_FIELDS}
    if not sep or name not in kinds or name == "user":
        raise ValueError("not NAME=VALUE with a profile field name: %r" % text)
    return name, int(value) if kinds[name] in ("u8", "u16", "u32") else value


def _account(text):
    """ID:PASSWORD or ID:PASSWORD:NICK."""
    parts = text.split(":", 2)
    if len(parts) < 2 or not parts[0].isdigit() or int(parts[0]) > 0xFFFFFFFF:
        raise peercli.argparse.ArgumentTypeError("%r is not ID:PASSWORD[:NICK]" % text)
    return int(parts[0]), parts[1], parts[2] if len(parts) > 2 else None


def login_request(user, password):
    req = bytearray(84)
    struct.pack_into("<II", req, 0, 10103, 0)
    struct.pack_into("<I", req, 12, user)
    put_short_str(req, 16, 32, md5_hex(password).encode("ascii"))
    put_short_str(req, 49, 32, md5_hex("hardware").encode("ascii"))
    return bytes(req)


def login_answer(a):
    if len(a) != 176:
        return {"size": len(a)}
    return {"accepted": a[12] == 0, "code": a[12], "user": struct.unpack_from("<I", a, 13)[0],
            "nick": short_str_at(a, 17, 30), "face": struct.unpack_from("<H", a, 48)[0],
            "guest_password": a[138:138 + min(a[137], 34)].decode("gbk", "replace"),
            "session_key": struct.unpack_from("<I", a, 172)[0]}


def main(argv):
    p = peercli.parser(__doc__)
    p.add_argument("--line", type=_line, action="append", default=[], dest="lines", metavar="ADDR[:DELAY]")
    p.add_argument("--user", type=int, default=10001)
    p.add_argument("--password", default="secret")
    p.add_argument("--session-key", type=int, default=777)
    p.add_argument("--nick", help="the own nickname in the answer (default user<id>)")
    p.add_argument("--face", type=int, default=1001, help="face number in the answer")
    p.add_argument("--user-type", type=int, choices=range(256), default=0, metavar="GROUP",
                   help="the own user group in the login answer (default 0)")
    p.add_argument("--refuse", type=_code, metavar="CODE")
    p.add_argument("--answer-size", type=int, metavar="N")
    p.add_argument("--register-id", type=int, metavar="ID",
                   help="the new user id of an accepted registration (default --user + 1)")
    p.add_argument("--register-refuse", type=_code, metavar="CODE",
                   help="refuse every registration with this result code")
    p.add_argument("--guest-id", type=int, default=90001)
    p.add_argument("--guest-password", metavar="TEXT")
    p.add_argument("--image", metavar="FILE")
    p.add_argument("--room-server", type=peercli.address, metavar="HOST:PORT")
    p.add_argument("--room-at", type=_room_at, action="append", default=[], metavar="ROOM=HOST:PORT",
                   help="the room server of one room (repeatable; others go to --room-server)")
    p.add_argument("--room-refuse", type=_code, metavar="CODE", help="refuse room entry with this code")
    p.add_argument("--room-password", action="store_true", help="room entry needs a password")
    p.add_argument("--room-silent", action="store_true", help="never answer room entry")
    p.add_argument("--account", type=_account, action="append", default=[], metavar="ID:PASSWORD[:NICK]",
                   help="one more account (repeatable)")
    p.add_argument("--profile", type=_profile_value, action="append", default=[], metavar="NAME=VALUE",
                   help="a field of the profile answer (repeatable)")
    p.add_argument("--port", type=int, default=5202)
    p.add_argument("--client", type=peercli.address, metavar="HOST:PORT")
    a = p.parse_args(argv)
    if a.client:
        return ask(a.client, login_request(a.user, a.password), 10104, login_answer)
    o = {"lines": a.lines or [("127.0.0.1", 0)], "user": a.user, "password": a.password,
         "session_key": a.session_key, "image": None, "room_server": a.room_server, "port": a.port,
         "nick": a.nick, "face": a.face, "refuse": a.refuse, "answer_size": a.answer_size,
         "guest_id": a.guest_id, "guest_password": a.guest_password,
         "room_refuse": a.room_refuse, "room_password": a.room_password, "room_silent": a.room_silent}
    o.update({"register_id": a.register_id, "register_refuse": a.register_refuse, "accounts": a.account})
    o["profile"] = dict(a.profile)
    o["room_at"] = dict(a.room_at)
    o["user_type"] = a.user_type
    if a.image:
        try:
            with open(a.image, "rb") as f:
                o["image"] = f.read()
        except OSError as e:
            p.error("--image %s: %s" % (a.image, e.strerror))
        if len(o["image"]) != IMAGE_SIZE:
            p.error("--image %s: the image must be %d bytes" % (a.image, IMAGE_SIZE))
    server = HallServer(o)
    return serve(o["port"], server.control, server.close)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
