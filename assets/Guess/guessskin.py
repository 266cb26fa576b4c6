#!/usr/bin/env python3
"""Writes the rock-paper-scissors challenge windows' scene files and sounds:

  skin/ui/StartGuess.UI   the start window: three fists, five stakes, start
  skin/ui/AcceptGuess.UI  the accept window: the challenge's stake, three fists
  skin/ui/Lose.UI         the result popup: the won or lost amount
  Sound/Win1.wav          a rising three-note tune (looped while a win shows)
  Sound/Lose1.wav         a falling two-note tune (looped while a loss shows)

usage: guessskin.py OUTDIR   (OUTDIR is the program folder's Guess folder)

The fists and stakes are drawn as coloured plates with their names; the
shapes and helpers are those of the profile windows' script."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "skin", "ui", "profile"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "icon"))
from profileskin import GREY, WHITE, Obj, q, rect, text  # noqa: E402
from tones import tone  # noqa: E402

RED = "#FFC62828"
GOLD = "#FFFFD54F"
GREEN = "#FF2E7D32"
FISTS = [("Rock", "石头", "#FF8D6E63"), ("Scissors", "剪子", "#FF42A5F5"), ("Paper", "布", "#FF66BB6A")]
STAKES = [("1W", "1万"), ("10W", "10万"), ("100W", "100万"), ("1000W", "1000万"), ("1E", "1亿")]


def scene(form, w, h, objs):
    bg = Obj("bg", "TvgRectangle", (0, 0, w, h), [("Align", "vaClient"), ("Fill.Color", q("#FFFFF8E1")),
                                                  ("Stroke.Color", q("#FFE0B070"))])
    root = Obj(form, "TvgBackground", (0, 0, w, h), [], [bg] + objs)
    out = []
    root.write(out, 0)
    return "\ufeff" + "\n".join(out) + "\n"


def button(name, box, caption):
    return Obj(name, "TvgButton", box, [("Text", q(caption))])


def plate(name, box, caption, fill, visible=True):
    o = rect(name, box, fill=fill, stroke="#FF5D4037",
             children=[text(name + "_T", (0, 0, box[2], box[3]), caption, color=WHITE, size=14,
                            align="vgTextAlignCenter")])
    if not visible:
        o.props.append(("Visible", "False"))
    return o


def stake_plates(y):
    return [plate("Img_" + k, (150, y, 100, 40), c, GOLD.replace("FFFF", "FFE6"), visible=(k == "10W"))
            for k, c in STAKES]


def start_guess():
    w, h = 260, 200
    objs = [text("Text0", (10, 6, 240, 20), "选择您的拳法和彩金", color=GREY)]
    for i, (k, c, _) in enumerate(FISTS):
        objs.append(button("B_" + k, (10 + i * 80, 30, 72, 26), c))
    for i, (k, c) in enumerate(STAKES):
        objs.append(button("B_" + k, (10, 64 + i * 24, 70, 22), c))
    for k, c, fill in FISTS:
        objs.append(plate("Img_" + k, (90, 70, 56, 56), c, fill, visible=False))
    objs += stake_plates(130)
    objs.append(button("B_StartGuess", (90, 170, 160, 24), "发起挑战"))
    return scene("StartGuess", w, h, objs)


def accept_guess():
    w, h = 260, 110
    objs = [text("T_Money", (10, 6, 130, 20), "挑战彩金", color=GREY)]
    objs += [plate("Img_" + k, (150, 4, 100, 32), c, "#FFFFE082", visible=False) for k, c in STAKES]
    for i, (k, c, _) in enumerate(FISTS):
        objs.append(button("B_" + k, (10 + i * 82, 60, 74, 30), c))
    return scene("AcceptGuess", w, h, objs)


def num(name, box):
    return Obj(name, "TvgText", box, [("HitTest", "False"), ("Text", q("0")), ("Fill.Color", q(RED)),
                                      ("Font.Size", 22), ("HorzTextAlign", "vgTextAlignFar")])


def lose():
    w, h = 240, 120
    win = rect("Img_WinBg", (0, 0, w, h), fill="#FFFFF3C4", stroke=GOLD, children=[
        text("Text1", (10, 8, 220, 20), "恭喜您赢得", color=GREEN),
        num("Num_WinMoney", (20, 40, 120, 36)),
        text("T_WinMoney", (144, 48, 40, 24), "万", color=RED, size=18),
        plate("Img_Smile1", (188, 40, 40, 40), "^_^", GREEN),
    ])
    lost = rect("Img_Losebg", (0, 0, w, h), fill="#FFE3E7EE", stroke=GREY, children=[
        text("Text2", (10, 8, 220, 20), "很遗憾，您输了", color=GREY),
        num("Num_LoseMoney", (20, 40, 120, 36)),
        text("T_LoseMoney", (144, 48, 40, 24), "万", color=RED, size=18),
        plate("Img_Cry", (188, 40, 40, 40), "T_T", "#FF78909C"),
    ])
    lost.props.append(("Visible", "False"))
    return scene("Lose", w, h, [win, lost])


def main(argv):
    out = argv[1]
    ui = os.path.join(out, "skin", "ui")
    snd = os.path.join(out, "Sound")
    os.makedirs(ui, exist_ok=True)
    os.makedirs(snd, exist_ok=True)
    for name, body in (("StartGuess.UI", start_guess()), ("AcceptGuess.UI", accept_guess()), ("Lose.UI", lose())):
        with open(os.path.join(ui, name), "w", encoding="utf-8") as f:
            f.write(body)
    tone(os.path.join(snd, "Win1.wav"), [(523, 160), (659, 160), (784, 320)], attack=200, release=400)
    tone(os.path.join(snd, "Lose1.wav"), [(392, 240), (262, 400)], attack=200, release=400)


if __name__ == "__main__":
    main(sys.argv)
