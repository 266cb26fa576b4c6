#!/usr/bin/env python3
"""The lamp server's round mode, seen from a client on the reliable layer:
the round's messages arrive in the round's order, every figure the client
is told agrees with the books the server prints, bets after the
confirmation are refused, and the seed alone decides the winning cells.

usage: lamp_round_test.py [unittest options]"""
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
import lampudp  # noqa: E402  (the transport only; messages are read here)
from script_server import ScriptServer  # noqa: E402

USER, PASSWORD, SESSION = 10001, "secret", 31
BIG_ODDS = (40, 30, 20, 10)


def area_of_cell(cell):
    brand, row = cell % 4, (cell // 4) % 2
    return brand if row == 1 else 4 + brand


class Server(ScriptServer):
    """lamp_server.py --round on its own address; its stdout lines queued."""

    def __init__(self, host, *args):
        super().__init__("lamp_server.py", host,
                         ["--user", str(USER), "--password", PASSWORD, "--session", str(SESSION), "--round"]
                         + list(args))


class Client:
    """The own user's side: logs in and collects every message."""

    def __init__(self, server):
        self.server = server
        self.got = queue.Queue()
        self.seen = []     # every message taken from the queue, in order
        self.peer = lampudp.LampPeer(("127.0.0.1", 0), on_message=lambda _p, _a, msg, _n: self.got.put(msg))

    def send(self, data):
        self.peer.send_pack(self.server.addr, data, 100)

    def login(self):
        req = bytearray(44)
        struct.pack_into("<IIB", req, 0, 15000, USER, 32)
        req[9:41] = hashlib.md5(PASSWORD.encode("gbk")).hexdigest().encode("ascii")
        self.send(bytes(req))
        return self.wait(15001)

    def bet(self, area, amount):
        self.send(struct.pack("<IIIid", 150027, USER, SESSION, area, amount))

    def wait(self, cmd, pred=lambda m: True, timeout=60):
        """The next message of that command meeting pred."""
        end = time.monotonic() + timeout
        while True:
            msg = self.got.get(timeout=max(0.01, end - time.monotonic()))
            self.seen.append(msg)
            if struct.unpack_from("<I", msg, 0)[0] == cmd and pred(msg):
                return msg

    def close(self):
        self.peer.stop.set()
        self.peer.sock.close()


def desk(msg, at):
    state, remain, win = struct.unpack_from("<B3xii", msg, at)
    return state, remain, win


def bet_notify(msg):
    user, error, area, amount = struct.unpack_from("<I8xB3xid", msg, 4)
    return user, error, area, amount


class RoundTest(unittest.TestCase):
    def test_a_round_agrees_with_the_books(self):
        server = Server("127.0.0.94", "--first-ms", "5000", "--bet-ms", "5000", "--confirm-s", "2",
                        "--draw-ms", "1500", "--seed", "7", "--crowd", "2", "--coins", "100000")
        client = Client(server)
        try:
            ans = client.login()
            self.assertEqual(ans[8], 0)
            state, remain, _ = desk(ans, 44)
            self.assertEqual(state, 0)
            self.assertTrue(0 < remain <= 5000, remain)
            client.bet(5, 10000.0)
            own = client.wait(150028, lambda m: bet_notify(m)[0] == USER)
            self.assertEqual(bet_notify(own), (USER, 0, 5, 10000.0))
            # The confirmation: the own totals by pair index (area 5 is
            # brand 1, small row: index 2), the balance, then 15008.
            conf = client.wait(150024, lambda m: struct.unpack_from("<I", m, 4)[0] == USER)
            user, coins, result = struct.unpack_from("<IdB", conf, 4)
            values = struct.unpack_from("<8d", conf, 17)
            total = struct.unpack_from("<d", conf, 88)[0]
            self.assertEqual((coins, result, total), (90000.0, 0, 10000.0))
            self.assertEqual(values, (0.0, 0.0, 10000.0, 0.0, 0.0, 0.0, 0.0, 0.0))
            coins_ans = client.wait(15008)
            self.assertEqual(struct.unpack_from("<iB", coins_ans, 8), (90000, 0))
            # Betting is closed until the next round.
            client.bet(1, 1000.0)
            late = client.wait(150028, lambda m: bet_notify(m)[0] == USER)
            self.assertEqual(bet_notify(late)[1], 6)
            draw = client.wait(16011, lambda m: m[4] == 1)
            _, _, cell = desk(draw, 4)
            result = client.wait(150026)
            amount, percent, coins, won, bank = struct.unpack_from("<di4xddd", result, 8)
            counter = client.wait(15004)
            book = server.next_line("BOOK")
            # Every figure the client saw against the books.
            self.assertEqual((book["round"], book["cell"], book["area"]), (1, cell, area_of_cell(cell)))
            mine = book["bettors"][str(USER)]
            pays = 10000.0 * 5 if area_of_cell(cell) == 5 else 0.0
            self.assertEqual((mine["stakes"][5], mine["total"], mine["payout"]), (10000.0, 10000.0, pays))
            self.assertEqual((amount, percent, coins, bank), (pays, 10, 90000.0 + pays, book["bank"]))
            self.assertEqual(won, pays - 10000.0 if pays else 0.0)
            self.assertEqual(mine["coins"], coins)
            self.assertEqual(struct.unpack_from("<H", counter, 4)[0], 1)
            # The crowd's bets as notified add up to their confirmed totals
            # and to the books.
            crowd = {}
            for m in client.seen:
                if struct.unpack_from("<I", m, 0)[0] == 150028:
                    who, error, area, v = bet_notify(m)
                    if who != USER and error == 0:
                        crowd.setdefault(who, [0.0] * 8)[area] += v
            self.assertEqual(sorted(crowd), [20001, 20002])
            for who, stakes in crowd.items():
                self.assertEqual(book["bettors"][str(who)]["stakes"], stakes)
                confirmed = [m for m in client.seen if struct.unpack_from("<I", m, 0)[0] == 150024
                             and struct.unpack_from("<I", m, 4)[0] == who]
                self.assertEqual(len(confirmed), 1)
                self.assertEqual(struct.unpack_from("<d", confirmed[0], 88)[0], sum(stakes))
            bank_in = sum(b["total"] - b["payout"] for b in book["bettors"].values())
            self.assertEqual(book["bank"], 100000000.0 + bank_in)
            # The next round opens with the full betting time.
            reopen = client.wait(16011, lambda m: m[4] == 0)
            self.assertEqual(desk(reopen, 4)[1], 5000)
            # In the order a round runs.
            order = [struct.unpack_from("<I", m, 0)[0] for m in client.seen]
            firsts = [order.index(c) for c in (15008, 16011, 150026, 15004)]
            self.assertEqual(firsts, sorted(firsts))
        finally:
            client.close()
            server.close()

    def test_the_bank_passes_to_the_user_and_back(self):
        server = Server("127.0.0.235", "--first-ms", "3000", "--bet-ms", "5000", "--confirm-s", "1",
                        "--draw-ms", "1000", "--seed", "5", "--crowd", "1", "--crowd-chat", "1",
                        "--coins", "2000000", "--deposit", "1000000")
        client = Client(server)

        def header(cmd):
            return struct.pack("<III", cmd, USER, SESSION)

        def name(msg, at, cap):
            return msg[at + 1:at + 1 + min(msg[at], cap)].decode("gbk")

        try:
            ans = client.login()
            self.assertEqual(ans[8], 0)
            # every desk state carries ten cells of the track
            hist = [struct.unpack_from("<i", ans, 44 + 16 + 8 * i)[0] for i in range(10)]
            self.assertTrue(all(0 <= c < 32 for c in hist), hist)
            client.send(header(150013))
            bank = client.wait(150014)
            self.assertEqual((name(bank, 4, 19), struct.unpack_from("<I", bank, 292)[0]), ("", 0))
            client.send(header(150015))
            self.assertEqual(client.wait(150016)[8], 0)
            queued = client.wait(150017)
            self.assertEqual(name(queued, 12, 19), "user%d" % USER)
            client.send(header(150015))
            self.assertEqual(client.wait(150016)[8], 3)  # queued already
            # the next round: the user holds the bank with all its coins
            became = client.wait(150018)
            self.assertEqual(struct.unpack_from("<d", became, 8)[0], 0.0)
            new = client.wait(150019)
            self.assertEqual(name(new, 4, 19), "user%d" % USER)
            self.assertEqual(struct.unpack_from("<dd", new, 32), (2000000.0, 1000000.0))
            info = client.wait(16012)
            self.assertEqual(struct.unpack_from("<I", info, 4)[0], USER)
            client.bet(0, 1000.0)
            own = client.wait(150028, lambda m: bet_notify(m)[0] == USER)
            self.assertEqual(bet_notify(own)[1], 4)  # the banker does not bet
            chat = client.wait(17001)
            self.assertEqual(struct.unpack_from("<I", chat, 4)[0], 20001)
            client.send(header(150020))
            self.assertEqual(struct.unpack_from("<I", client.wait(150021), 4)[0], 0)
            book = server.next_line("BOOK")
            while book["banker"] != USER:
                book = server.next_line("BOOK")
            # the round after: the bank ends, resigned, with its coins back
            off = client.wait(150022)
            coins, reason = struct.unpack_from("<di", off, 8)
            self.assertEqual((coins, reason), (book["banker_coins"], 0))
            # the last round's winners
            client.send(header(15011))
            winners = client.wait(15012)
            count = struct.unpack_from("<i", winners, 4)[0]
            paid = sorted(b["payout"] for b in book["bettors"].values() if b["payout"] > 0)
            self.assertEqual(count, len(paid))
            self.assertEqual(sorted(struct.unpack_from("<d", winners, 8 + 29 * i + 21)[0] for i in range(count)), paid)
        finally:
            client.close()
            server.close()

    def test_the_seed_alone_decides_the_cells(self):
        cells = []
        for host, crowd in (("127.0.0.95", "0"), ("127.0.0.96", "3")):
            server = Server(host, "--first-ms", "2000", "--bet-ms", "2000", "--confirm-s", "1",
                            "--draw-ms", "1000", "--seed", "11", "--crowd", crowd)
            try:
                cells.append([server.next_line("BOOK")["cell"] for _ in range(2)])
            finally:
                server.close()
        self.assertEqual(cells[0], cells[1])
        other = Server("127.0.0.97", "--first-ms", "2000", "--bet-ms", "2000", "--confirm-s", "1",
                       "--draw-ms", "1000", "--seed", "12")
        try:
            self.assertNotEqual([other.next_line("BOOK")["cell"] for _ in range(2)], cells[0])
        finally:
            other.close()


if __name__ == "__main__":
    unittest.main()
