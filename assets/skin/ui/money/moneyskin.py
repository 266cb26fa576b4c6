#!/usr/bin/env python3
"""Writes the scene files of the room's money windows and panels:

  RunwayForm.UI       the runway banner: the room background cut under a
                      banner (r_bg) that carries one gift broadcast as a row
  CityForm.ui         the city banner: the latest large gift, scrolling
  BoxForm.ui          the chest panel: the own chest count, the prize pool
                      in digit pictures and the opening button
  Money2MoneyForm.UI  the currency exchange in both directions
  Score2MoneyForm.UI  points into money
  TransMoney.UI       a money transfer to another user
  payform.ui          a fixed manager's wage sheet
  CarForm.UI          the car and VIP shop with the own car and VIP identity

usage: moneyskin.py OUTDIR

The shapes and helpers are those of the profile windows' script.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "profile"))
from profileskin import (FRAME, GREY, INK, WHITE, Obj, button, check, edit, frame, image,  # noqa: E402
                         q, rect, text)

ROOM_BG = r"skin\Chat\frame\custom\1_b.png"
RED = "#FFC62828"
GOLD = "#FFFFD54F"


def scene(form, w, h, objs):
    root = Obj(form, "TvgBackground", (0, 0, w, h), [], objs)
    out = []
    root.write(out, 0)
    return "\ufeff" + "\n".join(out) + "\n"


def hidden(o):
    o.props.append(("Visible", "False"))
    return o


def tagged(o, tag):
    o.props.append(("Tag", tag))
    return o


def runway():
    w, h = 800, 30
    row = [
        image("img_gift", (4, 3, 24, 24), r"pic\105-2.gif"),
        image("img_sUserTypePic", (30, 7, 16, 16), r"icon\u_2.gif"),
        text("L_sNickName", (48, 5, 120, 20), "", color="#FF1E6FD9"),
        text("L_Give", (170, 5, 30, 20), "送给", color=GREY),
        text("L_dNickName", (200, 5, 120, 20), "", color="#FF1E6FD9"),
        text("L_GiftUnit", (320, 5, 40, 20), "", color=RED),
        text("L_GiftName", (360, 5, 60, 20), "", color=RED),
        text("L_RoomName", (420, 5, 200, 20), "", color="#FF2E7D32"),
    ]
    banner = rect("r_bg", (w + 1, 0, w, h), fill="#E0FFF8E1", stroke="#FFFFC156", children=row)
    return scene("RunwayForm", w, h, [
        Obj("bg", "TvgRectangle", (0, 0, w, h), [("Align", "vaClient"), ("Fill.Color", q("#FFE3EDF8")),
                                                 ("Stroke.Color", q(FRAME))]),
        Obj("CutImage40", "TvgCutImage4", (0, 0, w, h), [("HitTest", "False"), ("Align", "vaClient"),
                                                          ("v4ResName", q(ROOM_BG))]),
        hidden(banner),
    ])


def city():
    w, h = 500, 46
    labels = [
        text("L_sUserID", (0, 2, 150, 20), "{sNickNameID}", color="#FF1E6FD9"),
        text("L_Count", (150, 2, 80, 20), "送出({Count})", color=RED),
        text("L_dUserID", (230, 2, 150, 20), "给 {dNickNameID}", color="#FF1E6FD9"),
        text("L_Time", (380, 2, 150, 20), "{Time}前", color=GREY),
    ]
    return scene("CityForm", w, h, [
        Obj("bg", "TvgRectangle", (0, 0, w, h), [("Align", "vaClient"), ("Fill.Color", q("#FFF4F8FC")),
                                                 ("Stroke.Color", q(FRAME))]),
        Obj("Rectangle0", "TvgRectangle", (0, 0, w, 2), [("HitTest", "False"), ("Align", "vaTop"),
                                                         ("Fill.Color", q("#FF5B8DB8")),
                                                         ("Stroke.Color", q("#00000000"))]),
        hidden(rect("R_bg", (w + 1, 12, 530, 24), fill="#00FFFFFF", stroke="#00FFFFFF", children=labels)),
    ])


def box():
    w, h = 306, 46
    num = Obj("N_Money", "TvgNum", (84, 6, 120, 16), [("HitTest", "False"),
                                                      ("v4ResName", q(r"skin\ui\money\boxnum.png")),
                                                      ("Count", 10)])
    return scene("BoxForm", w, h, [
        Obj("bg", "TvgRectangle", (0, 0, w, h), [("Align", "vaClient"), ("Fill.Color", q("#FFFDF3E7")),
                                                 ("Stroke.Color", q("#FFE0B070"))]),
        image("Box_bg", (4, 5, 36, 36), r"skin\ui\money\chest.png"),
        text("Text0", (44, 4, 40, 18), "奖池", color=GREY),
        num,
        text("Text1", (44, 24, 60, 18), "我的宝箱", color=GREY),
        text("L_BoxCount", (106, 24, 40, 18), "0", color=RED),
        button("B_Open", (220, 11, 78, 24), "开宝箱"),
    ])


def money_body(w, money_label, money_name, edit_name):
    return [
        rect("Rectangle0", (8, 34, w - 16, 100)),
        rect("Rectangle1", (8, 140, w - 16, 60)),
        text(money_label, (16, 42, 110, 22), "", color=GREY),
        text("Text3", (16, 70, 110, 22), "兑换数量", color=GREY),
        text(money_name, (130, 42, 160, 22), "0", color=RED),
        edit(edit_name, (130, 70, 120, 24)),
        button("B_All", (256, 70, 60, 24), "全部"),
        rect("Image40", (8, 206, w - 16, 2), fill=FRAME),
        button("B_Cancel", (w - 150, 214, 64, 26), "取消"),
        button("B_Ok", (w - 78, 214, 64, 26), "确定"),
    ]


def money2money():
    w, h = 340, 250
    body = money_body(w, "T_Money", "L_Money", "E_Money")
    body += [
        Obj("C_Mode0", "TvgRadioButton", (16, 104, 140, 22), [("Text", q("澜石币兑换金币")), ("GroupName", q("mode"))]),
        Obj("C_Mode1", "TvgRadioButton", (170, 104, 140, 22), [("Text", q("金币兑换澜石币")), ("GroupName", q("mode"))]),
        text("T_Hint", (16, 150, w - 32, 40), "", color="#FF2E7D32"),
    ]
    return frame("Money2MoneyForm", w, h, "兑换", body)


def score2money():
    w, h = 340, 250
    body = money_body(w, "Text1", "L_Score", "E_Score")
    body[2].props[1] = ("Text", q("当前可用积分"))
    body += [
        text("Text4", (16, 104, 300, 22), "积分兑换成澜石币", color=GREY),
        text("Text5", (16, 150, w - 32, 20), "兑换后的澜石币直接进入账户", color="#FF2E7D32"),
        text("Text6", (16, 172, w - 32, 20), "积分不足时无法兑换", color=GREY),
    ]
    return frame("Score2MoneyForm", w, h, "积分兑换", body)


def trans_money():
    w, h = 340, 250
    body = money_body(w, "Text1", "L_Money", "E_Money")
    body[2].props[1] = ("Text", q("当前可用澜石币"))
    body[3].props[1] = ("Text", q("转账数量"))
    body += [
        text("Text2", (16, 104, 110, 22), "转给用户", color=GREY),
        text("L_dUserID", (130, 104, 160, 22), "0", color="#FF1E6FD9"),
        text("Text4", (16, 150, w - 32, 20), "转账后不能撤回", color=RED),
        text("Text5", (16, 172, w - 32, 20), "请确认对方的用户号", color=GREY),
        text("Text6", (16, 188, w - 32, 14), "", color=GREY, size=10),
    ]
    return frame("TransMoney", w, h, "转账", body)


def pay_form():
    w, h = 488, 281
    bg = Obj("bg", "TvgWindowBackground", (0, 0, w, h),
             [("v4ResName", q(r"skin\Chat\frame\custom\1_b.png")), ("xRadius", 5), ("yRadius", 5)])
    rows = []
    names = [("Text1", "总收入", "L_aSumMoney"), ("Text2", "昨日收入", "L_ySumMoney"), ("Text3", "今日收入", "L_tSumMoney")]
    for i, (t, cap, l) in enumerate(names):
        rows.append(text(t, (24 + i * 150, 50, 80, 20), cap, color=GREY))
        rows.append(text(l, (24 + i * 150, 72, 120, 24), "0", color=RED, size=16))
    rows += [
        text("Text6", (24, 110, 60, 20), "统计日", color=GREY),
        text("L_Date", (84, 110, 140, 20), ""),
        text("Text8", (24, 134, 90, 20), "昨日在线", color=GREY),
        text("L_yOnlineTime", (114, 134, 100, 20), "0小时"),
        text("Text10", (250, 134, 90, 20), "今日在线", color=GREY),
        text("L_tOnlineTime", (340, 134, 100, 20), "0小时"),
        text("Text12", (24, 160, 90, 20), "可领工资", color=GREY),
        text("L_tMoney", (114, 158, 120, 24), "0", color=RED, size=16),
        text("Text13", (250, 160, 60, 20), "澜石币", color=GREY),
        text("L_Hint", (24, 190, 440, 20), "每天只能领取一次工资", color="#FF2E7D32"),
        text("L_Detail", (380, 214, 80, 20), "工资说明", color="#FF1E6FD9", hit=True),
        text("Text15", (24, 214, 340, 20), "工资按在线时长与收入计算", color=GREY, size=11),
        button("B_Pay", (w / 2 - 60, 240, 120, 30), "领取工资"),
    ]
    return scene("PayForm", w, h, [
        bg,
        rect("Image40", (8, 34, w - 16, h - 44)),
        rect("PngPanel0", (14, 42, w - 28, 60), fill="#40FFFFFF"),
        rect("Rectangle0", (14, 104, w - 28, 80), fill="#30FFFFFF"),
        rect("Rectangle1", (14, 186, w - 28, 50), fill="#30FFFFFF"),
        text("Text0", (12, 7, 200, 22), "领工资", color=WHITE, size=13),
        text("Text4", (260, 7, 100, 22), "", color=WHITE),
        text("Text5", (360, 7, 60, 22), "", color=WHITE),
        button("B_Close", (w - 34, 6, 26, 22), "×"),
    ] + rows)


def car_form():
    w, h = 700, 470
    lw = 4 * 152 + 20
    own_car = [
        text("Text1", (10, 6, 60, 20), "我的座驾", color=GREY),
        text("L_CarName", (70, 6, 120, 20), "没有", color=RED),
        image("Img_CarLogo", (10, 30, 30, 30), r"car\car1_ico.png"),
        image("Img_Car", (44, 30, 120, 80), r"car\car1.png"),
        text("Text2", (170, 30, 60, 20), "开始时间", color=GREY),
        text("T_CarStartTime", (230, 30, 100, 20), "无"),
        text("Text3", (170, 54, 60, 20), "剩余天数", color=GREY),
        text("T_Days", (230, 54, 100, 20), "无"),
    ]
    own_vip = [
        text("Text4", (10, 6, 60, 20), "我的会员", color=GREY),
        text("L_VipName", (70, 6, 120, 20), "没有", color=RED),
        image("Img_Vip_Big", (10, 30, 80, 80), r"icon\u62_big.gif"),
        text("Text5", (170, 30, 60, 20), "开始时间", color=GREY),
        text("T_VipStartTime", (230, 30, 100, 20), "无"),
        text("Text6", (170, 54, 60, 20), "剩余天数", color=GREY),
        text("T_VipDays", (230, 54, 100, 20), "无"),
    ]
    # The pages' lists sit on the window itself (the pages mark their place).
    car_page = Obj("p_car", "TvgLayout", (0, 0, lw, 300), [("HitTest", "False")], [])
    vip_page = hidden(Obj("p_Vip", "TvgLayout", (0, 0, lw, 300), [("HitTest", "False")], []))
    items = Obj("p_Items", "TvgLayout", (10, 64, lw, 300), [("HitTest", "False")], [car_page, vip_page])
    lists = [Obj("List_Car", "TvgIconView", (10, 64, lw, 300), []),
             hidden(Obj("List_Vip", "TvgIconView", (10, 64, lw, 300), []))]
    own = rect("p_bg", (10, 370, w - 20, 90), children=[
        Obj("Rectangle3", "TvgRectangle", (0, 0, 340, 90), [("HitTest", "False"), ("Fill.Color", q("#20FFFFFF")),
                                                          ("Stroke.Color", q(FRAME))], own_car),
        Obj("Rectangle4", "TvgRectangle", (340, 0, w - 360, 90), [("HitTest", "False"),
                                                                  ("Fill.Color", q("#20FFFFFF")),
                                                                  ("Stroke.Color", q(FRAME))], own_vip),
    ])
    body = [
        rect("Image40", (8, 34, w - 16, h - 42)),
        rect("Rectangle0", (10, 36, w - 20, 26), fill="#40FFFFFF"),
        button("tab_car", (14, 38, 80, 22), "座驾", pressed=True),
        button("tab_Vip", (98, 38, 80, 22), "会员", pressed=True),
        rect("Rectangle1", (lw + 14, 64, w - lw - 24, 300), fill="#30FFFFFF"),
        text("L_Caption", (lw + 18, 70, w - lw - 30, 40), "点击商品即可购买", color=GREY, size=11),
        items,
    ] + lists + [
        own,
    ]
    return frame("CarForm", w, h, "座驾商城", body)


FILES = {"RunwayForm.UI": runway, "CityForm.ui": city, "BoxForm.ui": box, "Money2MoneyForm.UI": money2money,
         "Score2MoneyForm.UI": score2money, "TransMoney.UI": trans_money, "payform.ui": pay_form,
         "CarForm.UI": car_form}


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: moneyskin.py OUTDIR\n")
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
