#!/usr/bin/env python3
"""Writes the SVG sources of the icons the chat templates and the user
lists show: the system signs Sys2 (room welcome), Sys3 (chat lines) and Sys4
(notices), and
for each user group a small sign u_<group> (16 x 16) and a big one
u_<group>_big with the group's name. The asset build renders them and
turns them into GIF (pngtogif.py). Run it after changing an icon; its
output is kept beside it.

usage: icons.py [FOLDER]   (default: this script's folder)
"""
import os
import sys

FONT = "WenQuanYi Zen Hei"

GROUPS = [  # group, sign, name on the big sign, colour
    (1, "游", "游客", "#8a9aa8"),
    (2, "会", "会员", "#3fa34d"),
    (3, "临", "临管", "#2e9aa5"),
    (4, "副", "副管", "#3d7fd1"),
    (5, "管", "管理员", "#2a5bb8"),
    (6, "巡", "巡管", "#7b52c7"),
    (8, "持", "主持", "#1f8a70"),
    (12, "查", "巡查", "#5a6b8c"),
    (16, "超", "超级管理", "#b0302b"),
    (10, "主", "房主", "#d43f3a"),
    (21, "甲", "称号甲", "#e08a1e"),
    (22, "乙", "称号乙", "#d9731a"),
    (23, "丙", "称号丙", "#c85f16"),
    (24, "星", "礼物之星", "#e0a800"),
    (30, "金", "金牌", "#c99700"),
    (50, "V", "VIP", "#e05a9b"),
    (51, "V", "VIP", "#c9357e"),
    (60, "钻", "紫钻", "#8e44ad"),
]


def svg(w, h, body, comment):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '  <!-- %s -->\n%s\n</svg>\n' % (w, h, w, h, comment, body))


def small_sign(sign, colour):
    latin = sign.isascii()
    return ('  <rect x="0.5" y="0.5" width="15" height="15" rx="3.5" fill="%s" stroke="#ffffff" stroke-opacity="0.6"/>\n'
            '  <text x="8" y="%s" font-family="%s" font-size="%d" font-weight="bold" fill="#ffffff" '
            'text-anchor="middle">%s</text>' % (colour, "12.5" if latin else "12", FONT, 12 if latin else 11, sign))


def big_sign(name, colour):
    w = 14 + 12 * len(name) if not name.isascii() else 14 + 8 * len(name)
    body = ('  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff" '
            'stop-opacity="0.45"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/></linearGradient></defs>\n'
            '  <rect x="0.5" y="0.5" width="%d" height="17" rx="8.5" fill="%s"/>\n'
            '  <rect x="0.5" y="0.5" width="%d" height="9" rx="4.5" fill="url(#g)"/>\n'
            '  <text x="%g" y="13.5" font-family="%s" font-size="12" font-weight="bold" fill="#ffffff" '
            'text-anchor="middle">%s</text>' % (w - 1, colour, w - 1, w / 2.0, FONT, name))
    return w, 18, body


def write_all(folder):
    files = {
        "Sys2": svg(16, 16, '  <path d="M8 1.5a1.2 1.2 0 0 1 1.2 1.2v.5A4.6 4.6 0 0 1 12.6 7.7v3.1l1.4 1.9H2l1.4-1.9V7.7'
                    'A4.6 4.6 0 0 1 6.8 3.2v-.5A1.2 1.2 0 0 1 8 1.5z" fill="#f2a93b" stroke="#c2770c" '
                    'stroke-width="0.8"/>\n  <circle cx="8" cy="14" r="1.6" fill="#c2770c"/>',
                    "the sign of the room's welcome lines"),
        "Sys3": svg(16, 16, '  <path d="M2.5 2.5h11a1.5 1.5 0 0 1 1.5 1.5v6a1.5 1.5 0 0 1-1.5 1.5H7.2L4 14.2v-2.7H2.5'
                    'A1.5 1.5 0 0 1 1 10V4a1.5 1.5 0 0 1 1.5-1.5z" fill="#5cb85c" stroke="#3d8b3d" '
                    'stroke-width="0.8"/>\n'
                    '  <circle cx="5" cy="7" r="1" fill="#ffffff"/>\n  <circle cx="8" cy="7" r="1" fill="#ffffff"/>\n'
                    '  <circle cx="11" cy="7" r="1" fill="#ffffff"/>',
                    "the sign of the room's chat lines"),
        "Sys4": svg(16, 16, '  <circle cx="8" cy="8" r="7.3" fill="#3d7fd1" stroke="#2a5f99" stroke-width="0.8"/>\n'
                    '  <circle cx="8" cy="4.6" r="1.3" fill="#ffffff"/>\n'
                    '  <rect x="6.9" y="6.7" width="2.2" height="5.8" rx="0.8" fill="#ffffff"/>',
                    "the sign of the room's notices"),
    }
    for group, sign, name, colour in GROUPS:
        files["u_%d" % group] = svg(16, 16, small_sign(sign, colour), "the sign of user group %d" % group)
        w, h, body = big_sign(name, colour)
        files["u_%d_big" % group] = svg(w, h, body, "the big sign of user group %d" % group)
    for name, text in files.items():
        with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    write_all(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
