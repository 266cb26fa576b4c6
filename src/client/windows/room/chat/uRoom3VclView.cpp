/*
 * Turns room packets into lines of the public and private views and acts on clicks on the links in
 * those lines. DoPack picks a handler by command; the handler checks the length, looks up the
 * users, fetches a message template, fills its placeholders and passes the line to a view, or
 * shows a hint instead. Packets that concern the own user may also update the balance, flash the
 * window or open a result window, and gifts go into a queue that a timer shows. The challenge
 * packets leave the stake and the current number behind, and OnGuessGo tests a click against both.
 */
#include "uRoom3VclView.h"

#include <charconv>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <span>
#include <vector>

#include "bitmap32.h"
#include "clock.h"
#include "gfx.h"
#include "log.h"
#include "path.h"
#include "uConfig.h"
#include "uGiftShowMng.h"
#include "uQuillet_Intf.h"
#include "window.h"
#include "shell.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uDm.h"
#include "uHtmlSanitizer.h"
#include "uMessageMng2.h"
#include "uRoom3NetMng.h"
#include "uRoomFormSkinMng.h"
#include "uRoomOpeners.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmRoomForm.h"
#include "uv4XmlFunc.h"
#include "vg_vclhosts.h"
#include "uRoomShared.h"

namespace {

// Commands of this part (those other parts follow too: uRoomShared.h).
constexpr Cardinal kCmdRoomBroadcast = 20113;
constexpr Cardinal kCmdTransMoney = 20115;
constexpr Cardinal kCmdChat = 33001;
constexpr Cardinal kCmdSystemMessage = 33002;
constexpr Cardinal kCmdFlower = 33004;
constexpr Cardinal kCmdTimerMessage = 35010;
constexpr Cardinal kCmdWage = 43003;
constexpr Cardinal kCmdHierarchy = 46010;
constexpr Cardinal kCmdBoxes = 41002;
constexpr Cardinal kCmdGift = 41003;
constexpr Cardinal kCmdGroupGift = 41011;
constexpr Cardinal kCmdGroupGiftPaid = 41012;
constexpr Cardinal kCmdFireworkSent = 41015;
constexpr Cardinal kCmdFirework = 41016;
constexpr Cardinal kCmdLuckyPrize = 41017;
constexpr Cardinal kCmdSealFailed = 41032;
constexpr Cardinal kCmdSeal = 41033;
constexpr Cardinal kCmdSealCleared = 41035;
constexpr Cardinal kCmdSealClear = 41036;
constexpr Cardinal kCmdBatchGift = 41037;
constexpr Cardinal kCmdBatchGiftPaid = 41038;
constexpr Cardinal kCmdCarBoughtNote = 45013;
constexpr Cardinal kCmdCarSoldNote = 45023;
constexpr Cardinal kCmdVipBought = 45032;
constexpr Cardinal kCmdVipBoughtNote = 45033;
constexpr Cardinal kCmdGuessStarted = 52002;
constexpr Cardinal kCmdGuessTaken = 52004;
constexpr Cardinal kCmdGuessInvite = 52005;
constexpr Cardinal kCmdGuessResult = 52007;
constexpr Cardinal kCmdGuessEnd = 52008;

// Fixed lengths.
constexpr Integer kTransMoneySize = 44;
constexpr Integer kFlowerSize = 28;
constexpr Integer kRoomCmdSize = 33;
constexpr Integer kWageSize = 32;
constexpr Integer kColorBarSize = 28;
constexpr Integer kHierarchySize = 146;
constexpr Integer kGiftSize = 93;
constexpr Integer kGroupGiftSize = 29;
// Four bytes per receiver follow this head, so a gift to 3 receivers is 30 + 12 = 42 bytes long.
constexpr Integer kBatchGiftHead = 30;
constexpr Integer kFireworkSentSize = 33;
constexpr Integer kFireworkSize = 46;
constexpr Integer kLuckyPrizeSize = 89;
constexpr Integer kSealSize = 40;
constexpr Integer kSealClearSize = 20;
constexpr Integer kCarBoughtNoteSize = 20;
constexpr Integer kCarSoldNoteSize = 16;
constexpr Integer kVipBoughtNoteSize = 20;
constexpr Integer kGuessInviteSize = 28;
constexpr Integer kGuessStartedSize = 33;
constexpr Integer kGuessTakenSize = 26;
constexpr Integer kGuessResultSize = 56;
constexpr Integer kGuessEndSize = 32;

// Gift kinds.
constexpr Byte kSmallFirework = 3;
constexpr Byte kBigFirework = 4;
constexpr Byte kAmountGift = 6;
// The picture of a gift is its id plus this.
constexpr std::int64_t kGiftPictureBase = 100;
// Text of the prize picture.
constexpr int kCountTextTop = 10;
constexpr int kCountTextLeft[3] = {75, 186, 295};  // the 10-, 50- and 500-fold counts
constexpr int kPrizeTextLeft = 35, kPrizeTextTop = 32;
constexpr int kPrizeJpegQuality = 90;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr const char16_t* kGuessOver = u"该战斗已经结束 不能再迎战！";
// Heads of the records with a text after them.
constexpr std::int64_t kChatHead = 38;
// The heads count all bytes outside the text, also two behind it in chat and system records, whose
// text starts at 36 and 60. A chat text of 5 units makes a record of 38 + 10 = 48 bytes, with the
// text in bytes 36 to 45.
constexpr std::int64_t kSystemHead = 62;
constexpr std::int64_t kTimerHead = 16;
constexpr std::int64_t kBroadcastHead = 22;

// Room right of the own user to see anonymous users.
constexpr Cardinal kRightSeeMystery = 23;
// The room command that answers a one-to-one chat request.
constexpr Byte kAnswerChatRequest = 23;

using Bytes = std::span<const Byte>;

// Takes 64 bits so that both signed numbers and ids above 2147483647 print with their true value.
UnicodeString Dec(std::int64_t v) { return plat::FromUtf8(std::to_string(v)); }

// "%s(%d)" of a name and an id.
UnicodeString NameId(const UnicodeString& Name, std::int64_t Id) { return Name + u"(" + Dec(Id) + u")"; }

UnicodeString Name(const TRoomUserInfo& u) { return plat::FromUtf8(u.NickName.view()); }

// A number as general decimal text (no exponent below 1e15, no locale).
UnicodeString FloatText(double v) {
  // Up to 15 significant digits without trailing zeros: 1234.5 gives "1234.5" and 100000 gives
  // "100000". to_chars writes no terminating zero, so the length comes from the returned pointer.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  return plat::FromUtf8(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// A copy of the user with the anonymous flag off, for the lines that name
// users as they are.
TRoomUserInfo Unmasked(TRoomUserInfo u) {
  u.Mystery = 0;
  return u;
}

// UTF-16 text of n code units at `at` (the length was checked against the record).
UnicodeString Utf16At(Bytes b, std::size_t at, std::size_t n) {
  UnicodeString s(n, u'\0');
  // Low byte first: the bytes 60 4F give the unit 0x4F60. Joining single bytes also works at odd
  // offsets.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char16_t>(b[at + 2 * i] | (b[at + 2 * i + 1] << 8));
  return s;
}

// A decimal number with an optional sign that fits 32 bits.
bool ParseInt(std::u16string_view s, Integer& Value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  // Refuses an empty text and a lone sign.
  if (i == s.size()) return false;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    v = v * 10 + (s[i] - u'0');
    // Tested after each digit, so v cannot overflow however long the text is. 2147483648 itself
    // must pass here because it is valid with a minus sign; the test after the loop refuses it as
    // a positive number.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return false;
  Value = static_cast<Integer>(v);
  return true;
}

// Text that is no number, or one beyond 32 signed bits, gives 0, so callers cannot tell it from a
// real 0. Where that matters they use ParseInt directly.
Integer IntDef0(std::u16string_view s) {
  Integer v = 0;
  return ParseInt(s, v) ? v : 0;
}

// The text after the first Mark1 of s up to the next Mark2 (to the end
// without one); empty without Mark1.
UnicodeString Mid(const UnicodeString& s, std::u16string_view Mark1, std::u16string_view Mark2) {
  // With the marks "fsuid:" and ",", the text "fsuid:12,arg1:3" gives "12". The marks must match
  // in case, unlike the verbs, which go through SameText.
  const std::size_t at = s.find(Mark1);
  if (at == UnicodeString::npos) return {};
  const std::size_t from = at + Mark1.size();
  const std::size_t to = s.find(Mark2, from);
  return s.substr(from, to == UnicodeString::npos ? UnicodeString::npos : to - from);
}

// The link text split at each ':' into at most kMaxLinkParts parts; what
// follows the last kept colon stays in the last part.
std::vector<UnicodeString> SplitLink(const UnicodeString& s) {
  // "UserID:1001" gives "UserID" and "1001". There is at least one part even for an empty text,
  // which OnLinkClick needs to read parts[0].
  std::vector<UnicodeString> parts;
  std::size_t from = 0;
  while (static_cast<int>(parts.size()) < TRoom3VclView::kMaxLinkParts - 1) {
    const std::size_t at = s.find(u':', from);
    if (at == UnicodeString::npos) break;
    parts.push_back(s.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(s.substr(from));
  return parts;
}

bool SameText(std::u16string_view a, std::u16string_view b) {
  // Folds only A to Z, independent of the locale; other letters must be identical.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

TRoom3VclView::TRoom3VclView(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables)
    : TRoomSkinPart("TRoom3VclView", Owner, Room, Skin, Tables),
      FGiftShow(std::make_unique<TGiftShowMng>(Tables)),
      FGiftShowTimer(std::make_unique<TsTimer>()) {
  // The timer stays off until DoGift switches it on for a first gift.
  FGiftShowTimer->SetEnabled(false);
  FGiftShowTimer->SetInterval(kGiftShowMs);
  FGiftShowTimer->SetOnTimer([this](TsTimer*) { OnGiftShowTimer(); });
  // The room menus empty the queue when gift lines are switched off.
  DmWindows().ClearGiftShow = [this] { FGiftShow->Clear(); };
  // The queue, its timer and the menu hook are set up before this test, so they work without a
  // skin too.
  if (!FSkin) return;
  for (TvgWeb* w : {FSkin->Web_Pub, FSkin->Web_Private, FSkin->web_Horn})
    if (w) w->InitButton(kLockButton, kClearButton);
}

TRoom3VclView::~TRoom3VclView() {
  // The hook captures this and sits in an object that is reached globally; it must be gone before
  // the queue is.
  DmWindows().ClearGiftShow = nullptr;
  // The timer's callback uses FGiftShow, so the timer goes first and no tick can reach a queue
  // that is being destroyed.
  FGiftShowTimer.reset();
}

// The timer sets the pace: one ShowNext for each interval, however quickly gifts arrive.
void TRoom3VclView::OnGiftShowTimer() { FGiftShow->ShowNext(FRoom); }

void TRoom3VclView::AcceptWindowPlace(int PointerX, int PointerY, int Width, int Height, int& Left, int& Top) {
  // Centres the window on the pointer and puts its lower edge kAcceptAbovePointer above it. For a
  // pointer at 500, 400 and a window of 200 by 100, Left is 400 and Top is 300 less that gap.
  Left = PointerX - Width / 2;
  Top = PointerY - Height - kAcceptAbovePointer;
}

void TRoom3VclView::ClearViews() {
  Note("ClearViews");
  // The gifts still waiting are dropped as well, even without a skin; otherwise they would turn up
  // in the emptied views.
  FGiftShow->Clear();
  if (!FSkin) return;
  if (FSkin->Web_Private) FSkin->Web_Private->Clear();
  if (FSkin->Web_Pub) FSkin->Web_Pub->Clear();
}

void TRoom3VclView::InitView() {
  Note("InitView");
  if (!FSkin) return;
  for (TvgWeb* w : {FSkin->Web_Pub, FSkin->Web_Private}) {
    if (!w) continue;
    // Caught separately for each view, so a failure in one neither keeps the style sheet from the
    // other nor stops the links and backgrounds from being set up below.
    try {
      w->SetCssFileName(plat::FromUtf8(FTables.Session.AppPath) + kStyleSheet);
    } catch (const std::exception& e) {
      // A document full of sheets keeps the ones it has.
      plat::LogLine(std::string("room view: ") + e.what());
    }
  }
  // The horn view takes part in the links only; it gets no style sheet or background here.
  for (TvgWeb* w : {FSkin->Web_Pub, FSkin->Web_Private, FSkin->web_Horn})
    if (w) w->OnBeforeNavigate3 = [this](TvgWeb* Sender, const UnicodeString& Url) { OnLinkClick(Sender, Url); };
  LoadBackImage();
}

void TRoom3VclView::LoadBackImage() {
  Note("LoadBackImage");
  if (!FSkin || FTables.Session.DisableRoomBackImage) return;
  const auto& room = FTables.Session.CurRoom;
  const auto url = [&](std::size_t at) {
    // The name is stored as a length byte followed by its characters. The length is cut to the
    // field's maximum and to what is left of the room record, so a wrong length byte cannot lead
    // the read past the end.
    const std::size_t len = std::min<std::size_t>({room[at], kBackMax, room.size() - at - 1});
    const UnicodeString name = plat::FromAnsi(std::string_view(reinterpret_cast<const char*>(room.data()) + at + 1, len));
    // Only a picture of the program's own folder.
    return InsideProgramFolder(name) ? u"{APPDIR}" + name : UnicodeString();
  };
  // A name outside the program folder arrives here as an empty string and is still passed on, so
  // SetBackImage is called for both kinds of name.
  if (FSkin->Web_Pub) FSkin->Web_Pub->SetBackImage(url(kPubBackAt));
  if (FSkin->Web_Private) FSkin->Web_Private->SetBackImage(url(kPrivateBackAt));
}

void TRoom3VclView::AddPubHtml(const UnicodeString& Html) {
  // Empty lines are stopped here and in AddPrivateHtml, so handlers need not test their result
  // before adding it.
  if (!Html.empty() && FRoom) FRoom->AddPubHtml(Html);
}

void TRoom3VclView::AddPrivateHtml(const UnicodeString& Html) {
  if (!Html.empty() && FRoom) FRoom->AddPrivateHtml(Html);
}

TRoom3NetMng* TRoom3VclView::Net() const {
  auto* room = dynamic_cast<TfrmRoomForm*>(&FOwner);
  return room ? &room->RoomNet() : nullptr;
}

Cardinal TRoom3VclView::OwnID() const { return FTables.Session.UserID; }

bool TRoom3VclView::IsUserShown(Cardinal UserID) const {
  TRoomUserInfo u;
  // A user who is not in the table counts as not shown.
  if (!FTables.Users.GetUser(UserID, u)) return false;
  // One reason is enough: it is the own user, the user is not anonymous, or the own user has the
  // right to see anonymous ones.
  return UserID == OwnID() || u.Mystery == 0 || FTables.RoomCmds.CanDo(kRightSeeMystery);
}

// ---- Packets -----------------------------------------------------------------------

void TRoom3VclView::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  TRoomPartLog::DoPack(Cmd, Data, Len);
  // The handlers read their first field at byte 12 or later. This is only the common minimum; each
  // one still checks its own full length before reading.
  if (!Data || Len < 12) return;
  switch (Cmd) {
    case kCmdRoomBroadcast: DoRoomBroadcast(Data, Len); break;
    case kCmdTransMoney: DoTransMoney(Data, Len); break;
    case kCmdLoginAnswer:
    case kCmdUsersArrived: break;
    case kCmdUserLeft: DoUserLeft(Data, Len); break;
    case kCmdChat: DoChat(Data, Len); break;
    case kCmdSystemMessage: DoSystemMessage(Data, Len); break;
    case kCmdFlower: DoFlower(Data, Len); break;
    case kCmdRoomCmd: DoRoomCmd(Data, Len); break;
    case kCmdTimerMessage: DoTimerMessage(Data, Len); break;
    case kCmdWage: DoWage(Data, Len); break;
    case kCmdColorBar: DoColorBar(Data, Len); break;
    case kCmdHierarchy: DoHierarchy(Data, Len); break;
    case kCmdGift: DoGift(Data, Len); break;
    case kCmdGroupGift: DoGroupGift(Data, Len); break;
    case kCmdBatchGift: DoBatchGift(Data, Len); break;
    // No text for success: this packet and the two paid ones below give a hint only when the
    // payment failed.
    case kCmdBoxes: ResultHint(Data, Len, 17, 16, nullptr, u"赠送失败，虚拟币不足,请充值"); break;
    case kCmdGroupGiftPaid:
      ResultHint(Data, Len, 46, 45, nullptr, u"赠送失败，虚拟币不足或没有赠送对象,请充值");
      break;
    case kCmdBatchGiftPaid:
      ResultHint(Data, Len, 41, 40, nullptr, u"赠送失败，虚拟币不足或没有赠送对象,请充值");
      break;
    case kCmdFireworkSent: DoFireworkSent(Data, Len); break;
    case kCmdFirework: DoFirework(Data, Len); break;
    case kCmdLuckyPrize: DoLuckyPrize(Data, Len); break;
    // There is no result byte to look at; the arrival of this packet is itself the failure.
    case kCmdSealFailed:
      if (Len == 13 && FRoom) FRoom->AddHint(u"盖章失败，虚拟币不足");
      break;
    case kCmdSeal: DoSeal(Data, Len); break;
    case kCmdSealCleared: ResultHint(Data, Len, 29, 20, u"清除印章成功", u"清除印章失败，虚拟币不足"); break;
    case kCmdSealClear: DoSealClear(Data, Len); break;
    // Only the hint is given here. TRoom3VclChat::DoPack follows the same packet to update the
    // user's car and refresh the car window.
    case kCmdCarBought: ResultHint(Data, Len, 25, 16, u"购车成功", u"购车失败，请充值"); break;
    case kCmdCarSold: ResultHint(Data, Len, 21, 16, u"卖车成功", u"卖车失败"); break;
    case kCmdVipBought: ResultHint(Data, Len, 25, 16, u"购买会员成功!", u"购买会员失败，请充值!"); break;
    case kCmdCarBoughtNote:
    case kCmdCarSoldNote:
    case kCmdVipBoughtNote: DoShop(Cmd, Data, Len); break;
    case kCmdGuessInvite: DoGuessInvite(Data, Len); break;
    case kCmdGuessStarted: DoGuessStarted(Data, Len); break;
    case kCmdGuessTaken: DoGuessTaken(Data, Len); break;
    case kCmdGuessResult: DoGuessResult(Data, Len); break;
    case kCmdGuessEnd: DoGuessEnd(Data, Len); break;
    default: break;
  }
}

// Source selects the placeholders with 's' or those with 'd'. With WithNameA false, the
// {sNickNameA} or {dNickNameA} placeholder is left as it is, so callers pass false for templates
// that do not use it.
UnicodeString TRoom3VclView::FillUser(UnicodeString Html, const TRoomUserInfo& User, bool Source, bool WithNameA) const {
  TMessageMng2& m = FTables.Messages;
  if (User.Mystery != 0) {
    // Anonymous: no pictures, and the same word for every name.
    const char16_t* pics[] = {u"{sUserTypePic}", u"{sMngPic}", u"{sUserSealPic}"};
    const char16_t* dpics[] = {u"{dUserTypePic}", u"{dMngPic}", u"{dUserSealPic}"};
    // The two arrays must keep the same length: only then is the conditional still an array that
    // the loop can walk.
    for (const char16_t* p : Source ? pics : dpics) Html = ReplacePlaceholder(std::move(Html), p, u"");
    if (WithNameA) Html = ReplacePlaceholder(std::move(Html), Source ? u"{sNickNameA}" : u"{dNickNameA}", kMystery);
    return ReplacePlaceholder(std::move(Html), Source ? u"{sNickNameIDA}" : u"{dNickNameIDA}", kMystery);
  }
  if (Source) {
    Html = m.Replace_sUserTypePic(std::move(Html), User);
    Html = m.Replace_sMngPic(std::move(Html), User);
    Html = m.Replace_sUserSealPic(std::move(Html), User);
    if (WithNameA) Html = m.Replace_sNickNameA(std::move(Html), User);
    return m.Replace_sNickNameIDA(std::move(Html), User);
  }
  Html = m.Replace_dUserTypePic(std::move(Html), User);
  Html = m.Replace_dMngPic(std::move(Html), User);
  Html = m.Replace_dUserSealPic(std::move(Html), User);
  if (WithNameA) Html = m.Replace_dNickNameA(std::move(Html), User);
  return m.Replace_dNickNameIDA(std::move(Html), User);
}

UnicodeString TRoom3VclView::FillContent(UnicodeString Html, const UnicodeString& Content) const {
  TMessageMng2& m = FTables.Messages;
  // The fixed system pieces and the time go in before the content; callers fill the user
  // placeholders before they come here.
  Html = m.Replace_Sys1(std::move(Html));
  Html = m.Replace_Sys3(std::move(Html));
  Html = m.Replace_Sys4(std::move(Html));
  Html = m.Replace_Time(std::move(Html), plat::Now());
  // Last: nothing in the content is taken for a placeholder.
  return m.Replace_Content(std::move(Html), Content);
}

void TRoom3VclView::DoChat(const Byte* Data, Integer Len) {
  const Bytes p(Data, static_cast<std::size_t>(Len));
  // The count at byte 32 may be read only after this test.
  if (Len < kChatHead) return;
  const std::int32_t n = dbconfig::GetI32(p, 32);
  // Worked out in 64 bits: a count near 2147483647 would overflow when doubled in 32 bits and
  // might then match the length by accident. The exact match also guarantees that Utf16At stays
  // inside the record.
  if (n < 0 || 2 * static_cast<std::int64_t>(n) + kChatHead != Len) return;
  const Cardinal from = dbconfig::GetU32(p, 12), to = dbconfig::GetU32(p, 20);
  const Byte kind = p[25], whisper = p[26], viewerCopy = p[27], autoReply = p[28];
  TRoomUserInfo src, dst;
  // Both ends must be in the user table, the receiver too when the message is for everybody.
  if (!FTables.Users.GetUser(from, src) || !FTables.Users.GetUser(to, dst)) return;
  TCommon& c = FTables.Session;
  // Ignored senders are dropped before the kind is looked at, so their placards disappear too.
  for (Cardinal id : c.IgnoreList)
    if (id == from) return;
  // Chat text arrives as XML and is converted to HTML here. System, broadcast and timer texts
  // arrive as HTML and go through THtmlSanitizer instead.
  const UnicodeString content = XmlFunc.XmlToHtmlS(Utf16At(p, 36, static_cast<std::size_t>(n)));
  TMessageMng2& m = FTables.Messages;
  UnicodeString html;
  bool toMe = false;
  if (kind == 0) {
    // Tested before the receiver, so a viewer's copy uses its own template, appears in the public
    // view and is not held back by either of the two chat settings.
    if (viewerCopy) html = m.GetMsg(u"chat_view_private");
    else if (to != OwnID()) {
      if (c.DisablePubChat) return;
      html = m.GetMsg(u"chat_normal");
    } else {
      if (c.DisablePrivateChat) return;
      // Only this branch sets toMe, which later selects the private view, the flashing and the
      // automatic reply.
      html = m.GetMsg(whisper ? u"chat_private_to_me" : u"chat_public_to_me");
      toMe = true;
    }
  } else if (kind == 1) {
    html = m.GetMsg(u"placard_message");
    // The placard's sender: anonymous ones leave both empty.
    if (src.Mystery != 0) {
      html = ReplacePlaceholder(std::move(html), u"{UserTypePic}", u"");
      html = ReplacePlaceholder(std::move(html), u"{NickNameIDA}", u"");
    } else {
      html = m.Replace_UserTypePic(std::move(html), src);
      html = m.Replace_NickNameIDA(std::move(html), src);
    }
  } else {
    return;
  }
  html = FillUser(std::move(html), src, true);
  html = FillUser(std::move(html), dst, false);
  html = FillContent(std::move(html), content);
  // A placard goes to the private view and ends here: it neither flashes the window nor triggers
  // an automatic reply.
  if (kind == 1) {
    AddPrivateHtml(html);
    return;
  }
  if (!toMe) {
    AddPubHtml(html);
    return;
  }
  AddPrivateHtml(html);
  if (FRoom) FRoom->FlashForm();
  // One automatic reply: never to a reply, and never an empty one.
  if (autoReply == 0 && c.AutoReplyEnabled && !c.AutoReplyStr.empty())
    if (TRoom3NetMng* net = Net()) net->SendChat(from, c.AutoReplyStr, 0, 0, 1, 1);
}

void TRoom3VclView::DoSystemMessage(const Byte* Data, Integer Len) {
  const Bytes p(Data, static_cast<std::size_t>(Len));
  if (Len < kSystemHead) return;
  // The count is unsigned here, so there is no test for a negative one as in DoChat; the 64-bit
  // sum below refuses oversized counts.
  const std::uint32_t n = dbconfig::GetU32(p, 56);
  if (2 * static_cast<std::int64_t>(n) + kSystemHead != Len) return;
  TMessageMng2& m = FTables.Messages;
  TShortStr<30> name;
  name.Read(p, 20);
  UnicodeString html = m.GetMsg(u"system_message");
  html = m.Replace_RoomLink(std::move(html), dbconfig::GetU32(p, 52));
  html = m.Replace_UserID(std::move(html), dbconfig::GetU32(p, 12));
  html = m.Replace_NickNameText(std::move(html), plat::FromUtf8(name.view()), false);
  // The text is inserted as HTML, so it passes the sanitizer first, and FillContent puts it in
  // last.
  html = FillContent(std::move(html), THtmlSanitizer::Clean(Utf16At(p, 60, n)));
  AddPrivateHtml(html);
  if (FRoom) FRoom->FlashForm();
}

void TRoom3VclView::DoFlower(const Byte* Data, Integer Len) {
  if (Len != kFlowerSize) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal from = dbconfig::GetU32(p, 12), to = dbconfig::GetU32(p, 20);
  const std::int32_t flower = dbconfig::GetI32(p, 24);
  TRoomUserInfo src, dst;
  if (!FTables.Users.GetUser(from, src) || !FTables.Users.GetUser(to, dst)) return;
  TMessageMng2& m = FTables.Messages;
  // The number is part of the template's name: flower 3 uses "flower3".
  UnicodeString body = m.GetMsg(u"flower" + Dec(flower));
  // Only positive numbers have a picture; -1 cast to Cardinal would ask for picture 4294967295.
  if (flower > 0) body = m.Replace_FlowerPicN(std::move(body), static_cast<Cardinal>(flower));
  // The receiver is tested first, so a flower from the own user to himself reads as one received.
  // The choice affects the wording only; the line goes to the public view in each case.
  UnicodeString html = m.GetMsg(to == OwnID() ? u"chat_public_to_me"
                                : from == OwnID() ? u"chat_public_to_user"
                                                  : u"chat_normal");
  html = FillUser(std::move(html), src, true);
  html = FillUser(std::move(html), dst, false);
  AddPubHtml(FillContent(std::move(html), body));
}

void TRoom3VclView::DoRoomBroadcast(const Byte* Data, Integer Len) {
  const Bytes p(Data, static_cast<std::size_t>(Len));
  if (Len < kBroadcastHead) return;
  // This count is in bytes of code-page text, not in UTF-16 units, so it is not doubled: 100 bytes
  // make a record of 122.
  const std::uint16_t n = dbconfig::GetU16(p, 20);
  if (static_cast<std::int64_t>(n) + kBroadcastHead != Len) return;
  TCommon& c = FTables.Session;
  if (c.DisableRoomBroadcast) return;
  TRoomUserInfo src;
  if (!FTables.Users.GetUser(dbconfig::GetU32(p, 12), src)) return;
  TMessageMng2& m = FTables.Messages;
  // The reverse of the ToAnsi conversion that the input bar applies before it sends a broadcast.
  const UnicodeString text = plat::FromAnsi(std::string_view(reinterpret_cast<const char*>(Data) + 22, n));
  UnicodeString html = m.GetMsg(u"placard_message");
  // The first four bytes of the room record are used as the room's id for the link.
  html = m.Replace_RoomLink(std::move(html), dbconfig::GetU32(c.CurRoom, 0));
  // The sender as the record says, anonymous or not.
  html = m.Replace_UserTypePic(std::move(html), src);
  html = m.Replace_NickNameIDAById(std::move(html), src.UserID, src.NickName.view());
  AddPrivateHtml(FillContent(std::move(html), THtmlSanitizer::Clean(text)));
}

void TRoom3VclView::DoTimerMessage(const Byte* Data, Integer Len) {
  const Bytes p(Data, static_cast<std::size_t>(Len));
  if (Len < kTimerHead) return;
  // Here the text follows the head directly, so a message of 10 units is 16 + 20 = 36 bytes long.
  const std::uint32_t n = dbconfig::GetU32(p, 12);
  if (2 * static_cast<std::int64_t>(n) + kTimerHead != Len) return;
  UnicodeString html = FTables.Messages.GetMsg(u"RoomTimerMessage");
  AddPrivateHtml(FillContent(std::move(html), THtmlSanitizer::Clean(Utf16At(p, 16, n))));
}

void TRoom3VclView::DoRoomCmd(const Byte* Data, Integer Len) {
  if (Len != kRoomCmdSize) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Byte code = p[12];
  TRoomUserInfo actor, target;
  // The ids follow a one-byte code and therefore stand at the odd offsets 13 and 21. If either
  // user is unknown, no line is shown.
  if (!FTables.Users.GetUser(static_cast<Cardinal>(dbconfig::GetI32(p, 13)), actor) ||
      !FTables.Users.GetUser(static_cast<Cardinal>(dbconfig::GetI32(p, 21)), target))
    return;
  const char16_t* name = nullptr;
  switch (code) {
    case 12: name = u"Mng_SetTempMng"; break;
    case 13: name = u"Mng_UnSetTempMng"; break;
    case 32: name = u"Mng_EnableChat"; break;
    case 33: name = u"Mng_DisableChat"; break;
    default: return;  // no line for the other codes
  }
  UnicodeString html = FTables.Messages.GetMsg(name);
  html = FillUser(std::move(html), actor, true, false);
  html = FillUser(std::move(html), target, false, false);
  AddPubHtml(FillContent(std::move(html), u""));
}

void TRoom3VclView::DoUserLeft(const Byte* Data, Integer Len) {
  if (Len != kUserLeftSize || FTables.Session.DisableInOutMessage) return;
  const Cardinal id = dbconfig::GetU32(Bytes(Data, static_cast<std::size_t>(Len)), 12);
  TRoomUserInfo u;
  // The name is still read from the user table, so this must run before the user's record is
  // removed. Anonymous users leave without a line, even for someone who has the right to see them.
  if (!FTables.Users.GetUser(id, u) || !IsUserShown(id) || u.Mystery != 0) return;
  TMessageMng2& m = FTables.Messages;
  // The template depends on the user's show type: type 2 uses "UserLogout2". A type without a
  // template gives no line.
  UnicodeString html = m.GetMsg(u"UserLogout" + Dec(FTables.Users.GetShowType(id)));
  if (html.empty()) return;
  html = m.Replace_UserID(std::move(html), id);
  html = m.Replace_NickName(std::move(html), u);
  html = m.Replace_UserTypePic(std::move(html), u);
  html = m.Replace_UserTypeName(std::move(html), u);
  html = m.Replace_NickNameID(std::move(html), u);
  html = m.Replace_NickNameIDA(std::move(html), u);
  AddPubHtml(FillContent(std::move(html), u""));
}

void TRoom3VclView::DoColorBar(const Byte* Data, Integer Len) {
  if (Len != kColorBarSize) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  // The receiver stands at byte 16 here, not at 20 as in the flower packet.
  const Cardinal from = dbconfig::GetU32(p, 12), to = dbconfig::GetU32(p, 16);
  TRoomUserInfo src, dst;
  if (!FTables.Users.GetUser(from, src) || !FTables.Users.GetUser(to, dst)) return;
  TMessageMng2& m = FTables.Messages;
  UnicodeString html = m.GetMsg(to == OwnID() ? u"chat_public_to_me" : u"chat_normal");
  html = FillUser(std::move(html), src, true);
  html = FillUser(std::move(html), dst, false);
  // The bar's text is looked up by its number in FColorBars and is plain text, so HtmlText
  // converts it before it is inserted as content.
  AddPubHtml(FillContent(std::move(html), HtmlText(FColorBars.GetText(dbconfig::GetI32(p, 24)))));
}

void TRoom3VclView::DoHierarchy(const Byte* Data, Integer Len) {
  if (Len != kHierarchySize || !FRoom) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  TShortStr<60> first, second, room;
  // A field of 60 characters takes 61 bytes with its length byte: 20 + 61 = 81, where the next id
  // stands, and 85 + 61 = 146, the size of the record.
  first.Read(p, 20);
  second.Read(p, 85);
  room.Read(FTables.Session.CurRoom, kRoomNameAt);
  // Plain text: the hint escapes it.
  FRoom->AddHint(plat::FromUtf8(first.view()) + u"(区长ID:" + Dec(dbconfig::GetU32(p, 16)) + u")--" +
                 plat::FromUtf8(second.view()) + u"(区长ID:" + Dec(dbconfig::GetU32(p, 81)) + u")--" +
                 plat::FromUtf8(room.view()) + u"(室主ID:" + Dec(dbconfig::GetU32(p, 12)) + u")");
}

void TRoom3VclView::DoWage(const Byte* Data, Integer Len) {
  if (Len != kWageSize || !FRoom) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  char buf[64];
  // Rounded to a whole number: 12.6 is shown as 13.
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(dbconfig::GetF32(p, 24)));
  FRoom->AddHint(u"发工资啦！！：您今天在管时间为" + Dec(dbconfig::GetI32(p, 20)) + u"小时，工资为" +
                 plat::FromUtf8(buf) + u"澜石币。继续努力哦！！");
}

void TRoom3VclView::DoTransMoney(const Byte* Data, Integer Len) {
  if (Len != kTransMoneySize) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal from = dbconfig::GetU32(p, 12), to = dbconfig::GetU32(p, 16);
  TRoomUserInfo src;
  // The sender must be known even when the own user is the receiver, because the line names the
  // sender.
  if (!FTables.Users.GetUser(from, src)) return;
  if (from == OwnID()) {
    // The packet carries both new balances after the amount at byte 20: the sender's at 28 and the
    // receiver's at 36. Each side takes its own, and other users see nothing.
    FTables.Users.SetUserMoney(OwnID(), dbconfig::GetF64(p, 28));
    if (FRoom) {
      FRoom->RefreshMoney();
      FRoom->AddHint(u"转账成功");
    }
  } else if (to == OwnID()) {
    FTables.Users.SetUserMoney(OwnID(), dbconfig::GetF64(p, 36));
    if (FRoom) FRoom->RefreshMoney();
    TMessageMng2& m = FTables.Messages;
    UnicodeString html = m.GetMsg(u"transmoney_to_me");
    // The name is passed directly, without a look at the anonymous flag, so the receiver sees who
    // sent the money.
    html = m.Replace_NickNameIDAById(std::move(html), from, src.NickName.view());
    html = m.Replace_Money(std::move(html), dbconfig::GetF64(p, 20));
    AddPrivateHtml(FillContent(std::move(html), u""));
  }
}

// ---- Gifts, seals, cars and VIP identities ------------------------------------------

UnicodeString TRoom3VclView::FillPlainUser(UnicodeString Html, const TRoomUserInfo& User) const {
  // For templates about a single user, whose placeholders carry no 's' or 'd'.
  if (User.Mystery != 0) {
    Html = ReplacePlaceholder(std::move(Html), u"{UserTypePic}", u"");
    return ReplacePlaceholder(std::move(Html), u"{NickNameIDA}", kMystery);
  }
  Html = FTables.Messages.Replace_UserTypePic(std::move(Html), User);
  return FTables.Messages.Replace_NickNameIDA(std::move(Html), User);
}

void TRoom3VclView::ResultHint(const Byte* Data, Integer Len, Integer Size, std::size_t At, const char16_t* Ok,
                               const char16_t* Failed) {
  // The exact size also covers the read below, as the callers pass an offset smaller than the
  // size. A null text means that outcome stays silent.
  if (Len != Size || !FRoom) return;
  const char16_t* hint = Data[At] == 0 ? Ok : Failed;
  if (hint) FRoom->AddHint(hint);
}

void TRoom3VclView::DoGift(const Byte* Data, Integer Len) {
  if (Len != kGiftSize) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal from = dbconfig::GetU32(p, 12), to = dbconfig::GetU32(p, 16), giftId = dbconfig::GetU32(p, 20);
  const std::int32_t count = dbconfig::GetI32(p, 24);
  TRoomUserInfo giver, receiver;
  TGiftInfo gift;
  // An unknown gift, giver or receiver drops the whole packet, so nothing is queued either.
  if (!FTables.Gifts.GetGift(giftId, gift) || !FTables.Users.GetUser(from, giver) ||
      !FTables.Users.GetUser(to, receiver))
    return;
  // The setting only keeps the gift out of the queue; the line about the own user's gift below
  // still appears.
  if (!FTables.Session.DisableGive) FGiftShow->Add(p);
  TMessageMng2& m = FTables.Messages;
  // Other users' gifts show only through the queue.
  UnicodeString html = to == OwnID() ? m.GetMsg(u"give_to_me") : from == OwnID() ? m.GetMsg(u"give_to_User") : u"";
  if (!html.empty()) {
    html = FillUser(std::move(html), giver, true, false);
    // The receiver is named even when anonymous, while an anonymous giver stays hidden.
    html = FillUser(std::move(html), Unmasked(receiver), false, false);
    html = m.Replace_sThank(std::move(html), from, Dec(count), FTables.Gifts.GetGiftUnit(giftId),
                            FTables.Gifts.GetGiftName(giftId));
    html = m.Replace_Sys4(std::move(html));
    // For an amount gift the sum comes from the packet and is shown in units of 10000: 250000
    // becomes 25万, and the division drops the rest, so 19999 becomes 1万. Other gifts show count
    // times price, multiplied as double to avoid integer overflow.
    if (gift.GiftKind == kAmountGift)
      html = m.Replace_GiveSumMoneyText(std::move(html), Dec(dbconfig::GetI32(p, 33) / 10000) + u"万");
    else
      html = m.Replace_GiveSumMoney(std::move(html), static_cast<double>(count) * gift.Price);
    html = m.Replace_GiftName(std::move(html), giftId);
    html = m.Replace_GiftPic(std::move(html), giftId);
    html = m.Replace_GiveCount(std::move(html), count);
    html = m.Replace_GiftUnit(std::move(html), giftId);
    html = m.Replace_Time(std::move(html), plat::Now());
    AddPrivateHtml(html);
    if (to == OwnID() && FRoom) FRoom->FlashForm();
  }
  if (!FGiftShowTimer->GetEnabled()) FGiftShowTimer->SetEnabled(true);
}

void TRoom3VclView::DoGroupGift(const Byte* Data, Integer Len) {
  if (Len != kGroupGiftSize || FTables.Session.DisableGive) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  TRoomUserInfo giver;
  if (!FTables.Users.GetUser(dbconfig::GetU32(p, 12), giver)) return;
  const Cardinal giftId = dbconfig::GetU32(p, 21);
  // An unknown group code leaves the name empty; the line is shown all the same.
  const char16_t* group = u"";
  switch (p[20]) {
    case 1: group = u"管理员"; break;
    case 2: group = u"艺人"; break;
    case 3: group = u"女用户"; break;
    case 4: group = u"男用户"; break;
    case 5: group = u"所有用户"; break;
    default: break;
  }
  TMessageMng2& m = FTables.Messages;
  UnicodeString html = m.GetMsg(u"giveb");
  html = FillUser(std::move(html), giver, true, false);
  // The receiver is a group and not a user, so its name goes straight into the target's
  // placeholder.
  html = m.Replace_dNickName(std::move(html), group);
  html = m.Replace_GiveCount(std::move(html), dbconfig::GetU32(p, 25));
  html = m.Replace_GiftUnit(std::move(html), giftId);
  html = m.Replace_GiftName(std::move(html), giftId);
  html = m.Replace_GiftPic(std::move(html), giftId);
  AddPubHtml(m.Replace_Time(std::move(html), plat::Now()));
}

void TRoom3VclView::DoBatchGift(const Byte* Data, Integer Len) {
  if (Len < kBatchGiftHead) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const std::uint16_t n = dbconfig::GetU16(p, 28);
  // Once this holds, receiver(i) stays inside the record for each i below n.
  if (4 * static_cast<std::int64_t>(n) + kBatchGiftHead != Len) return;
  const Cardinal from = dbconfig::GetU32(p, 12), giftId = dbconfig::GetU32(p, 20);
  const std::int32_t count = dbconfig::GetI32(p, 24);
  TRoomUserInfo giver;
  TGiftInfo gift;
  if (!FTables.Gifts.GetGift(giftId, gift) || !FTables.Users.GetUser(from, giver)) return;
  const auto receiver = [&](std::size_t i) { return dbconfig::GetU32(p, 30 + 4 * i); };
  TMessageMng2& m = FTables.Messages;
  // Looks for the own user among the receivers. The break keeps it to one line even if the id is
  // listed twice.
  for (std::size_t i = 0; i < n; ++i) {
    if (receiver(i) != OwnID()) continue;
    UnicodeString html = m.GetMsg(u"give_to_me_qx");
    html = m.Replace_Sys4(std::move(html));
    html = FillUser(std::move(html), giver, true, false);
    html = m.Replace_GiveCount(std::move(html), count);
    html = m.Replace_GiftUnit(std::move(html), giftId);
    html = m.Replace_GiftName(std::move(html), giftId);
    AddPrivateHtml(m.Replace_Time(std::move(html), plat::Now()));
    if (FRoom) FRoom->FlashForm();
    break;
  }
  // Only the public line below depends on the setting; the own user's line above has already been
  // added.
  if (FTables.Session.DisableGive) return;
  // n x count pictures, counted in 64 bits; a negative count shows none.
  const std::int64_t pictures = std::clamp<std::int64_t>(std::int64_t{n} * count, 0, kBatchPicsMax);
  // Gift 7 uses the picture pic/107.gif.
  const UnicodeString one = u"<img src=\"{APPDIR}/pic/" + Dec(std::int64_t{gift.Id} + kGiftPictureBase) + u".gif\"/>";
  UnicodeString pics;
  for (std::int64_t i = 0; i < pictures; ++i) pics += one;
  UnicodeString names;
  TRoomUserInfo u;
  for (std::size_t i = 0; i < n; ++i) {
    const Cardinal id = receiver(i);
    // A receiver missing from the user table gets no link, but is still part of the count n shown
    // below.
    if (!FTables.Users.GetUser(id, u)) continue;
    // OnLinkClick takes this link as its "userid" verb and selects the user. The nickname is
    // converted by HtmlText because it becomes part of the HTML.
    names += u"&nbsp;<a hideFocus style= \"outline:none;\" href=\"UserID:" + Dec(id) + u"\">" + HtmlText(Name(u)) +
             u"(" + Dec(id) + u")</a>";
    if (i + 1 >= kBatchNamesMax) break;
  }
  UnicodeString html = m.GetMsg(u"giveb2");
  html = FillUser(std::move(html), giver, true, false);
  html = m.Replace_UserCount(std::move(html), n);
  html = m.Replace_GiveCount(std::move(html), count);
  html = m.Replace_GiftUnit(std::move(html), giftId);
  html = m.Replace_GiftName(std::move(html), giftId);
  html = m.Replace_Time(std::move(html), plat::Now());
  // Last, the prepared HTML: nothing in it is taken for a placeholder.
  html = m.Replace_dNickNameIDAText(std::move(html), names);
  AddPubHtml(m.Replace_GiftPicText(std::move(html), pics));
}

void TRoom3VclView::DoFireworkSent(const Byte* Data, Integer Len) {
  if (Len != kFireworkSentSize || FTables.Session.DisableGive) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal from = dbconfig::GetU32(p, 13), giftId = dbconfig::GetU32(p, 17);
  TRoomUserInfo giver;
  TGiftInfo gift;
  // The answer concerns only the one who sent the firework; other clients drop it here, before the
  // result is read.
  if (!FTables.Users.GetUser(from, giver) || !FTables.Gifts.GetGift(giftId, gift) || from != OwnID()) return;
  if (p[12] != 0) {
    if (FRoom) FRoom->AddHint(u"赠送烟花礼物失败，余额不足");
    return;
  }
  // A gift of another kind has no template and gives no line.
  const char16_t* name = gift.GiftKind == kSmallFirework ? u"firework_s"
                         : gift.GiftKind == kBigFirework ? u"firework_b"
                                                         : nullptr;
  if (!name) return;
  TMessageMng2& m = FTables.Messages;
  UnicodeString html = FillPlainUser(m.GetMsg(name), giver);
  html = m.Replace_GiftName(std::move(html), giftId);
  html = m.Replace_GiveCount(std::move(html), dbconfig::GetU32(p, 21));
  html = m.Replace_GiftUnit(std::move(html), giftId);
  AddPrivateHtml(m.Replace_Time(std::move(html), plat::Now()));
}

void TRoom3VclView::DoFirework(const Byte* Data, Integer Len) {
  if (Len != kFireworkSize || FTables.Session.DisableGive) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal giftId = dbconfig::GetU32(p, 21);
  TRoomUserInfo giver;
  TGiftInfo gift;
  // The id at byte 16 must be the own user: only the one the packet is meant for sees the line.
  if (!FTables.Users.GetUser(static_cast<Cardinal>(dbconfig::GetI32(p, 12)), giver) ||
      !FTables.Gifts.GetGift(giftId, gift) || static_cast<Cardinal>(dbconfig::GetI32(p, 16)) != OwnID())
    return;
  TMessageMng2& m = FTables.Messages;
  UnicodeString html = FillPlainUser(m.GetMsg(u"firework_user"), giver);
  html = m.Replace_GiftName(std::move(html), giftId);
  html = m.Replace_Money(std::move(html), dbconfig::GetF64(p, 29));
  AddPrivateHtml(m.Replace_Time(std::move(html), plat::Now()));
  if (FRoom) FRoom->FlashForm();
}

// Draws the counts and the text on the prize template, saves the result as a JPEG under a new name
// and returns its {APPDIR} address. An empty result means that loading, encoding or writing
// failed, and the caller then leaves the picture out.
UnicodeString TRoom3VclView::MakePrizePicture(const UnicodeString& Text, std::int32_t Count10, std::int32_t Count50,
                                              std::int32_t Count500) {
  std::vector<Byte> jpeg;
  plat::Bitmap32 pic;
  if (!plat::ReadFileBytes(AppFile(FTables.Session.AppPath, kPrizePicture), jpeg) ||
      !plat::DecodePicture(jpeg, pic) || pic.Empty())
    return {};
  const plat::Rect all{0, 0, pic.Width, pic.Height};
  plat::Font32 counts;
  counts.Name = u"黑体";
  counts.Size = 14;
  counts.Color = kWhite;
  // In the same order as kCountTextLeft: the 10-fold count at 75, the 50-fold at 186 and the
  // 500-fold at 295.
  const std::int32_t values[3] = {Count10, Count50, Count500};
  for (int i = 0; i < 3; ++i)
    plat::DrawText(pic, all, kCountTextLeft[i], kCountTextTop, counts, u"X" + Dec(values[i]));
  plat::Font32 text;
  text.Name = u"宋体";
  text.Size = 9;
  text.Color = kWhite;
  plat::DrawText(pic, all, kPrizeTextLeft, kPrizeTextTop, text, Text);
  const std::vector<Byte> out = plat::EncodeJpeg(pic, kPrizeJpegQuality);
  if (out.empty()) return {};
  // A name of its own for every picture: two prizes within one tick must
  // not share (and overwrite) one file the view still shows.
  const std::string folder = AppFile(FTables.Session.AppPath, kPrizeFolder);
  // The error is not looked at: if the folder is really unusable, writing the file fails below and
  // is logged.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string name, path;
  do {
    // The serial grows with each round, so a name that is taken leads to a different one. If
    // exists fails with an error it returns false, which ends the loop.
    name = "prize_" + std::to_string(plat::GetTickCount()) + "_" + std::to_string(++FPrizeSerial) + ".jpg";
    // Joined without a separator, so kPrizeFolder has to end with one. It must also name the same
    // folder as the "temp" in the address returned below.
    path = folder + name;
  } while (std::filesystem::exists(path, ec));
  if (!plat::WriteFileBytes(path, out)) {
    plat::LogLine("room view: cannot write " + path);
    return {};
  }
  // The full path is kept here, while the caller gets only the address for the view.
  FPrizePictures.push_back(path);
  return u"{APPDIR}/temp/" + plat::FromUtf8(name);
}

void TRoom3VclView::DoLuckyPrize(const Byte* Data, Integer Len) {
  if (Len != kLuckyPrizeSize || FTables.Session.DisableGiveLuck) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal winnerId = dbconfig::GetU32(p, 12), giftId = dbconfig::GetU32(p, 53);
  TRoomUserInfo winner;
  if (!FTables.Users.GetUser(winnerId, winner)) return;
  std::error_code ec;
  // Without the template picture nothing is shown at all, not even the managers' line further
  // down.
  if (!std::filesystem::is_regular_file(AppFile(FTables.Session.AppPath, kPrizePicture), ec)) return;
  const bool own = winnerId == OwnID();
  const bool manager = FTables.Users.IsMng(OwnID());
  // Only the winner and the room's managers see a prize.
  if (!manager && !own) return;
  // The name as the record gives it, its length byte clamped to the field.
  TShortStr<34> name;
  // A length byte and 34 characters take 35 bytes: 18 + 35 = 53, where the gift's id stands.
  name.Read(p, 18);
  const double prize = dbconfig::GetF64(p, 57);
  // The packet lists the counts from 500-fold down to 10-fold, the reverse of the order in which
  // the text and the picture use them.
  const std::int32_t c500 = dbconfig::GetI32(p, 73), c50 = dbconfig::GetI32(p, 77), c10 = dbconfig::GetI32(p, 81);
  const UnicodeString who = own ? UnicodeString(u"你")
                            : winner.Mystery ? UnicodeString(kMystery)
                                             : NameId(plat::FromUtf8(name.view()), winnerId);
  UnicodeString text = who + u"使用" + FTables.Gifts.GetGiftName(giftId) + u",获得";
  // Counts of 0 are left out of the sentence, although the picture still shows them as X0. Two
  // 10-fold prizes add "10倍奖金2次,".
  if (c10 > 0) text += u"10倍奖金" + Dec(c10) + u"次,";
  if (c50 > 0) text += u"50倍奖金" + Dec(c50) + u"次,";
  if (c500 > 0) text += u"500倍奖金" + Dec(c500) + u"次,";
  text += u"共" + FloatText(prize) + u"澜石币";
  const UnicodeString url = MakePrizePicture(text, c10, c50, c500);
  // If the picture could not be made, only the image line is missing; the managers' line still
  // follows.
  if (!url.empty()) {
    const UnicodeString line = u"<img src=\"" + url + u"\"/>";
    if (own) {
      AddPrivateHtml(line);
      if (FRoom) FRoom->FlashForm();
    } else {
      AddPubHtml(line);
    }
  }
  // A manager who wins gets both: the picture in the private view and this line in the public one.
  if (!manager) return;
  TMessageMng2& m = FTables.Messages;
  UnicodeString html = m.GetMsg(u"Gift500");
  html = m.Replace_Sys4(std::move(html));
  html = m.Replace_Time(std::move(html), plat::Now());
  AddPubHtml(m.Replace_Wish(std::move(html), winnerId, FloatText(prize), u"将此消息转发到临时公告！"));
}

void TRoom3VclView::DoSeal(const Byte* Data, Integer Len) {
  if (Len != kSealSize) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal target = dbconfig::GetU32(p, 16);
  TRoomUserInfo stamper, wearer;
  if (!FTables.Users.GetUser(dbconfig::GetU32(p, 12), stamper) || !FTables.Users.GetUser(target, wearer)) return;
  TMessageMng2& m = FTables.Messages;
  UnicodeString html = m.GetMsg(u"seal");
  html = FillUser(std::move(html), stamper, true, false);
  // The new seal shows even on an anonymous wearer.
  html = m.Replace_dUserSealPic(std::move(html), wearer);
  // Has to come after the seal's picture: for an anonymous wearer FillUser replaces {dUserSealPic}
  // with nothing, and the new seal would be lost.
  html = FillUser(std::move(html), wearer, false, false);
  html = m.Replace_Time(std::move(html), plat::Now());
  if (target == OwnID()) {
    AddPrivateHtml(html);
    if (FRoom) FRoom->FlashForm();
  } else {
    AddPubHtml(html);
  }
}

void TRoom3VclView::DoSealClear(const Byte* Data, Integer Len) {
  if (Len != kSealClearSize) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal target = dbconfig::GetU32(p, 16);
  TRoomUserInfo eraser, wearer;
  if (!FTables.Users.GetUser(dbconfig::GetU32(p, 12), eraser) || !FTables.Users.GetUser(target, wearer)) return;
  TMessageMng2& m = FTables.Messages;
  UnicodeString html = m.GetMsg(u"Seal_Clear");
  // Both users go through FillUser alone, so an anonymous wearer shows no seal picture here,
  // unlike in DoSeal.
  html = FillUser(std::move(html), eraser, true, false);
  html = FillUser(std::move(html), wearer, false, false);
  html = m.Replace_App_EraserPic(std::move(html));
  html = m.Replace_Time(std::move(html), plat::Now());
  html = m.Replace_Sys4(std::move(html));
  if (target == OwnID()) {
    AddPrivateHtml(html);
    if (FRoom) FRoom->FlashForm();
  } else {
    AddPubHtml(html);
  }
}

void TRoom3VclView::DoShop(Cardinal Cmd, const Byte* Data, Integer Len) {
  // The note of a sold car ends after the user's id at byte 12, so it has 16 bytes; the other two
  // add a car or VIP number at byte 16 and have 20.
  const Integer size = Cmd == kCmdCarBoughtNote ? kCarBoughtNoteSize
                       : Cmd == kCmdCarSoldNote ? kCarSoldNoteSize
                                                : kVipBoughtNoteSize;
  if (Len != size) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal id = dbconfig::GetU32(p, 12);
  TRoomUserInfo u;
  if (!FTables.Users.GetUser(id, u)) return;
  TMessageMng2& m = FTables.Messages;
  UnicodeString html;
  if (Cmd == kCmdCarBoughtNote) {
    const Cardinal car = dbconfig::GetU32(p, 16);
    html = FillPlainUser(m.GetMsg(u"car_buy_notify"), u);
    html = m.Replace_CarName(std::move(html), car);
    html = m.Replace_CarPic(std::move(html), car);
  } else if (Cmd == kCmdCarSoldNote) {
    html = FillPlainUser(m.GetMsg(u"car_sell_notify"), u);
  } else {
    const Cardinal vip = dbconfig::GetU32(p, 16);
    html = FillPlainUser(m.GetMsg(u"vip_buy_notify"), u);
    html = m.Replace_VipName(std::move(html), vip);
    html = m.Replace_VipPic(std::move(html), static_cast<Integer>(vip));
  }
  html = m.Replace_Time(std::move(html), plat::Now());
  // The own user's purchase or sale is shown in the private view, that of others in the public
  // one.
  if (id == OwnID()) AddPrivateHtml(html);
  else AddPubHtml(html);
}

// ---- The challenge --------------------------------------------------------------------

void TRoom3VclView::DoGuessInvite(const Byte* Data, Integer Len) {
  // Its fields reach byte 27: a shorter invitation is no invitation.
  if (Len != kGuessInviteSize) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal challenger = dbconfig::GetU32(p, 12);
  TRoomUserInfo u;
  if (!FTables.Users.FindUser(challenger, u)) return;
  const double stake = dbconfig::GetF64(p, 16);
  const std::int32_t number = dbconfig::GetI32(p, 24);
  // The state is recorded before the test below, so it is right even when no line is shown: the
  // stake is needed in DoGuessResult and OnGuessGo, and the number in OnGuessGo.
  ChallengerID = static_cast<Integer>(challenger);
  ChallengeStake = stake;
  if (TRoom3NetMng* net = Net()) net->CurGuessID = number;
  if (challenger == OwnID() || FTables.Session.DisableGuess) return;
  TMessageMng2& m = FTables.Messages;
  UnicodeString html = m.GetMsg(u"Guess_Go");
  html = m.Replace_Sys4(std::move(html));
  // A challenger is named even when anonymous.
  const TRoomUserInfo shown = Unmasked(u);
  html = m.Replace_UserTypePic(std::move(html), shown);
  html = m.Replace_NickNameIDA(std::move(html), shown);
  html = m.Replace_Money(std::move(html), stake);
  html = m.Replace_Time(std::move(html), plat::Now());
  // The link carries this challenge's number. OnGuessGo compares it with CurGuessID when it is
  // clicked.
  AddPrivateHtml(m.Replace_GuessGo(std::move(html), static_cast<Cardinal>(number)));
}

void TRoom3VclView::DoGuessStarted(const Byte* Data, Integer Len) {
  if (Len != kGuessStartedSize || !FRoom) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  // A value other than 0 means the challenge was refused because another is still running; no
  // balance is changed then.
  if (p[16] != 0) {
    FRoom->AddHint(u"猜拳大战正在进行中，请等待游戏结束后发起挑战");
    return;
  }
  const Cardinal id = dbconfig::GetU32(p, 12);
  TRoomUserInfo u;
  // An unknown user still gets a hint, with an empty name and just the id in brackets.
  const UnicodeString name = FTables.Users.GetUser(id, u) ? Name(u) : UnicodeString();
  const plat::DateTimeParts t = plat::DecodeOleDate(plat::Now());
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.0f", dbconfig::GetF64(p, 17));
  // Copied out because buf is used again for the time.
  const std::string stake = buf;
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  FRoom->AddHint(u"用户" + NameId(name, id) + u"发起了了猜拳大战的决斗！彩金为" + plat::FromUtf8(stake) +
                 u"澜石币！哪位英雄敢来迎战！！！" + plat::FromUtf8(buf));
  // The new balance stands at byte 25, behind the stake at 17, and is stored for whichever user
  // started the challenge.
  FTables.Users.SetUserMoney(id, dbconfig::GetF64(p, 25));
  FRoom->RefreshMoney();
}

void TRoom3VclView::DoGuessTaken(const Byte* Data, Integer Len) {
  if (Len != kGuessTakenSize || !FRoom) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal id = dbconfig::GetU32(p, 12);
  TRoomUserInfo u;
  if (!FTables.Users.GetUser(id, u)) return;
  // The byte at 25 comes first and gives its hint to everyone. The one at 16 matters only to the
  // user who tried to accept and came too late.
  if (p[25] != 0) FRoom->AddHint(kGuessOver);
  else if (p[16] != 0 && id == OwnID()) FRoom->AddHint(u"有英雄已经先发夺人抢到了决斗，请您等待下一次机会");
}

void TRoom3VclView::DoGuessResult(const Byte* Data, Integer Len) {
  if (Len != kGuessResultSize) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal a = dbconfig::GetU32(p, 12), b = dbconfig::GetU32(p, 20);
  TRoomUserInfo ua, ub;
  if (!FTables.Users.FindUser(a, ua) || !FTables.Users.FindUser(b, ub)) return;
  // The challenge is over whatever the user's setting.
  if (TRoom3NetMng* net = Net()) net->CurGuessID += 1;
  // With challenges switched off, nothing below runs: no line, no new balance and no result
  // window.
  if (FTables.Session.DisableGuess) return;
  const std::int32_t fistA = dbconfig::GetI32(p, 16), fistB = dbconfig::GetI32(p, 24), result = dbconfig::GetI32(p, 28);
  const double amount = dbconfig::GetF64(p, 32);
  TMessageMng2& m = FTables.Messages;
  UnicodeString html;
  // In a draw both showed the same hand, so one picture is enough.
  if (result == 0) {
    html = m.GetMsg(u"GuessEqual");
    html = FillUser(std::move(html), Unmasked(ua), true, false);
    html = FillUser(std::move(html), Unmasked(ub), false, false);
    html = m.Replace_sFistPic(std::move(html), fistA);
  } else if (result == 1 || result == 2) {
    // The winner always fills the 's' placeholders and the loser the 'd' ones. With result 2 the
    // user at byte 20 won, so users and hands are swapped.
    const bool aWins = result == 1;
    html = m.GetMsg(u"GuessWin");
    html = FillUser(std::move(html), Unmasked(aWins ? ua : ub), true, false);
    html = FillUser(std::move(html), Unmasked(aWins ? ub : ua), false, false);
    html = m.Replace_sFistPic(std::move(html), aWins ? fistA : fistB);
    html = m.Replace_dFistPic(std::move(html), aWins ? fistB : fistA);
    html = m.Replace_Money(std::move(html), amount);
  }
  html = m.Replace_Sys4(std::move(html));
  html = m.Replace_Time(std::move(html), plat::Now());
  if (a == OwnID() || b == OwnID()) {
    // The first player's new balance stands at byte 40 and the second's at 48, which ends the
    // record at 56.
    FTables.Users.SetUserMoney(OwnID(), dbconfig::GetF64(p, a == OwnID() ? 40 : 48));
    if (FRoom) FRoom->RefreshMoney();
    AddPrivateHtml(html);
  } else {
    AddPubHtml(html);
  }
  // A draw opens no result window, and neither does a game between two other users.
  if (result != 1 && result != 2) return;
  const Cardinal winner = result == 1 ? a : b, loser = result == 1 ? b : a;
  if (winner != OwnID() && loser != OwnID()) return;
  TRoomOpenArgs args;
  args.Won = winner == OwnID();
  // The winner is shown the amount from this packet, the loser the stake remembered from the
  // invitation.
  args.Amount = args.Won ? amount : ChallengeStake;
  TRoomOpenerTable::Instance().Open(RoomOpeners::kShowResult, args);
}

void TRoom3VclView::DoGuessEnd(const Byte* Data, Integer Len) {
  if (Len != kGuessEndSize) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal id = dbconfig::GetU32(p, 12);
  TRoomUserInfo u;
  if (!FTables.Users.FindUser(id, u)) return;
  // Moves the number away from the one in the invitation's link, so a later click on that link is
  // answered with the "over" hint.
  if (TRoom3NetMng* net = Net()) net->CurGuessID += 2;
  if (FTables.Session.DisableGuess) return;
  TMessageMng2& m = FTables.Messages;
  UnicodeString html = m.GetMsg(u"GuessEnd");
  html = m.Replace_Sys4(std::move(html));
  const TRoomUserInfo shown = Unmasked(u);
  html = m.Replace_UserTypePic(std::move(html), shown);
  html = m.Replace_NickNameIDA(std::move(html), shown);
  html = m.Replace_Money(std::move(html), dbconfig::GetF64(p, 16));
  AddPrivateHtml(m.Replace_Time(std::move(html), plat::Now()));
  // Only the challenger's client takes over the balance at byte 24; others just show the line.
  if (id == OwnID()) {
    FTables.Users.SetUserMoney(OwnID(), dbconfig::GetF64(p, 24));
    if (FRoom) FRoom->RefreshMoney();
  }
}

void TRoom3VclView::OnGuessGo(const UnicodeString& Arg) {
  TRoom3NetMng* net = Net();
  if (!net) return;
  // Compared as text, so the link must hold the number exactly as FloatText writes it: "007" does
  // not match 7. After a result the number has moved on, for example from 7 to 8, and the old link
  // no longer fits.
  if (Arg != FloatText(net->CurGuessID)) {
    if (FRoom) FRoom->AddHint(kGuessOver);
    return;
  }
  // Tested before the window opens: the balance must cover the stake of the last invitation. A
  // balance equal to the stake is enough.
  if (FTables.Users.GetUserMoney(OwnID()) < ChallengeStake) {
    v4Func.ShowMessageBox(u"虚拟币不足请充值！");
    return;
  }
  TRoomOpenArgs args;
  args.Amount = ChallengeStake;
  // The pointer's position goes along so the window can be placed near the clicked link.
  plat::PointerPos(args.X, args.Y);
  TRoomOpenerTable::Instance().Open(RoomOpeners::kShowGuess, args);
}

// ---- Links -------------------------------------------------------------------------

void TRoom3VclView::AnswerChatRequest(const UnicodeString& Url, const UnicodeString& Arg, Cardinal Answer,
                                      const UnicodeString& SpanText) {
  // The one asking must be a number; anything else is no request.
  Integer target = 0;
  if (!ParseInt(Arg, target)) return;
  // OnLinkClick passes 0 as the answer to accept and 1 to refuse.
  if (TRoom3NetMng* net = Net()) net->SendRoomCmd(kAnswerChatRequest, static_cast<Cardinal>(target), Answer, 0);
  // The span's number is taken from the whole link, not from Arg. When there is one, the answer's
  // text replaces that span in the private view; 0 means there is none and the view stays as it
  // is.
  const Integer span = IntDef0(Mid(Url, u"spanid:", u"}"));
  if (span != 0 && FSkin && FSkin->Web_Private) FSkin->Web_Private->SetSpanHtml(Dec(span), SpanText);
}

void TRoom3VclView::OpenUserFolder(const char* Folder) {
  // Joined without a separator, so UserPath has to end with one. A folder that cannot be opened is
  // only logged.
  const std::string path = FTables.Session.UserPath + Folder;
  if (plat::OpenDocumentUtf8(path) != plat::OpenResult::Opened) plat::LogLine("room view: cannot open " + path);
}

void TRoom3VclView::OnLinkClick(TvgWeb* /*Sender*/, const UnicodeString& Url) {
  // A link is a verb, a colon and its arguments. Simple verbs take the second part as their
  // number, while those with named fields search the link's text with Mid. Case in the verb does
  // not matter, so "UserID:1001" selects user 1001.
  const std::vector<UnicodeString> parts = SplitLink(Url);
  const UnicodeString& verb = parts[0];
  const UnicodeString arg = parts.size() > 1 ? parts[1] : UnicodeString();
  TUserMng& users = FTables.Users;
  TCommon& c = FTables.Session;
  TRoomOpenerTable& openers = TRoomOpenerTable::Instance();
  TRoomUserInfo u;
  if (SameText(verb, u"userid")) {
    if (FRoom) FRoom->SetSelUser(static_cast<Cardinal>(IntDef0(arg)));
  } else if (SameText(verb, u"roomid")) {
    Integer room = 0;
    // A text that is no number ends here, whereas the "userid" verb would go on with 0.
    if (!ParseInt(arg, room)) return;
    TRoomOpenArgs a;
    a.RoomID = room;
    openers.Open(RoomOpeners::kEnterRoom, a);
  } else if (SameText(verb, u"yesreqchat")) {
    AnswerChatRequest(Url, arg, 0, u"您欣然接受了对方的对聊请求！");
  } else if (SameText(verb, u"noreqchat")) {
    AnswerChatRequest(Url, arg, 1, u"您残忍拒绝了对方的对聊请求！");
  } else if (SameText(verb, u"guessgo")) {
    OnGuessGo(arg);
  } else if (SameText(verb, u"openvideo")) {
    const Cardinal id = static_cast<Cardinal>(IntDef0(arg));
    // A link to the own user is ignored: nothing is requested and no hint appears.
    if (id == OwnID()) return;
    if (TRoom3NetMng* net = Net()) net->SendOpenPVideo(id);
    // The request above goes out even if the user is not in the table; only the hint needs the
    // name.
    if (users.GetUser(id, u) && FRoom) FRoom->AddHint(u"正在请求打开" + NameId(Name(u), id) + u"的视频...");
  } else if (SameText(verb, u"friendpvideocertify")) {
    const Cardinal id = static_cast<Cardinal>(IntDef0(arg));
    if (id == OwnID()) return;
    if (TRoom3NetMng* net = Net()) net->SendPMicCertify(id, 0);
    if (users.GetUser(id, u) && FRoom) FRoom->AddHint(u"已允许" + NameId(Name(u), id) + u"连接视频");
  } else if (SameText(verb, u"thank")) {
    // Cuts off "thank:", which is 6 characters. From "thank:{fsuid:12,arg1:3,arg2:rose}" the
    // fields give the giver 12, then "3" and "rose".
    const UnicodeString text = Url.size() > 6 ? Url.substr(6) : UnicodeString();
    const Cardinal giver = static_cast<Cardinal>(IntDef0(Mid(text, u"fsuid:", u",")));
    if (!users.GetUser(giver, u)) return;
    const UnicodeString giverName = u.Mystery ? UnicodeString(kMystery) : NameId(Name(u), giver);
    TRoomUserInfo me;
    UnicodeString ownName = kMystery;
    // A user who entered hidden appears in his own thanks under the anonymous word, so the
    // announcement does not reveal him.
    if (!c.EnterHidden) ownName = NameId(users.GetUser(OwnID(), me) ? Name(me) : UnicodeString(), OwnID());
    TRoomOpenArgs a;
    a.Title = u"临时公告-感谢！";
    a.Text = u"感谢 " + giverName + u" 赠送 " + ownName + u" " + Mid(text, u"arg1:", u",") + u" " +
             Mid(text, u"arg2:", u"}") + u"！";
    openers.Open(RoomOpeners::kOpenRoomMessage, a);
  } else if (SameText(verb, u"welcome")) {
    // Here fsuid is the last field, so it ends at the closing brace and not at a comma.
    const Cardinal id = static_cast<Cardinal>(IntDef0(Mid(Url, u"fsuid:", u"}")));
    if (!users.GetUser(id, u)) return;
    TRoomOpenArgs a;
    a.Title = u"临时公告-欢迎！";
    a.Text = u"欢迎 " + NameId(Name(u), id) + u" 进入房间！";
    openers.Open(RoomOpeners::kOpenRoomMessage, a);
  } else if (SameText(verb, u"wish")) {
    // In this link fsuid is followed by the money field, so it ends at a comma. The amount is
    // copied into the text as it stands, without being parsed.
    const Cardinal id = static_cast<Cardinal>(IntDef0(Mid(Url, u"fsuid:", u",")));
    if (!users.GetUser(id, u)) return;
    TRoomOpenArgs a;
    a.Title = u"临时公告-恭喜！";
    a.Text = u"恭喜 " + (u.Mystery ? UnicodeString(kMystery) : NameId(Name(u), id)) + u" 获得" +
             Mid(Url, u"money:", u"}") + u"澜石币大奖！";
    openers.Open(RoomOpeners::kOpenRoomMessage, a);
  } else if (SameText(verb, u"openvideorecdir")) {
    OpenUserFolder("VideoRec");
  } else if (SameText(verb, u"openaudiorecdir")) {
    OpenUserFolder("AudioRec");
  } else if (SameText(verb, u"opencapdir")) {
    OpenUserFolder("snapshot");
  }
  // opengiftpvideo and every other verb: nothing.
}
