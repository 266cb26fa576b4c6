"""Shared pieces of the scripted hall and room servers: field readers that
record what they find wrong, the report lines on stdout, the control lines
on stdin and the small client mode. Standard library only.

Every received request is printed as one line "RECV <json>" with the
decoded fields and a list "errors" of every field that is not what the wire
tables say. Control lines on stdin are JSON objects; the server ends when
its stdin closes.
"""

import hashlib
import json
import struct
import sys
import threading
import time

import packudp

_out_lock = threading.Lock()


def emit(kind, obj):
    with _out_lock:
        sys.stdout.write(kind + " " + json.dumps(obj, ensure_ascii=False) + "\n")
        sys.stdout.flush()


def md5_hex(text):
    """MD5 of the text in code page 936, as the client sends it."""
    return hashlib.md5(text.encode("gbk")).hexdigest()


class Fields:
    """Reads little-endian fields of one request and records what is wrong."""

    def __init__(self, data):
        self.data = data
        self.errors = []
        self.fields = {}

    def fail(self, text):
        self.errors.append(text)

    def size(self, expected):
        if len(self.data) != expected:
            self.fail("size %d, expected %d" % (len(self.data), expected))
            return False
        return True

    def _get(self, fmt, at):
        n = struct.calcsize(fmt)
        if at + n > len(self.data):
            self.fail("field at %d outside the record" % at)
            return None
        return struct.unpack_from(fmt, self.data, at)[0]

    def u8(self, name, at, expect=None):
        return self._check(name, self._get("<B", at), expect)

    def u16(self, name, at, expect=None):
        return self._check(name, self._get("<H", at), expect)

    def u32(self, name, at, expect=None):
        return self._check(name, self._get("<I", at), expect)

    def f64(self, name, at, expect=None):
        return self._check(name, self._get("<d", at), expect)

    def _check(self, name, value, expect):
        if name:
            self.fields[name] = value
        if expect is not None and value != expect:
            self.fail("%s = %r, expected %r" % (name or "field", value, expect))
        return value

    def zero(self, start, end):
        """Bytes start..end-1 must be zero."""
        chunk = self.data[start:end]
        if any(chunk):
            self.fail("bytes %d-%d not zero: %s" % (start, end - 1, chunk.hex()))

    def short_str(self, name, at, cap, encoding="gbk"):
        """string[cap]: a length byte, then cap bytes; unused bytes zero."""
        if at + cap + 1 > len(self.data):
            self.fail("%s outside the record" % name)
            return ""
        n = self.data[at]
        if n > cap:
            self.fail("%s length %d over %d" % (name, n, cap))
            n = cap
        raw = self.data[at + 1:at + 1 + n]
        if any(self.data[at + 1 + n:at + 1 + cap]):
            self.fail("%s has bytes after its text" % name)
        try:
            text = raw.decode(encoding)
        except UnicodeDecodeError:
            self.fail("%s is not %s text (cut inside a character?)" % (name, encoding))
            text = raw.decode(encoding, "replace")
        self.fields[name] = text
        return text

    def hex32(self, name, at):
        text = self.short_str(name, at, 32, "ascii")
        if len(text) != 32 or any(c not in "0123456789abcdef" for c in text):
            self.fail("%s is not 32 lower-case hexadecimal digits: %r" % (name, text))
        return text

    def utf16(self, name, at, units):
        raw = self.data[at:at + 2 * units]
        if len(raw) != 2 * units:
            self.fail("%s outside the record" % name)
        text = raw.decode("utf-16-le", "surrogatepass")
        self.fields[name] = text
        return text

    def report(self, cmd, addr):
        emit("RECV", {"cmd": cmd, "size": len(self.data), "from": "%s:%d" % addr,
                      "fields": self.fields, "errors": self.errors})


def put_short_str(buf, at, cap, raw):
    raw = raw[:cap]
    buf[at] = len(raw)
    buf[at + 1:at + 1 + len(raw)] = raw


def user_record(user_id, nick, header=1001, user_type=0, vip=0, mic=0, mng=0, role=0, car=0,
                mystery=0, refuse_mic=0, money=0.0, gold=0.0, score=0.0, icons=(), mng_icon=0, titles=(),
                title=0, star=0, seal=0):
    """A 129-byte room user record: id (signed or unsigned 32-bit), UTF-8
    nickname string[30] (cut to 30 bytes), face number, user and VIP group,
    up to four icon groups (39-42) and the manager icon (43), microphone
    state, manager type, room role, up to three title bytes (51-53), the
    title group (54), the gift star (55), the seal (u16 at 56), car, the
    mystery and refuses-microphones bytes and the three balances. Bytes
    0-47 are the base part, 48-123 the state part; the rest stays zero."""
    if len(icons) > 4 or len(titles) > 3:
        raise ValueError("at most four icon groups and three title bytes")
    rec = bytearray(129)
    struct.pack_into("<I", rec, 0, user_id & 0xFFFFFFFF)
    put_short_str(rec, 4, 30, nick.encode("utf-8"))
    struct.pack_into("<HBB", rec, 35, header, user_type, vip)
    rec[39:39 + len(icons)] = bytes(icons)
    rec[43] = mng_icon
    struct.pack_into("<BBB", rec, 48, mic, mng, role)
    rec[51:51 + len(titles)] = bytes(titles)
    struct.pack_into("<BBH", rec, 54, title, star, seal)
    rec[58] = car
    rec[91] = mystery
    rec[95] = refuse_mic
    struct.pack_into("<ddd", rec, 98, money, gold, score)
    return bytes(rec)


def control_loop(handler):
    """Runs handler(obj) for each JSON line of stdin until it closes."""
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            handler(json.loads(line))
        except Exception as e:  # a bad control line must not end the server
            emit("ERROR", {"text": str(e)})


def push_control(obj, encode, peer, clients, tries):
    """What a control line's "push" names, sent through peer: "raw" with
    "hex", or a command number encoded from "fields" by encode (less "cut"
    bytes at its end, "pad" zero bytes added); to "to" or to each address
    clients() gives, "repeat" times, "tries" tries each (tries unless told),
    at most "pace" sends a millisecond (16 unless told) so that a burst does
    not flood the client's small receive buffer. Prints PUSHED."""
    what = obj.get("push")
    if what == "raw":
        data = bytes.fromhex(obj["hex"])
    elif isinstance(what, int):
        data = encode(what, obj.get("fields"))
        cut = int(obj.get("cut", 0))
        if cut:
            data = data[:len(data) - cut]
        data += bytes(int(obj.get("pad", 0)))
    else:
        raise ValueError("unknown control line")
    targets = [parse_addr(obj["to"])] if obj.get("to") else clients()
    tries = int(obj.get("tries", tries))
    pace = max(1, int(obj.get("pace", 16)))
    sent = 0
    for _ in range(int(obj.get("repeat", 1))):
        for t in targets:
            if sent and sent % pace == 0:
                time.sleep(0.001)
            peer.send_pack(t, data, tries)
            sent += 1
    emit("PUSHED", {"size": len(data), "count": sent})


def parse_addr(text):
    host, _, port = text.rpartition(":")
    return host, int(port)


def ask(server, request, answer_cmd, decode, wait=5.0):
    """The client mode of a scripted server: sends one request to the
    server's packet-UDP endpoint and prints its answer as "REPLY <json>"
    with the fields decode(answer) picks out. Returns the exit status."""
    got = []
    arrived = threading.Event()

    def on_message(_peer, _addr, msg):
        if len(msg) >= 4 and struct.unpack_from("<I", msg, 0)[0] == answer_cmd:
            got.append(msg)
            arrived.set()

    peer = packudp.PackUdpPeer((server[0], 0), on_message)
    try:
        peer.send_pack(server, request)
        if not arrived.wait(wait):
            sys.stderr.write("no answer %d from %s:%d within %g s\n" % ((answer_cmd,) + tuple(server) + (wait,)))
            return 1
        emit("REPLY", dict(cmd=answer_cmd, **decode(got[0])))
        return 0
    finally:
        peer.close()


def short_str_at(data, at, cap, encoding="utf-8"):
    """The text of a string[cap] field of an answer."""
    n = min(data[at], cap)
    return data[at + 1:at + 1 + n].decode(encoding, "replace")


def serve(port, control, close):
    """Prints "PORT <n>", hands each control line of stdin to control until
    stdin closes (or Ctrl-C), then closes the server. Returns the exit code."""
    print("PORT %d" % port, flush=True)
    try:
        control_loop(control)
    except KeyboardInterrupt:
        pass
    close()
    return 0
