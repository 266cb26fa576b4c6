#!/usr/bin/env python3
"""Scripted bull-game server: one packet-UDP endpoint on port 44015 of its
own address, written from the wire tables. Answers the login (1 -> 2, 488
bytes, checking the MD5 of the GBK password and a machine fingerprint of
length byte 20 and 20 hexadecimal digits), the banker requests (21 -> 22,
23 -> 24), bets (280 -> 230), the bank (53 -> 54, 57 -> 58), the purse
(570 -> 580), lottery tickets (59 -> 60) and wins (64 -> 65); echoes chat
(52) to every client; records heartbeats (3), logouts (4) and 122. Every
request is checked field by field and printed as "RECV <json>" (see
chatpeer.py) with "acked": whether it was sent for acknowledgement.

    bull_server.py --bind 127.0.0.21[:44015] [--user 10001] [--password 密码]
                   [--bank-password 密码] [--session 777] [--error 0]
                   [--desk JSON] [--money 1000] [--bank 5000]
                   [--ticket-price 2]

--desk gives fields of the table record (TDeskInfo) by name, e.g.
'{"State": 1, "BankerName": "庄家", "bA": [1, 10, 100]}'. Prints "PORT <n>"
once bound and runs until stdin closes. Control lines on stdin:
    {"push": "raw", "hex": "...", "to": "ip:port", "repeat": 1,
     "via": "other", "tries": 30, "pace": 16}
"to" defaults to every client seen so far; "via": "other" sends from a
second endpoint on another port of the same address; "pace" messages go
out per millisecond at most.
"""

import json
import os
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packudp  # noqa: E402
from chatpeer import Fields, emit, md5_hex, parse_addr, put_short_str, serve  # noqa: E402

PORT = 44015
HEX = set("0123456789abcdefABCDEF")

# TDeskInfo, 400 bytes: (name, offset, format or "str16" / "hands" / "citem").
DESK_FIELDS = [
    ("OpenIndex", 0, "<i"), ("Commission", 4, "<i"), ("Exchange", 8, "<d"),
    ("BankerMinMoney", 16, "<d"), ("BankerMaxNumber", 24, "<i"),
    ("UserMinMoney", 32, "<d"), ("SysRemainderMoney", 40, "<d"),
    ("SysMinRemainderMoney", 48, "<d"), ("bA", 56, "<7d"), ("ChipMoney", 112, "<d"),
    ("ModGroupID", 120, "<i"), ("State", 124, "<B"), ("BankerUserID", 128, "<I"),
    ("BankerName", 132, "str16"), ("BankerNumber", 152, "<i"), ("BankerScore", 160, "<d"),
    ("BankerChanged", 168, "<B"), ("BankerMoney", 176, "<d"), ("BankerMode", 184, "<B"),
    ("Poker", 185, "hands"), ("UserCount", 332, "<i"), ("CIndex", 336, "<i"),
    ("OpenTime", 340, "<I"), ("BetTime", 344, "<I"), ("ChangeTime", 348, "<I"),
    ("Time", 352, "<I"), ("CTime", 356, "<I"), ("COpenTime", 360, "<I"),
    ("CMoney", 368, "<d"), ("COpenNum", 376, "citem"), ("CBetSeal", 392, "<d"),
]
DESK_SIZE = 400


def hand_bytes(cards, win, niu):
    """THand, 29 bytes: five card cells, the win flag, the niu value."""
    return struct.pack("<5iBi", *cards, win, niu) + bytes(4)


def citem_bytes(num, count):
    return struct.pack("<3ii", *num, count)


def desk_bytes(values):
    out = bytearray(DESK_SIZE)
    for name, at, fmt in DESK_FIELDS:
        if name not in values:
            continue
        v = values[name]
        if fmt == "str16":
            put_short_str(out, at, 16, v.encode("gbk"))
        elif fmt == "hands":
            for i, h in enumerate(v[:5]):
                out[at + 29 * i:at + 29 * (i + 1)] = hand_bytes(h["cards"], h["win"], h["niu"])
        elif fmt == "citem":
            out[at:at + 16] = citem_bytes(v["num"], v["count"])
        elif fmt == "<7d":
            struct.pack_into(fmt, out, at, *(list(v) + [0] * 7)[:7])
        else:
            struct.pack_into(fmt, out, at, v)
    return bytes(out)


def user_info(user_id, nick, money, sex="男", user_type=1, header=3):
    """TcUserInfo, 34 bytes, packed."""
    rec = bytearray(34)
    struct.pack_into("<I", rec, 0, user_id)
    put_short_str(rec, 4, 2, sex.encode("gbk"))
    rec[7] = user_type
    put_short_str(rec, 8, 16, nick.encode("gbk"))
    rec[25] = header
    struct.pack_into("<d", rec, 26, money)
    return bytes(rec)


class BullServer:
    def __init__(self, o):
        self.o = o
        self.session = 0
        self.clients = []
        self.lock = threading.Lock()
        self.money = o["money"]
        self.bank = o["bank"]
        self.period = 100
        self.peer = packudp.PackUdpPeer(o["bind"], self.on_message)
        self.other = None

    def header(self, f, cmd):
        # A heartbeat may go out before the login was answered: without a
        # session (and before the user is known).
        early = cmd == 3
        user = f.u32("user", 4, None if early else self.o["user"])
        session = f.u32("session", 8, None if early else self.session)
        if early and (user not in (0, self.o["user"]) or session not in (0, self.session)):
            f.fail("heartbeat of user %r session %r" % (user, session))

    def answer(self, addr, data):
        self.peer.send_pack(addr, bytes(data))

    def to_all(self, data):
        with self.lock:
            clients = list(self.clients)
        for c in clients:
            self.peer.send_pack(c, bytes(data))

    def on_message(self, peer, addr, msg):
        acked = bool(peer.last_header and peer.last_header["need_ack"])
        with self.lock:
            if addr not in self.clients:
                self.clients.append(addr)
        if len(msg) < 4:
            emit("RECV", {"cmd": None, "size": len(msg), "from": "%s:%d" % addr, "acked": acked,
                          "fields": {}, "errors": ["shorter than a command"]})
            return
        cmd = struct.unpack_from("<I", msg, 0)[0]
        f = Fields(msg)
        f.fields["acked"] = acked
        o = self.o
        reply = None       # to the sender
        broadcast = None   # to every client
        if cmd == 1:
            f.size(64)
            f.u32("user", 4, o["user"])
            digest = f.hex32("password_md5", 8)
            if digest != md5_hex(o["password"]):
                f.fail("password digest does not match")
            if len(msg) >= 42 and msg[41] != 20:
                f.fail("fingerprint length byte %d, expected 20" % msg[41])
            fp = f.short_str("fingerprint", 41, 20, "ascii")
            if len(fp) != 20 or any(c not in HEX for c in fp):
                f.fail("fingerprint is not 20 hexadecimal digits: %r" % fp)
            self.session = o["session"] if o["error"] == 0 else 0
            reply = bytearray(488)
            struct.pack_into("<IBxxxI", reply, 0, 2, o["error"], self.session)
            reply[12:46] = user_info(o["user"], "user%d" % o["user"], self.money)
            reply[48:448] = desk_bytes(o["desk"])
        elif cmd in (3, 4, 21, 23, 64, 570):
            f.size(12)
            self.header(f, cmd)
            if cmd == 21:
                reply = struct.pack("<IIB", 22, o["user"], 0)
            elif cmd == 23:
                reply = struct.pack("<IIB", 24, o["user"], 0)
            elif cmd == 570:
                reply = struct.pack("<IIBdd", 580, o["user"], 0, self.money, self.bank)
            elif cmd == 64:
                reply = bytearray(1133)
                struct.pack_into("<IIB", reply, 0, 65, o["user"], 0)
                for i in range(2):
                    at = 9 + 56 * i
                    struct.pack_into("<i3ii4xd", reply, at, self.period - 1 - i, i, i + 1, i + 2,
                                     i + 1, 50.0 * (i + 1))
                    put_short_str(reply, at + 32, 23, ("第%d期" % (self.period - 1 - i)).encode("gbk"))
                struct.pack_into("<i", reply, 1129, 2)
        elif cmd == 52:
            self.header(f, cmd)
            n = f.u32("n", 12)
            if n is not None:
                f.size(16 + n)
                if n > 2048:
                    f.fail("chat of %d bytes, more than 2048" % n)
                raw = msg[16:16 + n]
                try:
                    f.fields["text"] = raw.decode("gbk")
                except UnicodeDecodeError:
                    f.fail("chat text is not GBK")
                broadcast = struct.pack("<IIII", 52, o["user"], 0, len(raw)) + raw
        elif cmd == 280:
            f.size(24)
            self.header(f, cmd)
            pos = f.u32("pos", 12)
            amount = f.f64("amount", 16)
            if pos is not None and pos > 3:
                f.fail("betting position %d outside 0..3" % pos)
            if pos is not None and amount is not None:
                self.money -= amount
                broadcast = struct.pack("<IIidB", 230, o["user"], pos, amount, 0)
        elif cmd == 53:
            f.size(53)
            self.header(f, cmd)
            digest = f.hex32("bank_md5", 12)
            amount = f.f64("amount", 45)
            ok = digest == md5_hex(o["bank_password"]) and amount is not None and amount <= self.bank
            if digest != md5_hex(o["bank_password"]):
                f.fields["wrong_password"] = True
            if ok:
                self.bank -= amount
                self.money += amount
            reply = struct.pack("<IIBdd", 54, o["user"], 0 if ok else 1, self.bank, self.money)
        elif cmd in (57, 122):
            f.size(20)
            self.header(f, cmd)
            amount = f.f64("amount", 12)
            if cmd == 57 and amount is not None:
                ok = amount <= self.money
                if ok:
                    self.money -= amount
                    self.bank += amount
                reply = struct.pack("<IIBdd", 58, o["user"], 0 if ok else 2, self.bank, self.money)
        elif cmd == 59:
            f.size(344)
            self.header(f, cmd)
            count = struct.unpack_from("<i", msg, 12)[0] if len(msg) >= 16 else -1
            f.fields["count"] = count
            if not 0 <= count <= 20:
                f.fail("ticket count %d outside 0..20" % count)
            tickets = 0
            items = []
            for i in range(20):
                at = 16 + 16 * i
                if at + 16 > len(msg):
                    break
                num = list(struct.unpack_from("<3i", msg, at))
                n = struct.unpack_from("<i", msg, at + 12)[0]
                if i < count:
                    if any(not 0 <= d <= 9 for d in num) or not 1 <= n <= 20:
                        f.fail("ticket %d: digits %r count %d" % (i, num, n))
                    tickets += n
                    items.append({"num": num, "count": n})
                elif any(msg[at:at + 16]):
                    f.fail("ticket %d beyond the count is not zero" % i)
            f.fields["tickets"] = items
            total = f.f64("total", 336)
            if total is not None and total != tickets * o["ticket_price"]:
                f.fail("total %r, expected %r" % (total, tickets * o["ticket_price"]))
            if total is not None and len(msg) == 344:
                self.money -= total
                reply = bytearray(353)
                struct.pack_into("<IIi", reply, 0, 60, o["user"], self.period)
                reply[12:336] = msg[12:336]
                struct.pack_into("<Bdd", reply, 336, 0, self.money, 999.0)
        else:
            f.fail("unknown command")
        f.report(cmd, addr)
        if reply is not None:
            self.answer(addr, reply)
        if broadcast is not None:
            self.to_all(broadcast)

    def other_peer(self):
        if self.other is None:
            self.other = packudp.PackUdpPeer((self.o["bind"][0], 0), None)
        return self.other

    def control(self, obj):
        if obj.get("push") != "raw":
            raise ValueError("unknown control line")
        data = bytes.fromhex(obj["hex"])
        peer = self.other_peer() if obj.get("via") == "other" else self.peer
        if obj.get("to"):
            targets = [parse_addr(obj["to"])]
        else:
            with self.lock:
                targets = list(self.clients)
        tries = int(obj.get("tries", 30))
        pace = max(1, int(obj.get("pace", 16)))
        sent = 0
        for _ in range(int(obj.get("repeat", 1))):
            for t in targets:
                # Paced as packudp paces the chunks of one message (16 a
                # millisecond unless told): a burst must not flood the
                # client's small receive buffer.
                if sent and sent % pace == 0:
                    time.sleep(0.001)
                peer.send_pack(t, data, tries)
                sent += 1
        emit("PUSHED", {"size": len(data), "count": int(obj.get("repeat", 1)) * len(targets)})

    def close(self):
        self.peer.close()
        if self.other is not None:
            self.other.close()


def main(argv):
    o = {"bind": ("127.0.0.1", PORT), "user": 10001, "password": "secret",
         "bank_password": "bank", "session": 777, "error": 0, "desk": {},
         "money": 1000.0, "bank": 5000.0, "ticket_price": 2.0}
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--bind":
            host, _, port = args.pop(0).partition(":")
            o["bind"] = (host, int(port or PORT))
        elif a == "--user":
            o["user"] = int(args.pop(0))
        elif a == "--password":
            o["password"] = args.pop(0)
        elif a == "--bank-password":
            o["bank_password"] = args.pop(0)
        elif a == "--session":
            o["session"] = int(args.pop(0))
        elif a == "--error":
            o["error"] = int(args.pop(0))
        elif a == "--desk":
            o["desk"] = json.loads(args.pop(0))
        elif a == "--money":
            o["money"] = float(args.pop(0))
        elif a == "--bank":
            o["bank"] = float(args.pop(0))
        elif a == "--ticket-price":
            o["ticket_price"] = float(args.pop(0))
        else:
            print(__doc__, file=sys.stderr)
            return 2
    server = BullServer(o)
    return serve(server.peer.addr[1], server.control, server.close)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
