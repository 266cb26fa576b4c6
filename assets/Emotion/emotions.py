#!/usr/bin/env python3
"""Draws the emoticons of the picker and writes the Emotion folder:

  Emotion.xml         tab captions, cell sizes and columns of the seven
                      groups, and the hint of every emoticon of groups 0-5
  <n>.gif             each emoticon's animation (4 frames, each with its
                      own delay, looping)
  small/<n>.png       still pictures of the first and the noble group

usage: emotions.py RSVG_CONVERT WORKDIR OUTDIR
       emotions.py --list        (the files it writes, relative to OUTDIR)

Every frame is an SVG drawing of ours (64 x 64 units) rendered by
rsvg-convert; the frames of one emoticon share one palette and become one
GIF89a file. Groups 0-5 hold 8 emoticons each ((g+1)*1000 to
(g+1)*1000+7), drawn at 28 pixels; the noble group holds 7000-7003, drawn
at 64. The output depends on the input alone.
"""
import math
import os
import struct
import subprocess
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "cmake"))
sys.path.insert(0, os.path.join(HERE, "..", "icon"))
from pngread import PngError, read_png  # noqa: E402
from pngtogif import lzw, nearest, on_white, palette_of  # noqa: E402

FRAMES = 4

# Caption, cell width, cell height, columns of each tab.
GROUPS = [
    ("默认", 36, 36, 10),
    ("心情", 36, 36, 10),
    ("动物", 36, 36, 10),
    ("美食", 36, 36, 10),
    ("自然", 36, 36, 10),
    ("符号", 36, 36, 10),
    ("贵族", 72, 72, 5),
]
SIZE = 28          # pixels of an emoticon of groups 0-5
NOBLE_SIZE = 64    # pixels of a noble emoticon
NOBLE_SMALL = 56   # its still picture


# ---- drawing helpers (SVG in a 64 x 64 box) -----------------------------------

def svg(body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">'
            "<defs>%s</defs>%s</svg>" % (defs, body))


def grad(gid, inner, outer):
    return ('<radialGradient id="%s" cx="40%%" cy="35%%" r="70%%">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></radialGradient>'
            % (gid, inner, outer))


def lin(gid, top, bottom):
    return ('<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
            % (gid, top, bottom))


def moved(body, dx=0.0, dy=0.0, scale=1.0, angle=0.0):
    """body moved, scaled and turned about the box's centre."""
    return ('<g transform="translate(%.2f %.2f) rotate(%.2f 32 32) translate(32 32) scale(%.3f) '
            'translate(-32 -32)">%s</g>' % (dx, dy, angle, scale, body))


FACE = '<circle cx="32" cy="32" r="27" fill="url(#face)" stroke="#B97F00" stroke-width="2.5"/>'
FACE_DEFS = grad("face", "#FFF09A", "#F5B400")
INK = "#5A3300"


def eyes(kind, t=0):
    if kind == "dot":
        return ('<ellipse cx="23" cy="26" rx="3.2" ry="4.5" fill="%s"/>'
                '<ellipse cx="41" cy="26" rx="3.2" ry="4.5" fill="%s"/>' % (INK, INK))
    if kind == "closed":
        return ('<path d="M18 27 H28 M36 27 H46" stroke="%s" stroke-width="3" stroke-linecap="round"/>' % INK)
    if kind == "happy":
        return ('<path d="M18 28 Q23 20 28 28 M36 28 Q41 20 46 28" fill="none" stroke="%s" '
                'stroke-width="3" stroke-linecap="round"/>' % INK)
    if kind == "wink":
        return ('<ellipse cx="23" cy="26" rx="3.2" ry="4.5" fill="%s"/>'
                '<path d="M36 27 Q41 22 46 27" fill="none" stroke="%s" stroke-width="3" '
                'stroke-linecap="round"/>' % (INK, INK))
    if kind == "heart":
        return "".join('<path transform="translate(%d 20) scale(%.2f)" d="M0 4 C0 -1 6 -1 6 3 C6 -1 12 -1 12 4 '
                       'C12 8 6 11 6 13 C6 11 0 8 0 4 Z" fill="#E8254A"/>' % (x, 0.9 + 0.1 * (t % 2))
                       for x in (17, 35))
    if kind == "x":
        return ('<path d="M19 22 L27 30 M27 22 L19 30 M37 22 L45 30 M45 22 L37 30" stroke="%s" '
                'stroke-width="3" stroke-linecap="round"/>' % INK)
    if kind == "angry":
        return ('<path d="M16 19 L28 24 M48 19 L36 24" stroke="%s" stroke-width="3" stroke-linecap="round"/>'
                '<circle cx="23" cy="28" r="3" fill="%s"/><circle cx="41" cy="28" r="3" fill="%s"/>'
                % (INK, INK, INK))
    if kind == "round":
        return ('<circle cx="23" cy="25" r="5" fill="#FFFFFF" stroke="%s" stroke-width="2"/>'
                '<circle cx="41" cy="25" r="5" fill="#FFFFFF" stroke="%s" stroke-width="2"/>'
                '<circle cx="23" cy="25" r="2.2" fill="%s"/><circle cx="41" cy="25" r="2.2" fill="%s"/>'
                % (INK, INK, INK, INK))
    if kind == "shades":
        return ('<path d="M13 22 H51 V26 Q49 34 40 33 Q34 32 33 26 H31 Q30 32 24 33 Q15 34 13 26 Z" '
                'fill="#1B1B24"/><path d="M17 24 L22 24" stroke="#FFFFFF" stroke-width="1.5" opacity="0.7"/>')
    if kind == "spiral":
        paths = []
        for cx in (23, 41):
            pts = []
            for i in range(28):
                a = i * 0.45 + t * 1.6
                r = 0.25 * i
                pts.append("%.1f %.1f" % (cx + r * math.cos(a), 26 + r * math.sin(a)))
            paths.append('<path d="M%s" fill="none" stroke="%s" stroke-width="1.6"/>' % (" L".join(pts), INK))
        return "".join(paths)
    if kind == "sad":
        return ('<path d="M17 22 L27 19 M47 22 L37 19" stroke="%s" stroke-width="2.5" stroke-linecap="round"/>'
                '<ellipse cx="23" cy="28" rx="3" ry="4" fill="%s"/><ellipse cx="41" cy="28" rx="3" ry="4" '
                'fill="%s"/>' % (INK, INK, INK))
    raise ValueError(kind)


def mouth(kind, t=0):
    if kind == "smile":
        return '<path d="M20 39 Q32 50 44 39" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>' % INK
    if kind == "open":
        h = (8, 11, 8, 5)[t]
        return ('<path d="M19 37 Q32 %d 45 37 Z" fill="#8E1B1B" stroke="%s" stroke-width="2" stroke-linejoin="round"/>'
                '<path d="M24 %d Q32 %d 40 %d" fill="none" stroke="#FF7A86" stroke-width="3"/>'
                % (37 + 2 * h, INK, 36 + h, 39 + h, 36 + h))
    if kind == "frown":
        return '<path d="M21 46 Q32 37 43 46" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>' % INK
    if kind == "o":
        r = (4, 5, 6, 5)[t]
        return '<ellipse cx="32" cy="43" rx="%d" ry="%d" fill="#8E1B1B" stroke="%s" stroke-width="2"/>' % (r, r + 1, INK)
    if kind == "flat":
        return '<path d="M24 43 H40" stroke="%s" stroke-width="3" stroke-linecap="round"/>' % INK
    if kind == "tongue":
        return ('<path d="M20 39 Q32 48 44 39" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round"/>'
                '<path d="M29 43 Q29 %d 33 %d Q37 %d 37 43 Z" fill="#F0567A" stroke="%s" stroke-width="1.5"/>'
                % (INK, 50 + t % 2 * 2, 52 + t % 2 * 2, 50 + t % 2 * 2, INK))
    if kind == "kiss":
        return ('<path d="M30 38 Q36 40 31 43 Q37 45 30 48" fill="none" stroke="%s" stroke-width="2.5" '
                'stroke-linecap="round"/>' % INK)
    if kind == "grin":
        return ('<path d="M18 37 H46 Q44 50 32 50 Q20 50 18 37 Z" fill="#FFFFFF" stroke="%s" stroke-width="2.5" '
                'stroke-linejoin="round"/><path d="M19 41 H45" stroke="%s" stroke-width="1.2"/>' % (INK, INK))
    raise ValueError(kind)


def blush(alpha=0.55):
    return ('<ellipse cx="16" cy="36" rx="5" ry="3" fill="#FF7B8A" opacity="%.2f"/>'
            '<ellipse cx="48" cy="36" rx="5" ry="3" fill="#FF7B8A" opacity="%.2f"/>' % (alpha, alpha))


def face(eye, mth, extra="", t=0):
    return FACE + eyes(eye, t) + mouth(mth, t) + extra


# ---- the emoticons: each a function of the frame number t (0-3) ------------------
# Each returns (svg body, extra defs); delays are in hundredths of a second.

def smile(t):
    return face("closed" if t == 2 else "dot", "smile", blush(0.35)), FACE_DEFS


def laugh(t):
    return moved(face("happy", "open", t=t), dy=(0, -3, 0, -1)[t]), FACE_DEFS


def wink(t):
    return moved(face("wink" if t % 2 else "dot", "smile"), angle=(0, -6, 0, 6)[t]), FACE_DEFS


def cry(t):
    drops = "".join('<path d="M%d %d q-3 5 0 7 q3 -2 0 -7 Z" fill="#4FA8F0"/>' % (x, 31 + 4 * ((t + k) % 4))
                    for k, x in enumerate((21, 43)))
    return face("closed", "frown", drops), FACE_DEFS


def angry(t):
    defs = grad("face", "#FFB29A", "#E0402A")
    mark = ('<path d="M46 8 l3 5 l5 -1 l-2 5 l4 3 l-5 1 l0 5 l-4 -3 l-4 3 l0 -5 l-5 -1 l4 -3 l-2 -5 l5 1 Z" '
            'fill="#C81E1E" opacity="%.2f"/>' % (1.0 if t % 2 == 0 else 0.4))
    return moved(face("angry", "flat") + mark, dx=(0, -1.5, 0, 1.5)[t]), defs


def surprised(t):
    return moved(face("round", "o", t=t), scale=(1.0, 1.05, 1.1, 1.05)[t]), FACE_DEFS


def cool(t):
    shine = '<path d="M%d 23 l4 0 l-5 9 l-4 0 Z" fill="#FFFFFF" opacity="0.6"/>' % (16 + 8 * t)
    return face("shades", "smile", shine), FACE_DEFS


def sleepy(t):
    zs = "".join('<text x="%d" y="%d" font-family="DejaVu Sans" font-weight="bold" font-size="%d" fill="#3D6FD0" '
                 'opacity="%.2f">Z</text>' % (44 + 4 * k, 22 - 6 * k - t, 9 + 2 * k, 1.0 - 0.2 * ((k + t) % 3))
                 for k in range(2))
    return face("closed", "o", zs, t=0), FACE_DEFS


def love(t):
    return moved(face("heart", "smile", t=t), scale=(1.0, 1.06, 1.0, 1.06)[t]), FACE_DEFS


def shy(t):
    return face("closed" if t in (1, 2) else "happy", "smile", blush(0.4 + 0.15 * t)), FACE_DEFS


def tongue(t):
    return moved(face("wink", "tongue", t=t), angle=(0, 5, 0, -5)[t]), FACE_DEFS


def sweat(t):
    drop = ('<path d="M50 %d q-5 8 0 11 q5 -3 0 -11 Z" fill="#6EC3F5" stroke="#2E86C8" stroke-width="1"/>'
            % (10 + 3 * t))
    return face("dot", "flat", drop), FACE_DEFS


def dizzy(t):
    return moved(face("spiral", "o", t=t), angle=(0, 4, 0, -4)[t]), FACE_DEFS


def think(t):
    bubbles = "".join('<circle cx="%d" cy="%d" r="%d" fill="#FFFFFF" stroke="#7A8FA6" stroke-width="1.5"/>'
                      % (48 + 4 * k, 14 - 5 * k, 2 + k) for k in range(1 + t % 3))
    return face("dot", "flat", bubbles + '<path d="M18 19 L27 21" stroke="%s" stroke-width="2.5"/>' % INK), \
        FACE_DEFS


def kiss(t):
    heart = ('<path transform="translate(%d %d) scale(0.8)" d="M0 4 C0 -1 6 -1 6 3 C6 -1 12 -1 12 4 C12 8 6 11 6 13 '
             'C6 11 0 8 0 4 Z" fill="#E8254A" opacity="%.2f"/>' % (40 + 2 * t, 38 - 7 * t, 1.0 - 0.2 * t))
    return face("wink", "kiss", blush(0.4) + heart), FACE_DEFS


def sad(t):
    return moved(face("closed" if t == 3 else "sad", "frown"), dy=(0, 1, 2, 1)[t]), FACE_DEFS


def animal(base, dark, ears, snout, t, anim="blink"):
    """An animal's head: base colour, ear shapes, snout drawing."""
    defs = grad("fur", base, dark)
    head = '<circle cx="32" cy="35" r="24" fill="url(#fur)" stroke="%s" stroke-width="2.5"/>' % INK
    e = ('<ellipse cx="24" cy="32" rx="3" ry="%.1f" fill="%s"/><ellipse cx="40" cy="32" rx="3" ry="%.1f" fill="%s"/>'
         % (0.6 if (anim == "blink" and t == 2) else 3.8, INK, 0.6 if (anim == "blink" and t == 2) else 3.8, INK))
    body = ears + head + e + snout
    if anim == "nod":
        body = moved(body, dy=(0, 2, 0, -1)[t])
    elif anim == "tilt":
        body = moved(body, angle=(0, 7, 0, -7)[t])
    return body, defs


def cat(t):
    ears = ('<path d="M12 28 L14 6 L30 16 Z M52 28 L50 6 L34 16 Z" fill="#F7A23B" stroke="%s" stroke-width="2.5" '
            'stroke-linejoin="round"/>' % INK)
    snout = ('<path d="M30 40 L34 40 L32 43 Z" fill="#E0566B"/><path d="M32 43 Q28 47 25 44 M32 43 Q36 47 39 44" '
             'fill="none" stroke="%s" stroke-width="1.8"/><path d="M8 38 L20 40 M8 44 L20 43 M56 38 L44 40 M56 44 '
             'L44 43" stroke="%s" stroke-width="1.3"/>' % (INK, INK))
    return animal("#FFD08A", "#F2962E", ears, snout, t, "tilt" if t % 2 else "blink")


def dog(t):
    ears = ('<ellipse cx="%d" cy="30" rx="7" ry="15" fill="#8A5A2B" transform="rotate(%d %d 30)"/>'
            '<ellipse cx="%d" cy="30" rx="7" ry="15" fill="#8A5A2B" transform="rotate(%d %d 30)"/>'
            % (11, 20 + 6 * (t % 2), 11, 53, -20 - 6 * (t % 2), 53))
    snout = ('<ellipse cx="32" cy="44" rx="9" ry="7" fill="#F6E3C8"/><ellipse cx="32" cy="41" rx="4" ry="3" '
             'fill="%s"/><path d="M32 44 V48" stroke="%s" stroke-width="1.8"/>' % (INK, INK))
    body, defs = animal("#E9C08E", "#C48A4E", "", snout, t)
    return ears + body, defs


def pig(t):
    ears = ('<path d="M14 22 L12 8 L26 15 Z M50 22 L52 8 L38 15 Z" fill="#F59AB0" stroke="%s" stroke-width="2" '
            'stroke-linejoin="round"/>' % INK)
    snout = ('<ellipse cx="32" cy="43" rx="9" ry="6" fill="#F17E9C" stroke="%s" stroke-width="1.8"/>'
             '<ellipse cx="29" cy="43" rx="1.8" ry="2.5" fill="%s"/><ellipse cx="35" cy="43" rx="1.8" ry="2.5" '
             'fill="%s"/>' % (INK, INK, INK))
    return animal("#FFC4D3", "#F28DA9", ears, snout, t, "nod")


def rabbit(t):
    tilt = (0, 8, 0, 8)[t]
    ears = ('<g transform="rotate(%d 24 20)"><ellipse cx="24" cy="10" rx="5" ry="14" fill="#FFFFFF" stroke="%s" '
            'stroke-width="2"/><ellipse cx="24" cy="10" rx="2.2" ry="10" fill="#F7A8BC"/></g>'
            '<ellipse cx="40" cy="10" rx="5" ry="14" fill="#FFFFFF" stroke="%s" stroke-width="2"/>'
            '<ellipse cx="40" cy="10" rx="2.2" ry="10" fill="#F7A8BC"/>' % (-tilt, INK, INK))
    snout = ('<path d="M30 41 L34 41 L32 43 Z" fill="#E0566B"/><path d="M32 43 Q29 47 27 45 M32 43 Q35 47 37 45" '
             'fill="none" stroke="%s" stroke-width="1.6"/>' % INK)
    return animal("#FFFFFF", "#E4E4EE", ears, snout, t)


def bear(t):
    ears = ('<circle cx="14" cy="16" r="8" fill="#9A6233" stroke="%s" stroke-width="2.5"/>'
            '<circle cx="50" cy="16" r="8" fill="#9A6233" stroke="%s" stroke-width="2.5"/>' % (INK, INK))
    snout = ('<ellipse cx="32" cy="44" rx="8" ry="6" fill="#E8C9A0"/><ellipse cx="32" cy="41" rx="3.5" ry="2.5" '
             'fill="%s"/>' % INK)
    return animal("#B87A44", "#7E4D22", ears, snout, t, "nod" if t % 2 else "blink")


def panda(t):
    ears = ('<circle cx="14" cy="16" r="8" fill="#1E1E24"/><circle cx="50" cy="16" r="8" fill="#1E1E24"/>')
    patches = ('<ellipse cx="23" cy="32" rx="6" ry="7.5" fill="#1E1E24" transform="rotate(-20 23 32)"/>'
               '<ellipse cx="41" cy="32" rx="6" ry="7.5" fill="#1E1E24" transform="rotate(20 41 32)"/>')
    closed = t == 2
    e = ('<circle cx="24" cy="32" r="2.2" fill="#FFFFFF"/><circle cx="40" cy="32" r="2.2" fill="#FFFFFF"/>'
         if not closed else '<path d="M21 32 H27 M37 32 H43" stroke="#FFFFFF" stroke-width="2"/>')
    head = '<circle cx="32" cy="35" r="24" fill="#FFFFFF" stroke="%s" stroke-width="2.5"/>' % INK
    snout = '<ellipse cx="32" cy="42" rx="3.5" ry="2.5" fill="#1E1E24"/><path d="M29 47 Q32 49 35 47" ' \
            'fill="none" stroke="#1E1E24" stroke-width="1.8"/>'
    return moved(ears + head + patches + e + snout, angle=(0, 0, 0, 5)[t]), ""


def chick(t):
    defs = grad("fur", "#FFF59A", "#F5C800")
    jump = (0, -4, 0, -1)[t]
    body = ('<circle cx="32" cy="36" r="22" fill="url(#fur)" stroke="%s" stroke-width="2.5"/>'
            '<path d="M28 10 Q32 2 34 12 Q38 6 36 14" fill="#F5C800" stroke="%s" stroke-width="1.5"/>'
            '<circle cx="25" cy="32" r="3" fill="%s"/><circle cx="39" cy="32" r="3" fill="%s"/>'
            '<path d="M27 39 L37 39 L32 %d Z" fill="#F07A1A" stroke="%s" stroke-width="1.2"/>'
            % (INK, INK, INK, INK, 46 if t % 2 else 43, INK))
    return moved(body, dy=jump), defs


def frog(t):
    defs = grad("fur", "#A8E86A", "#3FA52A")
    eyes_ = ('<circle cx="20" cy="18" r="9" fill="#A8E86A" stroke="%s" stroke-width="2.5"/>'
             '<circle cx="44" cy="18" r="9" fill="#A8E86A" stroke="%s" stroke-width="2.5"/>'
             '<circle cx="20" cy="18" r="%.1f" fill="%s"/><circle cx="44" cy="18" r="%.1f" fill="%s"/>'
             % (INK, INK, 1 if t == 2 else 4, INK, 1 if t == 2 else 4, INK))
    head = '<ellipse cx="32" cy="38" rx="26" ry="20" fill="url(#fur)" stroke="%s" stroke-width="2.5"/>' % INK
    m = '<path d="M16 40 Q32 %d 48 40" fill="none" stroke="%s" stroke-width="2.5"/>' % (52 if t % 2 else 47, INK)
    return head + eyes_ + m + blush(0.4), defs


def apple(t):
    defs = grad("fill", "#FF8A7A", "#D01E2A")
    body = ('<path d="M32 18 C20 8 6 18 10 36 C13 52 24 58 32 54 C40 58 51 52 54 36 C58 18 44 8 32 18 Z" '
            'fill="url(#fill)" stroke="#7A1010" stroke-width="2"/><path d="M32 18 Q31 10 35 5" fill="none" '
            'stroke="#6B3A12" stroke-width="3"/><path d="M35 12 Q44 4 50 10 Q42 16 35 12 Z" fill="#4CB83A"/>'
            '<ellipse cx="21" cy="28" rx="4" ry="7" fill="#FFFFFF" opacity="0.45"/>')
    return moved(body, angle=(0, -6, 0, 6)[t]), defs


def watermelon(t):
    seeds = "".join('<ellipse cx="%d" cy="%d" rx="1.6" ry="2.6" fill="#1E1E1E"/>' % (x, y)
                    for x, y in ((22, 30), (32, 36), (42, 30), (27, 42), (37, 42)))
    body = ('<path d="M6 22 A26 26 0 0 0 58 22 Z" fill="#2E9E3A"/><path d="M10 22 A22 22 0 0 0 54 22 Z" '
            'fill="#F2F7D8"/><path d="M13 22 A19 19 0 0 0 51 22 Z" fill="#F0384A"/>' + seeds)
    bite = '<circle cx="%d" cy="22" r="6" fill="#FFFFFF"/>' % 52 if t >= 2 else ""
    return moved(body + bite, dy=12 + (0, -2, 0, -1)[t]), ""


def cake(t):
    flame = ('<path d="M32 %d Q28 14 32 10 Q36 14 32 %d Z" fill="#FFB400" stroke="#F06A00" stroke-width="1"/>'
             % (18, 18) if t % 2 == 0 else
             '<path d="M32 18 Q27 13 33 8 Q37 14 32 18 Z" fill="#FFD23A" stroke="#F06A00" stroke-width="1"/>')
    body = ('<rect x="12" y="34" width="40" height="20" rx="3" fill="#F7D7A8" stroke="%s" stroke-width="2"/>'
            '<path d="M12 38 Q17 44 22 38 Q27 44 32 38 Q37 44 42 38 Q47 44 52 38 V34 H12 Z" fill="#FF8FB5"/>'
            '<rect x="30" y="18" width="4" height="16" fill="#6FB8F0"/>' % INK + flame)
    return body, ""


def coffee(t):
    steam = "".join('<path d="M%d %d q-4 -5 0 -10 q4 -5 0 -10" fill="none" stroke="#B8B8C8" stroke-width="2.5" '
                    'opacity="%.2f" stroke-linecap="round"/>' % (x, 26 - 2 * ((t + k) % 2), 0.9 - 0.25 * ((t + k) % 3))
                    for k, x in enumerate((24, 34)))
    body = ('<path d="M12 28 H46 V44 Q46 56 29 56 Q12 56 12 44 Z" fill="#FFFFFF" stroke="%s" stroke-width="2.5"/>'
            '<path d="M46 32 Q56 32 55 40 Q54 47 45 46" fill="none" stroke="%s" stroke-width="2.5"/>'
            '<ellipse cx="29" cy="30" rx="15" ry="2.5" fill="#7A4A1E"/>' % (INK, INK))
    return steam + body, ""


def icecream(t):
    cone = ('<path d="M20 34 L32 60 L44 34 Z" fill="#E5A656" stroke="#8A5A20" stroke-width="2"/>'
            '<path d="M24 38 L38 52 M40 38 L28 52" stroke="#8A5A20" stroke-width="1.2"/>')
    scoop = ('<circle cx="32" cy="28" r="13" fill="#FFB6D0" stroke="#C4587E" stroke-width="2"/>'
             '<circle cx="26" cy="18" r="9" fill="#FFF4D6" stroke="#C9A55A" stroke-width="2"/>'
             '<circle cx="39" cy="18" r="9" fill="#A0612E" stroke="#5A3010" stroke-width="2"/>'
             '<circle cx="32" cy="%d" r="3" fill="#E8254A"/>' % (7 - (t % 2)))
    return moved(cone + scoop, angle=(0, 4, 0, -4)[t]), ""


def candy(t):
    body = ('<g transform="rotate(%d 32 32)"><path d="M6 24 L18 32 L6 40 Z M58 24 L46 32 L58 40 Z" '
            'fill="#7AD0F0" stroke="#2E86C8" stroke-width="2"/><circle cx="32" cy="32" r="14" fill="#FF6FA0" '
            'stroke="#B8285E" stroke-width="2"/><path d="M22 26 Q32 20 42 30 M22 36 Q32 30 42 40" fill="none" '
            'stroke="#FFFFFF" stroke-width="3"/></g>' % (t * 20 - 30))
    return body, ""


def cherry(t):
    swing = (0, 6, 0, -6)[t]
    body = ('<g transform="rotate(%d 34 8)"><path d="M34 8 Q24 22 20 40 M34 8 Q40 24 44 40" fill="none" '
            'stroke="#3E8A2A" stroke-width="2.5"/><circle cx="20" cy="44" r="10" fill="#D0142A" stroke="#7A0A14" '
            'stroke-width="2"/><circle cx="44" cy="44" r="10" fill="#E0202E" stroke="#7A0A14" stroke-width="2"/>'
            '<circle cx="16" cy="40" r="2.5" fill="#FFFFFF" opacity="0.6"/></g>' % swing)
    return body, ""


def beer(t):
    defs = lin("fill", "#FFD23A", "#E89A00")
    foam = "".join('<circle cx="%d" cy="%d" r="%d" fill="#FFFFFF" stroke="#D8D8D8" stroke-width="1"/>'
                   % (x, 16 - (t % 2) * (k % 2) * 2, r) for k, (x, r) in enumerate(((18, 6), (27, 7), (37, 6), (45, 5))))
    bubbles = "".join('<circle cx="%d" cy="%d" r="1.5" fill="#FFF4B0"/>' % (x, 48 - 7 * ((t + k) % 4))
                      for k, x in enumerate((22, 30, 38)))
    body = ('<rect x="13" y="18" width="36" height="40" rx="4" fill="url(#fill)" stroke="#8A5A00" stroke-width="2.5"/>'
            '<path d="M49 26 H55 Q58 26 58 30 V44 Q58 48 55 48 H49" fill="none" stroke="#8A5A00" stroke-width="3"/>')
    return body + bubbles + foam, defs


def sun(t):
    rays = "".join('<path d="M32 2 L35 12 L29 12 Z" fill="#FF9A1A" transform="rotate(%d 32 32)"/>'
                   % (a + t * 11) for a in range(0, 360, 45))
    disc = ('<circle cx="32" cy="32" r="15" fill="#FFD23A" stroke="#F07A00" stroke-width="2"/>'
            '<path d="M24 31 Q27 27 30 31 M34 31 Q37 27 40 31" fill="none" stroke="%s" stroke-width="2" '
            'stroke-linecap="round"/><path d="M26 37 Q32 42 38 37" fill="none" stroke="%s" stroke-width="2" '
            'stroke-linecap="round"/>' % (INK, INK))
    return rays + disc, ""


def moon(t):
    stars = "".join('<path d="M%d %d l1.5 4 l4 0 l-3.2 2.5 l1.2 4 l-3.5 -2.5 l-3.5 2.5 l1.2 -4 l-3.2 -2.5 l4 0 Z" '
                    'fill="#FFE36A" opacity="%.2f"/>' % (x, y, 1.0 if (t + k) % 2 == 0 else 0.3)
                    for k, (x, y) in enumerate(((48, 8), (54, 30), (42, 48))))
    body = ('<path d="M36 6 A26 26 0 1 0 46 50 A20 20 0 1 1 36 6 Z" fill="#FFE36A" stroke="#C9A000" '
            'stroke-width="2"/>')
    return body + stars, ""


def star(t):
    s = (1.0, 1.08, 1.14, 1.08)[t]
    pts = []
    for i in range(10):
        r = 27 if i % 2 == 0 else 11
        a = -math.pi / 2 + i * math.pi / 5
        pts.append("%.1f %.1f" % (32 + r * math.cos(a), 33 + r * math.sin(a)))
    body = '<path d="M%s Z" fill="url(#fill)" stroke="#C98A00" stroke-width="2" stroke-linejoin="round"/>' % " L".join(pts)
    return moved(body, scale=s), grad("fill", "#FFF6A0", "#FFBE0A")


def rain(t):
    drops = "".join('<path d="M%d %d q-3 5 0 7 q3 -2 0 -7 Z" fill="#3D8EE0"/>' % (x, 38 + 5 * ((t + k) % 3))
                    for k, x in enumerate((20, 30, 40, 48)))
    cloud = ('<path d="M14 36 Q6 36 8 28 Q10 20 18 22 Q20 10 32 12 Q42 12 44 20 Q56 18 56 28 Q56 36 48 36 Z" '
             'fill="#DDE7F2" stroke="#7A8FA6" stroke-width="2"/>')
    return drops + cloud, ""


def snowflake(t):
    arms = "".join('<g transform="rotate(%d 32 32)"><path d="M32 6 V58 M32 14 L26 8 M32 14 L38 8 M32 50 L26 56 '
                   'M32 50 L38 56" stroke="#3DA0E8" stroke-width="3" stroke-linecap="round" fill="none"/></g>'
                   % (a + t * 15) for a in (0, 60, 120))
    return arms + '<circle cx="32" cy="32" r="4" fill="#BFE4FF" stroke="#3DA0E8" stroke-width="2"/>', ""


def flower(t):
    petals = "".join('<ellipse cx="32" cy="15" rx="7" ry="11" fill="#FF7FB0" stroke="#C4306A" stroke-width="1.5" '
                     'transform="rotate(%d 32 26)"/>' % a for a in range(0, 360, 72))
    head = '<g transform="rotate(%d 32 26)">%s<circle cx="32" cy="26" r="6" fill="#FFD23A"/></g>' % (t * 18, petals)
    stem = ('<path d="M32 36 Q30 48 32 60" fill="none" stroke="#3E8A2A" stroke-width="3"/>'
            '<path d="M31 50 Q22 44 18 50 Q24 55 31 52 Z" fill="#4CB83A"/>')
    return stem + head, ""


def rainbow(t):
    colours = ("#E8343A", "#F59A1A", "#F5D21A", "#3DB83A", "#2E86E0", "#7A4AD0")
    arcs = "".join('<path d="M%d 46 A%d %d 0 0 1 %d 46" fill="none" stroke="%s" stroke-width="4" opacity="%.2f"/>'
                   % (6 + 4 * i, 26 - 4 * i, 26 - 4 * i, 58 - 4 * i, c, 1.0 if i <= t + 2 else 0.35)
                   for i, c in enumerate(colours))
    clouds = ('<ellipse cx="10" cy="48" rx="9" ry="6" fill="#FFFFFF" stroke="#B8C8D8" stroke-width="1.5"/>'
              '<ellipse cx="54" cy="48" rx="9" ry="6" fill="#FFFFFF" stroke="#B8C8D8" stroke-width="1.5"/>')
    return arcs + clouds, ""


def lightning(t):
    body = ('<path d="M36 4 L14 36 H30 L24 60 L50 24 H34 L42 4 Z" fill="%s" stroke="#C98A00" stroke-width="2" '
            'stroke-linejoin="round"/>' % ("#FFE13A" if t % 2 == 0 else "#FFF8C0"))
    return moved(body, scale=(1.0, 1.06, 1.0, 0.96)[t]), ""


HEART = "M32 56 C10 40 4 28 10 18 C16 8 28 10 32 20 C36 10 48 8 54 18 C60 28 54 40 32 56 Z"


def heart(t):
    body = '<path d="%s" fill="url(#fill)" stroke="#9A0E26" stroke-width="2.5"/>' % HEART
    shine = '<ellipse cx="19" cy="22" rx="4" ry="6" fill="#FFFFFF" opacity="0.5" transform="rotate(-30 19 22)"/>'
    return moved(body + shine, scale=(1.0, 1.1, 1.0, 1.1)[t]), grad("fill", "#FF8A9A", "#D0142A")


def broken(t):
    gap = (0, 2, 4, 2)[t]
    left = '<clipPath id="l"><path d="M0 0 H32 L28 24 L35 34 L29 64 H0 Z"/></clipPath>'
    right = '<clipPath id="r"><path d="M64 0 H32 L28 24 L35 34 L29 64 H64 Z"/></clipPath>'
    body = '<path d="%s" fill="url(#fill)" stroke="#9A0E26" stroke-width="2.5"/>' % HEART
    return ('<g transform="translate(%d 0) rotate(%d 32 56)" clip-path="url(#l)">%s</g>'
            '<g transform="translate(%d 0) rotate(%d 32 56)" clip-path="url(#r)">%s</g>'
            % (-gap, -gap, body, gap, gap, body)), grad("fill", "#FF8A9A", "#D0142A") + left + right


def music(t):
    body = ('<path d="M24 48 V14 L50 8 V42" fill="none" stroke="#5A3AD0" stroke-width="4"/>'
            '<ellipse cx="18" cy="48" rx="8" ry="6" fill="#5A3AD0"/><ellipse cx="44" cy="42" rx="8" ry="6" '
            'fill="#5A3AD0"/><path d="M24 20 L50 14" stroke="#5A3AD0" stroke-width="4"/>')
    return moved(body, dy=(0, -4, 0, -2)[t], angle=(0, -5, 0, 5)[t]), ""


def gift(t):
    lid = (0, -5, -2, 0)[t]
    body = ('<rect x="10" y="28" width="44" height="30" rx="2" fill="#E8343A" stroke="#8A1010" stroke-width="2"/>'
            '<rect x="28" y="28" width="8" height="30" fill="#FFD23A"/>'
            '<g transform="translate(0 %d)"><rect x="7" y="20" width="50" height="10" rx="2" fill="#F0484E" '
            'stroke="#8A1010" stroke-width="2"/><rect x="28" y="20" width="8" height="10" fill="#FFD23A"/>'
            '<path d="M32 20 Q20 6 16 14 Q14 20 32 20 Q44 20 48 14 Q44 6 32 20 Z" fill="#FFD23A" '
            'stroke="#B88A00" stroke-width="1.5"/></g>' % lid)
    return body, ""


def balloon(t):
    body = ('<ellipse cx="32" cy="24" rx="16" ry="19" fill="url(#fill)" stroke="#2E5AC8" stroke-width="2"/>'
            '<path d="M30 43 L34 43 L32 46 Z" fill="#2E5AC8"/><path d="M32 46 Q28 52 32 56 Q36 60 32 64" '
            'fill="none" stroke="#7A8FA6" stroke-width="1.5"/><ellipse cx="26" cy="16" rx="4" ry="6" '
            'fill="#FFFFFF" opacity="0.5"/>')
    return moved(body, dy=(0, -3, -4, -2)[t], angle=(0, 3, 0, -3)[t]), grad("fill", "#8AB8FF", "#2E6AE0")


def fire(t):
    flick = (0, 3, -2, 1)[t]
    body = ('<path d="M32 4 Q%d 18 46 26 Q54 36 48 48 Q42 60 32 60 Q20 60 15 48 Q10 36 20 26 Q22 34 26 34 '
            'Q22 18 32 4 Z" fill="url(#fill)" stroke="#B83A00" stroke-width="2"/>'
            '<path d="M32 30 Q%d 40 40 46 Q40 56 32 56 Q24 56 24 48 Q24 40 32 30 Z" fill="#FFE36A"/>'
            % (36 + flick, 36 - flick))
    return body, lin("fill", "#FF9A2A", "#E8341A")


def check(t):
    body = ('<circle cx="32" cy="32" r="26" fill="url(#fill)" stroke="#1E7A2E" stroke-width="2.5"/>'
            '<path d="M18 33 L28 43 L47 22" fill="none" stroke="#FFFFFF" stroke-width="6" stroke-linecap="round" '
            'stroke-linejoin="round"/>')
    return moved(body, scale=(1.0, 1.08, 1.0, 0.95)[t]), grad("fill", "#7AE08A", "#2EA83E")


def bomb(t):
    spark = "".join('<path d="M48 10 L%d %d" stroke="#FFB400" stroke-width="2.5" stroke-linecap="round"/>'
                    % (48 + int(7 * math.cos(a + t)), 10 + int(7 * math.sin(a + t))) for a in (0, 1.6, 3.2, 4.8))
    body = ('<circle cx="28" cy="38" r="20" fill="url(#fill)" stroke="#101018" stroke-width="2"/>'
            '<rect x="34" y="14" width="10" height="8" rx="2" fill="#4A4A58" transform="rotate(35 39 18)"/>'
            '<path d="M42 16 Q46 8 48 10" fill="none" stroke="#8A6A3A" stroke-width="2.5"/>'
            '<ellipse cx="20" cy="30" rx="5" ry="7" fill="#FFFFFF" opacity="0.3"/>')
    return moved(body, dx=(0, 1, 0, -1)[t]) + spark, grad("fill", "#6A6A7A", "#1A1A24")


# The noble emoticons, drawn larger, in gold and gems.

GOLD = lin("gold", "#FFF1A0", "#D89A00")


def sparkle(x, y, s, alpha):
    return ('<path transform="translate(%.1f %.1f) scale(%.2f)" d="M0 -6 L1.5 -1.5 L6 0 L1.5 1.5 L0 6 L-1.5 1.5 '
            'L-6 0 L-1.5 -1.5 Z" fill="#FFFFFF" opacity="%.2f"/>' % (x, y, s, alpha))


def crown(t):
    body = ('<path d="M8 50 L6 18 L20 32 L32 10 L44 32 L58 18 L56 50 Z" fill="url(#gold)" stroke="#8A5A00" '
            'stroke-width="2" stroke-linejoin="round"/><rect x="8" y="48" width="48" height="8" rx="2" '
            'fill="url(#gold)" stroke="#8A5A00" stroke-width="2"/><circle cx="32" cy="38" r="5" fill="#E8254A" '
            'stroke="#7A0A14" stroke-width="1.5"/><circle cx="18" cy="42" r="3.5" fill="#2E86E0"/>'
            '<circle cx="46" cy="42" r="3.5" fill="#2EA83E"/><circle cx="6" cy="18" r="3" fill="#FFE36A"/>'
            '<circle cx="32" cy="10" r="3" fill="#FFE36A"/><circle cx="58" cy="18" r="3" fill="#FFE36A"/>')
    glint = sparkle((14, 26, 40, 52)[t], (30, 22, 30, 26)[t], 1.2, 0.95)
    return body + glint, GOLD


def diamond(t):
    body = ('<path d="M18 10 H46 L58 24 L32 58 L6 24 Z" fill="url(#gem)" stroke="#1E5AA8" stroke-width="2" '
            'stroke-linejoin="round"/><path d="M6 24 H58 M18 10 L26 24 L32 58 M46 10 L38 24 L32 58 M26 24 '
            'L32 10 L38 24" fill="none" stroke="#FFFFFF" stroke-width="1.2" opacity="0.8"/>')
    sparks = sparkle((14, 50, 44, 22)[t], (14, 12, 40, 36)[t], 1.4, 1.0) + \
        sparkle((50, 18, 24, 46)[t], (34, 40, 12, 18)[t], 0.8, 0.8)
    return moved(body, scale=(1.0, 1.03, 1.0, 0.98)[t]) + sparks, lin("gem", "#BFEFFF", "#3D8EE0")


def trophy(t):
    body = ('<path d="M18 8 H46 V24 Q46 40 32 42 Q18 40 18 24 Z" fill="url(#gold)" stroke="#8A5A00" '
            'stroke-width="2"/><path d="M18 14 H8 Q8 30 20 32 M46 14 H56 Q56 30 44 32" fill="none" '
            'stroke="#C98A00" stroke-width="3"/><rect x="28" y="42" width="8" height="8" fill="url(#gold)"/>'
            '<rect x="16" y="50" width="32" height="8" rx="2" fill="#8A4A1E" stroke="#4A2A0E" stroke-width="1.5"/>'
            '<path d="M32 14 l2.5 6 l6 0 l-5 4 l2 6 l-5.5 -4 l-5.5 4 l2 -6 l-5 -4 l6 0 Z" fill="#FFFFFF" '
            'opacity="0.85"/>')
    return moved(body, dy=(0, -2, 0, 0)[t]) + sparkle(48, 8 + 2 * t, 1.0, 1.0 - 0.2 * t), GOLD


def rocket(t):
    flame = ('<path d="M22 43 Q32 %d 42 43 Z" fill="#FF7A1A"/><path d="M27 43 Q32 %d 37 43 Z" fill="#FFE36A"/>'
             % ((66, 60, 68, 62)[t], (58, 54, 60, 56)[t]))
    body = ('<path d="M32 4 Q46 16 44 44 H20 Q18 16 32 4 Z" fill="url(#hull)" stroke="#4A4A6A" stroke-width="2"/>'
            '<circle cx="32" cy="24" r="6" fill="#6EC3F5" stroke="#2E5AC8" stroke-width="2"/>'
            '<path d="M20 32 L10 46 L20 44 Z M44 32 L54 46 L44 44 Z" fill="#E8343A" stroke="#8A1010" '
            'stroke-width="1.5"/>')
    return moved(flame + body, dy=(0, -2, -1, -3)[t]), lin("hull", "#FFFFFF", "#B8C0D8")


# Number, hint, drawing, delays (hundredths of a second).
EMOTIONS = [
    [("微笑", smile, (60, 20, 15, 30)), ("大笑", laugh, (15, 15, 15, 15)), ("眨眼", wink, (30, 20, 30, 20)),
     ("流泪", cry, (20, 20, 20, 20)), ("生气", angry, (12, 12, 12, 12)), ("惊讶", surprised, (25, 15, 40, 15)),
     ("酷", cool, (20, 10, 10, 40)), ("困", sleepy, (40, 40, 40, 40))],
    [("喜欢", love, (25, 25, 25, 25)), ("害羞", shy, (30, 20, 20, 30)), ("调皮", tongue, (20, 20, 20, 20)),
     ("流汗", sweat, (25, 25, 25, 25)), ("晕", dizzy, (15, 15, 15, 15)), ("思考", think, (40, 40, 40, 40)),
     ("亲亲", kiss, (20, 20, 20, 20)), ("难过", sad, (30, 30, 30, 30))],
    [("小猫", cat, (40, 20, 15, 20)), ("小狗", dog, (20, 20, 20, 20)), ("小猪", pig, (25, 25, 25, 25)),
     ("兔子", rabbit, (30, 30, 15, 30)), ("小熊", bear, (30, 20, 15, 20)), ("熊猫", panda, (40, 20, 15, 30)),
     ("小鸡", chick, (15, 15, 15, 15)), ("青蛙", frog, (30, 30, 15, 30))],
    [("苹果", apple, (20, 20, 20, 20)), ("西瓜", watermelon, (30, 20, 30, 20)), ("蛋糕", cake, (15, 15, 15, 15)),
     ("咖啡", coffee, (25, 25, 25, 25)), ("冰淇淋", icecream, (25, 25, 25, 25)), ("糖果", candy, (15, 15, 15, 15)),
     ("樱桃", cherry, (20, 20, 20, 20)), ("啤酒", beer, (20, 20, 20, 20))],
    [("太阳", sun, (15, 15, 15, 15)), ("月亮", moon, (40, 40, 40, 40)), ("星星", star, (15, 15, 15, 15)),
     ("下雨", rain, (15, 15, 15, 15)), ("雪花", snowflake, (20, 20, 20, 20)), ("花朵", flower, (20, 20, 20, 20)),
     ("彩虹", rainbow, (20, 20, 20, 60)), ("闪电", lightning, (10, 10, 10, 50))],
    [("爱心", heart, (25, 15, 25, 15)), ("心碎", broken, (20, 20, 40, 20)), ("音乐", music, (20, 20, 20, 20)),
     ("礼物", gift, (40, 15, 15, 20)), ("气球", balloon, (25, 25, 25, 25)), ("火", fire, (10, 10, 10, 10)),
     ("对", check, (30, 15, 30, 15)), ("炸弹", bomb, (10, 10, 10, 10))],
    [(None, crown, (20, 20, 20, 20)), (None, diamond, (20, 20, 20, 20)), (None, trophy, (20, 20, 20, 20)),
     (None, rocket, (10, 10, 10, 10))],
]


def numbered():
    """(number, group, hint, drawing, delays) of every emoticon."""
    for g, items in enumerate(EMOTIONS):
        for i, (hint, draw, delays) in enumerate(items):
            yield (g + 1) * 1000 + i, g, hint, draw, delays


def has_small(n):
    return n < 2000 or n >= 7000


def outputs():
    files = ["Emotion.xml"]
    for n, _, _, _, _ in numbered():
        files.append("%d.gif" % n)
        if has_small(n):
            files.append("small/%d.png" % n)
    return files


# ---- writing ---------------------------------------------------------------------------

def fail(message):
    sys.stderr.write("emotions: " + message + "\n")
    sys.exit(1)


def render(rsvg, svg_text, svg_path, png_path, size):
    with open(svg_path, "w", encoding="utf-8") as f:
        f.write(svg_text)
    r = subprocess.run([rsvg, "--format", "png", "--width", str(size), "--height", str(size), "--output",
                        png_path, svg_path], capture_output=True, text=True)
    if r.returncode != 0:
        fail("%s: %s" % (svg_path, r.stderr.strip()))


def write_gif(path, frames, delays):
    """frames: lists of RGBA pixels of one size; one shared palette with the
    transparent entry last; each frame replaces the whole picture."""
    width, height = frames[0][0], frames[0][1]
    colours = [[on_white(p) for row in rows for p in row] for _, _, rows in frames]
    pal = palette_of([c for fc in colours for c in fc])
    transparent = len(pal)
    entries = pal + [(255, 255, 255)]
    bits = 1
    while (1 << bits) < len(entries):
        bits += 1
    entries += [(0, 0, 0)] * ((1 << bits) - len(entries))
    min_size = max(2, bits)
    cache = {}
    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", width, height, 0x80 | 0x70 | (bits - 1), 0, 0)
    for r, g, b in entries:
        gif += bytes((r, g, b))
    # Loops for ever.
    gif += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for fc, delay in zip(colours, delays):
        indices = [transparent if c is None else nearest(c, pal, cache) for c in fc]
        # Disposal 2: the frame's area goes back to the background (clear)
        # before the next one, so that no frame shows through another.
        gif += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, (2 << 2) | 0x01, delay, transparent, 0)
        gif += struct.pack("<BHHHHB", 0x2C, 0, 0, width, height, 0)
        gif.append(min_size)
        data = lzw(indices, min_size)
        for i in range(0, len(data), 255):
            chunk = data[i:i + 255]
            gif.append(len(chunk))
            gif += chunk
        gif.append(0)
    gif += b"\x3b"
    with open(path, "wb") as f:
        f.write(gif)


def write_xml(path):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<root>", "  <Group>"]
    for g, (caption, w, h, cols) in enumerate(GROUPS):
        out.append('    <Item_%d Caption="%s" ItemWidth="%d" ItemHeight="%d" ColumnCount="%d"/>'
                   % (g, caption, w, h, cols))
    out += ["  </Group>", "  <Hint>"]
    for n, _, hint, _, _ in numbered():
        if hint:
            out.append('    <ID_%d Hint="%s"/>' % (n, hint))
    out += ["  </Hint>", "</root>", ""]
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out))


def main(argv):
    if len(argv) == 2 and argv[1] == "--list":
        print("\n".join(outputs()))
        return
    if len(argv) != 4:
        fail("usage: emotions.py RSVG_CONVERT WORKDIR OUTDIR | --list")
    rsvg, work, out = argv[1:]
    os.makedirs(work, exist_ok=True)
    os.makedirs(os.path.join(out, "small"), exist_ok=True)
    write_xml(os.path.join(out, "Emotion.xml"))
    for n, g, _, draw, delays in numbered():
        size = NOBLE_SIZE if g == len(EMOTIONS) - 1 else SIZE
        frames = []
        for t in range(FRAMES):
            body, defs = draw(t)
            base = os.path.join(work, "%d_%d" % (n, t))
            render(rsvg, svg(body, defs), base + ".svg", base + ".png", size)
            try:
                frames.append(read_png(base + ".png", 1024))
            except (OSError, PngError) as e:
                fail(str(e))
        write_gif(os.path.join(out, "%d.gif" % n), frames, delays)
        if has_small(n):
            body, defs = draw(0)
            small = NOBLE_SMALL if n >= 7000 else SIZE
            render(rsvg, svg(body, defs), os.path.join(work, "%d_small.svg" % n),
                   os.path.join(out, "small", "%d.png" % n), small)


if __name__ == "__main__":
    main(sys.argv)
