#include "uRoom3VclView.h"

#include <cstdio>
#include <algorithm>
#include <span>
#include <vector>

#include "clock.h"
#include "log.h"
#include "shell.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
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

// Fixed lengths.
constexpr Integer kTransMoneySize = 44;
constexpr Integer kFlowerSize = 28;
constexpr Integer kRoomCmdSize = 33;
constexpr Integer kWageSize = 32;
constexpr Integer kColorBarSize = 28;
constexpr Integer kHierarchySize = 146;
// Heads of the records with a text after them.
constexpr std::int64_t kChatHead = 38;
constexpr std::int64_t kSystemHead = 62;
constexpr std::int64_t kTimerHead = 16;
constexpr std::int64_t kBroadcastHead = 22;

// Room right of the own user to see anonymous users.
constexpr Cardinal kRightSeeMystery = 23;
// The room command that answers a one-to-one chat request.
constexpr Byte kAnswerChatRequest = 23;

using Bytes = std::span<const Byte>;

UnicodeString Dec(std::int64_t v) { return plat::FromUtf8(std::to_string(v)); }

// "%s(%d)" of a name and an id.
UnicodeString NameId(const UnicodeString& Name, std::int64_t Id) { return Name + u"(" + Dec(Id) + u")"; }

UnicodeString Name(const TRoomUserInfo& u) { return plat::FromUtf8(u.NickName.view()); }

// UTF-16 text of n code units at `at` (the length was checked against the record).
UnicodeString Utf16At(Bytes b, std::size_t at, std::size_t n) {
  UnicodeString s(n, u'\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char16_t>(b[at + 2 * i] | (b[at + 2 * i + 1] << 8));
  return s;
}

// A decimal number with an optional sign that fits 32 bits.
bool ParseInt(std::u16string_view s, Integer& Value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
  if (i == s.size()) return false;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    v = v * 10 + (s[i] - u'0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return false;
  Value = static_cast<Integer>(v);
  return true;
}

Integer IntDef0(std::u16string_view s) {
  Integer v = 0;
  return ParseInt(s, v) ? v : 0;
}

// The text after the first Mark1 of s up to the next Mark2 (to the end
// without one); empty without Mark1.
UnicodeString Mid(const UnicodeString& s, std::u16string_view Mark1, std::u16string_view Mark2) {
  const std::size_t at = s.find(Mark1);
  if (at == UnicodeString::npos) return {};
  const std::size_t from = at + Mark1.size();
  const std::size_t to = s.find(Mark2, from);
  return s.substr(from, to == UnicodeString::npos ? UnicodeString::npos : to - from);
}

// The link text split at each ':' into at most kMaxLinkParts parts; what
// follows the last kept colon stays in the last part.
std::vector<UnicodeString> SplitLink(const UnicodeString& s) {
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
    : TRoomSkinPart("TRoom3VclView", Owner, Room, Skin, Tables) {
  if (!FSkin) return;
  for (TvgWeb* w : {FSkin->Web_Pub, FSkin->Web_Private, FSkin->web_Horn})
    if (w) w->InitButton(kLockButton, kClearButton);
}

void TRoom3VclView::ClearViews() {
  Note("ClearViews");
  if (!FSkin) return;
  if (FSkin->Web_Private) FSkin->Web_Private->Clear();
  if (FSkin->Web_Pub) FSkin->Web_Pub->Clear();
}

void TRoom3VclView::InitView() {
  Note("InitView");
  if (!FSkin) return;
  for (TvgWeb* w : {FSkin->Web_Pub, FSkin->Web_Private}) {
    if (!w) continue;
    try {
      w->SetCssFileName(plat::FromUtf8(FTables.Session.AppPath) + kStyleSheet);
    } catch (const std::exception& e) {
      // A document full of sheets keeps the ones it has.
      plat::LogLine(std::string("room view: ") + e.what());
    }
  }
  for (TvgWeb* w : {FSkin->Web_Pub, FSkin->Web_Private, FSkin->web_Horn})
    if (w) w->OnBeforeNavigate3 = [this](TvgWeb* Sender, const UnicodeString& Url) { OnLinkClick(Sender, Url); };
  LoadBackImage();
}

void TRoom3VclView::LoadBackImage() {
  Note("LoadBackImage");
  if (!FSkin || FTables.Session.DisableRoomBackImage) return;
  const auto& room = FTables.Session.CurRoom;
  const auto url = [&](std::size_t at) {
    const std::size_t len = std::min<std::size_t>({room[at], kBackMax, room.size() - at - 1});
    const UnicodeString name = plat::FromAnsi(std::string_view(reinterpret_cast<const char*>(room.data()) + at + 1, len));
    // Only a picture of the program's own folder.
    return InsideProgramFolder(name) ? u"{APPDIR}" + name : UnicodeString();
  };
  if (FSkin->Web_Pub) FSkin->Web_Pub->SetBackImage(url(kPubBackAt));
  if (FSkin->Web_Private) FSkin->Web_Private->SetBackImage(url(kPrivateBackAt));
}

void TRoom3VclView::AddPubHtml(const UnicodeString& Html) {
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
  if (!FTables.Users.GetUser(UserID, u)) return false;
  return UserID == OwnID() || u.Mystery == 0 || FTables.RoomCmds.CanDo(kRightSeeMystery);
}

// ---- Packets -----------------------------------------------------------------------

void TRoom3VclView::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  TRoomPartLog::DoPack(Cmd, Data, Len);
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
    // The gift, effect, challenge and shop lines come here.
    default: break;
  }
}

UnicodeString TRoom3VclView::FillUser(UnicodeString Html, const TRoomUserInfo& User, bool Source, bool WithNameA) const {
  TMessageMng2& m = FTables.Messages;
  if (User.Mystery != 0) {
    // Anonymous: no pictures, and the same word for every name.
    const char16_t* pics[] = {u"{sUserTypePic}", u"{sMngPic}", u"{sUserSealPic}"};
    const char16_t* dpics[] = {u"{dUserTypePic}", u"{dMngPic}", u"{dUserSealPic}"};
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
  Html = m.Replace_Sys1(std::move(Html));
  Html = m.Replace_Sys3(std::move(Html));
  Html = m.Replace_Sys4(std::move(Html));
  Html = m.Replace_Time(std::move(Html), plat::Now());
  // Last: nothing in the content is taken for a placeholder.
  return m.Replace_Content(std::move(Html), Content);
}

void TRoom3VclView::DoChat(const Byte* Data, Integer Len) {
  const Bytes p(Data, static_cast<std::size_t>(Len));
  if (Len < kChatHead) return;
  const std::int32_t n = dbconfig::GetI32(p, 32);
  if (n < 0 || 2 * static_cast<std::int64_t>(n) + kChatHead != Len) return;
  const Cardinal from = dbconfig::GetU32(p, 12), to = dbconfig::GetU32(p, 20);
  const Byte kind = p[25], whisper = p[26], viewerCopy = p[27], autoReply = p[28];
  TRoomUserInfo src, dst;
  if (!FTables.Users.GetUser(from, src) || !FTables.Users.GetUser(to, dst)) return;
  TCommon& c = FTables.Session;
  for (Cardinal id : c.IgnoreList)
    if (id == from) return;
  const UnicodeString content = XmlFunc.XmlToHtmlS(Utf16At(p, 36, static_cast<std::size_t>(n)));
  TMessageMng2& m = FTables.Messages;
  UnicodeString html;
  bool toMe = false;
  if (kind == 0) {
    if (viewerCopy) html = m.GetMsg(u"chat_view_private");
    else if (to != OwnID()) {
      if (c.DisablePubChat) return;
      html = m.GetMsg(u"chat_normal");
    } else {
      if (c.DisablePrivateChat) return;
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
  const std::uint32_t n = dbconfig::GetU32(p, 56);
  if (2 * static_cast<std::int64_t>(n) + kSystemHead != Len) return;
  TMessageMng2& m = FTables.Messages;
  TShortStr<30> name;
  name.Read(p, 20);
  UnicodeString html = m.GetMsg(u"system_message");
  html = m.Replace_RoomLink(std::move(html), dbconfig::GetU32(p, 52));
  html = m.Replace_UserID(std::move(html), dbconfig::GetU32(p, 12));
  html = m.Replace_NickNameText(std::move(html), plat::FromUtf8(name.view()), false);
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
  UnicodeString body = m.GetMsg(u"flower" + Dec(flower));
  if (flower > 0) body = m.Replace_FlowerPicN(std::move(body), static_cast<Cardinal>(flower));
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
  const std::uint16_t n = dbconfig::GetU16(p, 20);
  if (static_cast<std::int64_t>(n) + kBroadcastHead != Len) return;
  TCommon& c = FTables.Session;
  if (c.DisableRoomBroadcast) return;
  TRoomUserInfo src;
  if (!FTables.Users.GetUser(dbconfig::GetU32(p, 12), src)) return;
  TMessageMng2& m = FTables.Messages;
  const UnicodeString text = plat::FromAnsi(std::string_view(reinterpret_cast<const char*>(Data) + 22, n));
  UnicodeString html = m.GetMsg(u"placard_message");
  html = m.Replace_RoomLink(std::move(html), dbconfig::GetU32(c.CurRoom, 0));
  // The sender as the record says, anonymous or not.
  html = m.Replace_UserTypePic(std::move(html), src);
  html = m.Replace_NickNameIDAById(std::move(html), src.UserID, src.NickName.view());
  AddPrivateHtml(FillContent(std::move(html), THtmlSanitizer::Clean(text)));
}

void TRoom3VclView::DoTimerMessage(const Byte* Data, Integer Len) {
  const Bytes p(Data, static_cast<std::size_t>(Len));
  if (Len < kTimerHead) return;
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
  if (!FTables.Users.GetUser(id, u) || !IsUserShown(id) || u.Mystery != 0) return;
  TMessageMng2& m = FTables.Messages;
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
  const Cardinal from = dbconfig::GetU32(p, 12), to = dbconfig::GetU32(p, 16);
  TRoomUserInfo src, dst;
  if (!FTables.Users.GetUser(from, src) || !FTables.Users.GetUser(to, dst)) return;
  TMessageMng2& m = FTables.Messages;
  UnicodeString html = m.GetMsg(to == OwnID() ? u"chat_public_to_me" : u"chat_normal");
  html = FillUser(std::move(html), src, true);
  html = FillUser(std::move(html), dst, false);
  AddPubHtml(FillContent(std::move(html), HtmlText(FColorBars.GetText(dbconfig::GetI32(p, 24)))));
}

void TRoom3VclView::DoHierarchy(const Byte* Data, Integer Len) {
  if (Len != kHierarchySize || !FRoom) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  TShortStr<60> first, second, room;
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
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(dbconfig::GetF32(p, 24)));
  FRoom->AddHint(u"发工资啦！！：您今天在管时间为" + Dec(dbconfig::GetI32(p, 20)) + u"小时，工资为" +
                 plat::FromUtf8(buf) + u"澜石币。继续努力哦！！");
}

void TRoom3VclView::DoTransMoney(const Byte* Data, Integer Len) {
  if (Len != kTransMoneySize) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal from = dbconfig::GetU32(p, 12), to = dbconfig::GetU32(p, 16);
  TRoomUserInfo src;
  if (!FTables.Users.GetUser(from, src)) return;
  if (from == OwnID()) {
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
    html = m.Replace_NickNameIDAById(std::move(html), from, src.NickName.view());
    html = m.Replace_Money(std::move(html), dbconfig::GetF64(p, 20));
    AddPrivateHtml(FillContent(std::move(html), u""));
  }
}

// ---- Links -------------------------------------------------------------------------

void TRoom3VclView::AnswerChatRequest(const UnicodeString& Url, const UnicodeString& Arg, Cardinal Answer,
                                      const UnicodeString& SpanText) {
  // The one asking must be a number; anything else is no request.
  Integer target = 0;
  if (!ParseInt(Arg, target)) return;
  if (TRoom3NetMng* net = Net()) net->SendRoomCmd(kAnswerChatRequest, static_cast<Cardinal>(target), Answer, 0);
  const Integer span = IntDef0(Mid(Url, u"spanid:", u"}"));
  if (span != 0 && FSkin && FSkin->Web_Private) FSkin->Web_Private->SetSpanHtml(Dec(span), SpanText);
}

void TRoom3VclView::OpenUserFolder(const char* Folder) {
  const std::string path = FTables.Session.UserPath + Folder;
  if (plat::OpenDocumentUtf8(path) != plat::OpenResult::Opened) plat::LogLine("room view: cannot open " + path);
}

void TRoom3VclView::OnLinkClick(TvgWeb* /*Sender*/, const UnicodeString& Url) {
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
    if (!ParseInt(arg, room)) return;
    TRoomOpenArgs a;
    a.RoomID = room;
    openers.Open(RoomOpeners::kEnterRoom, a);
  } else if (SameText(verb, u"yesreqchat")) {
    AnswerChatRequest(Url, arg, 0, u"您欣然接受了对方的对聊请求！");
  } else if (SameText(verb, u"noreqchat")) {
    AnswerChatRequest(Url, arg, 1, u"您残忍拒绝了对方的对聊请求！");
  } else if (SameText(verb, u"guessgo")) {
    // Taking up a challenge belongs to the game lines.
  } else if (SameText(verb, u"openvideo")) {
    const Cardinal id = static_cast<Cardinal>(IntDef0(arg));
    if (id == OwnID()) return;
    if (TRoom3NetMng* net = Net()) net->SendOpenPVideo(id);
    if (users.GetUser(id, u) && FRoom) FRoom->AddHint(u"正在请求打开" + NameId(Name(u), id) + u"的视频...");
  } else if (SameText(verb, u"friendpvideocertify")) {
    const Cardinal id = static_cast<Cardinal>(IntDef0(arg));
    if (id == OwnID()) return;
    if (TRoom3NetMng* net = Net()) net->SendPMicCertify(id, 0);
    if (users.GetUser(id, u) && FRoom) FRoom->AddHint(u"已允许" + NameId(Name(u), id) + u"连接视频");
  } else if (SameText(verb, u"thank")) {
    const UnicodeString text = Url.size() > 6 ? Url.substr(6) : UnicodeString();
    const Cardinal giver = static_cast<Cardinal>(IntDef0(Mid(text, u"fsuid:", u",")));
    if (!users.GetUser(giver, u)) return;
    const UnicodeString giverName = u.Mystery ? UnicodeString(kMystery) : NameId(Name(u), giver);
    TRoomUserInfo me;
    UnicodeString ownName = kMystery;
    if (!c.EnterHidden) ownName = NameId(users.GetUser(OwnID(), me) ? Name(me) : UnicodeString(), OwnID());
    TRoomOpenArgs a;
    a.Title = u"临时公告-感谢！";
    a.Text = u"感谢 " + giverName + u" 赠送 " + ownName + u" " + Mid(text, u"arg1:", u",") + u" " +
             Mid(text, u"arg2:", u"}") + u"！";
    openers.Open(RoomOpeners::kOpenRoomMessage, a);
  } else if (SameText(verb, u"welcome")) {
    const Cardinal id = static_cast<Cardinal>(IntDef0(Mid(Url, u"fsuid:", u"}")));
    if (!users.GetUser(id, u)) return;
    TRoomOpenArgs a;
    a.Title = u"临时公告-欢迎！";
    a.Text = u"欢迎 " + NameId(Name(u), id) + u" 进入房间！";
    openers.Open(RoomOpeners::kOpenRoomMessage, a);
  } else if (SameText(verb, u"wish")) {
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
