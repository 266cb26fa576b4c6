#!/usr/bin/env python3
"""Writes the flower.xml of every gift-effect count: the banner behind the
labels, the bow in front, the five labels and the flowers forming the
count's figure (hearts for the counts that say "love", the digits drawn in
a dot matrix for the others). Run it after changing a figure; its output is
kept beside it.

usage: figures.py [FOLDER]   (default: this script's folder)
"""
import math
import os
import sys

WIDTH, HEIGHT = 1000, 600
FLOWER = 48  # the flower pictures' size; a flower's home is its top-left
AREA_TOP, AREA_BOTTOM = 70, 490  # where the figures lie

PICTURES = [
    ("img_back", r"DynamicEffects\Common\banner.png", 160, 508),
    ("img_back2", r"DynamicEffects\Common\bow.png", 440, 8),
]
LABELS = [  # name, left, top, caption (replaced when the effect starts)
    ("L_sNickName", 186, 528, "送礼人"),
    ("L_Give", 340, 528, "送给"),
    ("L_dNickName", 382, 528, "收礼人"),
    ("L_GiftUnit", 570, 528, "朵"),
    ("L_GiftName", 590, 528, "礼物"),
]

DIGITS = {  # 5 x 7 dot matrix, top row first
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
}


def heart_outline(cx, cy, scale, spacing):
    """Points along the heart curve, about `spacing` apart (centres)."""
    pts = []
    for i in range(4000):
        t = 2 * math.pi * i / 4000
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + scale * x, cy - scale * y))
    out, walked = [pts[0]], 0.0
    for a, b in zip(pts, pts[1:]):
        walked += math.dist(a, b)
        if walked >= spacing:
            out.append(b)
            walked = 0.0
    if math.dist(out[-1], out[0]) < spacing / 2:
        out.pop()
    return out


def digits(text, pitch):
    """Centres of the dots of the text, centred in the figure area."""
    cols = len(text) * 5 + (len(text) - 1)
    left = (WIDTH - (cols - 1) * pitch) / 2
    top = (AREA_TOP + AREA_BOTTOM) / 2 - 3 * pitch
    out = []
    for k, ch in enumerate(text):
        for row, bits in enumerate(DIGITS[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    out.append((left + (k * 6 + col) * pitch, top + row * pitch))
    return out


def figure(count):
    mid = (AREA_TOP + AREA_BOTTOM) / 2
    if count == "520":
        return heart_outline(500, mid - 10, 12.5, 30) + heart_outline(500, mid - 10, 6, 34)
    if count == "920":
        return heart_outline(500, mid - 10, 12.5, 26) + digits("920", 22)
    if count == "1314":
        return heart_outline(500, mid - 10, 12.5, 26) + heart_outline(500, mid - 10, 8.5, 28) + \
            heart_outline(500, mid - 10, 4.5, 30)
    if count == "3344":
        return heart_outline(360, mid - 10, 10, 28) + heart_outline(640, mid - 10, 10, 28)
    return digits(count, 34)


def write(folder, count):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', f'<Effect Count="{count}">']
    for name, skin, left, top in PICTURES:
        lines.append(f'\t<Item Name="{name}" SkinFileName="{skin}" sLeft="{left}" sTop="{top}"/>')
    for name, left, top, caption in LABELS:
        lines.append(f'\t<Item Name="{name}" sLeft="{left}" sTop="{top}" Caption="{caption}"/>')
    for i, (x, y) in enumerate(figure(count), 1):
        left, top = round(x) - FLOWER // 2, round(y) - FLOWER // 2
        assert 0 <= left <= WIDTH - FLOWER and AREA_TOP - FLOWER <= top <= AREA_BOTTOM, (count, left, top)
        lines.append(f'\t<Item Name="flower{i}" Tag="0" sLeft="{left}" sTop="{top}"/>')
    lines.append("</Effect>")
    path = os.path.join(folder, count, "flower.xml")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for count in ["520", "666", "888", "920", "999", "1314", "3344"]:
        write(folder, count)


if __name__ == "__main__":
    main()
