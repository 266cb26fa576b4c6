#!/usr/bin/env python3
"""Writes the scene files of the four profile windows:

  UserSetForm.UI    the own profile: five pages (information, contact,
                    password, visibility, system settings) switched by the
                    buttons down the left side
  UserInfoForm.UI   another user's profile, read only: two pages
  FaceSelForm.UI    the face picker: four group tabs over a scrolled grid
                    whose one template cell the window copies
  UserHintForm.UI   the small card shown over the room's user list

usage: profileskin.py OUTDIR

Every object a window looks up by name is here; the labels and frames
without a name of their own are drawn only.
"""
import os
import sys

INK = "#FF1D3D5C"
GREY = "#FF5C6F82"
FRAME = "#FF9FB7CF"
PANEL = "#F0FFFFFF"
WHITE = "#FFFFFFFF"
BG = r"skin\Chat\frame\custom\1_b.png"


def q(s):
    return "'" + str(s).replace("'", "''") + "'"


class Obj:
    def __init__(self, name, cls, box, props=(), children=()):
        self.name, self.cls, self.box = name, cls, box
        self.props = list(props)
        self.children = list(children)

    def write(self, out, depth):
        pad = "  " * depth
        out.append("%sobject %s: %s" % (pad, self.name, self.cls))
        if self.box is not None:
            x, y, w, h = self.box
            if (x, y) != (0, 0):
                out.append("%s  Position.Point = '(%d,%d)'" % (pad, x, y))
            out.append("%s  Width = %d" % (pad, w))
            out.append("%s  Height = %d" % (pad, h))
        for k, v in self.props:
            out.append("%s  %s = %s" % (pad, k, v))
        for c in self.children:
            c.write(out, depth + 1)
        out.append("%send" % pad)


def text(name, box, caption, color=INK, size=12, hit=False, align="vgTextAlignNear"):
    props = [("Text", q(caption)), ("Fill.Color", q(color)), ("Font.Size", size),
             ("HorzTextAlign", align), ("WordWrap", "False")]
    if not hit:
        props.insert(0, ("HitTest", "False"))
    return Obj(name, "TvgText", box, props)


def button(name, box, caption, pressed=False):
    props = [("Text", q(caption))]
    if pressed:
        props.append(("StaysPressed", "True"))
    return Obj(name, "TvgButton", box, props)


def edit(name, box, password=False):
    props = [("Password", "True")] if password else []
    return Obj(name, "TvgTextBox", box, props)


def combo(name, box):
    # A plain rectangle: the binder lays a native drop-down list over it.
    return Obj(name, "TvgRectangle", box, [("Fill.Color", q(WHITE)), ("Stroke.Color", q(FRAME))])


def check(name, box, caption):
    return Obj(name, "TvgCheckBox", box, [("Text", q(caption))])


def radio(name, box, caption, group):
    return Obj(name, "TvgRadioButton", box, [("Text", q(caption)), ("GroupName", q(group))])


def rect(name, box, fill=PANEL, stroke=FRAME, children=(), hit=False, visible=True):
    props = [("Fill.Color", q(fill)), ("Stroke.Color", q(stroke))]
    if not hit:
        props.insert(0, ("HitTest", "False"))
    if not visible:
        props.append(("Visible", "False"))
    return Obj(name, "TvgRectangle", box, props, children)


def page(name, box, children, visible):
    return Obj(name, "TvgLayout", box, [("HitTest", "False")] + ([] if visible else [("Visible", "False")]),
               children)


def image(name, box, res, hit=False, tag=None):
    props = [("v4ResName", q(res)), ("WrapMode", "vgImageStretch")]
    if not hit:
        props.insert(0, ("HitTest", "False"))
    if tag:
        props.append(("TagString", q(tag)))
    return Obj(name, "TvgImage4", box, props)


def frame(form, w, h, title, children):
    bg = Obj("bg", "TvgWindowBackground", (0, 0, w, h),
             [("v4ResName", q(BG)), ("xRadius", 5), ("yRadius", 5)])
    objs = [bg, text("Text0", (12, 7, w - 60, 22), title, color=WHITE, size=13),
            button("B_Close", (w - 34, 6, 26, 22), "×")]
    root = Obj(form, "TvgBackground", (0, 0, w, h), [], objs + children)
    out = []
    root.write(out, 0)
    return "\ufeff" + "\n".join(out) + "\n"


# ---- pages shared by the own profile and the user info window --------------

def info_page(editable):
    rows = []
    labels = ["用户号", "昵称", "性别", "年龄", "国家", "省份", "城市", "在线时长"]
    for i, cap in enumerate(labels):
        rows.append(text("Text%d" % (i + 1), (8, 8 + i * 30, 64, 24), cap, color=GREY))
    rows += [
        edit("E_UserID", (76, 8, 150, 24)),
        edit("E_NickName", (76, 38, 150, 24)),
        combo("C_Sex", (76, 68, 80, 24)),
        edit("E_Age", (76, 98, 80, 24)),
        combo("C_Country", (76, 128, 150, 24)),
        combo("C_Province", (76, 158, 150, 24)),
        combo("C_City", (76, 188, 150, 24)),
        text("L_OnlineTime", (76, 220, 200, 20), "0分"),
        rect("Image40", (258, 8, 76, 76), fill=WHITE),
        image("img_HD", (264, 14, 64, 64), r"face\1001_2.png"),
        text("Text10" if editable else "Text11", (8, 248, 64, 24), "个人说明", color=GREY),
        edit("E_Memo", (76, 248, 260, 24)),
    ]
    if editable:
        rows.append(text("L_ChangeHD", (264, 90, 70, 20), "更换头像", color="#FF1E6FD9", hit=True))
    else:
        rows.append(text("Text9", (258, 90, 90, 20), "", color=GREY))
    return rows


def contact_page(editable):
    labels = [("Text12", "真实姓名"), ("Text13", "手机"), ("Text14", "电话"), ("Text15", "邮编"),
              ("Text11" if editable else "Text10", "地址"), ("Text9" if editable else "Text18", "主页")]
    rows = [text(n, (8, 8 + i * 30, 64, 24), cap, color=GREY) for i, (n, cap) in enumerate(labels)]
    rows += [
        edit("E_RealName", (76, 8, 180, 24)),
        edit("E_Moblie", (76, 38, 180, 24)),
        edit("E_Tel", (76, 68, 180, 24)),
        edit("E_PostCode", (76, 98, 100, 24)),
        edit("E_Addr", (76, 128, 260, 24)),
        edit("E_HomePage", (76, 158, 260, 24)),
        Obj("Line0", "TvgLine", (8, 192, 330, 1), [("HitTest", "False"), ("Stroke.Color", q(FRAME))]),
        text("Text16", (8, 200, 120, 22), "联系方式公开给", color=GREY),
        radio("R_Public", (8, 226, 100, 20), "所有人", "contact"),
        radio("R_UserView", (110, 226, 100, 20), "登录用户", "contact"),
        radio("R_Private", (212, 226, 100, 20), "仅自己", "contact"),
    ]
    if not editable:
        rows.append(text("Text20", (8, 254, 330, 20), "", color=GREY))
    return rows


def user_set():
    w, h = 520, 400
    tabs = [("B_UserInfo", "个人资料"), ("B_Contact", "联系方式"), ("B_UserPass", "修改密码"),
            ("B_Certify", "资料权限"), ("B_SysSet", "系统设置")]
    left = rect("Rectangle0", (10, 40, 110, 300))
    tab_buttons = [button(n, (16, 48 + i * 34, 98, 28), cap, pressed=True) for i, (n, cap) in enumerate(tabs)]
    area = (130, 40, 380, 300)
    pages = [
        page("P_UserInfo", area, info_page(True), True),
        page("P_Contact", area, contact_page(True), False),
        page("P_UserPass", area, [
            rect("PngPanel2", (0, 0, 380, 150), fill="#30FFFFFF"),
            check("C_ChangePass", (8, 8, 200, 22), "修改密码"),
            text("Text17", (8, 40, 80, 24), "原密码", color=GREY),
            edit("E_OldPass", (96, 40, 180, 24), password=True),
            text("Text18", (8, 72, 80, 24), "新密码", color=GREY),
            edit("E_NewPass", (96, 72, 180, 24), password=True),
            text("Text19", (8, 104, 80, 24), "确认新密码", color=GREY),
            edit("E_NewPass2", (96, 104, 180, 24), password=True),
        ], False),
        page("P_Certify", area, [
            rect("PngPanel3", (0, 0, 380, 120), fill="#30FFFFFF"),
            text("Text20", (8, 8, 360, 22), "谁可以查看我的资料", color=GREY),
            radio("R_0", (8, 38, 200, 22), "所有人", "certify"),
            radio("R_1", (8, 64, 200, 22), "仅好友", "certify"),
            radio("R_2", (8, 90, 200, 22), "仅自己", "certify"),
        ], False),
        page("P_SysSet", area, [
            check("C_AutoPopSystemMessage", (8, 8, 240, 22), "自动弹出系统消息"),
            check("C_AutoPopChatMessage", (8, 34, 240, 22), "自动弹出聊天消息"),
            check("C_AutoLogin", (8, 60, 240, 22), "自动登录"),
            check("C_Run", (8, 86, 240, 22), "开机时运行"),
            text("Text21", (8, 118, 200, 22), "发送消息", color=GREY),
            text("Text22", (8, 144, 60, 22), "快捷键", color=GREY),
            radio("R_SendMessageCtrlE", (70, 144, 120, 22), "Ctrl+Enter", "send"),
            radio("R_SendMessageEnter", (196, 144, 120, 22), "Enter", "send"),
            text("Text23", (8, 180, 100, 22), "视频设置", color=GREY),
            button("B_SetVideoG", (110, 178, 100, 26), "视频设置"),
        ], False),
    ]
    body = [left] + tab_buttons + [rect("Rectangle1", (126, 36, 388, 308)), rect("tab_bg", (128, 38, 384, 304),
                                                                                fill="#00FFFFFF")] + pages
    body += [button("B_OK", (w - 190, h - 44, 80, 28), "确定"), button("B_Cancel", (w - 100, h - 44, 80, 28), "取消")]
    return frame("UserSetForm", w, h, "个人资料", body)


def user_info():
    w, h = 500, 380
    area = (130, 40, 360, 290)
    body = [
        rect("Rectangle0", (10, 40, 110, 290)),
        rect("Rectangle1", (126, 36, 368, 298)),
        rect("tab_bg", (128, 38, 364, 294), fill="#00FFFFFF"),
        button("B_UserInfo", (16, 48, 98, 28), "个人资料", pressed=True),
        button("B_Contact", (16, 82, 98, 28), "联系方式", pressed=True),
        page("P_UserInfo", area, info_page(False), True),
        page("P_Contact", area, contact_page(False), False),
        button("B_Cancel", (w - 100, h - 40, 80, 28), "关闭"),
    ]
    return frame("UserInfoForm", w, h, "用户资料", body)


FACE_CELL = 52
FACE_COLUMNS = 8


def face_sel():
    sc_w = FACE_CELL * FACE_COLUMNS + 25
    w, h = sc_w + 20, 330
    tabs = [("B_Std", "普通"), ("B_Vip", "会员"), ("B_Art", "艺术"), ("B_Noble", "贵族")]
    cell = rect("Facebg0", (0, 0, FACE_CELL, FACE_CELL), fill="#FFFFFFFF", stroke="#FFD6E2EE", hit=True, children=[
        image("FaceImg0", (4, 4, 44, 44), r"Face\1001_2.png", hit=True, tag="FaceImg0"),
        Obj("FaceEff0", "TvgGlowEffect", None, [("TagString", q("FaceEff0")), ("Trigger", q("IsMouseOver=true"))]),
    ])
    grid = Obj("FaceList_bg", "TvgLayout", (5, 5, sc_w - 25, FACE_CELL * 32), [("HitTest", "False")], [cell])
    body = [rect("PngPanel1", (6, 34, w - 12, 30), fill="#40FFFFFF")]
    body += [button(n, (10 + i * 74, 37, 70, 24), cap, pressed=True) for i, (n, cap) in enumerate(tabs)]
    body += [
        rect("Rectangle0", (8, 68, w - 16, h - 110)),
        Obj("FaceList_sc", "TvgScrollBox", (10, 70, sc_w, h - 114), [], [grid]),
        button("B_Cancel", (w - 90, h - 36, 80, 28), "取消"),
    ]
    return frame("FaceSelForm", w, h, "选择头像", body)


def user_hint():
    w, h = 250, 150
    body = [
        rect("Rectangle0", (6, 32, 76, 76), fill=WHITE),
        image("I_Face", (12, 38, 64, 64), r"FACE\1001_2.PNG"),
        rect("Rectangle1", (88, 32, 156, 110)),
        text("L_NickName", (94, 36, 146, 20), ""),
        text("Text1", (94, 58, 34, 18), "号码", color=GREY, size=11),
        text("L_UserID", (130, 58, 110, 18), "", size=11),
        text("Text2", (94, 78, 34, 18), "等级", color=GREY, size=11),
        image("I_Grade", (130, 78, 16, 16), r"icon\H0_0.PNG"),
        text("L_Grade", (150, 78, 40, 18), "", size=11),
        image("I_UserType", (196, 78, 16, 16), r"icon\u_1.gif"),
        image("I_Car", (94, 100, 20, 20), r"car\car1_ico.png"),
        text("L_Car", (118, 100, 120, 18), "无", size=11),
        image("I_Car_Big", (6, 112, 76, 34), r"car\car1.png"),
        text("L_Detail", (180, 124, 64, 18), "详细资料", color="#FF1E6FD9", size=11, hit=True),
    ]
    return frame("UserHintForm", w, h, "用户信息", body)


FILES = {"UserSetForm.UI": user_set, "UserInfoForm.UI": user_info, "FaceSelForm.UI": face_sel,
         "UserHintForm.UI": user_hint}


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: profileskin.py OUTDIR\n")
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
