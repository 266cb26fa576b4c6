#!/usr/bin/env python3
"""Writes the SVG pictures of the room window and its video slots: the
button strips (one frame per state, side by side), the application icons,
the small icons of the panels and the slot backgrounds. Run it after
changing a picture; its output is kept beside it and rendered to PNG by
the asset build.

usage: pictures.py [FOLDER]   (default: this script's folder)

Strips of four frames are up, hot, down, disabled; check-box strips add
the same four checked; the video slot's strips have a fifth frame, a copy
of the first.
"""
import os
import sys

BLUE = "#2a5f99"
LIGHT = "#dde7f2"
FONT = "WenQuanYi Zen Hei"

# ---- glyphs: SVG drawing in a 20 x 20 box, in colour c ---------------------


def g_speaker(c):
    return ('<path d="M3 7.5h3.5l4.5-4v13l-4.5-4H3z" fill="%s"/>'
            '<path d="M13.5 7a4 4 0 0 1 0 6M15.5 4.8a7 7 0 0 1 0 10.4" stroke="%s" stroke-width="1.6" '
            'fill="none" stroke-linecap="round"/>' % (c, c))


def g_mic(c):
    return ('<rect x="7.5" y="2.5" width="5" height="9.5" rx="2.5" fill="%s"/>'
            '<path d="M5 9.5a5 5 0 0 0 10 0M10 14.5v3M6.5 17.5h7" stroke="%s" stroke-width="1.6" '
            'fill="none" stroke-linecap="round"/>' % (c, c))


def g_camera(c):
    return ('<rect x="2" y="5.5" width="11" height="9" rx="1.5" fill="%s"/>'
            '<path d="M13.5 9l4.5-3v8l-4.5-3z" fill="%s"/>' % (c, c))


def g_snapshot(c):
    return ('<path d="M3 6.5h3l1.5-2h5l1.5 2h3v9.5H3z" fill="%s"/>'
            '<circle cx="10" cy="11" r="3" fill="none" stroke="#ffffff" stroke-width="1.4"/>' % c)


def g_zoom(c):
    return ('<circle cx="8.5" cy="8.5" r="5" fill="none" stroke="%s" stroke-width="1.8"/>'
            '<path d="M12.2 12.2l4.8 4.8M6 8.5h5M8.5 6v5" stroke="%s" stroke-width="1.8" '
            'stroke-linecap="round"/>' % (c, c))


def g_rec_video(c):
    return g_camera(c) + '<circle cx="16" cy="4" r="3" fill="#e53935"/>'


def g_rec_audio(c):
    return g_mic(c) + '<circle cx="16" cy="4" r="3" fill="#e53935"/>'


def g_gear(c):
    teeth = "".join('<rect x="8.6" y="1.5" width="2.8" height="4" rx="0.6" fill="%s" '
                    'transform="rotate(%d 10 10)"/>' % (c, a) for a in range(0, 360, 45))
    return teeth + ('<circle cx="10" cy="10" r="5.6" fill="%s"/><circle cx="10" cy="10" r="2.2" '
                    'fill="#ffffff"/>' % c)


def g_cancel(c):
    return ('<path d="M5 5l10 10M15 5L5 15" stroke="%s" stroke-width="2.4" '
            'stroke-linecap="round"/>' % c)


def g_get(c):
    return '<path d="M10 3l6 7h-4v7H8v-7H4z" fill="%s"/>' % c


def g_clock(c):
    return ('<circle cx="10" cy="10" r="7" fill="none" stroke="%s" stroke-width="1.8"/>'
            '<path d="M10 5.5V10l3 2" stroke="%s" stroke-width="1.8" fill="none" '
            'stroke-linecap="round"/>' % (c, c))


def g_lock(c, shut):
    shackle = "M6.5 9V6.5a3.5 3.5 0 0 1 7 0V9" if shut else "M6.5 9V6.5a3.5 3.5 0 0 1 7 0"
    return ('<path d="%s" stroke="%s" stroke-width="1.8" fill="none"/>'
            '<rect x="4.5" y="9" width="11" height="8.5" rx="1.5" fill="%s"/>' % (shackle, c, c))


def g_clear(c):
    return ('<path d="M5 6h10l-1 11H6zM4 6h12M8 6V4h4v2" stroke="%s" stroke-width="1.5" '
            'fill="none" stroke-linejoin="round"/>' % c)


def g_slash():
    return '<path d="M3.5 16.5l13-13" stroke="#e53935" stroke-width="2.2" stroke-linecap="round"/>'


# ---- frames ----------------------------------------------------------------

def svg(w, h, body, comment):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '  <!-- %s -->\n%s\n</svg>\n' % (w, h, w, h, comment, body))


def icon_frame(x, size, glyph, state, dark=False, slash=False):
    """One state of an icon button: up plain, hot on a light face, down on
    a deeper face one pixel lower, disabled grey."""
    base = LIGHT if dark else BLUE
    face = {"up": None, "hot": "#ffffff" if not dark else "#3b4f66",
            "down": "#c9d8ea" if not dark else "#14202b", "dis": None}[state]
    colour = "#9aa6b2" if state == "dis" else base
    parts = []
    if face:
        parts.append('<rect x="%.1f" y="0.5" width="%d" height="%d" rx="3" fill="%s" stroke="%s"/>'
                     % (x + 0.5, size - 1, size - 1, face, "#8fb0d3" if not dark else "#5a7590"))
    dy = 1 if state == "down" else 0
    scale = size / 20.0
    inner = glyph(colour) + (g_slash() if slash else "")
    parts.append('<g transform="translate(%g %g) scale(%g)">%s</g>' % (x, dy, scale, inner))
    return "".join(parts)


STATES = ["up", "hot", "down", "dis"]


def strip(size, specs, dark=False):
    """Frames side by side, one per (glyph, state, slashed) of specs."""
    body = [icon_frame(i * size, size, glyph, state, dark, slash)
            for i, (glyph, state, slash) in enumerate(specs)]
    return len(specs) * size, size, "\n".join("  " + b for b in body)


def icon_strip(glyph, size, dark=False):
    return strip(size, [(glyph, s, False) for s in STATES], dark)


def check_strip(glyph, size, checked_glyph=None, slash=True):
    """Eight frames: the four states, then the four checked ones (the other
    glyph, or the same one struck through)."""
    other = checked_glyph or glyph
    return strip(size, [(glyph, s, False) for s in STATES] + [(other, s, slash) for s in STATES])


def slot_strip(glyph):
    """A video slot button: the four states and the up frame again."""
    return strip(20, [(glyph, s, False) for s in STATES] + [(glyph, "up", False)], dark=True)


def mic_button(caption, colours):
    """The 96 x 30 microphone button: a rounded face with a microphone and
    the caption, four states."""
    w, h = 96, 30
    out = []
    for i, state in enumerate(["up", "hot", "down", "dis"]):
        top, bottom = colours if state != "dis" else ("#d5d9de", "#b8bfc7")
        if state == "hot":
            top, bottom = colours[0], colours[0]
        gid = "m%d" % i
        x = i * w
        dy = 1 if state == "down" else 0
        out.append('<defs><linearGradient id="%s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
                   '<stop offset="1" stop-color="%s"/></linearGradient></defs>' % (gid, top, bottom))
        out.append('<rect x="%.1f" y="%.1f" width="%d" height="%d" rx="5" fill="url(#%s)" stroke="%s"/>'
                   % (x + 0.5, 0.5 + dy, w - 1, h - 2, gid, "#7a4a10" if state != "dis" else "#9aa0a6"))
        out.append('<g transform="translate(%d %d) scale(0.9)">%s</g>' % (x + 8, 5 + dy, g_mic("#ffffff")))
        out.append('<text x="%d" y="%d" font-family="%s" font-size="13" fill="#ffffff" '
                   'text-anchor="middle">%s</text>' % (x + 57, 19 + dy, FONT, caption))
    return w * 4, h, "\n".join("  " + o for o in out)


APP_ICONS = [  # file stem, character, top colour, bottom colour
    ("usercenter", "我", "#4f9be8", "#2a66b8"),
    ("score2money", "兑", "#f2a93b", "#d27a12"),
    ("dice", "骰", "#e8574f", "#b8302a"),
    ("car", "盘", "#8f6ee0", "#5e3fb3"),
    ("sumbo", "宝", "#e0587f", "#b02f56"),
    ("guess", "拳", "#3fb67a", "#218552"),
    ("wb", "挖", "#c98a3a", "#95601d"),
    ("eraser", "擦", "#5bb8c9", "#2f8799"),
    ("vokta", "棋", "#6b7fd6", "#3f51a8"),
    ("tarnel", "地", "#e57a3c", "#b5501a"),
    ("nn", "牛", "#d9464a", "#a52226"),
    ("egg", "蛋", "#e6b422", "#b98a08"),
]


def app_icon(char, top, bottom):
    s = 44
    out = []
    for i, state in enumerate(["up", "hot", "down", "dis"]):
        t, b = (top, bottom) if state != "dis" else ("#c3c8ce", "#9aa1a9")
        if state == "hot":
            t = "#ffffff"
        gid = "a%d" % i
        x = i * s
        dy = 1 if state == "down" else 0
        out.append('<defs><linearGradient id="%s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
                   '<stop offset="%s" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient></defs>'
                   % (gid, t, "0.15" if state == "hot" else "0", top if state == "hot" else t, b))
        out.append('<rect x="%d" y="%d" width="%d" height="%d" rx="9" fill="url(#%s)"/>'
                   % (x + 2, 2 + dy, s - 4, s - 5, gid))
        out.append('<rect x="%d" y="%d" width="%d" height="%d" rx="7" fill="#ffffff" opacity="0.18"/>'
                   % (x + 5, 4 + dy, s - 10, 14))
        out.append('<text x="%d" y="%d" font-family="%s" font-size="22" font-weight="bold" fill="#ffffff" '
                   'text-anchor="middle">%s</text>' % (x + s // 2, 30 + dy, FONT, char))
    return s * 4, s, "\n".join("  " + o for o in out)


def small(name):
    """The single small pictures (16 to 18 pixels)."""
    if name == "logo":
        return 18, 18, ('  <path d="M2 3.5h14a1.5 1.5 0 0 1 1.5 1.5v7.5a1.5 1.5 0 0 1-1.5 1.5H8l-4 3v-3H2'
                        'a1.5 1.5 0 0 1-1.5-1.5V5A1.5 1.5 0 0 1 2 3.5z" fill="#f5c542" stroke="#c99a1a"/>\n'
                        '  <circle cx="5.5" cy="8.8" r="1.3" fill="#7a5a00"/><circle cx="9" cy="8.8" r="1.3" '
                        'fill="#7a5a00"/><circle cx="12.5" cy="8.8" r="1.3" fill="#7a5a00"/>')
    if name == "money":
        return 16, 16, ('  <circle cx="8" cy="8" r="7" fill="#f6c343" stroke="#c8901a"/>\n'
                        '  <circle cx="8" cy="8" r="4.6" fill="none" stroke="#fff3c4" stroke-width="1"/>\n'
                        '  <rect x="6.5" y="6.5" width="3" height="3" fill="#c8901a"/>')
    if name == "gold":
        return 16, 16, ('  <path d="M8 1.5l6 5-6 8-6-8z" fill="#5cb3f0" stroke="#2a7ab8"/>\n'
                        '  <path d="M2 6.5h12M5.5 6.5L8 14.5l2.5-8M5 2.8l1 3.7M11 2.8l-1 3.7" stroke="#ffffff" '
                        'stroke-width="0.8" fill="none" opacity="0.8"/>')
    if name == "gift":
        return 18, 18, ('  <rect x="2" y="7" width="14" height="9.5" rx="1" fill="#e8574f"/>\n'
                        '  <rect x="1" y="4.5" width="16" height="3.5" rx="1" fill="#f07a6e"/>\n'
                        '  <rect x="8" y="4.5" width="2" height="12" fill="#f6c343"/>\n'
                        '  <path d="M9 4.5C7 1 4 1.5 5 3.5S9 4.5 9 4.5zM9 4.5c2-3.5 5-3 4-1S9 4.5 9 4.5z" '
                        'fill="none" stroke="#f6c343" stroke-width="1.3"/>')
    if name == "horn":
        return 18, 18, ('  <path d="M2 7h3l8-4.5v13L5 11H2z" fill="#f29c38" stroke="#c46d10" stroke-width="0.8"/>\n'
                        '  <path d="M5 11l1.5 5h2.5L8 11.5" fill="#c46d10"/>\n'
                        '  <path d="M15 6.5a3.5 3.5 0 0 1 0 5" stroke="#c46d10" stroke-width="1.4" fill="none" '
                        'stroke-linecap="round"/>')
    if name == "gift_ef":
        return 16, 16, ('  <path d="M8 1l2 4.4 4.8.5-3.6 3.2 1 4.7L8 11.4 3.8 13.8l1-4.7L1.2 5.9 6 5.4z" '
                        'fill="#ffcc33" stroke="#d08a00" stroke-width="0.8"/>')
    raise KeyError(name)


def header_bar():
    """The band behind a row of tabs, stretched three-slice across."""
    return 80, 26, ('  <defs><linearGradient id="b" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#f4f8fc"/>'
                    '<stop offset="1" stop-color="#dfe8f2"/></linearGradient></defs>\n'
                    '  <rect x="0" y="0" width="80" height="26" rx="2" fill="url(#b)"/>\n'
                    '  <rect x="0" y="25" width="80" height="1" fill="#b8cbe0"/>')


def slot_bg():
    """The face of a video slot: dark, a lighter band for the name row and
    the button row."""
    return 120, 120, ('  <defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#33475c"/>'
                      '<stop offset="1" stop-color="#1f2d3b"/></linearGradient></defs>\n'
                      '  <rect x="0.5" y="0.5" width="119" height="119" rx="4" fill="url(#s)" stroke="#14202b"/>')


def video_close():
    """What the video picture shows while nobody sends: a camera on a dark
    face. Rendered once for each slot size."""
    return 320, 240, ('  <defs><radialGradient id="v" cx="0.5" cy="0.45" r="0.7"><stop offset="0" stop-color="#2f4358"/>'
                      '<stop offset="1" stop-color="#141d27"/></radialGradient></defs>\n'
                      '  <rect width="320" height="240" fill="url(#v)"/>\n'
                      '  <g transform="translate(125 85) scale(3.5)" opacity="0.55">%s</g>' % g_camera("#9fb4ca"))


def lock_open(c):
    return g_lock(c, False)


def lock_shut(c):
    return g_lock(c, True)


def write_all(folder):
    files = {"logo": small("logo") + ("the room's sign in the title bar",)}
    for n, what in [("money", "the coin before the first balance"), ("gold", "the gem before the gold balance"),
                    ("gift", "the sign of the gift page"), ("horn", "the sign of the loudspeaker view"),
                    ("gift_ef", "the marker of a gift with an effect")]:
        files[n] = small(n) + (what,)
    files["bar"] = header_bar() + ("the band behind a row of tabs",)
    files["B_Mic2"] = mic_button("我要排麦", ("#f7b649", "#e08a12")) + ("the microphone button, off the microphone",)
    files["B_Mic3"] = mic_button("我要下麦", ("#ef6f5c", "#c9402b")) + ("the microphone button, on the microphone",)
    files["b_nolock"] = icon_strip(lock_open, 22) + ("the count lock, open",)
    files["b_lock"] = icon_strip(lock_shut, 22) + ("the count lock, shut",)
    files["AudioOut"] = check_strip(g_speaker, 22) + ("the speaker toggle; checked is muted",)
    files["AudioIn"] = check_strip(g_mic, 22) + ("the microphone toggle; checked is muted",)
    for stem, char, top, bottom in APP_ICONS:
        files["app_" + stem] = app_icon(char, top, bottom) + ("an application button",)
    # The video slot's buttons, light on the slot's dark face.
    for stem, glyph, what in [("v_video", g_camera, "video on or off"), ("v_audio", g_speaker, "sound on or off"),
                              ("v_cap", g_snapshot, "snapshot"), ("v_zoom", g_zoom, "enlarged view"),
                              ("v_recvideo", g_rec_video, "record video"), ("v_recaudio", g_rec_audio, "record sound"),
                              ("v_set", g_gear, "the slot's menu"), ("v_cancel", g_cancel, "take the microphone"),
                              ("v_get", g_get, "go on this microphone"), ("v_mng", g_clock, "timed or not")]:
        files[stem] = slot_strip(glyph) + ("video slot button: " + what,)
    files["slot_bg"] = slot_bg() + ("the face of a video slot",)
    files["VideoClose"] = video_close() + ("the video picture while nobody sends",)
    # The chat views' own buttons (in skin\Common): the scroll lock, a
    # check box shut when checked, and the clear button.
    common = {
        "B_Lock": check_strip(lock_open, 20, checked_glyph=lock_shut, slash=False) +
        ("the chat view's scroll lock: open, shut when checked",),
        "B_Clear": icon_strip(g_clear, 20) + ("the chat view's clear button",),
    }
    for names, sub in ((files, "."), (common, os.path.join("..", "..", "Common"))):
        for name, (w, h, body, comment) in names.items():
            path = os.path.normpath(os.path.join(folder, sub, name + ".svg"))
            with open(path, "w", encoding="utf-8") as f:
                f.write(svg(w, h, body, comment))


if __name__ == "__main__":
    write_all(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
