#!/usr/bin/env python3
"""Writes the room window's three scene files from one description, so the
three sizes never drift apart:

  RoomFormH3_B.ui  screens 1440 wide and more   (1440 x 880)
  RoomFormH3_M.ui  screens 1225 to 1439 wide    (1240 x 760)
  RoomFormH3_S.ui  screens up to 1224 wide      (1000 x 660)

usage: roomskin.py OUTDIR

The window is three columns under the title bar: on the left the own
user's panel, the user lists, the microphone order and the sound buttons;
in the middle (Rectangle0) the strip where the chest and city panels are
laid, the three video slots (V0..V2 in R_Video, laid over by the slot
windows), the room notice and runway strips, the private and public chat
views with the splitter between them and the chat bar; on the right
(Rectangle1) the gift and application pages and the loudspeaker view.

Every named object carries position formulas over its parent's width W
and height H, so a maximised window lays out again: the side columns keep
their width, the middle column takes what is left, the video slots keep
their size and stay centred. Objects without a name are decoration inside
a parent whose size does not change.
"""
import os
import sys

# ---- sizes -----------------------------------------------------------------

SIZES = {
    "B": dict(W=1440, H=880, LW=220, RW=276, UP=134, MICL=176, MB=96, SH=46, NH=24, RH=30, CB=80,
              HH=150, SW=304, BW=36, CW=104),
    "M": dict(W=1240, H=760, LW=204, RW=248, UP=134, MICL=150, MB=96, SH=42, NH=22, RH=28, CB=78,
              HH=130, SW=252, BW=36, CW=104),
    "S": dict(W=1000, H=660, LW=184, RW=220, UP=134, MICL=124, MB=96, SH=38, NH=0, RH=26, CB=74,
              HH=110, SW=188, BW=34, CW=92),
}
TITLE = 34      # the title band of the window background picture
TOP = 40        # where the columns start
GAP = 6

# Colours of the client's skins.
FRAME = "#FF9FB7CF"
PANEL = "#FFFFFFFF"
INK = "#FF1D3D5C"
GREY = "#FF5C6F82"
WHITE = "#FFFFFFFF"


def centred(d):
    """A formula for d pixels right of the parent's middle."""
    return "W/2%+d" % d if d else "W/2"


def slot_height(sw):
    """A video slot: a 22-pixel name row, the 4:3 picture 8 pixels narrower
    than the slot, a 28-pixel button row."""
    return 22 + (sw - 8) * 3 // 4 + 28


# ---- objects ---------------------------------------------------------------

class Obj:
    def __init__(self, name, cls, box=None, props=(), children=(), size=None):
        self.name, self.cls, self.box = name, cls, box
        self.props = list(props)
        self.children = list(children)
        self.size = size  # (w, h) for an object without formulas

    def add(self, *objs):
        self.children.extend(objs)
        return self


def formula_value(text, w, h):
    """The value of a position formula at the parent size w x h, rounded to
    even like the scene's evaluator."""
    expr = str(text)
    if any(c not in "0123456789WH+-*/() " for c in expr):
        raise ValueError("formula %r" % expr)
    v = eval(expr.replace("W", "(%d)" % w).replace("H", "(%d)" % h), {"__builtins__": {}})
    return int(round(v))


def q(text):
    return "'" + str(text).replace("'", "''") + "'"


def write(obj, pw, ph, out, depth):
    """Writes obj, placed in a parent of pw x ph, and its children."""
    pad = "  " * depth
    ipad = pad + "  "
    if obj.name and obj.name.isascii():
        out.append("%sobject %s: %s" % (pad, obj.name, obj.cls))
    else:
        out.append("%sobject %s" % (pad, obj.cls))
        if obj.name:
            # A name of Chinese characters is no identifier of the object
            # text; it is given as the Name property instead.
            out.append("%sName = %s" % (ipad, q(obj.name)))
    w = h = 0
    if obj.box is not None:
        l, t, r, b = (formula_value(v, pw, ph) for v in obj.box)
        w, h = r - l, b - t
        if w < 0 or h < 0:
            raise ValueError("%s: inverted box %r at %dx%d" % (obj.name, obj.box, pw, ph))
        out.append("%sPosition.Point = '(%d,%d)'" % (ipad, l, t))
        out.append("%sWidth = %d" % (ipad, w))
        out.append("%sHeight = %d" % (ipad, h))
        for key, v in zip(("sLeft", "sTop", "sRight", "sBottom"), obj.box):
            out.append("%s%s = %s" % (ipad, key, q(v)))
        out.append("%ssPositionActive = True" % ipad)
    elif obj.size is not None:
        x, y, w, h = obj.size
        if x or y:
            out.append("%sPosition.Point = '(%d,%d)'" % (ipad, x, y))
        out.append("%sWidth = %d" % (ipad, w))
        out.append("%sHeight = %d" % (ipad, h))
    for key, v in obj.props:
        out.append("%s%s = %s" % (ipad, key, v))
    for c in obj.children:
        write(c, w, h, out, depth + 1)
    out.append("%send" % pad)


# ---- building blocks -------------------------------------------------------

def panel(name, box, fill=PANEL, stroke=FRAME, radius=3, hit=False):
    props = [("HitTest", "False")] if not hit else []
    if fill:
        props.append(("Fill.Color", q(fill)))
    else:
        props.append(("Fill.Style", "vgBrushNone"))
    if stroke:
        props.append(("Stroke.Color", q(stroke)))
    else:
        props.append(("Stroke.Style", "vgBrushNone"))
    if radius:
        props += [("xRadius", radius), ("yRadius", radius)]
    return Obj(name, "TvgRectangle", box, props)


def layout(name, box, visible=True):
    props = [("HitTest", "False")]
    if not visible:
        props.append(("Visible", "False"))
    return Obj(name, "TvgLayout", box, props)


def text(name, box, caption, color=INK, size=12, bold=False, align="vgTextAlignNear", tag=None,
         size_only=None):
    props = [("HitTest", "False"), ("Text", q(caption)), ("Fill.Color", q(color)), ("Font.Size", size)]
    if bold:
        props.append(("Font.Style", "vgFontBold"))
    props += [("HorzTextAlign", align), ("WordWrap", "False")]
    if tag:
        props.append(("TagString", q(tag)))
    return Obj(name, "TvgText", box, props, size=size_only)


def button(name, box, caption, pressed=None, tag=None):
    props = [("Text", q(caption))]
    if pressed is not None:
        props.append(("StaysPressed", "True"))
        if pressed:
            props.append(("IsPressed", "True"))
    if tag is not None:
        props.append(("Tag", tag))
    return Obj(name, "TvgButton", box, props)


def image(name, box, res, hit=False, wrap=None, tag=None, visible=True):
    props = []
    if not hit:
        props.append(("HitTest", "False"))
    if not visible:
        props.append(("Visible", "False"))
    if wrap:
        props.append(("WrapMode", wrap))
    props.append(("v4ResName", q(res)))
    if tag:
        props.append(("TagString", q(tag)))
    return Obj(name, "TvgImage4", box, props)


def png_button(name, box, res, cls="TvgPngButton"):
    return Obj(name, cls, box, [("v4ResName", q(res))])


def check(name, box, caption, checked=False):
    props = [("Text", q(caption))]
    if checked:
        props.append(("IsChecked", "True"))
    return Obj(name, "TvgCheckBox", box, props)


def web(name, box):
    return Obj(name, "TvgWeb", box, [("Fill.Color", q(PANEL)), ("Stroke.Color", q(FRAME))])


def vlist(name, box, visible=True):
    props = [("Fill.Color", q(PANEL)), ("Stroke.Style", "vgBrushNone")]
    if not visible:
        props.append(("Visible", "False"))
    return Obj(name, "TvgVirtualListbox", box, props)


def combo(name, box, editable=False):
    props = [("Fill.Color", q(PANEL)), ("Stroke.Color", q(FRAME))]
    if editable:
        props.append(("EditEnable", "True"))
    return Obj(name, "TvgCombobox4", box, props)


def header_bar(name, w):
    """The light band behind a row of tabs (a three-slice picture)."""
    return Obj(name, "TvgPngPanelW", (1, 1, w - 1, 27),
               [("HitTest", "False"), ("v4ResName", q(r"skin\Chat\Room\bar.png")), ("si_Left", 8), ("si_Right", 8)])


# ---- the window ------------------------------------------------------------

def title_bar(p):
    objs = [
        image("Image40", (10, 8, 28, 26), r"skin\Chat\Room\logo.png"),
        text("L_RoomName", (34, 6, "W-360", 28), "房间", color=WHITE, size=13),
    ]
    # Right to left: close, maximise, minimise, back to the hall, then the
    # room's own buttons.
    right = 6
    for name, caption, width in [("B_Close", "×", 28), ("B_Max", "□", 28), ("B_Min", "－", 28),
                                 ("B_BackHall", "返回大厅", 64), ("B_Signal", "信号", 38),
                                 ("B_Skin", "皮肤", 38), ("B_Mng", "管理", 38), ("B_Fav", "收藏", 38)]:
        objs.append(button(name, ("W-%d" % (right + width), 6, "W-%d" % right, 28), caption))
        right += width + 4
    return objs


def own_panel(p):
    lw = p["LW"]
    half = lw // 2
    r = panel("Rectangle3", (GAP, TOP, GAP + lw, TOP + p["UP"]))
    r.add(
        # The face lies on its button: a click on it is the button's.
        button("B_HD", (6, 6, 70, 70), "").add(
            image("img_Hd", (4, 4, 60, 60), r"face\1001_2.png", wrap="vgImageFit")),
        text("L_NickName", (78, 8, lw - 6, 28), "", bold=True, size=13),
        text("L_UserID", (78, 29, lw - 6, 47), "", color=GREY),
        text("L_UserScore", (78, 48, lw - 6, 66), "0积分", color="#FF8A5A00"),
        image("Image42", (8, 77, 24, 93), r"skin\Chat\Room\money.png"),
        text("L_UserMoney", (27, 75, half, 95), "0澜石币", color="#FFB06000", size=11),
        image("Image44", (half + 2, 77, half + 18, 93), r"skin\Chat\Room\gold.png"),
        text("L_UserMoney2", (half + 21, 75, lw - 4, 95), "0金币", color="#FFB06000", size=11),
    )
    names = [("B_Pay", "充值"), ("B_Money2Money", "转账"), ("B_Score2Money", "兑换"), ("B_Account", "账户"),
             ("B_IconNote", "图例")]
    bw = (lw - 12 - 4 * (len(names) - 1)) // len(names)
    for i, (name, caption) in enumerate(names):
        x = 6 + i * (bw + 4)
        r.add(button(name, (x, 102, x + bw, 126), caption))
    return r


def user_lists(p):
    lw, mb, micl = p["LW"], p["MB"], p["MICL"]
    tw = (lw - 12) // 2 if lw < 200 else 78
    users = panel("Rectangle4", (GAP, TOP + p["UP"] + GAP, GAP + lw, "H-%d" % (GAP + mb + GAP + micl + GAP)))
    users.add(
        header_bar("PngPanelW0", lw),
        button("Tab_User", (4, 3, 4 + tw, 25), "全部/0", pressed=True),
        button("Tab_Mng", (8 + tw, 3, 8 + 2 * tw, 25), "管理/0", pressed=False),
        Obj("E_Find", "TvgTextBox", (4, 31, lw - 50, 53), [("Text", q(""))]),
        button("B_Find", (lw - 46, 31, lw - 4, 53), "找我"),
        vlist("List_User", (2, 57, lw - 2, "H-2")),
        vlist("List_Mng", (2, 57, lw - 2, "H-2"), visible=False),
    )
    tw2 = (lw - 8 - 64) // 2
    mics = panel("Rectangle5", (GAP, "H-%d" % (GAP + mb + GAP + micl), GAP + lw, "H-%d" % (GAP + mb + GAP)))
    mics.add(
        header_bar("PngPanelW2", lw),
        button("Tab_Mic", (4, 3, 4 + tw2, 25), "麦序/0", pressed=True),
        button("Tab_PMic", (6 + tw2, 3, 6 + 2 * tw2, 25), "私麦", pressed=False),
        button("B_PMicMng", (lw - 62, 3, lw - 4, 25), "私麦管理"),
        vlist("List_Mic", (2, 29, lw - 2, "H-2")),
        vlist("List_PMic", (2, 29, lw - 2, "H-2"), visible=False),
    )
    sound = panel("Rectangle6", (GAP, "H-%d" % (GAP + mb), GAP + lw, "H-%d" % GAP))
    sound.add(
        png_button("B_Mic", (6, 6, 102, 36), r"skin\Chat\Room\B_Mic2.png"),
        button("B_avSet", (lw - 76, 9, lw - 6, 33), "音视频"),
        png_button("B_AudioOut", (6, 42, 28, 64), r"skin\Chat\Room\AudioOut.png", cls="TvgPngCheckBox"),
        Obj("tb_AudioOut", "TvgTrackBar", (34, 44, lw - 8, 62), [("Value", 50)]),
        png_button("B_AudioIn", (6, 68, 28, 90), r"skin\Chat\Room\AudioIn.png", cls="TvgPngCheckBox"),
        Obj("tb_AudioIn", "TvgTrackBar", (34, 70, lw - 62, 88), [("Value", 50)]),
        check("C_Mixer", (lw - 56, 69, lw - 4, 89), "混音"),
    )
    return [users, mics, sound]


def middle(p):
    lw, rw, sw = p["LW"], p["RW"], p["SW"]
    sh, nh, rh, cb = p["SH"], p["NH"], p["RH"], p["CB"]
    vh = slot_height(sw)
    mid = panel("Rectangle0", (GAP + lw + GAP, TOP, "W-%d" % (GAP + rw + GAP), "H-%d" % GAP),
                fill=None, stroke=None, radius=0)
    # The three video slots, side by side and centred.
    total = 3 * sw + 8
    video = panel("R_Video", (0, sh + 4, "W", sh + 4 + vh), fill=None, stroke=None, radius=0)
    for i in range(3):
        x = i * (sw + 4)
        slot = panel("V%d" % i, (centred(x - total // 2), 0, centred(x + sw - total // 2), "H"),
                     fill="#FF22303E", stroke="#FF142029", radius=3)
        slot.add(text("", None, "%d号麦" % (i + 1), color="#FF7F93A8", size=12, align="vgTextAlignCenter",
                      size_only=(0, vh // 2 - 12, sw, 24)))
        video.add(slot)
    y = sh + 4 + vh + 4
    if nh:
        notice = panel("nv_RoomMessage", (0, y, "W", y + nh), fill="#FFFFF6E0", stroke="#FFE6C88A")
        y += nh + 4
    else:
        # Too narrow a screen for the notice: its strip has no height and
        # the window keeps the notice panel hidden.
        notice = panel("nv_RoomMessage", (0, y, "W", y), fill="#FFFFF6E0", stroke="#FFE6C88A")
        notice.props.append(("Visible", "False"))
    runway = panel("nv_Runway", (0, y, "W", y + rh), fill="#FFE3EDF8", stroke=FRAME)
    y += rh + 4
    split = "W*9/20"
    views_bottom = "H-%d" % (cb + 4)
    private = web("Web_Private", (0, y, split, views_bottom))
    public = web("Web_Pub", (split + "+4", y, "W", views_bottom))
    splitter = Obj("Rectangle2", "TvgRectangle", (split, y, split + "+4", views_bottom),
                   [("Cursor", -9), ("Fill.Color", q("#FFD3DFEC")), ("Stroke.Style", "vgBrushNone")])
    mid.add(video, notice, runway, private, splitter, public, chat_bar(p))
    return mid


def chat_bar(p):
    cb, bw, cw = p["CB"], p["BW"], p["CW"]
    bar = panel("Rectangle8", (0, "H-%d" % cb, "W", "H"), fill="#FFE6EEF7", stroke=FRAME)
    tools = layout("Layout0", (4, 3, "W-4", 27))
    for i, (name, caption) in enumerate([
            ("B_Chat_Font", "字体"), ("B_Chat_Emotion", "表情"), ("B_Chat_Flower", "献花"),
            ("B_Chat_Seal", "印章"), ("B_Chat_Horn", "喇叭"), ("B_Chat_Car", "座驾"),
            ("B_Chat_RoomMessage", "公告"), ("B_Chat_VipRoomMessage", "广播"), ("B_Chat_MyCust", "定制"),
            ("B_Chat_Set", "设置")]):
        x = i * (bw + 2)
        tools.add(button(name, (x, 0, x + bw, 24), caption))
    tools.add(check("C_Chat_AutoRep", ("W-76", 2, "W", 22), "自动回复"))
    entry = layout("Layout1", (4, 31, "W-4", "H-4"))
    entry.add(
        combo("C_Chat_dUser2", (0, 0, cw, 20)),
        check("C_Chat_Silent", (0, "H-18", cw, "H"), "悄悄话"),
        Obj("E_Chat_Content", "TvgRichEdit", (cw + 4, 0, "W-76", "H"),
            [("Fill.Color", q(PANEL)), ("Stroke.Color", q(FRAME))]),
        button("B_Chat_Send", ("W-72", 0, "W-18", "H"), "发送"),
        button("B_Chat_Sends", ("W-16", 0, "W", "H"), "▾"),
    )
    bar.add(tools, entry)
    return bar


APPS = [  # button, its shadow, its label, caption
    ("B_App_UserCenter", "ShadowEffect2", "Text0", "用户中心"),
    ("B_App_Score2Money", "ShadowEffect1", "Text1", "积分兑换"),
    ("B_App_Dice", "ShadowEffect5", "Text2", "掷骰子"),
    ("B_App_Car", "ShadowEffect6", "Text3", "幸运转盘"),
    ("B_App_Sumbo", "ShadowEffect11", "Text4", "骰宝"),
    ("B_App_Guess", "ShadowEffect8", "Text6", "猜拳"),
    ("B_App_WB", "ShadowEffect9", "Text7", "挖宝"),
    ("B_App_Eraser", "ShadowEffect7", "Text8", "擦印章"),
    ("B_App_Vokta", "ShadowEffect0", "Text10", "棋牌"),
    ("B_App_Tarnel", "ShadowEffect3", "斗地主", "斗地主"),
    ("B_App_NN", "ShadowEffect4", "Text12", "牛牛"),
    ("B_App_Egg", "ShadowEffect10", "Text13", "砸金蛋"),
]


def right(p):
    rw, hh = p["RW"], p["HH"]
    col = panel("Rectangle1", ("W-%d" % (GAP + rw), TOP, "W-%d" % GAP, "H-%d" % GAP),
                fill=None, stroke=None, radius=0)
    pages = panel("pg_Gift_App", (0, 0, "W", "H-%d" % (hh + GAP)))
    pages.add(
        header_bar("PngPanelW3", rw),
        button("Tab_Gift", (4, 3, 64, 25), "礼物", pressed=True),
        button("Tab_App", (68, 3, 128, 25), "应用", pressed=False),
        image("Image43", (rw - 26, 5, rw - 8, 23), r"skin\Chat\Room\gift.png"),
    )
    gifts = layout("pg_gift", (0, 28, "W", "H"))
    tabw = (rw - 8 - 5 * 2) // 6
    for i, caption in enumerate(["热门", "浪漫", "豪华", "趣味", "特色", "贵族"]):
        x = 4 + i * (tabw + 2)
        gifts.add(button("GiftTab%d" % i, (x, 4, x + tabw, 26), caption, pressed=(i == 0), tag=i))
    scw = rw - 8
    cellw = (scw - 16) // 3
    cellh = 76
    cell = Obj("GiftBg0", "TvgRectangle", None,
               [("Fill.Color", q(PANEL)), ("Stroke.Color", q("#FFD6E2EE")), ("xRadius", 3), ("yRadius", 3)],
               size=(0, 0, cellw, cellh))
    cell.add(
        Obj("GiftPic0", "TvgImage4", None,
            [("HitTest", "False"), ("WrapMode", "vgImageFit"), ("v4ResName", q(r"Pic\101.png")),
             ("TagString", q("GiftPic0"))], size=(cellw // 2 - 24, 6, 48, 48)),
        text("GiftName0", None, "玫瑰", size=11, align="vgTextAlignCenter", tag="GiftName0",
             size_only=(2, 56, cellw - 4, 18)),
        Obj("GiftEf0", "TvgImage4", None,
            [("HitTest", "False"), ("Visible", "False"), ("v4ResName", q(r"skin\Chat\Room\gift_ef.png")),
             ("TagString", q("GiftEf0"))], size=(cellw - 18, 2, 16, 16)),
    )
    surface = Obj("GiftList_bg", "TvgLayout", None, [("HitTest", "False")], size=(0, 0, scw - 16, cellh * 2))
    surface.add(cell)
    scroll = Obj("GiftList_sc", "TvgScrollBox", (4, 30, "W-4", "H-58"), [])
    scroll.add(surface)
    gifts.add(
        scroll,
        text("Text5", (6, "H-54", 36, "H-32"), "送给", color=GREY),
        combo("C_dUser", (38, "H-54", "W-62", "H-32")),
        button("B_BGive", ("W-58", "H-54", "W-4", "H-32"), "群刷"),
        text("Text14", (6, "H-28", 36, "H-6"), "数量", color=GREY),
        combo("C_Num", (38, "H-28", "W-32", "H-6"), editable=True),
        png_button("B_NumLock", ("W-26", "H-28", "W-4", "H-6"), r"skin\Chat\Room\b_nolock.png"),
    )
    apps = layout("pg_App", (0, 28, "W", "H"), visible=False)
    cols = 4
    colw = (rw - 8) // cols
    for i, (name, shadow, label, caption) in enumerate(APPS):
        x = 4 + (i % cols) * colw
        y = 10 + (i // cols) * 74
        icon = name[len("B_App_"):].lower()
        b = png_button(name, (x + colw // 2 - 22, y, x + colw // 2 + 22, y + 44),
                       "skin\\Chat\\Room\\app_%s.png" % icon)
        b.add(Obj(shadow, "TvgShadowEffect", None, [("Distance", 2), ("Softness", "0.25"), ("Opacity", "0.35")]))
        apps.add(b, text(label, (x, y + 46, x + colw, y + 64), caption, size=11, align="vgTextAlignCenter"))
    pages.add(gifts, apps)
    horn = panel("Rectangle7", (0, "H-%d" % hh, "W", "H"))
    horn.add(
        image("Image41", (6, 5, 24, 23), r"skin\Chat\Room\horn.png"),
        text("Text9", (28, 4, rw - 8, 24), "小喇叭", bold=True),
        web("web_Horn", (4, 27, "W-4", "H-4")),
    )
    col.add(pages, horn)
    return col


def room(size):
    p = SIZES[size]
    root = Obj("RoomFormH3_" + size, "TvgBackground", None, [], size=(0, 0, p["W"], p["H"]))
    bg = Obj("bg", "TvgWindowBackground", (0, 0, "W", "H"),
             [("v4ResName", q(r"skin\Chat\frame\custom\1_b.png")), ("xRadius", 5), ("yRadius", 5),
              ("v4FormWidth", p["W"]), ("v4FormHeight", p["H"])])
    root.add(bg, *title_bar(p), own_panel(p), *user_lists(p), middle(p), right(p))
    return root


def render(size):
    out = []
    write(room(size), 0, 0, out, 0)
    return "\ufeff" + "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: roomskin.py OUTDIR\n")
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for size in SIZES:
        path = os.path.join(argv[1], "RoomFormH3_%s.ui" % size)
        data = render(size).encode("utf-8")
        tmp = path + ".part"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
