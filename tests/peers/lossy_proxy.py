#!/usr/bin/env python3
"""Lossy UDP proxy for tests: forwards datagrams between clients and one
target, dropping, duplicating, reordering and delaying them under a seeded
random generator. Standard library only.

    lossy_proxy.py --target HOST:PORT [--listen HOST:PORT] [--seed N]
                   [--drop P] [--dup P] [--reorder P] [--delay-ms MAX]
                   [--strict 1]

Each client that sends to the listen address gets an upstream socket of its
own towards the target; the target's answers to that socket go back to the
client from the listen address. With --strict 1 only answers that come from
the target's very address and port pass, as a NAT or a stateful firewall
lets them; others are counted as foreign and dropped. Prints "PORT <n>" once
listening and runs until stdin closes or Ctrl-C. Statistics go to stderr at the end.

A session: a packet-UDP echo peer behind a proxy that loses a third of
the datagrams; the message still arrives and comes back, resent as needed.

    $ tests/peers/packudp.py echo --bind 127.0.0.94:7094
    PORT 7094
    $ tests/peers/lossy_proxy.py --target 127.0.0.94:7094 --listen 127.0.0.94:7095 --drop 0.3
    PORT 7095
    $ tests/peers/packudp.py send 127.0.0.94:7095 hello
    REPLY hello
"""

import heapq
import random
import select
import socket
import sys
import threading
import time

import peercli


class LossyProxy:
    def __init__(self, target, listen=("127.0.0.1", 0), seed=1, drop=0.0, dup=0.0,
                 reorder=0.0, delay_ms=0.0, strict=False):
        self.target = target
        self.strict = strict
        self.rng = random.Random(seed)
        self.drop, self.dup, self.reorder, self.delay = drop, dup, reorder, delay_ms / 1000.0
        self.front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.front.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        self.front.bind(listen)
        self.port = self.front.getsockname()[1]
        self.upstream = {}     # client addr -> socket towards the target
        self.client_of = {}    # upstream socket -> client addr
        self.timers = []       # (due, n, sock, data, addr)
        self.held = {}         # direction -> datagram held back for reordering
        self.counter = 0
        self.stats = dict(seen=0, dropped=0, duplicated=0, reordered=0, foreign=0)
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self._loop, daemon=True)
        self.thread.start()

    def _schedule(self, sock, data, addr):
        due = time.monotonic() + (self.rng.uniform(0, self.delay) if self.delay else 0)
        self.counter += 1
        heapq.heappush(self.timers, (due, self.counter, sock, data, addr))

    def _forward(self, sock, data, addr, direction):
        self.stats["seen"] += 1
        if self.rng.random() < self.drop:
            self.stats["dropped"] += 1
            return
        copies = 2 if self.rng.random() < self.dup else 1
        if copies == 2:
            self.stats["duplicated"] += 1
        held = self.held.pop(direction, None)
        if held is None and self.rng.random() < self.reorder:
            self.held[direction] = (sock, data, addr)   # goes out after the next one
            self.stats["reordered"] += 1
            return
        for _ in range(copies):
            self._schedule(sock, data, addr)
        if held is not None:
            self._schedule(*held)

    def _upstream_for(self, client):
        s = self.upstream.get(client)
        if s is None:
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
            s.bind((self.front.getsockname()[0], 0))
            self.upstream[client] = s
            self.client_of[s] = client
        return s

    def _loop(self):
        while not self.stopped.is_set():
            now = time.monotonic()
            while self.timers and self.timers[0][0] <= now:
                _, _, sock, data, addr = heapq.heappop(self.timers)
                try:
                    sock.sendto(data, addr)
                except OSError:
                    pass
            timeout = 0.05
            if self.timers:
                timeout = max(0.0, min(timeout, self.timers[0][0] - now))
            elif self.held:
                timeout = min(timeout, 0.01)
            socks = [self.front] + list(self.client_of)
            readable, _, _ = select.select(socks, [], [], timeout)
            if not readable and self.held:
                # nothing followed a held datagram: let it go
                for sock, data, addr in self.held.values():
                    self._schedule(sock, data, addr)
                self.held.clear()
            for s in readable:
                try:
                    data, addr = s.recvfrom(65536)
                except OSError:
                    continue
                if s is self.front:
                    up = self._upstream_for(addr)
                    self._forward(up, data, self.target, ("up", addr))
                elif self.strict and addr != self.target:
                    self.stats["foreign"] += 1
                else:
                    client = self.client_of[s]
                    self._forward(self.front, data, client, ("down", client))

    def close(self):
        self.stopped.set()
        self.thread.join()
        for s in list(self.client_of) + [self.front]:
            s.close()


def main(argv):
    p = peercli.parser(__doc__)
    p.add_argument("--target", type=peercli.address, required=True, metavar="HOST:PORT")
    p.add_argument("--listen", type=peercli.address, default=("127.0.0.1", 0), metavar="HOST:PORT")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--drop", type=float, default=0.0, metavar="P")
    p.add_argument("--dup", type=float, default=0.0, metavar="P")
    p.add_argument("--reorder", type=float, default=0.0, metavar="P")
    p.add_argument("--delay-ms", type=float, default=0.0, metavar="MAX")
    p.add_argument("--strict", type=int, choices=(0, 1), default=0)
    a = p.parse_args(argv)
    try:
        proxy = LossyProxy(a.target, a.listen, a.seed, a.drop, a.dup, a.reorder, a.delay_ms,
                           a.strict == 1)
    except OSError as e:
        peercli.cannot_bind(a.listen, e)
    print("PORT %d" % proxy.port, flush=True)
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    proxy.close()
    print("proxy stats %s" % proxy.stats, file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
