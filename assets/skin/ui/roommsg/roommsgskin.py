#!/usr/bin/env python3
"""Writes the scene files of the room's message windows beside this script:
the quick-reply list (FastReplyForm.UI), the automatic-reply editor
(AutoReplyForm.UI), the announcement editor (RoomMessageForm.ui), the
notice strip (RoomMessageForm3.UI), the timed broadcasts list
(RoomTimerMessageForm.UI) and its item editor (RoomMessageForm2.UI). Run it
again after changing a layout here."""
import os
out = os.path.dirname(os.path.abspath(__file__))

FRAME = "#60A0B4C8"
PANEL = "#40FFFFFF"
INK = "#FF24384C"


def obj(name, cls, x, y, w, h, props=()):
    r = [f"  object {name}: {cls}", f"    Position.Point = '({x},{y})'", f"    Width = {w}", f"    Height = {h}"]
    r += ["    " + p for p in props]
    r.append("  end")
    return r


def head(name, w, h, title, title_name="Text0"):
    return [f"object {name}: TvgBackground", f"  Width = {w}", f"  Height = {h}",
            "  object bg: TvgWindowBackground", f"    Width = {w}", f"    Height = {h}",
            "    v4ResName = 'skin\\Chat\\frame\\custom\\1_b.png'", "    xRadius = 5", "    yRadius = 5", "  end",
            ] + obj(title_name, "TvgText", 36, 7, 240, 22,
                    ["HitTest = False", f"Text = '{title}'", "Fill.Color = '#FFFFFFFF'", "Font.Size = 13",
                     "HorzTextAlign = vgTextAlignNear", "WordWrap = False"]) + \
        obj("B_Close", "TvgButton", w - 34, 6, 26, 22, ["Text = '×'"]) + \
        obj("Image40", "TvgImage4", 12, 8, 20, 20, ["HitTest = False", "v4ResName = 'skin\\ui\\dialogs\\pen.png'",
                                                    "WrapMode = vgImageStretch"])


def label(name, x, y, w, text, h=20, color=INK):
    return obj(name, "TvgText", x, y, w, h, ["HitTest = False", f"Fill.Color = '{color}'", f"Text = '{text}'",
                                            "Font.Size = 12", "HorzTextAlign = vgTextAlignNear",
                                            "WordWrap = False"])


def rect(name, x, y, w, h, fill=PANEL):
    return obj(name, "TvgRectangle", x, y, w, h, ["HitTest = False", f"Fill.Color = '{fill}'",
                                                  f"Stroke.Color = '{FRAME}'"])


def line(name, x, y, w):
    return obj(name, "TvgRectangle", x, y, w, 1, ["HitTest = False", f"Fill.Color = '{FRAME}'",
                                                  "Stroke.Style = vgBrushNone"])


def button(name, x, y, text, w=76, h=26):
    return obj(name, "TvgButton", x, y, w, h, [f"Text = '{text}'"])


def write(fname, lines):
    with open(os.path.join(out, fname), "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\ufeff" + "\n".join(lines + ["end"]) + "\n")


# Quick replies: the list and its four buttons on the right.
W, H = 400, 330
L = head("FastReplyForm", W, H, "快捷回复")
L += line("PngPanel0", 10, 36, W - 20)
L += obj("List_Message", "TvgListBox", 14, 46, W - 120, H - 60)
for i, (n, t) in enumerate([("B_Add", "添加"), ("B_Edit", "修改"), ("B_Del", "删除")]):
    L += button(n, W - 94, 46 + 34 * i, t)
L += button("B_OK", W - 94, H - 40, "确定")
write("FastReplyForm.UI", L)

# Automatic reply: the editor, the characters left, the emoticon button.
W, H = 400, 280
L = head("AutoReplyForm", W, H, "自动回复")
L += line("PngPanel1", 10, 36, W - 20)
L += label("Text1", 16, 44, 300, "有人和您说话时自动回复以下内容：")
L += rect("Rectangle0", 12, 68, W - 24, 150)
L += obj("E_Message", "TvgRichEdit", 14, 70, W - 28, 146, [f"Fill.Color = '#FFFFFFFF'", f"Stroke.Color = '{FRAME}'"])
L += rect("Rectangle1", 12, 224, W - 24, 1, FRAME)
L += button("B_Emotion", 14, 234, "表情", 56)
L += label("Text3", 80, 238, 70, "还可输入")
L += obj("L_Num", "TvgText", 146, 238, 30, 20, ["HitTest = False", "Fill.Color = '#FFD04010'", "Text = '100'",
                                                 "Font.Size = 12", "HorzTextAlign = vgTextAlignNear",
                                                 "WordWrap = False"])
L += button("B_OK", W - 172, 234, "确定")
L += button("B_Cancel", W - 88, 234, "取消")
write("AutoReplyForm.UI", L)

# The announcement: title, editor, font and emoticon buttons, send.
W, H = 420, 300
L = head("RoomMessageForm", W, H, "临时公告", "Text2")
L += line("PngPanel0", 10, 36, W - 20)
L += obj("Lable1", "TvgText", 16, 42, W - 32, 22, ["HitTest = False", f"Fill.Color = '{INK}'", "Text = ''",
                                                    "Font.Size = 13", "Font.Style = vgFontBold",
                                                    "HorzTextAlign = vgTextAlignNear", "WordWrap = False"])
L += rect("Rectangle0", 12, 68, W - 24, 176)
L += obj("E_Message", "TvgRichEdit", 14, 70, W - 28, 172, [f"Fill.Color = '#FFFFFFFF'", f"Stroke.Color = '{FRAME}'"])
L += rect("Rectangle1", 12, 250, W - 24, 1, FRAME)
L += button("B_Font", 14, 260, "字体", 56)
L += button("B_Emotion", 76, 260, "表情", 56)
L += button("B_Send", W - 88, 260, "发送")
write("RoomMessageForm.ui", L)

# The notice strip: one line of red text on a light band.
W, H = 520, 24
L = [f"object RoomMessageForm3: TvgBackground", f"  Width = {W}", f"  Height = {H}",
     "  object bg: TvgRectangle", f"    Width = {W}", f"    Height = {H}", "    Align = vaClient",
     "    HitTest = False", "    Fill.Color = '#FFFFF8E1'", "    Stroke.Style = vgBrushNone", "  end"]
L += obj("Rectangle0", "TvgRectangle", 0, H - 1, W, 1, ["HitTest = False", "Align = vaBottom",
                                                          "Fill.Color = '#FFE8C870'", "Stroke.Style = vgBrushNone"])
L += obj("Text0", "TvgText", 8, 2, W - 16, H - 4, ["HitTest = False", "Align = vaClient", "Fill.Color = '#FFFF0000'",
                                                    "Text = ''", "Font.Size = 12", "HorzTextAlign = vgTextAlignNear",
                                                    "WordWrap = False"])
write("RoomMessageForm3.UI", L)

# Timed broadcasts: the list, its buttons, the hint, OK and Cancel.
W, H = 460, 330
L = head("RoomTimerMessageForm", W, H, "房间定时广播")
L += rect("Rectangle0", 10, 40, W - 20, 222)
L += obj("LV", "TvgListView4", 14, 44, W - 120, 214)
for i, (n, t) in enumerate([("B_Add", "添加"), ("B_Edit", "修改"), ("B_Del", "删除")]):
    L += button(n, W - 96, 44 + 34 * i, t)
L += rect("Rectangle1", 10, 268, W - 20, 1, FRAME)
L += label("L_Hint", 14, 276, W - 200, "最多四条，由服务器按间隔发送", color="#FF607080")
L += button("B_OK", W - 172, H - 40, "确定")
L += button("B_Cancel", W - 88, H - 40, "取消")
write("RoomTimerMessageForm.UI", L)

# One timed broadcast: title, interval, text and the emoticon button.
W, H = 400, 300
L = head("RoomMessageForm2", W, H, "房间定时广播", "Text0")
L += line("PngPanel0", 10, 36, W - 20)
L += obj("Lable1", "TvgText", 16, 46, 50, 20, ["HitTest = False", f"Fill.Color = '{INK}'", "Text = '标题:'",
                                               "Font.Size = 12", "HorzTextAlign = vgTextAlignNear",
                                               "WordWrap = False"])
L += obj("E_Title", "TvgTextBox", 66, 44, 170, 22)
L += label("Text1", 250, 46, 40, "间隔:")
L += obj("E_Interver", "TvgTextBox", 290, 44, 60, 22)
L += rect("Rectangle1", 12, 74, W - 24, 164)
L += obj("E_Message", "TvgMemo", 14, 76, W - 28, 160, ["WordWrap = True"])
L += line("PngPanel1", 10, 246, W - 20)
L += button("B_Emotion", 14, 256, "表情", 56)
L += label("L_Hint", 76, 260, 140, "内容可使用Html", color="#FF607080")
L += button("B_OK", W - 172, 256, "确定")
L += button("B_Cancel", W - 88, 256, "取消")
write("RoomMessageForm2.UI", L)
