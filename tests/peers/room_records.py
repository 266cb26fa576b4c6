"""The room server's records that a control line can push by name: the room
session's answers and broadcasts (user information and state, room
commands, room settings, timed broadcasts, private video, a user's
address, the wage offer) and the balance, goods and gift answers.

Each record has its command, its size and its fields by name, each with an
offset, a type and a default. A push names the record and gives any of its
fields; "size" cuts or pads the packet to another length (the client
drops a record of a wrong size, which is what a test of that wants):

    {"push": "gift", "giver": 20001, "receiver": 10001, "gift": 3, "count": 1}
    {"push": "room_command", "code": 8, "actor": 20001, "target": 10001}
    {"push": "userstate", "user": 10001, "mic": 5, "port": 7005, "size": 91}

Types: u8, u16, u32, i32 (little-endian integers), f32, f64 (IEEE floats),
"str N" (a length byte and up to N bytes of UTF-8), "gbk N" (the same in
code page 936), "utf16 N" (up to N UTF-16 units, zero-filled), "hex N" (N bytes given as hex, zero-padded), "ids" (a list
of user ids: a u16 count, then the u32 ids; the packet grows to hold them). The default
"own" is the user id the server was started for. Every record starts with
its command at 0 and the room id at 8.

    python3 room_records.py            lists the records and their fields
"""

import struct
import sys

OWN = "own"   # a default that stands for the server's own user id


def _timer_fields():
    """Timed broadcasts: the count at 12, then five 292-byte entries from 16
    (title at 4, text at 25, interval at 284 of each)."""
    f = [("count", 12, "u32", 1)]
    for i in range(5):
        at = 16 + 292 * i
        f += [("title%d" % i, at + 4, "gbk 20", "整点广播" if i == 0 else ""),
              ("text%d" % i, at + 25, "gbk 255", "欢迎来到本房间" if i == 0 else ""),
              ("interval%d" % i, at + 284, "i32", 10 if i == 0 else 0)]
    return f


# name: (command, size, [(field, offset, type, default), ...], what it is)
RECORDS = {
    # ---- the room session
    "userinfo": (10105, 548, [("user", 12, "u32", 20001), ("nick", 16, "str 30", "甲"), ("face", 47, "u16", 1001),
                              ("online", 60, "u32", 3600), ("note", 101, "str 60", ""), ("sex", 162, "u8", 1),
                              ("age", 164, "u32", 20), ("country", 168, "str 30", "中国"),
                              ("province", 199, "str 40", ""), ("city", 240, "str 30", "")],
                 "a user's profile (the user information window)"),
    "userstate": (31015, 92, [("user", 12, "u32", OWN), ("mic", 16, "u8", 0), ("port", 90, "u16", 0)],
                  "a user's state changed (the own camera follows the own microphone)"),
    "pmichint": (31016, 17, [("user", 12, "u32", 20001), ("state", 16, "u8", 5)],
                 "a user opened a private microphone"),
    "userstate_stored": (31018, 92, [("user", 12, "u32", OWN), ("mic", 16, "u8", 0), ("port", 90, "u16", 0)],
                         "a user's state, stored only"),
    "room_command": (34001, 33, [("code", 12, "u8", 8), ("actor", 13, "u32", 20001), ("key", 17, "u32", 0),
                            ("target", 21, "u32", OWN), ("arg1", 25, "u32", 0), ("arg2", 29, "u32", 0)],
                "a room command of another user: 8 kick, 9 ban, 11 MAC ban, 18-20 and 46 onto a microphone, "
                "22 invitation, 23 answer (arg1 1 refused), 24 microphone taken, 26 into the order"),
    "roomset": (35005, 1111, [("user", 12, "u32", 20001), ("room", 16, "u32", 501),
                              ("room_name", 25, "str 60", "新的房间名"), ("base_port", 1102, "u16", 6000),
                              ("value1", 1108, "u16", 0), ("value2", 1110, "u8", 0)],
                "room settings changed (the room record at 16)"),
    "timermsgs": (35007, 1476, _timer_fields(), "the timed broadcasts, for editing"),
    "timermsgs_saved": (35009, 12, [], "the timed broadcasts were stored (any size)"),
    "pvideo_open": (42001, 24, [("requester", 12, "u32", 20001), ("owner", 20, "u32", OWN)],
                    "someone connects to a private video"),
    "pvideo_answer": (42002, 27, [("requester", 12, "u32", OWN), ("owner", 20, "u32", 20001),
                                  ("result", 24, "u8", 0), ("port", 25, "u16", 7100)],
                      "the answer to a private-video request (result 1 refused, 2 managed)"),
    "pvideo_close": (42004, 24, [("closer", 12, "u32", 20001), ("owner", 20, "u32", OWN)],
                     "someone closed a private-video connection"),
    "userip": (46002, 162, [("user", 16, "u32", 20001), ("ip", 20, "str 20", "10.0.0.1"),
                            ("place", 41, "str 120", "北京")],
               "a user's IP address and place"),
    "payinfo": (46004, 45, [("all_sum", 17, "f32", 1000.0), ("yesterday_sum", 21, "f32", 100.0),
                            ("today_sum", 25, "f32", 10.0), ("yesterday_hours", 29, "u32", 5),
                            ("today_money", 33, "f32", 10.0), ("today_hours", 37, "u32", 1),
                            ("state", 41, "u32", 0)],
                "the wage offer (state 1: already collected)"),
    # ---- balances, goods and gifts
    "exchange_score": (20104, 33, [("error", 12, "u8", 0), ("user", 13, "u32", OWN), ("money", 17, "f64", 900.0),
                                   ("score", 25, "f64", 400.0)], "score exchanged for the second currency"),
    "exchange": (20117, 33, [("error", 12, "u8", 0), ("user", 13, "u32", OWN), ("money", 17, "f64", 900.0),
                             ("gold", 25, "f64", 200.0)], "currency exchanged"),
    "balance": (31017, 32, [("user", 12, "u32", OWN), ("money", 16, "f64", 1200.0), ("score", 24, "f64", 600.0)],
                "a user's balance and score"),
    "dice": (36001, 32, [("user", 16, "u32", 20001), ("a", 24, "u32", 3), ("b", 28, "u32", 5)], "dice thrown"),
    "dice_own": (36002, 41, [("user", 12, "u32", OWN), ("money", 16, "f64", 990.0), ("error", 32, "u8", 0)],
                 "the own dice result"),
    "chests": (41002, 17, [("count", 12, "u32", 3), ("error", 16, "u8", 0)], "the own chest count"),
    "runway": (41004, 273, [("room", 12, "u32", 501), ("room_name", 16, "str 60", "欢乐大厅"),
                            ("sender", 77, "u32", 20001), ("hidden", 81, "u8", 0), ("receiver", 82, "u32", OWN),
                            ("gift", 86, "u32", 5), ("kind", 90, "u8", 1), ("user_type", 91, "u8", 2),
                            ("sender_nick", 95, "str 30", "甲"), ("receiver_nick", 126, "str 30", "小明"),
                            ("count", 157, "u32", 1), ("time", 161, "f64", 45000.5),
                            ("message", 173, "utf16 50", "")],
               "a gift broadcast of the whole platform for the runway (kinds 1, 2 and 8 are shown)"),
    "city": (41005, 100, [("gift", 12, "u32", 5), ("sender", 16, "u32", 20001), ("receiver", 20, "u32", OWN),
                          ("sender_nick", 24, "str 30", "甲"), ("receiver_nick", 55, "str 30", "小明"),
                          ("count", 88, "u32", 99), ("time", 92, "f64", 45000.5)],
             "the city's latest large gift"),
    "box_open": (44002, 33, [("user", 12, "u32", OWN), ("error", 16, "u8", 0), ("money", 17, "f32", 50.0),
                             ("balance", 21, "f32", 1050.0), ("count", 25, "u32", 1), ("pool", 29, "f32", 9950.0)],
                 "the answer to opening a chest: the money won, the opener's balance, the own count, the pool"),
    "box_opened": (44003, 55, [("user", 12, "u32", 20001), ("pool", 51, "f32", 9900.0)],
                   "someone opened a chest: the pool"),
    "gift": (41003, 93, [("giver", 12, "u32", 20001), ("receiver", 16, "u32", OWN), ("gift", 20, "u32", 1),
                         ("count", 24, "i32", 1), ("total", 28, "i32", 1), ("amount", 33, "i32", 0),
                         ("giver_balance", 37, "f64", 900.0),
                         ("giver_score", 45, "f64", 100.0), ("receiver_balance", 53, "f64", 1500.0),
                         ("receiver_score", 61, "f64", 700.0), ("third_balance", 69, "f64", 0.0),
                         ("third_score", 77, "f64", 0.0), ("pool", 85, "f64", 0.0)],
             "a gift given: this gift's count, the receiver's running total of the gift, the amount of an "
             "amount gift (balances of giver, receiver and the room's third user)"),
    "group_gift": (41011, 29, [("giver", 12, "u32", 20001), ("group", 20, "u8", 5), ("gift", 21, "u32", 5),
                               ("count", 25, "u32", 1)],
                   "a gift to a group (1 managers, 2 artists, 3 women, 4 men, 5 everybody)"),
    "batch_gift": (41037, 30, [("giver", 12, "u32", 20001), ("gift", 20, "u32", 5), ("count", 24, "i32", 1),
                               ("receivers", 28, "ids", [OWN, 20002])],
                   "a gift of count to each of the receivers"),
    "gift_group": (41012, 46, [("user", 12, "u32", OWN), ("money", 25, "f64", 800.0), ("boxes", 41, "u32", 0),
                               ("error", 45, "u8", 0)],
                   "the balance after a gift to a group"),
    "gift_balance": (41013, 45, [("user", 16, "u32", OWN), ("money", 29, "f64", 800.0), ("score", 37, "f64", 550.0)],
                     "balance and score after a gift"),
    "firework_sent": (41015, 33, [("error", 12, "u8", 0), ("giver", 13, "u32", OWN), ("gift", 17, "u32", 1),
                                  ("count", 21, "u32", 1), ("money", 25, "f64", 700.0)], "a firework sent"),
    "firework": (41016, 46, [("giver", 12, "u32", 20001), ("receiver", 16, "u32", OWN), ("gift", 21, "u32", 1),
                             ("amount", 29, "f64", 100.0), ("money", 37, "f64", 1100.0), ("error", 45, "u8", 0)],
                 "a firework received"),
    "lucky": (41017, 89, [("user", 12, "u32", OWN), ("mystery", 16, "u8", 0), ("type", 17, "u8", 0),
                          ("name", 18, "str 34", "幸运儿"), ("gift", 53, "u32", 5), ("prize", 57, "f64", 2000.0),
                          ("money", 65, "f64", 2000.0), ("prizes", 73, "i32", 1), ("prizes50", 77, "i32", 0),
                          ("prizes10", 81, "i32", 0)],
              "a lucky-gift prize: the winner, the gift, the whole prize and the counts of 500-, 50- and "
              "10-fold prizes"),
    "seal_failed": (41032, 13, [], "a seal refused for want of money"),
    "seal": (41033, 40, [("stamper", 12, "u32", OWN), ("target", 16, "u32", 20001), ("seal", 20, "u32", 1),
                         ("stamper_money", 24, "f64", 950.0), ("target_money", 32, "f64", 500.0)], "a seal stamped"),
    "gift_paid": (41035, 29, [("user", 12, "u32", OWN), ("error", 20, "u8", 0), ("money", 21, "f64", 850.0)],
                  "the balance after a gift"),
    "seal_clear": (41036, 20, [("eraser", 12, "u32", 20001), ("target", 16, "u32", OWN)], "a seal erased"),
    "own_balance": (41038, 41, [("money", 20, "f64", 1300.0), ("boxes", 36, "u32", 2), ("error", 40, "u8", 0)],
                    "the own balance and chest count"),
    "search_gift": (41042, 25, [("user", 12, "u32", OWN), ("money", 16, "f64", 880.0), ("error", 24, "u8", 0)],
                    "the balance after a search gift"),
    "pay_apply": (43002, 25, [("rate", 12, "f32", 10.0), ("hours", 16, "f32", 8.0), ("total", 20, "f32", 80.0),
                              ("result", 24, "u8", 0)], "the wage application's result (0, 1 or 2)"),
    "user_money": (43003, 32, [("user", 12, "u32", OWN), ("money", 28, "f32", 1234.0)], "a user's balance"),
    "color_bar": (45002, 28, [("user", 16, "u32", OWN), ("bar", 20, "u32", 1)], "a user's colour bar"),
    "car_bought": (45012, 25, [("user", 12, "u32", OWN), ("error", 16, "u8", 0), ("car", 17, "u8", 3),
                               ("money", 21, "f32", 500.0)], "a car bought"),
    "car_bought_note": (45013, 20, [("user", 12, "u32", 20001), ("car", 16, "u32", 3)], "a user bought a car"),
    "car_sold": (45022, 21, [("user", 12, "u32", OWN), ("error", 16, "u8", 0), ("money", 17, "f32", 1500.0)],
                 "a car sold"),
    "car_sold_note": (45023, 16, [("user", 12, "u32", 20001)], "a user sold a car"),
    "vip_bought": (45032, 25, [("user", 12, "u32", OWN), ("error", 16, "u8", 0), ("vip", 17, "u8", 3),
                               ("money", 21, "f32", 400.0)], "a VIP identity bought (VipType = index + 62)"),
    "vip_bought_note": (45033, 20, [("user", 12, "u32", 20001), ("vip", 16, "u32", 1)],
                        "a user bought a VIP identity"),
    "pay_collected": (46006, 29, [("user", 12, "u32", OWN), ("error", 16, "u8", 0), ("hours", 17, "i32", 8),
                                  ("total", 21, "f32", 80.0), ("money", 25, "f32", 1080.0)], "the wage collected"),
    # ---- the rock-paper-scissors challenge (fists: 0 rock, 1 scissors, 2 paper)
    "guess_started": (52002, 33, [("user", 12, "u32", OWN), ("error", 16, "u8", 0), ("stake", 17, "f64", 100.0),
                                  ("money", 25, "f64", 900.0)], "the answer to the own challenge (error 1: one runs)"),
    "guess_taken": (52004, 26, [("user", 12, "u32", OWN), ("taken", 16, "u8", 0), ("ended", 25, "u8", 0)],
                    "the answer to the own acceptance"),
    "guess_invite": (52005, 28, [("challenger", 12, "u32", 20001), ("stake", 16, "f64", 100.0),
                                 ("number", 24, "i32", 1)], "a challenge for everybody to accept"),
    "guess_result": (52007, 56, [("a", 12, "u32", 20001), ("fist_a", 16, "i32", 0), ("b", 20, "u32", OWN),
                                 ("fist_b", 24, "i32", 1), ("result", 28, "i32", 1), ("amount", 32, "f64", 200.0),
                                 ("money_a", 40, "f64", 1100.0), ("money_b", 48, "f64", 900.0)],
                     "a challenge's result (0 draw, 1 the challenger a wins, 2 the acceptor b wins)"),
    "guess_end": (52008, 32, [("challenger", 12, "u32", 20001), ("amount", 16, "f64", 100.0),
                              ("money", 24, "f64", 1000.0)], "a challenge ended without an acceptor"),
}

_INTS = {"u8": "<B", "u16": "<H", "u32": "<I", "i32": "<i"}
_FLOATS = {"f32": "<f", "f64": "<d"}


def _put(msg, at, kind, value, name):
    if kind in _INTS:
        fmt = _INTS[kind]
        if isinstance(value, bool) or not isinstance(value, int):
            raise ValueError("%s is an integer: %r" % (name, value))
        bits = 8 * struct.calcsize(fmt)
        value = value & ((1 << bits) - 1) if kind != "i32" else value
        struct.pack_into(fmt, msg, at, value)
        return
    if kind in _FLOATS:
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise ValueError("%s is a number: %r" % (name, value))
        struct.pack_into(_FLOATS[kind], msg, at, float(value))
        return
    if kind == "ids":
        if not isinstance(value, list) or len(value) > 0xFFFF:
            raise ValueError("%s is a list of ids: %r" % (name, value))
        data = struct.pack("<H", len(value))
        for v in value:
            if isinstance(v, bool) or not isinstance(v, int):
                raise ValueError("%s holds ids: %r" % (name, v))
            data += struct.pack("<I", v & 0xFFFFFFFF)
        if at + len(data) > len(msg):
            msg.extend(bytes(at + len(data) - len(msg)))
        msg[at:at + len(data)] = data
        return
    form, n = kind.split()
    n = int(n)
    if form == "utf16":
        if not isinstance(value, str):
            raise ValueError("%s is a text: %r" % (name, value))
        data = value.encode("utf-16-le")
        if len(data) > 2 * n:
            raise ValueError("%s holds %d units" % (name, n))
        msg[at:at + len(data)] = data
        return
    if form == "hex":
        data = bytes.fromhex(value)
        if len(data) > n:
            raise ValueError("%s holds %d bytes, not %d" % (name, n, len(data)))
        msg[at:at + len(data)] = data
        return
    if not isinstance(value, str):
        raise ValueError("%s is a text: %r" % (name, value))
    data = value.encode("utf-8" if form == "str" else "gbk")
    if len(data) > n:
        raise ValueError("%s holds %d bytes, not %d" % (name, n, len(data)))
    msg[at] = len(data)
    msg[at + 1:at + 1 + len(data)] = data


def build(name, values, room, own):
    """The packet of record `name` with the given field values (the rest
    at their defaults); values may hold "size" to cut or pad it."""
    cmd, size, fields, _ = RECORDS[name]
    known = {f[0] for f in fields}
    unknown = set(values) - known - {"size"}
    if unknown:
        raise ValueError("%s has no field %s (fields: %s)" % (name, ", ".join(sorted(unknown)),
                                                             ", ".join(f[0] for f in fields) or "none"))
    msg = bytearray(size)
    struct.pack_into("<III", msg, 0, cmd, 0, room)
    for field, at, kind, default in fields:
        value = values.get(field, default)
        if kind == "ids" and isinstance(value, list):
            value = [own if v == OWN else v for v in value]
        _put(msg, at, kind, own if value == OWN else value, field)
    want = values.get("size", len(msg))
    if isinstance(want, bool) or not isinstance(want, int) or not 4 <= want <= 65000:
        raise ValueError("size is 4 to 65000: %r" % (want,))
    return bytes((msg + bytearray(max(0, want - size)))[:want])


def push(obj, room, own):
    """The packet of a control line: {"push": <record name>, field: value,
    ..., "size": N}, or {"push": "record", "name": <record name>,
    "fields": {...}, "size": N}."""
    if obj.get("push") == "record":
        name = obj.get("name")
        values = dict(obj.get("fields", {}))
        if "size" in obj:
            values["size"] = obj["size"]
    else:
        name = obj.get("push")
        values = {k: v for k, v in obj.items() if k not in ("push", "to")}
    if name not in RECORDS:
        raise ValueError("no record %r" % (name,))
    return build(name, values, room, own)


def user_info_answer(room, user, records):
    """The answer 10105 for a user: the profile with the nickname of the
    user's 129-byte record among `records` (none when not listed)."""
    nick = ""
    for rec in records:
        if struct.unpack_from("<I", rec, 0)[0] == user & 0xFFFFFFFF:
            nick = bytes(rec[5:5 + min(rec[4], 30)]).decode("utf-8", "replace")
            break
    return build("userinfo", {"user": user & 0xFFFFFFFF, "nick": nick}, room, user)


def usage():
    """The records and their fields, one record a line (for --help)."""
    lines = []
    for name, (cmd, size, fields, what) in RECORDS.items():
        names = " ".join("%s=%s" % (f[0], "own" if f[3] == OWN else repr(f[3]) if isinstance(f[3], str) else f[3])
                         for f in fields)
        lines.append("  %-17s %5d (%4d bytes) %s" % (name, cmd, size, what))
        if names:
            lines.append("      " + names)
    return "\n".join(lines)


if __name__ == "__main__":
    print(__doc__)
    print(usage())
    sys.exit(0)
