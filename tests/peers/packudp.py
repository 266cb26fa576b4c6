#!/usr/bin/env python3
"""Packet-UDP peer: datagram format, scrambler, chunking, acknowledgement
and reassembly, written from the wire tables. Standard library only.

Use as a module (scripted servers build on PackUdpPeer) or run it:

    packudp.py echo [--bind HOST:PORT] [--tries N]
        echoes every complete message back to its sender; prints
        "PORT <n>" once bound, runs until stdin closes or Ctrl-C.
    packudp.py send HOST:PORT TEXT [--tries N] [--wait SECONDS]
        sends TEXT as one reliable message and prints the first message
        that comes back as "REPLY <text>" (status 1 when none does).
    packudp.py scramble SEED HEX      prints the scrambled bytes as hex
    packudp.py unscramble SEED HEX    prints the unscrambled bytes as hex

A session: start the echo peer, then send it a message from another
terminal.

    $ tests/peers/packudp.py echo --bind 127.0.0.93:7093
    PORT 7093
    $ tests/peers/packudp.py send 127.0.0.93:7093 hello
    REPLY hello
"""

import os
import random
import socket
import struct
import sys
import collections
import threading
import time

import peercli

KIND_DATA = 1
KIND_ACK = 2
HEADER = struct.Struct("<BBIBIIIIH")   # Key Kind Seq NeedAck Tick PackID FirstSeq LastSeq Size
ACK = struct.Struct("<BBI8s")          # Key Kind Seq, eight empty bytes
STATS = struct.Struct("<Hiiiiiiiiiiiii")
assert HEADER.size == 25 and ACK.size == 14 and STATS.size == 54
CHUNK = 900
MAX_CHUNKS = 101
MAX_DATAGRAM = 1500
WINDOW_SLOTS = 300

_HERE = os.path.dirname(os.path.abspath(__file__))
KEY_FILE = os.path.join(_HERE, "..", "fixtures", "scrambler_key.hex")


def load_key(path=KEY_FILE):
    text = os.environ.get("DUNSO_SCRAMBLER_KEY") or open(path).read()
    key = bytes.fromhex(text.strip())
    if len(key) != 128:
        raise ValueError("key table must be 128 bytes")
    return key


KEY = load_key()


# ----- scrambler -----------------------------------------------------------

def _steps(seed):
    return [(seed >> 8) & 0xFF, (seed >> 24) & 0xFF, seed & 0xFF, (seed >> 16) & 0xFF]


def _xor(buf, seed, key):
    """XOR with the key table from index ((seed mod 65536) + (seed div 65536))
    mod 128 on, starting again at index 0 after index 127."""
    n = len(buf)
    if n == 0:
        return
    j = ((seed & 0xFFFF) + (seed >> 16)) % 128
    ks = (key[j:] + key[:j]) * (n // 128 + 1)
    x = int.from_bytes(buf, "little") ^ int.from_bytes(ks[:n], "little")
    buf[:] = x.to_bytes(n, "little")


def _swap(buf, step):
    """Exchanges buf[c] and buf[c + s] for c = 0, s + 1, 2(s + 1), ... while
    c + s < len; a step of 0 counts as 1."""
    s = step or 1
    n = len(buf)
    if n <= s:
        return
    lo = slice(0, n - s, s + 1)
    hi = slice(s, n, s + 1)
    buf[lo], buf[hi] = buf[hi], buf[lo]


def scramble(seed, data, key=KEY):
    buf = bytearray(data)
    _xor(buf, seed, key)
    for b in _steps(seed):
        _swap(buf, b)
    return bytes(buf)


def unscramble(seed, data, key=KEY):
    buf = bytearray(data)
    for b in reversed(_steps(seed)):
        _swap(buf, b)
    _xor(buf, seed, key)
    return bytes(buf)


def seal(datagram, seed=None, key=KEY):
    """Puts a seed into byte 0 and scrambles bytes 1.. with it."""
    if seed is None:
        seed = random.randint(0, 254)
    return bytes([seed]) + scramble(seed, datagram[1:], key)


def unseal(datagram, key=KEY):
    return datagram[:1] + unscramble(datagram[0], datagram[1:], key)


# ----- records -------------------------------------------------------------

def data_datagram(seq, need_ack, tick, pack_id, first, last, payload):
    hdr = HEADER.pack(0, KIND_DATA, seq & 0xFFFFFFFF, 1 if need_ack else 0,
                      tick & 0xFFFFFFFF, pack_id & 0xFFFFFFFF,
                      first & 0xFFFFFFFF, last & 0xFFFFFFFF, len(payload))
    return hdr + payload + b"\0"


def ack_datagram(seq):
    return ACK.pack(0, KIND_ACK, seq & 0xFFFFFFFF, bytes(8))


def parse_data(dg):
    """Returns a dict of the header fields and the payload, or None."""
    if len(dg) < 26:
        return None
    _, kind, seq, need_ack, tick, pack_id, first, last, size = HEADER.unpack_from(dg)
    if kind != KIND_DATA or len(dg) != size + 26:
        return None
    return dict(seq=seq, need_ack=need_ack, tick=tick, pack_id=pack_id,
                first=first, last=last, payload=bytes(dg[25:25 + size]))


def parse_stats(block):
    if len(block) != 54:
        return None
    names = ("LocalPort Received UnknownKind DataAccepted AcksSent DatagramsSent "
             "ReliableQueued Resends MaxTries Pending MaxPending Reserved1 Reserved2 Tick").split()
    vals = STATS.unpack(block)
    d = dict(zip(names, vals))
    d["Tick"] &= 0xFFFFFFFF
    return d


def chunk_message(payload, first_seq, pack_id, need_ack, tick):
    """Cuts a message into datagrams of at most 900 payload bytes."""
    n = max(1, (len(payload) + CHUNK - 1) // CHUNK) if payload else 0
    last = (first_seq + n - 1) & 0xFFFFFFFF
    out = []
    for i in range(n):
        seq = (first_seq + i) & 0xFFFFFFFF
        out.append((seq, data_datagram(seq, need_ack, tick, pack_id, first_seq, last,
                                       payload[i * CHUNK:(i + 1) * CHUNK])))
    return out


# ----- reassembly ----------------------------------------------------------

class Reassembly:
    """Per (ip, port): 300 slots by Seq mod 300 holding (seq, tick, first,
    last, payload). Duplicates are chunks whose slot holds the same Seq and
    Tick."""

    def __init__(self):
        self.windows = {}

    def is_duplicate(self, addr, seq, tick):
        w = self.windows.get(addr)
        if not w:
            return False
        slot = w.get(seq % WINDOW_SLOTS)
        return slot is not None and slot[0] == seq and slot[1] == tick

    def add(self, addr, h):
        """Records a chunk; returns the complete message when it is."""
        w = self.windows.setdefault(addr, {})
        first, last, seq = h["first"], h["last"], h["seq"]
        span = (last - first) & 0xFFFFFFFF
        if span == 0:
            w[seq % WINDOW_SLOTS] = (seq, h["tick"], first, last, None)
            return h["payload"]
        if span > MAX_CHUNKS - 1 or ((seq - first) & 0xFFFFFFFF) > span:
            return None
        w[seq % WINDOW_SLOTS] = (seq, h["tick"], first, last, h["payload"])
        parts = []
        for i in range(span + 1):
            s = (first + i) & 0xFFFFFFFF
            slot = w.get(s % WINDOW_SLOTS)
            if slot is None or slot[0] != s or slot[4] is None:
                return None
            parts.append(slot[4])
        for i in range(span + 1):
            s = (first + i) & 0xFFFFFFFF
            slot = w[s % WINDOW_SLOTS]
            w[s % WINDOW_SLOTS] = slot[:4] + (None,)
        return b"".join(parts)


# ----- peer ----------------------------------------------------------------

class PackUdpPeer:
    """A packet-UDP endpoint on its own socket and threads.

    on_message(peer, addr, payload) runs on the receive thread for each
    complete message. send_pack(addr, payload, tries) queues a message.
    """

    def __init__(self, bind=("127.0.0.1", 0), on_message=None, interval=0.2, key=KEY):
        self.key = key
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
        self.sock.bind(bind)
        self.addr = self.sock.getsockname()
        self.on_message = on_message
        self.interval = interval
        self.seq = 0
        self.pack_id = 0
        self.lock = threading.Lock()
        self.pending = {}      # seq -> [datagram, addr, tries_left, due]
        # The last reliable messages and what became of them, for a test
        # that wants to know why a client never handled one (sends_report).
        self.history = collections.deque(maxlen=64)
        self.history_of = {}   # seq -> its history entry, while pending
        self.reasm = Reassembly()
        self.last_header = None
        self.stop = threading.Event()
        self.wake = threading.Event()
        self.threads = [threading.Thread(target=self._recv_loop, daemon=True),
                        threading.Thread(target=self._resend_loop, daemon=True)]
        for t in self.threads:
            t.start()

    # sending
    def _send(self, dg, addr):
        if len(dg) > MAX_DATAGRAM:
            return
        try:
            self.sock.sendto(seal(dg, key=self.key), addr)
        except OSError:
            pass

    def _send_paced(self, items):
        # 16 datagrams a millisecond at most, so a small receive buffer at
        # the other end is not flooded by one long message.
        for i, (dg, addr) in enumerate(items):
            if i and i % 16 == 0:
                time.sleep(0.001)
            self._send(dg, addr)

    def send_pack(self, addr, payload, tries=30):
        n = (len(payload) + CHUNK - 1) // CHUNK
        if n == 0:
            return
        if n > MAX_CHUNKS:
            raise ValueError("message over 101 chunks")
        tick = int(time.monotonic() * 1000)
        with self.lock:
            self.pack_id = (self.pack_id + 1) & 0xFFFFFFFF
            first = (self.seq + 1) & 0xFFFFFFFF
            self.seq = (first + n - 1) & 0xFFFFFFFF
            chunks = chunk_message(payload, first, self.pack_id, tries > 1, tick)
            if tries > 1:
                now = time.monotonic()
                entry = {"cmd": struct.unpack_from("<I", payload, 0)[0] if len(payload) >= 4 else None,
                         "to": "%s:%d" % tuple(addr[:2]), "seq": first, "chunks": n,
                         "sends": n, "acked": 0, "given_up": 0}
                if len(self.history) == self.history.maxlen:
                    old = self.history[0]
                    for s in range(old["chunks"]):
                        self.history_of.pop((old["seq"] + s) & 0xFFFFFFFF, None)
                self.history.append(entry)
                for seq, dg in chunks:
                    self.pending[seq] = [dg, addr, tries - 1, now + self.interval]
                    self.history_of[seq] = entry
        self._send_paced([(dg, addr) for _, dg in chunks])
        # The resend loop looks every 20 ms anyway; waking it for every
        # message would scan the pending table once per send.
        if tries > 1 and self.interval < 0.02:
            self.wake.set()

    def send_raw(self, addr, data):
        self.sock.sendto(data, addr)

    def _resend_loop(self):
        while not self.stop.is_set():
            self.wake.wait(0.02)
            self.wake.clear()
            now = time.monotonic()
            due = []
            with self.lock:
                for seq, rec in list(self.pending.items()):
                    if rec[3] <= now:
                        due.append((rec[0], rec[1]))
                        rec[2] -= 1
                        rec[3] = now + self.interval
                        entry = self.history_of.get(seq)
                        if entry is not None:
                            entry["sends"] += 1
                        if rec[2] <= 0:
                            del self.pending[seq]
                            if entry is not None:
                                entry["given_up"] += 1
                                del self.history_of[seq]
            self._send_paced(due)

    # receiving
    def _recv_loop(self):
        self.sock.settimeout(0.1)
        while not self.stop.is_set():
            try:
                raw, addr = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            except OSError:
                return
            if len(raw) < 2:
                continue
            dg = unseal(raw, self.key)
            kind = dg[1]
            if kind == KIND_ACK:
                if len(dg) == 14:
                    seq = struct.unpack_from("<I", dg, 2)[0]
                    with self.lock:
                        rec = self.pending.get(seq)
                        if rec is not None and rec[1] == addr:
                            del self.pending[seq]
                            entry = self.history_of.pop(seq, None)
                            if entry is not None:
                                entry["acked"] += 1
                continue
            if kind != KIND_DATA:
                continue
            h = parse_data(dg)
            if h is None:
                continue
            if h["need_ack"] == 1:
                ack = ack_datagram(h["seq"])
                self._send(ack, addr)
                self._send(ack, addr)
            if self.reasm.is_duplicate(addr, h["seq"], h["tick"]):
                continue
            msg = self.reasm.add(addr, h)
            # The header of the message's last chunk, for owners that check
            # how it was sent (need_ack); set before on_message runs.
            self.last_header = h
            if msg is not None and self.on_message:
                try:
                    self.on_message(self, addr, msg)
                except Exception as e:  # keep the peer alive
                    print("on_message error:", e, file=sys.stderr)

    def sends_report(self):
        """The last reliable messages, oldest first: command, address, first
        sequence number, chunks, datagrams sent (resends included), chunks
        acknowledged and chunks given up after their last try."""
        with self.lock:
            return [dict(e) for e in self.history]

    def pending_count(self):
        with self.lock:
            return len(self.pending)

    def close(self):
        self.stop.set()
        self.wake.set()
        for t in self.threads:
            t.join()
        self.sock.close()


def _echo(args):
    try:
        peer = PackUdpPeer(args.bind, lambda p, addr, msg: p.send_pack(addr, msg, args.tries))
    except OSError as e:
        peercli.cannot_bind(args.bind, e)
    print("PORT %d" % peer.addr[1], flush=True)
    try:
        sys.stdin.read()   # until our parent closes the pipe
    except KeyboardInterrupt:
        pass
    peer.close()
    return 0


def _send(args):
    got = []
    arrived = threading.Event()
    to = (socket.gethostbyname(args.to[0]), args.to[1])

    def on_message(_peer, addr, msg):
        if addr == to:
            got.append(msg)
            arrived.set()

    try:
        peer = PackUdpPeer(args.bind, on_message)
    except OSError as e:
        peercli.cannot_bind(args.bind, e)
    try:
        peer.send_pack(to, args.text.encode("utf-8"), args.tries)
        if not arrived.wait(args.wait):
            print("no reply from %s:%d within %g s" % (to + (args.wait,)), file=sys.stderr)
            return 1
        print("REPLY " + got[0].decode("utf-8", "replace"), flush=True)
        return 0
    finally:
        peer.close()


def _scramble(args):
    fn = scramble if args.command == "scramble" else unscramble
    print(fn(args.seed, args.hex).hex().upper())
    return 0


def main(argv):
    p = peercli.parser(__doc__)
    sub = p.add_subparsers(dest="command", required=True, metavar="COMMAND")
    echo = sub.add_parser("echo", help="echo every message back")
    echo.add_argument("--bind", type=peercli.address, default=("127.0.0.1", 0), metavar="HOST:PORT")
    echo.add_argument("--tries", type=int, default=30)
    echo.set_defaults(run=_echo)
    send = sub.add_parser("send", help="send one message and print the reply")
    send.add_argument("to", type=peercli.address, metavar="HOST:PORT")
    send.add_argument("text")
    send.add_argument("--bind", type=peercli.address, default=("127.0.0.1", 0), metavar="HOST:PORT")
    send.add_argument("--tries", type=int, default=30)
    send.add_argument("--wait", type=float, default=10.0, metavar="SECONDS")
    send.set_defaults(run=_send)
    for name in ("scramble", "unscramble"):
        sc = sub.add_parser(name, help="%s bytes with a seed" % name)
        sc.add_argument("seed", type=lambda t: int(t, 0))
        sc.add_argument("hex", type=bytes.fromhex)
        sc.set_defaults(run=_scramble)
    args = p.parse_args(argv)
    return args.run(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
