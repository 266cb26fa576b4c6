#!/usr/bin/env python3
"""Draws the pictures of the car and VIP shop (our own simple shapes, as SVG
rendered by rsvg-convert; GIFs through icon/pngtogif.py):

  car/car<n>.png       a car of the shop, 150 x 80 (n = 2 .. 12; car1 comes
                       with the profile windows)
  car/car<n>_ico.png   its small badge, 30 x 30
  icon/u<n>_big.png    a VIP level's badge, 80 x 80 (n = 62 .. 71)
  icon/u<n>_big.gif    the same as a GIF

usage: shoppics.py OUTDIR      writes them under OUTDIR (the program folder)
       shoppics.py --list      prints their paths, one a line
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "icon"))
import svgpics  # noqa: E402

CARS = range(2, 13)
VIPS = range(62, 72)


def hue(n, s=70, l=50):
    return "hsl(%d, %d%%, %d%%)" % ((n * 53) % 360, s, l)


def car_svg(n):
    c = hue(n)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="150" height="80" viewBox="0 0 150 80">'
            '<path d="M12 52 L20 34 Q26 24 44 22 L92 22 Q106 22 116 34 L132 40 Q142 43 142 52 L142 58 L12 58 Z"'
            ' fill="%s" stroke="#333" stroke-width="2"/>'
            '<path d="M34 34 L46 26 L70 26 L70 36 Z M76 26 L94 26 Q104 27 110 36 L76 36 Z" fill="#cfe8ff"/>'
            '<circle cx="40" cy="60" r="11" fill="#222"/><circle cx="40" cy="60" r="5" fill="#bbb"/>'
            '<circle cx="114" cy="60" r="11" fill="#222"/><circle cx="114" cy="60" r="5" fill="#bbb"/>'
            '<text x="75" y="50" font-family="DejaVu Sans" font-size="11" text-anchor="middle" fill="#fff">%d</text>'
            '</svg>') % (c, n)


def badge_svg(n, size):
    c = hue(n)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 30 30">'
            '<circle cx="15" cy="15" r="13" fill="%s" stroke="#333" stroke-width="1.5"/>'
            '<rect x="8" y="13" width="14" height="5" rx="2" fill="#fff"/>'
            '</svg>') % (size, size, c)


def vip_svg(n):
    c = hue(n * 3, 75, 48)
    level = n - 61
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="80" height="80" viewBox="0 0 80 80">'
            '<path d="M12 58 L8 24 L26 38 L40 14 L54 38 L72 24 L68 58 Z" fill="%s" stroke="#7a5200" stroke-width="2"/>'
            '<rect x="12" y="58" width="56" height="10" rx="2" fill="#ffd54f" stroke="#7a5200" stroke-width="2"/>'
            '<text x="40" y="52" font-family="DejaVu Sans" font-size="16" font-weight="bold" text-anchor="middle"'
            ' fill="#fff">V%d</text></svg>') % (c, level)


def outputs():
    out = {}
    for n in CARS:
        out["car/car%d.png" % n] = car_svg(n)
        out["car/car%d_ico.png" % n] = badge_svg(n, 30)
    for n in VIPS:
        out["icon/u%d_big.png" % n] = vip_svg(n)
        out["icon/u%d_big.gif" % n] = vip_svg(n)
    return out


if __name__ == "__main__":
    sys.exit(svgpics.main(sys.argv, "shoppics.py", outputs))
