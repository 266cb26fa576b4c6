#!/usr/bin/env python3
"""Writes the SVG sources of the pictures the room's user lists draw beside
the users, besides the group signs of icons.py:

  u3_<n>   16 x 16 shields: the role signs (2 member, 3 temporary manager,
           4 fixed manager, 7..20 the room's roles) and the titles 21..23
  s_<n>    16 x 16 stars of the gift-star holders, 1..5

The asset build renders them into one-frame GIF. Run it after changing a
picture; its output is kept beside it.

usage: listicons.py [FOLDER]   (default: this script's folder)
"""
import os
import sys

FONT = "WenQuanYi Zen Hei"

SHIELDS = [  # number, sign, colour
    (2, "会", "#3fa34d"), (3, "临", "#2e9aa5"), (4, "管", "#2a5bb8"),
    (7, "七", "#5d6d7e"), (8, "八", "#5d6d7e"), (9, "九", "#5d6d7e"),
    (10, "主", "#d43f3a"), (11, "助", "#b9770e"), (12, "巡", "#7b52c7"),
    (13, "督", "#a04000"), (15, "客", "#5d6d7e"), (16, "超", "#922b21"),
    (17, "总", "#922b21"), (18, "官", "#1f618d"), (19, "代", "#117864"),
    (20, "站", "#6c3483"),
    (21, "甲", "#e08a1e"), (22, "乙", "#d9731a"), (23, "丙", "#c85f16"),
]
STARS = [(1, "#f4d03f"), (2, "#f5b041"), (3, "#eb984e"), (4, "#ec7063"), (5, "#af7ac5")]


def svg(w, h, body, comment):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '  <!-- %s -->\n%s\n</svg>\n' % (w, h, w, h, comment, body))


def shield(sign, colour):
    return ('  <path d="M8 0.8 L14.6 3 V8.2 C14.6 11.6 11.8 14 8 15.3 C4.2 14 1.4 11.6 1.4 8.2 V3 Z" fill="%s" '
            'stroke="#ffffff" stroke-opacity="0.7" stroke-width="0.8"/>\n'
            '  <text x="8" y="11.6" font-family="%s" font-size="9" font-weight="bold" fill="#ffffff" '
            'text-anchor="middle">%s</text>' % (colour, FONT, sign))


def star(n, colour):
    return ('  <path d="M8 0.6 L10.1 5.4 L15.3 5.9 L11.4 9.4 L12.5 14.6 L8 11.9 L3.5 14.6 L4.6 9.4 L0.7 5.9 '
            'L5.9 5.4 Z" fill="%s" stroke="#9a6b00" stroke-width="0.7"/>\n'
            '  <text x="8" y="11" font-family="%s" font-size="6.5" font-weight="bold" fill="#6b3d00" '
            'text-anchor="middle">%d</text>' % (colour, FONT, n))


def write_all(folder):
    files = {}
    for n, sign, colour in SHIELDS:
        files[os.path.join(folder, "u3_%d.svg" % n)] = svg(16, 16, shield(sign, colour), "the role or title sign %d" % n)
    for n, colour in STARS:
        files[os.path.join(folder, "s_%d.svg" % n)] = svg(16, 16, star(n, colour), "the gift star %d" % n)
    for path, text in files.items():
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    write_all(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
