/*
 * Builds the HTML of chat messages from named templates. GetMsg finds a template in the loaded XML
 * document, decodes it to HTML and caches it. The caller then passes the string through the
 * Replace methods, each of which swaps one placeholder through ReplacePlaceholder and returns the
 * new string, so calls can be chained. An empty value simply removes the placeholder. LoadFromFile
 * replaces the document and drops the cached templates and icon results together.
 */
#include "uMessageMng2.h"

#include <charconv>
#include <filesystem>
#include <random>

#include "clock.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uDataMng.h"
#include "uPollex3_Intf.h"
#include "uUserMng.h"
#include "uv4XmlFunc.h"
#include "xml.h"

namespace {

// Takes the place of the name in the methods that honour the Mystery flag, with no link and no id.
const char16_t kMystery[] = u"神秘人";

// Folds only A to Z; other characters, Chinese text included, compare exactly.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// 24 characters are enough, as the longest Int64 takes 20 with its sign. to_chars writes no
// terminator, so r.ptr marks the end.
UnicodeString Num(Int64 v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return UnicodeString(buf, r.ptr);
}

// A negative precision selects the shortest text that reads back as the same double. The buffer
// holds the largest double in fixed form with six decimals, about 317 characters.
UnicodeString NumText(double v, std::chars_format fmt, int precision) {
  char buf[400];
  const auto r = precision < 0 ? std::to_chars(buf, buf + sizeof buf, v, fmt)
                               : std::to_chars(buf, buf + sizeof buf, v, fmt, precision);
  // A number that does not fit the buffer is shown as 0.
  if (r.ec != std::errc()) return u"0";
  return UnicodeString(buf, r.ptr);
}

// The result has already been through HtmlText, which is what the EscapedName parameters below
// expect.
UnicodeString Name(const TRoomUserInfo& r) { return HtmlText(plat::FromUtf8(r.NickName.view())); }

// <a ...href="Target">Text</a> with the chat views' link style.
UnicodeString Link(std::u16string_view Target, std::u16string_view Text) {
  // Both arguments go in as given, so callers pass free text through HtmlText first.
  UnicodeString s = u"<a hideFocus style= \"outline:none;\" href=\"";
  s += Target;
  s += u"\">";
  s += Text;
  s += u"</a>";
  return s;
}

// Id 123 gives the target UserID:123, with the name alone as the visible text.
UnicodeString UserLink(Cardinal Id, std::u16string_view EscapedName) { return Link(u"UserID:" + Num(Id), EscapedName); }

// The "name(id)" link.
UnicodeString NameIdLink(Cardinal Id, std::u16string_view EscapedName) {
  // Id 123 with the name Tom shows Tom(123).
  return UserLink(Id, UnicodeString(EscapedName) + u"(" + Num(Id) + u")");
}

// Leaves {APPDIR} as literal text in the result. Tail must close the tag, since nothing is added
// after it.
UnicodeString Img(std::u16string_view Src, std::u16string_view Tail = u" />") {
  UnicodeString s = u"<img src=\"{APPDIR}/";
  s += Src;
  s += u"\"";
  s += Tail;
  return s;
}

// The title travels in Tail, together with the end of the tag.
UnicodeString TitledImg(std::u16string_view Src, std::u16string_view EscapedTitle) {
  return Img(Src, u" title=\"" + UnicodeString(EscapedTitle) + u"\"/>");
}

// 0 is rock and 1 is scissors; any other value shows paper.
UnicodeString FistPic(Integer Fist) {
  if (Fist == 0) return Img(u"Guess/Skin/Mora/rockPic.png", u"/>");
  if (Fist == 1) return Img(u"Guess/Skin/Mora/scissorsPic.png", u"/>");
  return Img(u"Guess/Skin/Mora/paperPic.png", u"/>");
}

// A SealID of 0 means no picture. Otherwise the file number is the id less 200, so 205 gives
// Seal/5_2.png.
UnicodeString SealPic(const TRoomUserInfo& Rec) {
  if (Rec.SealID == 0) return {};
  return Img(u"Seal/" + Num(Integer{Rec.SealID} - 200) + u"_2.png");
}

}  // namespace

// Replaces each occurrence in one pass from left to right, ignoring ASCII case. Inserted text is
// not searched again within the call, so a Value that contains the placeholder cannot loop.
UnicodeString ReplacePlaceholder(UnicodeString Html, std::u16string_view Placeholder, std::u16string_view Value) {
  // Also protects the code below: Placeholder[0] needs a character, and the unsigned size
  // difference in next would wrap for a shorter Html.
  if (Placeholder.empty() || Html.size() < Placeholder.size()) return Html;
  // h views the parameter itself, so Html must not change until out is complete.
  const std::u16string_view h(Html);
  const char16_t first = Placeholder[0];
  // Both case forms of the first character are prepared so that find can skip quickly to
  // candidates. For a brace the two are equal and one search is enough.
  const char16_t firstUp = (first >= u'a' && first <= u'z') ? static_cast<char16_t>(first - 32) : first;
  const char16_t firstLow = FoldAscii(first);
  // Starts at 1 because the caller has already matched the first character.
  auto matchAt = [&](std::size_t i) {
    for (std::size_t k = 1; k < Placeholder.size(); ++k)
      if (FoldAscii(h[i + k]) != FoldAscii(Placeholder[k])) return false;
    return true;
  };
  auto next = [&](std::size_t from) -> std::size_t {
    // The last position where the placeholder still fits. When from lies beyond it, the loop does
    // not run and the result is npos.
    const std::size_t last = h.size() - Placeholder.size();
    for (std::size_t i = from; i <= last; ++i) {
      // Jump to the next candidate for the first character.
      std::size_t a = h.find(firstLow, i);
      // npos is the largest value, so min picks the form that was found, or the earlier of the
      // two.
      if (firstUp != firstLow) a = std::min(a, h.find(firstUp, i));
      if (a == std::u16string_view::npos || a > last) return std::u16string_view::npos;
      if (matchAt(a)) return a;
      // Together with the loop's increment this resumes one character after the failed candidate.
      i = a;
    }
    return std::u16string_view::npos;
  };
  std::size_t at = next(0);
  // Without a match the string goes back as it came, with no new buffer built.
  if (at == std::u16string_view::npos) return Html;
  UnicodeString out;
  out.reserve(Html.size() + Value.size());
  std::size_t from = 0;
  // With {X} replaced by 1, a{X}b{x} matches at 1 and 5 and becomes a1b1. from always points just
  // past the last match.
  while (at != std::u16string_view::npos) {
    out.append(h.substr(from, at - from));
    out.append(Value);
    from = at + Placeholder.size();
    at = next(from);
  }
  // Adds the rest after the last match; from may equal the length, which gives an empty piece.
  out.append(h.substr(from));
  return out;
}

// ---------------------------------------------------------------------------

TMessageMng2::TMessageMng2(const std::string& AppPath, const TUserGroupMng& Groups, const TGiftInfoMng& Gifts,
                           const TCarMng& Cars, const TVipMng& Vips)
    : FAppPath(AppPath), FGroups(Groups), FGifts(Gifts), FCars(Cars), FVips(Vips),
      FXml(std::make_unique<plat::XmlDocument>()) {}

// Defined here, where xml.h makes the document type complete, as unique_ptr needs to delete it.
TMessageMng2::~TMessageMng2() = default;

// Clears the caches before reading, so templates and icon files are looked up afresh even if the
// load fails.
bool TMessageMng2::LoadFromFile(const std::string& FileName) {
  FCache.clear();
  FIcon.fill(0);
  FIconBig.fill(0);
  // Parses into a separate document, which becomes the current one only on success.
  auto doc = std::make_unique<plat::XmlDocument>();
  const plat::XmlResult r = doc->LoadFromFile(plat::ResolvePath(FileName));
  if (!r) {
    plat::LogLine("MessageMng: cannot load " + FileName + ": " + r.message);
    // GetMsg dereferences FXml, so a failed load leaves an empty document rather than null.
    // Templates of the earlier file are gone too.
    FXml = std::make_unique<plat::XmlDocument>();
    return false;
  }
  FXml = std::move(doc);
  return true;
}

// Returns a copy, so replacing placeholders in it does not alter the cached template.
UnicodeString TMessageMng2::GetMsg(std::u16string_view Name) {
  UnicodeString key(Name);
  if (auto it = FCache.find(key); it != FCache.end()) return it->second;
  UnicodeString html;
  // The Content attribute holds Base64 text. It is decoded to ANSI bytes, converted to Unicode and
  // then turned from chat XML into HTML.
  const UnicodeString content = XmlFunc.PathGetAttAsString(*FXml, Name, u"Content");
  if (!content.empty()) {
    const AnsiString chatXml = sFunc.Base64Decode(plat::ToUtf8(content));
    html = XmlFunc.XmlToHtmlM(plat::FromAnsi(chatXml));
  }
  // Empty results are stored as well, so an absent template is searched for once per load. html is
  // copied here because it is still returned below.
  FCache.emplace(std::move(key), html);
  return html;
}

// ----- Names and links ----------------------------------------------------------

UnicodeString TMessageMng2::Replace_Content(UnicodeString Html, std::u16string_view Text) const {
  // Text goes in without HtmlText, so it may carry markup and the caller must escape plain text.
  return ReplacePlaceholder(std::move(Html), u"{Content}", Text);
}

UnicodeString TMessageMng2::Replace_NickName(UnicodeString Html, const TRoomUserInfo& Rec) const {
  return ReplacePlaceholder(std::move(Html), u"{NickName}", Rec.Mystery ? UnicodeString(kMystery) : Name(Rec));
}

// Fills the same placeholder as Replace_NickName, from a plain string that is escaped here.
UnicodeString TMessageMng2::Replace_NickNameText(UnicodeString Html, std::u16string_view Text, bool IsMystery) const {
  return ReplacePlaceholder(std::move(Html), u"{NickName}", IsMystery ? UnicodeString(kMystery) : HtmlText(Text));
}

// Gives plain text without a link, and the Mystery flag plays no part.
UnicodeString TMessageMng2::Replace_NickNameID(UnicodeString Html, const TRoomUserInfo& Rec) const {
  return ReplacePlaceholder(std::move(Html), u"{NickNameID}", Name(Rec) + u"(" + Num(Rec.UserID) + u")");
}

UnicodeString TMessageMng2::Replace_NickNameIDA(UnicodeString Html, const TRoomUserInfo& Rec) const {
  return ReplacePlaceholder(std::move(Html), u"{NickNameIDA}",
                            Rec.Mystery ? UnicodeString(kMystery) : NameIdLink(Rec.UserID, Name(Rec)));
}

// For id 0 the link shows the name without an id in brackets.
UnicodeString TMessageMng2::Replace_NickNameIDAById(UnicodeString Html, Cardinal Id, std::string_view Utf8Name) const {
  const UnicodeString name = HtmlText(plat::FromUtf8(Utf8Name));
  return ReplacePlaceholder(std::move(Html), u"{NickNameIDA}", Id == 0 ? UserLink(0, name) : NameIdLink(Id, name));
}

// Shares {NickNameIDA} with the two methods above, so whichever runs first uses it up. The anchor
// is written out because Link has a fixed style without the yellow colour.
UnicodeString TMessageMng2::Replace_NickNameIDAColor(UnicodeString Html, const TRoomUserInfo& Rec) const {
  const UnicodeString id = Num(Rec.UserID);
  return ReplacePlaceholder(std::move(Html), u"{NickNameIDA}",
                            u"<a hideFocus style= \"outline:none; color:#ffff00\" href=\"UserID:" + id + u"\">" +
                                Name(Rec) + u"(" + id + u")</a>");
}

UnicodeString TMessageMng2::Replace_dNickName(UnicodeString Html, std::u16string_view Text) const {
  return ReplacePlaceholder(std::move(Html), u"{dNickName}", HtmlText(Text));
}

UnicodeString TMessageMng2::Replace_dNickNameA(UnicodeString Html, const TRoomUserInfo& Rec) const {
  return ReplacePlaceholder(std::move(Html), u"{dNickNameA}", UserLink(Rec.UserID, Name(Rec)));
}

// As with {NickNameIDA} by id, user 0 appears without the bracketed id.
UnicodeString TMessageMng2::Replace_dNickNameIDA(UnicodeString Html, const TRoomUserInfo& Rec) const {
  return ReplacePlaceholder(std::move(Html), u"{dNickNameIDA}",
                            Rec.UserID == 0 ? UserLink(0, Name(Rec)) : NameIdLink(Rec.UserID, Name(Rec)));
}

// Takes finished HTML for the same placeholder; nothing is escaped.
UnicodeString TMessageMng2::Replace_dNickNameIDAText(UnicodeString Html, std::u16string_view Text) const {
  return ReplacePlaceholder(std::move(Html), u"{dNickNameIDA}", Text);
}

UnicodeString TMessageMng2::Replace_sNickNameA(UnicodeString Html, const TRoomUserInfo& Rec) const {
  return ReplacePlaceholder(std::move(Html), u"{sNickNameA}",
                            Rec.Mystery ? UnicodeString(kMystery) : UserLink(Rec.UserID, Name(Rec)));
}

UnicodeString TMessageMng2::Replace_sNickNameIDA(UnicodeString Html, const TRoomUserInfo& Rec) const {
  UnicodeString v;
  // Id 0 is tested before Mystery, so user 0 keeps its name even when flagged.
  if (Rec.UserID == 0) v = UserLink(0, Name(Rec));
  else if (Rec.Mystery) v = kMystery;
  else v = NameIdLink(Rec.UserID, Name(Rec));
  return ReplacePlaceholder(std::move(Html), u"{sNickNameIDA}", v);
}

UnicodeString TMessageMng2::Replace_UserID(UnicodeString Html, Cardinal Id) const {
  return ReplacePlaceholder(std::move(Html), u"{UserID}", Num(Id));
}

// ----- Groups, managers, seals, faces ---------------------------------------------

UnicodeString TMessageMng2::Replace_UserTypeName(UnicodeString Html, const TRoomUserInfo& Rec) const {
  // The VIP group's name is used from 60 up. The picture methods switch around 50, so VipType 55
  // has the VIP icon beside the user type's name.
  const Cardinal group = Rec.VipType >= 60 ? Rec.VipType : Rec.UserType;
  return ReplacePlaceholder(std::move(Html), u"{UserTypeName}", HtmlText(FGroups.GetGroupName(group)));
}

UnicodeString TMessageMng2::Replace_UserTypeNameText(UnicodeString Html, std::u16string_view Text) const {
  return ReplacePlaceholder(std::move(Html), u"{UserTypeName}", HtmlText(Text));
}

// Remembers the answer per group and size: 0 not looked up, 1 present, 2 absent. This keeps
// repeated messages from asking the file system.
bool TMessageMng2::HasIcon(Cardinal Group, bool Big) {
  // Groups past the end of the array get no slot and are checked on disk each time. The one size
  // test serves both arrays, so FIconBig must be at least as long as FIcon.
  Byte* slot = Group < FIcon.size() ? &(Big ? FIconBig : FIcon)[Group] : nullptr;
  if (slot && *slot) return *slot == 1;
  const std::string file = FAppPath + "Icon\\u_" + std::to_string(Group) + (Big ? "_big.gif" : ".gif");
  // With an error code the check reports a failure as not present instead of throwing.
  std::error_code ec;
  const bool present = std::filesystem::is_regular_file(plat::ResolvePath(file), ec);
  // Holds until the next LoadFromFile, so an icon added to the folder later is not noticed before
  // that.
  if (slot) *slot = present ? 1 : 2;
  return present;
}

UnicodeString TMessageMng2::UserTypePicHtml(Cardinal Group) {
  // Without the file there is no tag at all, which avoids a broken picture in the chat.
  if (!HasIcon(Group, false)) return {};
  return TitledImg(u"Icon/u_" + Num(Group) + u".gif", HtmlText(FGroups.GetGroupName(Group)));
}

UnicodeString TMessageMng2::Replace_UserTypePic(UnicodeString Html, const TRoomUserInfo& Rec) {
  UnicodeString v;
  // User 0 and mystery users get no icon. The VIP type wins only above 50, so exactly 50 still
  // shows the user type here.
  if (Rec.UserID != 0 && !Rec.Mystery) v = UserTypePicHtml(Rec.VipType > 50 ? Rec.VipType : Rec.UserType);
  return ReplacePlaceholder(std::move(Html), u"{UserTypePic}", v);
}

UnicodeString TMessageMng2::Replace_UserTypePicById(UnicodeString Html, Cardinal Group) {
  return ReplacePlaceholder(std::move(Html), u"{UserTypePic}", UserTypePicHtml(Group));
}

// The title comes from the caller and not from the group table, and the presence test uses the
// large icon's own cache.
UnicodeString TMessageMng2::Replace_UserTypePicB(UnicodeString Html, Cardinal Group, std::u16string_view Title) {
  UnicodeString v;
  if (HasIcon(Group, true)) v = TitledImg(u"Icon/u_" + Num(Group) + u"_big.gif", HtmlText(Title));
  return ReplacePlaceholder(std::move(Html), u"{UserTypePicB}", v);
}

UnicodeString TMessageMng2::Replace_dUserTypePic(UnicodeString Html, const TRoomUserInfo& Rec) {
  UnicodeString v;
  // Here the VIP type wins from 50 on, and Mystery is not consulted.
  if (Rec.UserID != 0) v = UserTypePicHtml(Rec.VipType >= 50 ? Rec.VipType : Rec.UserType);
  return ReplacePlaceholder(std::move(Html), u"{dUserTypePic}", v);
}

UnicodeString TMessageMng2::Replace_sUserTypePic(UnicodeString Html, const TRoomUserInfo& Rec) {
  UnicodeString v;
  // Switches at 50 like the {dUserTypePic} method but hides the icon of a mystery user.
  if (Rec.UserID != 0 && !Rec.Mystery) v = UserTypePicHtml(Rec.VipType >= 50 ? Rec.VipType : Rec.UserType);
  return ReplacePlaceholder(std::move(Html), u"{sUserTypePic}", v);
}

// Shared by the three manager picture placeholders. Roles 6 and 5 choose the file by MngIconIndex
// as well, so role 6 with index 2 gives Icon/op_6_2.png. The files are not checked for presence.
UnicodeString TMessageMng2::MngPicHtml(const TRoomUserInfo& Rec) const {
  const UnicodeString role = HtmlText(FGroups.GetGroupName(Rec.RoomRole));
  if (Rec.RoomRole == 6) return TitledImg(u"Icon/op_6_" + Num(Rec.MngIconIndex) + u".png", role);
  if (Rec.RoomRole == 5) return TitledImg(u"Icon/op_5_" + Num(Rec.MngIconIndex) + u".png", role);
  // Other roles need MngType 2 and a role that differs from the user type; otherwise the result is
  // empty.
  if (Rec.MngType == 2 && Rec.RoomRole != Rec.UserType) return TitledImg(u"Icon/u3_" + Num(Rec.RoomRole) + u".gif", role);
  return {};
}

UnicodeString TMessageMng2::Replace_MngPic(UnicodeString Html, const TRoomUserInfo& Rec) const {
  return ReplacePlaceholder(std::move(Html), u"{MngPic}", MngPicHtml(Rec));
}
UnicodeString TMessageMng2::Replace_dMngPic(UnicodeString Html, const TRoomUserInfo& Rec) const {
  return ReplacePlaceholder(std::move(Html), u"{dMngPic}", MngPicHtml(Rec));
}
UnicodeString TMessageMng2::Replace_sMngPic(UnicodeString Html, const TRoomUserInfo& Rec) const {
  return ReplacePlaceholder(std::move(Html), u"{sMngPic}", MngPicHtml(Rec));
}
UnicodeString TMessageMng2::Replace_dUserSealPic(UnicodeString Html, const TRoomUserInfo& Rec) const {
  return ReplacePlaceholder(std::move(Html), u"{dUserSealPic}", SealPic(Rec));
}
UnicodeString TMessageMng2::Replace_sUserSealPic(UnicodeString Html, const TRoomUserInfo& Rec) const {
  return ReplacePlaceholder(std::move(Html), u"{sUserSealPic}", SealPic(Rec));
}
UnicodeString TMessageMng2::Replace_HeaderPic(UnicodeString Html, const TRoomUserInfo& Rec) const {
  // HeaderIndex 12 gives face/12_1.png.
  return ReplacePlaceholder(std::move(Html), u"{HeaderPic}", Img(u"face/" + Num(Rec.HeaderIndex) + u"_1.png"));
}

// ----- Gifts, counts and money ----------------------------------------------------

UnicodeString TMessageMng2::Replace_GiftName(UnicodeString Html, Cardinal GiftID) const {
  // An unknown gift has an empty name, so the placeholder just disappears.
  return ReplacePlaceholder(std::move(Html), u"{GiftName}", HtmlText(FGifts.GetGiftName(GiftID)));
}
UnicodeString TMessageMng2::Replace_GiftUnit(UnicodeString Html, Cardinal GiftID) const {
  return ReplacePlaceholder(std::move(Html), u"{GiftUnit}", HtmlText(FGifts.GetGiftUnit(GiftID)));
}
UnicodeString TMessageMng2::Replace_GiftPic(UnicodeString Html, Cardinal GiftID) const {
  // Picture files are numbered from the gift id plus 100, so gift 5 uses pic/105.gif. Widening to
  // Int64 first keeps the sum from wrapping.
  return ReplacePlaceholder(std::move(Html), u"{GiftPic}", Img(u"pic/" + Num(Int64{GiftID} + 100) + u".gif", u"/>"));
}
UnicodeString TMessageMng2::Replace_GiftPicText(UnicodeString Html, std::u16string_view Text) const {
  // An alternative filling for {GiftPic}, inserted without escaping.
  return ReplacePlaceholder(std::move(Html), u"{GiftPic}", Text);
}
UnicodeString TMessageMng2::Replace_GiftTotal(UnicodeString Html, Int64 Value) const {
  return ReplacePlaceholder(std::move(Html), u"{GiftTotal}", Num(Value));
}
UnicodeString TMessageMng2::Replace_GiveCount(UnicodeString Html, Int64 Value) const {
  return ReplacePlaceholder(std::move(Html), u"{GiveCount}", Num(Value));
}
UnicodeString TMessageMng2::Replace_UserCount(UnicodeString Html, Int64 Value) const {
  return ReplacePlaceholder(std::move(Html), u"{UserCount}", Num(Value));
}
UnicodeString TMessageMng2::Replace_GiveLuckBei(UnicodeString Html, Int64 Value) const {
  return ReplacePlaceholder(std::move(Html), u"{GiveLuckBei}", Num(Value));
}
UnicodeString TMessageMng2::Replace_GiveLuckMoney(UnicodeString Html, double Amount) const {
  // Uses the shortest form, so 2.5 stays 2.5 with no padding zeros.
  return ReplacePlaceholder(std::move(Html), u"{GiveLuckMoney}", NumText(Amount, std::chars_format::general, -1));
}
UnicodeString TMessageMng2::Replace_GiveSumMoney(UnicodeString Html, double Amount) const {
  // Rounds to a whole number: 12.7 becomes 13.
  return ReplacePlaceholder(std::move(Html), u"{GiveSumMoney}", NumText(Amount, std::chars_format::fixed, 0));
}
UnicodeString TMessageMng2::Replace_GiveSumMoneyText(UnicodeString Html, std::u16string_view Text) const {
  // Fills {GiveSumMoney} from text instead of a number, so only one of the two calls can take
  // effect on a template.
  return ReplacePlaceholder(std::move(Html), u"{GiveSumMoney}", HtmlText(Text));
}
UnicodeString TMessageMng2::Replace_Money(UnicodeString Html, double Amount) const {
  // Always shows six decimals, so 1.5 becomes 1.500000.
  return ReplacePlaceholder(std::move(Html), u"{Money}", NumText(Amount, std::chars_format::fixed, 6));
}

// DateTime is an OLE date, whose fraction is the time of day: .75 gives 18:00:00. The date part is
// not shown.
UnicodeString TMessageMng2::Replace_Time(UnicodeString Html, double DateTime) const {
  const plat::DateTimeParts t = plat::DecodeOleDate(DateTime);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return ReplacePlaceholder(std::move(Html), u"{Time}", plat::FromUtf8(buf));
}

// The id is part of the placeholder, so flower 3 fills {FlowerPic3} only. A template with several
// flowers needs one call for each id.
UnicodeString TMessageMng2::Replace_FlowerPicN(UnicodeString Html, Cardinal FlowerID) const {
  const UnicodeString id = Num(FlowerID);
  return ReplacePlaceholder(std::move(Html), u"{FlowerPic" + id + u"}", Img(u"Flower/" + id + u".gif", u"/>"));
}

// ----- Cars and VIP levels --------------------------------------------------------

UnicodeString TMessageMng2::Replace_CarName(UnicodeString Html, Cardinal CarID) const {
  return ReplacePlaceholder(std::move(Html), u"{CarName}", HtmlText(FCars.GetCarName(CarID)));
}
UnicodeString TMessageMng2::Replace_CarPic(UnicodeString Html, Cardinal CarID) const {
  return ReplacePlaceholder(std::move(Html), u"{CarPic}", Img(u"car/car" + Num(CarID) + u".gif"));
}
// Works like the flower method: car 4 fills {CarPic4}, while the plain {CarPic} is left alone.
UnicodeString TMessageMng2::Replace_CarPicN(UnicodeString Html, Cardinal CarID) const {
  const UnicodeString id = Num(CarID);
  return ReplacePlaceholder(std::move(Html), u"{CarPic" + id + u"}", Img(u"car/car" + id + u".gif"));
}
UnicodeString TMessageMng2::Replace_CarPicPath(UnicodeString Html, const TRoomUserInfo& Rec) const {
  // Inserts a bare file path instead of an img tag, into the same {CarPic} that Replace_CarPic
  // fills with a tag.
  return ReplacePlaceholder(std::move(Html), u"{CarPic}", u"{APPDIR}\\Car\\car" + Num(Rec.CarID) + u".gif");
}
UnicodeString TMessageMng2::Replace_VipName(UnicodeString Html, Cardinal VipID) const {
  return ReplacePlaceholder(std::move(Html), u"{VipName}", HtmlText(FVips.GetVipName(VipID)));
}
UnicodeString TMessageMng2::Replace_VipPic(UnicodeString Html, Integer N) const {
  // The file number is N plus 62, so 1 gives icon/u63_big.gif. The sum is made in Int64 and cannot
  // overflow.
  return ReplacePlaceholder(std::move(Html), u"{VipPic}", Img(u"icon/u" + Num(Int64{N} + 62) + u"_big.gif"));
}

// ----- Fixed pictures ---------------------------------------------------------------

UnicodeString TMessageMng2::Replace_Sys1(UnicodeString Html) const {
  // This and the fixed pictures that follow insert their tag without checking that the file
  // exists.
  return ReplacePlaceholder(std::move(Html), u"{Sys1}", Img(u"icon/Sys1.gif"));
}
UnicodeString TMessageMng2::Replace_Sys2(UnicodeString Html) const {
  return ReplacePlaceholder(std::move(Html), u"{Sys2}", Img(u"icon/Sys2.gif"));
}
UnicodeString TMessageMng2::Replace_Sys3(UnicodeString Html) const {
  return ReplacePlaceholder(std::move(Html), u"{Sys3}", Img(u"icon/Sys3.gif"));
}
UnicodeString TMessageMng2::Replace_Sys4(UnicodeString Html) const {
  return ReplacePlaceholder(std::move(Html), u"{Sys4}", Img(u"icon/Sys4.gif"));
}
UnicodeString TMessageMng2::Replace_xlbPicB(UnicodeString Html) const {
  return ReplacePlaceholder(std::move(Html), u"{xlbPicB}", Img(u"icon/x_b.gif"));
}
UnicodeString TMessageMng2::Replace_xlbPicG(UnicodeString Html) const {
  return ReplacePlaceholder(std::move(Html), u"{xlbPicG}", Img(u"icon/x_g.gif"));
}
UnicodeString TMessageMng2::Replace_xlbPicM(UnicodeString Html) const {
  return ReplacePlaceholder(std::move(Html), u"{xlbPicM}", Img(u"icon/x_m.gif"));
}
UnicodeString TMessageMng2::Replace_xlbPicS(UnicodeString Html) const {
  return ReplacePlaceholder(std::move(Html), u"{xlbPicS}", Img(u"icon/x_s.gif"));
}
UnicodeString TMessageMng2::Replace_App_EraserPic(UnicodeString Html) const {
  return ReplacePlaceholder(std::move(Html), u"{App_EraserPic}", Img(u"Skin/Chat/Room/app/B_Eraser.Gif"));
}
UnicodeString TMessageMng2::Replace_dFistPic(UnicodeString Html, Integer Fist) const {
  return ReplacePlaceholder(std::move(Html), u"{dFistPic}", FistPic(Fist));
}
UnicodeString TMessageMng2::Replace_sFistPic(UnicodeString Html, Integer Fist) const {
  return ReplacePlaceholder(std::move(Html), u"{sFistPic}", FistPic(Fist));
}

// ----- Links ----------------------------------------------------------------------

UnicodeString TMessageMng2::Replace_RoomLink(UnicodeString Html, Cardinal RoomID) const {
  // This placeholder is written in square brackets, unlike the others, and the visible link text
  // has its own brackets.
  return ReplacePlaceholder(std::move(Html), u"[RoomLink]",
                            u"<a hideFocus style= \"outline:none;\"  href=\"RoomID:" + Num(RoomID) + u"\">[进入房间]</a>");
}

UnicodeString TMessageMng2::Replace_GuessGo(UnicodeString Html, Cardinal ChallengeID) const {
  // Challenge 9 gives the target GuessGo:9.
  return ReplacePlaceholder(std::move(Html), u"{GuessGo}", Link(u"GuessGo:" + Num(ChallengeID), u"迎战"));
}

UnicodeString TMessageMng2::Replace_Wish(UnicodeString Html, Cardinal UserID, std::u16string_view MoneyText,
                                         std::u16string_view Caption) const {
  // The target carries its arguments in braces: user 5 and money 10 give wish:{fsuid:5,money:10}.
  // Both texts are escaped here, so callers pass them plain.
  return ReplacePlaceholder(
      std::move(Html), u"{Wish}",
      Link(u"wish:{fsuid:" + Num(UserID) + u",money:" + HtmlText(MoneyText) + u"}", HtmlText(Caption)));
}

UnicodeString TMessageMng2::Replace_sThank(UnicodeString Html, Cardinal UserID, std::u16string_view Number,
                                           std::u16string_view Suffix, std::u16string_view Text) const {
  // Number and Suffix are joined into arg1 before escaping, and Text becomes arg2. All three are
  // passed in plain.
  const UnicodeString target = u"thank:{fsuid:" + Num(UserID) + u",arg1:" + HtmlText(UnicodeString(Number) + UnicodeString(Suffix)) +
                               u",arg2:" + HtmlText(Text) + u"}";
  return ReplacePlaceholder(std::move(Html), u"{sThank}", Link(target, u"感谢！"));
}

UnicodeString TMessageMng2::Replace_Welcome(UnicodeString Html, const TRoomUserInfo& Rec) const {
  return ReplacePlaceholder(std::move(Html), u"{Welcome}", Link(u"welcome:{fsuid:" + Num(Rec.UserID) + u"}", u"欢迎！"));
}

UnicodeString TMessageMng2::Replace_noReqChat(UnicodeString Html, Cardinal UserID) const {
  // One generator per thread, seeded on first use, so calls from different threads need no lock.
  static thread_local std::mt19937 rng{std::random_device{}()};
  // Numbers the span so that its links can refer to it. The range includes both ends, and numbers
  // are not checked against earlier ones.
  const UnicodeString span = Num(std::uniform_int_distribution<Integer>(0, 99999998)(rng));
  const UnicodeString id = Num(UserID);
  // The same number goes into the span's id and both links, so either answer names the element it
  // belongs to. The three must stay equal.
  const UnicodeString v = u"<span id=" + span + u">是" +
                          Link(u"noreqchat:" + id + u":spanid:" + span + u"}", u"残忍拒绝") + u"还是" +
                          Link(u"yesreqchat:" + id + u":spanid:" + span + u"}", u"欣然接受") + u"</span>";
  return ReplacePlaceholder(std::move(Html), u"{noReqChat}", v);
}

UnicodeString TMessageMng2::Replace_FriendPVideoCertify(UnicodeString Html, Cardinal UserID) const {
  // Written out by hand, so this link and the four below lack the outline style that Link adds.
  return ReplacePlaceholder(std::move(Html), u"{FriendPVideoCertify}",
                            u"<a href=\"FriendPVideoCertify:" + Num(UserID) + u"\">允许连接</a>");
}

UnicodeString TMessageMng2::Replace_OpenPVideo(UnicodeString Html, const TRoomUserInfo& Rec) const {
  // The target starts with OpenVideo, without the P of the placeholder's name.
  return ReplacePlaceholder(std::move(Html), u"{OpenPVideo}", u"<a href=\"OpenVideo:" + Num(Rec.UserID) + u"\">观看该私麦</a>");
}

UnicodeString TMessageMng2::Replace_OpenAudioRecDir(UnicodeString Html, Cardinal N) const {
  // The three folder links show the same words and differ only in the prefix of the target, which
  // must stay distinct.
  return ReplacePlaceholder(std::move(Html), u"{OpenAudioRecDir}", u"<a href=\"OpenAudioRecDir:" + Num(N) + u"\">打开目录</a>");
}

UnicodeString TMessageMng2::Replace_OpenCapDir(UnicodeString Html, Cardinal N) const {
  return ReplacePlaceholder(std::move(Html), u"{OpenCapDir}", u"<a href=\"OpenCapDir:" + Num(N) + u"\">打开目录</a>");
}

UnicodeString TMessageMng2::Replace_OpenVideoRecDir(UnicodeString Html, Cardinal N) const {
  return ReplacePlaceholder(std::move(Html), u"{OpenVideoRecDir}", u"<a href=\"OpenVideoRecDir:" + Num(N) + u"\">打开目录</a>");
}
