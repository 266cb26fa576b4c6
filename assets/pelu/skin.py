#!/usr/bin/env python3
"""Draws the lamp-wheel table's pictures: each one is written as SVG,
rendered to PNG with rsvg-convert, and turned by ffmpeg into a 32-bit BMP
that keeps its alpha (back.jpg into a JPEG; the program icon is wrapped by
cmake/icowrap.py).

    skin.py APPDIR WORKDIR NAME...

writes APPDIR/pelu/skin/*.bmp, APPDIR/pelu/skin/back.jpg and
APPDIR/pelu/vaviru.ico; the SVG and PNG steps stay in WORKDIR. The NAMEs
are the skin pictures the build expects; any difference from what this
script draws fails it.

Pictures of several frames are horizontal strips of equal frames: buttons
have four (normal, hover, pressed, disabled; the title buttons three),
digit strips ten or twelve ("0".."9", then the ten-thousands and the
hundred-millions signs).

The track printed on the table follows the lamp server's cell table: cell i
wins brand i mod 4, row (i div 4) mod 2 (1 is the big-odds row). Brands
carry emblems of their own colour and shape; the odds printed on the bet
areas are the ones the lamp server pays.
"""
import math
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ICOWRAP = os.path.join(HERE, "..", "..", "cmake", "icowrap.py")

CJK = "WenQuanYi Zen Hei"
LATIN = "DejaVu Sans"

# Brand colours (light, dark) and emblem shapes, brands 0..3.
BRANDS = [("#ff5a4e", "#7a1610", "ring"), ("#4ea3ff", "#0f3d7a", "diamond"),
          ("#5ee07a", "#145c24", "triangle"), ("#ffc846", "#7a5408", "hexagon")]
BIG_ODDS = [40, 30, 20, 10]
SMALL_ODDS = 5

# Lamp track centres in window coordinates; the table picture is drawn at (2, 26).
TRACK = ([(380, 116), (460, 116), (540, 116), (620, 116), (705, 116)]
         + [(705, 165 + 47 * i) for i in range(8)]
         + [(620, 494), (540, 494), (460, 494), (380, 494), (300, 494), (210, 494), (130, 494), (50, 494)]
         + [(50, 447 - 47 * i) for i in range(8)]
         + [(130, 116), (210, 116), (290, 116)])
BACK_X, BACK_Y = 2, 26


def svg(w, h, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>'
            % (w, h, w, h, body))


def text(x, y, s, size, fill, family=CJK, weight="normal", anchor="middle", extra=""):
    return ('<text x="%g" y="%g" font-family="%s" font-size="%g" font-weight="%s" fill="%s" '
            'text-anchor="%s" %s>%s</text>' % (x, y, family, size, weight, fill, anchor, extra, s))


def emblem(shape, cx, cy, r, fill, stroke="#ffffff", sw=2):
    if shape == "ring":
        return ('<circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="%g"/>'
                '<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (cx, cy, r, fill, r * 0.35, cx, cy, r * 0.38, fill))
    if shape == "diamond":
        pts = [(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)]
    elif shape == "triangle":
        pts = [(cx, cy - r), (cx + r * 0.95, cy + r * 0.7), (cx - r * 0.95, cy + r * 0.7)]
    else:
        pts = [(cx + r * math.cos(math.pi / 3 * k), cy + r * math.sin(math.pi / 3 * k)) for k in range(6)]
    return '<polygon points="%s" fill="%s" stroke="%s" stroke-width="%g"/>' % (
        " ".join("%.1f,%.1f" % p for p in pts), fill, stroke, sw)


def strip(fw, fh, frames, draw):
    """A strip of frames; draw(i) gives the body of frame i at the origin."""
    body = "".join('<g transform="translate(%d,0)"><svg width="%d" height="%d" overflow="hidden">%s</svg></g>'
                   % (i * fw, fw, fh, draw(i)) for i in range(frames))
    return svg(fw * frames, fh, body)


def state_veil(i, w, h, rx=4):
    """What hover, pressed and disabled put over a button's face."""
    if i == 1:
        return '<rect width="%d" height="%d" rx="%d" fill="#ffffff" fill-opacity="0.18"/>' % (w, h, rx)
    if i == 2:
        return '<rect width="%d" height="%d" rx="%d" fill="#000000" fill-opacity="0.30"/>' % (w, h, rx)
    if i == 3:
        return '<rect width="%d" height="%d" rx="%d" fill="#4a4a4a" fill-opacity="0.72"/>' % (w, h, rx)
    return ""


def plate_button(w, h, label, base="#b8862b", dark="#5e3f0c", size=12, frames=4):
    def draw(i):
        dy = 1 if i == 2 else 0
        return ('<defs><linearGradient id="g%d" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
                '<stop offset="1" stop-color="%s"/></linearGradient></defs>'
                '<rect x="0.5" y="0.5" width="%g" height="%g" rx="4" fill="url(#g%d)" stroke="#f4dc9a"/>'
                % (i, base, dark, w - 1, h - 1, i)
                + text(w / 2, h / 2 + size * 0.36 + dy, label, size, "#ffffff", weight="bold")
                + state_veil(i, w, h))
    return strip(w, h, frames, draw)


def arrow_button(w, h, up):
    def draw(i):
        pts = ([(w / 2, 3), (w - 3, h - 4), (3, h - 4)] if up else [(3, 4), (w - 3, 4), (w / 2, h - 3)])
        return ('<rect x="0.5" y="0.5" width="%g" height="%g" rx="3" fill="#3b4252" stroke="#c9a24a"/>'
                '<polygon points="%s" fill="#f0d27a"/>' % (w - 1, h - 1, " ".join("%g,%g" % p for p in pts))
                + state_veil(i, w, h, 3))
    return strip(w, h, 4, draw)


def title_button(kind):
    w, h = 24, 20

    def draw(i):
        face = ["#3a4150", "#56627a", "#1f242e"][i]
        if kind == "close":
            face = ["#8c2b24", "#c23b30", "#5a1a15"][i]
            mark = '<path d="M7 5 L17 15 M17 5 L7 15" stroke="#ffffff" stroke-width="2.2" stroke-linecap="round"/>'
        elif kind == "max":
            mark = '<rect x="6.5" y="4.5" width="11" height="10" fill="none" stroke="#ffffff" stroke-width="1.6"/>'
        else:
            mark = '<path d="M6 14 L18 14" stroke="#ffffff" stroke-width="2.2" stroke-linecap="round"/>'
        return ('<rect x="0.5" y="0.5" width="23" height="19" rx="3" fill="%s" stroke="#c9a24a"/>' % face) + mark
    return strip(w, h, 3, draw)


def wheel_icon(size):
    c = size / 2
    r = size * 0.42
    dots = "".join('<circle cx="%.2f" cy="%.2f" r="%.2f" fill="%s"/>'
                   % (c + r * 0.78 * math.cos(2 * math.pi * k / 8), c + r * 0.78 * math.sin(2 * math.pi * k / 8),
                      size * 0.07, BRANDS[k % 4][0]) for k in range(8))
    return svg(size, size, '<circle cx="%g" cy="%g" r="%g" fill="#22262e" stroke="#f0c24a" stroke-width="%g"/>'
               % (c, c, r + size * 0.04, size * 0.07) + dots
               + '<circle cx="%g" cy="%g" r="%g" fill="#ffe680"/>' % (c, c, size * 0.12))


def main_frame():
    """The window frame: magenta outside the rounded corners, the title band
    26 pixels high, a darker plate under the title buttons in the rightmost
    100 pixels, and the border; its centre colour fills the stretched frame."""
    w = h = 300
    return svg(w, h,
               '<defs><linearGradient id="t" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#4a5468"/>'
               '<stop offset="1" stop-color="#23283a"/></linearGradient></defs>'
               '<rect width="300" height="300" fill="#ff00ff"/>'
               '<rect x="0" y="0" width="300" height="300" rx="10" fill="#1b2233"/>'
               '<path d="M10 0 H290 A10 10 0 0 1 300 10 V26 H0 V10 A10 10 0 0 1 10 0 Z" fill="url(#t)"/>'
               '<rect x="200" y="0" width="96" height="23" rx="4" fill="#161a24" fill-opacity="0.85"/>'
               '<rect x="1" y="1" width="298" height="298" rx="9.5" fill="none" stroke="#c9a24a" stroke-width="2"/>'
               '<path d="M2 25.5 H298" stroke="#c9a24a" stroke-width="1"/>')


def cell(cx, cy, i):
    brand, row = i % 4, (i // 4) % 2
    light, dark, shape = BRANDS[brand]
    x, y = cx - BACK_X - 37, cy - BACK_Y - 21
    r = 14 if row == 1 else 9
    body = ('<rect x="%g" y="%g" width="74" height="42" rx="6" fill="%s" stroke="%s" stroke-width="%g"/>'
            % (x, y, dark, "#f0c24a" if row == 1 else "#8a93a6", 2 if row == 1 else 1))
    body += emblem(shape, cx - BACK_X, cy - BACK_Y, r, light)
    return body


def table_back():
    w, h = 751, 592
    b = ['<defs><radialGradient id="felt" cx="0.5" cy="0.55" r="0.7"><stop offset="0" stop-color="#23314a"/>'
         '<stop offset="1" stop-color="#0e131d"/></radialGradient></defs>',
         '<rect width="%d" height="%d" fill="url(#felt)"/>' % (w, h)]

    def box(x, y, bw, bh, fill="#141a26", stroke="#5b6680"):
        # window coordinates
        return ('<rect x="%g" y="%g" width="%g" height="%g" rx="6" fill="%s" stroke="%s"/>'
                % (x - BACK_X, y - BACK_Y, bw, bh, fill, stroke))

    def label(x, y, s, size=12, fill="#d8dde8", anchor="start"):
        return text(x - BACK_X, y - BACK_Y, s, size, fill, anchor=anchor)

    # Top band: the bank, the own account, the queue.
    b.append(box(28, 30, 180, 58))
    b += [label(34, 47, "庄家："), label(34, 64, "连庄："), label(34, 81, "庄金：")]
    b.append(box(214, 34, 150, 46))
    b += [label(220, 51, "昵称："), label(220, 72, "金币：")]
    b.append(box(620, 28, 124, 56))
    # The track.
    b.append('<rect x="%g" y="%g" width="%g" height="%g" rx="12" fill="none" stroke="#f0c24a" '
             'stroke-opacity="0.35" stroke-width="3"/>' % (50 - BACK_X, 116 - BACK_Y, 655, 378))
    for i, (cx, cy) in enumerate(TRACK):
        b.append(cell(cx, cy, i))
    # The clock plate and the betting field.
    b.append(box(356, 146, 44, 32, fill="#07090d", stroke="#c9a24a"))
    b.append(box(86, 176, 578, 290, fill="#0b101a", stroke="#3d4960"))
    b.append(label(104, 172, "大 倍 区", 11, "#f0c24a"))
    # The bottom: chips, the history row, the chat.
    b.append(box(2, 522, 372, 58, fill="#101620"))
    b.append(box(20, 578, 330, 36, fill="#101620"))
    b.append(box(376, 526, 370, 88, fill="#101620"))
    return svg(w, h, "".join(b))


def bet_button(brand, big):
    w, h = 140, 138
    light, dark, shape = BRANDS[brand]
    odds = BIG_ODDS[brand] if big else SMALL_ODDS

    def draw(i):
        dy = 1 if i == 2 else 0
        body = ('<defs><linearGradient id="b%d" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
                '<stop offset="1" stop-color="#0b0f17"/></linearGradient></defs>' % (i, dark))
        body += ('<rect x="1" y="1" width="138" height="136" rx="8" fill="url(#b%d)" stroke="%s" stroke-width="2"/>'
                 % (i, light if big else "#8a93a6"))
        body += emblem(shape, 52, 64 + dy, 30 if big else 22, light, sw=3)
        body += text(20, 128 + dy, "×%d" % odds, 18, "#ffffff", family=LATIN, weight="bold", anchor="start")
        return body + state_veil(i, w, h, 8)
    return strip(w, h, 4, draw)


def clear_button():
    def draw(i):
        return ('<circle cx="9" cy="9" r="8" fill="#6b1f1a" stroke="#ffb3a8"/>'
                '<path d="M5.5 5.5 L12.5 12.5 M12.5 5.5 L5.5 12.5" stroke="#ffffff" stroke-width="2" '
                'stroke-linecap="round"/>' + state_veil(i, 18, 18, 9))
    return strip(18, 18, 4, draw)


CHIPS = [("Qian", "1千", "#2f6fd6"), ("Wan", "1万", "#2ea052"), ("Shiwan", "10万", "#d63a2f"),
         ("Baiwan", "100万", "#8a3fd1"), ("Qianwan", "1000万", "#1a1a1a")]


def chip_button(label, colour):
    s = 52

    def draw(i):
        body = ""
        if i == 3:  # the selected chip: a glowing rim
            body += '<circle cx="26" cy="26" r="25" fill="#ffe14d" fill-opacity="0.9"/>'
        body += ('<circle cx="26" cy="26" r="22.5" fill="%s" stroke="#ffffff" stroke-width="4" '
                 'stroke-dasharray="7 5"/>' % colour)
        body += '<circle cx="26" cy="26" r="15" fill="#f4f4f4" stroke="%s" stroke-width="1.5"/>' % colour
        size = 11 if len(label) <= 3 else (9 if len(label) == 4 else 7.5)
        body += text(26, 26 + size * 0.36, label, size, "#202020", weight="bold")
        if i == 1:
            body += '<circle cx="26" cy="26" r="23" fill="#ffffff" fill-opacity="0.2"/>'
        elif i == 2:
            body += '<circle cx="26" cy="26" r="23" fill="#000000" fill-opacity="0.3"/>'
        return body
    return strip(s, s, 4, draw)


def digits(fw, fh, n, fill, stroke, size, signs=()):
    glyphs = [str(d) for d in range(10)] + list(signs)

    def draw(i):
        g = glyphs[i]
        family = LATIN if g.isdigit() else CJK
        sz = size if g.isdigit() else size * 0.85
        return text(fw / 2, fh / 2 + sz * 0.36, g, sz, fill, family=family, weight="bold",
                    extra='stroke="%s" stroke-width="0.8" paint-order="stroke"' % stroke)
    return strip(fw, fh, n, draw)


def marker():
    def draw(i):
        lamp = ["#3ee06a", "#7dff9c", "#1f8a3c", "#555a63"][i]
        return ('<rect x="0.5" y="0.5" width="43" height="21" rx="10.5" fill="#141a26" stroke="#c9a24a"/>'
                '<circle cx="11" cy="11" r="6" fill="%s"/>' % lamp
                + text(29, 15, "OK", 11, "#ffffff" if i != 3 else "#9aa0aa", family=LATIN, weight="bold"))
    return strip(44, 22, 4, draw)


def speaker(on):
    def draw(i):
        body = ('<rect x="0.5" y="0.5" width="27" height="21" rx="4" fill="#1f2533" stroke="#c9a24a"/>'
                '<path d="M6 8 H10 L15 4 V18 L10 14 H6 Z" fill="#f0d27a"/>')
        if on:
            body += ('<path d="M18 7.5 Q21 11 18 14.5 M20.5 5 Q25 11 20.5 17" fill="none" stroke="#f0d27a" '
                     'stroke-width="1.6"/>')
        else:
            body += '<path d="M18 7 L24 15 M24 7 L18 15" stroke="#ff6a5a" stroke-width="1.8"/>'
        return body + state_veil(i, 28, 22)
    return strip(28, 22, 4, draw)


def lamp():
    """The running lamp: a glowing frame the size of a track cell, drawn at
    opacity 180 over the cell it stands on."""
    return svg(78, 46,
               '<defs><radialGradient id="g" cx="0.5" cy="0.5" r="0.6"><stop offset="0.55" stop-color="#fff6b0" '
               'stop-opacity="0"/><stop offset="1" stop-color="#ffe14a" stop-opacity="0.85"/></radialGradient></defs>'
               '<rect x="1" y="1" width="76" height="44" rx="8" fill="url(#g)"/>'
               '<rect x="2.5" y="2.5" width="73" height="41" rx="7" fill="none" stroke="#fffbe0" stroke-width="3"/>')


def highlight():
    """The veil that blinks over the winning area's bet button."""
    return svg(140, 138,
               '<rect x="0" y="0" width="140" height="138" rx="8" fill="#ffffff" fill-opacity="0.45"/>'
               '<rect x="2" y="2" width="136" height="134" rx="7" fill="none" stroke="#fff2a0" stroke-width="4"/>')


def history_picture(brand, big):
    """A history cell: the brand's light colour for the big row, its dark one
    for the small row, filling the picture (a probe tells them apart), with
    the brand's emblem in the middle."""
    light, dark, shape = BRANDS[brand]
    fill, mark = (light, dark) if big else (dark, light)
    return svg(30, 30, '<rect width="30" height="30" fill="%s"/>' % fill
               + emblem(shape, 15, 15, 9 if big else 6, mark, stroke="#ffffff", sw=1))


def result_panel(lines):
    w, h = 330, 180
    body = ('<rect x="1" y="1" width="328" height="178" rx="12" fill="#101622" fill-opacity="0.92" '
            'stroke="#f0c24a" stroke-width="2"/>'
            + text(165, 0 + 2 + 24, "本局结果", 18, "#f0c24a", weight="bold"))
    for y, s in lines:  # y: the window top of the number beside the caption
        body += text(20, y - 200 + 16, s, 15, "#d8dde8", anchor="start")
    return svg(w, h, body)


def jetton_cells():
    """12 rows (chip values) x 18 columns (turning frames) of 40 x 32 cells on
    magenta, the key colour of each column."""
    values = ["1", "5", "10", "50", "100", "500", "1K", "5K", "1万", "5万", "10万", "50万"]
    colours = ["#9aa0aa", "#d63a2f", "#2f6fd6", "#2ea052", "#1a1a1a", "#8a3fd1",
               "#e07a1f", "#1fa3a3", "#c9a24a", "#b0306a", "#3a4150", "#7a5408"]
    body = ['<rect width="720" height="384" fill="#ff00ff"/>']
    for j in range(12):
        for i in range(18):
            sx = max(0.08, abs(math.cos(math.pi * i / 18)))
            cx, cy = 40 * i + 20, 32 * j + 16
            size = 9 if len(values[j]) <= 2 else 7
            body.append('<g transform="translate(%d,%d) scale(%.3f,1)">'
                        '<circle r="14" fill="%s" stroke="#ffffff" stroke-width="3" stroke-dasharray="5 4"/>'
                        '<circle r="9" fill="#f4f4f4"/>%s</g>'
                        % (cx, cy, sx, colours[j], text(0, size * 0.36, values[j], size, "#202020", weight="bold")))
    return svg(720, 384, "".join(body))


def pictures():
    p = {
        "main.bmp": main_frame(),
        "back.jpg": table_back(),
        "b_Close.bmp": title_button("close"),
        "b_Max.bmp": title_button("max"),
        "b_Min.bmp": title_button("min"),
        "icon_form.bmp": wheel_icon(16),
        "jel_jetton.bmp": jetton_cells(),
        "ChipInc.bmp": clear_button(),
        "num.bmp": digits(10, 14, 12, "#ffd84a", "#3a2a00", 12, ("万", "亿")),
        "Allnum.bmp": digits(10, 14, 12, "#9fe6ff", "#0a2a3a", 12, ("万", "亿")),
        "numclock.bmp": digits(20, 28, 10, "#ff3b30", "#400000", 24),
        "num2.bmp": digits(9, 13, 10, "#7dff9c", "#0a3a14", 11),
        "xuya.bmp": plate_button(72, 30, "续押", size=14),
        "ok.bmp": marker(),
        "Game_Info.bmp": result_panel([(270, "本局净输赢"), (330, "本局赢得")]),
        "Game_Infomaneger.bmp": result_panel([(210, "庄家累计"), (270, "庄家本局"), (330, "本局赢得")]),
        "B_GameAudioEffect_close.bmp": speaker(True),
        "B_GameAudioEffect_open.bmp": speaker(False),
        "confirm.bmp": plate_button(60, 24, "申请店长"),
        "B_DisposeManeger.bmp": plate_button(60, 24, "放弃店长", base="#a03a2f", dark="#4a120c"),
        "B_ManegerList_up.bmp": arrow_button(18, 16, True),
        "B_ManegerList_down.bmp": arrow_button(18, 16, False),
        "B_Send.bmp": plate_button(48, 24, "发送"),
        "B_kjjl.bmp": plate_button(64, 22, "开奖记录", base="#3b4a6b", dark="#161e30"),
        "B_zjjl.bmp": plate_button(64, 22, "中奖记录", base="#3b4a6b", dark="#161e30"),
    }
    p["a2.bmp"] = lamp()
    p["mengban.bmp"] = highlight()
    for brand in range(4):
        for row in (0, 1):
            p["%d_%d.bmp" % (brand, row)] = history_picture(brand, row == 1)
    for brand, word in enumerate(["Bsj", "Bm", "Ad", "Dz"]):
        p["B_BetMax%s.bmp" % word] = bet_button(brand, True)
        p["B_BetMin%s.bmp" % word] = bet_button(brand, False)
    for word, label, colour in CHIPS:
        p["B_OnebetMoney%s.bmp" % word] = chip_button(label, colour)
    return p


def run(argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)


def render(svg_text, name, work):
    src = os.path.join(work, name + ".svg")
    png = os.path.join(work, name + ".png")
    with open(src, "w", encoding="utf-8") as f:
        f.write(svg_text)
    run(["rsvg-convert", "--format", "png", "--output", png, src])
    return png


def main(argv):
    if len(argv) < 3:
        sys.stderr.write("usage: skin.py APPDIR WORKDIR NAME...\n")
        return 2
    app, work = argv[1], argv[2]
    drawn = pictures()
    if sorted(argv[3:]) != sorted(drawn):
        sys.stderr.write("skin.py: the build expects %s; drawn here are %s\n"
                         % (sorted(set(argv[3:]) - set(drawn)), sorted(set(drawn) - set(argv[3:]))))
        return 1
    skin = os.path.join(app, "pelu", "skin")
    os.makedirs(skin, exist_ok=True)
    os.makedirs(work, exist_ok=True)
    ffmpeg = shutil.which("ffmpeg")
    if not ffmpeg:
        sys.stderr.write("skin.py: ffmpeg is needed (scripts/setup-deps installs it)\n")
        return 1
    for name, body in drawn.items():
        png = render(body, name, work)
        out = os.path.join(skin, name)
        if name.endswith(".jpg"):
            run([ffmpeg, "-loglevel", "error", "-y", "-i", png, "-q:v", "2", out])
        else:
            run([ffmpeg, "-loglevel", "error", "-y", "-i", png, "-pix_fmt", "bgra", out])
    png = render(wheel_icon(32), "vaviru", work)
    run([sys.executable, ICOWRAP, png, os.path.join(app, "pelu", "vaviru.ico")])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
