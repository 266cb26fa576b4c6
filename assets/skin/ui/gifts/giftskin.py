#!/usr/bin/env python3
"""Writes the scene files of the room's gift windows:

  GiftHintForm.ui     the small card that describes a gift, a seal or the
                      eraser and how many the own balance pays for
  SealForm.UI         the seal picker: six group tabs over a scrolled grid
                      whose one template cell (Sealbg0, children tagged
                      "Seal" and "GlowEffect0") the window copies
  IconNoteForm.UI     the legend of the user-list icons (one picture)
  WinForm.UI          the lucky-gift popup: one row per page, two buttons
  BatchGiveForm.UI    batch giving: filters, user groups, gift and count
  CheckForm.UI        the cheque's confirm dialog

usage: giftskin.py OUTDIR

The shapes and helpers are those of the profile windows' script.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "profile"))
from profileskin import (FRAME, GREY, INK, WHITE, Obj, button, check, combo, edit, frame, image,  # noqa: E402
                         q, rect, text)

SEAL_CELL = 56
SEAL_COLUMNS = 6


def tagged_button(name, box, caption, tag, pressed=False):
    b = button(name, box, caption, pressed)
    b.props.append(("Tag", tag))
    return b


def gift_hint():
    w, h = 230, 112
    root = Obj("GiftHintForm", "TvgBackground", (0, 0, w, h), [], [
        Obj("bg", "TvgRectangle", (0, 0, w, h), [("HitTest", "False"), ("Fill.Color", q("#F8FFFDF2")),
                                                 ("Stroke.Color", q("#FFD9A441")), ("xRadius", 4), ("yRadius", 4)]),
        rect("Rectangle0", (8, 8, 60, 60), fill=WHITE, stroke="#FFE8D7A8"),
        image("Img_Gift", (14, 14, 48, 48), r"pic\101.png"),
        text("Text0", (76, 8, 40, 20), "礼物:", color=GREY),
        text("L_GiftName", (116, 8, 108, 20), "", color="#FFB0322A"),
        text("Text2", (76, 30, 40, 20), "价格:", color=GREY),
        text("L_Price", (116, 30, 60, 20), ""),
        text("Text6", (176, 30, 50, 20), "澜石币", color=GREY),
        text("L_Hint", (76, 52, 150, 20), "", color="#FF2E7D32"),
        text("L_GiftName2", (8, 78, w - 16, 26), "", color=INK, size=14, align="vgTextAlignCenter"),
    ])
    out = []
    root.write(out, 0)
    return "\ufeff" + "\n".join(out) + "\n"


def seal_form():
    sc_w = SEAL_CELL * SEAL_COLUMNS + 18
    w, h = sc_w + 20, 360
    cell = rect("Sealbg0", (0, 0, SEAL_CELL, SEAL_CELL), fill="#FFFFFFFF", stroke="#FFD6E2EE", hit=True, children=[
        image("Img_Seal0", (6, 6, 44, 44), r"seal\1_2.png", tag="Seal"),
        # Off until the pointer is over its cell: a glow costs a blur each paint.
        Obj("GlowEffect0", "TvgGlowEffect", None, [("TagString", q("GlowEffect0")), ("Enabled", "False"),
                                                  ("Trigger", q("IsMouseOver=true"))]),
    ])
    grid = Obj("Sealbg", "TvgLayout", (0, 0, sc_w - 18, SEAL_CELL * 2), [("HitTest", "False")], [cell])
    body = [rect("PngPanel0", (6, 34, w - 12, 30), fill="#40FFFFFF")]
    body += [tagged_button("Tab%d" % i, (10 + i * 58, 37, 54, 24), "组%d" % (i + 1), i, pressed=True)
             for i in range(6)]
    body += [
        rect("Image40", (8, 68, w - 16, h - 78)),
        Obj("ScrollBox0", "TvgScrollBox", (10, 70, sc_w, h - 82), [], [grid]),
        image("Img_Seal", (w - 60, 8, 20, 20), r"seal\1_2.png"),
    ]
    body[-1].props.append(("Visible", "False"))
    return frame("SealForm", w, h, "印章", body)


def icon_note():
    w, h = 300, 380
    body = [
        rect("PngPanel0", (6, 34, w - 12, 26), fill="#40FFFFFF"),
        text("Text15", (12, 36, w - 24, 22), "用户列表图标说明", color=INK),
        rect("Image40", (8, 64, w - 16, h - 72)),
        Obj("ScrollBox0", "TvgScrollBox", (10, 66, w - 20, h - 76), [], [
            image("Img_IconNote", (0, 0, 260, 400), r"skin\Chat\Room\IconNote.png"),
        ]),
    ]
    return frame("IconNoteForm", w, h, "图标说明", body)


def win_form():
    w, h = 380, 64
    upper = [
        text("L_Index", (8, 30, 20, 22), "1."),
        image("img_Gift", (30, 30, 24, 24), r"pic\101.png"),
        text("L_Content", (56, 30, 150, 22), ""),
        text("L_Bei", (206, 30, 70, 22), ""),
        text("L_Count", (276, 30, 20, 22), "共"),
        text("N_Money", (296, 30, 50, 22), ""),
        text("L_Money", (346, 30, 30, 22), "币"),
    ]
    for o in upper:
        o.props.append(("Visible", "False"))
    lower = [
        text("L_Index2", (8, 32, 22, 22), "1.", color="#FFFFF4C2"),
        image("img_Gift2", (32, 31, 24, 24), r"pic\101.png"),
        text("L_Content2", (58, 32, 150, 22), "", color=WHITE),
        text("L_Bei2", (210, 32, 64, 22), "", color="#FFFFD54F"),
        text("L_Count2", (276, 32, 16, 22), "共", color=WHITE),
        text("N_Money2", (294, 32, 48, 22), "", color="#FFFFD54F"),
        text("L_Money2", (344, 32, 30, 22), "币", color=WHITE),
    ]
    root = Obj("WinForm", "TvgBackground", (0, 0, w, h), [], [
        Obj("bg", "TvgRectangle", (0, 0, w, h), [("Fill.Color", q("#F0B71C1C")), ("Stroke.Color", q("#FFFFD54F")),
                                                 ("xRadius", 6), ("yRadius", 6)]),
        text("Text0", (10, 5, 200, 20), "幸运礼物中奖啦", color="#FFFFF4C2", size=13),
        button("B_Up", (w - 50, 4, 20, 20), "▲"),
        button("B_Down", (w - 26, 4, 20, 20), "▼"),
    ] + upper + lower)
    out = []
    root.write(out, 0)
    return "\ufeff" + "\n".join(out) + "\n"


def batch_give():
    w, h = 470, 400
    body = [
        text("L_Caption", (12, 36, 200, 20), "选择赠送对象", color=INK),
        rect("Rectangle0", (10, 58, 210, 290)),
        check("C_All", (18, 64, 90, 22), "所有人"),
        text("T_All", (110, 66, 100, 18), "房间内所有用户", color=GREY, size=11),
        check("C_Singer", (18, 90, 90, 22), "歌手"),
        text("T_Singer", (110, 92, 100, 18), "歌手身份", color=GREY, size=11),
        check("C_Mng", (18, 116, 90, 22), "管理"),
        text("T_Mng", (110, 118, 100, 18), "房间管理员", color=GREY, size=11),
        check("C_Vip", (18, 142, 90, 22), "会员"),
        text("T_Vip", (110, 144, 100, 18), "会员用户", color=GREY, size=11),
        text("Text1", (18, 170, 190, 18), "用户组", color=GREY),
        Obj("List_UserType", "TvgCheckListBox4", (18, 190, 194, 150), [("ShowCheckboxes", "True")]),
        rect("Rectangle1", (230, 58, 230, 290)),
        text("Text2", (240, 66, 60, 22), "礼物组", color=GREY),
        combo("C_Group", (300, 64, 150, 24)),
        text("Text3", (240, 96, 60, 22), "礼物", color=GREY),
        combo("C_Gift", (300, 94, 150, 24)),
        text("Text5", (240, 126, 60, 22), "数量", color=GREY),
        combo("C_Count", (300, 124, 150, 24)),
        rect("PngPanel1", (240, 158, 64, 64), fill=WHITE),
        image("Img_Gift", (248, 166, 48, 48), r"pic\101.png"),
        text("L_GiftName", (312, 160, 140, 20), ""),
        text("Text6", (312, 182, 40, 20), "单价", color=GREY),
        text("L_Price", (352, 182, 100, 20), ""),
        text("Text7", (240, 232, 60, 20), "人数", color=GREY),
        text("L_Count", (300, 232, 150, 20), "0"),
        text("Text8", (240, 256, 60, 20), "合计", color=GREY),
        text("L_Money", (300, 256, 150, 20), "0", color="#FFB0322A"),
        text("Text9", (240, 280, 210, 36), "每位对象各得所选数量的礼物", color=GREY, size=11),
        text("Text11", (12, 356, 250, 20), "", color=GREY, size=11),
        button("B_Send", (w - 190, h - 42, 80, 28), "赠送"),
        button("B_Cancel", (w - 100, h - 42, 80, 28), "取消"),
    ]
    return frame("BatchGiveForm", w, h, "群刷礼物", body)


def check_form():
    w, h = 300, 190
    body = [
        rect("Rectangle0", (10, 38, w - 20, 100)),
        rect("Rectangle1", (12, 40, w - 24, 96), fill="#30FFFFFF"),
        text("Text2", (20, 48, 70, 22), "收款人", color=GREY),
        text("L_NickName", (90, 48, 190, 22), ""),
        text("Text3", (20, 80, 70, 22), "金额(万)", color=GREY),
        edit("E_Money", (90, 78, 140, 26)),
        text("L_Hint", (20, 110, 260, 20), "填写整数，单位为万", color=GREY, size=11),
        Obj("PngPanelW1", "TvgRectangle", (10, 144, w - 20, 1), [("HitTest", "False"), ("Fill.Color", q(FRAME))]),
        button("B_OK", (w - 190, h - 38, 80, 28), "确定"),
        button("B_Cancel", (w - 100, h - 38, 80, 28), "取消"),
    ]
    return frame("CheckForm", w, h, "支票", body)


FILES = {"GiftHintForm.ui": gift_hint, "SealForm.UI": seal_form, "IconNoteForm.UI": icon_note,
         "WinForm.UI": win_form, "BatchGiveForm.UI": batch_give, "CheckForm.UI": check_form}


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: giftskin.py OUTDIR\n")
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, make in FILES.items():
        path = os.path.join(argv[1], name)
        with open(path + ".tmp", "w", encoding="utf-8", newline="\n") as f:
            f.write(make())
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
