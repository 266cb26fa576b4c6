#!/usr/bin/env python3
"""Writes the scene files of the room settings windows and the managers
window (RoomSetAdvForm.UI, RoomSetStdForm.UI, RoomSetMngForm.UI) beside
this script; run it again after changing a layout here."""
import os
out = os.path.dirname(os.path.abspath(__file__))

def head(name, w, h, title):
    return [f"object {name}: TvgBackground", f"  Width = {w}", f"  Height = {h}",
            "  object bg: TvgWindowBackground", f"    Width = {w}", f"    Height = {h}",
            "    v4ResName = 'skin\\Chat\\frame\\custom\\1_b.png'", "    xRadius = 5", "    yRadius = 5", "  end",
            ] + obj("Text0" if title[1] else title[2], "TvgText", 12, 7, 240, 22,
                    ["HitTest = False", f"Text = '{title[0]}'", "Fill.Color = '#FFFFFFFF'", "Font.Size = 13",
                     "HorzTextAlign = vgTextAlignNear", "WordWrap = False"]) + \
        obj("B_Close", "TvgButton", w - 34, 6, 26, 22, ["Text = '×'"]) + \
        obj("Image40", "TvgImage4", 14, 36, 20, 20, ["HitTest = False", "v4ResName = 'skin\\ui\\dialogs\\pen.png'",
                                                     "WrapMode = vgImageStretch"])

def obj(name, cls, x, y, w, h, props=()):
    r = [f"  object {name}: {cls}", f"    Position.Point = '({x},{y})'", f"    Width = {w}", f"    Height = {h}"]
    r += ["    " + p for p in props]
    r.append("  end")
    return r

def label(name, x, y, w, text, link=False, h=20):
    props = [f"Text = '{text}'", "Font.Size = 12", "HorzTextAlign = vgTextAlignNear", "WordWrap = False"]
    if link:
        props = ["HitTest = True", "Fill.Color = '#FF1060C0'"] + props
    else:
        props = ["HitTest = False", "Fill.Color = '#FF24384C'"] + props
    return obj(name, "TvgText", x, y, w, h, props)

def rect(name, x, y, w, h, fill="#40FFFFFF"):
    return obj(name, "TvgRectangle", x, y, w, h, ["HitTest = False", f"Fill.Color = '{fill}'",
                                                  "Stroke.Color = '#60A0B4C8'"])

def box(name, x, y, w, h=22):
    return obj(name, "TvgTextBox", x, y, w, h)

def check(name, x, y, text, w=130):
    return obj(name, "TvgCheckBox", x, y, w, 20, [f"Text = '{text}'"])

def radio(name, x, y, text, group, w=90):
    return obj(name, "TvgRadioButton", x, y, w, 20, [f"Text = '{text}'", f"GroupName = '{group}'"])

def button(name, x, y, text, w=76):
    return obj(name, "TvgButton", x, y, w, 26, [f"Text = '{text}'"])

def write(fname, lines):
    with open(os.path.join(out, fname), "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\ufeff" + "\n".join(lines + ["end"]) + "\n")

# Advanced settings.
W, H = 460, 420
L = head("RoomSetAdvForm", W, H, ("房间管理", True, ""))
L += obj("PngPanel0", "TvgRectangle", 10, 62, W - 20, 1, ["HitTest = False", "Fill.Color = '#60A0B4C8'", "Stroke.Style = vgBrushNone"])
L += rect("Rectangle1", 10, 68, W - 20, 290)
L += label("Text1", 40, 38, 200, "房间的基本设置")
rows = [("Text6", "房间名称:", "E_RoomName"), ("Text7", "最大人数:", "E_MaxUserCount"),
        ("Text9", "公聊页面:", "E_Url_Pub"), ("Text10", "私聊页面:", "E_Url_Private"),
        ("Text14", "房间标志:", "E_Url_RoomLogo")]
y = 78
for t, cap, e in rows:
    L += label(t, 20, y + 2, 80, cap)
    L += box(e, 100, y, 330)
    y += 30
L += label("L_UserPass", 20, y + 2, 400, "房间密码请在“房间设置”中修改")
y += 26
L += label("Text12", 20, y, 80, "房间开关:")
L += check("C_DisablePubChat", 100, y, "禁止公聊")
L += check("C_DisablePrivateChat", 230, y, "禁止私聊")
y += 24
L += check("C_DisableFlower", 100, y, "禁止送花")
L += label("Text2", 230, y, 4, "")
L += check("C_DisableMic", 230, y, "禁止上麦")
y += 24
L += label("Text3", 100, y, 4, "")
L += check("C_DisableXiaolaba", 100, y, "禁止小喇叭")
L += label("Text5", 230, y, 4, "")
L += check("C_DisableGuest", 230, y, "禁止游客进入")
L += label("Text8", 360, y, 4, "")
y += 28
L += label("L_Robot", 20, y, 80, "机器人:")
L += label("L_Robot_RegUserCount", 100, y, 70, "注册用户")
L += box("E_Robot_RegUserCount", 170, y - 2, 70)
L += label("L_Robot_VipUserCount", 260, y, 70, "VIP用户")
L += box("E_Robot_VipUserCount", 330, y - 2, 70)
L += label("L_Mng", 20, H - 48, 120, "更多房间管理", link=True)
L += label("L_RoomMessage", 140, H - 48, 120, "定时广播", link=True)
L += button("B_OK", W - 172, H - 40, "确定")
L += button("B_Cancel", W - 88, H - 40, "取消")
write("RoomSetAdvForm.UI", L)

# Standard settings.
W, H = 460, 360
L = head("RoomSetStdForm", W, H, ("房间设置", False, "Text1"))
L += obj("PngPanel0", "TvgRectangle", 10, 62, W - 20, 1, ["HitTest = False", "Fill.Color = '#60A0B4C8'", "Stroke.Style = vgBrushNone"])
L += rect("Rectangle0", 10, 68, W - 20, 228)
L += label("Text0", 40, 38, 200, "房间的常用设置")
L += label("Text2", 20, 78, 80, "房间公告:")
L += obj("E_Content", "TvgTextBox", 100, 76, 330, 22)
L += label("Text6", 20, 108, 80, "欢迎词:")
L += obj("E_WelCome", "TvgTextBox", 100, 106, 330, 22)
L += label("Text15", 20, 138, 80, "房间消息:")
L += obj("E_RoomMessage", "TvgTextBox", 100, 136, 330, 22)
L += label("Text3", 20, 172, 80, "房间密码:")
L += box("E_RoomPass", 100, 170, 160)
L += label("Text4", 20, 204, 80, "房间状态:")
L += radio("R_unLock", 100, 204, "开放", "lock")
L += radio("R_Lock", 200, 204, "锁定", "lock")
L += label("Text5", 20, 234, 80, "游客:")
L += check("C_DisableGuest", 100, 234, "禁止游客进入")
L += label("L_Choice", 20, 264, 80, "麦序方式:")
L += radio("R_0", 100, 264, "自由排麦", "choice")
L += radio("R_1", 200, 264, "管理排麦", "choice")
L += radio("R_2", 300, 264, "禁止排麦", "choice")
L += label("L_Mng", 20, H - 48, 120, "更多房间管理", link=True)
L += button("B_OK", W - 172, H - 40, "确定")
L += button("B_Cancel", W - 88, H - 40, "取消")
write("RoomSetStdForm.UI", L)

# Managers and blacklist.
W, H = 560, 410
L = head("RoomSetMngForm", W, H, ("设置管理员", False, "Text15"))
L += rect("Rectangle0", 10, 62, W - 20, H - 72)
L += label("Text0", 20, 70, 120, "管理员列表")
L += obj("List_Mng", "TvgListView4", 20, 94, 310, 230)
L += label("Text1", 20, 334, 50, "ID:")
L += box("E_Mng", 50, 332, 100)
L += button("B_MngAdd", 160, 330, "添加", 80)
L += button("B_MngDel", 250, 330, "删除", 80)
L += label("Text2", 346, 70, 120, "黑名单列表")
L += obj("List_Black", "TvgListView4", 346, 94, 194, 230)
L += label("Text3", 346, 334, 30, "ID:")
L += box("E_Black", 376, 332, 164)
L += button("B_BlackAdd", 346, 362, "添加", 90)
L += button("B_BlackDel", 450, 362, "删除", 90)
write("RoomSetMngForm.UI", L)
