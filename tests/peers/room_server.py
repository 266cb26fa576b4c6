#!/usr/bin/env python3
"""Scripted room server: one packet-UDP endpoint. Answers the room login
(30101 -> 30102), the welcome texts (30105 -> 30106), the user list
(31101 -> 31012) and the microphone state (31022 -> 31023); relays chat
(33001), flower greetings (33004) and room broadcasts (20113) between the
logged-in clients and records every other request. Each received request
is checked field by field and printed as "RECV <json>" (see chatpeer.py).

    room_server.py [--bind 127.0.0.31:0] [--room 501] [--user 10001]
                   [--password secret] [--room-pass ""] [--session-key 9090]
                   [--users 3] [--users-json JSON] [--userlist-extra N]
                   [--room-name 测试房间] [--welcome TEXT] [--room-pic NAME]
                   [--base-port 6000] [--slot-ports 6001,6002,6003]
                   [--refuse CODE] [--login-size N]
                   [--own-nick NAME] [--own-type 2] [--own-vip 0]
                   [--own-mic 0] [--own-mng 0] [--own-role 0] [--own-mystery 0]
                   [--own-money 1000] [--own-gold 100] [--own-score 500]
                   [--own-car 0] [--own-header 1001]
                   [--welcome-texts JSON] [--welcome-len I:N ...]
                   [--mic-slots JSON] [--mic-order JSON] [--mic-order-count N]
                   [--account ID:PASSWORD ...] [--viewers ID,ID...] [--echo]
    room_server.py --client HOST:PORT [--room 501] [--user 10001]
                   [--password secret] [--room-pass ""]

Room login answer (30102, 1342 bytes; --login-size N cuts or pads it to N
bytes): the result byte at 1341 (0 accepted, 1 for a wrong password, 6 for
a wrong room password, --refuse CODE refuses every login with that code); when
accepted, the session key at 12, the own user record (from the --own-*
options; the nickname defaults to user<id>) with its bytes 0-47 at 16 and
48-123 at 64, and the room record at 140: the room id at 140, the room
name (UTF-8, up to 60 bytes) at 149, the welcome text (UTF-8, up to 200
bytes; the default greets {NickNameIDA}) at 408, the background picture
name (code page 936, up to 100 bytes; --room-pic, default none) at 833,
the base port of the own microphone stream at 1226 (--base-port); the two
values behind the record (1232, 1234) are zero; the ports of the three
public microphone slots at 1235, 1237 and 1239 (--slot-ports).
The room moves its microphones on room commands 34001: 18-20 put the
target on slot 0-2, 24 takes the target off, 3 takes the sender off; 33005
sets a slot's untimed byte; the control line {"push": "holders", "slots":
[a, b, c]} sets all three. Each change goes to every client as 31023 and
the holders' 31015 (line "HOLDER {"slot": s, "user": id}"); with
--av-relays HOST:A,B,C and --av-control HOST:PORT the slot's relay is also
sent the 8-byte set-sender datagram (204 at 0, the holder at 4) from that
address.

Welcome texts (30106, 1016 bytes): four UTF-8 strings of up to 250 bytes at
12 + 251 * i (--welcome-texts, a JSON list of up to four strings; default
["欢迎光临", "", "第三条", ""]). --welcome-len I:N writes N (0-255) as entry
I's length byte whatever its text; the bytes after it stay as they are.

User list (31012): a count (16-bit at 12) and 129-byte user records from
14: the own user and --users generated ones (user0, user1, ... from id
20000), or the list --users-json gives. A user is [id, "nick"] or an
object with the keys id, nick, type, vip, mic, mng, role, car, mystery,
refuse_mic, header, money, gold, score, icons (up to four icon groups),
mng_icon, titles (up to three title bytes), title, star, seal (missing keys
are zero or empty, header 1001; ids may be 0 or negative). --userlist-extra N makes the count
N more than the records sent.

Microphone state (31023, 392 bytes): three 14-byte slot entries at 12, 26
and 40 (--mic-slots, a JSON list of up to three objects with the keys
slot: the slot number byte, user: the holder, untimed: 1 when no countdown
runs, time: the microphone time in ms, left: the time left in ms; missing
keys zero), the microphone order count at 68 and user ids from 72
(--mic-order, a JSON list of ids; the record holds 80, more are cut;
--mic-order-count N writes N as the count whatever the list).

Accounts: --user and --password are the first account; each --account
ID:PASSWORD adds one more (its session key --session-key + its place, 1
for the first --account). A login of an account carries its own record
from the user list (or user<id> when the list lacks it); any other id is
checked against --password and gets the first account's record. The server
keeps every logged-in client by its address (a new login of the same user
from another address replaces the old one; a leave 30103 drops it), and
checks each request's user and session key against that client's login.

Relays, with the sender's session key (bytes 16-19) blanked: a chat 33001
marked private (byte 26) goes to the target's client only, and a copy with
byte 27 set to 1 to each client of a --viewers user that is neither sender
nor target; any other chat, a flower greeting 33004 and a room broadcast
20113 go to every other client. With --echo the sender gets its own record
back too. Only a request without errors is relayed; each copy is printed
as "RELAY {"cmd": ..., "from": SENDER, "to": [USER, ...]}".

Prints "PORT <n>" once bound and runs until stdin closes or Ctrl-C. Control
lines on stdin push to the client that logged in last (or to "to": "ip:port",
or to "to": USER, the client logged in as that user):
    {"push": "chat", "from": 10002, "target": 0, "text": "<0 .../>hi", "private": 0}
        33001 (38 + 2n bytes); optional "kind" (byte 25), "viewer" (27),
        "auto_reply" (28) and "n" (written as the unit count at 32 whatever
        the text; the same "n" works for system and timer)
    {"push": "system", "from": 10002, "name": "管理员", "room": 501, "text": "..."}
        33002 (62 + 2n): sender at 12, name string[30] at 20, room at 52, n at 56
    {"push": "timer", "text": "..."}      35010 (16 + 2n): n at 12, the text at 16
    {"push": "broadcast", "from": 10002, "text": "<b>hi</b>"}
        20113 (22 + n): sender at 12, byte count u16 at 20, code page 936
        text at 22 ("n" overrides the count)
    {"push": "flower", "from": 10002, "target": 10001, "flower": 3}   33004 (28)
    {"push": "roomcmd", "code": 12, "actor": 10002, "target": 10001}
        34001 (33): code at 12, actor at 13, target at 21, "arg1" at 25, "arg2" at 29
    {"push": "colorbar", "from": 10002, "target": 10001, "bar": 2}  45002 (28)
    {"push": "hierarchy", "owner": 10002, "chief1": 9001, "name1": "甲", "chief2": 9002, "name2": "乙"}
        46010 (146): owner at 12, names string[60] at 20 and 85 after their
        ids at 16 and 81; "len1"/"len2" overwrite the length bytes
    {"push": "wage", "hours": 5, "wage": 120.0}   43003 (32): own id at 12, hours at 20, Single at 24
    {"push": "transfer", "from": 10002, "to_user": 10001, "amount": 10.0,
     "from_balance": 90.0, "to_balance": 110.0}
        20115 (44): sender at 12, receiver at 16, three doubles at 20, 28, 36
    {"push": "chat_burst", "count": 2000, "from": 10002, "text": "<Chat>...{i}...</Chat>"}
        "count" public 33001 lines to everybody, {i} in the text numbered
        from 1, sent back to back; prints "SENT" once all are on their way,
        or with "acked": true once every message the server sent has been
        acknowledged (so a line pushed after it cannot overtake a resent one)
    {"push": "arrive", "users": [[10009, "nick"], {"id": 10010, "nick": "x", "car": 3}], "count": 2}
        31013 with the users as in the user list ("count" overrides the count field)
    {"push": "arrive_burst", "count": 500}   one 31013 per user, send time in Money
    {"push": "gift_burst", "count": 1000, "giver": 20001, "receiver": 10001, "gift": 7, "gifts": 520}
        "count" gifts 41003 of "gifts" each, every one followed by a public
        chat line of the giver ("gift line {i}"), sent back to back; prints
        "SENT" once all are on their way
    {"push": "leave", "user": 10009}       31014 (16)
    {"push": "state", "user": {"id": 10009, "mic": 2}, "port": 7000}
        31015 (92 bytes): the user id at 12, the record's bytes 48-123 at 16, the port at 90
    {"push": "pmic", "user": 10009, "state": 5}       31016: user id at 12, state byte at 16
    {"push": "micstate", "slots": [{"user": 10009, "left": 60000}], "order": [10002], "order_count": 1}
        31023 as the microphone state answer
    {"push": "welcome", "texts": ["一", "二"], "lens": {"1": 255}}   30106 as the welcome answer
    {"push": "kick", "actor": 10002, "target": 10001}   34001 with code 8
    {"push": "big", "size": 60000}
    {"push": "raw", "hex": "..."}
    {"push": "horn_answer", "result": 0, "money": 900.0}
    {"push": "answer", "request": 46003, "hex": "...", "others_hex": "..."}
    {"push": "answer", "request": 44001, "record": "box_open", "fields": {...},
     "others_record": "box_opened", "others_fields": {...}}
        the packet sent to the asker whenever that request arrives without
        errors (and to the room's other clients, when given), then the
        records of "more": [{"record": "runway", "fields": {...}}, ...]; the money
        requests 20116, 20103 and 20114 are checked field by field; no
        client needs to be there yet
    {"push": "login_fields", "boxes": 3, "pool": 9999.0, "city": {"gift": 5, "count": 99}}
        the chest count, prize pool and city record of later login answers
        sets what later loudspeaker requests are answered with (sends nothing)
    {"push": "horn", "from": 10002, "name": "房主小李", "kind": 1, "html": "<b>hi</b>", "count": 1}
        20107 (378) as sent from another room: sender at 12, UTF-8 name string[30]
        at 16, "mystery" at 47, "type" at 48, send time at 49, "room" at 57, kind
        at 126, UTF-8 HTML string[250] at 127 ({i} numbered from 1 in a burst
        of "count" lines, sent back to back; "SENT" once all are on their way,
        or with "acked": true once every message sent was acknowledged)
    {"push": "horn_html", "html": "<b>hi</b>"}   20110 (16 + n): n at 12, code page 936 HTML at 16 ("n" overrides)
    {"push": "horn_notice", "kind": 0, "text": "..."}   20111 (15 + 2n): kind at 12, n u16 at 13, UTF-16 at 15
    {"push": "luck", "winner": 20001, "name": "甲", "gift": 7, "count": 3}
        41017 (89): winner at 12, anonymous flag ("mystery") at 16, user type
        ("type") at 17, name string[34] at 18, gift at 53, 500-fold count i32 at 73
    {"push": "gift", "giver": 20001, "receiver": 10001, "count": 1, "size": 93}
        a named record, fields by name, the rest at their defaults ("size"
        cuts or pads it): every room record of the session, balance, goods
        and gift answers is one (room_records.py lists them with their
        commands and fields), e.g. gift 41003, room_command 34001 (code 8:
        a kick), roomset 35005, userstate 31015, payinfo 46004
    {"push": "record", "name": "gift", "fields": {"count": 520}}   the same
    {"report": "sends"}   prints "SENDS {"messages": [...]}": the last 64
        reliable messages sent, each with its command, address, first
        sequence number, chunks, datagrams sent, chunks acknowledged and
        chunks given up (a client that never handled an answer: was it
        sent, resent, acknowledged?)

The managers list request (50001) is answered with 50002 (3236 bytes):
--mng-lists '{"mng": [[ACTOR, ID], ...], "black": [[ACTOR, ID], ...]}'
gives the entries (201 a list at most are written), "mng_count" and
"black_count" the counts whatever the entries, "size" cuts or pads it;
    {"push": "mnglist", "mng": [[10001, 30001]], "mng_count": 300}
pushes such a 50002 now and answers later requests with it. Room settings
35003 are decoded field by field; a byte the settings windows do not show
that differs from the room record last sent (the login answer's, or a
pushed roomset 35005's) is reported as an error.

Room commands 34001 are checked against --roomcmds '[[CODE, TARGET], ...]'
when given: a command whose (code, target) pair the test did not allow is
reported as an error ("room command (8, 10002) not allowed"). The room
menus' other requests are decoded too: system broadcast 33002 (name
string[30] UTF-8 at 20, room at 52, n at 56, n UTF-16 units at 60, two zero
bytes), microphone type 33005 (slot 0-2 at 20, managed 0/1 at 21, time in
ms at 22), colour bar 45001 (target at 20, bar at 24), clearing a seal
41034 (room at 8, actor at 12, target at 16, session key at 20), private video 42001
and the address request 46001 (the user at 20, as "value").

Giving requests are checked field by field: a gift 41001 (137 bytes:
target at 20, gift at 24, count 1-999999 at 28, kind 0 at 32, amount i32 at
33, up to 50 UTF-16 units of text at 37, zeros after it), a gift to a group
41011 (group at 20, gift at 21, count at 25), a firework 41014 (gift at 20,
count at 24), a find-a-person gift 41041 (gift at 20, text at 24), the dice
36001 (user at 16, session key at 20, value 1-217 at 24, stake 10 at 28) and
a seal 41031 (target at 20, seal at 24). A gift without errors goes back to
every client as a 41003 (giver's balance 100000 less the count, receiver's
1000 plus it, the room's gift pool, grown by ten a gift, as a double at 85),
printed as "GIFT {...}".

Private microphones: --pmic OWNER:PORT (repeatable) sets one; a private
video request 42001 for its owner is answered 42002 (the requester at 12,
the owner at 20, result 0 at 24, the port at 25; result 1 for any other
owner) and, with --av-relays and --av-control, the relay at the public
relays' host and that port is named the owner as its sender (Kind 204).
The list requests 42011 and 42013 are answered 42011 (connected viewers)
and 42014 (friends) from --pmic-lists '{"connect": [ID, ...], "friends":
[ID, ...]}' ("connect_count"/"friends_count" override the counts): the
requester at 12, a 16-bit count at 16, the ids from 18. Room command 2 puts
the sender in the microphone order (state 1) and 3 takes him out of it, or
off a private microphone (state 0); every client hears his 31015 and the
31023.

The golden egg: a smash 51001 (egg index 0-2 at 20) is answered with 51002
(33 bytes: the smasher at 12, the prize double at 16, his new balance double
at 24, the result byte at 32) and 51003 (32 bytes: the smasher at 12), after
"delay" ms; the values come from the last "egg" control line (prize 1000,
balance 99000, result 0 until one came):
    {"push": "egg", "prize": 0, "balance": 5000.5, "result": 1, "delay": 0}
The treasure dig: a dig 54001 (header only) is answered at once with 54002
(25 bytes: the digger at 12, his new balance double at 16) and, after
"delay" ms, with 54003 (54 bytes: the digger at 12, prize level at 24, prize
value double at 25, name string[20] in code page 936 at 33; none when
"result" is false), from the last "dig" control line (level 1, value 8888,
name 夜明珠, balance 90000 until one came); "name_len" overrides the name's
length byte:
    {"push": "dig", "level": 2, "value": 500, "name": "玉<b>", "delay": 3300}
Both are stored (STORED) and need no client yet.

Answers also the user information request (10105 -> 10105, 548 bytes: the
profile of the asked user, with its nickname from the user list) and the
timed broadcasts request (35006 -> 35007, 1476 bytes: the stored block,
at first one broadcast).

Timed broadcasts stored by the client (35008, 1484 bytes: own id at 12,
session key at 16, the 1464-byte block at 20) are checked field by field:
the count (0 to 4), in each entry in use 4 zero bytes, the title string[20]
and the text string[255] in the code page (whole characters, nothing after
them), 3 zero bytes, the interval i32 at 284 and 4 zero bytes; entries not
in use all zero. A clean block is stored (the next 35006 gets it), answered
with 35009 (12 bytes), and each text in use is pushed back as 35010, as the
room would send it on its timer. The stored broadcasts can be edited by
hand: {"push": "timers", "items": [{"title": "整点", "text": "<b>hi</b>",
"interval": 10}], "send": false} stores them (STORED), with "send" true or
left out it also sends them as 35007, which opens the client's list; "count"
overrides the count the block carries.

Pushing by hand: an arrival, then a user taking the first microphone.

    {"push": "arrive", "users": [{"id": 10009, "nick": "小红", "type": 2, "car": 3}]}
    SENT {"push": "arrive", "to": "127.0.0.1:40001", "size": 143}
    {"push": "state", "user": {"id": 10009, "nick": "小红", "type": 2, "mic": 2}}
    SENT {"push": "state", "to": "127.0.0.1:40001", "size": 92}

With --client it is a client instead: it logs in to the room server at
HOST:PORT and prints the answer as "REPLY <json>".

A session: start the server, then log in to its room.

    $ tests/peers/room_server.py --bind 127.0.0.92:7092 --room 501 --password secret
    PORT 7092
    $ tests/peers/room_server.py --client 127.0.0.92:7092 --room 501 --password secret
    REPLY {"cmd": 30102, "accepted": true, "room": 501, "session_key": 9090, "room_name": "测试房间"}
"""

import json
import math
import os
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import packudp  # noqa: E402
import peercli  # noqa: E402
import room_records  # noqa: E402
from chatpeer import (Fields, ask, emit, md5_hex, parse_addr, put_short_str, serve,  # noqa: E402
                      short_str_at, user_record)

HEADER_ONLY = {30103: "leave", 30104: "keepalive", 30105: "welcome", 31022: "micstate",
               31101: "userlist", 35006: "timermsgs", 42011: "pmicconn", 42013: "pmicfriends",
               44001: "openbox", 46003: "payinfo", 46005: "getpay", 46009: "findroom",
               54001: "dig"}
# Giving requests: size and what they are.
GIFT_REQUESTS = {41001: (137, "gift"), 41011: (29, "gift to a group"), 41014: (28, "firework"),
                 41041: (124, "find-a-person gift"), 36001: (32, "dice"), 41031: (28, "seal")}
ONE_VALUE = {10105, 42001, 42003, 42004, 45011, 45031, 46001, 48001, 50001, 51001}
# Money requests: size and what they are (the amount must be a number above 0).
MONEY_REQUESTS = {20116: (32, "exchange"), 20103: (28, "points exchange"), 20114: (32, "transfer")}

LOGIN_SIZE = 1342
ROOM_AT = 140            # the room record inside the login answer
WELCOME_TEXTS = ["欢迎光临", "", "第三条", ""]
WELCOME = "欢迎{NickNameIDA}来到本房间，祝您玩得开心！"
MIC_ORDER_MAX = 80       # ids the 392-byte microphone state holds
ROOM_RECORD = 1095       # the room record and the two values behind it
TIMER_BLOCK = 1464       # the timed broadcasts: count, five entries of 292
TIMER_ENTRY = 292
TIMER_ENTRIES = 5
TIMER_MAX = 4            # entries in use the client may send
MNG_LIST_SIZE = 3236     # 50002: managers from 12, blacklist from 1624
MNG_LIST_MAX = 201       # entries each list of 50002 holds
# Room settings 35003 (the record at 20): the fields the settings windows
# show, as (name, offset in the record, kind); every other byte must be
# the one the server last sent (login answer or a pushed roomset 35005).
ROOMSET_FIELDS = [("room_name", 9, "utf8 60"), ("content", 70, "utf8 180"), ("room_pass", 251, "gbk 16"),
                  ("welcome", 268, "utf8 200"), ("room_message", 469, "utf8 200"),
                  ("max_users", 670, "i32"), ("no_pub_chat", 678, "u8"), ("no_private_chat", 679, "u8"),
                  ("no_flower", 680, "u8"), ("no_mic", 681, "u8"), ("locked", 682, "u8"),
                  ("no_guest", 683, "u8"), ("no_horn", 685, "u8"), ("url_pub", 693, "gbk 100"),
                  ("url_private", 794, "gbk 100"), ("url_logo", 895, "gbk 100"),
                  ("robot_reg", 1090, "u16"), ("robot_vip", 1092, "u16"), ("choice", 1094, "u8")]

# User object keys and the record builder's keywords they fill.
USER_KEYS = {"type": "user_type", "vip": "vip", "mic": "mic", "mng": "mng", "role": "role",
             "car": "car", "mystery": "mystery", "refuse_mic": "refuse_mic", "header": "header",
             "money": "money", "gold": "gold", "score": "score", "icons": "icons", "mng_icon": "mng_icon",
             "titles": "titles", "title": "title", "star": "star", "seal": "seal"}
SLOT_KEYS = ("slot", "user", "untimed", "time", "left")


def user_of(item):
    """The 129-byte record of a user given as [id, "nick"] or as an object
    of the user keys (missing ones zero or empty, header 1001)."""
    if isinstance(item, (list, tuple)):
        if len(item) != 2:
            raise ValueError("a user pair is [id, \"nick\"]: %r" % (item,))
        return user_record(int(item[0]), str(item[1]))
    if not isinstance(item, dict):
        raise ValueError("a user is [id, \"nick\"] or an object: %r" % (item,))
    unknown = set(item) - set(USER_KEYS) - {"id", "nick"}
    if unknown:
        raise ValueError("unknown user keys: %s" % ", ".join(sorted(unknown)))
    kw = {USER_KEYS[k]: v for k, v in item.items() if k in USER_KEYS}
    return user_record(int(item.get("id", 0)), str(item.get("nick", "")), **kw)


def users_packet(cmd, room, records, count=None):
    """31012 or 31013: count (16-bit at 12), then the records from 14."""
    n = len(records) if count is None else count
    return struct.pack("<IIIH", cmd, 0, room, n & 0xFFFF) + b"".join(records)


def welcome_packet(room, texts, lens=None):
    """30106: four UTF-8 strings of up to 250 bytes at 12 + 251 * i; lens
    {index: n} overwrites the length byte of an entry."""
    if len(texts) > 4:
        raise ValueError("at most four welcome texts")
    msg = bytearray(1016)
    struct.pack_into("<III", msg, 0, 30106, 0, room)
    for i, text in enumerate(texts):
        put_short_str(msg, 12 + 251 * i, 250, str(text).encode("utf-8"))
    for i, n in (lens or {}).items():
        i, n = int(i), int(n)
        if not 0 <= i <= 3 or not 0 <= n <= 255:
            raise ValueError("welcome length %d:%d is not entry 0-3 and length 0-255" % (i, n))
        msg[12 + 251 * i] = n
    return bytes(msg)


def mng_list_packet(room, lists):
    """50002 (3236 bytes unless "size" cuts or pads it): the manager count
    at 12 ("mng_count", default the entries given) and up to 201 entries of
    [acting user, manager] from 16; the blacklist count at 1624
    ("black_count") and its entries [acting user, blacklisted] from 1628."""
    msg = bytearray(MNG_LIST_SIZE)
    struct.pack_into("<III", msg, 0, 50002, 0, room)
    for key, at in (("mng", 12), ("black", 1624)):
        entries = lists.get(key, [])
        struct.pack_into("<I", msg, at, lists.get(key + "_count", len(entries)) & 0xFFFFFFFF)
        for i, (actor, user) in enumerate(entries[:MNG_LIST_MAX]):
            struct.pack_into("<II", msg, at + 4 + 8 * i, actor & 0xFFFFFFFF, user & 0xFFFFFFFF)
    size = lists.get("size")
    if size is not None:
        msg = (msg + bytearray(max(0, size - len(msg))))[:size]
    return bytes(msg)


def slot_entry(item):
    """A 14-byte microphone slot entry: slot number byte, holder id,
    untimed byte, time setting and time left in ms."""
    unknown = set(item) - set(SLOT_KEYS)
    if unknown:
        raise ValueError("unknown slot keys: %s" % ", ".join(sorted(unknown)))
    return struct.pack("<BIBII", item.get("slot", 0), item.get("user", 0) & 0xFFFFFFFF,
                       item.get("untimed", 0), item.get("time", 0) & 0xFFFFFFFF,
                       item.get("left", 0) & 0xFFFFFFFF)


def mic_packet(room, slots, order, order_count=None):
    """31023 (392 bytes): three slot entries from 12, the order count at 68
    and up to 80 ids from 72."""
    if len(slots) > 3:
        raise ValueError("at most three microphone slots")
    msg = bytearray(392)
    struct.pack_into("<III", msg, 0, 31023, 0, room)
    for i, item in enumerate(slots):
        msg[12 + 14 * i:26 + 14 * i] = slot_entry(item)
    ids = [int(u) & 0xFFFFFFFF for u in order][:MIC_ORDER_MAX]
    struct.pack_into("<I", msg, 68, (len(ids) if order_count is None else order_count) & 0xFFFFFFFF)
    struct.pack_into("<%dI" % len(ids), msg, 72, *ids)
    return bytes(msg)


def state_packet(room, user, port=0):
    """31015 (92 bytes): user id at 12, the record's state part (bytes
    48-123) at 16, a port at 90 (over the part's last two bytes)."""
    rec = user_of(user)
    msg = bytearray(struct.pack("<III", 31015, 0, room) + rec[0:4] + rec[48:124])
    struct.pack_into("<H", msg, 90, port)
    return bytes(msg)


def chat_packet(room, sender, target, text, private=0, kind=0, viewer=0, auto_reply=0, n=None):
    """33001 as the server relays it: the text as UTF-16 units, n (i32 at
    32) the unit count unless given, two zero bytes after the text."""
    raw = text.encode("utf-16-le")
    units = len(raw) // 2
    msg = bytearray(38 + len(raw))
    struct.pack_into("<IIII", msg, 0, 33001, 0, room, sender & 0xFFFFFFFF)
    struct.pack_into("<I", msg, 20, target & 0xFFFFFFFF)
    msg[24] = 0 if private else 1
    msg[25], msg[26], msg[27], msg[28] = kind, private, viewer, auto_reply
    struct.pack_into("<I", msg, 32, (units if n is None else n) & 0xFFFFFFFF)
    msg[36:36 + len(raw)] = raw
    return msg


def units_packet(cmd, room, head, at, text, n=None):
    """A record of head bytes with a unit count u32 at `at` and the UTF-16
    text behind it (33002, 35010); n overrides the count."""
    raw = text.encode("utf-16-le")
    msg = bytearray(head + len(raw) + 2)
    struct.pack_into("<III", msg, 0, cmd, 0, room)
    struct.pack_into("<I", msg, at, (len(raw) // 2 if n is None else n) & 0xFFFFFFFF)
    msg[at + 4:at + 4 + len(raw)] = raw
    return msg


def pmic_list_packet(room, user, cmd, lists, key):
    """42011 (connected viewers) or 42014 (friends): the requester at 12, a
    16-bit count at 16 (KEY_count, default the ids given) and the ids of
    lists[KEY] from 18."""
    ids = [int(u) & 0xFFFFFFFF for u in lists.get(key, [])]
    count = lists.get(key + "_count", len(ids))
    return struct.pack("<IIIIH", cmd, 0, room, user & 0xFFFFFFFF, count & 0xFFFF) + \
        b"".join(struct.pack("<I", u) for u in ids)


def timer_block(items, count=None):
    """A timed broadcasts block: count (that of the items unless given), then
    up to five entries of title string[20], text string[255] (code page) and
    interval i32 at 284."""
    block = bytearray(TIMER_BLOCK)
    struct.pack_into("<I", block, 0, (len(items) if count is None else count) & 0xFFFFFFFF)
    for i, item in enumerate(items[:TIMER_ENTRIES]):
        at = 4 + TIMER_ENTRY * i
        put_short_str(block, at + 4, 20, item.get("title", "").encode("gbk")[:20])
        put_short_str(block, at + 25, 255, item.get("text", "").encode("gbk")[:255])
        struct.pack_into("<i", block, at + 284, item.get("interval", 10))
    return bytes(block)


class RoomServer:
    def __init__(self, o):
        self.o = o
        self.key = 0
        self.client = None
        # Accounts: user id -> (password, session key); the clients logged
        # in, address -> (user id, session key), in login order.
        self.accounts = {o["user"]: (o["password"], o["session_key"])}
        for i, (uid, password) in enumerate(o.get("accounts", []), 1):
            self.accounts.setdefault(uid, (password, o["session_key"] + i))
        self.clients = {}
        # The room's gift pool, grown by every gift given (sent in 41003 at 85).
        self.gift_pool = 0.0
        # The loudspeaker's answers: the horn_answer control values, else the
        # sender's money less 10 a line.
        self.horn_answer = None
        self.horn_balance = None
        # Answers set by "answer" control lines, by the request they answer:
        # the bytes for the asker and those for the room's other clients.
        self.answers = {}
        # The login answers' chest count (99), prize pool (1245) and city
        # record (1253), set by a "login_fields" control line.
        self.login_fields = {}
        # The room record as the clients last heard it, and the lists the
        # managers request (50001) is answered with.
        self.room_sent = None
        self.mng_lists = o.get("mng_lists") or {}
        # The golden egg's and the treasure dig's answers ("egg" and "dig"
        # control lines).
        self.egg = {"prize": 1000.0, "balance": 99000.0, "result": 0, "delay": 0}
        self.dig = {"level": 1, "value": 8888.0, "name": "夜明珠", "balance": 90000.0, "delay": 0, "result": True}
        # The timed broadcasts the room keeps (the block 35006 is answered with).
        self.timer_block = room_records.build("timermsgs", {}, o["room"], o["user"])[12:]
        self.peer = packudp.PackUdpPeer(o["bind"], self.on_message)
        self.own = user_of(o["own"])
        if o["users_json"] is not None:
            self.users = [user_of(u) for u in o["users_json"]]
        else:
            self.users = [self.own] + [user_record(20000 + i, "user%d" % i) for i in range(o["users"])]
        # The microphones as the room keeps them; a new holder is told to
        # the clients (31023, his 31015) and to his slot's relay (the 8-byte
        # set-sender datagram, Kind 204, from the control address).
        self.av_relays = o.get("av_relays")
        self.av_socket = None
        if self.av_relays and o.get("av_control"):
            self.av_socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            self.av_socket.bind(o["av_control"])

    def header(self, f, with_key=True, addr=None):
        """Room, user and session key of a request: those of the client's
        login, or of the first account for an address that did not log in."""
        user, key = self.clients.get(addr, (self.o["user"], self.key))
        f.zero(4, 8)
        f.u32("room", 8, self.o["room"])
        f.u32("user", 12, user)
        if with_key:
            f.u32("key", 16, key)

    def own_record(self, user):
        """The login answer's own record: the first account's from the
        --own-* options, another account's from the user list."""
        if user == self.o["user"] or user not in self.accounts:
            return self.own
        for rec in self.users:
            if struct.unpack_from("<I", rec, 0)[0] == user & 0xFFFFFFFF:
                return rec
        return user_record(user, "user%d" % user)

    def login_answer(self, result, user=None, key=None):
        o = self.o
        ok = result == 0
        answer = bytearray(LOGIN_SIZE)
        struct.pack_into("<III", answer, 0, 30102, 0, o["room"])
        if ok:
            struct.pack_into("<I", answer, 12, self.key if key is None else key)
            answer[16:16 + 124] = self.own_record(o["user"] if user is None else user)[:124]   # base part at 16, state part at 64
            struct.pack_into("<I", answer, ROOM_AT, o["room"])
            put_short_str(answer, ROOM_AT + 9, 60, o["room_name"].encode("utf-8"))
            put_short_str(answer, ROOM_AT + 268, 200, o["welcome"].encode("utf-8"))
            put_short_str(answer, ROOM_AT + 693, 100, o["room_pic"].encode("gbk"))
            struct.pack_into("<H", answer, ROOM_AT + 1086, o["base_port"])
            struct.pack_into("<3H", answer, 1235, *o["slot_ports"])
        if ok:
            lf = self.login_fields
            struct.pack_into("<I", answer, 99, lf.get("boxes", 0) & 0xFFFFFFFF)
            struct.pack_into("<d", answer, 1245, float(lf.get("pool", 0.0)))
            if "city" in lf:
                city = room_records.build("city", lf["city"], o["room"], o["user"])
                answer[1253:1253 + 88] = city[12:100]
        answer[1341] = result
        if ok:
            self.room_sent = bytes(answer[ROOM_AT:ROOM_AT + ROOM_RECORD])
        size = o["login_size"]
        if size is not None:
            answer = (answer + bytearray(max(0, size - len(answer))))[:size]
        return answer

    def on_message(self, peer, addr, msg):
        if len(msg) < 4:
            emit("RECV", {"cmd": None, "size": len(msg), "from": "%s:%d" % addr,
                          "fields": {}, "errors": ["shorter than a command"]})
            return
        cmd = struct.unpack_from("<I", msg, 0)[0]
        f = Fields(msg)
        o = self.o
        answer = None
        if cmd == 30101:
            f.size(126)
            f.zero(4, 8)
            f.u32("room", 8, o["room"])
            if len(self.accounts) == 1:
                user = f.u32("user", 12, o["user"])
            else:
                user = f.u32("user", 12)
                if user not in self.accounts:
                    f.fail("user = %r, expected one of %r" % (user, sorted(self.accounts)))
            password, key = self.accounts.get(user, (o["password"], o["session_key"]))
            digest = f.hex32("password_md5", 16)
            f.short_str("room_pass", 49, 32)
            f.u8("hidden", 82)
            f.hex32("hardware", 83)
            f.u8("guest", 116)
            f.u32("version", 117, 261)
            f.u32("skin_crc", 121)
            f.zero(125, 126)
            if o["refuse"] is not None:
                result = o["refuse"]
            elif digest != md5_hex(password):
                result = 1
            elif f.fields["room_pass"] != o["room_pass"]:
                result = 6
            else:
                result = 0
                self.key = key
                self.client = addr
                if user is not None:
                    for other in [a for a, (u, _) in self.clients.items() if u == user and a != addr]:
                        del self.clients[other]
                    self.clients.pop(addr, None)
                    self.clients[addr] = (user, key)
            answer = self.login_answer(result, user if user in self.accounts else None, key)
        elif cmd in HEADER_ONLY:
            f.size(20)
            self.header(f, addr=addr)
            f.fields["what"] = HEADER_ONLY[cmd]
            if cmd == 30105:
                answer = welcome_packet(o["room"], o["welcome_texts"], o["welcome_lens"])
            elif cmd == 31101:
                count = len(self.users) + o["userlist_extra"]
                answer = users_packet(31012, o["room"], self.users, count)
            elif cmd == 31022:
                answer = mic_packet(o["room"], o["mic_slots"], o["mic_order"], o["mic_order_count"])
            elif cmd in (42011, 42013):
                user = self.clients.get(addr, (o["user"], 0))[0]
                answer = pmic_list_packet(o["room"], user, 42011 if cmd == 42011 else 42014,
                                          o.get("pmic_lists") or {}, "connect" if cmd == 42011 else "friends")
            elif cmd == 35006:
                answer = struct.pack("<III", 35007, 0, o["room"]) + self.timer_block
        elif cmd in ONE_VALUE:
            f.size(24)
            self.header(f, addr=addr)
            value = f.u32("value", 20)
            if cmd == 10105 and value is not None:
                answer = room_records.user_info_answer(o["room"], value, self.users)
            elif cmd == 50001:
                answer = mng_list_packet(o["room"], self.mng_lists)
            elif cmd == 42001 and value is not None:
                answer = self.pmic_answer(addr, value)
            elif cmd == 51001 and value is not None and value > 2:
                f.fail("egg index %d is not 0 to 2" % value)
        elif cmd == 35003:
            f.size(20 + ROOM_RECORD)
            self.header(f, addr=addr)
            if len(msg) == 20 + ROOM_RECORD:
                self.room_settings(f, msg[20:])
        elif cmd == 35008:
            f.size(20 + TIMER_BLOCK)
            self.header(f, addr=addr)
            if len(msg) == 20 + TIMER_BLOCK:
                self.timer_messages(f, msg[20:])
                if not f.errors:
                    answer = struct.pack("<III", 35009, 0, o["room"])
        elif cmd == 33001:
            self.header(f, addr=addr)
            f.u32("target", 20)
            f.u8("public", 24)
            f.u8("kind", 25)
            f.u8("private", 26)
            f.zero(27, 28)
            f.u8("auto_reply", 28)
            f.zero(29, 32)
            n = f.u32("units", 32)
            if n is not None and f.size(2 * n + 38):
                f.utf16("text", 36, n)
                f.zero(36 + 2 * n, 38 + 2 * n)
        elif cmd == 33004:
            f.size(28)
            self.header(f, addr=addr)
            f.u32("target", 20)
            flower = f.u32("flower", 24)
            if flower is not None and not 1 <= flower <= 10:
                f.fail("flower %d is not 1 to 10" % flower)
        elif cmd == 20113:
            self.header(f, addr=addr)
            n = f.u16("bytes", 20)
            if n is not None and f.size(n + 22):
                f.fields["text"] = msg[22:22 + n].decode("gbk", "replace")
        elif cmd == 34001:
            user, key = self.clients.get(addr, (o["user"], self.key))
            f.size(33)
            f.zero(4, 8)
            f.u32("room", 8, o["room"])
            code = f.u8("code", 12)
            f.u32("user", 13, user)
            f.u32("key", 17, key)
            target = f.u32("target", 21)
            f.u32("arg1", 25)
            f.u32("arg2", 29)
            allowed = o.get("roomcmds")
            if allowed is not None and [code, target] not in allowed:
                f.fail("room command (%s, %s) not allowed" % (code, target))
        elif cmd == 33002:
            self.header(f, addr=addr)
            f.short_str("name", 20, 30, "utf-8")
            f.u32("room", 52, o["room"])
            n = f.u32("units", 56)
            if n is not None and f.size(2 * n + 62):
                f.utf16("text", 60, n)
                f.zero(60 + 2 * n, 62 + 2 * n)
        elif cmd == 33005:
            f.size(26)
            self.header(f, addr=addr)
            slot = f.u8("slot", 20)
            kind = f.u8("managed", 21)
            f.u32("time", 22)
            if slot is not None and slot > 2:
                f.fail("slot %d is not 0 to 2" % slot)
            if kind is not None and kind > 1:
                f.fail("managed flag %d is not 0 or 1" % kind)
        elif cmd == 45001:
            f.size(28)
            self.header(f, addr=addr)
            f.u32("target", 20)
            f.u32("bar", 24)
        elif cmd == 41034:
            user, key = self.clients.get(addr, (o["user"], self.key))
            f.size(24)
            f.zero(4, 8)
            f.u32("room", 8, o["room"])
            f.u32("actor", 12, user)
            f.u32("target", 16)
            f.u32("key", 20, key)
        elif cmd == 41037:
            self.header(f, addr=addr)
            f.u32("gift", 20)
            f.u32("count", 24)
            k = f.u16("users", 28)
            if k is not None and f.size(4 * k + 30):
                f.fields["ids"] = list(struct.unpack_from("<%dI" % k, msg, 30))
        elif cmd == 20107:
            self.horn_request(f, addr)
        elif cmd in MONEY_REQUESTS:
            f.size(MONEY_REQUESTS[cmd][0])
            self.header(f, addr=addr)
            f.fields["what"] = MONEY_REQUESTS[cmd][1]
            if cmd == 20114:
                f.u32("target", 20)
            amount = f.f64("amount", 24 if cmd == 20114 else 20)
            if cmd == 20116:
                mode = f.u32("mode", 28)
                if mode is not None and mode > 1:
                    f.fail("mode %d is not 0 or 1" % mode)
            if amount is not None and not (math.isfinite(amount) and amount > 0):
                f.fail("amount %r is not a number above 0" % amount)
        elif cmd in GIFT_REQUESTS:
            answer = self.gift_request(cmd, f, msg, addr)
        else:
            f.fields["raw"] = msg.hex()
        f.report(cmd, addr)
        if not f.errors and cmd in self.answers:
            mine, others = self.answers[cmd]
            for p in mine:
                peer.send_pack(addr, p)
            if others:
                for a in [a for a in self.clients if a != addr]:
                    peer.send_pack(a, others)
        if answer is not None:
            peer.send_pack(addr, bytes(answer))
        if cmd == 30103 and not f.errors:
            self.clients.pop(addr, None)
        elif cmd == 51001 and not f.errors:
            self.egg_answer(addr)
        elif cmd == 54001 and not f.errors:
            self.dig_answer(addr)
        elif cmd == 35008 and not f.errors and len(msg) == 20 + TIMER_BLOCK:
            self.timer_block = bytes(msg[20:])
            for item in f.fields["items"]:
                peer.send_pack(addr, bytes(units_packet(35010, o["room"], 14, 12, item["text"])))
        elif cmd == 20107 and not f.errors and addr in self.clients:
            self.horn_broadcast(addr, msg, f.fields)
        elif cmd in (33001, 33004, 20113) and not f.errors and addr in self.clients:
            self.relay(cmd, addr, msg, f.fields)
        elif cmd == 34001 and not f.errors:
            self.mic_command(f.fields)
        elif cmd == 33005 and not f.errors:
            slot = f.fields.get("slot")
            self.slot_item(slot)["untimed"] = f.fields.get("managed", 0)
            self.tell_mics()

    # ---- the golden egg and the treasure dig

    def later(self, ms, addr, packets, what):
        """Sends the packets to addr after ms milliseconds (at once for 0)."""
        def send():
            for p in packets:
                self.peer.send_pack(addr, bytes(p))
            emit("SENT", {"push": what, "to": "%s:%d" % addr, "count": len(packets)})
        if ms > 0:
            t = threading.Timer(ms / 1000.0, send)
            t.daemon = True
            t.start()
        else:
            send()

    def egg_answer(self, addr):
        user = self.clients.get(addr, (self.o["user"], 0))[0]
        e = self.egg
        result = bytearray(33)
        struct.pack_into("<IIIIddB", result, 0, 51002, 0, self.o["room"], user & 0xFFFFFFFF,
                         float(e["prize"]), float(e["balance"]), int(e["result"]) & 0xFF)
        notice = struct.pack("<IIIIIIII", 51003, 0, self.o["room"], user & 0xFFFFFFFF, 0, 0, 0, 0)
        self.later(int(e.get("delay", 0)), addr, [result, notice], "egg")

    def dig_answer(self, addr):
        user = self.clients.get(addr, (self.o["user"], 0))[0]
        d = self.dig
        balance = struct.pack("<IIIId", 54002, 0, self.o["room"], user & 0xFFFFFFFF, float(d["balance"])) + b"\0"
        self.later(0, addr, [balance], "dig balance")
        if not d.get("result", True):
            return
        found = bytearray(54)
        struct.pack_into("<IIII", found, 0, 54003, 0, self.o["room"], user & 0xFFFFFFFF)
        found[24] = int(d["level"]) & 0xFF
        struct.pack_into("<d", found, 25, float(d["value"]))
        name = str(d.get("name", "")).encode("gbk")[:20]
        found[33] = int(d.get("name_len", len(name))) & 0xFF
        found[34:34 + len(name)] = name
        self.later(int(d.get("delay", 0)), addr, [found], "dig result")

    # ---- the loudspeaker

    # ---- gifts

    def gift_request(self, cmd, f, msg, addr):
        """Checks a giving request field by field (41001 gift, 41011 gift to
        a group, 41014 firework, 41041 find-a-person gift, 36001 dice, 41031
        seal). A gift 41001 without errors is answered with a 41003 to every
        client: the giver's and receiver's balances less and plus the
        count, the gift pool at 85."""
        size, _ = GIFT_REQUESTS[cmd]
        f.size(size)
        if cmd == 36001:
            user, key = self.clients.get(addr, (self.o["user"], self.key))
            f.zero(4, 8)
            f.u32("room", 8, self.o["room"])
            f.zero(12, 16)
            f.u32("user", 16, user)
            f.u32("key", 20, key)
            value = f.u32("value", 24)
            f.u32("stake", 28, 10)
            if value is not None and not 1 <= value <= 217:
                f.fail("dice value %d is not 1 to 217" % value)
            return None
        self.header(f, addr=addr)
        if cmd == 41001:
            target = f.u32("target", 20)
            gift = f.u32("gift", 24)
            count = f.u32("count", 28)
            f.u8("kind", 32, 0)
            if len(msg) >= 37:
                f.fields["amount"] = struct.unpack_from("<i", msg, 33)[0]
            self.gift_text(f, msg, 37, size)
            if count is not None and not 1 <= count <= 999999:
                f.fail("count %d is not 1 to 999999" % count)
            if f.errors or target is None or addr not in self.clients:
                return None
            giver = self.clients[addr][0]
            self.gift_pool += count * 10.0
            pushed = room_records.build("gift", {"giver": giver, "receiver": target, "gift": gift, "count": count,
                                                 "total": count, "amount": f.fields["amount"],
                                                 "giver_balance": 100000.0 - count,
                                                 "receiver_balance": 1000.0 + count}, self.o["room"], giver)
            pushed = bytearray(pushed)
            struct.pack_into("<d", pushed, 85, self.gift_pool)
            for a in self.clients:
                self.peer.send_pack(a, bytes(pushed))
            emit("GIFT", {"giver": giver, "receiver": target, "gift": gift, "count": count,
                          "to": [u for u, _ in self.clients.values()]})
        elif cmd == 41011:
            group = f.u8("group", 20)
            f.u32("gift", 21)
            count = f.u32("count", 25)
            if group is not None and group == 0:
                f.fail("group 0 is no user group")
            if count is not None and not 1 <= count <= 999999:
                f.fail("count %d is not 1 to 999999" % count)
        elif cmd == 41014:
            f.u32("gift", 20)
            count = f.u32("count", 24)
            if count is not None and not 1 <= count <= 999999:
                f.fail("count %d is not 1 to 999999" % count)
        elif cmd == 41041:
            f.u32("gift", 20)
            self.gift_text(f, msg, 24, size)
        elif cmd == 41031:
            target = f.u32("target", 20)
            seal = f.u32("seal", 24)
            if target == 0:
                f.fail("a seal for nobody")
            if seal == 0:
                f.fail("seal 0")
        return None

    @staticmethod
    def gift_text(f, msg, at, end):
        """The UTF-16 text of a gift request: up to 50 units from `at`, ended
        by a zero unit or the record's end; everything after it zero."""
        raw = bytes(msg[at:end])
        units = [raw[i:i + 2] for i in range(0, len(raw) - 1, 2)]
        n = next((i for i, u in enumerate(units) if u == b"\0\0"), len(units))
        if n > 50:
            f.fail("text of %d units, at most 50" % n)
        f.utf16("text", at, n)
        if any(raw[2 * n:]):
            f.fail("bytes after the text not zero")

    def horn_request(self, f, addr):
        """A loudspeaker line (20107, 378 bytes) as the room client lays it
        out: the sender's name string[30] in code page 936 at 16, the send
        time at 49, the linked room at 57, the session key at 122, the kind
        (0-2) at 126 and the UTF-8 HTML string[250] at 127."""
        o = self.o
        user, key = self.clients.get(addr, (o["user"], self.key))
        f.size(378)
        f.zero(4, 8)
        f.u32("room", 8, o["room"])
        f.u32("user", 12, user)
        f.short_str("name", 16, 30, "gbk")
        f.zero(47, 49)
        when = f.f64("time", 49)
        if when is not None and not 30000 < when < 80000:
            f.fail("send time %r is no date of this century" % when)
        f.u32("link_room", 57, o["room"])
        f.zero(61, 122)
        f.u32("key", 122, key)
        kind = f.u8("kind", 126)
        if kind is not None and kind > 2:
            f.fail("kind %d is not 0 to 2" % kind)
        f.short_str("html", 127, 250, "utf-8")

    def horn_broadcast(self, addr, msg, fields):
        """The sender's answer 20108 (user at 12, balance at 16, result at
        32: the horn_answer values, else 0 and the balance less 10 a line),
        then the line to every client as the server writes it: the name in
        UTF-8, the sender's anonymous flag at 47 and user type at 48, no key."""
        o = self.o
        user = self.clients[addr][0]
        if self.horn_answer is not None:
            result, money = self.horn_answer.get("result", 0), self.horn_answer.get("money", 0.0)
        else:
            if self.horn_balance is None:
                self.horn_balance = struct.unpack_from("<d", self.own_record(user), 98)[0]
            result = 0 if self.horn_balance >= 10 else 1
            if result == 0:
                self.horn_balance -= 10
            money = self.horn_balance
        self.peer.send_pack(addr, struct.pack("<IIIIdIIB", 20108, 0, o["room"], user, money, 0, 0, result))
        if result != 0:
            return
        line = bytearray(msg)
        line[16:47] = bytes(31)
        put_short_str(line, 16, 30, fields.get("name", "").encode("utf-8")[:30])
        rec = self.own_record(user)
        line[47] = rec[91]
        line[48] = rec[37]
        line[122:126] = bytes(4)
        sent = []
        for a, (u, _) in self.clients.items():
            self.peer.send_pack(a, bytes(line))
            sent.append(u)
        emit("RELAY", {"cmd": 20107, "from": user, "to": sent, "viewers": []})

    # ---- the microphones

    def slot_item(self, slot):
        slots = self.o["mic_slots"]
        while len(slots) <= slot:
            slots.append({"slot": len(slots)})
        return slots[slot]

    def tell_mics(self):
        o = self.o
        msg = mic_packet(o["room"], o["mic_slots"], o["mic_order"], o["mic_order_count"])
        for a in self.clients:
            self.peer.send_pack(a, msg)

    def set_mic_state(self, user, mic):
        """The user's microphone state in the list, told to every client as
        31015 (his record's state part)."""
        for i, rec in enumerate(self.users):
            if struct.unpack_from("<I", rec, 0)[0] == user:
                rec = bytearray(rec)
                rec[48] = mic
                self.users[i] = bytes(rec)
                msg = struct.pack("<III", 31015, 0, self.o["room"]) + rec[0:4] + rec[48:124]
                for a in self.clients:
                    self.peer.send_pack(a, msg)
                return

    def set_holder(self, slot, user):
        item = self.slot_item(slot)
        old = item.get("user", 0)
        if old == user:
            return
        item["user"] = user
        if old:
            self.set_mic_state(old, 0)
        if user:
            self.set_mic_state(user, 2 + slot)
        self.tell_mics()
        if self.av_socket is not None and slot < len(self.av_relays):
            host, port = self.av_relays[slot]
            self.av_socket.sendto(struct.pack("<BxxxI", 204, user), (host, port))
        emit("HOLDER", {"slot": slot, "user": user})

    def mic_command(self, fields):
        """Room commands that move the microphones: 18-20 put the target on
        slot 0-2, 24 takes the target off his slot, 3 takes the sender off."""
        code = fields.get("code")
        if code in (18, 19, 20):
            self.set_holder(code - 18, fields.get("target", 0))
        elif code in (3, 24):
            who = fields.get("user") if code == 3 else fields.get("target")
            for i, item in enumerate(self.o["mic_slots"]):
                if item.get("user") == who and who:
                    self.set_holder(i, 0)
            if code == 3 and who:
                self.leave_queue(who)
        elif code == 2:
            self.join_queue(fields.get("user"))

    def mic_of(self, user):
        for rec in self.users:
            if struct.unpack_from("<I", rec, 0)[0] == user:
                return rec[48]
        return None

    def join_queue(self, user):
        """Room command 2: the sender joins the microphone order (state 1);
        every client hears 31015 and 31023."""
        order = self.o["mic_order"]
        if not user or user in order or self.mic_of(user) not in (0, None):
            return
        if len(order) < MIC_ORDER_MAX:
            order.append(user)
        self.set_mic_state(user, 1)
        self.tell_mics()

    def leave_queue(self, user):
        """Room command 3 of a user off the public microphones: out of the
        order, state 0 (also from a private microphone); 31015 and 31023."""
        order = self.o["mic_order"]
        queued = user in order
        if queued:
            order.remove(user)
        if self.mic_of(user) not in (0, None):
            self.set_mic_state(user, 0)
        elif not queued:
            return
        self.tell_mics()

    def pmic_answer(self, addr, owner):
        """42001: a private microphone of --pmic is answered 42002 (the
        requester at 12, the owner at 20, result 0 at 24, its port at 25) and
        its relay (the public relays' host, that port) is named its sender
        (Kind 204); any other owner gets result 1."""
        user = self.clients.get(addr, (self.o["user"], 0))[0]
        port = (self.o.get("pmics") or {}).get(owner)
        msg = bytearray(27)
        struct.pack_into("<IIII", msg, 0, 42002, 0, self.o["room"], user & 0xFFFFFFFF)
        struct.pack_into("<I", msg, 20, owner & 0xFFFFFFFF)
        msg[24] = 0 if port else 1
        struct.pack_into("<H", msg, 25, port or 0)
        if port and self.av_socket is not None and self.av_relays:
            self.av_socket.sendto(struct.pack("<BxxxI", 204, owner), (self.av_relays[0][0], port))
        emit("PMIC", {"owner": owner, "to": user, "port": port or 0})
        return bytes(msg)

    def timer_messages(self, f, block):
        """The fields of a timed broadcasts block (at 20 of the request)."""
        count = f.u32("count", 20)
        if count is not None and count > TIMER_MAX:
            f.fail("count %d is above %d" % (count, TIMER_MAX))
        items = []
        for i in range(TIMER_ENTRIES):
            at = 24 + TIMER_ENTRY * i
            if count is None or i >= count:
                f.zero(at, at + TIMER_ENTRY)
                continue
            f.zero(at, at + 4)
            title = f.short_str("title%d" % i, at + 4, 20)
            text = f.short_str("text%d" % i, at + 25, 255)
            f.zero(at + 281, at + 284)
            interval = struct.unpack_from("<i", f.data, at + 284)[0]
            f.fields["interval%d" % i] = interval
            f.zero(at + 288, at + TIMER_ENTRY)
            items.append({"title": title, "text": text, "interval": interval})
        f.fields["items"] = items

    def room_settings(self, f, rec):
        """Decodes the fields of a room settings record and compares every
        other byte with the record last sent."""
        shown = set()
        for name, at, kind in ROOMSET_FIELDS:
            base = 20 + at
            if kind.startswith(("utf8", "gbk")):
                enc, cap = kind.split()
                f.short_str(name, base, int(cap), "utf-8" if enc == "utf8" else "gbk")
                shown.update(range(at, at + int(cap) + 1))
            elif kind == "i32":
                f.fields[name] = struct.unpack_from("<i", rec, at)[0]
                shown.update(range(at, at + 4))
            elif kind == "u16":
                f.u16(name, base)
                shown.update(range(at, at + 2))
            else:
                f.u8(name, base)
                shown.add(at)
        if self.room_sent is None:
            f.fail("room settings before any room record was sent")
            return
        changed = [i for i in range(ROOM_RECORD) if i not in shown and rec[i] != self.room_sent[i]]
        if changed:
            f.fail("unshown bytes changed at %s" % ",".join(str(i) for i in changed[:20]))

    def relay(self, cmd, addr, msg, fields):
        """Hands a chat, flower or broadcast record on to the other clients
        (see the docstring); the sender's session key is not passed on."""
        sender = self.clients[addr][0]
        copy = bytearray(msg)
        copy[16:20] = bytes(4)
        sent = []
        viewers = []
        if cmd == 33001 and fields.get("private"):
            target = fields.get("target")
            to = [a for a, (u, _) in self.clients.items() if u == target and a != addr]
            viewers = [a for a, (u, _) in self.clients.items()
                       if u in self.o["viewers"] and u not in (sender, target) and a != addr]
        else:
            to = [a for a in self.clients if a != addr]
        if self.o["echo"]:
            to.append(addr)
        for a in to:
            self.peer.send_pack(a, bytes(copy))
            sent.append(self.clients[a][0])
        if viewers:
            copy[27] = 1
            for a in viewers:
                self.peer.send_pack(a, bytes(copy))
        emit("RELAY", {"cmd": cmd, "from": sender, "to": sent, "viewers": [self.clients[a][0] for a in viewers]})

    def target_of(self, obj):
        """Where a push goes: "to" as "ip:port", "to" as a logged-in user's
        id, or the client that logged in last."""
        if "to" not in obj:
            return self.client
        to = obj["to"]
        if isinstance(to, int) and not isinstance(to, bool):
            for a, (u, _) in reversed(list(self.clients.items())):
                if u == to & 0xFFFFFFFF:
                    return a
            return None
        return parse_addr(to)

    def store_answer(self, obj):
        """Keeps an answer for later requests ("answer": the packet as hex or
        as a named record with its fields, and what the room's other clients
        get), or the chest count, prize pool and city record of the login
        answers ("login_fields"); nothing needs a client yet."""
        o = self.o
        if obj["push"] == "login_fields":
            self.login_fields = {k: obj[k] for k in ("boxes", "pool", "city") if k in obj}
            emit("STORED", {"push": "login_fields"})
            return

        def packet(hex_key, record_key, fields_key):
            if record_key in obj:
                return room_records.build(obj[record_key], obj.get(fields_key, {}), o["room"], o["user"])
            return bytes.fromhex(obj.get(hex_key, ""))
        request = int(obj["request"])
        mine = [packet("hex", "record", "fields")]
        # Records sent after the answer, in order ("more": [{"record": ..., "fields": ...}]).
        for m in obj.get("more", []):
            mine.append(room_records.build(m["record"], m.get("fields", {}), o["room"], o["user"]))
        self.answers[request] = ([p for p in mine if p], packet("others_hex", "others_record", "others_fields"))
        emit("STORED", {"push": "answer", "request": request})

    def control(self, obj):
        o = self.o
        if obj.get("report") == "sends":
            emit("SENDS", {"messages": self.peer.sends_report()})
            return
        if obj.get("push") == "timers":
            if "items" in obj or "count" in obj:
                self.timer_block = timer_block(obj.get("items", []), obj.get("count"))
            if not obj.get("send", True):
                emit("STORED", {"push": "timers", "count": struct.unpack_from("<I", self.timer_block, 0)[0]})
                return
        if obj.get("push") in ("answer", "login_fields"):
            self.store_answer(obj)
            return
        if obj.get("push") in ("egg", "dig"):
            kept = self.egg if obj["push"] == "egg" else self.dig
            kept.update({k: v for k, v in obj.items() if k != "push"})
            emit("STORED", {"push": obj["push"]})
            return
        to = self.target_of(obj)
        if to is None:
            emit("ERROR", {"text": "no client to push to"})
            return
        kind = obj.get("push")
        room = o["room"]
        if kind == "holders":
            # The three microphones' holders, as room commands would set them.
            for slot, user in enumerate(obj["slots"][:3]):
                self.set_holder(slot, int(user) & 0xFFFFFFFF)
            return
        if kind == "chat":
            msg = chat_packet(room, obj.get("from", 20000), obj.get("target", 0), obj["text"],
                              obj.get("private", 0), obj.get("kind", 0), obj.get("viewer", 0),
                              obj.get("auto_reply", 0), obj.get("n"))
        elif kind == "chat_burst":
            count = int(obj["count"])
            for i in range(1, count + 1):
                text = obj.get("text", "<Chat>{i}</Chat>").replace("{i}", str(i))
                self.peer.send_pack(to, bytes(chat_packet(room, obj.get("from", 20000), obj.get("target", 0),
                                                          text)))
            if obj.get("acked"):
                end = time.monotonic() + 60
                while self.peer.pending_count() and time.monotonic() < end:
                    time.sleep(0.001)
                if self.peer.pending_count():
                    emit("ERROR", {"text": "chat_burst: %d messages not acknowledged" % self.peer.pending_count()})
            emit("SENT", {"push": kind, "to": "%s:%d" % to, "count": count})
            return
        elif kind == "system":
            msg = units_packet(33002, room, 60, 56, obj["text"], obj.get("n"))
            struct.pack_into("<I", msg, 12, obj.get("from", 20000) & 0xFFFFFFFF)
            put_short_str(msg, 20, 30, obj.get("name", "").encode("utf-8"))
            struct.pack_into("<I", msg, 52, obj.get("room", room) & 0xFFFFFFFF)
        elif kind == "timers":
            msg = struct.pack("<III", 35007, 0, room) + self.timer_block
        elif kind == "timer":
            msg = units_packet(35010, room, 14, 12, obj["text"], obj.get("n"))
        elif kind == "broadcast":
            raw = obj["text"].encode("gbk")
            msg = bytearray(22 + len(raw))
            struct.pack_into("<IIII", msg, 0, 20113, 0, room, obj.get("from", 20000) & 0xFFFFFFFF)
            struct.pack_into("<H", msg, 20, obj.get("n", len(raw)) & 0xFFFF)
            msg[22:] = raw
        elif kind == "flower":
            msg = struct.pack("<IIIIIIi", 33004, 0, room, obj.get("from", 20000) & 0xFFFFFFFF, 0,
                              obj.get("target", 0) & 0xFFFFFFFF, obj.get("flower", 1))
        elif kind == "roomcmd":
            msg = bytearray(33)
            struct.pack_into("<III", msg, 0, 34001, 0, room)
            msg[12] = obj["code"]
            struct.pack_into("<i", msg, 13, obj.get("actor", 20000))
            struct.pack_into("<iii", msg, 21, obj.get("target", 0), obj.get("arg1", 0), obj.get("arg2", 0))
        elif kind == "colorbar":
            msg = struct.pack("<IIIIIIi", 45002, 0, room, obj.get("from", 20000) & 0xFFFFFFFF,
                              obj.get("target", 0) & 0xFFFFFFFF, 0, obj.get("bar", 1))
        elif kind == "hierarchy":
            msg = bytearray(146)
            struct.pack_into("<IIIII", msg, 0, 46010, 0, room, obj.get("owner", 0) & 0xFFFFFFFF,
                             obj.get("chief1", 0) & 0xFFFFFFFF)
            put_short_str(msg, 20, 60, obj.get("name1", "").encode("utf-8"))
            struct.pack_into("<I", msg, 81, obj.get("chief2", 0) & 0xFFFFFFFF)
            put_short_str(msg, 85, 60, obj.get("name2", "").encode("utf-8"))
            for key, at in (("len1", 20), ("len2", 85)):
                if key in obj:
                    msg[at] = obj[key]
        elif kind == "wage":
            user = self.clients.get(to, (o["user"], 0))[0]
            msg = struct.pack("<IIIIIif4x", 43003, 0, room, user, 0, obj.get("hours", 0), obj.get("wage", 0.0))
        elif kind == "transfer":
            msg = struct.pack("<IIIIIddd", 20115, 0, room, obj.get("from", 20000) & 0xFFFFFFFF,
                              obj.get("to_user", o["user"]) & 0xFFFFFFFF, obj.get("amount", 0.0),
                              obj.get("from_balance", 0.0), obj.get("to_balance", 0.0))
        elif kind == "arrive":
            msg = users_packet(31013, o["room"], [user_of(u) for u in obj["users"]], obj.get("count"))
        elif kind == "gift_burst":
            # Gifts for the effect player among chat, as a busy room sends them.
            count = int(obj.get("count", 100))
            giver = obj.get("giver", 20001) & 0xFFFFFFFF
            for i in range(1, count + 1):
                gift = room_records.build("gift", {"giver": giver, "receiver": obj.get("receiver", o["user"]),
                                                   "gift": obj.get("gift", 7), "count": obj.get("gifts", 520),
                                                   "total": obj.get("gifts", 520)}, room, giver)
                self.peer.send_pack(to, bytes(gift))
                line = '<Chat><0 Class="TEXT" Text="gift line %d"/></Chat>' % i
                self.peer.send_pack(to, bytes(chat_packet(room, giver, 0, line)))
            emit("SENT", {"push": kind, "to": "%s:%d" % to, "count": count})
            return
        elif kind == "arrive_burst":
            # One 31013 per arrival, each carrying its send time (monotonic
            # seconds) in the Money field, for hand-over latency figures.
            base = obj.get("first", 40000)
            for i in range(obj["count"]):
                rec = bytearray(user_record(base + i, "u%d" % i))
                struct.pack_into("<d", rec, 98, time.monotonic())
                self.peer.send_pack(to, struct.pack("<IIIH", 31013, 0, o["room"], 1) + bytes(rec))
            emit("SENT", {"push": kind, "to": "%s:%d" % to, "count": obj["count"]})
            return
        elif kind == "leave":
            msg = struct.pack("<IIII", 31014, 0, o["room"], obj["user"])
        elif kind == "state":
            msg = state_packet(o["room"], obj["user"], obj.get("port", 0))
        elif kind == "pmic":
            msg = struct.pack("<IIIIB", 31016, 0, o["room"], obj["user"] & 0xFFFFFFFF, obj["state"])
        elif kind == "micstate":
            msg = mic_packet(o["room"], obj.get("slots", []), obj.get("order", []), obj.get("order_count"))
        elif kind == "welcome":
            msg = welcome_packet(o["room"], obj.get("texts", []), obj.get("lens"))
        elif kind == "kick":
            msg = bytearray(33)
            struct.pack_into("<III", msg, 0, 34001, 0, o["room"])
            msg[12] = 8
            struct.pack_into("<I", msg, 13, obj.get("actor", 20000))
            struct.pack_into("<I", msg, 21, obj["target"])
        elif kind == "big":
            size = obj["size"]
            msg = bytearray(size)
            struct.pack_into("<III", msg, 0, 35009, 0, o["room"])
            for i in range(12, size):
                msg[i] = (i * 7) & 0xFF
        elif kind == "horn_answer":
            self.horn_answer = {k: v for k, v in obj.items() if k in ("result", "money")}
            emit("SENT", {"push": kind})
            return
        elif kind == "horn":
            count = int(obj.get("count", 1))
            for i in range(1, count + 1):
                line = bytearray(378)
                struct.pack_into("<IIII", line, 0, 20107, 0, room, obj.get("from", 20000) & 0xFFFFFFFF)
                put_short_str(line, 16, 30, obj.get("name", "").encode("utf-8")[:30])
                line[47] = obj.get("mystery", 0)
                line[48] = obj.get("type", 0)
                struct.pack_into("<dI", line, 49, obj.get("time", 46000.5), obj.get("room", room) & 0xFFFFFFFF)
                line[126] = obj.get("kind", 0)
                put_short_str(line, 127, 250, obj.get("html", "").replace("{i}", str(i)).encode("utf-8")[:250])
                self.peer.send_pack(to, bytes(line))
            if obj.get("acked"):
                end = time.monotonic() + 60
                while self.peer.pending_count() and time.monotonic() < end:
                    time.sleep(0.001)
            emit("SENT", {"push": kind, "to": "%s:%d" % to, "count": count})
            return
        elif kind == "horn_html":
            raw = obj["html"].encode("gbk")
            msg = struct.pack("<IIII", 20110, 0, room, obj.get("n", len(raw)) & 0xFFFFFFFF) + raw
        elif kind == "horn_notice":
            raw = obj["text"].encode("utf-16-le")
            msg = struct.pack("<IIIBH", 20111, 0, room, obj.get("kind", 0), obj.get("n", len(raw) // 2) & 0xFFFF) + raw
        elif kind == "luck":
            msg = bytearray(89)
            struct.pack_into("<IIIIBB", msg, 0, 41017, 0, room, obj.get("winner", 20000) & 0xFFFFFFFF,
                             obj.get("mystery", 0), obj.get("type", 0))
            put_short_str(msg, 18, 34, obj.get("name", "").encode("utf-8")[:34])
            struct.pack_into("<I", msg, 53, obj.get("gift", 0) & 0xFFFFFFFF)
            struct.pack_into("<i", msg, 73, obj.get("count", 0))
        elif kind == "raw":
            msg = bytes.fromhex(obj["hex"])
        elif kind == "mnglist":
            # Kept for later requests too.
            self.mng_lists = {k: v for k, v in obj.items() if k not in ("push", "to")}
            msg = mng_list_packet(room, self.mng_lists)
        elif kind == "record" or kind in room_records.RECORDS:
            try:
                msg = room_records.push(obj, room, self.clients.get(to, (o["user"], 0))[0])
            except ValueError as e:
                emit("ERROR", {"text": str(e)})
                return
            if struct.unpack_from("<I", msg, 0)[0] == 35005 and len(msg) >= 16 + ROOM_RECORD:
                self.room_sent = bytes(msg[16:16 + ROOM_RECORD])
        else:
            emit("ERROR", {"text": "unknown push %r" % kind})
            return
        self.peer.send_pack(to, bytes(msg))
        emit("SENT", {"push": kind, "to": "%s:%d" % to, "size": len(msg)})


def login_request(room, user, password, room_pass):
    req = bytearray(126)
    struct.pack_into("<IIII", req, 0, 30101, 0, room, user)
    put_short_str(req, 16, 32, md5_hex(password).encode("ascii"))
    put_short_str(req, 49, 32, room_pass.encode("gbk"))
    put_short_str(req, 83, 32, md5_hex("hardware").encode("ascii"))
    struct.pack_into("<I", req, 117, 261)
    return bytes(req)


def login_answer(a):
    if len(a) != LOGIN_SIZE:
        return {"size": len(a)}
    return {"accepted": a[1341] == 0, "room": struct.unpack_from("<I", a, 8)[0],
            "session_key": struct.unpack_from("<I", a, 12)[0], "room_name": short_str_at(a, 149, 60)}


# ----- option types ----------------------------------------------------------

def _type_error(text):
    return peercli.argparse.ArgumentTypeError(text)


def _json(kind, check):
    def parse(text):
        try:
            value = json.loads(text)
        except ValueError as e:
            raise _type_error("not JSON: %s" % e)
        if not isinstance(value, list):
            raise _type_error("not a JSON list of %s" % kind)
        try:
            check(value)
        except (ValueError, TypeError, struct.error, OverflowError) as e:
            raise _type_error("%s: %s" % (kind, e))
        return value
    parse.__name__ = kind   # argparse names the type in its messages
    return parse


def _check_texts(texts):
    if len(texts) > 4 or not all(isinstance(t, str) for t in texts):
        raise ValueError("up to four strings")


def _check_users(users):
    for u in users:
        user_of(u)


def _check_slots(slots):
    if len(slots) > 3 or not all(isinstance(s, dict) for s in slots):
        raise ValueError("up to three objects")
    for s in slots:
        slot_entry(s)


def _check_pairs(pairs):
    if not all(isinstance(p, list) and len(p) == 2 and all(isinstance(v, int) for v in p) for p in pairs):
        raise ValueError("pairs are [code, target]")


def _check_ids(ids):
    if not all(isinstance(u, int) and not isinstance(u, bool) for u in ids):
        raise ValueError("user ids are integers")


def _code(text):
    """A refusal code: 1 to 255 (0 would be an acceptance)."""
    if not text.isdigit() or not 1 <= int(text) <= 255:
        raise _type_error("%r is not a refusal code 1 to 255" % text)
    return int(text)


def _ranged(lo, hi, what):
    def parse(text):
        try:
            value = int(text)
        except ValueError:
            raise _type_error("%r is not %s %d to %d" % (text, what, lo, hi))
        if not lo <= value <= hi:
            raise _type_error("%r is not %s %d to %d" % (text, what, lo, hi))
        return value
    return parse


def _ports(text):
    parts = text.split(",")
    if len(parts) != 3 or not all(p.isdigit() and int(p) <= 65535 for p in parts):
        raise _type_error("%r is not three ports A,B,C" % text)
    return [int(p) for p in parts]


def _pmic(text):
    """OWNER:PORT: a private microphone and the port of its relay."""
    owner, sep, port = text.partition(":")
    try:
        owner, port = int(owner), int(port)
    except ValueError:
        owner = port = -1
    if not sep or not 0 < owner <= 0xFFFFFFFF or not 0 < port <= 65535:
        raise _type_error("%r is not OWNER:PORT" % text)
    return owner, port


def _av_relays(text):
    """HOST:A,B,C: the relays of the three slots."""
    host, _, ports = text.rpartition(":")
    if not host:
        raise _type_error("%r is not HOST:A,B,C" % text)
    return [(host, port) for port in _ports(ports)]


def _welcome_len(text):
    i, sep, n = text.partition(":")
    if not sep or not i.isdigit() or not n.isdigit() or int(i) > 3 or int(n) > 255:
        raise _type_error("%r is not I:N with entry I 0 to 3 and length N 0 to 255" % text)
    return int(i), int(n)


def _account(text):
    """ID:PASSWORD: one more account."""
    uid, sep, password = text.partition(":")
    if not sep or not uid.isdigit() or int(uid) > 0xFFFFFFFF:
        raise _type_error("%r is not ID:PASSWORD" % text)
    return int(uid), password


def _ids(text):
    parts = text.split(",")
    if not all(p.isdigit() and int(p) <= 0xFFFFFFFF for p in parts):
        raise _type_error("%r is not user ids ID,ID..." % text)
    return [int(p) for p in parts]


def main(argv):
    p = peercli.parser(__doc__)
    byte = _ranged(0, 255, "a byte")
    p.add_argument("--bind", type=peercli.address, default=("127.0.0.1", 0), metavar="HOST:PORT")
    p.add_argument("--room", type=int, default=501)
    p.add_argument("--user", type=int, default=10001)
    p.add_argument("--password", default="secret")
    p.add_argument("--room-pass", default="")
    p.add_argument("--session-key", type=int, default=9090)
    p.add_argument("--users", type=int, default=3)
    p.add_argument("--users-json", type=_json("users", _check_users), metavar="JSON")
    p.add_argument("--userlist-extra", type=_ranged(0, 65535, "a count"), default=0, metavar="N")
    p.add_argument("--room-name", default="测试房间")
    p.add_argument("--welcome", default=WELCOME, metavar="TEXT")
    p.add_argument("--room-pic", default="", metavar="NAME")
    p.add_argument("--base-port", type=_ranged(0, 65535, "a port"), default=6000)
    p.add_argument("--slot-ports", type=_ports, default=[6001, 6002, 6003], metavar="A,B,C")
    p.add_argument("--av-relays", type=_av_relays, metavar="HOST:A,B,C")
    p.add_argument("--av-control", type=parse_addr, metavar="HOST:PORT")
    p.add_argument("--refuse", type=_code, metavar="CODE")
    p.add_argument("--login-size", type=_ranged(0, 65536, "a size"), metavar="N")
    p.add_argument("--own-nick", metavar="NAME")
    p.add_argument("--own-type", type=byte, default=2)
    p.add_argument("--own-vip", type=byte, default=0)
    p.add_argument("--own-mic", type=byte, default=0)
    p.add_argument("--own-mng", type=byte, default=0)
    p.add_argument("--own-mystery", type=byte, default=0)
    p.add_argument("--own-role", type=byte, default=0)
    p.add_argument("--own-money", type=float, default=1000.0)
    p.add_argument("--own-gold", type=float, default=100.0)
    p.add_argument("--own-score", type=float, default=500.0)
    p.add_argument("--own-car", type=byte, default=0)
    p.add_argument("--own-header", type=_ranged(0, 65535, "a face number"), default=1001)
    p.add_argument("--welcome-texts", type=_json("texts", _check_texts), default=WELCOME_TEXTS, metavar="JSON")
    p.add_argument("--welcome-len", type=_welcome_len, action="append", default=[], metavar="I:N")
    p.add_argument("--mic-slots", type=_json("slots", _check_slots), default=[], metavar="JSON")
    p.add_argument("--mic-order", type=_json("ids", _check_ids), default=[], metavar="JSON")
    p.add_argument("--mic-order-count", type=_ranged(0, 0xFFFFFFFF, "a count"), metavar="N")
    p.add_argument("--account", type=_account, action="append", default=[], metavar="ID:PASSWORD")
    p.add_argument("--viewers", type=_ids, default=[], metavar="ID,ID...")
    p.add_argument("--echo", action="store_true")
    p.add_argument("--mng-lists", type=json.loads, default={}, metavar="JSON")
    p.add_argument("--roomcmds", type=_json("pairs", _check_pairs), metavar="JSON")
    p.add_argument("--pmic-lists", type=json.loads, default={}, metavar="JSON")
    p.add_argument("--pmic", type=_pmic, action="append", default=[], metavar="OWNER:PORT")
    p.add_argument("--client", type=peercli.address, metavar="HOST:PORT")
    a = p.parse_args(argv)
    if a.client:
        return ask(a.client, login_request(a.room, a.user, a.password, a.room_pass), 30102, login_answer)
    own = {"id": a.user, "nick": a.own_nick if a.own_nick is not None else "user%d" % a.user,
           "type": a.own_type, "vip": a.own_vip, "mic": a.own_mic, "mng": a.own_mng, "role": a.own_role,
           "mystery": a.own_mystery,
           "money": a.own_money, "gold": a.own_gold, "score": a.own_score, "car": a.own_car,
           "header": a.own_header}
    o = {"bind": a.bind, "room": a.room, "user": a.user, "password": a.password,
         "room_pass": a.room_pass, "session_key": a.session_key, "users": a.users,
         "users_json": a.users_json, "userlist_extra": a.userlist_extra, "own": own,
         "room_name": a.room_name, "welcome": a.welcome, "room_pic": a.room_pic,
         "base_port": a.base_port, "slot_ports": a.slot_ports, "refuse": a.refuse,
         "login_size": a.login_size, "welcome_texts": a.welcome_texts,
         "welcome_lens": dict(a.welcome_len), "mic_slots": a.mic_slots, "mic_order": a.mic_order,
         "mic_order_count": a.mic_order_count, "accounts": a.account, "viewers": set(a.viewers),
         "echo": a.echo, "mng_lists": a.mng_lists, "roomcmds": a.roomcmds,
         "av_relays": a.av_relays, "av_control": a.av_control,
         "pmic_lists": a.pmic_lists, "pmics": dict(a.pmic)}
    try:
        o["room_pic"].encode("gbk")
    except UnicodeEncodeError:
        p.error("--room-pic %r has characters outside code page 936" % a.room_pic)
    try:
        server = RoomServer(o)
    except OSError as e:
        peercli.cannot_bind(a.bind, e)
    return serve(server.peer.addr[1], server.control, server.peer.close)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
