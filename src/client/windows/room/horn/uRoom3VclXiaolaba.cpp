/*
 * Turns room packets into lines of the loudspeaker view, hints, a stored balance and sounds.
 * DoPack sends each known command to its handler, which checks the length; apart from DoAnswer and
 * DoHtml, the handlers fill a message template one placeholder after another, and Append adds the
 * result to the view. DoMessage and DoNotice then call Sound, whose counter SoundCount keeps the
 * first lines silent until ClearHorn starts it again. InitHorn has to run before a clicked room
 * link can reach OnHornLink.
 */
#include "uRoom3VclXiaolaba.h"

#include <cmath>
#include <filesystem>
#include <span>
#include <string>

#include "clock.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uHtmlSanitizer.h"
#include "uMessageMng2.h"
#include "uQuillet_Intf.h"
#include "uRoomFormSkinMng.h"
#include "uRoomOpeners.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "vg_chatpanel.h"
#include "vg_vclhosts.h"

extern "C" void __Get_DSound_Class(Iv4DSound** Intf);

namespace {

constexpr Cardinal kCmdMessage = 20107;
constexpr Cardinal kCmdAnswer = 20108;
constexpr Cardinal kCmdHtml = 20110;
constexpr Cardinal kCmdNotice = 20111;
constexpr Cardinal kCmdLuck = 41017;

// 20107.
constexpr std::size_t kSenderAt = 12;
constexpr std::size_t kSenderNameAt = 16;
// The name before this field is a length byte and up to 30 bytes: 16 + 31 = 47. In the same way
// the content at 127 takes 251 bytes and ends the record at 378.
constexpr std::size_t kMysteryAt = 47;
constexpr std::size_t kUserTypeAt = 48;
constexpr std::size_t kTimeAt = 49;
constexpr std::size_t kKindAt = 126;
constexpr std::size_t kContentAt = 127;
// 20108.
constexpr std::size_t kAnswerUserAt = 12;
constexpr std::size_t kAnswerMoneyAt = 16;
constexpr std::size_t kAnswerResultAt = 32;
// 41017.
constexpr std::size_t kLuckUserAt = 12;
constexpr std::size_t kLuckMysteryAt = 16;
constexpr std::size_t kLuckUserTypeAt = 17;
constexpr std::size_t kLuckNameAt = 18;
constexpr std::size_t kLuckGiftAt = 53;
constexpr std::size_t kLuckCountAt = 73;

// OLE dates beyond the year 9999 (or before 100) are no time of day.
constexpr double kLastOleDate = 2958466.0;
// Both bounds are themselves refused: day 2958465 is 31 December 9999, so 2958465.99 still passes,
// and -657434 is 1 January 100.
constexpr double kFirstOleDate = -657435.0;

using Bytes = std::span<const Byte>;

// "{Time}" as hh:mm:ss of a date-time value; empty for a value that is no
// date (not finite, or out of the calendar's range).
UnicodeString FillTime(const TMessageMng2& m, UnicodeString Html, double When) {
  // The finite test is needed besides the range: a NaN compares false with both bounds and would
  // pass as a date.
  if (!std::isfinite(When) || When >= kLastOleDate || When <= kFirstOleDate)
    return ReplacePlaceholder(std::move(Html), u"{Time}", u"");
  return m.Replace_Time(std::move(Html), When);
}

// UTF-16 text of n code units at `at` (the length was checked against the record).
UnicodeString Utf16At(Bytes b, std::size_t at, std::size_t n) {
  UnicodeString s(n, u'\0');
  // Low byte first: the bytes 2D 4E become U+4E2D. The span does not check its index, so the
  // caller must have made sure that 2n bytes follow `at`.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char16_t>(b[at + 2 * i] | (b[at + 2 * i + 1] << 8));
  return s;
}

// A room id of a link: decimal digits only, 1 to kMaxRoomID.
bool ParseRoomID(std::u16string_view s, Integer& Room) {
  // Ten digits at most keep v far inside 64 bits, so the range test below sees the true value:
  // "2147483648" is refused there instead of wrapping.
  if (s.empty() || s.size() > 10) return false;
  std::int64_t v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  if (v < 1 || v > TRoom3VclXiaolaba::kMaxRoomID) return false;
  Room = static_cast<Integer>(v);
  return true;
}

}  // namespace

TRoom3VclXiaolaba::TRoom3VclXiaolaba(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin,
                                     const TRoomTables& Tables)
    : TRoomSkinPart("TRoom3VclXiaolaba", Owner, Room, Skin, Tables) {}

TRoom3VclXiaolaba::~TRoom3VclXiaolaba() {
  // The link handler set in InitHorn captures this object, and the view belongs to the skin; left
  // in place, a later click could call into a destroyed bar.
  if (FSkin && FSkin->web_Horn && FSkin->web_Horn->Obj()) vgChatPanelUnhook(*FSkin->web_Horn->Obj());
}

void TRoom3VclXiaolaba::InitHorn() {
  Note("InitHorn");
  if (!FSkin || !FSkin->web_Horn) return;
  TvgWeb* w = FSkin->web_Horn;
  // Caught here so that a failed style sheet does not keep the link handler below from being set.
  try {
    w->SetCssFileName(plat::FromUtf8(FTables.Session.AppPath) + kStyleSheet);
  } catch (const std::exception& e) {
    // A document full of sheets keeps the ones it has.
    plat::LogLine(std::string("horn view: ") + e.what());
  }
  // The view's own hook: the chat views' handler never sees these links.
  if (TvgVclWeb* panel = w->Obj())
    vgChatPanelSetOnLink(*panel, [this](TvgVclWeb* Sender, const UnicodeString& Url) { OnHornLink(Sender, Url); });
}

void TRoom3VclXiaolaba::ClearHorn() {
  Note("ClearHorn");
  if (FSkin && FSkin->web_Horn) FSkin->web_Horn->Clear();
  SoundCount = 0;
}

void TRoom3VclXiaolaba::SetSoundPlayer(TSoundPlayer Player) { FPlayer = std::move(Player); }

void TRoom3VclXiaolaba::OnHornLink(TvgVclWeb* /*Sender*/, const UnicodeString& Url) {
  // The view hands the link over as it reads it: the verb in lower case.
  const std::size_t colon = Url.find(u':');
  if (colon == UnicodeString::npos) return;
  // Other verbs are ignored. "roomid:123" has its colon at 6, so the rest, "123", is parsed and
  // room 123 opened; "roomid:12a" does nothing.
  if (std::u16string_view(Url).substr(0, colon) != u"roomid") return;
  Integer room = 0;
  if (!ParseRoomID(std::u16string_view(Url).substr(colon + 1), room)) return;
  TRoomOpenArgs a;
  a.RoomID = room;
  TRoomOpenerTable::Instance().Open(RoomOpeners::kEnterRoom, a);
}

// ---- Packets --------------------------------------------------------------------------

void TRoom3VclXiaolaba::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  TRoomPartLog::DoPack(Cmd, Data, Len);
  // The fields read by the handlers start at offset 12, after the packet's head. The base class
  // has been given the packet before this test, so short ones reach it too.
  if (!Data || Len < 12) return;
  switch (Cmd) {
    case kCmdMessage: DoMessage(Data, Len); break;
    case kCmdAnswer: DoAnswer(Data, Len); break;
    case kCmdHtml: DoHtml(Data, Len); break;
    case kCmdNotice: DoNotice(Data, Len); break;
    case kCmdLuck: DoLuck(Data, Len); break;
    default: break;
  }
}

void TRoom3VclXiaolaba::Append(const UnicodeString& Html) {
  if (FSkin && FSkin->web_Horn) FSkin->web_Horn->AddContent(Html);
}

void TRoom3VclXiaolaba::DoMessage(const Byte* Data, Integer Len) {
  if (Len != kMessageSize) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Byte kind = p[kKindAt];
  // The kind indexes kTemplates and kSounds, which have three entries each, so a larger value must
  // stop here.
  if (kind > 2) return;
  TMessageMng2& m = FTables.Messages;
  UnicodeString html = m.GetMsg(kTemplates[kind]);
  html = m.Replace_xlbPicS(std::move(html));
  html = m.Replace_xlbPicB(std::move(html));
  html = m.Replace_xlbPicM(std::move(html));
  html = m.Replace_xlbPicG(std::move(html));
  const Cardinal sender = dbconfig::GetU32(p, kSenderAt);
  const bool mystery = p[kMysteryAt] != 0;
  const bool own = sender == FTables.Session.UserID;
  // A sender who is not anonymous is named. An anonymous one is named only to others who hold the
  // right; the user's own anonymous line stays anonymous even with it.
  if (!(mystery && own) && (!mystery || FTables.RoomCmds.CanDo(kRightSeeMystery))) {
    TShortStr<30> name;
    name.Read(p, kSenderNameAt);
    html = m.Replace_UserTypePicById(std::move(html), p[kUserTypeAt]);
    html = m.Replace_NickNameIDAById(std::move(html), sender, name.view());
  } else {
    html = ReplacePlaceholder(std::move(html), u"{UserTypePic}", u"");
    html = ReplacePlaceholder(std::move(html), u"{NickNameIDA}", kMystery);
  }
  html = FillTime(m, std::move(html), dbconfig::GetF64(p, kTimeAt));
  // Last: nothing in the sender's text is taken for a placeholder.
  TShortStr<250> content;
  content.Read(p, kContentAt);
  html = m.Replace_Content(std::move(html), plat::FromUtf8(THtmlSanitizer::Clean(content.view())));
  Append(html);
  Sound(kSounds[kind]);
}

void TRoom3VclXiaolaba::DoAnswer(const Byte* Data, Integer Len) {
  if (Len != kAnswerSize) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  // Every non-zero result gives the same hint and leaves the stored balance alone.
  if (p[kAnswerResultAt] != 0) {
    if (FRoom) FRoom->AddHint(kNoMoney);
    return;
  }
  if (FRoom) FRoom->AddHint(kSent);
  const double money = dbconfig::GetF64(p, kAnswerMoneyAt);
  // The line was sent all the same, so the hint above stays; only the unusable balance is kept out
  // of the user data.
  if (!std::isfinite(money)) {
    plat::LogLine("horn: balance of the loudspeaker answer is not a number, not stored");
    return;
  }
  FTables.Users.SetUserMoney(dbconfig::GetU32(p, kAnswerUserAt), money);
  if (FRoom) FRoom->RefreshMoney();
}

void TRoom3VclXiaolaba::DoHtml(const Byte* Data, Integer Len) {
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const std::uint32_t n = dbconfig::GetU32(p, 12);
  // Added in 64 bits: with n = 4294967295 a 32-bit sum would wrap to 15. A text of 20 bytes needs
  // a packet of exactly 36.
  if (static_cast<std::int64_t>(n) + kHtmlHead != Len) return;
  const std::string_view bytes(reinterpret_cast<const char*>(p.data()) + kHtmlHead, n);
  Append(THtmlSanitizer::Clean(plat::FromAnsi(bytes)));
}

void TRoom3VclXiaolaba::DoNotice(const Byte* Data, Integer Len) {
  // The kind at 12 and the two-byte count at 13 end at offset 15, so both can be read only from
  // this length on.
  if (Len < kNoticeHead) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Byte kind = p[12];
  const std::uint16_t n = dbconfig::GetU16(p, 13);
  // n counts UTF-16 units, not bytes: four units need 2 * 4 + 15 = 23 bytes.
  if (2 * static_cast<std::int64_t>(n) + kNoticeHead != Len) return;
  TMessageMng2& m = FTables.Messages;
  UnicodeString html;
  if (kind == 0 || kind == 1) {
    html = m.GetMsg(kind == 0 ? u"xiaolaba_give" : u"xiaolaba_ds");
    if (html.empty()) return;
  }
  html = m.Replace_Sys1(std::move(html));
  html = m.Replace_Sys2(std::move(html));
  html = m.Replace_Content(std::move(html), u"<div>" + THtmlSanitizer::Clean(Utf16At(p, kNoticeHead, n)));
  Append(html);
  Sound(kSounds[0]);
}

void TRoom3VclXiaolaba::DoLuck(const Byte* Data, Integer Len) {
  if (Len != kLuckSize) return;
  const Bytes p(Data, static_cast<std::size_t>(Len));
  const Cardinal gift = dbconfig::GetU32(p, kLuckGiftAt);
  TGiftInfo info;
  // A gift missing from the table has no price to announce, so the whole broadcast is passed over.
  if (!FTables.Gifts.GetGift(gift, info)) return;
  std::int32_t count = dbconfig::GetI32(p, kLuckCountAt);
  // The count is signed; zero and negative values show nothing.
  if (count <= 0) return;
  if (count > kMaxLuckLines) {
    plat::LogLine("horn: lucky-gift broadcast with " + std::to_string(count) + " prizes, showing " +
                  std::to_string(kMaxLuckLines));
    count = kMaxLuckLines;
  }
  TMessageMng2& m = FTables.Messages;
  const Cardinal winner = dbconfig::GetU32(p, kLuckUserAt);
  TShortStr<34> name;
  name.Read(p, kLuckNameAt);
  for (std::int32_t i = 0; i < count; ++i) {
    UnicodeString html = m.GetMsg(u"xiaolaba_g");
    // Each round fetches the same template afresh because filling uses up its placeholders; if it
    // is empty once, further rounds are pointless.
    if (html.empty()) break;
    // Unlike in DoMessage, an anonymous winner stays anonymous for everyone: the right to see such
    // names is not asked.
    if (p[kLuckMysteryAt] != 0) {
      html = ReplacePlaceholder(std::move(html), u"{UserTypePic}", u"");
      html = ReplacePlaceholder(std::move(html), u"{NickNameIDA}", kMystery);
    } else {
      html = m.Replace_UserTypePicById(std::move(html), p[kLuckUserTypeAt]);
      html = m.Replace_NickNameIDAById(std::move(html), winner, name.view());
    }
    html = m.Replace_xlbPicG(std::move(html));
    html = m.Replace_GiftName(std::move(html), gift);
    html = m.Replace_GiveLuckBei(std::move(html), kLuckBei);
    // The price times 500: a gift priced 10 is announced as 5000.
    html = m.Replace_GiveLuckMoney(std::move(html), info.Price * kLuckBei);
    // The time shown is the local clock's, not one from the packet. No sound follows, so these
    // lines do not use up the silent ones.
    html = m.Replace_Time(std::move(html), plat::Now());
    Append(html);
  }
}

// ---- Sounds ----------------------------------------------------------------------------

void TRoom3VclXiaolaba::Sound(const char16_t* File) {
  const Utf8String path = plat::ResolvePath(plat::FromUtf8(FTables.Session.AppPath) + File);
  std::error_code ec;
  // The error_code form does not throw; a missing or unreadable file neither plays nor counts.
  if (!std::filesystem::is_regular_file(path, ec)) return;
  // The count is tested before it rises: lines one to three see 0, 1 and 2 and stay silent, the
  // fourth sees 3 and plays. Lines count even while sounds are off, so switching them on later
  // brings no new silent run.
  if (!FTables.Session.DisableSound && SoundCount >= kSilentLines) {
    if (FPlayer) FPlayer(path);
    else PlayDefault(path);
  }
  ++SoundCount;
}

void TRoom3VclXiaolaba::PlayDefault(const Utf8String& FileName) {
  // Made once and kept for later sounds. If none is obtained, the line stays silent and the next
  // sound tries again.
  if (!FSound) __Get_DSound_Class(FSound.put());
  if (FSound) FSound->Play(plat::Utf8ToAnsi(FileName).c_str(), 0, false);
}
