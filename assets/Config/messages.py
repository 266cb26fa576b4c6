#!/usr/bin/env python3
"""Writes the room window's chat templates into Messages.xml beside this
script: each template is chat XML (pieces "0", "1"... of class TEXT with
their fonts) in code page 936, kept in the file as Base64, so nobody edits
the Base64 by hand. Entries of the file that are not listed here stay as
they are, byte for byte; the listed ones are written again (in this
order, at the end of the file). Run it after changing a template.

usage: messages.py [FILE]   (default: Messages.xml beside this script)
"""
import base64
import os
import re
import sys

GREY = "#808080"


def piece(i, text, colour="#000000", size=9, bold=False, font="宋体"):
    text = text.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;").replace(">", "&gt;")
    return ('<%d Class="TEXT" Text="%s" FontName="%s" FontSize="%d" FontColor="%s" FontIsBold="%d"/>'
            % (i, text, font, size, colour, 1 if bold else 0))


def chat(*pieces):
    """Chat XML of pieces (text, colour, size, bold)."""
    body = "".join(piece(i, *p) for i, p in enumerate(pieces))
    return '<?xml version="1.0" encoding="gb2312"?><Chat>' + body + "</Chat>"


def time_piece():
    return ("({Time}) ", GREY)


def login(group):
    """The entry line of a user of the group: plain for guests and members,
    the group's name for managers, the big sign for the owner, the titles
    and the VIP groups; the purple diamond arrives in its car."""
    if group == 0:
        return chat(time_piece(), ("{Sys4}{NickNameIDA} 进入了房间 ", "#008000"), ("{Welcome}", "#0000ff"))
    if group in (1, 2):
        return chat(time_piece(), ("{Sys4}{UserTypePic}{UserTypeName} {NickNameIDA} 进入了房间 ", "#008000"),
                    ("{Welcome}", "#0000ff"))
    if group in (3, 4, 5, 6, 8, 12, 16):
        return chat(time_piece(), ("{Sys4}{UserTypePic}", "#000000"),
                    ("{UserTypeName} {NickNameIDA} 进入了房间 ", "#0055cc", 9, True), ("{Welcome}", "#0000ff"))
    if group == 10:
        return chat(time_piece(), ("{Sys4}{UserTypePicB} ", "#000000"),
                    ("{UserTypeName} {NickNameIDA} 回到了房间 ", "#d00000", 10, True), ("{Welcome}", "#0000ff"))
    if group in (21, 22, 23, 24, 30):
        return chat(time_piece(), ("{Sys4}{UserTypePicB} ", "#000000"),
                    ("{NickNameIDA} 进入了房间 ", "#d2691e", 9, True), ("{Welcome}", "#0000ff"))
    if group in (50, 51):
        return chat(time_piece(), ("{Sys4}{UserTypePicB} ", "#000000"),
                    ("尊贵的{UserTypeName} {NickNameIDA} 驾临房间 ", "#c9357e", 10, True), ("{Welcome}", "#0000ff"))
    if group == 60:
        return chat(time_piece(), ("{Sys4}{UserTypePicB} ", "#000000"),
                    ("尊贵的{UserTypeName} {NickNameIDA} 乘坐", "#8e44ad", 10, True), ("{CarPic1}", "#000000"),
                    (" 驾临房间 ", "#8e44ad", 10, True), ("{Welcome}", "#0000ff"))
    raise KeyError(group)


# Every user group the room data knows.
GROUPS = [0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 21, 22, 23, 24, 30, 50, 51, 60]


def templates():
    t = [("WelCome", chat(time_piece(), ("{Sys2}", "#000000"), ("{Content}", "#c05800", 10)))]
    t += [("UserLogin%d" % g, login(g)) for g in GROUPS]
    for n, what in ((1, "开启了私麦直播"), (2, "开启了好友私麦"), (3, "开启了私麦对聊")):
        t.append(("pMicHint%d" % n, chat(("{Sys4}", "#000000"), ("{NickName}({UserID}) %s " % what, "#008080"),
                                        ("{OpenPVideo}", "#0000ff"))))
    # A dice throw in the public view; the room window puts the dice picture
    # with the two values after it.
    t.append(("dice", chat(("{UserTypePic}{MngPic}{HeaderPic}{NickNameIDA} 摇出了色子：", "#8e44ad"))))
    # An invitation to a one-to-one video chat, with its refuse and accept links.
    t.append(("ReqChat", chat(("{UserTypePic}{sNickNameIDA} ", "#000000"), ("邀请您进行视频对聊，", "#008080"),
                              ("{noReqChat}", "#0000ff"))))
    # Someone asks to watch the own private microphone that needs approval.
    t.append(("pMicCertify", chat(("{Sys4}", "#000000"), ("{NickNameIDA} 请求连接您的私麦视频 ", "#008080"),
                                  ("{FriendPVideoCertify}", "#0000ff"))))
    # The chat bar's own whispered line in the private view.
    t.append(("chat_private_to_user",
              chat(time_piece(), ("{sUserTypePic}{sMngPic}{sUserSealPic}{sNickNameIDA} 悄悄对 "
                                  "{dUserTypePic}{dMngPic}{dUserSealPic}{dNickNameIDA} 说：", "#c00000"),
                   ("{Content}", "#000000", 10))))
    # A microphone slot's snapshot, video recording and audio recording
    # were saved: the link opens their folder.
    t.append(("OpenCapDir", chat(("{Sys4}", "#000000"), ("截图已保存到本机 ", "#008080"), ("{OpenCapDir}", "#0000ff"))))
    t.append(("OpenVideoDir", chat(("{Sys4}", "#000000"), ("录像已保存到本机 ", "#008080"),
                                   ("{OpenVideoRecDir}", "#0000ff"))))
    t.append(("OpenAudioDir", chat(("{Sys4}", "#000000"), ("录音已保存到本机 ", "#008080"),
                                   ("{OpenAudioRecDir}", "#0000ff"))))
    # A gift given without choosing its receiver first.
    t.append(("give_no_user", chat(("{Sys4}", "#000000"), ("请先在赠送对象中选择一位用户", "#c00000"))))
    # The own chest opened: what it held.
    t.append(("box_OpenAns", chat(time_piece(), ("{Sys4}", "#000000"), ("恭喜您打开宝箱，获得 ", "#d2691e"),
                                  ("{Money}", "#d00000", 9, True), (" 澜石币！", "#d2691e"))))
    t += chat_view_templates()
    t += gift_view_templates()
    t += horn_templates()
    return t


S_USER = "{sUserTypePic}{sMngPic}{sUserSealPic}{sNickNameIDA}"
D_USER = "{dUserTypePic}{dMngPic}{dUserSealPic}{dNickNameIDA}"
FLOWERS = ["好听", "亲嘴", "加油", "冒泡", "很棒", "啪啪", "撒花", "很牛", "美女", "再来"]


def chat_view_templates():
    """The chat views' lines: chat to everybody or to somebody, to the own
    user, whispered, a whispered line seen by a viewer, placards, system and
    timed messages, managers' commands, departures, transfers and the ten
    flower greetings."""
    line = lambda colour, who, bold=False: chat(time_piece(), ("{Sys3}" + who, colour, 9, bold), ("{Content}", "#000000", 10))
    t = [("chat_normal", line("#0000ff", S_USER + " 对 " + D_USER + " 说：")),
         ("chat_public_to_me", line("#d2691e", S_USER + " 对 " + D_USER + " 说：", True)),
         ("chat_private_to_me", line("#c00000", S_USER + " 悄悄对 " + D_USER + " 说：", True)),
         ("chat_view_private", line("#8e44ad", "[悄悄话] " + S_USER + " 悄悄对 " + D_USER + " 说：")),
         ("placard_message", chat(time_piece(), ("{Sys3}{UserTypePic}{NickNameIDA} 发布临时公告：", "#ff6600", 9, True),
                                  ("{Content}", "#000000", 10))),
         ("system_message", chat(time_piece(), ("{Sys1}系统消息 {NickName}({UserID})：", "#d00000", 9, True),
                                 ("{Content}", "#000000", 10), (" [RoomLink]", "#0000ff"))),
         ("RoomTimerMessage", chat(time_piece(), ("{Sys1}房间广播：", "#ff6600", 9, True), ("{Content}", "#000000", 10)))]
    for name, what in (("Mng_SetTempMng", " 将 %s 设为临时管理员"), ("Mng_UnSetTempMng", " 取消了 %s 的临时管理员"),
                       ("Mng_EnableChat", " 允许 %s 发言"), ("Mng_DisableChat", " 禁止 %s 发言")):
        t.append((name, chat(time_piece(), ("{Sys4}" + S_USER + (what % D_USER), "#008080"))))
    for g in GROUPS:
        who = "{NickNameIDA}" if g == 0 else "{UserTypePic}{UserTypeName} {NickNameIDA}"
        t.append(("UserLogout%d" % g, chat(time_piece(), ("{Sys4}" + who + " 离开了房间", "#808080"))))
    t.append(("transmoney_to_me", chat(time_piece(), ("{Sys4}{NickNameIDA} 给您转账 ", "#008000"),
                                       ("{Money}", "#d00000", 9, True), (" 澜石币", "#008000"))))
    for i, word in enumerate(FLOWERS, 1):
        t.append(("flower%d" % i, chat(("{FlowerPic%d}" % i, "#000000"), (word + "！", "#c9357e", 10, True))))
    return t


def horn_templates():
    """The loudspeaker bar's lines: the three kinds of loudspeaker with their
    pictures, the lucky-gift prize, and the two notices of the server."""
    who = ("{UserTypePic}{NickNameIDA}：", "#0055cc", 9, True)
    t = [("xiaolaba_s", chat(("{xlbPicS} ", "#000000"), who, ("{Content}", "#000000", 10), (" ({Time})", GREY))),
         ("xiaolaba_b", chat(("{xlbPicB} ", "#000000"), who, ("{Content}", "#c00000", 10), (" ({Time})", GREY))),
         ("xiaolaba_m", chat(("{xlbPicM} ", "#000000"), who, ("{Content}", "#8e44ad", 10), (" ({Time})", GREY))),
         ("xiaolaba_g", chat(("{xlbPicG} ", "#000000"), ("恭喜 {UserTypePic}{NickNameIDA} 送出{GiftName}，喜中", "#d2691e"),
                             ("{GiveLuckBei}", "#d00000", 9, True), ("倍大奖，获得 ", "#d2691e"),
                             ("{GiveLuckMoney}", "#d00000", 9, True), (" 澜石币！", "#d2691e"), (" ({Time})", GREY))),
         ("xiaolaba_give", chat(("{Sys1}", "#000000"), ("{Content}", "#c05800", 10))),
         ("xiaolaba_ds", chat(("{Sys2}", "#000000"), ("{Content}", "#c9357e", 10)))]
    return t

def gift_view_templates():
    """The chat views' gift, seal, car, VIP and challenge lines: the gift
    show queue's line (its pictures grow up to the running total), gifts to
    and from the own user, to a group and to many users, fireworks, the
    lucky-gift wish, seals, cars and VIP identities, and the challenge's
    invitation, results and end."""
    gift = "{GiveCount}{GiftUnit}{GiftName}"
    t = [("give", chat(("{sUserTypePic}{sNickNameIDA} 送给 {dUserTypePic}{dNickNameIDA} " + gift, "#d2691e", 9, True),
                       ("{GiftPic}", "#000000"), (" 累计{GiftTotal}", GREY))),
         ("give_to_me", chat(time_piece(), ("{Sys4}" + S_USER + " 送给 " + D_USER + " " + gift, "#c00000", 9, True),
                             ("{GiftPic}", "#000000"), (" 价值{GiveSumMoney}澜石币 ", GREY), ("{sThank}", "#0000ff"))),
         ("give_to_User", chat(time_piece(), ("{Sys4}" + S_USER + " 送给 " + D_USER + " " + gift, "#008000", 9, True),
                               ("{GiftPic}", "#000000"), (" 价值{GiveSumMoney}澜石币", GREY))),
         ("giveb", chat(time_piece(), ("{sUserTypePic}{sNickNameIDA} 送给{dNickName} 每人" + gift, "#d2691e", 9, True),
                        ("{GiftPic}", "#000000"))),
         ("giveb2", chat(time_piece(), ("{sMngPic}{sUserTypePic}{sNickNameIDA} 送给{UserCount}位用户每人" + gift + "：",
                                        "#d2691e", 9, True), ("{dNickNameIDA}", "#0000ff"), ("{GiftPic}", "#000000"))),
         ("give_to_me_qx", chat(time_piece(), ("{Sys4}{sUserTypePic}{sNickNameIDA} 送给您 " + gift, "#c00000", 9, True))),
         ("firework_s", chat(time_piece(), ("{NickNameIDA} 燃放了" + gift + "（小烟花）", "#c9357e", 9, True))),
         ("firework_b", chat(time_piece(), ("{NickNameIDA} 燃放了" + gift + "（大烟花）", "#c9357e", 10, True))),
         ("firework_user", chat(time_piece(), ("{NickNameIDA} 为您燃放了{GiftName}，您获得 ", "#c9357e"),
                                ("{Money}", "#d00000", 9, True), (" 澜石币", "#c9357e"))),
         ("Gift500", chat(time_piece(), ("{Sys4}", "#000000"), ("幸运礼物中大奖！", "#d00000", 9, True),
                          ("{Wish}", "#0000ff"))),
         ("seal", chat(("{sUserTypePic}{sUserSealPic}{sNickNameIDA} 给 {dUserTypePic}{dNickNameIDA} 盖上了印章 ",
                        "#8e44ad"), ("{dUserSealPic}", "#000000"))),
         ("Seal_Clear", chat(time_piece(), ("{Sys4}{App_EraserPic}", "#000000"),
                             ("{sUserTypePic}{sNickNameIDA} 擦掉了 {dUserTypePic}{dNickNameIDA} 的印章", "#8e44ad"))),
         ("car_buy_notify", chat(("{UserTypePic}{NickNameIDA} 买下了座驾 {CarName} ", "#0055cc"), ("{CarPic}", "#000000"))),
         ("car_sell_notify", chat(("{UserTypePic}{NickNameIDA} 卖掉了自己的座驾", "#0055cc"),)),
         ("vip_buy_notify", chat(("{UserTypePic}{NickNameIDA} 成为了尊贵的{VipName} ", "#c9357e", 9, True),
                                 ("{VipPic}", "#000000"))),
         ("Guess_Go", chat(time_piece(), ("{Sys4}{UserTypePic}{NickNameIDA} 发起了猜拳挑战，彩金 {Money} 澜石币 ", "#d2691e"),
                           ("{GuessGo}", "#0000ff", 9, True))),
         ("GuessEqual", chat(time_piece(), ("{Sys4}{sUserTypePic}{sNickNameIDA} 与 {dUserTypePic}{dNickNameIDA} 猜拳打成平手 ",
                                            "#d2691e"), ("{sFistPic}", "#000000"))),
         ("GuessWin", chat(time_piece(), ("{Sys4}{sUserTypePic}{sNickNameIDA} ", "#d2691e"), ("{sFistPic}", "#000000"),
                           (" 战胜了 {dUserTypePic}{dNickNameIDA} ", "#d2691e"), ("{dFistPic}", "#000000"),
                           ("，赢得 {Money} 澜石币", "#d00000", 9, True))),
         ("GuessEnd", chat(time_piece(), ("{Sys4}{UserTypePic}{NickNameIDA} 的猜拳挑战无人应战，退回 {Money} 澜石币", GREY)))]
    return t


def main(argv):
    path = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "Messages.xml")
    data = open(path, "rb").read()
    text = data.decode("utf-8")
    ours = templates()
    names = {n for n, _ in ours}
    lines = text.split("\n")
    end = next(i for i, l in enumerate(lines) if l.strip() == "</Messages>")
    kept = [l for l in lines[:end] if not (re.match(r"\s*<(\w+) ", l) and re.match(r"\s*<(\w+) ", l).group(1) in names)]
    added = ['  <%s Content="%s"/>' % (n, base64.b64encode(x.encode("gb18030")).decode("ascii")) for n, x in ours]
    out = "\n".join(kept + added + lines[end:])
    with open(path, "wb") as f:
        f.write(out.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
