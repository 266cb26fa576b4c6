#!/usr/bin/env python3
"""Writes the treasure dig window's scene file, pictures, cursor and sounds:

  skin/ui/wb.ui          the window: the tomb floor filling the screen, the
                         shovel that follows the pointer, the digging and
                         failure animations, the treasure plate
  skin/*.png             the pictures (drawn here as SVG): the floor, the
                         shovel, the digging (10 x 5 frames) and failure
                         (11 x 10 frames) grids, the plate, the digits
  skin/Common/w1-4.png   the treasures of the four prize levels
  skin/cur/none_cur.cur  an empty cursor (the shovel replaces the pointer)
  Sound/a.wav            the digging knocks
  Sound/Win.wav          a rising tune
  Sound/Fail.wav         a falling tune

usage: wbskin.py OUTDIR | --list   (OUTDIR is the program folder's wb
folder; --list prints the files written)."""
import math
import os
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "icon"))
sys.path.insert(0, os.path.join(HERE, "..", "skin", "ui", "profile"))
sys.path.insert(0, os.path.join(HERE, "..", "GoldEgg"))
from svgpics import render  # noqa: E402
from profileskin import Obj, q, text  # noqa: E402
from eggskin import cur_file, digits as egg_digits, tone, star  # noqa: E402

W, H = 1280, 800          # the design size; the window takes the screen's
RES = "wb\\skin\\"
ANI = (200, 200, 10, 5)   # digging: cell size, columns, rows (frames 0-49)
FAIL = (240, 180, 11, 10)  # failure: frames 0-108
PLATE = (420, 300)
GIFT = 120
DIGIT_W, DIGIT_H = 18, 26
TREASURES = [("#FFC107", "#8D5A00", "金"), ("#B0BEC5", "#37474F", "银"), ("#4FC3F7", "#01579B", "玉"),
             ("#A1887F", "#3E2723", "铜")]


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>'
            % (w, h, w, h, body))


def floor():
    stones = ""
    for r in range(10):
        for c in range(14):
            x = c * 96 + (48 if r % 2 else 0) - 24
            shade = 60 + ((r * 7 + c * 13) % 5) * 8
            stones += ('<rect x="%d" y="%d" width="92" height="76" rx="6" fill="rgb(%d,%d,%d)"/>'
                       % (x, r * 80 + 2, shade + 30, shade + 18, shade))
    return svg(W, H, '<rect width="%d" height="%d" fill="#2E1F14"/>' % (W, H) + stones +
               '<rect width="%d" height="%d" fill="#000" opacity="0.25"/>' % (W, H) +
               '<text x="640" y="70" font-size="44" font-family="sans-serif" font-weight="bold" '
               'text-anchor="middle" fill="#FFE082" opacity="0.85">古墓寻宝</text>'
               '<text x="640" y="110" font-size="22" font-family="sans-serif" text-anchor="middle" '
               'fill="#FFE0B2" opacity="0.8">点击地面挖掘宝藏</text>')


def shovel(ox, oy, tilt=0.0):
    """The shovel seen from the digger: the blade's tip at (ox, oy), the
    handle and grip below it."""
    return ('<g transform="rotate(%.1f %d %d)">'
            '<path d="M%d %d l-26 46 q26 10 52 0 z" fill="#B0BEC5" stroke="#455A64" stroke-width="3"/>'
            '<rect x="%d" y="%d" width="10" height="110" rx="4" fill="#8D6E63" stroke="#4E342E" stroke-width="2"/>'
            '<rect x="%d" y="%d" width="36" height="12" rx="5" fill="#6D4C41"/></g>'
            % (tilt, ox, oy, ox, oy, ox - 5, oy + 50, ox - 18, oy + 160))


def cursor_pic():
    # The tip of the blade at (100, 0) of the picture: the point that digs.
    return svg(200, 190, shovel(100, 2))


def ani_grid():
    w, h, cols, rows = ANI
    body = ""
    for i in range(cols * rows):
        x, y = (i % cols) * w, (i // cols) * h
        depth = i / (cols * rows - 1)
        body += '<g transform="translate(%d,%d)">' % (x, y)
        body += '<ellipse cx="100" cy="40" rx="%d" ry="%d" fill="#1B120B"/>' % (30 + 50 * depth, 12 + 18 * depth)
        for k in range(6):
            a = i * 0.9 + k
            body += ('<circle cx="%.1f" cy="%.1f" r="5" fill="#6D4C41"/>'
                     % (100 + (50 + 10 * k) * math.cos(a), 40 - abs(30 * math.sin(a)) - 10))
        body += shovel(100, 20 + 24 * abs(math.sin(i * 0.6)), tilt=12 * math.sin(i * 0.6))
        body += '</g>'
    return svg(w * cols, h * rows, body)


def fail_grid():
    w, h, cols, rows = FAIL
    body = ""
    for i in range(cols * rows):
        x, y = (i % cols) * w, (i // cols) * h
        t = i / (cols * rows - 1)
        body += '<g transform="translate(%d,%d)">' % (x, y)
        body += ('<rect x="4" y="4" width="%d" height="%d" rx="16" fill="#37474F" opacity="%.2f" '
                 'stroke="#90A4AE" stroke-width="3"/>' % (w - 8, h - 8, 0.5 + 0.4 * t))
        body += ('<ellipse cx="120" cy="120" rx="80" ry="22" fill="#1B120B"/>'
                 '<path d="M%d 40 q20 %d 40 0" stroke="#B0BEC5" stroke-width="4" fill="none"/>'
                 % (100, 10 + 20 * math.sin(t * 12)))
        body += ('<text x="120" y="%d" font-size="26" font-family="sans-serif" font-weight="bold" '
                 'text-anchor="middle" fill="#ECEFF1" opacity="%.2f">什么也没挖到</text>'
                 % (96, min(1.0, 0.2 + 2 * t)))
        body += '</g>'
    return svg(w * cols, h * rows, body)


def win_plate():
    w, h = PLATE
    rays = "".join(star(40 + 85 * k, 30 + 10 * (k % 2), 8, "#FFF59D") for k in range(5))
    return svg(w, h, '<rect x="3" y="3" width="%d" height="%d" rx="22" fill="#5D2E0C" stroke="#FFC107" '
               'stroke-width="5"/><rect x="16" y="60" width="%d" height="150" rx="14" fill="#3E1F08"/>'
               % (w - 6, h - 6, w - 32) + rays)


def treasure(fill, ink, mark):
    return svg(GIFT, GIFT, '<circle cx="60" cy="60" r="54" fill="%s" stroke="%s" stroke-width="5"/>'
               '<circle cx="60" cy="60" r="38" fill="none" stroke="%s" stroke-width="2" opacity="0.6"/>'
               '<text x="60" y="76" font-size="44" font-family="sans-serif" font-weight="bold" '
               'text-anchor="middle" fill="%s">%s</text>' % (fill, ink, ink, ink, mark))


def torch():
    body = ""
    for i in range(4):
        x = i * 60 + 30
        body += ('<rect x="%d" y="60" width="8" height="50" fill="#5D4037"/>'
                 '<path d="M%d 62 q-14 -%d 4 -%d q14 %d -4 %d z" fill="#FF9800"/>'
                 '<path d="M%d 60 q-6 -%d 2 -%d q6 %d -2 %d z" fill="#FFEB3B"/>'
                 % (x - 4, x, 20 + 4 * i, 48 + 4 * i, 20, 48 + 4 * i, x, 10 + 2 * i, 26 + 2 * i, 10, 26 + 2 * i))
    return svg(240, 110, body)


def pictures():
    pics = {
        "skin/bg.png": floor(),
        "skin/cur.png": cursor_pic(),
        "skin/ani.png": ani_grid(),
        "skin/fail.png": fail_grid(),
        "skin/win_bg.png": win_plate(),
        "skin/num.png": egg_digits(DIGIT_W, DIGIT_H, 22, "#FFD54F"),
        "skin/torch.png": torch(),
    }
    for level, (fill, ink, mark) in enumerate(TREASURES, 1):
        pics["skin/Common/w%d.png" % level] = treasure(fill, ink, mark)
    return pics


def button(name, box, caption):
    return Obj(name, "TvgButton", box, [("Text", q(caption)), ("Visible", "False")])


def scene():
    pw, ph = PLATE
    win_bg = Obj("win_bg", "TvgImage4", (0, 0, pw, ph), [("v4ResName", q(RES + "win_bg.png")), ("Visible", "False")], [
        text("Text_OpenLever", (20, 18, 380, 32), "", color="#FFFFE082", size=24, align="vgTextAlignCenter"),
        Obj("Win_Gift", "TvgImage4", (30, 75, GIFT, GIFT), [("HitTest", "False"), ("Visible", "False")]),
        text("Text_OpenName", (170, 80, 230, 30), "", color="#FFFFFFFF", size=20),
        Obj("Num0", "TvgNum", (170, 124, 200, DIGIT_H), [("HitTest", "False"), ("v4ResName", q(RES + "num.png")),
                                                         ("Alignment", "taLeftJustify")]),
        text("Text_OpenMoney", (170, 160, 230, 30), "", color="#FFFFD54F", size=20),
        button("B_Again", (60, 232, 130, 40), "再挖一次"),
        button("B_Exit", (230, 232, 130, 40), "退出"),
    ])
    fw, fh = FAIL[0], FAIL[1]
    fail = Obj("Fail", "TvgMultipleImageVH4", (0, 0, fw, fh + 50), [
        ("v4ResName", q(RES + "fail.png")), ("v4xCount", FAIL[2]), ("v4yCount", FAIL[3]),
        ("WrapMode", "vgImageOriginal"), ("Visible", "False")], [
        button("B_Again1", (10, fh + 6, 105, 36), "再挖一次"),
        button("B_Exit1", (125, fh + 6, 105, 36), "退出"),
    ])
    ani = Obj("ani", "TvgMultipleImageVH4", (0, 0, ANI[0], ANI[1]), [
        ("HitTest", "False"), ("v4ResName", q(RES + "ani.png")), ("v4xCount", ANI[2]), ("v4yCount", ANI[3]),
        ("Visible", "False")])
    cur = Obj("cur", "TvgImage4", (0, 0, 200, 190), [("v4ResName", q(RES + "cur.png"))])
    torches = [Obj("BitmapAnimation0", "TvgPngAni", (20, 20, 60, 110), [
        ("HitTest", "False"), ("v4ResName", q(RES + "torch.png")), ("v4PicCount", 4), ("Interval", 160),
        ("Active", "True")])]
    bg = Obj("bg", "TvgImage4", (0, 0, W, H), [("v4ResName", q(RES + "bg.png")), ("WrapMode", "vgImageStretch")],
             torches + [win_bg, fail, ani, cur])
    root = Obj("wb", "TvgBackground", (0, 0, W, H), [], [bg])
    out = []
    root.write(out, 0)
    return "\ufeff" + "\n".join(out) + "\n"


def outputs():
    return list(pictures()) + ["skin/ui/wb.ui", "skin/cur/none_cur.cur", "Sound/a.wav", "Sound/Win.wav",
                               "Sound/Fail.wav"]


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: wbskin.py OUTDIR | --list\n")
        return 2
    if argv[1] == "--list":
        sys.stdout.write("\n".join("wb/" + f for f in outputs()) + "\n")
        return 0
    out = argv[1]
    for d in ("skin/ui", "skin/cur", "skin/Common", "Sound"):
        os.makedirs(os.path.join(out, d), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for rel, body in pictures().items():
            render(body, os.path.join(out, rel), tmp)
    with open(os.path.join(out, "skin/ui/wb.ui"), "w", encoding="utf-8") as f:
        f.write(scene())
    cur_file(os.path.join(out, "skin/cur/none_cur.cur"), 32, (0, 0), lambda x, y: (0, 0, 0, 0))
    tone(os.path.join(out, "Sound/a.wav"), [(140, 80), (1, 170)] * 12)
    tone(os.path.join(out, "Sound/Win.wav"), [(587, 140), (740, 140), (880, 140), (1175, 360)])
    tone(os.path.join(out, "Sound/Fail.wav"), [(294, 260), (247, 260), (196, 420)])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
