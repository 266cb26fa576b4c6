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
                   [--image FILE] [--room-server 127.0.0.31:40000]
                   [--port 5202]
    hall_server.py --client HOST:PORT [--user 10001 --password 密码]

A line "ADDR:DELAY" answers its probes DELAY ms late. Prints "PORT <n>"
once bound and runs until stdin closes or Ctrl-C. Control lines on stdin:
    {"push": "raw", "hex": "...", "line": "127.0.0.21", "to": "ip:port"}

With --client it is a client instead: it logs in to the hall server at
HOST:PORT and prints the answer as "REPLY <json>".

A session: start the server on one line, then log in to it.

    $ tests/peers/hall_server.py --line 127.0.0.91 --user 10001 --password secret
    PORT 5202
    $ tests/peers/hall_server.py --client 127.0.0.91:5202 --user 10001 --password secret
    REPLY {"cmd": 10104, "accepted": true, "user": 10001, "nick": "user10001", "session_key": 777}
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


class HallServer:
    def __init__(self, opts):
        self.o = opts
        self.key = 0
        self.peers = {}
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
            ok = uid == o["user"] and digest == md5_hex(o["password"])
            answer = bytearray(176)
            struct.pack_into("<I", answer, 0, 10104)
            answer[12] = 0 if ok else 1
            struct.pack_into("<I", answer, 13, uid or 0)
            put_short_str(answer, 17, 30, ("user%d" % (uid or 0)).encode("utf-8"))
            if ok:
                self.key = o["session_key"]
                struct.pack_into("<I", answer, 172, self.key)
            f.fields["accepted"] = ok
        elif cmd in (10121, 10123, 32001):
            f.size(20)
            f.zero(4, 12)
            f.u32("user", 12, o["user"])
            f.u32("key", 16, self.key)
            if cmd == 32001 and o["image"] is not None:
                packed = zlib.compress(o["image"])
                answer = struct.pack("<IIII", 32002, 0, 0, len(packed)) + packed
        elif cmd == 10111:
            f.size(24)
            f.zero(4, 8)
            room = f.u32("room", 8)
            f.u32("user", 12, o["user"])
            f.u32("room_again", 16, room)
            f.u8("line_code", 20)
            f.zero(21, 24)
            answer = bytearray(32)
            struct.pack_into("<I", answer, 0, 10112)
            struct.pack_into("<I", answer, 16, room or 0)
            if o["room_server"]:
                ip, port = o["room_server"]
                answer[24:28] = bytes(int(x) for x in ip.split("."))
                struct.pack_into("<H", answer, 28, port)
        elif cmd == 10105:
            f.size(24)
            f.zero(4, 20)
            f.u32("asked", 20)
        elif cmd == 20101:
            f.size(164)
            f.u32("sex", 12)
            f.short_str("nick", 16, 30)
            f.short_str("password", 47, 32)
            f.short_str("email", 80, 50)
            f.zero(131, 164)
            answer = bytearray(17)
            struct.pack_into("<I", answer, 0, 20102)
            struct.pack_into("<I", answer, 13, o["user"] + 1)
        elif cmd == 10107:
            f.size(615)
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


def login_request(user, password):
    req = bytearray(84)
    struct.pack_into("<II", req, 0, 10103, 0)
    struct.pack_into("<I", req, 12, user)
    put_short_str(req, 16, 32, md5_hex(password).encode("ascii"))
    put_short_str(req, 49, 32, md5_hex("hardware").encode("ascii"))
    return bytes(req)


def login_answer(a):
    return {"accepted": a[12] == 0, "user": struct.unpack_from("<I", a, 13)[0],
            "nick": short_str_at(a, 17, 30), "session_key": struct.unpack_from("<I", a, 172)[0]}


def main(argv):
    p = peercli.parser(__doc__)
    p.add_argument("--line", type=_line, action="append", default=[], dest="lines", metavar="ADDR[:DELAY]")
    p.add_argument("--user", type=int, default=10001)
    p.add_argument("--password", default="secret")
    p.add_argument("--session-key", type=int, default=777)
    p.add_argument("--image", metavar="FILE")
    p.add_argument("--room-server", type=peercli.address, metavar="HOST:PORT")
    p.add_argument("--port", type=int, default=5202)
    p.add_argument("--client", type=peercli.address, metavar="HOST:PORT")
    a = p.parse_args(argv)
    if a.client:
        return ask(a.client, login_request(a.user, a.password), 10104, login_answer)
    o = {"lines": a.lines or [("127.0.0.1", 0)], "user": a.user, "password": a.password,
         "session_key": a.session_key, "image": None, "room_server": a.room_server, "port": a.port}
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
