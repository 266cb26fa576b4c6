#!/usr/bin/env python3
"""Scripted bull-game server: one packet-UDP endpoint on port 44015 of its
own address, written from the wire tables. Answers the login (1 -> 2, 488
bytes, checking the MD5 of the GBK password and a machine fingerprint of
length byte 20 and 20 hexadecimal digits), the banker requests (21 -> 22,
23 -> 24), bets (280 -> 230), the bank (53 -> 54, 57 -> 58), the purse
(570 -> 580), lottery tickets (59 -> 60) and wins (64 -> 65); echoes chat
(52) to every client; records heartbeats (3), logouts (4) and 122. Every
request is checked field by field and printed as "RECV <json>" (see
chatpeer.py) with "acked": whether it was sent for acknowledgement; one
whose size is not its command's is dropped ("dropped": true) unanswered.

    bull_server.py --bind 127.0.0.21[:44015] [--user 10001] [--password 密码]
                   [--nick NAME] [--account ID:PASSWORD[:NICK] ...]
                   [--bank-password 密码] [--session 777] [--error 0]
                   [--desk JSON] [--money 1000] [--bank 5000]
                   [--ticket-price 2]
                   [--round] [--bet-s 20] [--open-s 25] [--change-s 5]
                   [--seed 1] [--crowd 0] [--crowd-nicks JSON]
                   [--crowd-money 1000000] [--crowd-chat 0.3]
                   [--crowd-banker 0.1] [--crowd-move 0.1]
                   [--lottery-s 300] [--pool 10000] [--banker-rounds 10]
                   [--system-money 100000000]
    bull_server.py --client HOST[:44015] [--user 10001 --password 密码]

--desk gives fields of the table record (TDeskInfo) by name, e.g.
'{"State": 1, "BankerName": "庄家", "bA": [1, 10, 100]}'. A wrong password
or an unknown user gets the login error 1; --error refuses every login
with that code. Prints "PORT <n>" once bound and runs until stdin closes.

Accounts: --user, --password and --nick (default user<id>) are the own
account, with session --session; each --account adds one (session
--session plus its place), each with --money coins and --bank in the bank.
In --round mode every request but the login and the heartbeat must carry
the user and session of the login made from its address, else it is
dropped.

With --round the server runs the table itself. Phases: betting (--bet-s),
showing (--open-s), banker change (--change-s); each change goes to every
logged-in client as 51 with the phase's seconds. Bets (280) are taken
while betting, from a user's purse, and answered to all by 230: 0
accepted, 1 more than the purse, 2 when the banker could not pay the
stakes at the highest odds (betting then ends at once); a bet of the
banker, of 0 or outside betting is dropped. When betting ends the cards
come to all as 9 (294 bytes): 52 cards (cell c: rank c mod 13 + 1, ace
1 to king 13, suit c div 13), dealt from a deck shuffled by --seed alone,
five to each of the four positions and the banker (hand 4). Niu value: 12
four of a kind, 11 five faces (J, Q, K), else the best three cards whose
points (faces count 10) make a multiple of ten, the other two's points mod
10 (10 when 0), 0 when no three do. The showing order puts those two
first, then the three; other hands are sorted by rank. A position wins
(its flag) when its niu is higher than the banker's, or equal with the
higher top card (rank, then suit). Odds by niu: 1 up to 6, 2 for 7-9, 3
for 10, 5 for 11 and 12: a winning stake comes back with stake x odds of
its position's niu, a losing one stays with the banker. Half a second
into the showing every bettor's result goes to all as 262 (its stake, what
the round paid back, coins after) and the banker's as 263 (id 0: the
system's bank, with --system-money; its net score, coins after); then one
line "ROUND <json>" of the round's books. The banker change sends each
logged-in client its coins (123). At the login the client gets 5 with
everyone at the table, 10 with its last 20 results (0 won, 1 won with its
bet, 2 lost, 3 lost with its bet), 63 and 25; the others get 5 with the
new user, and 6 when it logs out (4).

Banker queue: 21 is answered by 22 (0 queued, or already queued or
banker; 2 coins under BankerMinMoney; 3 twenty queued), 23 by 24 (0 left
the queue, 1 the banker leaves at the next change, 2 neither); a changed
queue goes to all as 25. At each banker change the banker leaves when it
asked to, after --banker-rounds rounds, or with coins under the minimum
(26 to all first); then the first queued user with enough coins takes the
seat; a new banker (id 0 for the system's bank) goes to all as 27.

The bank: 57 moves coins from the purse to the bank (58: 0 done, 1 not a
positive amount, 2 more than the purse, 3 while betting or showing), 53
the other way with the bank password's digest (54: 0 done, 1 wrong password
or not a positive amount, 2 more than the bank); a done move goes to all,
a refusal to the user. 570 is answered by 580 (purse and bank).

The lottery: periods of --lottery-s seconds, numbered from 1. 59 buys
tickets at --ticket-price each (the server's own sum; 60 error 1 when the
purse is short); each purchase adds its price to the pool, which goes to
all as 62. At the end of a period it draws three digits 0..9 (seeded), sends
to all 61 with user 0 (the general announcement: winning tickets, prize per
ticket, new pool) and one 61 per winner (its winning tickets, its coins
after); half the pool is shared among the winning tickets; then 62 and 63
(the new period's seconds), and one line "DRAW <json>". 64 is answered by
65 with the user's last 20 wins, newest first.

The crowd (--crowd N, ids 20001 on, nicknames from --crowd-nicks, each
with --crowd-money coins) bets at random moments of the betting time,
chats (--crowd-chat: the chance a round for each), applies for the banker
seat (--crowd-banker), buys lottery tickets, and at each banker change
leaves or comes back (--crowd-move: the chance for each), with 6 and 5 to
all. After each change of money a line "BOOKS <json>" gives the coins and
bank of every user, the round's bets, the period's tickets, the pool, the
banker and the queue.

Control lines on stdin (JSON):
    {"push": 230, "fields": {...}, "cut": 0, "pad": 0, "to": "ip:port",
     "repeat": 1, "via": "other", "tries": 30, "pace": 16}
        builds the message of that command from its named fields (see
        ENCODERS; missing fields are 0 or empty) at its full size, less
        "cut" bytes or with "pad" zero bytes more, and sends it to "to"
        (default: every client seen so far); "via": "other" sends from a
        second endpoint on another port of the same address; "pace"
        messages go out per millisecond at most.
    {"push": "raw", "hex": "...", ...}  the bytes as given.
    {"books": 1}  prints "BOOKS <json>" (--round).
    {"draw": [d, d, d], "now": true}  the next lottery draw gives these
        digits; with "now" it happens at once (--round).

With --client it is a client instead: it logs in to the bull-game server at
HOST and prints the answer as "REPLY <json>".

A session: start the server, then log in to it.

    $ tests/peers/bull_server.py --bind 127.0.0.92 --password secret --money 250
    PORT 44015
    $ tests/peers/bull_server.py --client 127.0.0.92 --password secret
    REPLY {"cmd": 2, "error": 0, "session": 777, "user": 10001, "nick": "user10001", "money": 250.0}
"""

import heapq
import itertools
import json
import math
import os
import random
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packudp  # noqa: E402
import peercli  # noqa: E402
from chatpeer import (Fields, ask, emit, md5_hex, push_control, put_short_str, serve,  # noqa: E402
                      short_str_at)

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

# Request sizes (52 is 16 + its length field).
REQUEST_SIZES = {1: 64, 3: 12, 4: 12, 21: 12, 23: 12, 53: 53, 57: 20, 59: 344, 64: 12, 122: 20, 280: 24, 570: 12}

BETTING, SHOWING, CHANGING = 0, 1, 2
CHIPS = [100.0, 1000.0, 10000.0, 100000.0, 1000000.0, 5000000.0, 10000000.0]
BANKER_MIN = 100000.0
MAX_ODDS = 5
QUEUE_MAX = 20
HISTORY_MAX = 20
WINS_MAX = 20
SYSTEM_NICK = "系统庄家"
CROWD_MAX = 40
CROWD_NICKS = ["阿牛", "小美", "老王", "大熊", "糖糖", "星星", "晴天", "路人甲"]
# The crowd's user types: guests and members, whose list signs move.
CROWD_TYPES = [1, 0, 7, 9, 11]
CROWD_LINES = ["大家好", "牛牛！", "这把押天门", "庄家好运", "又输了……", "666", "来个牛九", "hi all"]


def crowd_chat_xml(text):
    """A crowd line as the clients send chat: chat XML of one text piece."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\r\n<Chat FontName="宋体" FontSize="12" FontColor="#000000" '
            'BackColor="#ffffff" FontIsBold="0">\r\n\t<0 Class="TEXT" Text="%s"/>\r\n</Chat>\r\n' % text)


# ----- Answers and pushes, built from named fields ----------------------------------

def gbk_str(text, cap):
    """string[cap]: a length byte and cap bytes of GBK text (cut to cap)."""
    out = bytearray(cap + 1)
    put_short_str(out, 0, cap, str(text).encode("gbk")[:cap])
    return bytes(out)


def hand_bytes(cards, win, niu):
    """THand, 29 bytes: five card cells, the win flag, the niu value."""
    return struct.pack("<5iBi", *(list(cards) + [0] * 5)[:5], win, niu) + bytes(4)


def citem_bytes(num, count):
    return struct.pack("<3ii", *(list(num) + [0] * 3)[:3], count)


def citema_bytes(items, count=None):
    """TCItemA, 324 bytes: the count, then 20 tickets ({num, count} or
    [d, d, d, count])."""
    out = struct.pack("<i", len(items) if count is None else count)
    for t in (list(items) + [None] * 20)[:20]:
        if t is None:
            out += bytes(16)
        elif isinstance(t, dict):
            out += citem_bytes(t.get("num", []), t.get("count", 0))
        else:
            out += citem_bytes(t[:3], t[3])
    return out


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


def user_of(u):
    """TcUserInfo of {id, nick, money, sex, type, header} or [id, nick, money]."""
    if isinstance(u, dict):
        return user_info(u.get("id", 0), u.get("nick", ""), u.get("money", 0.0), u.get("sex", "男"),
                         u.get("type", 1), u.get("header", 3))
    return user_info(u[0], u[1], u[2] if len(u) > 2 else 0.0)


def users_msg(f):
    """5: the count, the records, two bytes more (10 + 34 n)."""
    users = f.get("users", [])
    return (struct.pack("<Ii", 5, f.get("count", len(users))) + b"".join(user_of(u) for u in users)
            + bytes(2))


def hands_of(hands):
    hands = (list(hands) + [{}] * 5)[:5]
    return b"".join(hand_bytes(h.get("cards", []), h.get("win", 0), h.get("niu", 0)) for h in hands)


def banker_info(b):
    """TBankerInfo, 32 bytes: {id, nick, money} or [id, nick, money]."""
    if not isinstance(b, dict):
        b = {"id": b[0], "nick": b[1], "money": b[2]}
    return struct.pack("<I", b.get("id", 0)) + gbk_str(b.get("nick", ""), 16) + bytes(3) + struct.pack(
        "<d", b.get("money", 0.0))


def queue_msg(f):
    q = f.get("queue", [])
    return struct.pack("<Ii", 25, f.get("count", len(q))) + b"".join(
        banker_info(b) for b in (list(q) + [{}] * 20)[:20])


def history_msg(f):
    his = f.get("his", [])
    out = struct.pack("<I", 10)
    for h in (list(his) + [[0] * 4] * 20)[:20]:
        out += struct.pack("<4i", *(list(h) + [0] * 4)[:4])
    return out + struct.pack("<i", f.get("count", len(his)))


def chat_msg(f):
    raw = f.get("text", "").encode("gbk")
    return struct.pack("<IIII", 52, f.get("sender", 0), 0, f.get("len", len(raw))) + raw


def cbet_ans(f):
    return (struct.pack("<IIi", 60, f.get("user", 0), f.get("period", 0))
            + citema_bytes(f.get("tickets", []), f.get("count"))
            + struct.pack("<Bdd", f.get("error", 0), f.get("money", 0.0), f.get("pool", 0.0)))


def draw_msg(f):
    return struct.pack("<Ii3i4xI4xiddd", 61, f.get("period", 0), *(list(f.get("digits", [])) + [0] * 3)[:3],
                       f.get("user", 0), f.get("tickets", 0), f.get("prize", 0.0), f.get("money", 0.0),
                       f.get("pool", 0.0))


def wins_msg(f):
    wins = f.get("wins", [])
    out = struct.pack("<IIB", 65, f.get("user", 0), f.get("error", 0))
    for w in (list(wins) + [None] * WINS_MAX)[:WINS_MAX]:
        if w is None:
            out += bytes(56)
        else:
            out += struct.pack("<i3ii4xd", w.get("period", 0), *(list(w.get("digits", [])) + [0] * 3)[:3],
                               w.get("tickets", 0), w.get("prize", 0.0)) + gbk_str(w.get("note", ""), 23)
    return out + struct.pack("<i", f.get("count", len(wins)))


def login_ans(f):
    return (struct.pack("<IBxxxI", 2, f.get("error", 0), f.get("session", 0)) + user_of(f.get("user", {}))
            + bytes(2) + desk_bytes(f.get("desk", {})) + bytes(40))


def money_ans(cmd, f):
    """54 and 58 carry the bank first, 580 the purse first."""
    first, second = (f.get("money", 0.0), f.get("bank", 0.0)) if cmd == 580 else (f.get("bank", 0.0),
                                                                                  f.get("money", 0.0))
    return struct.pack("<IIBdd", cmd, f.get("user", 0), f.get("error", 0), first, second)


# Every answer and push the client reads, by command, with its size.
ENCODERS = {
    2: (488, login_ans),
    5: (None, users_msg),
    6: (8, lambda f: struct.pack("<II", 6, f.get("user", 0))),
    9: (294, lambda f: struct.pack("<I", 9) + hands_of(f.get("hands", [])) + hands_of(
        f.get("shown", f.get("hands", [])))),
    10: (328, history_msg),
    22: (9, lambda f: struct.pack("<IIB", 22, f.get("user", 0), f.get("result", 0))),
    24: (9, lambda f: struct.pack("<IIB", 24, f.get("user", 0), f.get("result", 0))),
    25: (648, queue_msg),
    26: (8, lambda f: struct.pack("<II", 26, f.get("user", 0))),
    27: (40, lambda f: struct.pack("<IId", 27, f.get("user", 0), f.get("money", 0.0))
         + gbk_str(f.get("nick", ""), 16) + bytes(7)),
    51: (12, lambda f: struct.pack("<IB3xi", 51, f.get("state", 0), f.get("seconds", 0))),
    52: (None, chat_msg),
    54: (25, lambda f: money_ans(54, f)),
    58: (25, lambda f: money_ans(58, f)),
    60: (353, cbet_ans),
    61: (60, draw_msg),
    62: (12, lambda f: struct.pack("<Id", 62, f.get("pool", 0.0))),
    63: (8, lambda f: struct.pack("<If", 63, f.get("seconds", 0.0))),
    65: (1133, wins_msg),
    123: (12, lambda f: struct.pack("<Id", 123, f.get("money", 0.0))),
    230: (21, lambda f: struct.pack("<IIidB", 230, f.get("user", 0), f.get("pos", 0), f.get("amount", 0.0),
                                    f.get("result", 0))),
    262: (32, lambda f: struct.pack("<IIddd", 262, f.get("user", 0), f.get("stake", 0.0), f.get("score", 0.0),
                                    f.get("money", 0.0))),
    263: (24, lambda f: struct.pack("<IIdd", 263, f.get("user", 0), f.get("score", 0.0), f.get("money", 0.0))),
    580: (25, lambda f: money_ans(580, f)),
    2333: (408, lambda f: struct.pack("<II", 2333, 0) + desk_bytes(f.get("desk", {}))),
}


def encode(cmd, fields=None):
    if cmd not in ENCODERS:
        raise ValueError("no encoder for %r" % cmd)
    size, build = ENCODERS[cmd]
    data = build(fields or {})
    assert size is None or len(data) == size, (cmd, len(data))
    return data


# ----- The cards ---------------------------------------------------------------------

def rank(card):
    return card % 13 + 1


def points(card):
    return min(rank(card), 10)


def niu_of(cards):
    """(niu value, showing order) of five cards."""
    ranks = [rank(c) for c in cards]
    by_rank = sorted(cards, key=lambda c: (rank(c), c // 13), reverse=True)
    if any(ranks.count(r) == 4 for r in ranks):
        return 12, by_rank
    if all(r > 10 for r in ranks):
        return 11, by_rank
    best = None
    for three in itertools.combinations(range(5), 3):
        if sum(points(cards[i]) for i in three) % 10:
            continue
        two = [i for i in range(5) if i not in three]
        value = sum(points(cards[i]) for i in two) % 10 or 10
        if best is None or value > best[0]:
            best = (value, [cards[i] for i in two] + [cards[i] for i in three])
    return best if best else (0, by_rank)


def top_card(cards):
    return max((rank(c), c // 13) for c in cards)


def odds(niu):
    return 5 if niu >= 11 else 3 if niu == 10 else 2 if niu >= 7 else 1


# ----- The server -------------------------------------------------------------------

class Account:
    def __init__(self, uid, password, nick, money, bank, session, crowd=False, sex="男", user_type=1):
        self.id, self.password, self.nick = uid, password, nick
        self.coins, self.bank = money, bank
        self.session = session
        self.addr = None           # where it logged in from
        self.present = crowd       # at the table (the crowd sits there from the start)
        self.crowd = crowd
        self.sex = sex
        self.user_type = user_type
        self.wins = []             # lottery wins, newest first

    def info(self):
        return user_info(self.id, self.nick, self.coins, self.sex, self.user_type)


class BullServer:
    def __init__(self, o):
        self.o = o
        self.session = 0
        self.clients = []
        self.lock = threading.Lock()
        self.money = o["money"]
        self.bank = o["bank"]
        self.period = 100
        self.table = None
        self.peer = packudp.PackUdpPeer(o["bind"], self.on_message)
        self.other = None
        if o["round"]:
            self.table = Table(self, o)
            self.table.start()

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

    def check_login(self, f, msg):
        """The login's fields; True when the password digest matches."""
        f.u32("user", 4)
        digest = f.hex32("password_md5", 8)
        if len(msg) >= 42 and msg[41] != 20:
            f.fail("fingerprint length byte %d, expected 20" % msg[41])
        fp = f.short_str("fingerprint", 41, 20, "ascii")
        if len(fp) != 20 or any(c not in HEX for c in fp):
            f.fail("fingerprint is not 20 hexadecimal digits: %r" % fp)
        return digest

    def on_message(self, peer, addr, msg):
        acked = bool(peer.last_header and peer.last_header["need_ack"])
        with self.lock:
            if addr not in self.clients:
                self.clients.append(addr)
        if len(msg) < 4:
            emit("RECV", {"cmd": None, "size": len(msg), "from": "%s:%d" % addr, "acked": acked,
                          "fields": {}, "errors": ["shorter than a command"], "dropped": True})
            return
        cmd = struct.unpack_from("<I", msg, 0)[0]
        f = Fields(msg)
        f.fields["acked"] = acked
        # Every size is checked before a field is read.
        want = REQUEST_SIZES.get(cmd)
        if cmd == 52:
            n = f.u32("n", 12) if len(msg) >= 16 else None
            want = None if n is None or n > 2048 else 16 + n
            if n is not None and n > 2048:
                f.fail("chat of %d bytes, more than 2048" % n)
        elif want is None:
            f.fail("unknown command")
            f.report(cmd, addr)
            return
        if want is None or len(msg) != want:
            if want is not None:
                f.size(want)
            elif n is None:
                f.fail("size %d, shorter than a chat header" % len(msg))
            self.report_dropped(f, cmd, addr)
            return
        if self.table:
            self.table.request(f, cmd, addr, msg)
        else:
            self.plain(f, cmd, addr, msg)

    @staticmethod
    def report_dropped(f, cmd, addr):
        emit("RECV", {"cmd": cmd, "size": len(f.data), "from": "%s:%d" % addr, "fields": f.fields,
                      "errors": f.errors, "dropped": True})

    def plain(self, f, cmd, addr, msg):
        """Without --round: one user, every request answered at once."""
        o = self.o
        reply = None       # to the sender
        broadcast = None   # to every client
        if cmd == 1:
            digest = self.check_login(f, msg)
            f.fields["user"] = struct.unpack_from("<I", msg, 4)[0]
            good = f.fields["user"] == o["user"] and digest == md5_hex(o["password"])
            if not good:
                f.fail("unknown user or password digest does not match")
            error = o["error"] if good else 1
            self.session = o["session"] if error == 0 else 0
            reply = encode(2, {"error": error, "session": self.session,
                               "user": {"id": o["user"], "nick": o["nick"], "money": self.money},
                               "desk": o["desk"]})
        elif cmd in (3, 4, 21, 23, 64, 570):
            self.header(f, cmd)
            if cmd == 21:
                reply = encode(22, {"user": o["user"]})
            elif cmd == 23:
                reply = encode(24, {"user": o["user"]})
            elif cmd == 570:
                reply = encode(580, {"user": o["user"], "money": self.money, "bank": self.bank})
            elif cmd == 64:
                reply = encode(65, {"user": o["user"], "wins": [
                    {"period": self.period - 1 - i, "digits": [i, i + 1, i + 2], "tickets": i + 1,
                     "prize": 50.0 * (i + 1), "note": "第%d期" % (self.period - 1 - i)} for i in range(2)]})
        elif cmd == 52:
            self.header(f, cmd)
            raw = msg[16:]
            try:
                f.fields["text"] = raw.decode("gbk")
            except UnicodeDecodeError:
                f.fail("chat text is not GBK")
            broadcast = struct.pack("<IIII", 52, o["user"], 0, len(raw)) + raw
        elif cmd == 280:
            self.header(f, cmd)
            pos = f.u32("pos", 12)
            amount = f.f64("amount", 16)
            if pos > 3:
                f.fail("betting position %d outside 0..3" % pos)
            else:
                self.money -= amount
                broadcast = encode(230, {"user": o["user"], "pos": pos, "amount": amount})
        elif cmd == 53:
            self.header(f, cmd)
            digest = f.hex32("bank_md5", 12)
            amount = f.f64("amount", 45)
            ok = digest == md5_hex(o["bank_password"]) and amount <= self.bank
            if digest != md5_hex(o["bank_password"]):
                f.fields["wrong_password"] = True
            if ok:
                self.bank -= amount
                self.money += amount
            reply = encode(54, {"user": o["user"], "error": 0 if ok else 1, "bank": self.bank, "money": self.money})
        elif cmd in (57, 122):
            self.header(f, cmd)
            amount = f.f64("amount", 12)
            if cmd == 57:
                ok = amount <= self.money
                if ok:
                    self.money -= amount
                    self.bank += amount
                reply = encode(58, {"user": o["user"], "error": 0 if ok else 2, "bank": self.bank,
                                    "money": self.money})
        elif cmd == 59:
            self.header(f, cmd)
            items, tickets = read_tickets(f, msg)
            total = f.f64("total", 336)
            if total != tickets * o["ticket_price"]:
                f.fail("total %r, expected %r" % (total, tickets * o["ticket_price"]))
            self.money -= total
            reply = bytearray(encode(60, {"user": o["user"], "period": self.period, "money": self.money,
                                          "pool": 999.0}))
            reply[12:336] = msg[12:336]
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
        if "books" in obj or "draw" in obj:
            if not self.table:
                raise ValueError("books and draws need --round")
            self.table.control(obj)
            return
        peer = self.other_peer() if obj.get("via") == "other" else self.peer
        push_control(obj, encode, peer, self.client_list, 30)

    def client_list(self):
        with self.lock:
            return list(self.clients)

    def close(self):
        if self.table:
            self.table.stop()
        self.peer.close()
        if self.other is not None:
            self.other.close()


def read_tickets(f, msg):
    """The tickets of a 59 (already of its size): their list and how many
    tickets they make; records what is wrong."""
    count = struct.unpack_from("<i", msg, 12)[0]
    f.fields["count"] = count
    if not 0 <= count <= 20:
        f.fail("ticket count %d outside 0..20" % count)
    tickets = 0
    items = []
    for i in range(20):
        at = 16 + 16 * i
        num = list(struct.unpack_from("<3i", msg, at))
        n = struct.unpack_from("<i", msg, at + 12)[0]
        if i < count:
            if any(not 0 <= d <= 9 for d in num) or not 1 <= n <= 20:
                f.fail("ticket %d: digits %r count %d" % (i, num, n))
            else:
                tickets += n
                items.append({"num": num, "count": n})
        elif any(msg[at:at + 16]):
            f.fail("ticket %d beyond the count is not zero" % i)
    f.fields["tickets"] = items
    return items, tickets


class Table:
    """The table of --round: the phase clock, the cards, the books, the
    banker queue, the bank, the lottery and the crowd. Everything runs
    under one lock: requests on the receive thread, the clock on its own
    thread, which runs the scheduled steps in time order."""

    def __init__(self, server, o):
        self.server = server
        self.o = o
        self.lock = threading.RLock()
        self.deck_rng = random.Random(o["seed"])          # the cards: the seed alone decides them
        self.draw_rng = random.Random(o["seed"] + 1)      # the lottery digits
        self.rng = random.Random(o["seed"] + 2)           # the crowd
        desk = o["desk"]
        self.chips = list(desk.get("bA", CHIPS))
        self.banker_min = float(desk.get("BankerMinMoney", BANKER_MIN))
        self.user_min = float(desk.get("UserMinMoney", 0.0))
        self.exchange = float(desk.get("Exchange", 1.0))
        self.users = {}
        own = Account(o["user"], o["password"], o["nick"], o["money"], o["bank"], o["session"])
        self.users[own.id] = own
        for i, (uid, password, nick) in enumerate(o["accounts"]):
            self.users[uid] = Account(uid, password, nick or "user%d" % uid, o["money"], o["bank"],
                                      o["session"] + i + 1)
        nicks = o["crowd_nicks"] or CROWD_NICKS
        for i in range(o["crowd"]):
            uid = 20001 + i
            nick = nicks[i] if i < len(nicks) else "玩家%d" % uid
            self.users[uid] = Account(uid, None, nick, o["crowd_money"], 0.0, 0, crowd=True,
                                      sex="男" if i % 2 == 0 else "女", user_type=CROWD_TYPES[i % len(CROWD_TYPES)])
        self.system_coins = o["system_money"]
        self.round = 0
        self.state = CHANGING
        self.phase_start = time.monotonic()
        self.phase_len = 0
        self.bets = {}
        self.hands = None
        self.history = []          # (win flags, {user: positions bet})
        self.banker = None         # None: the system's bank
        self.banker_rounds = 0
        self.banker_score = 0.0
        self.leaving = False
        self.queue = []
        self.period = 1
        self.period_start = time.monotonic()
        self.pool = o["pool"]
        self.tickets = {}          # user -> [{num, count}] of the period
        self.last_digits = [0, 0, 0]
        self.forced_digits = None
        self.events = []
        self.seq = itertools.count()
        self.phase_id = 0
        self.period_id = 0
        self.stopping = threading.Event()
        self.wake = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    # ----- the clock -----

    def start(self):
        with self.lock:
            self.start_betting()
            self.start_period()
        self.thread.start()

    def stop(self):
        self.stopping.set()
        self.wake.set()
        self.thread.join(timeout=5)

    def at(self, when, fn, *args):
        heapq.heappush(self.events, (when, next(self.seq), fn, args))
        self.wake.set()

    def run(self):
        while not self.stopping.is_set():
            with self.lock:
                now = time.monotonic()
                due = []
                while self.events and self.events[0][0] <= now:
                    due.append(heapq.heappop(self.events))
                for _, _, fn, args in due:
                    fn(*args)
                left = self.events[0][0] - time.monotonic() if self.events else 1.0
            self.wake.wait(max(0.0, min(left, 1.0)))
            self.wake.clear()

    # ----- sending -----

    def logged_in(self):
        return [u for u in self.users.values() if u.addr and u.present]

    def send(self, user, cmd, fields):
        if user.addr:
            self.server.peer.send_pack(user.addr, encode(cmd, fields))

    def to_all(self, cmd, fields):
        data = encode(cmd, fields)
        for u in self.logged_in():
            self.server.peer.send_pack(u.addr, data)

    def books(self, why):
        emit("BOOKS", {
            "why": why, "round": self.round, "state": self.state,
            "users": {str(u.id): {"nick": u.nick, "coins": u.coins, "bank": u.bank, "present": u.present}
                      for u in self.users.values()},
            "bets": {str(k): v for k, v in self.bets.items()},
            "period": self.period, "pool": self.pool,
            "tickets": {str(k): v for k, v in self.tickets.items()},
            "banker": self.banker.id if self.banker else 0,
            "banker_coins": self.banker.coins if self.banker else self.system_coins,
            "queue": [u.id for u in self.queue]})

    # ----- the desk -----

    def banker_fields(self):
        b = self.banker
        return {"BankerUserID": b.id if b else 0, "BankerName": b.nick if b else SYSTEM_NICK,
                "BankerMoney": b.coins if b else self.system_coins, "BankerNumber": self.banker_rounds,
                "BankerScore": self.banker_score, "BankerMode": 1 if b else 0}

    def desk(self):
        now = time.monotonic()
        d = {"OpenIndex": self.round, "Exchange": self.exchange, "BankerMinMoney": self.banker_min,
             "BankerMaxNumber": self.o["banker_rounds"], "UserMinMoney": self.user_min, "bA": self.chips,
             "State": self.state, "UserCount": len(self.present_users()), "CIndex": self.period,
             "OpenTime": self.o["open_s"], "BetTime": self.o["bet_s"], "ChangeTime": self.o["change_s"],
             "Time": min(self.phase_len, int(now - self.phase_start)),
             "CTime": self.o["lottery_s"] * 1000,
             "COpenTime": min(self.o["lottery_s"] * 1000, int((now - self.period_start) * 1000)),
             "CMoney": self.pool, "COpenNum": {"num": self.last_digits, "count": 0},
             "CBetSeal": self.o["ticket_price"]}
        d.update(self.banker_fields())
        # The fields the table does not keep itself, as --desk gives them.
        d.update({k: v for k, v in self.o["desk"].items() if k not in d})
        return d

    def present_users(self):
        return [u for u in self.users.values() if u.present]

    # ----- phases -----

    def phase(self, state, seconds, then):
        self.state = state
        self.phase_start = time.monotonic()
        self.phase_len = seconds
        self.phase_id += 1
        self.to_all(51, {"state": state, "seconds": seconds})
        self.at(self.phase_start + seconds, self.phase_over, self.phase_id, then)

    def phase_over(self, phase_id, then):
        if phase_id == self.phase_id:
            then()

    def start_betting(self):
        self.round += 1
        self.bets = {}
        self.phase(BETTING, self.o["bet_s"], self.end_betting)
        start, span = self.phase_start, max(0.5, self.o["bet_s"] - 1.0)
        for u in self.present_users():
            if not u.crowd:
                continue
            for _ in range(self.rng.randint(1, 2)):
                self.at(start + 0.3 + self.rng.uniform(0, span), self.crowd_bet, u, self.phase_id)
            if self.rng.random() < self.o["crowd_chat"]:
                self.at(start + 0.3 + self.rng.uniform(0, span), self.crowd_chat, u)
            if self.rng.random() < self.o["crowd_banker"]:
                self.at(start + 0.3 + self.rng.uniform(0, span), self.crowd_apply, u)

    def end_betting(self):
        if self.state != BETTING:
            return
        deck = list(range(52))
        self.deck_rng.shuffle(deck)
        hands = []
        for h in range(5):
            cards = deck[5 * h:5 * h + 5]
            niu, shown = niu_of(cards)
            hands.append({"cards": cards, "niu": niu, "shown": shown, "top": top_card(cards)})
        banker = hands[4]
        for h in hands[:4]:
            h["win"] = 1 if (h["niu"], h["top"]) > (banker["niu"], banker["top"]) else 0
        banker["win"] = 1 if not any(h["win"] for h in hands[:4]) else 0
        self.hands = hands
        # The cards before the phase change that shows them.
        self.to_all(9, {"hands": hands,
                        "shown": [{"cards": h["shown"], "win": h["win"], "niu": h["niu"]} for h in hands]})
        self.phase(SHOWING, self.o["open_s"], self.start_change)
        self.at(self.phase_start + 0.5, self.settle, self.round)

    def settle(self, round_no):
        if round_no != self.round or self.hands is None:
            return
        hands = self.hands
        results = {}
        banker_score = 0.0
        for uid, stakes in sorted(self.bets.items()):
            u = self.users[uid]
            stake = sum(stakes)
            paid = 0.0
            for pos, s in enumerate(stakes):
                if hands[pos]["win"]:
                    back = s * odds(hands[pos]["niu"])
                    paid += s + back
                    banker_score -= back
                else:
                    banker_score += s
            u.coins += paid
            results[str(uid)] = {"stake": stake, "score": paid, "coins": u.coins}
            self.to_all(262, {"user": uid, "stake": stake, "score": paid, "money": u.coins})
        if self.banker:
            self.banker.coins += banker_score
            banker_coins = self.banker.coins
        else:
            self.system_coins += banker_score
            banker_coins = self.system_coins
        self.banker_score += banker_score
        self.banker_rounds += 1
        banker_id = self.banker.id if self.banker else 0
        self.to_all(263, {"user": banker_id, "score": banker_score, "money": banker_coins})
        self.history.append(([h["win"] for h in hands[:4]],
                             {uid: [p for p in range(4) if st[p] > 0] for uid, st in self.bets.items()}))
        del self.history[:-HISTORY_MAX]
        emit("ROUND", {"round": round_no,
                       "hands": [{"cards": h["cards"], "shown": h["shown"], "niu": h["niu"], "win": h["win"]}
                                 for h in hands],
                       "bets": {str(k): v for k, v in self.bets.items()}, "results": results,
                       "banker": {"id": banker_id, "score": banker_score, "coins": banker_coins}})
        self.books("settled")

    def start_change(self):
        self.phase(CHANGING, self.o["change_s"], self.start_betting)
        self.change_banker()
        self.crowd_moves()
        for u in self.logged_in():
            self.send(u, 123, {"money": u.coins})

    # ----- the banker -----

    def queue_fields(self):
        return {"queue": [{"id": u.id, "nick": u.nick, "money": u.coins} for u in self.queue]}

    def apply(self, u):
        if u is self.banker or u in self.queue:
            return 0
        if u.coins < self.banker_min:
            return 2
        if len(self.queue) >= QUEUE_MAX:
            return 3
        self.queue.append(u)
        return 0

    def change_banker(self):
        b = self.banker
        changed = False
        if b:
            poor = b.coins < self.banker_min
            if poor:
                self.to_all(26, {"user": b.id})
            if poor or self.leaving or self.banker_rounds >= self.o["banker_rounds"]:
                emit("BANKER", {"off": b.id, "coins": b.coins, "rounds": self.banker_rounds})
                self.banker, changed = None, True
        queue_changed = False
        while self.banker is None and self.queue:
            u = self.queue.pop(0)
            queue_changed = True
            if u.coins >= self.banker_min and u.present:
                self.banker, changed = u, True
        if changed:
            self.banker_rounds, self.banker_score, self.leaving = 0, 0.0, False
            b = self.banker
            emit("BANKER", {"on": b.id if b else 0, "coins": b.coins if b else self.system_coins})
            self.to_all(27, {"user": b.id if b else 0, "money": b.coins if b else self.system_coins,
                             "nick": b.nick if b else SYSTEM_NICK})
        if queue_changed:
            self.to_all(25, self.queue_fields())

    # ----- the lottery -----

    def start_period(self):
        self.period_start = time.monotonic()
        self.period_id += 1
        self.tickets = {}
        self.at(self.period_start + self.o["lottery_s"], self.draw, self.period_id)
        for u in self.present_users():
            if u.crowd and self.rng.random() < 0.3:
                self.at(self.period_start + self.rng.uniform(0.2, max(0.3, self.o["lottery_s"] - 0.5)),
                        self.crowd_ticket, u, self.period_id)

    def buy(self, u, items):
        """60's fields for a purchase of these tickets (the server's own price)."""
        cost = sum(t["count"] for t in items) * self.o["ticket_price"]
        if cost > u.coins:
            return 1, cost
        u.coins -= cost
        self.pool += cost
        self.tickets.setdefault(u.id, []).extend(items)
        return 0, cost

    def draw(self, period_id):
        if period_id != self.period_id:
            return
        digits = self.forced_digits or [self.draw_rng.randrange(10) for _ in range(3)]
        self.forced_digits = None
        won = {}
        for uid, items in self.tickets.items():
            n = sum(t["count"] for t in items if t["num"] == digits)
            if n:
                won[uid] = n
        total = sum(won.values())
        pool_before = self.pool
        prize = math.floor(self.pool / 2 / total) if total else 0.0
        self.pool -= prize * total
        self.last_digits = digits
        self.to_all(61, {"period": self.period, "digits": digits, "user": 0, "tickets": total, "prize": prize,
                         "pool": self.pool})
        winners = {}
        for uid, n in sorted(won.items()):
            u = self.users[uid]
            u.coins += prize * n
            u.wins.insert(0, {"period": self.period, "digits": digits, "tickets": n, "prize": prize * n,
                              "note": "第%d期" % self.period})
            del u.wins[WINS_MAX:]
            winners[str(uid)] = {"tickets": n, "prize": prize, "coins": u.coins}
            self.to_all(61, {"period": self.period, "digits": digits, "user": uid, "tickets": n, "prize": prize,
                             "money": u.coins, "pool": self.pool})
        self.to_all(62, {"pool": self.pool})
        emit("DRAW", {"period": self.period, "digits": digits, "tickets": {str(k): v for k, v in self.tickets.items()},
                      "winners": winners, "prize": prize, "pool_before": pool_before, "pool": self.pool})
        self.period += 1
        self.start_period()
        self.to_all(63, {"seconds": float(self.o["lottery_s"])})
        self.books("drawn")

    def countdown(self):
        return max(0.0, self.o["lottery_s"] - (time.monotonic() - self.period_start))

    # ----- the crowd -----

    def crowd_bet(self, u, phase_id):
        if phase_id != self.phase_id or self.state != BETTING or not u.present or u is self.banker:
            return
        chips = [c for c in self.chips[:4] if 0 < c <= u.coins]
        if chips:
            self.bet(u, self.rng.randrange(4), self.rng.choice(chips))

    def crowd_chat(self, u):
        if u.present:
            raw = crowd_chat_xml(self.rng.choice(CROWD_LINES)).encode("gbk")
            data = struct.pack("<IIII", 52, u.id, 0, len(raw)) + raw
            for c in self.logged_in():
                self.server.peer.send_pack(c.addr, data)

    def crowd_apply(self, u):
        if u.present and u not in self.queue and self.apply(u) == 0 and u in self.queue:
            self.to_all(25, self.queue_fields())

    def crowd_ticket(self, u, period_id):
        if period_id != self.period_id or not u.present:
            return
        items = [{"num": [self.rng.randrange(10) for _ in range(3)], "count": self.rng.randint(1, 3)}]
        if self.buy(u, items)[0] == 0:
            self.to_all(62, {"pool": self.pool})
            self.books("ticket")

    def crowd_moves(self):
        for u in list(self.users.values()):
            if not u.crowd or u is self.banker or u in self.queue or self.rng.random() >= self.o["crowd_move"]:
                continue
            u.present = not u.present
            if u.present:
                self.to_all(5, {"users": [{"id": u.id, "nick": u.nick, "money": u.coins, "sex": u.sex, "type": u.user_type}]})
            else:
                self.to_all(6, {"user": u.id})

    # ----- bets -----

    def bet(self, u, pos, amount):
        """Books one bet and sends 230 to all; False when it is not taken."""
        if amount > u.coins:
            self.to_all(230, {"user": u.id, "pos": pos, "amount": amount, "result": 1})
            return False
        staked = sum(sum(s) for s in self.bets.values())
        can_pay = self.banker.coins if self.banker else self.system_coins
        if (staked + amount) * MAX_ODDS > can_pay:
            self.to_all(230, {"user": u.id, "pos": pos, "amount": amount, "result": 2})
            self.end_betting()
            return False
        u.coins -= amount
        self.bets.setdefault(u.id, [0.0] * 4)[pos] += amount
        self.to_all(230, {"user": u.id, "pos": pos, "amount": amount, "result": 0})
        self.books("bet")
        return True

    # ----- requests -----

    def request(self, f, cmd, addr, msg):
        with self.lock:
            if cmd == 1:
                self.login(f, addr, msg)
                return
            uid = f.u32("user", 4)
            session = f.u32("session", 8)
            u = self.users.get(uid)
            if cmd == 3 and (u is None or u.addr is None):
                # A heartbeat may go out before the login was answered.
                if uid != 0 and u is None or session != 0:
                    f.fail("heartbeat of user %r session %r before a login" % (uid, session))
                f.report(cmd, addr)
                return
            if u is None or u.crowd or u.addr != addr or session != u.session:
                f.fail("user %r session %r is not logged in from here" % (uid, session))
                self.server.report_dropped(f, cmd, addr)
                return
            if not u.present and cmd not in (3, 4):
                f.fail("user %r logged out" % uid)
                self.server.report_dropped(f, cmd, addr)
                return
            handler = getattr(self, "on_%d" % cmd, None)
            if handler:
                handler(f, u, msg)
            f.report(cmd, addr)

    def login(self, f, addr, msg):
        digest = self.server.check_login(f, msg)
        uid = f.fields["user"]
        u = self.users.get(uid)
        good = u is not None and not u.crowd and digest == md5_hex(u.password)
        if not good:
            f.fail("unknown user or password digest does not match")
        error = 1 if not good else self.o["error"] or (2 if u.coins < self.user_min else 0)
        f.fields["error"] = error
        reply = encode(2, {"error": error, "session": u.session if good and error == 0 else 0,
                           "user": {"id": uid, "nick": u.nick if u else "", "money": u.coins if u else 0.0,
                                    "sex": u.sex if u else "男"}, "desk": self.desk()})
        f.report(1, addr)
        self.server.peer.send_pack(addr, reply)
        if error:
            return
        arrived = not u.present
        u.addr, u.present = addr, True
        present = self.present_users()
        self.send(u, 5, {"users": [{"id": p.id, "nick": p.nick, "money": p.coins, "sex": p.sex, "type": p.user_type} for p in present]})
        if arrived:
            one = encode(5, {"users": [{"id": u.id, "nick": u.nick, "money": u.coins, "sex": u.sex, "type": u.user_type}]})
            for c in self.logged_in():
                if c is not u:
                    self.server.peer.send_pack(c.addr, one)
        # 0 won, 1 won with the user's bet, 2 lost, 3 lost with its bet.
        his = [[(0 if w else 2) + (1 if p in bets.get(u.id, []) else 0) for p, w in enumerate(wins)]
               for wins, bets in self.history]
        self.send(u, 10, {"his": his})
        self.send(u, 63, {"seconds": self.countdown()})
        if self.queue:
            self.send(u, 25, self.queue_fields())

    def on_4(self, f, u, msg):
        # The client sends its logout many times: the first one counts.
        if u.present:
            u.present = False
            for c in self.logged_in():
                self.send(c, 6, {"user": u.id})
            if u in self.queue:
                self.queue.remove(u)
                self.to_all(25, self.queue_fields())

    def on_21(self, f, u, msg):
        queued = u in self.queue
        self.send(u, 22, {"user": u.id, "result": self.apply(u)})
        if u in self.queue and not queued:
            self.to_all(25, self.queue_fields())

    def on_23(self, f, u, msg):
        queued = u in self.queue
        if queued:
            self.queue.remove(u)
            result = 0
        elif u is self.banker:
            self.leaving, result = True, 1
        else:
            result = 2
        self.send(u, 24, {"user": u.id, "result": result})
        if queued:
            self.to_all(25, self.queue_fields())

    def on_52(self, f, u, msg):
        raw = msg[16:]
        try:
            f.fields["text"] = raw.decode("gbk")
        except UnicodeDecodeError:
            f.fail("chat text is not GBK: not passed on")
            return
        data = struct.pack("<IIII", 52, u.id, 0, len(raw)) + raw
        for c in self.logged_in():
            self.server.peer.send_pack(c.addr, data)

    def on_53(self, f, u, msg):
        digest = f.hex32("bank_md5", 12)
        amount = f.f64("amount", 45)
        if digest != md5_hex(self.o["bank_password"]):
            f.fields["wrong_password"] = True
            error = 1
        elif not (math.isfinite(amount) and amount > 0):
            error = 1
        elif amount > u.bank:
            error = 2
        else:
            error = 0
            u.bank -= amount
            u.coins += amount
        self.bank_answer(u, 54, error, "withdraw")

    def bank_answer(self, u, cmd, error, why):
        """54 or 58: a move goes to all (their user lists show the coins),
        a refusal to the user only."""
        fields = {"user": u.id, "error": error, "bank": u.bank, "money": u.coins}
        if error:
            self.send(u, cmd, fields)
        else:
            self.to_all(cmd, fields)
            self.books(why)

    def on_57(self, f, u, msg):
        amount = f.f64("amount", 12)
        if not (math.isfinite(amount) and amount > 0):
            error = 1
        elif self.state in (BETTING, SHOWING):
            error = 3
        elif amount > u.coins:
            error = 2
        else:
            error = 0
            u.coins -= amount
            u.bank += amount
        self.bank_answer(u, 58, error, "deposit")

    def on_59(self, f, u, msg):
        items, tickets = read_tickets(f, msg)
        total = f.f64("total", 336)
        if f.errors or not items:
            f.fail("tickets not taken")
            return
        if total != tickets * self.o["ticket_price"]:
            f.fail("total %r, the tickets cost %r: charged the latter" % (total, tickets * self.o["ticket_price"]))
        error, _ = self.buy(u, items)
        self.send(u, 60, {"user": u.id, "period": self.period, "tickets": items, "error": error, "money": u.coins,
                          "pool": self.pool})
        if error == 0:
            self.to_all(62, {"pool": self.pool})
            self.books("ticket")

    def on_64(self, f, u, msg):
        self.send(u, 65, {"user": u.id, "wins": u.wins})

    def on_122(self, f, u, msg):
        f.f64("amount", 12)

    def on_280(self, f, u, msg):
        pos = struct.unpack_from("<i", msg, 12)[0]
        f.fields["pos"] = pos
        amount = f.f64("amount", 16)
        if not 0 <= pos <= 3:
            f.fail("betting position %d outside 0..3: dropped" % pos)
        elif not (math.isfinite(amount) and amount > 0):
            f.fail("amount %r is not a positive number: dropped" % amount)
        elif self.state != BETTING:
            f.fail("not betting now: dropped")
        elif u is self.banker:
            f.fail("the banker does not bet: dropped")
        else:
            f.fields["taken"] = self.bet(u, pos, amount)

    def on_570(self, f, u, msg):
        self.send(u, 580, {"user": u.id, "money": u.coins, "bank": u.bank})

    def control(self, obj):
        with self.lock:
            if "draw" in obj:
                digits = obj["draw"]
                if not (isinstance(digits, list) and len(digits) == 3
                        and all(isinstance(d, int) and 0 <= d <= 9 for d in digits)):
                    raise ValueError("draw: three digits 0..9")
                self.forced_digits = list(digits)
                if obj.get("now"):
                    self.draw(self.period_id)
            if "books" in obj:
                self.books("asked")


def _bind(text):
    """HOST or HOST:PORT (the port defaults to the game's)."""
    host, sep, port = text.partition(":")
    if not host or (sep and (not port.isdigit() or int(port) > 65535)):
        raise peercli.argparse.ArgumentTypeError("%r is not HOST or HOST:PORT" % text)
    return host, int(port) if sep else PORT


def _desk(text):
    try:
        desk = json.loads(text)
    except ValueError as e:
        raise peercli.argparse.ArgumentTypeError("not JSON: %s" % e)
    if not isinstance(desk, dict):
        raise peercli.argparse.ArgumentTypeError("not a JSON object of fields")
    return desk


def _account(text):
    uid, sep, rest = text.partition(":")
    password, _, nick = rest.partition(":")
    if not uid.isdigit() or not sep or not password or int(uid) > 0xFFFFFFFF:
        raise peercli.argparse.ArgumentTypeError("%r is not ID:PASSWORD[:NICK]" % text)
    return int(uid), password, nick


def _seconds(text):
    if not text.isdigit() or not 1 <= int(text) <= 3600:
        raise peercli.argparse.ArgumentTypeError("%r is not 1..3600 seconds" % text)
    return int(text)


def _chance(text):
    try:
        v = float(text)
    except ValueError:
        v = -1.0
    if not 0.0 <= v <= 1.0:
        raise peercli.argparse.ArgumentTypeError("%r is not a chance 0..1" % text)
    return v


def _nicks(text):
    try:
        nicks = json.loads(text)
    except ValueError:
        nicks = None
    if not isinstance(nicks, list) or not all(isinstance(n, str) for n in nicks):
        raise peercli.argparse.ArgumentTypeError("%r is not a JSON list of nicknames" % text)
    try:
        for n in nicks:
            n.encode("gbk")
    except UnicodeEncodeError:
        raise peercli.argparse.ArgumentTypeError("a nickname is not in code page 936")
    return nicks


def login_request(user, password):
    """The client's login (1): user, password digest, machine fingerprint."""
    req = bytearray(64)
    struct.pack_into("<II", req, 0, 1, user)
    put_short_str(req, 8, 32, md5_hex(password).encode("ascii"))
    put_short_str(req, 41, 20, b"0123456789abcdef0123")
    return bytes(req)


def login_answer(a):
    return {"error": a[4], "session": struct.unpack_from("<I", a, 8)[0],
            "user": struct.unpack_from("<I", a, 12)[0], "nick": short_str_at(a, 20, 16, "gbk"),
            "money": struct.unpack_from("<d", a, 38)[0]}


def main(argv):
    p = peercli.parser(__doc__)
    p.add_argument("--bind", type=_bind, default=("127.0.0.1", PORT), metavar="HOST[:PORT]")
    p.add_argument("--user", type=int, default=10001)
    p.add_argument("--password", default="secret")
    p.add_argument("--nick")
    p.add_argument("--account", type=_account, action="append", default=[], metavar="ID:PASSWORD[:NICK]")
    p.add_argument("--bank-password", default="bank")
    p.add_argument("--session", type=int, default=777)
    p.add_argument("--error", type=int, default=0, choices=range(256), metavar="0..255")
    p.add_argument("--desk", type=_desk, default={}, metavar="JSON")
    p.add_argument("--money", type=float, default=1000.0)
    p.add_argument("--bank", type=float, default=5000.0)
    p.add_argument("--ticket-price", type=float, default=2.0)
    p.add_argument("--round", action="store_true")
    p.add_argument("--bet-s", type=_seconds, default=20, metavar="S")
    p.add_argument("--open-s", type=_seconds, default=25, metavar="S")
    p.add_argument("--change-s", type=_seconds, default=5, metavar="S")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--crowd", type=int, choices=range(CROWD_MAX + 1), default=0, metavar="0..%d" % CROWD_MAX)
    p.add_argument("--crowd-nicks", type=_nicks, default=None, metavar="JSON")
    p.add_argument("--crowd-money", type=float, default=1000000.0)
    p.add_argument("--crowd-chat", type=_chance, default=0.3, metavar="0..1")
    p.add_argument("--crowd-banker", type=_chance, default=0.1, metavar="0..1")
    p.add_argument("--crowd-move", type=_chance, default=0.1, metavar="0..1")
    p.add_argument("--lottery-s", type=_seconds, default=300, metavar="S")
    p.add_argument("--pool", type=float, default=10000.0)
    p.add_argument("--banker-rounds", type=int, default=10)
    p.add_argument("--system-money", type=float, default=100000000.0)
    p.add_argument("--client", type=_bind, metavar="HOST[:PORT]")
    a = p.parse_args(argv)
    if a.client:
        return ask(a.client, login_request(a.user, a.password), 2, login_answer)
    for name in [a.nick or ""] + [n for _, _, n in a.account]:
        try:
            name.encode("gbk")
        except UnicodeEncodeError:
            p.error("nickname %r is not in code page 936" % name)
    o = {"bind": a.bind, "user": a.user, "password": a.password, "nick": a.nick or "user%d" % a.user,
         "accounts": a.account, "bank_password": a.bank_password, "session": a.session, "error": a.error,
         "desk": a.desk, "money": a.money, "bank": a.bank, "ticket_price": a.ticket_price, "round": a.round,
         "bet_s": a.bet_s, "open_s": a.open_s, "change_s": a.change_s, "seed": a.seed, "crowd": a.crowd,
         "crowd_nicks": a.crowd_nicks, "crowd_money": a.crowd_money, "crowd_chat": a.crowd_chat,
         "crowd_banker": a.crowd_banker, "crowd_move": a.crowd_move, "lottery_s": a.lottery_s, "pool": a.pool,
         "banker_rounds": a.banker_rounds, "system_money": a.system_money}
    try:
        server = BullServer(o)
    except OSError as e:
        peercli.cannot_bind(a.bind, e)
    return serve(server.peer.addr[1], server.control, server.close)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
