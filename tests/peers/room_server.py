#!/usr/bin/env python3
"""Scripted room server: one packet-UDP endpoint. Answers the room login
(30101 -> 30102), the welcome texts (30105 -> 30106), the user list
(31101 -> 31012) and the microphone state (31022 -> 31023); accepts chat
(33001) and records every other request. Each received request is checked
field by field and printed as "RECV <json>" (see chatpeer.py).

    room_server.py [--bind 127.0.0.31:0] [--room 501] [--user 10001]
                   [--password secret] [--room-pass ""] [--session-key 9090]
                   [--users 3]

Prints "PORT <n>" once bound and runs until stdin closes. Control lines on
stdin push to the client that logged in last (or to "to": "ip:port"):
    {"push": "chat", "from": 10002, "target": 0, "text": "<0 .../>hi", "private": 0}
    {"push": "arrive", "users": [[10009, "nick"], ...]}
    {"push": "arrive_burst", "count": 500}   one 31013 per user, send time in Money
    {"push": "leave", "user": 10009}
    {"push": "kick", "actor": 10002, "target": 10001}
    {"push": "big", "size": 60000}
    {"push": "raw", "hex": "..."}
"""

import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packudp  # noqa: E402
from chatpeer import (Fields, emit, md5_hex, parse_addr, serve,  # noqa: E402
                      put_short_str, user_record)

HEADER_ONLY = {30103: "leave", 30104: "keepalive", 30105: "welcome", 31022: "micstate",
               31101: "userlist", 35006: "timermsgs", 42011: "pmicconn", 42013: "pmicfriends",
               44001: "openbox", 46003: "payinfo", 46005: "getpay", 46009: "findroom",
               54001: "dig"}
ONE_VALUE = {10105, 42001, 42003, 42004, 45011, 45031, 46001, 48001, 50001, 51001}


class RoomServer:
    def __init__(self, o):
        self.o = o
        self.key = 0
        self.client = None
        self.peer = packudp.PackUdpPeer(o["bind"], self.on_message)
        self.users = [(o["user"], "me")] + [(20000 + i, "user%d" % i) for i in range(o["users"])]

    def header(self, f, with_key=True):
        f.zero(4, 8)
        f.u32("room", 8, self.o["room"])
        f.u32("user", 12, self.o["user"])
        if with_key:
            f.u32("key", 16, self.key)

    def on_message(self, peer, addr, msg):
        if len(msg) < 4:
            emit("RECV", {"cmd": None, "size": len(msg), "from": "%s:%d" % addr,
                          "fields": {}, "errors": ["shorter than a command"]})
            return
        cmd = struct.unpack_from("<I", msg, 0)[0]
        f = Fields(msg)
        o = self.o
        answer = None
        if cmd == 30101:
            f.size(126)
            self.header(f, with_key=False)
            digest = f.hex32("password_md5", 16)
            f.short_str("room_pass", 49, 32)
            f.u8("hidden", 82)
            f.hex32("hardware", 83)
            f.u8("guest", 116)
            f.u32("version", 117, 261)
            f.u32("skin_crc", 121)
            f.zero(125, 126)
            ok = digest == md5_hex(o["password"]) and f.fields["room_pass"] == o["room_pass"]
            answer = bytearray(1342)
            struct.pack_into("<III", answer, 0, 30102, 0, o["room"])
            if ok:
                self.key = o["session_key"]
                self.client = addr
                struct.pack_into("<I", answer, 12, self.key)
                answer[16:16 + 48] = user_record(o["user"], "me")[:48]
                struct.pack_into("<I", answer, 140, o["room"])
                put_short_str(answer, 149, 100, "测试房间".encode("utf-8"))
            answer[1341] = 0 if ok else 1
        elif cmd in HEADER_ONLY:
            f.size(20)
            self.header(f)
            f.fields["what"] = HEADER_ONLY[cmd]
            if cmd == 30105:
                answer = bytearray(1016)
                struct.pack_into("<III", answer, 0, 30106, 0, o["room"])
                for i, text in enumerate(["欢迎光临", "", "第三条", ""]):
                    put_short_str(answer, 12 + 251 * i, 250, text.encode("utf-8"))
            elif cmd == 31101:
                answer = struct.pack("<IIIH", 31012, 0, o["room"], len(self.users)) + b"".join(
                    user_record(uid, nick) for uid, nick in self.users)
            elif cmd == 31022:
                answer = bytearray(392)
                struct.pack_into("<III", answer, 0, 31023, 0, o["room"])
        elif cmd in ONE_VALUE:
            f.size(24)
            self.header(f)
            f.u32("value", 20)
        elif cmd == 33001:
            self.header(f)
            f.u32("target", 20)
            f.u8("public", 24)
            f.u8("kind", 25)
            f.u8("private", 26)
            f.zero(27, 28)
            f.u8("auto_reply", 28)
            f.zero(29, 32)
            n = f.u32("units", 32)
            if n is not None and f.size(2 * n + 38):
                f.utf16("text", 36, n)
                f.zero(36 + 2 * n, 38 + 2 * n)
        elif cmd == 34001:
            f.size(33)
            f.zero(4, 8)
            f.u32("room", 8, o["room"])
            f.u8("code", 12)
            f.u32("user", 13, o["user"])
            f.u32("key", 17, self.key)
            f.u32("target", 21)
            f.u32("arg1", 25)
            f.u32("arg2", 29)
        elif cmd == 41037:
            self.header(f)
            f.u32("gift", 20)
            f.u32("count", 24)
            k = f.u16("users", 28)
            if k is not None and f.size(4 * k + 30):
                f.fields["ids"] = list(struct.unpack_from("<%dI" % k, msg, 30))
        else:
            f.fields["raw"] = msg.hex()
        f.report(cmd, addr)
        if answer is not None:
            peer.send_pack(addr, bytes(answer))

    def control(self, obj):
        o = self.o
        to = parse_addr(obj["to"]) if "to" in obj else self.client
        if to is None:
            emit("ERROR", {"text": "no client to push to"})
            return
        kind = obj.get("push")
        if kind == "chat":
            text = obj["text"].encode("utf-16-le")
            n = len(text) // 2
            msg = bytearray(38 + 2 * n)
            struct.pack_into("<IIIIII", msg, 0, 33001, 0, o["room"], obj.get("from", 20000), 0,
                             obj.get("target", 0))
            msg[24] = 1
            msg[26] = obj.get("private", 0)
            struct.pack_into("<i", msg, 32, n)
            msg[36:36 + 2 * n] = text
        elif kind == "arrive":
            users = obj["users"]
            msg = struct.pack("<IIIH", 31013, 0, o["room"], len(users)) + b"".join(
                user_record(uid, nick) for uid, nick in users)
        elif kind == "arrive_burst":
            # One 31013 per arrival, each carrying its send time (monotonic
            # seconds) in the Money field, for hand-over latency figures.
            base = obj.get("first", 40000)
            for i in range(obj["count"]):
                rec = bytearray(user_record(base + i, "u%d" % i))
                struct.pack_into("<d", rec, 98, time.monotonic())
                self.peer.send_pack(to, struct.pack("<IIIH", 31013, 0, o["room"], 1) + bytes(rec))
            emit("SENT", {"push": kind, "to": "%s:%d" % to, "count": obj["count"]})
            return
        elif kind == "leave":
            msg = struct.pack("<IIII", 31014, 0, o["room"], obj["user"])
        elif kind == "kick":
            msg = bytearray(33)
            struct.pack_into("<III", msg, 0, 34001, 0, o["room"])
            msg[12] = 8
            struct.pack_into("<I", msg, 13, obj.get("actor", 20000))
            struct.pack_into("<I", msg, 21, obj["target"])
        elif kind == "big":
            size = obj["size"]
            msg = bytearray(size)
            struct.pack_into("<III", msg, 0, 35009, 0, o["room"])
            for i in range(12, size):
                msg[i] = (i * 7) & 0xFF
        elif kind == "raw":
            msg = bytes.fromhex(obj["hex"])
        else:
            emit("ERROR", {"text": "unknown push %r" % kind})
            return
        self.peer.send_pack(to, bytes(msg))
        emit("SENT", {"push": kind, "to": "%s:%d" % to, "size": len(msg)})


def main(argv):
    o = {"bind": ("127.0.0.1", 0), "room": 501, "user": 10001, "password": "secret",
         "room_pass": "", "session_key": 9090, "users": 3}
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--bind":
            o["bind"] = parse_addr(args.pop(0))
        elif a in ("--room", "--user", "--session-key", "--users"):
            o[a[2:].replace("-", "_")] = int(args.pop(0))
        elif a in ("--password", "--room-pass"):
            o[a[2:].replace("-", "_")] = args.pop(0)
        else:
            print(__doc__, file=sys.stderr)
            return 2
    server = RoomServer(o)
    return serve(server.peer.addr[1], server.control, server.peer.close)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
