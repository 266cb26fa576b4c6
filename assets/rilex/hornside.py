#!/usr/bin/env python3
"""Writes the bull-game client's side windows and the pictures its chat and
user list read, under the program folder:

  rilex/skin/ui/Betting.UI     the lottery ticket window: three rows of
                               digit buttons (one radio group a row), the
                               multiplier, the tickets composed, the cost
  rilex/skin/ui/BettingHis.UI  the own wins of the lottery
  rilex/skin/ui/BankSave.UI    the deposit window (purse to bank)
  rilex/skin/ui/BankOut.UI     the withdraw window (bank to purse, with the
                               bank password)
  rilex/skin/bank/*.png, rilex/skin/lottery/*.png
                               their pictures (drawn here as SVG)
  Emotion/<n>.gif              the emoticons 1001-1108 the table's picker
                               lists, those the room's set does not have
                               (four frames each, looping)
  icon/u_<n>.gif               the user-type signs of the table's user list
                               (six frames each, looping), for the types
                               the room has no sign of

usage: hornside.py OUTDIR | --list   (OUTDIR is the program folder; --list
prints the files written, relative to it)."""
import concurrent.futures
import math
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "icon"))
sys.path.insert(0, os.path.join(HERE, "..", "Emotion"))
sys.path.insert(0, os.path.join(HERE, "..", "skin", "ui", "profile"))
from svgpics import render  # noqa: E402
from profileskin import Obj, q  # noqa: E402
import emotions  # noqa: E402
from hornskin import label, svg  # noqa: E402
from pngread import read_png  # noqa: E402

INK = "#FF3E2723"
GREY = "#FF6D4C41"
GOLD = "#FFFFD54F"
WHITE = "#FFFFFFFF"
BANK = "rilex\\skin\\bank\\"
LOTTERY = "rilex\\skin\\lottery\\"
DIGIT = 26

# The emoticons the table's picker lists, and the user types its list
# draws a sign for (the room's own icon/u_<n>.gif stay as they are).
EMOTION_FIRST, EMOTION_LAST = 1001, 1108
ROOM_EMOTIONS = set(range(1000, 1008))
ROOM_USER_TYPES = {1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 21, 22, 23, 24, 30, 50, 51, 60}
USER_TYPES = [t for t in range(0, 13) if t not in ROOM_USER_TYPES]
SIGN = 16
SIGN_FRAMES = 6


# ---- pictures ----------------------------------------------------------------------------

def window_bg(w, h, top, bottom, title):
    defs = ('<linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient>' % (top, bottom))
    return svg(w, h, '<rect x="1" y="1" width="%d" height="%d" rx="10" fill="url(#g)" stroke="#C9A227" '
               'stroke-width="2"/><rect x="1" y="1" width="%d" height="30" rx="10" fill="#000" opacity="0.25"/>'
               % (w - 2, h - 2, w - 2) + label(14, 22, 15, "#FFF3D6", title, anchor="start"), defs)


def panel(w, h):
    return svg(w, h, '<rect x="1" y="1" width="%d" height="%d" rx="8" fill="#FFF8E1" stroke="#C9A227"/>'
               % (w - 2, h - 2))


def bank_logo():
    return svg(40, 40, '<circle cx="20" cy="20" r="18" fill="#F9A825" stroke="#8D6E00" stroke-width="2"/>' +
               label(20, 27, 20, "#5D4037", "¥"))


def digit_button(d):
    """Up, hot, down (chosen), disabled looks of digit d."""
    body = ""
    for i, (fill, ink, ring) in enumerate((("#FFF8E1", "#5D4037", "#C9A227"), ("#FFE082", "#5D4037", "#FF8F00"),
                                           ("#C62828", "#FFFFFF", "#FFD54F"), ("#D7CCC8", "#A1887F", "#A1887F"))):
        x = i * DIGIT
        body += ('<circle cx="%d" cy="%d" r="%d" fill="%s" stroke="%s" stroke-width="2"/>'
                 % (x + DIGIT // 2, DIGIT // 2, DIGIT // 2 - 2, fill, ring))
        body += label(x + DIGIT // 2, DIGIT // 2 + 6, 16, ink, str(d))
    return svg(4 * DIGIT, DIGIT, body)


def pictures():
    pics = {
        "rilex/skin/lottery/bg.png": window_bg(488, 281, "#6A1B9A", "#311B92", "三星彩 · 购买彩票"),
        "rilex/skin/lottery/his_bg.png": window_bg(651, 338, "#6A1B9A", "#311B92", "三星彩 · 我的中奖记录"),
        "rilex/skin/bank/save_bg.png": window_bg(488, 281, "#5D4037", "#3E2723", "银行 · 存款"),
        "rilex/skin/bank/out_bg.png": window_bg(488, 281, "#5D4037", "#3E2723", "银行 · 取款"),
        "rilex/skin/bank/logo.png": bank_logo(),
        "rilex/skin/bank/panel.png": panel(456, 150),
    }
    for d in range(10):
        pics["rilex/skin/lottery/d%d.png" % d] = digit_button(d)
    return pics


# ---- scene files -------------------------------------------------------------------------

def text(name, box, caption, color=INK, size=12, bold=False):
    props = [("HitTest", "False"), ("Text", q(caption)), ("Fill.Color", q(color)), ("Font.Size", size)]
    if bold:
        props.append(("Font.Style", "vgFontBold"))
    props += [("HorzTextAlign", "vgTextAlignNear"), ("WordWrap", "False")]
    return Obj(name, "TvgText", box, props)


def button(name, box, caption):
    return Obj(name, "TvgButton", box, [("Text", q(caption))])


def edit(name, box, password=False, limit=0, value=""):
    props = []
    if value:
        props.append(("Text", q(value)))
    if password:
        props.append(("Password", "True"))
    if limit:
        props.append(("MaxLength", limit))
    return Obj(name, "TvgTextBox", box, props)


def image(name, box, res, hit=True):
    props = ([] if hit else [("HitTest", "False")]) + [("v4ResName", q(res)), ("WrapMode", "vgImageStretch")]
    return Obj(name, "TvgImage4", box, props)


def listbox(name, box):
    return Obj(name, "TvgListBox", box, [])


def write(form, w, h, bg_res, children):
    bg = Obj("bg", "TvgImage4", (0, 0, w, h), [("v4ResName", q(bg_res)), ("WrapMode", "vgImageStretch")],
             children)
    root = Obj(form, "TvgBackground", (0, 0, w, h), [], [bg])
    out = []
    root.write(out, 0)
    return "\ufeff" + "\n".join(out) + "\n"


def betting():
    light = "#FFFFF3D6"
    kids = [button("B_Close", (452, 5, 28, 22), "×"),
            text("T_0", (16, 36, 200, 18), "选择号码（每位选一个）", color=light),
            text("T_1", (240, 36, 236, 18), "单注价格以房间设置为准", color="#FFD7CCC8", size=11)]
    for p in range(3):
        y = 58 + p * 30
        kids.append(text("Text%d" % p, (12, y + 4, 40, 18), "第%s位" % "一二三"[p], color=light))
        for d in range(10):
            kids.append(Obj("C%d_%d" % (p, d), "TvgPngRadioBox", (52 + d * 29, y, DIGIT, DIGIT),
                            [("v4ResName", q(LOTTERY + "d%d.png" % d)), ("v4PicCount", 4),
                             ("GroupName", q("C%d" % p)), ("Tag", p * 10 + d)]))
    kids += [
        text("T_4", (350, 60, 40, 18), "倍数:", color=light),
        Obj("B_Down", "TvgButton", (350, 84, 24, 24), [("Text", q("-")), ("Enabled", "False")]),
        edit("TB_MP", (378, 84, 46, 24), value="1"),
        button("B_Up", (428, 84, 24, 24), "+"),
        text("T_5", (350, 118, 40, 18), "金额:", color=light),
        text("T_Cost", (390, 118, 86, 18), "0", color=GOLD, bold=True),
        text("T_3", (350, 150, 130, 18), "每期最多二十注", color="#FFD7CCC8", size=11),
        button("B_Choose", (16, 150, 80, 24), "添加"),
        button("B_Clear", (100, 150, 80, 24), "重选"),
        button("B_Del", (184, 150, 80, 24), "清空"),
        text("T_2", (272, 154, 70, 18), "已选号码", color=light),
        listbox("LB_Choose", (16, 180, 320, 92)),
        text("T_6", (350, 184, 40, 18), "注数:", color=light),
        text("T_Num", (390, 184, 48, 18), "0", color=GOLD, bold=True),
        text("T_7", (350, 208, 40, 18), "总额:", color=light),
        text("T_8", (440, 184, 36, 18), "注", color=light),
        text("T_TotalCost", (390, 208, 86, 18), "0", color=GOLD, bold=True),
        button("B_Betting", (350, 240, 126, 30), "购买"),
    ]
    return write("Betting", 488, 281, LOTTERY + "bg.png", kids)


def betting_his():
    kids = [button("B_Close", (615, 5, 28, 22), "×"),
            text("Text0", (16, 40, 600, 18), "最近二十次中奖", color="#FFFFF3D6"),
            listbox("L_HisList", (14, 64, 623, 260))]
    return write("BettingHis", 651, 338, LOTTERY + "his_bg.png", kids)


def bank(out):
    kids = [
        image("Img_Logo", (12, 36, 40, 40), BANK + "logo.png", hit=False),
        text("L_Bank", (60, 46, 200, 20), "我的银行", color=GOLD, size=14, bold=True),
        button("B_ShutDown", (452, 5, 28, 22), "×"),
        button("B_Refresh", (380, 44, 90, 24), "刷新"),
        Obj("Image40", "TvgRectangle", (16, 82, 456, 150),
            [("HitTest", "False"), ("Fill.Color", q("#FFFFF8E1")), ("Stroke.Color", q("#FFC9A227")),
             ("xRadius", 8), ("yRadius", 8)]),
        image("Img_bg", (16, 82, 456, 150), BANK + "panel.png", hit=False),
        text("Text1", (32, 94, 90, 20), "携带金币:"),
        text("Num_NowMoney", (122, 94, 150, 20), "0", color="#FFC62828", bold=True),
        text("Text2", (32, 120, 90, 20), "银行金币:"),
        text("Num_BankMoney", (122, 120, 150, 20), "0", color="#FFC62828", bold=True),
        text("Text3", (32, 150, 90, 20), "存入金额:" if not out else "取出金额:"),
        edit("Num_Money", (122, 147, 180, 24)),
        button("B_All", (310, 147, 60, 24), "全部"),
        text("L_Option", (290, 94, 176, 20), "", color=GREY),
        text("Text4", (24, 252, 300, 18), "存取款只在空闲时间进行" if not out else "取款需输入银行密码",
             color="#FFD7CCC8", size=11),
        button("B_Close", (390, 242, 80, 28), "关闭"),
    ]
    if out:
        kids += [text("Text0", (32, 182, 90, 20), "银行密码:"),
                 edit("L_PassWord", (122, 179, 180, 24), password=True, limit=32),
                 text("Text5", (310, 182, 150, 20), "至多32个字符", color=GREY, size=11),
                 button("B_Out", (300, 242, 80, 28), "取款")]
        return write("BankOut", 488, 281, BANK + "out_bg.png", kids)
    kids.append(button("B_Save", (300, 242, 80, 28), "存款"))
    return write("BankSave", 488, 281, BANK + "save_bg.png", kids)


SCENES = {
    "rilex/skin/ui/Betting.UI": betting,
    "rilex/skin/ui/BettingHis.UI": betting_his,
    "rilex/skin/ui/BankSave.UI": lambda: bank(False),
    "rilex/skin/ui/BankOut.UI": lambda: bank(True),
}


# ---- emoticons and user-type signs -------------------------------------------------------

def emotion_numbers():
    return [n for n in range(EMOTION_FIRST, EMOTION_LAST + 1) if n not in ROOM_EMOTIONS]


# The room's drawings, each round through them on a ground of its own, so
# that no number looks like another or like one of the room's.
DRAWINGS = [(draw, delays) for _, _, _, draw, delays in emotions.numbered()]
GROUNDS = ['<circle cx="32" cy="32" r="31" fill="#BBDEFB"/>',
           '<rect x="1" y="1" width="62" height="62" rx="12" fill="#FFE0B2"/>',
           '<rect x="1" y="1" width="62" height="62" rx="12" fill="#C8E6C9"/>']


def emotion_frames(n):
    """The SVG frames and delays of emoticon n."""
    k = n - EMOTION_FIRST - len(ROOM_EMOTIONS & set(range(EMOTION_FIRST, n)))
    draw, delays = DRAWINGS[k % len(DRAWINGS)]
    ground = GROUNDS[(k // len(DRAWINGS)) % len(GROUNDS)]
    svgs = []
    for t in range(emotions.FRAMES):
        body, defs = draw(t)
        svgs.append(emotions.svg(ground + body, defs))
    return svgs, list(delays)


def user_sign_svg(kind, frame):
    """A round sign with the type's number that sparkles round its rim."""
    hue = (kind * 67) % 360
    a = frame * math.pi / 3
    return svg(SIGN, SIGN, '<circle cx="8" cy="8" r="7" fill="hsl(%d,70%%,45%%)" stroke="#FFFFFF"/>' % hue +
               label(8, 12, 9, "#FFFFFF", str(kind)) +
               '<circle cx="%.1f" cy="%.1f" r="2" fill="#FFF59D"/>' % (8 + 6.5 * math.cos(a), 8 + 6.5 * math.sin(a)))


def animated(tmp, svgs, size, dest, delays):
    """Renders the frames at size x size and writes them as one looping
    GIF (delays in hundredths of a second)."""
    frames = []
    for i, s in enumerate(svgs):
        src, png = os.path.join(tmp, "f%d.svg" % i), os.path.join(tmp, "f%d.png" % i)
        with open(src, "w", encoding="utf-8") as f:
            f.write(s)
        subprocess.run(["rsvg-convert", "--format", "png", "--width", str(size), "--height", str(size),
                        "--output", png, src], check=True)
        frames.append(read_png(png, 1024))
    emotions.write_gif(dest, frames, delays)


def outputs():
    files = list(pictures()) + list(SCENES)
    files += ["Emotion/%d.gif" % n for n in emotion_numbers()]
    files += ["icon/u_%d.gif" % t for t in USER_TYPES]
    return files


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: hornside.py OUTDIR | --list\n")
        return 2
    if argv[1] == "--list":
        sys.stdout.write("\n".join(outputs()) + "\n")
        return 0
    out = argv[1]
    for d in ("rilex/skin/ui", "Emotion", "icon"):
        os.makedirs(os.path.join(out, d), exist_ok=True)
    jobs = [(svgs, emotions.SIZE, "Emotion/%d.gif" % n, delays)
            for n in emotion_numbers() for svgs, delays in [emotion_frames(n)]]
    jobs += [([user_sign_svg(t, f) for f in range(SIGN_FRAMES)], SIGN, "icon/u_%d.gif" % t, [20] * SIGN_FRAMES)
             for t in USER_TYPES]
    with tempfile.TemporaryDirectory() as tmp:
        for rel, body in pictures().items():
            render(body, os.path.join(out, rel), tmp)

        def run(k):
            svgs, size, rel, delays = jobs[k]
            work = os.path.join(tmp, str(k))
            os.makedirs(work)
            animated(work, svgs, size, os.path.join(out, rel), delays)
        # The renderer runs as its own process: a few at a time.
        with concurrent.futures.ThreadPoolExecutor(3) as pool:
            list(pool.map(run, range(len(jobs))))
    for rel, make in SCENES.items():
        with open(os.path.join(out, rel), "w", encoding="utf-8") as f:
            f.write(make())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
