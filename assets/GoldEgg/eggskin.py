#!/usr/bin/env python3
"""Writes the golden egg window's scene file, pictures, cursors and sounds:

  skin/ui/NewEgg.UI       the window: three eggs on a stage, the balance,
                          the prize, the buttons
  skin/New/*.png          the pictures (drawn here as SVG): the stage, the
                          eggs, smashed eggs and prizes as animation strips,
                          the gold coin strip, the prize and try-again plates,
                          the digits of the numbers
  skin/New/001.cur        the hammer raised (cursor 1)
  skin/New/002.cur        the hammer ready (cursor 2)
  sound/click.wav         a short knock
  sound/win.wav           a rising four-note tune
  sound/lose.wav          a falling two-note tune

usage: eggskin.py OUTDIR | --list   (OUTDIR is the program folder's GoldEgg
folder; --list prints the files written)."""
import math
import os
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "icon"))
sys.path.insert(0, os.path.join(HERE, "..", "skin", "ui", "profile"))
from svgpics import render  # noqa: E402
from tones import tone  # noqa: E402
from profileskin import Obj, q, text  # noqa: E402

W, H = 963, 600
EGG_W, EGG_H = 160, 200
FRAMES = 4
AWARD_FRAMES = 6
COIN = 64
COIN_FRAMES = 8
DIGIT_W, DIGIT_H = 16, 24
RES = "GoldEgg\\skin\\New\\"
GOLD = "#FFFFD54F"


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>'
            % (w, h, w, h, body))


def stage():
    rays = "".join('<path d="M481 250 L%d %d L%d %d Z" fill="#FFFFFF" opacity="0.07"/>'
                   % (481 + 900 * math.cos(a), 250 + 900 * math.sin(a),
                      481 + 900 * math.cos(a + 0.12), 250 + 900 * math.sin(a + 0.12))
                   for a in [i * math.pi / 9 for i in range(18)])
    return svg(W, H, '<defs><radialGradient id="g" cx="50%" cy="40%" r="70%">'
               '<stop offset="0" stop-color="#B3261E"/><stop offset="1" stop-color="#4A0B0B"/></radialGradient>'
               '<linearGradient id="t" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#8D5524"/>'
               '<stop offset="1" stop-color="#4E2A10"/></linearGradient></defs>'
               '<rect width="963" height="600" rx="14" fill="url(#g)"/>' + rays +
               '<rect x="0" y="0" width="963" height="44" rx="14" fill="#2B0505" opacity="0.6"/>'
               '<ellipse cx="481" cy="470" rx="420" ry="60" fill="url(#t)"/>'
               '<ellipse cx="481" cy="462" rx="400" ry="46" fill="#A86A33"/>'
               '<rect x="12" y="536" width="939" height="52" rx="10" fill="#2B0505" opacity="0.55"/>')


def egg(cx, cy, tilt, shine="#FFF59D"):
    return ('<g transform="rotate(%d %d %d)">'
            '<ellipse cx="%d" cy="%d" rx="58" ry="76" fill="url(#e)" stroke="#B8860B" stroke-width="3"/>'
            '<ellipse cx="%d" cy="%d" rx="16" ry="26" fill="%s" opacity="0.7"/>'
            '<path d="M%d %d q20 -14 40 0 q20 14 40 0" stroke="#C62828" stroke-width="6" fill="none"/></g>'
            % (tilt, cx, cy + 70, cx, cy, cx - 22, cy - 30, shine, cx - 40, cy + 10))


EGG_DEFS = ('<defs><radialGradient id="e" cx="40%" cy="35%" r="70%"><stop offset="0" stop-color="#FFF8C4"/>'
            '<stop offset="0.5" stop-color="#FFC107"/><stop offset="1" stop-color="#E08E00"/></radialGradient></defs>')


def eggs():
    body = EGG_DEFS
    for i, tilt in enumerate((0, -4, 0, 4)):
        x = i * EGG_W + EGG_W // 2
        body += '<ellipse cx="%d" cy="188" rx="50" ry="9" fill="#000" opacity="0.3"/>' % x
        body += egg(x, 108, tilt)
    return svg(EGG_W * FRAMES, EGG_H, body)


def broken():
    body = EGG_DEFS
    for i in range(FRAMES):
        x = i * EGG_W + EGG_W // 2
        gap = 6 + 10 * i
        body += '<ellipse cx="%d" cy="188" rx="52" ry="9" fill="#000" opacity="0.3"/>' % x
        body += ('<path d="M%d 184 a58 50 0 0 1 -4 -70 l14 -10 l10 12 l12 -14 l10 12 l12 -12 l12 12 l10 -10 '
                 'a58 50 0 0 1 -2 80 z" fill="url(#e)" stroke="#B8860B" stroke-width="3"/>' % (x - 54))
        body += ('<path d="M%d %d a58 60 0 0 1 100 0 l-12 12 l-12 -10 l-14 12 l-12 -12 l-12 10 l-14 -12 l-12 10 z" '
                 'fill="url(#e)" stroke="#B8860B" stroke-width="3" transform="rotate(%d %d %d)"/>'
                 % (x - 50, 100 - gap, -8 * i, x, 100 - gap))
        for k in range(i + 1):
            body += '<circle cx="%d" cy="%d" r="5" fill="#FFF59D"/>' % (x - 40 + 26 * k, 60 - 8 * k)
    return svg(EGG_W * FRAMES, EGG_H, body)


def star(cx, cy, r, fill):
    pts = []
    for k in range(10):
        a = -math.pi / 2 + k * math.pi / 5
        rr = r if k % 2 == 0 else r * 0.45
        pts.append("%.1f,%.1f" % (cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return '<polygon points="%s" fill="%s"/>' % (" ".join(pts), fill)


def award():
    body = ""
    for i in range(AWARD_FRAMES):
        x = i * EGG_W + EGG_W // 2
        body += '<circle cx="%d" cy="110" r="%d" fill="#FFEB3B" opacity="0.35"/>' % (x, 40 + 6 * i)
        for k in range(5):
            body += ('<ellipse cx="%d" cy="%d" rx="22" ry="9" fill="#FFC107" stroke="#B8860B" stroke-width="2"/>'
                     % (x - 30 + 15 * k, 170 - 9 * (k % 3)))
        for k in range(4):
            a = i * 0.5 + k * math.pi / 2
            body += star(x + 55 * math.cos(a), 100 + 55 * math.sin(a), 10, "#FFFDE7")
    return svg(EGG_W * AWARD_FRAMES, EGG_H, body)


def coins():
    body = ""
    for i in range(COIN_FRAMES):
        x = i * COIN + COIN // 2
        rx = max(3, abs(math.cos(i * math.pi / COIN_FRAMES)) * 28)
        body += ('<ellipse cx="%d" cy="32" rx="%.1f" ry="28" fill="#FFC107" stroke="#B8860B" stroke-width="3"/>'
                 % (x, rx))
        if rx > 12:
            body += ('<text x="%d" y="42" font-size="26" font-family="sans-serif" font-weight="bold" '
                     'text-anchor="middle" fill="#8D5A00">金</text>' % x)
    return svg(COIN * COIN_FRAMES, COIN, body)


def plate(w, h, caption, fill, ink):
    return svg(w, h, '<rect x="2" y="2" width="%d" height="%d" rx="18" fill="%s" stroke="#FFFFFF" stroke-width="3"/>'
               '<text x="%d" y="%d" font-size="30" font-family="sans-serif" font-weight="bold" '
               'text-anchor="middle" fill="%s">%s</text>' % (w - 4, h - 4, fill, w // 2, h // 2 + 11, ink, caption))


def digits(cell_w=DIGIT_W, cell_h=DIGIT_H, size=20, colour="#FFE082"):
    """A strip of the digits 0-9, one cell each (the skin's number pictures)."""
    body = "".join('<text x="%d" y="%d" font-size="%d" font-family="monospace" font-weight="bold" '
                   'text-anchor="middle" fill="%s">%d</text>' % (i * cell_w + cell_w // 2, size, size, colour, i)
                   for i in range(10))
    return svg(cell_w * 10, cell_h, body)


def sparkle():
    body = ""
    for i in range(FRAMES):
        for k in range(6):
            body += star(i * 240 + 20 + 40 * k, 20 + 12 * ((k + i) % 3), 4 + 3 * ((k + i) % 2), "#FFF9C4")
    return svg(240 * FRAMES, 60, body)


def pictures():
    return {
        "skin/New/bg.png": stage(),
        "skin/New/egg.png": eggs(),
        "skin/New/broken.png": broken(),
        "skin/New/award.png": award(),
        "skin/New/gold.png": coins(),
        "skin/New/havegold.png": plate(360, 90, "恭喜您砸中金蛋！", "#FFB300", "#7A1F00"),
        "skin/New/try.png": plate(360, 90, "很遗憾，再试一次", "#78909C", "#FFFFFF"),
        "skin/New/notwin.png": plate(200, 50, "未中奖", "#607D8B", "#FFFFFF"),
        "skin/New/caption.png": plate(220, 40, "砸金蛋", "#C62828", "#FFE082"),
        "skin/New/num.png": digits(),
        "skin/New/sparkle.png": sparkle(),
    }


def img(name, box, res, visible=True, cls="TvgImage4", extra=()):
    props = [("HitTest", "False"), ("v4ResName", q(RES + res))] + list(extra)
    if not visible:
        props.append(("Visible", "False"))
    return Obj(name, cls, box, props)


def strip(name, box, res, count, tag=None, visible=True, hit=False, active=False, interval=150):
    props = [("v4ResName", q(RES + res)), ("v4PicCount", count), ("Interval", interval)]
    if not hit:
        props.insert(0, ("HitTest", "False"))
    if active:
        props.append(("Active", "True"))
    if tag is not None:
        props.append(("Tag", tag))
    if not visible:
        props.append(("Visible", "False"))
    return Obj(name, "TvgPngAni", box, props)


def num(name, box):
    return Obj(name, "TvgNum", box, [("HitTest", "False"), ("v4ResName", q(RES + "num.png")),
                                    ("Alignment", "taLeftJustify")])


def button(name, box, caption, visible=True):
    props = [("Text", q(caption))]
    if not visible:
        props.append(("Visible", "False"))
    return Obj(name, "TvgButton", box, props)


def scene():
    objs = [
        img("Img_caption", (16, 4, 220, 40), "caption.png"),
        text("L_Caption", (250, 12, 300, 22), "砸开金蛋，赢取金币", color="#FFFFE082", size=14),
        strip("Ani_bg", (361, 60, 240, 60), "sparkle.png", FRAMES, active=True),
        strip("Ani_cg", (120, 80, 240, 60), "sparkle.png", FRAMES, active=True, interval=220),
        button("B_Min", (868, 8, 40, 26), "—"),
        button("B_Close", (912, 8, 40, 26), "×"),
    ]
    for k in range(3):
        x = 175 + k * 250
        objs.append(strip("Ani_No%d" % (k + 1), (x, 250, EGG_W, EGG_H), "broken.png", FRAMES, visible=False,
                          interval=120))
        objs.append(strip("Ani_Egg%d" % (k + 1), (x, 250, EGG_W, EGG_H), "egg.png", FRAMES, tag=k, hit=True))
        objs.append(strip("Ani_Award%d" % (k + 1), (x, 230, EGG_W, EGG_H), "award.png", AWARD_FRAMES,
                          visible=False, interval=120))
    objs += [
        img("Img_havegold", (301, 140, 360, 90), "havegold.png", visible=False),
        strip("Img_gold", (451, 72, COIN, COIN), "gold.png", COIN_FRAMES, interval=90),
        num("N_Gold", (525, 92, 160, 24)),
        img("Img_try", (301, 140, 360, 90), "try.png", visible=False),
        img("Img_notwin", (30, 548, 200, 50), "notwin.png", visible=False),
        Obj("Image40", "TvgRectangle", (250, 546, 260, 40), [("HitTest", "False"), ("Fill.Color", q("#60000000")),
                                                             ("Stroke.Color", q(GOLD)), ("xRadius", 8),
                                                             ("yRadius", 8)]),
        text("Text_Money", (262, 554, 90, 22), "我的金币", color="#FFFFE082", size=14),
        num("N_UserMoney", (352, 554, 150, 24)),
        Obj("B_Sound", "TvgCheckBox", (540, 552, 90, 26), [("Text", q("静音"))]),
        button("B_His", (640, 550, 90, 30), "中奖记录", visible=False),
        button("B_Try", (740, 550, 100, 30), "再砸一次", visible=False),
        button("B_Start", (850, 550, 90, 30), "开始", visible=False),
    ]
    bg = Obj("bg", "TvgImage4", (0, 0, W, H), [("v4ResName", q(RES + "bg.png")), ("WrapMode", "vgImageStretch")],
             objs)
    root = Obj("NewEgg", "TvgBackground", (0, 0, W, H), [], [bg])
    out = []
    root.write(out, 0)
    return "\ufeff" + "\n".join(out) + "\n"


def cur_file(path, size, hot, pixel):
    """A one-picture cursor file: a 32-bit bitmap (rows bottom up) with its
    mask, and the hot spot in the directory entry. pixel(x, y) gives
    (r, g, b, a)."""
    rows = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b, a = pixel(x, y)
            rows += bytes((b, g, r, a))
    mask = bytearray()
    stride = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        bits = bytearray(stride)
        for x in range(size):
            if pixel(x, y)[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0)
    image = header + rows + mask
    directory = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, hot[0], hot[1],
                                                             len(image), 22)
    with open(path, "wb") as f:
        f.write(directory + image)


def hammer(raised):
    """A mallet: a gold head and a brown handle, the head's face at the hot
    spot; raised, it leans back."""
    angle = -0.9 if raised else -0.4

    def pixel(x, y):
        # Rotate the point back about the face (6, 6) into the upright mallet.
        dx, dy = x - 6, y - 6
        u = dx * math.cos(angle) + dy * math.sin(angle)
        v = -dx * math.sin(angle) + dy * math.cos(angle)
        if -4 <= u <= 12 and -5 <= v <= 5:
            edge = u < -3 or u > 11 or abs(v) > 4
            return (120, 70, 0, 255) if edge else (255, 193, 7, 255)
        if 2 <= u <= 6 and 5 < v <= 27:
            return (121, 85, 72, 255)
        return (0, 0, 0, 0)
    return pixel


def outputs():
    return list(pictures()) + ["skin/ui/NewEgg.UI", "skin/New/001.cur", "skin/New/002.cur",
                               "sound/click.wav", "sound/win.wav", "sound/lose.wav"]


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: eggskin.py OUTDIR | --list\n")
        return 2
    if argv[1] == "--list":
        sys.stdout.write("\n".join("GoldEgg/" + f for f in outputs()) + "\n")
        return 0
    out = argv[1]
    for d in ("skin/ui", "skin/New", "sound"):
        os.makedirs(os.path.join(out, d), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for rel, body in pictures().items():
            render(body, os.path.join(out, rel), tmp)
    with open(os.path.join(out, "skin/ui/NewEgg.UI"), "w", encoding="utf-8") as f:
        f.write(scene())
    cur_file(os.path.join(out, "skin/New/001.cur"), 32, (6, 6), hammer(True))
    cur_file(os.path.join(out, "skin/New/002.cur"), 32, (6, 6), hammer(False))
    tone(os.path.join(out, "sound/click.wav"), [(180, 60)])
    tone(os.path.join(out, "sound/win.wav"), [(523, 120), (659, 120), (784, 120), (1047, 300)])
    tone(os.path.join(out, "sound/lose.wav"), [(330, 220), (220, 380)])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
