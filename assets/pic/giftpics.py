#!/usr/bin/env python3
"""Draws the pictures of the room's gift windows (our own simple shapes,
as SVG rendered by rsvg-convert; GIFs through icon/pngtogif.py):

  pic/<n>.png        the gift bar's cells and the lucky popup (gift id + 100)
  pic/<n>.gif        the gift hint's picture of a gift
  seal/<k>_2.png     the seal picker's cells (seal slot + 1)
  seal/<k>.gif       the gift hint's picture of a seal (seal id - 200)
  skin/Chat/Room/app/B_Eraser.gif   the eraser's picture in the hint
  skin/Chat/Room/IconNote.png       the legend of the user-list icons

usage: giftpics.py OUTDIR      writes them under OUTDIR (the program folder)
       giftpics.py --list      prints their paths, one a line
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "icon"))
import svgpics  # noqa: E402

# Gift pictures drawn here; 101 and 107 (png) come with the effect player's
# files, and the chat views draw the GIFs of 105, 107, 109, 111 and 112.
GIFT_PNG = [n for n in range(102, 121) if n != 107]
GIFT_GIF = [n for n in range(101, 121) if n not in (105, 107, 109, 111, 112)]
SEALS = range(1, 25)

SHAPES = ["heart", "star", "gem", "circle", "flower", "crown"]


def hue(n):
    return "hsl(%d, 70%%, 52%%)" % ((n * 47) % 360)


def gift_svg(n, size=48):
    shape = SHAPES[n % len(SHAPES)]
    c = hue(n)
    if shape == "heart":
        body = '<path d="M24 41 C10 31 5 24 5 16 C5 10 10 6 15 6 C19 6 22 8 24 12 C26 8 29 6 33 6 C38 6 43 10 43 16 C43 24 38 31 24 41 Z" fill="%s"/>' % c
    elif shape == "star":
        body = '<path d="M24 4 L29 18 L44 18 L32 27 L37 42 L24 33 L11 42 L16 27 L4 18 L19 18 Z" fill="%s"/>' % c
    elif shape == "gem":
        body = '<path d="M12 8 L36 8 L44 18 L24 42 L4 18 Z" fill="%s"/><path d="M4 18 L44 18" stroke="#fff" stroke-width="1.5"/>' % c
    elif shape == "circle":
        body = '<circle cx="24" cy="24" r="18" fill="%s"/><circle cx="18" cy="18" r="5" fill="#ffffff" opacity="0.5"/>' % c
    elif shape == "flower":
        petals = "".join('<circle cx="%d" cy="%d" r="8" fill="%s"/>' % (x, y, c)
                         for x, y in ((24, 12), (36, 22), (31, 36), (17, 36), (12, 22)))
        body = petals + '<circle cx="24" cy="25" r="6" fill="#ffd54f"/>'
    else:
        body = '<path d="M6 36 L10 14 L18 24 L24 8 L30 24 L38 14 L42 36 Z" fill="%s"/><rect x="6" y="36" width="36" height="5" fill="%s"/>' % (c, c)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 48 48">%s'
            '<text x="44" y="46" font-family="DejaVu Sans" font-size="9" text-anchor="end" fill="#333">%d</text></svg>'
            % (size, size, body, n))


def seal_svg(k):
    c = hue(k * 3 + 11)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="44" height="44" viewBox="0 0 44 44">'
            '<rect x="4" y="4" width="36" height="36" rx="6" fill="none" stroke="%s" stroke-width="4"/>'
            '<text x="22" y="29" font-family="DejaVu Sans" font-size="16" font-weight="bold" text-anchor="middle" '
            'fill="%s">%d</text></svg>' % (c, c, k))


ERASER = ('<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">'
          '<path d="M8 30 L26 10 L40 22 L22 42 L14 42 Z" fill="#f48fb1"/>'
          '<path d="M8 30 L16 22 L30 34 L22 42 L14 42 Z" fill="#90caf9"/></svg>')


def icon_note_svg():
    rows = [("#e53935", "房主"), ("#fb8c00", "管理员"), ("#fdd835", "会员"), ("#43a047", "歌手"),
            ("#1e88e5", "麦上"), ("#8e24aa", "贵族"), ("#6d4c41", "座驾"), ("#757575", "游客")]
    parts = []
    for i, (c, label) in enumerate(rows):
        y = 12 + i * 46
        parts.append('<rect x="12" y="%d" width="28" height="28" rx="5" fill="%s"/>' % (y, c))
        parts.append('<text x="52" y="%d" font-family="WenQuanYi Zen Hei, sans-serif" font-size="15" fill="#1d3d5c">%s</text>'
                     % (y + 20, label))
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="260" height="400" viewBox="0 0 260 400">'
            '<rect width="260" height="400" fill="#ffffff"/>%s</svg>' % "".join(parts))


def outputs():
    out = {}
    for n in GIFT_PNG:
        out["pic/%d.png" % n] = gift_svg(n)
    for n in GIFT_GIF:
        out["pic/%d.gif" % n] = gift_svg(n)
    for k in SEALS:
        out["seal/%d_2.png" % k] = seal_svg(k)
        out["seal/%d.gif" % k] = seal_svg(k)
    out["skin/Chat/Room/app/B_Eraser.gif"] = ERASER
    out["skin/Chat/Room/IconNote.png"] = icon_note_svg()
    return out


if __name__ == "__main__":
    sys.exit(svgpics.main(sys.argv, "giftpics.py", outputs))
