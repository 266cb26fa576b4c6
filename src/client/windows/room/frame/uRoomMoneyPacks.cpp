/*
 * Applies the balances, scores and goods that room packets report to the user table, and shows
 * what goes with them: hints, a dice line, a gift picture or effect, the prize popup. DoPack finds
 * the packet's command in a table, checks the exact length and runs one handler, which reads its
 * fields at fixed offsets. Amounts in packets are new totals, so a handler stores them as they
 * come and never adds them to the old value. Changes go to the table first and RefreshMoney is
 * called after them, in many handlers only when the own user is involved.
 */
#include "uRoomMoneyPacks.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uDm.h"
#include "uMessageMng2.h"
#include "uPollex3_Intf.h"
#include "uRoomFormSkinMng.h"
#include "uUserMng.h"
#include "ufrmRoomForm.h"
#include "ufrmWinForm.h"
#include "uRoomTables.h"
#include "uzqMng.h"
#include "vg_v4.h"
#include "vg_vclhosts.h"
#include "uRoomShared.h"

namespace {

using dbconfig::GetF32;
using dbconfig::GetF64;
using dbconfig::GetI32;
using dbconfig::GetU32;

// The packet commands routed below. Three more in the handler table, kCmdColorBar, kCmdCarBought
// and kCmdCarSold, are declared outside this list.
constexpr Cardinal kCmdExchangeScore = 20104;
constexpr Cardinal kCmdExchangeGold = 20117;
constexpr Cardinal kCmdUserMoney = 31017;
constexpr Cardinal kCmdDice = 36001;
constexpr Cardinal kCmdOwnDice = 36002;
constexpr Cardinal kCmdOwnBoxCount = 41002;
constexpr Cardinal kCmdGift = 41003;
constexpr Cardinal kCmdGroupGift = 41012;
constexpr Cardinal kCmdGiftScore = 41013;
constexpr Cardinal kCmdFireworkSent = 41015;
constexpr Cardinal kCmdFireworkReceived = 41016;
constexpr Cardinal kCmdLuckyPrize = 41017;
constexpr Cardinal kCmdSeal = 41033;
constexpr Cardinal kCmdGiftMoney = 41035;
constexpr Cardinal kCmdOwnMoneyAndBoxes = 41038;
constexpr Cardinal kCmdSearchGift = 41042;
constexpr Cardinal kCmdWageApplied = 43002;
constexpr Cardinal kCmdUserMoney32 = 43003;
constexpr Cardinal kCmdVipBought = 45032;
constexpr Cardinal kCmdWageCollected = 46006;

// The third user of a gift: the 32-bit id at this byte of the room record.
constexpr std::size_t kRoomThirdUserAt = 5;
// The lucky-gift popup sits this far right of the public view's left edge.
constexpr int kLuckyPopupGapX = 10;

// Formats UTF-8 text; what goes beyond 511 bytes is cut. The arguments pass through C varargs
// unchecked, so their types must match the format: %.0f takes a float (promoted to double) or a
// double, %d an int.
template <class... Args>
UnicodeString Printf(const char* Format, Args... A) {
  char buf[512];
  std::snprintf(buf, sizeof buf, Format, A...);
  return plat::FromUtf8(buf);
}

UnicodeString Dec(std::int64_t v) { return plat::FromUtf8(std::to_string(v)); }

}  // namespace

// The result tells whether the command belongs to this part, not whether the packet was applied. A
// known command with null data or a wrong length is dropped without a hint and still returns true.
bool TRoomMoneyPacks::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  struct Handler {
    Cardinal Cmd;
    Integer Len;
    void (TRoomMoneyPacks::*Run)(Bytes);
  };
  // Command, exact packet length, handler. The length is the only bounds check the handlers have,
  // so it must change together with their offsets. DoExchange, for example, reads its last eight
  // bytes at 25, which end exactly at 33. The fields the handlers read start at byte 12 or later.
  static constexpr Handler kHandlers[] = {
      {kCmdExchangeScore, 33, &TRoomMoneyPacks::DoExchangeScore},
      {kCmdExchangeGold, 33, &TRoomMoneyPacks::DoExchangeGold},
      {kCmdUserMoney, 32, &TRoomMoneyPacks::DoUserMoney},
      {kCmdDice, 32, &TRoomMoneyPacks::DoDice},
      {kCmdOwnDice, 41, &TRoomMoneyPacks::DoOwnDice},
      {kCmdOwnBoxCount, 17, &TRoomMoneyPacks::DoOwnBoxCount},
      {kCmdGift, 93, &TRoomMoneyPacks::DoGift},
      {kCmdGroupGift, 46, &TRoomMoneyPacks::DoGroupGift},
      {kCmdGiftScore, 45, &TRoomMoneyPacks::DoGiftScore},
      {kCmdFireworkSent, 33, &TRoomMoneyPacks::DoFireworkSent},
      {kCmdFireworkReceived, 46, &TRoomMoneyPacks::DoFireworkReceived},
      {kCmdLuckyPrize, 89, &TRoomMoneyPacks::DoLuckyPrize},
      {kCmdSeal, 40, &TRoomMoneyPacks::DoSeal},
      {kCmdGiftMoney, 29, &TRoomMoneyPacks::DoGiftMoney},
      {kCmdOwnMoneyAndBoxes, 41, &TRoomMoneyPacks::DoOwnMoneyAndBoxes},
      {kCmdSearchGift, 25, &TRoomMoneyPacks::DoSearchGift},
      {kCmdWageApplied, 25, &TRoomMoneyPacks::DoWageApplied},
      {kCmdUserMoney32, 32, &TRoomMoneyPacks::DoUserMoney32},
      {kCmdColorBar, 28, &TRoomMoneyPacks::DoColorBar},
      {kCmdCarBought, 25, &TRoomMoneyPacks::DoCarBought},
      {kCmdCarSold, 21, &TRoomMoneyPacks::DoCarSold},
      {kCmdVipBought, 25, &TRoomMoneyPacks::DoVipBought},
      {kCmdWageCollected, 29, &TRoomMoneyPacks::DoWageCollected},
  };
  for (const Handler& h : kHandlers) {
    if (h.Cmd != Cmd) continue;
    if (Data && Len == h.Len) (this->*h.Run)(Bytes(Data, static_cast<std::size_t>(Len)));
    return true;
  }
  return false;
}

// Compares with the session only and does not look into the user table, so a handler that also
// needs the user's record has to check that separately.
bool TRoomMoneyPacks::IsOwn(Cardinal UserID) const { return UserID == FRoom.Tables().Session.UserID; }

bool TRoomMoneyPacks::Known(Cardinal UserID) const { return FRoom.Tables().Users.HasUser(UserID); }

// A gift packet has one amount field per user for both currencies; Gold tells which balance that
// amount replaces.
void TRoomMoneyPacks::SetBalance(Cardinal UserID, bool Gold, double Value) {
  if (Gold) FRoom.Tables().Users.SetUserGold(UserID, Value);
  else FRoom.Tables().Users.SetUserMoney(UserID, Value);
}

// ---- Exchanges and balances ------------------------------------------------------------

// Both exchanges answer alike: the money, then what it was exchanged with.
void TRoomMoneyPacks::DoExchange(Bytes p, void (TUserMng::*SetOther)(Cardinal, double)) {
  // Byte 12 is the result, and anything but 0 leaves the table untouched. Then come the user at
  // 13, the money at 17 and the other balance at 25, which SetOther stores.
  if (p[12] != 0) {
    FRoom.AddHint(u"兑换失败");
    return;
  }
  const Cardinal user = GetU32(p, 13);
  TUserMng& users = FRoom.Tables().Users;
  users.SetUserMoney(user, GetF64(p, 17));
  (users.*SetOther)(user, GetF64(p, 25));
  if (IsOwn(user)) FRoom.RefreshMoney();
  FRoom.AddHint(u"兑换成功");
}

// Score and gold exchanges share one layout; only the setter for the amount at byte 25 differs.
void TRoomMoneyPacks::DoExchangeScore(Bytes p) { DoExchange(p, &TUserMng::SetUserScore); }

void TRoomMoneyPacks::DoExchangeGold(Bytes p) { DoExchange(p, &TUserMng::SetUserGold); }

void TRoomMoneyPacks::DoUserMoney(Bytes p) {
  const Cardinal user = GetU32(p, 12);
  TUserMng& users = FRoom.Tables().Users;
  users.SetUserMoney(user, GetF64(p, 16));
  users.SetUserScore(user, GetF64(p, 24));
  FRoom.RefreshMoney();
}

// The balance comes as a 32-bit float, which holds whole numbers exactly only up to 16,777,216; a
// balance of 16,777,217 arrives as 16,777,216. Bytes 16 to 27 are not read.
void TRoomMoneyPacks::DoUserMoney32(Bytes p) {
  const Cardinal user = GetU32(p, 12);
  FRoom.Tables().Users.SetUserMoney(user, GetF32(p, 28));
  if (IsOwn(user)) FRoom.RefreshMoney();
}

// The packet's user is implied: the count at 12 goes to the session's own user. A result other
// than 0 at byte 16 is ignored without a hint.
void TRoomMoneyPacks::DoOwnBoxCount(Bytes p) {
  if (p[16] != 0) return;
  FRoom.Tables().Users.SetBoxCount(FRoom.Tables().Session.UserID, GetI32(p, 12));
  FRoom.RefreshMoney();
}

// Also for the own user without reading an id. The result is the last byte, so it is checked
// before the money at 20 and the box count at 36 are taken.
void TRoomMoneyPacks::DoOwnMoneyAndBoxes(Bytes p) {
  if (p[40] != 0) return;
  const Cardinal own = FRoom.Tables().Session.UserID;
  TUserMng& users = FRoom.Tables().Users;
  users.SetUserMoney(own, GetF64(p, 20));
  users.SetBoxCount(own, GetI32(p, 36));
  FRoom.RefreshMoney();
}

// ---- Dice -------------------------------------------------------------------------------

UnicodeString TRoomMoneyPacks::DiceHtml(const TRoomUserInfo& User, Cardinal Value1, Cardinal Value2) {
  TMessageMng2& m = FRoom.Tables().Messages;
  UnicodeString html = m.GetMsg(u"dice");
  // For an anonymous user only fixed text goes in and nothing from the record. The picture
  // placeholders are still replaced, by nothing, because otherwise their names would stay in the
  // line as text.
  if (User.Mystery) {
    html = ReplacePlaceholder(std::move(html), u"{UserTypePic}", u"");
    html = ReplacePlaceholder(std::move(html), u"{MngPic}", u"");
    html = ReplacePlaceholder(std::move(html), u"{HeaderPic}", u"");
    html = ReplacePlaceholder(std::move(html), u"{NickNameIDA}", u"神秘人");
  } else {
    html = m.Replace_UserTypePic(std::move(html), User);
    html = m.Replace_MngPic(std::move(html), User);
    html = m.Replace_HeaderPic(std::move(html), User);
    html = m.Replace_NickNameIDA(std::move(html), User);
  }
  // The dice picture. No view plays it, so the element holds the two values
  // as text; it names no place to fetch a player from.
  const UnicodeString movie =
      HtmlText(sFunc.Path2Html(plat::FromUtf8(FRoom.Tables().Session.AppPath) + u"pic\\dice.swf"));
  // The values are read as unsigned but shown as signed: 0xFFFFFFFF gives -1, not 4294967295.
  const UnicodeString a = Dec(static_cast<std::int32_t>(Value1));
  const UnicodeString b = Dec(static_cast<std::int32_t>(Value2));
  // Value goes into the attribute as it is, so it must already be escaped. The path has been
  // through HtmlText, and the dice values are plain numbers.
  auto param = [](const char16_t* Name, const UnicodeString& Value) {
    return u"<param name=\"" + UnicodeString(Name) + u"\" value=\"" + Value + u"\" />";
  };
  html += u"<object classid=\"clsid:d27cdb6e-ae6d-11cf-96b8-444553540000\" width=\"" + Dec(kDiceWidth) +
          u"\" height=\"" + Dec(kDiceHeight) + u"\" id=\"flashvars\" align=\"middle\">";
  html += param(u"allowScriptAccess", u"sameDomain");
  html += param(u"movie", movie);
  html += param(u"wmode", u"transparent");
  // The ampersand is written as an entity because this is an attribute value: dice 3 and 5 give
  // a=3&amp;tt=5, which an HTML parser reads as a=3&tt=5.
  html += param(u"FlashVars", u"a=" + a + u"&amp;tt=" + b);
  html += param(u"LOOP", u"false");
  html += param(u"PLAY", u"true");
  html += param(u"menu", u"false");
  html += param(u"quality", u"high");
  html += param(u"bgcolor", u"#ffffff");
  html += u"<span class=\"dice\">" + a + u" " + b + u"</span></object>";
  return html;
}

// The roller's id is at byte 16 here. An unknown user gives no line. No balance changes; the own
// user's new balance comes with DoOwnDice.
void TRoomMoneyPacks::DoDice(Bytes p) {
  TRoomUserInfo u;
  if (!FRoom.Tables().Users.GetUser(GetU32(p, 16), u)) return;
  FRoom.AddPubHtml(DiceHtml(u, GetU32(p, 24), GetU32(p, 28)));
}

void TRoomMoneyPacks::DoOwnDice(Bytes p) {
  const Cardinal user = GetU32(p, 12);
  // Checked before the result, so that another user's failed roll gives no hint here.
  if (!IsOwn(user)) return;
  if (p[32] != 0) {
    FRoom.AddHint(u"摇色子失败，虚拟币不足，请vid充值");
    return;
  }
  FRoom.Tables().Users.SetUserMoney(user, GetF64(p, 16));
  FRoom.RefreshMoney();
}

// ---- Gifts ------------------------------------------------------------------------------

void TRoomMoneyPacks::DoGift(Bytes p) {
  const TRoomTables& t = FRoom.Tables();
  TUserMng& users = t.Users;
  const Cardinal giver = GetU32(p, 12), receiver = GetU32(p, 16), gift = GetU32(p, 20), count = GetU32(p, 24);
  // Both must be in the table, or the whole packet is dropped, including the third user's share.
  if (!users.HasUser(giver) || !users.HasUser(receiver)) return;
  // The gift's money type decides between gold and money for all users of the packet; the scores
  // are stored either way.
  const bool gold = t.Gifts.GetMoneyType(gift) == kGoldMoneyType;
  SetBalance(giver, gold, GetF64(p, 37));
  users.SetUserScore(giver, GetF64(p, 45));
  // The receiver is written after the giver, so if both are the same user, the receiver's figures
  // stand.
  SetBalance(receiver, gold, GetF64(p, 53));
  users.SetUserScore(receiver, GetF64(p, 61));
  // Id 0 is the table's stand-in for everyone, never a third user.
  const Cardinal third = GetU32(t.Session.CurRoom, kRoomThirdUserAt);
  // The third user comes from the current room's record, not from the packet; the packet has only
  // the amounts, at 69 and 77. If that user is not in the table, they are skipped and the rest of
  // the gift still counts.
  const bool hasThird = third != 0 && users.HasUser(third);
  if (hasThird) {
    SetBalance(third, gold, GetF64(p, 69));
    users.SetUserScore(third, GetF64(p, 77));
  }
  if (IsOwn(giver) || IsOwn(receiver) || (hasThird && IsOwn(third))) FRoom.RefreshMoney();
  // The switch is asked only after the balances are stored, so it suppresses the picture and the
  // effect but not the money. Without dm, animations count as enabled.
  if (dm && dm->N_UserSet_DisableAni.Checked) return;
  // A count listed in kEffectCounts takes the effect path for good: if the gift has no effect,
  // nothing is shown, not even the flash. Other counts play the gift's flash.
  if (std::find(std::begin(kEffectCounts), std::end(kEffectCounts), count) != std::end(kEffectCounts)) {
    if (t.Gifts.IsEffectGift(gift))
      FRoom.DeMng().Add(gift, count, users.GetNickName(giver), users.GetNickName(receiver),
                        t.Gifts.GetGiftUnit(gift), t.Gifts.GetGiftName(gift));
    return;
  }
  FRoom.ShowFlash(gift);
}

void TRoomMoneyPacks::DoGroupGift(Bytes p) {
  if (p[45] != 0) return;
  const Cardinal user = GetU32(p, 12);
  FRoom.Tables().Users.SetUserMoney(user, GetF64(p, 25));
  if (IsOwn(user)) FRoom.RefreshMoney();
}

// Unlike the group gift, this packet is applied without looking at a result byte, and its user is
// at 16.
void TRoomMoneyPacks::DoGiftScore(Bytes p) {
  const Cardinal user = GetU32(p, 16);
  TUserMng& users = FRoom.Tables().Users;
  users.SetUserMoney(user, GetF64(p, 29));
  users.SetUserScore(user, GetF64(p, 37));
  if (IsOwn(user)) FRoom.RefreshMoney();
}

void TRoomMoneyPacks::DoGiftMoney(Bytes p) {
  if (p[20] != 0) return;
  const Cardinal user = GetU32(p, 12);
  FRoom.Tables().Users.SetUserMoney(user, GetF64(p, 21));
  if (IsOwn(user)) FRoom.RefreshMoney();
}

void TRoomMoneyPacks::DoSearchGift(Bytes p) {
  if (p[24] != 0) return;
  FRoom.Tables().Users.SetUserMoney(GetU32(p, 12), GetF64(p, 16));
  FRoom.RefreshMoney();
}

void TRoomMoneyPacks::DoFireworkSent(Bytes p) {
  const Cardinal giver = GetU32(p, 13);
  // A failed packet or an unknown giver changes nothing. For another known giver the balance is
  // stored, but the refresh and the flash below are for the own user only.
  if (p[12] != 0 || !Known(giver)) return;
  FRoom.Tables().Users.SetUserMoney(giver, GetF64(p, 25));
  if (!IsOwn(giver)) return;
  FRoom.RefreshMoney();
  FRoom.ShowFlash(GetU32(p, 17));
}

void TRoomMoneyPacks::DoFireworkReceived(Bytes p) {
  const Cardinal receiver = GetU32(p, 16);
  if (!IsOwn(receiver) || !Known(receiver)) return;
  // The picture depends on the user's animation switch and not on the result at byte 45, which
  // guards only the balance.
  if (!(dm && dm->N_UserSet_DisableAni.Checked)) FRoom.ShowFlash(GetU32(p, 21));
  if (p[45] != 0) return;
  FRoom.Tables().Users.SetUserMoney(receiver, GetF64(p, 37));
  FRoom.RefreshMoney();
}

void TRoomMoneyPacks::DoLuckyPrize(Bytes p) {
  const Cardinal user = GetU32(p, 12);
  if (!Known(user)) return;
  FRoom.Tables().Users.SetUserMoney(user, GetF64(p, 65));
  if (IsOwn(user)) FRoom.RefreshMoney();
  // The balance is already stored here. The popup needs a positive number at byte 73, read as
  // signed, so 0 and negative values end the work. It opens for any known user's prize, not just
  // the own user's.
  if (GetI32(p, 73) <= 0) return;
  // The prize popup, in front, at the public view's top left corner.
  TfrmWinForm& popup = FRoom.WinForm();
  const TRect view = FRoom.Skin().Web_Pub->AbsDispRect();
  popup.BringToFront();
  // The popup keeps its own size and only moves: with the view's left edge at 200, it opens at
  // 210, level with the view's top.
  popup.SetRoomBounds(view.Left + kLuckyPopupGapX, view.Top, popup.Width(), popup.Height());
  popup.SetVisible(true);
}

// The packet holds both balances, the stamper's at 24 and the target's at 32, while the seal goes
// to the target only.
void TRoomMoneyPacks::DoSeal(Bytes p) {
  const Cardinal stamper = GetU32(p, 12), target = GetU32(p, 16);
  TUserMng& users = FRoom.Tables().Users;
  users.SetUserMoney(stamper, GetF64(p, 24));
  users.SetUserMoney(target, GetF64(p, 32));
  // Only the low 16 bits of the seal id are kept: 65537 would be stored as 1.
  users.SetSealID(target, static_cast<Word>(GetU32(p, 20)));
  if (IsOwn(stamper) || IsOwn(target)) FRoom.RefreshMoney();
}

// No balance changes here, so there is no refresh.
void TRoomMoneyPacks::DoColorBar(Bytes p) {
  FRoom.Tables().Users.SetColorBarID(GetU32(p, 16), GetI32(p, 20));
}

// ---- Goods and wages --------------------------------------------------------------------

void TRoomMoneyPacks::DoCarBought(Bytes p) {
  // The car id is the single byte at 17, so it ranges up to 255; the new balance is the 32-bit
  // float at 21.
  const Cardinal user = GetU32(p, 12);
  if (!IsOwn(user) || p[16] != 0) return;
  TUserMng& users = FRoom.Tables().Users;
  users.SetCarID(user, p[17]);
  users.SetUserMoney(user, GetF32(p, 21));
  FRoom.RefreshMoney();
}

void TRoomMoneyPacks::DoCarSold(Bytes p) {
  const Cardinal user = GetU32(p, 12);
  if (!IsOwn(user)) return;
  if (p[16] != 0) {
    FRoom.AddHint(u"卖车失败，系统赠送的座驾禁止买卖！");
    return;
  }
  TUserMng& users = FRoom.Tables().Users;
  // Car id 0 stands for no car.
  users.SetCarID(user, 0);
  users.SetUserMoney(user, GetF32(p, 17));
  FRoom.RefreshMoney();
}

void TRoomMoneyPacks::DoVipBought(Bytes p) {
  const Cardinal user = GetU32(p, 12);
  TUserMng& users = FRoom.Tables().Users;
  TRoomUserInfo u;
  // The record is needed as well as the id, because the identity is changed in a copy of it.
  if (!IsOwn(user) || !users.GetUser(user, u) || p[16] != 0) return;
  // The packet's type is offset by kVipTypeBase, and the sum is cut to one byte.
  u.VipType = static_cast<Byte>(p[17] + kVipTypeBase);
  // The copy is written back whole, so the new balance is set after it; the other way round, a
  // balance held in the copy would bring back the old value.
  users.SetUserInfo(u);
  users.SetUserMoney(user, GetF32(p, 21));
  FRoom.RefreshMoney();
}

void TRoomMoneyPacks::DoWageApplied(Bytes p) {
  // Applying changes no balance; it only gives a hint. Codes other than 0, 1 and 2 give none.
  switch (p[24]) {
    case 0:
      // The hint names the total, the hours and the hourly wage, which is the reverse of their
      // order in the packet: 20, 16, 12.
      FRoom.AddHint(Printf("发工资申请成功，工资总额:%.0f虚拟币,上管时间总计:%.0f小时, 当天的工资为每小时%.0f虚拟币。",
                           GetF32(p, 20), GetF32(p, 16), GetF32(p, 12)));
      break;
    case 1: FRoom.AddHint(u"当天的工资已发，不能重复申请"); break;
    case 2: FRoom.AddHint(u"对不起，您只能在22：00以后才能申请发放工资"); break;
    default: break;
  }
}

void TRoomMoneyPacks::DoWageCollected(Bytes p) {
  const Cardinal user = GetU32(p, 12);
  if (!IsOwn(user)) return;
  if (p[16] != 0) {
    FRoom.AddHint(u"领取工资失败");
    return;
  }
  // The wage at 21 and the hours at 17 are only shown. The balance stored below is the packet's
  // own total at 25, so the wage must not be added to it.
  FRoom.AddHint(Printf("领取工资成功, 工资总额:%.0f虚拟币,在线时长:%d小时, 房主在管时间按普通管理的三倍计算。",
                       GetF32(p, 21), GetI32(p, 17)));
  FRoom.Tables().Users.SetUserMoney(user, GetF32(p, 25));
  FRoom.RefreshMoney();
}
