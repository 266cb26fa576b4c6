#!/usr/bin/env python3
"""Writes the bull-game table's files under rilex/ of the program folder:

  rilex/skin/ui/Game.UI       the table window: the banker's hand and the
                              dealer at the top, four betting positions with
                              their hands, the chips, the own and lottery
                              panels on the left, user list and chat on the
                              right
  rilex/skin/niuniu/*.png     its pictures (drawn here as SVG): the table,
                              the card grid (13 x 5 cells: cell s*13 + r is
                              rank r+1 of suit s, 52 and 53 the jokers, 54
                              the back, the rest empty), the niu results
                              (img_noniu.png 6 frames, img_niu.png 8 frames
                              for niu 1-8, img_niu0..3.png for 9 and above),
                              the dealer's 48 frames (8 x 6 grid), the clock
                              states, the history marks, the chips, the
                              digit strips, the banker button's two faces
  rilex/skin/cur/Cursor0..6.cur   a chip of each value as the pointer
  rilex/skin/Common/system.png    the sign before system notices
  rilex/skin/Common/b_screen.png, b_screeny.png
                              the chat filter button, chat hidden / shown
  rilex/skin/view.css         the chat view's style sheet
  rilex/Sound/*.wav, rilex/Sound/music/bnn0..12.wav, gnn0..12.wav
                              the table's sounds and the two voices' niu
                              calls, each a tune of its own

usage: hornskin.py OUTDIR | --list   (OUTDIR is the program folder; --list
prints the files written, relative to it)."""
import math
import os
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "icon"))
sys.path.insert(0, os.path.join(HERE, "..", "skin", "ui", "profile"))
sys.path.insert(0, os.path.join(HERE, "..", "GoldEgg"))
from svgpics import render  # noqa: E402
from tones import tone  # noqa: E402
from profileskin import Obj, q  # noqa: E402
from eggskin import cur_file, star  # noqa: E402

W, H = 960, 600
RES = "rilex\\skin\\niuniu\\"
COMMON = "rilex\\skin\\Common\\"
CARD_W, CARD_H = 50, 68
CARD_COLS, CARD_ROWS = 13, 5
CARD_BACK = 54
NIU_W, NIU_H = 120, 40
PEOPLE_W, PEOPLE_H = 110, 120
PEOPLE_COLS, PEOPLE_ROWS = 8, 6
HIS = 12
CHIP = 56
CHIP_SMALL = 30
# The chip values the pictures are labelled with, as the table's settings
# usually give them.
CHIP_VALUES = ["100", "1千", "1万", "10万", "100万", "500万", "1000万"]
CHIP_COLOURS = ["#9E9E9E", "#43A047", "#1E88E5", "#8E24AA", "#E53935", "#FB8C00", "#212121"]
# The card points: the four positions' hands, the banker's, the deck.
HANDS = [(161, 341), (310, 341), (462, 341), (610, 341), (347, 159)]
DECK = (457, 153)
CARD_TOP = 69           # the cards' top inside a hand's layout
LAYOUT_W, LAYOUT_H = 140, 150
AREA_TOP, AREA_H, AREA_W = 240, 228, 146
GOLD = "#FFFFD54F"
WHITE = "#FFFFFFFF"
INK = "#FFFFF3D6"
FONT = 'font-family="sans-serif"'


def svg(w, h, body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
            '<defs>%s</defs>%s</svg>' % (w, h, w, h, defs, body))


def label(x, y, size, fill, caption, anchor="middle", weight="bold"):
    return ('<text x="%s" y="%s" font-size="%s" %s font-weight="%s" text-anchor="%s" fill="%s">%s</text>'
            % (x, y, size, FONT, weight, anchor, fill, caption))


# ---- the table ---------------------------------------------------------------------------

def table():
    felt = ('<radialGradient id="f" cx="50%" cy="45%" r="65%"><stop offset="0" stop-color="#1F7A4D"/>'
            '<stop offset="1" stop-color="#0B3D26"/></radialGradient>'
            '<linearGradient id="w" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#3E2415"/>'
            '<stop offset="1" stop-color="#1E0F08"/></linearGradient>')
    body = ('<rect width="%d" height="%d" rx="12" fill="url(#w)"/>' % (W, H) +
            '<rect x="4" y="36" width="%d" height="%d" rx="10" fill="#2A160C"/>' % (W - 8, H - 40) +
            '<rect x="150" y="38" width="608" height="434" rx="70" fill="url(#f)" stroke="#C9A227" '
            'stroke-width="4"/>' +
            '<rect x="160" y="48" width="588" height="414" rx="62" fill="none" stroke="#E8D48B" '
            'stroke-width="1" opacity="0.5"/>')
    # The four betting squares under the hands.
    for i, (x, _) in enumerate(HANDS[:4]):
        left = x - 7
        body += ('<rect x="%d" y="%d" width="%d" height="%d" rx="10" fill="#000" opacity="0.18" '
                 'stroke="#E8D48B" stroke-width="1.5" stroke-opacity="0.6"/>' % (left, AREA_TOP, AREA_W, AREA_H))
        body += label(left + 16, AREA_TOP + 22, 18, "#E8D48B", "天地玄黄"[i])
    # Side panels.
    for x, y, w, h in ((8, 40, 140, 196), (8, 240, 140, 232), (156, 40, 186, 196), (764, 40, 192, 556),
                       (8, 476, 748, 120)):
        body += ('<rect x="%d" y="%d" width="%d" height="%d" rx="8" fill="#000" opacity="0.28" '
                 'stroke="#C9A227" stroke-opacity="0.5"/>' % (x, y, w, h))
    return svg(W, H, body, felt)


def logo():
    return svg(130, 30, label(4, 23, 22, "#FFD54F", "百人牛牛", anchor="start") +
               '<circle cx="118" cy="15" r="9" fill="#C62828" stroke="#FFD54F" stroke-width="2"/>')


# ---- cards -------------------------------------------------------------------------------

SUITS = [("♠", "#111111"), ("♥", "#C62828"), ("♣", "#111111"), ("♦", "#C62828")]
RANKS = ["A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"]


def card_face(x, y, rank, suit, colour):
    body = ('<rect x="%d" y="%d" width="%d" height="%d" rx="5" fill="#FFFFFF" stroke="#777" stroke-width="1"/>'
            % (x + 1, y + 1, CARD_W - 2, CARD_H - 2))
    body += label(x + 4, y + 17, 14, colour, rank, anchor="start")
    body += label(x + 5, y + 31, 12, colour, suit, anchor="start")
    body += label(x + CARD_W // 2 + 4, y + CARD_H - 12, 26, colour, suit)
    return body


def card_back(x, y):
    body = ('<rect x="%d" y="%d" width="%d" height="%d" rx="5" fill="#F5F5F5" stroke="#555" stroke-width="1"/>'
            '<rect x="%d" y="%d" width="%d" height="%d" rx="3" fill="url(#cb)"/>'
            % (x + 1, y + 1, CARD_W - 2, CARD_H - 2, x + 5, y + 5, CARD_W - 10, CARD_H - 10))
    body += ('<circle cx="%d" cy="%d" r="9" fill="none" stroke="#FFD54F" stroke-width="2"/>'
             % (x + CARD_W // 2, y + CARD_H // 2))
    return body


BACK_DEFS = ('<pattern id="cb" width="8" height="8" patternUnits="userSpaceOnUse">'
             '<rect width="8" height="8" fill="#1565C0"/><path d="M0 8 L8 0" stroke="#90CAF9" stroke-width="1.5"/>'
             '</pattern>')


def cards():
    body = ""
    for s, (suit, colour) in enumerate(SUITS):
        for r, rank in enumerate(RANKS):
            body += card_face(r * CARD_W, s * CARD_H, rank, suit, colour)
    y = 4 * CARD_H
    for k, (caption, colour) in enumerate((("小", "#111111"), ("大", "#C62828"))):
        x = k * CARD_W
        body += ('<rect x="%d" y="%d" width="%d" height="%d" rx="5" fill="#FFFFFF" stroke="#777"/>'
                 % (x + 1, y + 1, CARD_W - 2, CARD_H - 2))
        body += label(x + 12, y + 18, 13, colour, caption)
        body += label(x + 12, y + 34, 13, colour, "王")
        body += star(x + 30, y + 48, 14, colour)
    body += card_back(2 * CARD_W, y)
    return svg(CARD_COLS * CARD_W, CARD_ROWS * CARD_H, body, BACK_DEFS)


def single_back():
    return svg(CARD_W, CARD_H, card_back(0, 0), BACK_DEFS)


def hand_pile():
    """The face-down pile a hand shows between the deal and its turn."""
    body = ""
    for k in range(3):
        body += ('<g transform="translate(%d %d) scale(0.5)">%s</g>' % (6 + k * 8, 2 + k * 2, card_back(0, 0)))
    return svg(70, 40, body, BACK_DEFS)


def deck():
    body = ""
    # The top card last, at the deck point itself.
    for k in range(4, -1, -1):
        body += '<g transform="translate(%d %d)">%s</g>' % (k * 2, k * 2, card_back(0, 0))
    return svg(CARD_W + 10, CARD_H + 10, body, BACK_DEFS)


# ---- niu results -------------------------------------------------------------------------

def badge(x, caption, fill, ink="#FFFFFF", ring="#FFD54F", size=22):
    return ('<rect x="%d" y="2" width="%d" height="%d" rx="18" fill="%s" stroke="%s" stroke-width="2"/>'
            % (x + 2, NIU_W - 4, NIU_H - 4, fill, ring) + label(x + NIU_W // 2, NIU_H // 2 + 8, size, ink, caption))


def no_niu():
    """Six frames: the plate grows in and the caption settles."""
    body = ""
    for i in range(6):
        x = i * NIU_W
        k = 0.5 + 0.1 * i
        body += ('<g transform="translate(%d %d) scale(%.2f) translate(%d %d)">%s</g>'
                 % (x + NIU_W // 2, NIU_H // 2, k, -x - NIU_W // 2, -NIU_H // 2,
                    badge(x, "没牛", "#546E7A", ring="#B0BEC5")))
        for d in range(i % 3 + 1):
            body += '<circle cx="%d" cy="6" r="2" fill="#ECEFF1"/>' % (x + 10 + 6 * d)
    return svg(6 * NIU_W, NIU_H, body)


NIU_NAMES = ["牛一", "牛二", "牛三", "牛四", "牛五", "牛六", "牛七", "牛八"]


def niu_strip():
    body = ""
    for i, name in enumerate(NIU_NAMES):
        shade = 60 + 20 * i
        body += badge(i * NIU_W, name, "#%02X%02X20" % (min(255, 120 + shade), max(0, 120 - shade // 2)))
    return svg(8 * NIU_W, NIU_H, body)


HIGH_NIU = [("牛九", "#D84315"), ("牛牛", "#C62828"), ("银牛", "#607D8B"), ("金牛", "#F9A825")]


def niu_high(i):
    name, fill = HIGH_NIU[i]
    return svg(NIU_W, NIU_H, badge(0, name, fill, ring="#FFF59D", size=24) +
               star(14, 20, 8, "#FFF59D") + star(NIU_W - 14, 20, 8, "#FFF59D"))


# ---- the dealer --------------------------------------------------------------------------

def dealer_cell(x, y, frame):
    """One frame: the dealer with the dealing arm at an angle of its own
    and the frame's number on the apron, so no two frames look alike."""
    if frame < 8:          # picking up (0..7) and putting down the deck
        angle, reach = -60 + frame * 10, 0.4 + frame * 0.08
    elif frame < 16:       # toward the banker's hand
        angle, reach = -90 - (frame - 8) * 4, 0.5 + (frame - 8) * 0.06
    else:                  # toward hand 0..3, from left to right
        hand, step = divmod(frame - 16, 8)
        angle, reach = 150 - hand * 35 - step * 2, 0.5 + step * 0.06
    cx, cy = x + PEOPLE_W // 2, y + 62
    a = math.radians(angle)
    hx, hy = cx + 34 * reach * math.cos(a), cy + 34 * reach * math.sin(a)
    body = ('<ellipse cx="%d" cy="%d" rx="30" ry="34" fill="#263238"/>' % (cx, y + 92) +
            '<path d="M%d %d l10 16 l10 -16 z" fill="#FFFFFF"/>' % (cx - 10, y + 60) +
            '<path d="M%d %d l-5 6 l5 6 l5 -6 z" fill="#C62828"/>' % (cx, y + 62) +
            '<circle cx="%d" cy="%d" r="20" fill="#FFCC80"/>' % (cx, y + 38) +
            '<path d="M%d %d a20 20 0 0 1 40 0 l-4 -2 a16 12 0 0 0 -32 0 z" fill="#3E2723"/>' % (cx - 20, y + 34) +
            '<circle cx="%d" cy="%d" r="2.5" fill="#3E2723"/><circle cx="%d" cy="%d" r="2.5" fill="#3E2723"/>'
            % (cx - 7, y + 38, cx + 7, y + 38) +
            '<path d="M%d %d q7 %d 14 0" stroke="#8D3B2F" stroke-width="2" fill="none"/>'
            % (cx - 7, y + 47, 3 + frame % 3))
    body += ('<line x1="%d" y1="%d" x2="%.1f" y2="%.1f" stroke="#78909C" stroke-width="8" stroke-linecap="round"/>'
             % (cx, cy + 8, hx, hy + 8))
    body += ('<rect x="%.1f" y="%.1f" width="12" height="16" rx="2" fill="#1565C0" stroke="#FFFFFF" '
             'transform="rotate(%d %.1f %.1f)"/>' % (hx - 6, hy, angle + 90, hx, hy + 8))
    body += label(cx, y + PEOPLE_H - 4, 11, "#FFD54F", str(frame))
    return body


def people():
    body = ""
    for f in range(PEOPLE_COLS * PEOPLE_ROWS):
        row, col = divmod(f, PEOPLE_COLS)
        body += dealer_cell(col * PEOPLE_W, row * PEOPLE_H, f)
    return svg(PEOPLE_COLS * PEOPLE_W, PEOPLE_ROWS * PEOPLE_H, body)


# ---- clock, history, banker change -------------------------------------------------------

def clock_states():
    body = ""
    for i, (caption, fill) in enumerate((("空闲时间", "#546E7A"), ("下注时间", "#2E7D32"), ("开牌时间", "#C62828"))):
        body += ('<rect x="%d" y="1" width="78" height="24" rx="12" fill="%s" stroke="#FFD54F"/>'
                 % (i * 80 + 1, fill) + label(i * 80 + 40, 18, 13, "#FFFFFF", caption))
    return svg(240, 26, body)


def history():
    """Four marks: won without a bet of the user's, won with one, lost
    without, lost with (filled: the user had a bet there)."""
    body = ""
    for i, (fill, ring) in enumerate((("none", "#E53935"), ("#E53935", "#E53935"), ("none", "#42A5F5"),
                                      ("#42A5F5", "#42A5F5"))):
        body += ('<circle cx="%d" cy="6" r="4.5" fill="%s" stroke="%s" stroke-width="1.8"/>'
                 % (i * HIS + 6, fill, ring))
    return svg(4 * HIS, HIS, body)


def banker_change():
    body = ""
    for i, (caption, fill) in enumerate((("换庄", "#6A1B9A"), ("系统坐庄", "#455A64"), ("恭喜你上庄", "#C62828"))):
        x = i * 300
        body += ('<rect x="%d" y="4" width="292" height="72" rx="20" fill="%s" stroke="#FFD54F" stroke-width="3"/>'
                 % (x + 4, fill) + label(x + 150, 52, 32, "#FFF59D", caption))
        body += star(x + 30, 40, 12, "#FFD54F") + star(x + 270, 40, 12, "#FFD54F")
    return svg(900, 80, body)


def card_change():
    return svg(300, 60, '<rect x="4" y="4" width="292" height="52" rx="16" fill="#2E7D32" stroke="#FFD54F" '
               'stroke-width="3"/>' + label(150, 41, 28, "#FFFFFF", "请下注"))


def over_show():
    return svg(400, 180, '<rect x="3" y="3" width="394" height="174" rx="16" fill="#1A237E" opacity="0.92" '
               'stroke="#FFD54F" stroke-width="3"/>' + label(200, 34, 22, "#FFD54F", "本局结算") +
               '<line x1="20" y1="46" x2="380" y2="46" stroke="#FFD54F" stroke-opacity="0.6"/>' +
               label(70, 82, 15, "#FFFFFF", "我的成绩") + label(70, 132, 15, "#FFFFFF", "庄家成绩"))


def font_pic():
    return svg(90, 22, '<rect x="1" y="1" width="88" height="20" rx="10" fill="#C62828"/>' +
               label(45, 16, 13, "#FFFFFF", "正在开奖"))


def dice(k):
    pips = {3: [(10, 10), (20, 20), (30, 30)], 5: [(10, 10), (30, 10), (20, 20), (10, 30), (30, 30)]}[k]
    return svg(40, 40, '<rect x="2" y="2" width="36" height="36" rx="7" fill="#FFFFFF" stroke="#777"/>' +
               "".join('<circle cx="%d" cy="%d" r="4" fill="#C62828"/>' % p for p in pips))


def head():
    return svg(56, 56, '<rect width="56" height="56" rx="8" fill="#37474F"/><circle cx="28" cy="22" r="12" '
               'fill="#FFCC80"/><path d="M8 56 a20 18 0 0 1 40 0 z" fill="#1565C0"/>')


def user_info_bg():
    return svg(188, 130, '<rect x="1" y="1" width="186" height="128" rx="8" fill="#3E2723" stroke="#C9A227"/>'
               '<rect x="1" y="1" width="186" height="24" rx="8" fill="#5D4037"/>')


def lottery_bg():
    return svg(140, 196, '<rect x="1" y="1" width="138" height="194" rx="8" fill="#4A148C" opacity="0.85" '
               'stroke="#FFD54F"/><rect x="1" y="1" width="138" height="24" rx="8" fill="#6A1B9A"/>')


# ---- chips and number strips -------------------------------------------------------------

def chip(cx, cy, r, colour, caption, face="#FFFFFF", dim=False):
    body = ('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s" stroke="#000" stroke-opacity="0.4"/>' % (cx, cy, r, colour))
    for k in range(8):
        a = k * math.pi / 4
        body += ('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s" transform="rotate(%d %.1f %.1f)"/>'
                 % (cx - r * 0.12, cy - r, r * 0.24, r * 0.22, face, math.degrees(a), cx, cy))
    body += ('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s" stroke="%s" stroke-width="%.1f"/>'
             % (cx, cy, r * 0.64, colour, face, max(1.0, r * 0.06)))
    size = r * (0.5 if len(caption) < 3 else 0.36 if len(caption) < 4 else 0.3)
    body += label("%.1f" % cx, "%.1f" % (cy + size * 0.36), "%.1f" % size, face, caption)
    if dim:
        body += '<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#000" opacity="0.55"/>' % (cx, cy, r)
    return body


def chip_button(i):
    """Up, hot (lifted, ringed), down (pressed in), disabled (darkened)."""
    c, v = CHIP_COLOURS[i], CHIP_VALUES[i]
    r = CHIP / 2 - 3
    body = chip(CHIP / 2, CHIP / 2, r, c, v)
    body += chip(CHIP * 1.5, CHIP / 2 - 2, r, c, v)
    body += '<circle cx="%.1f" cy="%.1f" r="%.1f" fill="none" stroke="#FFD54F" stroke-width="3"/>' % (
        CHIP * 1.5, CHIP / 2 - 2, r + 1)
    body += chip(CHIP * 2.5, CHIP / 2 + 1, r - 2, c, v)
    body += chip(CHIP * 3.5, CHIP / 2, r, "#616161", v, face="#BDBDBD", dim=True)
    return svg(4 * CHIP, CHIP, body)


def chip_small(i):
    return svg(CHIP_SMALL, CHIP_SMALL, chip(CHIP_SMALL / 2, CHIP_SMALL / 2, CHIP_SMALL / 2 - 1,
                                            CHIP_COLOURS[i], CHIP_VALUES[i]))


def digit_strip(cell_w, h, size, colour, width=None, bg=None):
    """The digits 0-9 one cell each, cells cut from the left."""
    w = width or cell_w * 10
    body = '<rect width="%d" height="%d" fill="%s"/>' % (w, h, bg) if bg else ""
    body += "".join(label("%.1f" % (i * cell_w + cell_w / 2.0), h // 2 + size * 0.36, size, colour, str(i))
                    for i in range(10))
    return svg(w, h, body)


def float_digits():
    """The floating bet amounts: 134 x 29, opaque (cells 13 wide)."""
    return digit_strip(13, 29, 22, "#FFEB3B", width=134, bg="#5D1A0B")


def button_strip(w, h, caption, colours):
    """Four looks side by side: up, hot, down, disabled."""
    body = ""
    for i, fill in enumerate(colours):
        dy = 1 if i == 2 else 0
        body += ('<rect x="%d" y="%d" width="%d" height="%d" rx="%d" fill="%s" stroke="#FFD54F" stroke-width="1.5"/>'
                 % (i * w + 2, 2 + dy, w - 4, h - 4, (h - 4) // 2, fill))
        body += label(i * w + w // 2, h // 2 + 5 + dy, 14, "#9E9E9E" if i == 3 else "#FFFFFF", caption)
    return svg(4 * w, h, body)


def banker_buttons():
    return {
        "niuniu/b_maker.png": button_strip(90, 30, "我要上庄", ["#2E7D32", "#43A047", "#1B5E20", "#424242"]),
        "niuniu/b_busy.png": button_strip(90, 30, "我要下庄", ["#C62828", "#E53935", "#8E0000", "#424242"]),
    }


def screen_buttons():
    def strip(crossed):
        body = ""
        for i, fill in enumerate(["#455A64", "#607D8B", "#263238", "#9E9E9E"]):
            x = i * 24
            body += ('<rect x="%d" y="1" width="22" height="22" rx="4" fill="%s"/>'
                     '<path d="M%d 7 h12 v8 h-6 l-3 3 v-3 h-3 z" fill="#FFFFFF"/>' % (x + 1, fill, x + 6))
            if crossed:
                body += ('<line x1="%d" y1="4" x2="%d" y2="20" stroke="#E53935" stroke-width="2.5"/>'
                         % (x + 4, x + 20))
        return svg(96, 24, body)
    return {"Common/b_screen.png": strip(True), "Common/b_screeny.png": strip(False)}


def system_sign():
    return svg(16, 16, '<circle cx="8" cy="8" r="7" fill="#E53935" stroke="#FFFFFF"/>' +
               label(8, 12.5, 11, "#FFFFFF", "!"))


def pictures():
    pics = {
        "niuniu/bg.png": table(),
        "niuniu/logo.png": logo(),
        "niuniu/card.png": cards(),
        "niuniu/card_back.png": single_back(),
        "niuniu/hand.png": hand_pile(),
        "niuniu/deck.png": deck(),
        "niuniu/img_noniu.png": no_niu(),
        "niuniu/img_niu.png": niu_strip(),
        "niuniu/img_num.png": float_digits(),
        "niuniu/num_all.png": digit_strip(11, 18, 16, "#FFFFFF"),
        "niuniu/num_self.png": digit_strip(11, 18, 16, "#FFEB3B"),
        "niuniu/num_clock.png": digit_strip(16, 26, 24, "#FFD54F"),
        "niuniu/num_lottery.png": digit_strip(11, 18, 16, "#FFF59D"),
        "niuniu/people.png": people(),
        "niuniu/time.png": clock_states(),
        "niuniu/his.png": history(),
        "niuniu/banker_change.png": banker_change(),
        "niuniu/card_change.png": card_change(),
        "niuniu/over_show.png": over_show(),
        "niuniu/font.png": font_pic(),
        "niuniu/dice0.png": dice(3),
        "niuniu/dice1.png": dice(5),
        "niuniu/head.png": head(),
        "niuniu/userinfo_bg.png": user_info_bg(),
        "niuniu/lottery_bg.png": lottery_bg(),
        "Common/system.png": system_sign(),
    }
    for i in range(4):
        pics["niuniu/img_niu%d.png" % i] = niu_high(i)
    for i in range(7):
        pics["niuniu/b_chip%d.png" % i] = chip_button(i)
        pics["niuniu/chip%d.png" % i] = chip_small(i)
    pics.update(banker_buttons())
    pics.update(screen_buttons())
    return {"rilex/skin/" + k: v for k, v in pics.items()}


# ---- the scene file ----------------------------------------------------------------------

def hidden(props, visible):
    return props if visible else props + [("Visible", "False")]


def image(name, box, res, visible=True, hit=False):
    props = ([] if hit else [("HitTest", "False")]) + [("v4ResName", q(res))]
    return Obj(name, "TvgImage4", box, hidden(props, visible))


def frames(name, box, res, count, index=0, visible=True):
    props = [("HitTest", "False"), ("v4ResName", q(res)), ("v4PicCount", count), ("v4Index", index)]
    return Obj(name, "TvgMultipleImage4", box, hidden(props, visible))


def grid(name, box, res, cols, rows, index=0, visible=True):
    props = [("HitTest", "False"), ("v4ResName", q(res)), ("v4xCount", cols), ("v4yCount", rows),
             ("v4Index", index)]
    return Obj(name, "TvgMultipleImageVH4", box, hidden(props, visible))


def text(name, box, caption, color=INK, size=12, bold=False, align="vgTextAlignNear"):
    props = [("HitTest", "False"), ("Text", q(caption)), ("Fill.Color", q(color)), ("Font.Size", size)]
    if bold:
        props.append(("Font.Style", "vgFontBold"))
    props += [("HorzTextAlign", align), ("WordWrap", "False")]
    return Obj(name, "TvgText", box, props)


def button(name, box, caption, visible=True):
    return Obj(name, "TvgButton", box, hidden([("Text", q(caption))], visible))


def png_button(name, box, res, count=4):
    return Obj(name, "TvgPngButton", box, [("v4ResName", q(res)), ("v4PicCount", count)])


def num(name, box, res, visible=True, align="taCenter"):
    props = [("HitTest", "False"), ("v4ResName", q(res)), ("Alignment", align), ("IsPaintZero", "True")]
    return Obj(name, "TvgNum", box, hidden(props, visible))


def hand(h):
    x, y = HANDS[h]
    kids = [grid("p%d%d" % (h, c), (c * 15, CARD_TOP, CARD_W, CARD_H), RES + "card.png", CARD_COLS, CARD_ROWS,
                 CARD_BACK) for c in range(5)]
    kids.append(image("Img_h%d" % h, (0, 0, 70, 40), RES + "hand.png"))
    kids.append(frames("n%d" % h, (5, CARD_TOP + CARD_H - 18, NIU_W, NIU_H), RES + "img_niu.png", 8,
                       visible=False))
    return Obj("ly_p%d" % h, "TvgLayout", (x, y - CARD_TOP, LAYOUT_W, LAYOUT_H),
               [("HitTest", "False"), ("Visible", "False")], kids)


def positions():
    objs = []
    for i, (x, _) in enumerate(HANDS[:4]):
        left = x - 7
        objs.append(image("Img_bg%d" % i, (left, AREA_TOP, AREA_W, AREA_H), RES + "win.png", visible=False))
        objs.append(Obj("r%d" % i, "TvgRectangle", (left, AREA_TOP, AREA_W, AREA_H),
                        [("Fill.Style", "vgBrushNone"), ("Stroke.Style", "vgBrushNone"), ("Tag", i),
                         ("Visible", "False")]))
    for i, (x, _) in enumerate(HANDS[:4]):
        objs.append(hand(i))
    for i, (x, _) in enumerate(HANDS[:4]):
        left = x - 7
        objs.append(num("Num1%d" % i, (left + 34, AREA_TOP + 8, AREA_W - 42, 18), RES + "num_all.png", visible=False))
        objs.append(num("Num0%d" % i, (left + 8, AREA_TOP + AREA_H - 26, AREA_W - 16, 18), RES + "num_self.png",
                        visible=False))
    return objs


def banker_panel():
    x0, y0 = 156, 40
    objs = [
        text("Text2", (x0 + 8, y0 + 4, 60, 18), "庄家", color="#FFFFD54F", size=13, bold=True),
        text("L_BankerName", (x0 + 48, y0 + 4, 130, 18), "0", size=12),
        text("Text3", (x0 + 8, y0 + 24, 40, 18), "金币:", size=12),
        text("L_BankerMoney", (x0 + 48, y0 + 24, 130, 18), "0", color=GOLD),
        text("Text4", (x0 + 8, y0 + 44, 40, 18), "成绩:", size=12),
        text("L_BankerScore", (x0 + 48, y0 + 44, 80, 18), "0", color=GOLD),
        text("Text5", (x0 + 120, y0 + 44, 30, 18), "局:", size=12),
        text("L_Index", (x0 + 146, y0 + 44, 36, 18), "", color=GOLD),
        png_button("B_UpDown", (x0 + 6, y0 + 66, 90, 30), RES + "b_maker.png"),
        text("Text6", (x0 + 104, y0 + 72, 40, 18), "排队:", size=12),
        text("L_List", (x0 + 142, y0 + 72, 40, 18), "", color=GOLD),
    ]
    for r in range(4):
        y = y0 + 102 + r * 20
        objs.append(text("L_BankerName%d" % r, (x0 + 8, y, 100, 18), "", size=11))
        objs.append(text("L_BankerMoney%d" % r, (x0 + 108, y, 74, 18), "", color=GOLD, size=11))
    objs += [button("B_Up", (x0 + 104, y0 + 182 - 2, 38, 16), "▲"),
             button("B_Down", (x0 + 144, y0 + 182 - 2, 38, 16), "▼")]
    return objs


def clock_and_history():
    objs = [
        frames("Img_Time", (624, 44, 80, 26), RES + "time.png", 3),
        Obj("Num_Clock", "TvgNumClock", (706, 44, 48, 26),
            [("HitTest", "False"), ("v4ResName", q(RES + "num_clock.png")), ("Alignment", "taCenter"),
             ("Value", 0), ("Active", "True")]),
        text("Text7", (624, 76, 130, 16), "路单", color="#FFFFD54F", size=12, bold=True),
    ]
    for p in range(4):
        objs.append(text("Text%d" % (8 + p), (618, 96 + p * 16, 14, 14), "天地玄黄"[p], size=10))
        for r in range(10):
            objs.append(frames("c%d%d" % (p, r), (632 + r * HIS, 97 + p * 16, HIS, HIS), RES + "his.png", 4, 0))
    objs += [button("B_Left", (638, 164, 40, 18), "◀"), button("B_Right", (718, 164, 40, 18), "▶")]
    return objs


def lottery_panel():
    x0, y0 = 8, 40
    return [
        image("Img_Caipiaobg", (x0, y0, 140, 196), RES + "lottery_bg.png"),
        text("Text1", (x0 + 8, y0 + 4, 124, 18), "三星彩", color="#FFFFD54F", size=13, bold=True),
        text("Text12", (x0 + 8, y0 + 30, 60, 16), "奖池:", size=12),
        num("N_TotalMoney", (x0 + 46, y0 + 29, 88, 18), RES + "num_lottery.png", align="taLeftJustify"),
        text("Text13", (x0 + 8, y0 + 54, 60, 16), "上期:", size=12),
        num("Num0", (x0 + 50, y0 + 53, 16, 18), RES + "num_lottery.png"),
        num("Num1", (x0 + 70, y0 + 53, 16, 18), RES + "num_lottery.png"),
        num("Num2", (x0 + 90, y0 + 53, 16, 18), RES + "num_lottery.png"),
        text("L_Time", (x0 + 8, y0 + 78, 60, 16), "开奖:", size=12),
        num("N_Time", (x0 + 46, y0 + 77, 50, 18), RES + "num_lottery.png", align="taLeftJustify"),
        image("Img_Font", (x0 + 46, y0 + 76, 90, 22), RES + "font.png", visible=False),
        text("L_CTime", (x0 + 8, y0 + 100, 124, 16), "", color=GOLD, size=12),
        button("B_Bet", (x0 + 8, y0 + 124, 124, 20), "购买彩票"),
        button("B_MyBet", (x0 + 8, y0 + 148, 124, 20), "我的投注"),
        button("B_CHis", (x0 + 8, y0 + 172, 124, 20), "中奖记录"),
    ]


def own_panel():
    x0, y0 = 8, 240
    rows = [("Text14", "昵称:", "L_Name", ""), ("Text15", "金币:", "L_Money", "0"), ("Text16", "成绩:", "L_Score", "0"),
            ("Text17", "下注:", "L_Bet", "0")]
    objs = [text("Text18", (x0 + 8, y0 + 4, 124, 18), "我的信息", color="#FFFFD54F", size=13, bold=True)]
    for k, (cap_name, cap, name, value) in enumerate(rows):
        y = y0 + 28 + k * 24
        objs.append(text(cap_name, (x0 + 8, y, 40, 18), cap))
        objs.append(text(name, (x0 + 46, y, 90, 18), value, color=GOLD))
    objs += [button("B_Save", (x0 + 8, y0 + 130, 124, 24), "存款"),
             button("B_GetOut", (x0 + 8, y0 + 160, 124, 24), "取款"),
             button("B_Automat", (x0 + 8, y0 + 190, 60, 24), "自动"),
             button("B_Hand", (x0 + 72, y0 + 190, 60, 24), "手动")]
    return objs


def chips():
    objs = []
    for i in range(7):
        objs.append(Obj("B_Gold%d" % i, "TvgPngButton", (170 + i * 68, 490, CHIP, CHIP),
                        [("v4ResName", q(RES + "b_chip%d.png" % i)), ("v4PicCount", 4), ("Tag", i),
                         ("Enabled", "False")]))
    return objs


def user_side():
    x0 = 764
    return [
        image("Img_UserInfoBg", (x0 + 2, 42, 188, 130), RES + "userinfo_bg.png"),
        text("Text0", (x0 + 10, 45, 120, 18), "个人信息", color="#FFFFD54F", size=13, bold=True),
        image("Img_Head", (x0 + 10, 72, 56, 56), RES + "head.png"),
        text("L_UserName", (x0 + 74, 72, 110, 18), "", color=WHITE, size=13, bold=True),
        text("Lab", (x0 + 74, 94, 40, 18), "金币:"),
        text("L_UserMoney", (x0 + 110, 94, 76, 18), "0", color=GOLD),
        text("Lab2", (x0 + 74, 114, 40, 18), "性别:"),
        text("L_Sex", (x0 + 110, 114, 40, 18), ""),
        button("B_UserInfo", (x0 + 10, 140, 84, 24), "个人中心"),
        button("B_Recharge", (x0 + 100, 140, 84, 24), "充值"),
        Obj("L_UserList", "TvgVirtualListbox", (x0 + 2, 176, 188, 150),
            [("Fill.Color", q("#FF135F7E")), ("Stroke.Style", "vgBrushNone")]),
        Obj("W_Chat", "TvgWeb", (x0 + 2, 330, 188, 182),
            [("Fill.Color", q(WHITE)), ("Stroke.Color", q("#FFC9A227"))]),
        button("B_Emotion", (x0 + 2, 516, 40, 22), "表情"),
        button("B_Color", (x0 + 44, 516, 40, 22), "字体"),
        png_button("B_Screen", (x0 + 88, 515, 24, 24), COMMON + "b_screeny.png"),
        button("B_Laba", (x0 + 116, 516, 40, 22), "喇叭", visible=False),
        Obj("L_Chat", "TvgRichEdit", (x0 + 2, 542, 140, 50),
            [("Fill.Color", q(WHITE)), ("Stroke.Color", q("#FFC9A227"))]),
        button("B_Send", (x0 + 146, 542, 44, 50), "发送"),
    ]


def top_bar():
    return [
        image("Img_Logo", (12, 4, 130, 30), RES + "logo.png"),
        text("L_Logo", (150, 10, 300, 20), "百人牛牛 · 欢乐对决", color="#FFFFE0B2", size=13),
        button("B_Sound", (800, 6, 48, 24), "声音"),
        button("B_Min", (852, 6, 32, 24), "—"),
        button("B_Max", (888, 6, 32, 24), "□"),
        button("B_Close", (924, 6, 32, 24), "×"),
    ]


def scene():
    objs = top_bar() + [
        Obj("R_Deskbg", "TvgRectangle", (150, 38, 608, 434),
            [("HitTest", "False"), ("Fill.Style", "vgBrushNone"), ("Stroke.Style", "vgBrushNone")]),
        image("Img_Desk", (DECK[0], DECK[1], CARD_W + 10, CARD_H + 10), RES + "deck.png"),
        grid("Img_People", (492, 44, PEOPLE_W, PEOPLE_H), RES + "people.png", PEOPLE_COLS, PEOPLE_ROWS, 7),
        image("Img_Dice0", (530, 170, 40, 40), RES + "dice0.png", visible=False),
        image("Img_Dice1", (574, 170, 40, 40), RES + "dice1.png", visible=False),
    ]
    objs += lottery_panel() + own_panel() + banker_panel() + clock_and_history()
    objs.append(hand(4))
    objs += positions() + chips() + user_side()
    objs += [
        image("Img_Card", (DECK[0], DECK[1], CARD_W, CARD_H), RES + "card_back.png", visible=False),
        image("Img_CardChange", (330, 300, 300, 60), RES + "card_change.png", visible=False),
        frames("Img_BankerChange", (330, 180, 300, 80), RES + "banker_change.png", 3, visible=False),
        Obj("Img_OverShow", "TvgImage4", (280, 200, 400, 180),
            [("HitTest", "False"), ("v4ResName", q(RES + "over_show.png")), ("Visible", "False")],
            [text("L_OverUScore", (140, 62, 110, 22), "0", color=GOLD, size=16, bold=True),
             text("L_OverUMoney", (260, 62, 130, 22), "0", color=WHITE, size=16),
             text("L_OverBScore", (140, 112, 110, 22), "0", color=GOLD, size=16, bold=True),
             text("L_OverBMoney", (260, 112, 130, 22), "0", color=WHITE, size=16)]),
    ]
    bg = Obj("bg", "TvgImage4", (0, 0, W, H), [("v4ResName", q(RES + "bg.png")), ("WrapMode", "vgImageStretch")],
             objs)
    root = Obj("Game", "TvgBackground", (0, 0, W, H), [], [bg])
    out = []
    root.write(out, 0)
    return "\ufeff" + "\n".join(out) + "\n"


def win_highlight():
    return svg(AREA_W, AREA_H, '<rect x="3" y="3" width="%d" height="%d" rx="10" fill="#FFD54F" opacity="0.25" '
               'stroke="#FFEB3B" stroke-width="5"/>' % (AREA_W - 6, AREA_H - 6))


# ---- cursors -----------------------------------------------------------------------------

def chip_cursor(i):
    """A chip of value i under the pointer's tip (the hot spot at 2, 2)."""
    colour = tuple(int(CHIP_COLOURS[i][k:k + 2], 16) for k in (1, 3, 5))

    def pixel(x, y):
        if x < 12 and y < 12 and x + y < 13 and (x <= 1 or y <= 1 or x == y):
            return (255, 255, 255, 255)
        dx, dy = x - 19.5, y - 19.5
        d = math.hypot(dx, dy)
        if d <= 11.5:
            if d >= 10 or 5.5 <= d <= 7:
                return (255, 255, 255, 255)
            return colour + (255,)
        return (0, 0, 0, 0)
    return pixel


# ---- sounds ------------------------------------------------------------------------------

def sounds():
    """Every tune: (file under rilex/Sound, notes)."""
    out = {
        "startbetting.wav": [(523, 120), (659, 120), (784, 240)],
        "betbg1.wav": [(196, 300), (247, 300), (294, 300), (247, 300)],
        "betbg2.wav": [(330, 200), (392, 200), (440, 200), (392, 200)],
        "bg.wav": [(131, 500), (165, 500), (147, 500), (175, 500)],
        "betoption.wav": [(1200, 80)],
        "Betting.wav": [(880, 50), (1320, 60)],
        "fapai.wav": [(2000, 30), (1500, 25)],
        "openshow.wav": [(392, 150), (523, 150), (659, 150), (1047, 400)],
    }
    # The niu calls: a voice of its own (lower for the male one), the
    # number of beeps and the pitch step saying the value.
    for voice, base, length in (("bnn", 220, 160), ("gnn", 440, 220)):
        for v in range(13):
            notes = [(int(base * 2 ** (v / 12.0)), length)] + [(int(base * 1.5 * 2 ** (v / 12.0)), 70)] * (1 + v % 4)
            out["music/%s%d.wav" % (voice, v)] = notes
    return {"rilex/Sound/" + k: v for k, v in out.items()}


VIEW_CSS = """/* The table's chat view: notices, joins and chat lines appended to the
   body, each with the font its line gives it. */
body {
  margin: 3px 5px;
  font-family: "宋体", "SimSun", "Noto Sans CJK SC", sans-serif;
  font-size: 12px;
  line-height: 1.5;
  color: #202020;
  background-color: #ffffff;
  word-wrap: break-word;
  overflow-wrap: anywhere;
}
p, div {
  margin: 0;
  padding: 0;
}
img {
  vertical-align: middle;
  max-height: 24px;
}
u {
  text-decoration: underline;
}
a, a:visited {
  color: #0055cc;
  text-decoration: none;
}
"""


def outputs():
    pics = pictures()
    pics["rilex/skin/niuniu/win.png"] = win_highlight()
    files = list(pics) + ["rilex/skin/ui/Game.UI", "rilex/skin/view.css"]
    files += ["rilex/skin/cur/Cursor%d.cur" % i for i in range(7)]
    files += list(sounds())
    return pics, files


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: hornskin.py OUTDIR | --list\n")
        return 2
    pics, files = outputs()
    if argv[1] == "--list":
        sys.stdout.write("\n".join(files) + "\n")
        return 0
    out = argv[1]
    for d in ("rilex/skin/ui", "rilex/skin/cur", "rilex/Sound/music"):
        os.makedirs(os.path.join(out, d), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for rel, body in pics.items():
            render(body, os.path.join(out, rel), tmp)
    with open(os.path.join(out, "rilex/skin/ui/Game.UI"), "w", encoding="utf-8") as f:
        f.write(scene())
    with open(os.path.join(out, "rilex/skin/view.css"), "w", encoding="utf-8") as f:
        f.write(VIEW_CSS)
    for i in range(7):
        cur_file(os.path.join(out, "rilex/skin/cur/Cursor%d.cur" % i), 32, (2, 2), chip_cursor(i))
    for rel, notes in sounds().items():
        tone(os.path.join(out, rel), notes)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
