#!/usr/bin/env python3
"""Scripted lamp-wheel game server: one reliable-UDP endpoint (lampudp.py)
on port 44008 of its own address, written from the wire tables. Answers the
login (15000 -> 15001, checking the MD5 of the GBK password), the game
information request (15005 -> 15006), the banker list request
(150013 -> 150014), bets (150027 -> 150028 and 150024), banker applications
(150015 -> 150016) and resignations (150020 -> 150021); echoes chat (17001)
to every client; records keep-alives (15002), logouts (15003), the desk
switch (16009), the end of a draw (150025) and the winners request (15011).
Every request is checked field by field and printed as "RECV <json>" (see
chatpeer.py) with "acked": whether it asked for acknowledgements.

    lamp_server.py --bind 127.0.0.31[:44008] [--user 10001]
                   [--password 密码] [--session 777] [--result 0]
                   [--coins 1000] [--round] [--bet-ms 40000]
                   [--draw-ms 25000] [--first-ms MS] [--confirm-s 3]
                   [--seed 1] [--crowd 0] [--percent 10] [--cells JSON]
                   [--deposit 1000000] [--crowd-chat 0.3]
    lamp_server.py --client HOST[:44008] [--user 10001 --password 密码]

With --round the server paces rounds itself, as the game's server does:
each begins with 16011 in state 0 and --bet-ms of betting time (the first
round with --first-ms, when given) to every client; a bet (150027) is
answered by 150028 to every client; --confirm-s seconds before the end of
the betting time the round's stakes are confirmed, 150024 with each
bettor's totals to every client and 15008 with the own balance to the own
client, and later bets are refused (error 6); then 16011 in state 1 names
the winning cell, drawn from a generator seeded with --seed. --draw-ms
later every bettor with a client gets 150026 and every client 15004 (the
round's number), and the next round begins. --crowd other bettors (ids
20001 on) bet at random moments of the betting time. Cell i wins brand
i mod 4 and row (i div 4) mod 2, as the game information (15006) says;
--cells gives another table of 32 pairs [brand, row] for 15006 and the
payout; the winning area pays its stake times its odds (big row 40, 30, 20, 10 by
brand, small row 5): 150026 carries that payout as the amount, the part
above the stake as the won amount, --percent as the percentage, the
balance, and the bank's balance. Each round's books are printed as one
line "BOOK <json>" once it is paid: its number, the cell, the winning
area, each bettor's stakes per area, total, payout and balance, the ten
cells of the desk state, and the bank: its holder, coins and rounds and
the queue.

The bank in --round: the system holds it until a player does. The own
user (150015) and the crowd (now and then) apply; 150016 answers 3 to the
banker or an applicant already queued, 1 when the coins are under
--deposit, 2 when the ten places are taken, else 0, and a changed queue
goes to every client as 150017 and 150014 (150013 is answered by 150014).
Before each round the banker leaves (150022 to the own user: 0 resigned by
150020, which 150021 answers with 0 for the banker, 1 otherwise; 1 the
bank's coins under the deposit; 2 after 20 rounds) and the first
applicant takes the bank with all its coins (150019 to every client,
150018 to the own user); every round begins with 16011 and 16012, and the
round's stakes and payouts go to the player's bank while one holds it (the
banker's own bets are refused, error 4). 15011 is answered by 15012 with
the winners of the round drawn last, known from its draw on (each bettor
whom the area pays, with the payout). The crowd chats
now and then (--crowd-chat: the chance a round for each); the own user's
chat goes to the other clients (without --round it is echoed to all).

Prints "PORT <n>" once bound and runs until stdin closes. Control lines on
stdin (JSON):
    {"push": 16011, "fields": {...}, "cut": 0, "to": "ip:port",
     "repeat": 1, "tries": 100, "via": "other", "pace": 16}
        builds the message of that command from its named fields (see
        ENCODERS; missing fields are 0 or empty) at the length of its
        furthest field, less "cut" bytes, and sends it to "to" (default:
        every client seen so far); "via": "other" sends from a second
        endpoint on another port of the same address.
    {"push": "raw", "hex": "...", ...}  the bytes as given.
    {"status": 1}  prints "STATUS {"pending": n, "violations": [...]}":
        reliable messages still waiting for acknowledgements and every
        datagram that broke the layout.

With --client it is a client instead: it logs in to the server at HOST and
prints the answer as "REPLY <json>".

A session: start the server, then log in to it.

    $ tests/peers/lamp_server.py --bind 127.0.0.93 --password secret --session 9
    PORT 44008
    $ tests/peers/lamp_server.py --client 127.0.0.93 --password secret
    REPLY {"cmd": 15001, "session": 9, "result": 0, "user": 10001, "nick": "user10001", "coins": 1000.0}
"""

import json
import os
import random
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lampudp  # noqa: E402
import peercli  # noqa: E402
from chatpeer import Fields, emit, md5_hex, push_control, put_short_str, serve  # noqa: E402

PORT = 44008
BIG_ODDS = (40, 30, 20, 10)   # by brand; the small row pays SMALL_ODDS
SMALL_ODDS = 5
BANK_START = 100000000.0
CROWD_MAX = 8
HEADER_CMDS = (15002, 15003, 15005, 15011, 150013, 150015, 150020, 150025)
DEPOSIT = 1000000.0
CROWD_LINES = ("大家好", "这把押大的", "又输了……", "店长加油", "谁来坐庄？", "好运来", "hi all", "666")


# ----- Notifications, built from named fields -----------------------------------

def s(raw_text, cap):
    """string[cap] bytes of a GBK text (cut to cap bytes)."""
    out = bytearray(cap + 1)
    put_short_str(out, 0, cap, raw_text.encode("gbk"))
    return bytes(out)


def user_block(f):
    """34 bytes: u32 id, string[21] nick, f64 coins."""
    return struct.pack("<I", f.get("id", 0)) + s(f.get("nick", ""), 21) + struct.pack("<d", f.get("coins", 0.0))


def desk_block(f):
    """92 bytes: u8 state, 3 pad, i32 remaining ms, i32 winning cell, 4 bytes,
    ten records of 8 bytes (i32 cell, 4 bytes); the tenth holds only its cell."""
    hist = (list(f.get("history", [])) + [0] * 10)[:10]
    out = struct.pack("<B3xii4x", f.get("state", 0), f.get("remain", 0), f.get("win", 0))
    for i, c in enumerate(hist):
        out += struct.pack("<i", c) + (bytes(4) if i < 9 else b"")
    assert len(out) == 92
    return out


def queue_block(names):
    """244 bytes: i32 (not read), ten entries of u32 and string[19]."""
    names = (list(names) + [""] * 10)[:10]
    out = struct.pack("<i", 0)
    for i, n in enumerate(names):
        out += struct.pack("<I", 1000 + i if n else 0) + s(n, 19)
    assert len(out) == 244
    return out


def banker_list(cmd, f):
    out = struct.pack("<I", cmd) + s(f.get("name", ""), 19) + struct.pack(
        "<i4xdd", f.get("rounds", 0), f.get("coins", 0.0), f.get("deposit", 0.0))
    out += queue_block(f.get("queue", [])) + struct.pack("<I", f.get("banker", 0))
    assert len(out) == 296
    return out


DEFAULT_CELLS = [[i % 4, (i // 4) % 2] for i in range(32)]


def game_info(f):
    cells = list(f.get("cells", DEFAULT_CELLS))
    area = bytes.fromhex(f.get("area_hex", "")).ljust(144, b"\0")[:144]
    out = struct.pack("<I", 15006) + area
    for i in range(32):
        brand, row = cells[i] if i < len(cells) else (0, 0)
        out += struct.pack("<BBB", i, brand, row) + bytes(17)
    assert len(out) == 788
    return out


def winner_list(f):
    winners = f.get("winners", [])
    count = f.get("count", len(winners))
    out = struct.pack("<Ii", 15012, count)
    for i, (name, amount) in enumerate(winners):
        out += struct.pack("<I", 5000 + i) + s(name, 16) + struct.pack("<d", amount)
    return out


def chat(f):
    text = f.get("text", "").encode("gbk")
    n = f.get("len", len(text))
    return (struct.pack("<II", 17001, f.get("sender", 0)) + s(f.get("name", ""), 16)
            + struct.pack("<II", f.get("session", 0), n) + text)


def bet_ans(f):
    areas = (list(f.get("areas", [])) + [0.0] * 8)[:8]
    out = struct.pack("<IIdB", 150024, f.get("user", 0), f.get("coins", 0.0), f.get("result", 0))
    out += struct.pack("<8d", *areas) + bytes(7) + struct.pack("<d", f.get("total", 0.0))
    assert len(out) == 96
    return out


def area_of_cell(cell, cells=None):
    """The area a cell wins by the cell table of 15006 (by default brand
    cell mod 4, row (cell div 4) mod 2); areas 0..3 are the big row."""
    brand, row = (cells or DEFAULT_CELLS)[cell]
    return brand if row == 1 else 4 + brand


def pair_index(area):
    """Where an area's value stands in 150024: brand x 2 + row."""
    brand, big = area % 4, area < 4
    return brand * 2 + (1 if big else 0)


def odds(area):
    return BIG_ODDS[area] if area < 4 else SMALL_ODDS


ENCODERS = {
    15001: lambda f: (struct.pack("<IIB", 15001, f.get("session", 0), f.get("result", 0))
                      + user_block(f.get("user", {})) + b"\0" + desk_block(f.get("desk", {}))),
    15004: lambda f: struct.pack("<IH", 15004, f.get("value", 0)),
    15006: game_info,
    15008: lambda f: struct.pack("<I4xiB", 15008, f.get("coins", 0), f.get("result", 0)),
    15012: winner_list,
    16011: lambda f: struct.pack("<I", 16011) + desk_block(f),
    16012: lambda f: struct.pack("<IIi4xddI", 16012, f.get("holder", 0), f.get("rounds", 0),
                                 f.get("coins", 0.0), f.get("deposit", 0.0), f.get("banker", 0)),
    17001: chat,
    150014: lambda f: banker_list(150014, f),
    150016: lambda f: struct.pack("<I4xB", 150016, f.get("result", 0)),
    150017: lambda f: struct.pack("<I", 150017) + queue_block(f.get("queue", [])),
    150018: lambda f: struct.pack("<I4xd", 150018, f.get("coins", 0.0)),
    150019: lambda f: banker_list(150019, f),
    150021: lambda f: struct.pack("<II", 150021, f.get("value", 0)),
    150022: lambda f: struct.pack("<I4xdi", 150022, f.get("coins", 0.0), f.get("reason", 0)),
    150024: bet_ans,
    150026: lambda f: struct.pack("<I4xdi4xddddd", 150026, f.get("amount", 0.0), f.get("percentage", 0),
                                  f.get("coins", 0.0), f.get("won", 0.0), f.get("banker_coins", 0.0),
                                  f.get("a", 0.0), f.get("b", 0.0)),
    150028: lambda f: struct.pack("<II8xB3xid", 150028, f.get("user", 0), f.get("error", 0),
                                  f.get("area", 0), f.get("amount", 0.0)),
}


def encode(cmd, fields):
    if cmd not in ENCODERS:
        raise ValueError("no encoder for %r" % cmd)
    return ENCODERS[cmd](fields or {})


class LampServer:
    def __init__(self, o):
        self.o = o
        self.session = 0
        self.coins = o["coins"]
        self.clients = []
        self.lock = threading.Lock()
        self.peer = lampudp.LampPeer(o["bind"], on_message=self.on_message)
        self.other = None
        self.own_addr = None       # where the own user logged in from
        self.stopping = threading.Event()
        self.rounds = None
        if o.get("round"):
            self.rounds = Rounds(self, o)
            self.rounds.start()

    def header(self, f, cmd):
        # A keep-alive may go out before the login (no user, no session).
        user = f.u32("user", 4)
        session = f.u32("session", 8)
        users = (0, self.o["user"]) if cmd == 15002 else (self.o["user"],)
        if user not in users:
            f.fail("user %r, expected %r" % (user, self.o["user"]))
        # Until the login answer arrives the client sends session 0.
        if session not in (0, self.session):
            f.fail("session %r, expected 0 or %r" % (session, self.session))

    def send(self, addr, data):
        self.peer.send_pack(addr, bytes(data), 100)

    def to_all(self, data, but=None):
        with self.lock:
            clients = [c for c in self.clients if c != but]
        for c in clients:
            self.send(c, data)

    def to_own(self, data):
        if self.own_addr:
            self.send(self.own_addr, data)

    def on_message(self, peer, addr, msg, need_ack):
        with self.lock:
            if addr not in self.clients:
                self.clients.append(addr)
        if len(msg) < 4:
            emit("RECV", {"cmd": None, "size": len(msg), "from": "%s:%d" % addr,
                          "fields": {"acked": bool(need_ack)}, "errors": ["shorter than a command"]})
            return
        cmd = struct.unpack_from("<I", msg, 0)[0]
        f = Fields(msg)
        f.fields["acked"] = bool(need_ack)
        o = self.o
        replies = []
        broadcast = None
        if cmd == 15000:
            f.size(44)
            f.u32("user", 4, o["user"])
            if len(msg) > 8 and msg[8] != 32:
                f.fail("digest length byte %d, expected 32" % msg[8])
            digest = f.hex32("password_md5", 8)
            f.zero(41, 44)
            good = digest == md5_hex(o["password"])
            if not good:
                f.fail("password digest does not match")
            result = o["result"] if good else 1
            self.session = o["session"] if result == 0 else 0
            if result == 0:
                self.own_addr = addr
            desk = (self.rounds.desk() if self.rounds else
                    {"state": 0, "remain": 25000, "win": 7, "history": list(range(3, 13))})
            replies.append(encode(15001, {
                "session": self.session, "result": result,
                "user": {"id": o["user"], "nick": "user%d" % o["user"], "coins": self.coins},
                "desk": desk}))
        elif cmd in HEADER_CMDS:
            f.size(12)
            self.header(f, cmd)
            if cmd == 15005:
                replies.append(encode(15006, {"cells": o["cells"]}))
            elif self.rounds and cmd in (15011, 150013, 150015, 150020):
                replies += self.rounds.request(cmd)
            elif cmd == 150013:
                replies.append(encode(150014, {"name": "", "rounds": 0, "queue": ["排队甲", "", "排队乙"]}))
            elif cmd == 150015:
                replies.append(encode(150016, {"result": 0}))
            elif cmd == 150020:
                replies.append(encode(150021, {"value": 0}))
        elif cmd == 16009:
            f.size(16)
            self.header(f, cmd)
            on = f.u8("on", 12)
            if on not in (0, 1, None):
                f.fail("switch %r, expected 0 or 1" % on)
            f.zero(13, 16)
        elif cmd == 17001:
            f.u32("user", 4, o["user"])
            if len(msg) >= 25 and any(msg[8:25]):
                f.fail("sender name not empty: %s" % msg[8:25].hex())
            session = f.u32("session", 25)
            if session not in (0, self.session):
                f.fail("session %r, expected 0 or %r" % (session, self.session))
            n = f.u32("n", 29)
            if n is not None:
                f.size(33 + n)
                if n > 200:
                    f.fail("chat of %d bytes, more than 200" % n)
                raw = msg[33:33 + n]
                try:
                    f.fields["text"] = raw.decode("gbk")
                except UnicodeDecodeError:
                    f.fail("chat text is not GBK")
                line = encode(17001, {"sender": o["user"], "name": "user%d" % o["user"],
                                      "text": f.fields.get("text", "")})
                if self.rounds:
                    # The sender shows its own line: the others get it.
                    self.to_all(line, but=addr)
                else:
                    broadcast = line
        elif cmd == 150027:
            f.size(24)
            self.header(f, cmd)
            area = struct.unpack_from("<i", msg, 12)[0] if len(msg) >= 16 else None
            f.fields["area"] = area
            amount = f.f64("amount", 16)
            if area is None or not 0 <= area <= 7:
                f.fail("area %r outside 0..7" % area)
            elif amount is not None and self.rounds:
                broadcast = self.rounds.bet(o["user"], area, amount)
            elif amount is not None:
                self.coins -= amount
                areas = [0.0] * 8
                areas[area] = amount
                replies.append(encode(150028, {"user": o["user"], "error": 0, "area": area, "amount": amount}))
                replies.append(encode(150024, {"user": o["user"], "coins": self.coins, "result": 0,
                                               "areas": areas, "total": amount}))
        else:
            f.fail("unknown command")
        f.report(cmd, addr)
        for r in replies:
            self.send(addr, r)
        if broadcast is not None:
            self.to_all(broadcast)

    def other_peer(self):
        if self.other is None:
            self.other = lampudp.LampPeer((self.o["bind"][0], 0))
        return self.other

    def control(self, obj):
        if "status" in obj:
            with self.peer.lock:
                st = {"pending": len(self.peer.pending), "violations": list(self.peer.violations)}
            emit("STATUS", st)
            return
        peer = self.other_peer() if obj.get("via") == "other" else self.peer
        push_control(obj, encode, peer, self.client_list, 100)

    def client_list(self):
        with self.lock:
            return list(self.clients)

    def close(self):
        self.stopping.set()
        if self.rounds:
            self.rounds.join()
        self.peer.close()
        if self.other is not None:
            self.other.close()


class Rounds:
    """The round clock of --round: betting time, confirmation, draw and
    payout, on a thread of its own; bets arrive from the receive thread."""

    def __init__(self, server, o):
        self.server = server
        self.o = o
        self.cells = random.Random(o["seed"])      # the winning cells: the seed alone decides them
        self.rng = random.Random(o["seed"] + 1)    # the crowd's moments, areas and chips
        self.lock = threading.Lock()
        self.number = 0
        self.state = 0
        self.ends = time.monotonic() + o["first_ms"] / 1000.0
        self.win = 0
        self.open = False                # bets taken
        self.stakes = {}                 # bettor id -> 8 stakes by area
        self.crowd_coins = {20001 + i: 50000000.0 for i in range(o["crowd"])}
        self.bank = BANK_START
        # The last ten cells, oldest first; drawn before the first round
        # too, so that every desk state has ten.
        first = random.Random(o["seed"] + 2)
        self.history = [first.randrange(32) for _ in range(10)]
        # The bank: held by the system (None) or a player whose coins all
        # stand in it; the queue of applicants; the last round's winners.
        self.banker = None
        self.banker_rounds = 0
        self.banker_coins = 0.0
        self.resigning = False
        self.queue = []
        self.winners = []
        self.thread = threading.Thread(target=self.run, daemon=True)

    def start(self):
        self.thread.start()

    def join(self):
        self.thread.join(timeout=5)

    def desk(self):
        """The desk state block as it stands (for the login answer)."""
        with self.lock:
            remain = max(0, int((self.ends - time.monotonic()) * 1000))
            return {"state": self.state, "remain": remain, "win": self.win, "history": list(self.history)}

    def coins_of(self, who):
        return self.server.coins if who == self.o["user"] else self.crowd_coins[who]

    def set_coins(self, who, coins):
        if who == self.o["user"]:
            self.server.coins = coins
        else:
            self.crowd_coins[who] = coins

    def name_of(self, who):
        return "user%d" % who if who == self.o["user"] else "玩家%d" % who

    # ----- The bank (called with self.lock held) -----

    def bank_fields(self):
        """The fields of 150014 and 150019 as the bank stands."""
        return {"name": self.name_of(self.banker) if self.banker else "", "rounds": self.banker_rounds,
                "coins": self.banker_coins if self.banker else self.bank, "deposit": self.o["deposit"],
                "queue": [self.name_of(w) for w in self.queue], "banker": self.banker or 0}

    def bank_info(self):
        """16012: the holder (0 the system), rounds, coins, deposit, banker."""
        return encode(16012, {"holder": self.banker or 0, "rounds": self.banker_rounds,
                              "coins": self.banker_coins if self.banker else self.bank,
                              "deposit": self.o["deposit"], "banker": self.banker or 0})

    def apply(self, who):
        """150016's result for an application: 3 when the bank or a place is
        already the applicant's, 1 when the coins are under the deposit, 2
        when the ten places are taken, else 0 (queued)."""
        if who == self.banker or who in self.queue:
            return 3
        if self.coins_of(who) < self.o["deposit"]:
            return 1
        if len(self.queue) >= 10:
            return 2
        self.queue.append(who)
        return 0

    def queue_changed(self):
        msgs = [encode(150017, {"queue": [self.name_of(w) for w in self.queue]}),
                encode(150014, self.bank_fields())]
        for m in msgs:
            self.server.to_all(m)

    def rotate(self):
        """Before a round: the banker leaves (resigned 0, coins under the
        deposit 1, twenty rounds 2) and the first applicant takes the bank.
        Gives the messages for every client and those for the own client."""
        own = self.o["user"]
        to_all, to_own = [], []
        if self.banker:
            reason = (0 if self.resigning else 1 if self.banker_coins < self.o["deposit"]
                      else 2 if self.banker_rounds >= 20 else None)
            if reason is not None:
                who = self.banker
                self.set_coins(who, self.coins_of(who) + self.banker_coins)
                if who == own:
                    to_own.append(encode(150022, {"coins": self.coins_of(who), "reason": reason}))
                emit("BANK", {"off": who, "reason": reason, "coins": self.coins_of(who)})
                self.banker, self.banker_rounds, self.banker_coins, self.resigning = None, 0, 0.0, False
                to_all.append(encode(150014, self.bank_fields()))
        while not self.banker and self.queue:
            who = self.queue.pop(0)
            if self.coins_of(who) < self.o["deposit"]:
                continue
            # All the new banker's coins stand in the bank.
            self.banker, self.banker_rounds, self.banker_coins = who, 0, self.coins_of(who)
            self.set_coins(who, 0.0)
            if who == own:
                to_own.append(encode(150018, {"coins": 0.0}))
            emit("BANK", {"banker": who, "coins": self.banker_coins})
            to_all.append(encode(150019, self.bank_fields()))
            to_all.append(encode(150017, {"queue": [self.name_of(w) for w in self.queue]}))
        return to_all, to_own

    def request(self, cmd):
        """The answers to the own user's 15011, 150013, 150015 and 150020."""
        own = self.o["user"]
        changed = False
        with self.lock:
            if cmd == 15011:
                out = [encode(15012, {"winners": self.winners[:40], "count": len(self.winners[:40])})]
            elif cmd == 150013:
                out = [encode(150014, self.bank_fields())]
            elif cmd == 150015:
                result = self.apply(own)
                changed = result == 0
                out = [encode(150016, {"result": result})]
            else:
                ok = self.banker == own
                self.resigning = self.resigning or ok
                out = [encode(150021, {"value": 0 if ok else 1})]
        if changed:
            with self.lock:
                self.queue_changed()
        return out

    def bet(self, who, area, amount):
        """Books one bet; gives the 150028 for every client (a refusal too:
        other clients ignore it)."""
        with self.lock:
            coins = self.coins_of(who)
            if who == self.banker:
                error = 4
            elif not self.open:
                error = 6
            elif not amount > 0:
                error = 1
            elif amount > coins:
                error = 7
            else:
                error = 0
                if who == self.o["user"]:
                    self.server.coins -= amount
                else:
                    self.crowd_coins[who] -= amount
                self.stakes.setdefault(who, [0.0] * 8)[area] += amount
        return encode(150028, {"user": who, "error": error, "area": area, "amount": amount})

    def wait_until(self, t):
        """False when the server stops first."""
        while True:
            left = t - time.monotonic()
            if left <= 0:
                return True
            if self.server.stopping.wait(min(left, 0.05)):
                return False

    def run(self):
        o = self.o
        length = o["first_ms"]
        while True:
            with self.lock:
                self.number += 1
                self.state = 0
                self.open = True
                self.stakes = {}
                start = time.monotonic()
                self.ends = start + length / 1000.0
                desk = {"state": 0, "remain": length, "win": self.win, "history": list(self.history)}
                bank_all, bank_own = self.rotate()
                info = self.bank_info()
            for m in bank_own:
                self.server.to_own(m)
            for m in bank_all:
                self.server.to_all(m)
            self.server.to_all(encode(16011, desk))
            self.server.to_all(info)
            confirm_at = self.ends - o["confirm_s"]
            # The crowd: two bets each, now and then a chat line or an
            # application for the bank.
            span = max(0.6, confirm_at - start - 0.5)
            acts = [(start + self.rng.uniform(0.5, span), who, "bet") for who in self.crowd_coins for _ in range(2)]
            for who in self.crowd_coins:
                if self.rng.random() < o["crowd_chat"]:
                    acts.append((start + self.rng.uniform(0.5, span), who, "chat"))
                if self.rng.random() < 0.15:
                    acts.append((start + self.rng.uniform(0.5, span), who, "apply"))
            for t, who, what in sorted(acts):
                if not self.wait_until(t):
                    return
                if what == "bet":
                    chip = self.rng.choice((1000.0, 10000.0, 100000.0))
                    self.server.to_all(self.bet(who, self.rng.randrange(8), chip))
                elif what == "chat":
                    self.server.to_all(encode(17001, {"sender": who, "name": self.name_of(who),
                                                      "text": self.rng.choice(CROWD_LINES)}))
                else:
                    with self.lock:
                        if self.apply(who) == 0:
                            self.queue_changed()
            if not self.wait_until(confirm_at):
                return
            self.confirm()
            if not self.wait_until(self.ends):
                return
            with self.lock:
                self.state = 1
                self.win = self.cells.randrange(32)
                self.history = self.history[1:] + [self.win]
                # The winners are known with the cell (15011 during the draw).
                area = area_of_cell(self.win, o["cells"])
                self.winners = [[self.name_of(who), st[area] * odds(area)]
                                for who, st in sorted(self.stakes.items()) if st[area] > 0]
                self.ends = time.monotonic() + o["draw_ms"] / 1000.0
                desk = {"state": 1, "remain": o["draw_ms"], "win": self.win, "history": list(self.history)}
            self.server.to_all(encode(16011, desk))
            if not self.wait_until(self.ends):
                return
            self.pay()
            length = o["bet_ms"]

    def confirm(self):
        own = self.o["user"]
        with self.lock:
            self.open = False
            books = sorted(self.stakes.items())
            own_bet = own in self.stakes
        for who, stakes in books:
            values = [0.0] * 8
            for area, v in enumerate(stakes):
                values[pair_index(area)] = v
            self.server.to_all(encode(150024, {"user": who, "coins": self.coins_of(who), "result": 0,
                                               "areas": values, "total": sum(stakes)}))
        if own_bet and self.server.own_addr:
            coins = int(min(self.server.coins, 2 ** 31 - 1))
            self.server.send(self.server.own_addr, encode(15008, {"coins": coins, "result": 0}))

    def pay(self):
        o = self.o
        area = area_of_cell(self.win, o["cells"])
        book = {"round": self.number, "cell": self.win, "area": area, "bettors": {}}
        with self.lock:
            for who, stakes in sorted(self.stakes.items()):
                payout = stakes[area] * odds(area)
                total = sum(stakes)
                if who == o["user"]:
                    self.server.coins += payout
                else:
                    self.crowd_coins[who] += payout
                # A player's bank takes the round when a player holds it.
                if self.banker:
                    self.banker_coins += total - payout
                else:
                    self.bank += total - payout
                book["bettors"][str(who)] = {"stakes": stakes, "total": total, "payout": payout,
                                             "won": payout - stakes[area] if payout else 0.0,
                                             "coins": self.coins_of(who)}
            book["history"] = list(self.history)
            if self.banker:
                self.banker_rounds += 1
            book["banker"] = self.banker or 0
            book["banker_coins"] = self.banker_coins if self.banker else self.bank
            book["banker_rounds"] = self.banker_rounds
            book["queue"] = [self.name_of(w) for w in self.queue]
            book["bank"] = self.bank
            bank_now = book["banker_coins"]
        own = book["bettors"].get(str(o["user"]))
        if own and self.server.own_addr:
            self.server.send(self.server.own_addr, encode(150026, {
                "amount": own["payout"], "percentage": o["percent"], "coins": own["coins"],
                "won": own["won"], "banker_coins": bank_now}))
        self.server.to_all(encode(15004, {"value": self.number & 0xFFFF}))
        emit("BOOK", book)


def _bind(text):
    """HOST or HOST:PORT (the port defaults to the game's)."""
    host, sep, port = text.partition(":")
    if not host or (sep and (not port.isdigit() or int(port) > 65535)):
        raise peercli.argparse.ArgumentTypeError("%r is not HOST or HOST:PORT" % text)
    return host, int(port) if sep else PORT


def _length(text):
    if not text.isdigit() or not 1000 <= int(text) <= 3600000:
        raise peercli.argparse.ArgumentTypeError("%r is not a length of 1000..3600000 ms" % text)
    return int(text)


def _byte(text):
    if not text.isdigit() or int(text) > 255:
        raise peercli.argparse.ArgumentTypeError("%r is not a byte 0..255" % text)
    return int(text)


def _cells(text):
    """The cell table of 15006: 32 pairs [brand 0..3, row 0..1] as JSON."""
    try:
        cells = json.loads(text)
        ok = (isinstance(cells, list) and len(cells) == 32
              and all(isinstance(c, list) and len(c) == 2 and c[0] in range(4) and c[1] in (0, 1) for c in cells))
    except ValueError:
        ok = False
    if not ok:
        raise peercli.argparse.ArgumentTypeError("%r is not 32 pairs [brand 0..3, row 0..1]" % text)
    return cells


def client(server, user, password, wait=5.0):
    """Logs in to server and prints the login answer as "REPLY <json>"."""
    got = []
    arrived = threading.Event()

    def on_message(_peer, _addr, msg, _need_ack):
        if len(msg) >= 4 and struct.unpack_from("<I", msg, 0)[0] == 15001:
            got.append(msg)
            arrived.set()

    peer = lampudp.LampPeer((server[0], 0), on_message=on_message)
    try:
        req = bytearray(44)
        struct.pack_into("<II", req, 0, 15000, user)
        put_short_str(req, 8, 32, md5_hex(password).encode("ascii"))
        peer.send_pack(server, bytes(req), 100)
        if not arrived.wait(wait):
            sys.stderr.write("no answer 15001 from %s:%d within %g s\n" % (server[0], server[1], wait))
            return 1
        a = got[0]
        nick_len = min(a[13], 21)
        emit("REPLY", {"cmd": 15001, "session": struct.unpack_from("<I", a, 4)[0], "result": a[8],
                       "user": struct.unpack_from("<I", a, 9)[0],
                       "nick": a[14:14 + nick_len].decode("gbk", "replace"),
                       "coins": struct.unpack_from("<d", a, 35)[0]})
        return 0
    finally:
        peer.close()


def main(argv):
    p = peercli.parser(__doc__)
    p.add_argument("--bind", type=_bind, default=("127.0.0.1", PORT), metavar="HOST[:PORT]")
    p.add_argument("--user", type=int, default=10001)
    p.add_argument("--password", default="secret")
    p.add_argument("--session", type=int, default=777)
    p.add_argument("--result", type=_byte, default=0, metavar="0..255")
    p.add_argument("--coins", type=float, default=1000.0)
    p.add_argument("--client", type=_bind, metavar="HOST[:PORT]")
    p.add_argument("--round", action="store_true")
    p.add_argument("--bet-ms", type=_length, default=40000, metavar="MS")
    p.add_argument("--draw-ms", type=_length, default=25000, metavar="MS")
    p.add_argument("--first-ms", type=_length, metavar="MS")
    p.add_argument("--confirm-s", type=int, default=3, metavar="S")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--crowd", type=int, choices=range(0, CROWD_MAX + 1), default=0, metavar="0..%d" % CROWD_MAX)
    p.add_argument("--percent", type=int, default=10)
    p.add_argument("--cells", type=_cells, default=DEFAULT_CELLS, metavar="JSON")
    p.add_argument("--deposit", type=float, default=DEPOSIT)
    p.add_argument("--crowd-chat", type=float, default=0.3, metavar="0..1")
    a = p.parse_args(argv)
    if a.round and not 1 <= a.confirm_s < (a.first_ms or a.bet_ms) // 1000:
        p.error("--confirm-s must lie inside the betting time")
    if a.client:
        return client(a.client, a.user, a.password)
    o = {"bind": a.bind, "user": a.user, "password": a.password, "session": a.session,
         "result": a.result, "coins": a.coins, "round": a.round, "bet_ms": a.bet_ms, "draw_ms": a.draw_ms,
         "first_ms": a.first_ms or a.bet_ms, "confirm_s": a.confirm_s, "seed": a.seed, "crowd": a.crowd,
         "percent": a.percent, "cells": a.cells, "deposit": a.deposit, "crowd_chat": a.crowd_chat}
    try:
        server = LampServer(o)
    except OSError as e:
        peercli.cannot_bind(a.bind, e)
    return serve(server.peer.port, server.control, server.close)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
