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

A line "ADDR:DELAY" answers its probes DELAY ms late. Prints "PORT <n>"
once bound and runs until stdin closes. Control lines on stdin:
    {"push": "raw", "hex": "...", "line": "127.0.0.21", "to": "ip:port"}
"""

import os
import struct
import sys
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packudp  # noqa: E402
from chatpeer import Fields, emit, md5_hex, parse_addr, put_short_str, serve  # noqa: E402

IMAGE_SIZE = 65856


class HallServer:
    def __init__(self, opts):
        self.o = opts
        self.key = 0
        self.peers = {}
        for addr, delay in opts["lines"]:
            self.peers[addr] = (packudp.PackUdpPeer(
                (addr, opts["port"]),
                lambda p, a, m, d=delay: self.on_message(p, a, m, d)), delay)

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


def main(argv):
    o = {"lines": [], "user": 10001, "password": "secret", "session_key": 777,
         "image": None, "room_server": None, "port": 5202}
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--line":
            addr, _, delay = args.pop(0).partition(":")
            o["lines"].append((addr, int(delay or 0)))
        elif a == "--user":
            o["user"] = int(args.pop(0))
        elif a == "--password":
            o["password"] = args.pop(0)
        elif a == "--session-key":
            o["session_key"] = int(args.pop(0))
        elif a == "--image":
            o["image"] = open(args.pop(0), "rb").read()
            if len(o["image"]) != IMAGE_SIZE:
                print("image must be %d bytes" % IMAGE_SIZE, file=sys.stderr)
                return 2
        elif a == "--room-server":
            o["room_server"] = parse_addr(args.pop(0))
        elif a == "--port":
            o["port"] = int(args.pop(0))
        else:
            print(__doc__, file=sys.stderr)
            return 2
    if not o["lines"]:
        o["lines"].append(("127.0.0.1", 0))
    server = HallServer(o)
    return serve(o["port"], server.control, server.close)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
