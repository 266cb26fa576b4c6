#!/usr/bin/env python3
"""Lamp-wheel reliable-UDP peer, written from the wire tables: datagram
layout, scrambling with the lamp-wheel key table, fragments of 1,200
bytes, acknowledgements, duplicates and reassembly. Standard library only.
It checks every datagram it receives against the layout and reports each
one that breaks it.

    lampudp.py echo [--bind 127.0.0.1:0] [--tries 100] [--report FILE]
        sends every whole message back to its sender (with TRIES tries when
        it came reliable, one try when it did not); prints "PORT <n>" once
        bound and runs until stdin closes. At the end FILE receives one line
        "GOT <length> <crc32> <need-ack>" per delivered message and one line
        "VIOLATION <text>" per datagram that broke the layout.
    lampudp.py digest
        prints the CRC-32 of the scrambled test pattern for every length
        0..1500 under every key byte 0..254 (the C++ scrambler must agree).
"""

import os
import random
import socket
import struct
import sys
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from packudp import scramble, unscramble  # noqa: E402  (same routine, other table)

TYPE_DATA = 1
TYPE_ACK = 2
HEADER = struct.Struct("<BBIBIIIIH")   # key type seq need-ack tick msg-id first last length
ACK = struct.Struct("<BBI8s")
assert HEADER.size == 25 and ACK.size == 14
FRAGMENT = 1200
SLOTS = 500
MAX_MESSAGE = 102400
MAX_DATAGRAM = 1500

_HERE = os.path.dirname(os.path.abspath(__file__))
KEY_FILE = os.path.join(_HERE, "..", "fixtures", "lamp_key.hex")


def load_key(path=KEY_FILE):
    text = os.environ.get("PELU_LAMP_KEY") or open(path).read()
    key = bytes.fromhex(text.strip())
    if len(key) != 128:
        raise ValueError("key table must be 128 bytes")
    return key


KEY = load_key()


def seal(dg, key_byte=None):
    if key_byte is None:
        key_byte = random.randint(0, 254)
    return bytes([key_byte]) + scramble(key_byte, dg[1:], KEY)


def unseal(raw):
    return raw[:1] + unscramble(raw[0], raw[1:], KEY)


def data_datagram(seq, need_ack, tick, msg_id, first, last, payload):
    return HEADER.pack(0, TYPE_DATA, seq & 0xFFFFFFFF, need_ack, tick & 0xFFFFFFFF,
                       msg_id, first & 0xFFFFFFFF, last & 0xFFFFFFFF, len(payload)) + payload + b"\0"


def check_layout(raw):
    """The first way the datagram breaks the layout, or None."""
    if len(raw) < 2:
        return "shorter than 2 bytes"
    if raw[0] == 255:
        return "key byte 255"
    if len(raw) > MAX_DATAGRAM:
        return "longer than 1500 bytes"
    dg = unseal(raw)
    if dg[1] == TYPE_ACK:
        return None if len(dg) == 14 else "acknowledgement of %d bytes" % len(dg)
    if dg[1] != TYPE_DATA:
        return "type %d" % dg[1]
    if len(dg) < 26:
        return "data datagram of %d bytes" % len(dg)
    _, _, seq, need_ack, tick, msg_id, first, last, length = HEADER.unpack_from(dg)
    if length > FRAGMENT:
        return "payload length %d" % length
    if len(dg) != length + 26:
        return "size %d for payload length %d" % (len(dg), length)
    if dg[-1] != 0:
        return "trailing byte not 0"
    if need_ack not in (0, 1):
        return "need-ack %d" % need_ack
    if tick == 0 or msg_id == 0:
        return "tick or message id 0"
    if ((last - first) & 0xFFFFFFFF) >= SLOTS or ((seq - first) & 0xFFFFFFFF) > ((last - first) & 0xFFFFFFFF):
        return "sequence %d outside %d..%d" % (seq, first, last)
    if ((last - first) & 0xFFFFFFFF) > 0 and (seq != last) and length != FRAGMENT:
        return "inner fragment of %d bytes" % length
    return None


class LampPeer:
    def __init__(self, bind=("127.0.0.1", 0), on_message=None, interval=0.2):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        self.sock.bind(bind)
        self.port = self.sock.getsockname()[1]
        self.on_message = on_message
        self.interval = interval
        self.lock = threading.Lock()
        self.seq = 0
        self.msg_id = 0
        self.pending = {}       # seq -> [datagram, addr, tries left, due]
        self.one_try = set()    # (addr, seq) sent with one try
        self.taken = {}         # addr -> {seq: tick}
        self.parts = {}         # (addr, first, last) -> {seq: payload}
        self.violations = []
        self.got = []
        self.stop = threading.Event()
        for fn in (self._recv_loop, self._resend_loop):
            threading.Thread(target=fn, daemon=True).start()

    def violation(self, text):
        with self.lock:
            self.violations.append(text)

    def send_pack(self, addr, payload, tries):
        if len(payload) > MAX_MESSAGE:
            raise ValueError("message over 102,400 bytes")
        n = (len(payload) + FRAGMENT - 1) // FRAGMENT
        tick = int(time.monotonic() * 1000) & 0xFFFFFFFF or 1
        out = []
        with self.lock:
            self.msg_id = self.msg_id % 0xFFFFFFFF + 1
            if n == 0:
                return
            first = (self.seq + 1) & 0xFFFFFFFF
            self.seq = (first + n - 1) & 0xFFFFFFFF
            for i in range(n):
                seq = (first + i) & 0xFFFFFFFF
                dg = data_datagram(seq, 1 if tries > 1 else 0, tick, self.msg_id, first, self.seq,
                                   payload[i * FRAGMENT:(i + 1) * FRAGMENT])
                if tries > 1:
                    self.pending[seq] = [dg, addr, tries - 1, time.monotonic() + self.interval]
                else:
                    self.one_try.add((addr, seq))
                out.append(dg)
        for i, dg in enumerate(out):
            if i and i % 16 == 0:
                time.sleep(0.0005)
            self._send(dg, addr)

    def _send(self, dg, addr):
        try:
            self.sock.sendto(seal(dg), addr)
        except OSError:
            pass

    def _resend_loop(self):
        while not self.stop.wait(0.01):
            now = time.monotonic()
            due = []
            with self.lock:
                for seq, rec in list(self.pending.items()):
                    if rec[3] <= now:
                        due.append((rec[0], rec[1]))
                        rec[2] -= 1
                        rec[3] = now + self.interval
                        if rec[2] <= 0:
                            del self.pending[seq]
            for dg, addr in due:
                self._send(dg, addr)

    def _recv_loop(self):
        self.sock.settimeout(0.1)
        while not self.stop.is_set():
            try:
                raw, addr = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            except OSError:
                return
            bad = check_layout(raw)
            if bad:
                self.violation(bad)
                continue
            dg = unseal(raw)
            if dg[1] == TYPE_ACK:
                seq = struct.unpack_from("<I", dg, 2)[0]
                with self.lock:
                    if (addr, seq) in self.one_try:
                        self.violations.append("acknowledgement of one-try datagram %d" % seq)
                    rec = self.pending.get(seq)
                    if rec is not None and rec[1] == addr:
                        del self.pending[seq]
                continue
            _, _, seq, need_ack, tick, _, first, last, length = HEADER.unpack_from(dg)
            if need_ack:
                self._send(ACK.pack(0, TYPE_ACK, seq, bytes(8)), addr)
            message = None
            with self.lock:
                taken = self.taken.setdefault(addr, {})
                if taken.get(seq) == tick:
                    continue
                taken[seq] = tick
                payload = dg[25:25 + length]
                if first == last:
                    message = payload
                else:
                    parts = self.parts.setdefault((addr, first, last), {})
                    parts[seq] = payload
                    n = ((last - first) & 0xFFFFFFFF) + 1
                    if len(parts) == n:
                        message = b"".join(parts[(first + i) & 0xFFFFFFFF] for i in range(n))
                        del self.parts[(addr, first, last)]
                        if len(message) > MAX_MESSAGE:
                            message = None
                if message is not None:
                    self.got.append((message, need_ack))
            if message is not None and self.on_message:
                self.on_message(self, addr, message, need_ack)

    def close(self):
        self.stop.set()


def digest():
    """Test pattern: byte i of the length-n buffer under key k is
    (7i + k + n) mod 256."""
    base = bytes((i * 7) & 0xFF for i in range(1501))
    add = [bytes((b + c) & 0xFF for b in range(256)) for c in range(256)]
    crc = 0
    for key in range(255):
        for n in range(1501):
            data = base[:n].translate(add[(key + n) & 0xFF])
            crc = zlib.crc32(scramble(key, data, KEY), crc)
    return crc


def main(argv):
    if len(argv) >= 2 and argv[1] == "digest":
        print("%08x" % digest())
        return 0
    bind = ("127.0.0.1", 0)
    tries = 100
    report = None
    i = 2
    while i < len(argv):
        if argv[i] == "--bind":
            host, port = argv[i + 1].rsplit(":", 1)
            bind = (host, int(port))
        elif argv[i] == "--tries":
            tries = int(argv[i + 1])
        elif argv[i] == "--report":
            report = argv[i + 1]
        i += 2

    def echo(peer, addr, message, reliable):
        peer.send_pack(addr, message, tries if reliable else 1)

    peer = LampPeer(bind, on_message=echo)
    print("PORT %d" % peer.port, flush=True)
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    peer.close()
    if report:
        with open(report, "w") as f:
            with peer.lock:
                for m in peer.got:
                    f.write("GOT %d %08x %d\n" % (len(m[0]), zlib.crc32(m[0]), m[1]))
                for v in peer.violations:
                    f.write("VIOLATION %s\n" % v)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
