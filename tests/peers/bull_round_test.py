#!/usr/bin/env python3
"""The bull-game server's round mode, seen from clients on the packet-UDP
layer: the phases come in their order with their lengths, the cards come
before the showing, every figure a client is told agrees with the other
messages and with the books the server prints, the side games (lottery,
bank, banker queue, chat) answer as the wire tables say, malformed
requests are dropped, and every message has its command's size.

usage: bull_round_test.py [unittest options]"""
import hashlib
import json
import os
import queue
import struct
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import packudp  # noqa: E402  (the transport only; messages are read here)
from script_server import ScriptServer  # noqa: E402

USER, PASSWORD, SESSION = 10001, "secret", 31
OTHER, OTHER_PASSWORD = 10002, "pw2"
WAIT = 30.0
# Every answer's size; 5 and 52 follow their count or length.
SIZES = {2: 488, 6: 8, 9: 294, 10: 328, 22: 9, 24: 9, 25: 648, 26: 8, 27: 40, 51: 12, 54: 25, 58: 25,
         60: 353, 61: 60, 62: 12, 63: 8, 65: 1133, 123: 12, 230: 21, 262: 32, 263: 24, 580: 25}


def cmd_of(msg):
    return struct.unpack_from("<I", msg, 0)[0]


def size_ok(msg):
    c = cmd_of(msg)
    if c == 5:
        return len(msg) == 10 + 34 * struct.unpack_from("<i", msg, 4)[0]
    if c == 52:
        return len(msg) == 16 + struct.unpack_from("<I", msg, 12)[0]
    return SIZES.get(c) == len(msg)


def gbk_at(msg, at, cap):
    n = msg[at]
    assert n <= cap
    return msg[at + 1:at + 1 + n].decode("gbk")


def users(msg):
    n = struct.unpack_from("<i", msg, 4)[0]
    return [(struct.unpack_from("<I", msg, 8 + 34 * i)[0], gbk_at(msg, 8 + 34 * i + 8, 16),
             struct.unpack_from("<d", msg, 8 + 34 * i + 26)[0]) for i in range(n)]


def banker_queue(msg):
    n = struct.unpack_from("<i", msg, 4)[0]
    return [(struct.unpack_from("<I", msg, 8 + 32 * i)[0], gbk_at(msg, 12 + 32 * i, 16),
             struct.unpack_from("<d", msg, 32 + 32 * i)[0]) for i in range(n)]


def hands(msg, at):
    """Five THand records: (cards, win, niu)."""
    out = []
    for h in range(5):
        v = struct.unpack_from("<5iBi", msg, at + 29 * h)
        out.append((list(v[:5]), v[5], v[6]))
    return out


def money(msg):
    """54 and 58: (user, error, bank, coins)."""
    return struct.unpack_from("<IBdd", msg, 4)


class Server(ScriptServer):
    """bull_server.py --round on its own address; its stdout lines queued."""

    def __init__(self, host, *args):
        super().__init__("bull_server.py", host,
                         ["--user", str(USER), "--password", PASSWORD, "--session", str(SESSION),
                          "--account", "%d:%s:观众" % (OTHER, OTHER_PASSWORD), "--round"] + list(args), wait=WAIT)

    def recv_lines(self, cmd):
        return [json.loads(ln[5:]) for ln in list(self.all) if ln.startswith("RECV ")
                and json.loads(ln[5:])["cmd"] == cmd]


class Client:
    """One user's side: logs in and collects every message with its
    arrival time; every message must have its command's size."""

    def __init__(self, server, user=USER, password=PASSWORD, host="127.0.0.1"):
        self.server, self.user, self.password = server, user, password
        self.session = 0
        self.got = queue.Queue()
        self.seen = []
        self.bad = []
        self.peer = packudp.PackUdpPeer((host, 0), lambda _p, _a, msg: self.got.put((time.monotonic(), msg)))

    def send(self, data):
        self.peer.send_pack(self.server.addr, data)

    def request(self, cmd, body=b""):
        self.send(struct.pack("<III", cmd, self.user, self.session) + body)

    def login(self):
        req = bytearray(64)
        struct.pack_into("<IIB", req, 0, 1, self.user, 32)
        req[9:41] = hashlib.md5(self.password.encode("gbk")).hexdigest().encode("ascii")
        req[41] = 20
        req[42:62] = b"0123456789abcdef0123"
        self.send(bytes(req))
        ans = self.wait(2)
        self.session = struct.unpack_from("<I", ans, 8)[0]
        return ans

    def wait(self, cmd, pred=lambda m: True, timeout=WAIT):
        """The next message of that command meeting pred."""
        end = time.monotonic() + timeout
        while True:
            t, msg = self.got.get(timeout=max(0.01, end - time.monotonic()))
            self.seen.append((t, msg))
            if not size_ok(msg):
                self.bad.append(msg.hex())
            if cmd_of(msg) == cmd and pred(msg):
                return msg

    def phase(self, state, timeout=WAIT):
        return self.wait(51, lambda m: m[4] == state, timeout)

    def close(self):
        self.peer.close()


def user_is(uid):
    return lambda m: struct.unpack_from("<I", m, 4)[0] == uid


def winner_is(uid):
    """A draw (61) for this winner; 0: the general announcement."""
    return lambda m: struct.unpack_from("<I", m, 24)[0] == uid


class RoundTest(unittest.TestCase):
    def test_a_round_from_bet_to_settlement_agrees_with_the_books(self):
        server = Server("127.0.0.102", "--bet-s", "3", "--open-s", "3", "--change-s", "2", "--seed", "7",
                        "--crowd", "2", "--crowd-nicks", '["阿牛", "小美"]', "--crowd-chat", "1",
                        "--crowd-banker", "0", "--crowd-move", "0", "--money", "100000")
        own, other = Client(server), Client(server, OTHER, OTHER_PASSWORD)
        try:
            ans = own.login()
            self.assertEqual((ans[4], own.session), (0, SESSION))
            self.assertEqual(struct.unpack_from("<I", ans, 12)[0], USER)
            self.assertEqual(struct.unpack_from("<d", ans, 38)[0], 100000.0)
            desk = 48
            self.assertEqual(ans[desk + 124], 0)  # betting
            self.assertEqual(struct.unpack_from("<3I", ans, desk + 340), (3, 3, 2))
            self.assertLessEqual(struct.unpack_from("<I", ans, desk + 352)[0], 3)
            self.assertEqual(struct.unpack_from("<7d", ans, desk + 56)[:3], (100.0, 1000.0, 10000.0))
            # Everyone at the table, the crowd by its nicknames.
            msg5 = own.wait(5)
            table = users(msg5)
            self.assertEqual(sorted((u, n) for u, n, _ in table), [(USER, "user10001"), (20001, "阿牛"), (20002, "小美")])
            # The crowd's user types differ: a guest and a member.
            types = {struct.unpack_from("<I", msg5, 8 + 34 * i)[0]: msg5[8 + 34 * i + 7] for i in range(len(table))}
            self.assertEqual((types[20001], types[20002]), (1, 0))
            self.assertEqual(other.login()[4], 0)
            joined = users(own.wait(5))
            self.assertEqual([(u, n) for u, n, _ in joined], [(OTHER, "观众")])

            # A whole round from its start: betting, showing, banker change.
            start = own.phase(0)
            first = len(own.seen) - 1
            t0 = own.seen[first][0]
            self.assertEqual(struct.unpack_from("<i", start, 8)[0], 3)
            own.request(280, struct.pack("<id", 1, 1000.0))
            bet = own.wait(230, user_is(USER))
            self.assertEqual(struct.unpack_from("<IidB", bet, 4), (USER, 1, 1000.0, 0))
            seen_by_other = other.wait(230, user_is(USER))
            self.assertEqual(seen_by_other, bet)
            cards = own.wait(9)
            shown = own.phase(1)
            t1 = own.seen[-1][0]
            self.assertEqual(struct.unpack_from("<i", shown, 8)[0], 3)
            self.assertGreater(t1 - t0, 2.5)
            result = own.wait(262, user_is(USER))
            banker = own.wait(263)
            change = own.phase(2)
            self.assertEqual(struct.unpack_from("<i", change, 8)[0], 2)
            self.assertGreater(own.seen[-1][0] - t1, 2.5)
            coins = own.wait(123)
            own.phase(0)

            # The cards: 25 different cards of the 52, the showing order a
            # reordering of each hand.
            dealt, order = hands(cards, 4), hands(cards, 149)
            every = [c for h in dealt for c in h[0]]
            self.assertEqual(len(set(every)), 25)
            self.assertTrue(all(0 <= c < 52 for c in every))
            for d, s in zip(dealt, order):
                self.assertEqual(sorted(d[0]), sorted(s[0]))
                self.assertEqual((d[1], d[2]), (s[1], s[2]))
                self.assertTrue(0 <= d[2] <= 12)
            # The own result: what came back follows position 1's flag.
            stake, paid, after = struct.unpack_from("<ddd", result, 8)
            self.assertEqual(stake, 1000.0)
            self.assertEqual(paid > 0, dealt[1][1] == 1)
            self.assertEqual(after, 100000.0 - 1000.0 + paid)
            self.assertEqual(struct.unpack_from("<d", coins, 4)[0], after)
            # The server's books say the same.
            book = server.next_line("ROUND", lambda b: str(USER) in b["bets"])
            self.assertEqual([h["cards"] for h in book["hands"]], [d[0] for d in dealt])
            self.assertEqual([h["niu"] for h in book["hands"]], [d[2] for d in dealt])
            self.assertEqual(book["results"][str(USER)], {"stake": 1000.0, "score": paid, "coins": after})
            self.assertEqual(book["bets"][str(USER)], [0.0, 1000.0, 0.0, 0.0])
            self.assertEqual((book["banker"]["id"], book["banker"]["score"], book["banker"]["coins"]),
                             (struct.unpack_from("<I", banker, 4)[0],) + struct.unpack_from("<dd", banker, 8))
            # The crowd's bets as every client saw them add up to its books
            # and its results; its chat came to both clients.
            round_seen = own.seen[first:]
            crowd = {}
            for _, m in round_seen:
                if cmd_of(m) == 230 and m[20] == 0 and struct.unpack_from("<I", m, 4)[0] != USER:
                    who, pos, amount = struct.unpack_from("<Iid", m, 4)
                    crowd.setdefault(str(who), [0.0] * 4)[pos] += amount
            self.assertEqual({k: v for k, v in book["bets"].items() if k != str(USER)}, crowd)
            self.assertEqual(sorted(crowd), ["20001", "20002"])
            results = {struct.unpack_from("<I", m, 4)[0]: struct.unpack_from("<ddd", m, 8)
                       for _, m in round_seen if cmd_of(m) == 262}
            for who, r in book["results"].items():
                self.assertEqual(results[int(who)], (r["stake"], r["score"], r["coins"]))
            chat = [struct.unpack_from("<I", m, 4)[0] for _, m in round_seen if cmd_of(m) == 52]
            self.assertEqual(sorted(set(chat)), [20001, 20002])
            # The crowd chats as clients do: chat XML of one text piece, in GBK.
            for _, m in round_seen:
                if cmd_of(m) == 52:
                    body = m[16:16 + struct.unpack_from("<I", m, 12)[0]].decode("gbk")
                    self.assertRegex(body, r'<Chat [^>]*>\s*<0 Class="TEXT" Text="[^"<>]+"/>\s*</Chat>')
            # In the order a round runs; every message at its size.
            order_cmds = [cmd_of(m) for _, m in round_seen]
            firsts = [order_cmds.index(c) for c in (230, 9, 262, 263, 123)]
            self.assertEqual(firsts, sorted(firsts))
            states = [m[4] for _, m in round_seen if cmd_of(m) == 51]
            self.assertEqual(states, [0, 1, 2, 0])
            showing = next(i for i, (_, m) in enumerate(round_seen) if cmd_of(m) == 51 and m[4] == 1)
            self.assertLess(order_cmds.index(9), showing)  # the cards before the showing
            self.assertEqual(own.bad + other.bad, [])
        finally:
            own.close()
            other.close()
            server.close()

    def test_the_seed_alone_decides_the_cards(self):
        cards = []
        for host, crowd in (("127.0.0.103", "0"), ("127.0.0.104", "3")):
            server = Server(host, "--bet-s", "1", "--open-s", "1", "--change-s", "1", "--seed", "11",
                            "--crowd", crowd)
            try:
                cards.append([server.next_line("ROUND")["hands"] for _ in range(2)])
            finally:
                server.close()
        self.assertEqual(cards[0], cards[1])
        other = Server("127.0.0.105", "--bet-s", "1", "--open-s", "1", "--change-s", "1", "--seed", "12")
        try:
            self.assertNotEqual([other.next_line("ROUND")["hands"] for _ in range(2)], cards[0])
        finally:
            other.close()


class SideGamesTest(unittest.TestCase):
    def setUp(self):
        self.server = Server("127.0.0.106", "--bet-s", "1", "--open-s", "1", "--change-s", "3",
                             "--lottery-s", "6", "--crowd", "0", "--money", "1000000", "--bank", "5000",
                             "--bank-password", "银行密码", "--desk", '{"BankerMinMoney": 500000}',
                             "--ticket-price", "2")
        self.own = Client(self.server)
        self.other = Client(self.server, OTHER, OTHER_PASSWORD)
        self.assertEqual(self.own.login()[4], 0)

    def tearDown(self):
        self.own.close()
        self.other.close()
        self.server.close()
        self.assertEqual(self.own.bad + self.other.bad, [])

    def books(self):
        self.server.control({"books": 1})
        return self.server.next_line("BOOKS", lambda b: b["why"] == "asked")["users"][str(USER)]

    def test_the_bank_moves_coins_only_between_rounds_and_with_the_password(self):
        own = self.own
        digest = hashlib.md5("银行密码".encode("gbk")).hexdigest().encode("ascii")
        wrong = hashlib.md5(b"bank").hexdigest().encode("ascii")

        def withdraw(key, amount):
            own.request(53, bytes([32]) + key + struct.pack("<d", amount))
            return money(own.wait(54))

        own.phase(0)
        own.request(57, struct.pack("<d", 1000.0))
        self.assertEqual(money(own.wait(58)), (USER, 3, 5000.0, 1000000.0))  # while betting
        own.phase(2)
        cases = [  # (request, amount, answer: error, bank, coins)
            (57, 1000.0, (0, 6000.0, 999000.0)),
            (57, 2000000.0, (2, 6000.0, 999000.0)),
            (57, -5.0, (1, 6000.0, 999000.0)),
            ("wrong", 100.0, (1, 6000.0, 999000.0)),
            ("right", 7000.0, (2, 6000.0, 999000.0)),
            ("right", 2500.0, (0, 3500.0, 1001500.0)),
        ]
        for what, amount, want in cases:
            with self.subTest(what=what, amount=amount):
                if what == 57:
                    own.request(57, struct.pack("<d", amount))
                    got = money(own.wait(58))
                else:
                    got = withdraw(digest if what == "right" else wrong, amount)
                self.assertEqual(got, (USER,) + want)
                # a refusal changes nothing, a move goes into the books
                book = self.books()
                self.assertEqual((book["bank"], book["coins"]), want[1:])
        own.request(570)
        self.assertEqual(struct.unpack_from("<IBdd", own.wait(580), 4), (USER, 0, 1001500.0, 3500.0))
        # The server's records mark the wrong password only.
        marks = [r["fields"].get("wrong_password", False) for r in self.server.recv_lines(53)]
        self.assertEqual(marks, [True, False, False])

    def test_lottery_tickets_pay_the_drawn_digits(self):
        own = self.own
        # A fresh period, then every three digits once: one ticket wins.
        own.wait(61, winner_is(0))
        start = self.books()["coins"]
        for first in range(50):
            tickets = [(n // 100, n // 10 % 10, n % 10, 1) for n in range(20 * first, 20 * first + 20)]
            body = struct.pack("<i", 20) + b"".join(struct.pack("<3ii", *t) for t in tickets)
            own.request(59, body + struct.pack("<d", 40.0))
        answers = [own.wait(60) for _ in range(50)]
        self.assertEqual([a[336] for a in answers], [0] * 50)
        self.assertEqual(struct.unpack_from("<d", answers[-1], 337)[0], start - 2000.0)
        general = own.wait(61, winner_is(0))
        mine = own.wait(61, winner_is(USER))
        draw = self.server.next_line("DRAW", lambda d: str(USER) in d["tickets"])
        digits = list(struct.unpack_from("<3i", general, 8))
        self.assertEqual(digits, draw["digits"])
        self.assertEqual(list(struct.unpack_from("<3i", mine, 8)), digits)
        tickets, prize, coins, pool = struct.unpack_from("<iddd", mine, 32)
        self.assertEqual((tickets, prize), (1, draw["prize"]))
        self.assertGreater(prize, 0)
        self.assertEqual(coins, start - 2000.0 + prize)
        self.assertEqual(struct.unpack_from("<i", general, 32)[0], 1)
        self.assertEqual(pool, draw["pool"])
        self.assertEqual(draw["pool"], draw["pool_before"] - prize)
        self.assertEqual(struct.unpack_from("<d", own.wait(62), 4)[0], draw["pool"])
        self.assertEqual(self.books()["coins"], coins)
        # The win record.
        own.request(64)
        wins = own.wait(65)
        self.assertEqual((struct.unpack_from("<I", wins, 4)[0], wins[8], struct.unpack_from("<i", wins, 1129)[0]),
                         (USER, 0, 1))
        period, d0, d1, d2, n = struct.unpack_from("<i3ii", wins, 9)
        self.assertEqual((period, [d0, d1, d2], n, struct.unpack_from("<d", wins, 33)[0]),
                         (draw["period"], digits, 1, prize))
        # Not enough coins: refused, nothing taken.
        own.phase(2)
        own.request(57, struct.pack("<d", coins - 1.0))
        self.assertEqual(money(own.wait(58))[1], 0)
        own.request(59, struct.pack("<i", 1) + struct.pack("<3ii", 1, 2, 3, 1) + bytes(16 * 19)
                    + struct.pack("<d", 2.0))
        ans = own.wait(60)
        self.assertEqual((ans[336], struct.unpack_from("<d", ans, 337)[0]), (1, 1.0))

    def test_the_banker_queue_and_seat(self):
        own, other = self.own, self.other
        self.assertEqual(other.login()[4], 0)

        def result(c, cmd):
            return c.wait(cmd, user_is(c.user))[8]

        def queues():
            """The next queue (25) as each client got it."""
            return [[u for u, _, _ in banker_queue(c.wait(25))] for c in (own, other)]

        # All within one betting and showing time.
        own.phase(0)
        own.request(21)
        self.assertEqual(result(own, 22), 0)
        self.assertEqual(queues(), [[USER]] * 2)
        own.request(23)
        self.assertEqual(result(own, 24), 0)  # left the queue
        self.assertEqual(queues(), [[]] * 2)
        own.request(23)
        self.assertEqual(result(own, 24), 2)  # neither queued nor banker
        own.request(21)
        self.assertEqual(result(own, 22), 0)
        self.assertEqual(queues(), [[USER]] * 2)
        # The next change seats it, and every client hears of it.
        seat = other.wait(27)
        self.assertEqual((struct.unpack_from("<Id", seat, 4), gbk_at(seat, 16, 16)), ((USER, 1000000.0), "user10001"))
        self.assertEqual(queues(), [[]] * 2)
        own.request(23)
        self.assertEqual(result(own, 24), 1)  # leaves at the next change
        seat = other.wait(27)
        self.assertEqual((struct.unpack_from("<I", seat, 4)[0], gbk_at(seat, 16, 16)), (0, "系统庄家"))
        # Seated again, then too poor for the seat: a forced change.
        own.request(21)
        self.assertEqual(result(own, 22), 0)
        self.assertEqual(struct.unpack_from("<I", other.wait(27), 4)[0], USER)
        own.request(57, struct.pack("<d", 600000.0))
        self.assertEqual(money(own.wait(58))[1], 0)
        self.assertEqual(struct.unpack_from("<I", other.wait(26), 4)[0], USER)
        self.assertEqual(struct.unpack_from("<I", other.wait(27), 4)[0], 0)
        own.request(21)
        self.assertEqual(result(own, 22), 2)  # under the minimum

    def test_chat_goes_to_all_and_malformed_requests_are_dropped(self):
        own, other = self.own, self.other
        self.assertEqual(other.login()[4], 0)
        text = "你好，牛牛".encode("gbk")
        own.request(52, struct.pack("<I", len(text)) + text)
        for c in (own, other):
            echo = c.wait(52)
            self.assertEqual(struct.unpack_from("<II", echo, 4)[0], USER)
            self.assertEqual(echo[16:].decode("gbk"), "你好，牛牛")
        bad = [  # (what, bytes after the header)
            ("bet one byte long", struct.pack("<idB", 1, 100.0, 0)),
            ("bet on position 7", struct.pack("<id", 7, 100.0)),
            ("chat longer than its length", struct.pack("<I", 2) + text),
            ("chat over 2048 bytes", struct.pack("<I", 4000) + bytes(4000)),
            ("21 tickets", struct.pack("<i", 21) + struct.pack("<3ii", 1, 1, 1, 1) * 20 + struct.pack("<d", 42.0)),
        ]
        cmds = [280, 280, 52, 52, 59]
        for (what, body), cmd in zip(bad, cmds):
            own.request(cmd, body)
        # Another user's session is not taken from this address.
        own.send(struct.pack("<III", 570, OTHER, other.session))
        own.request(570)
        own.wait(580)
        answered = [cmd_of(m) for _, m in own.seen if cmd_of(m) in (230, 52, 60, 580)]
        self.assertEqual(answered, [52, 580])
        time.sleep(0.3)
        recv = [json.loads(ln[5:]) for ln in list(self.server.all) if ln.startswith("RECV ")]
        for (what, _), cmd in zip(bad, cmds):
            with self.subTest(what):
                self.assertTrue(any(r["cmd"] == cmd and r["errors"] and (r.get("dropped") or cmd in (280, 59))
                                    for r in recv), what)
        self.assertEqual(sum(1 for r in recv if r["cmd"] == 570 and r.get("dropped")), 1)
        # A logout, sent many times, leaves once; the user's later requests
        # are dropped.
        for _ in range(5):
            other.request(4)
        self.assertEqual(struct.unpack_from("<I", own.wait(6), 4)[0], OTHER)
        other.request(570)
        own.request(570)
        own.wait(580)
        time.sleep(0.3)
        self.assertEqual([cmd_of(m) for _, m in own.seen].count(6), 1)
        left_for_other = []
        while not other.got.empty():
            left_for_other.append(cmd_of(other.got.get()[1]))
        self.assertNotIn(580, left_for_other)
        recv = [json.loads(ln[5:]) for ln in list(self.server.all) if ln.startswith("RECV ")]
        self.assertEqual([bool(r["errors"]) for r in recv if r["cmd"] == 4], [False] * 5)
        self.assertTrue(any(r["cmd"] == 570 and r.get("dropped") and "logged out" in " ".join(r["errors"])
                            for r in recv))


if __name__ == "__main__":
    unittest.main()
