// Message templates of the chat views: every line the client writes into a
// chat view is a named template of config\Messages.xml turned into HTML,
// with its placeholders filled one replace operation at a time.
//
// Each template is decoded (Base64, code page, chat XML to HTML) once and
// kept, so a chat line costs only its replacements. Plain-text values
// (names, group, gift, car and VIP names, numbers given as text) are
// HTML-escaped, braces and square brackets included, so that no value can
// add markup or expand a placeholder filled after it. Values that are HTML
// by design (the message content, prepared links and pictures) go in as
// they are.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "types.h"
#include "uHtmlText.h"

namespace plat {
class XmlDocument;
}
struct TRoomUserInfo;
class TUserGroupMng;
class TGiftInfoMng;
class TCarMng;
class TVipMng;

// Every occurrence of Placeholder (ASCII, any letter case) in Html replaced
// by Value.
UnicodeString ReplacePlaceholder(UnicodeString Html, std::u16string_view Placeholder,
                                 std::u16string_view Value);

class TMessageMng2 {
 public:
  // AppPath: program folder with a trailing separator (for the icon files
  // whose presence decides some pictures).
  TMessageMng2(const std::string& AppPath, const TUserGroupMng& Groups, const TGiftInfoMng& Gifts,
               const TCarMng& Cars, const TVipMng& Vips);
  ~TMessageMng2();
  TMessageMng2(const TMessageMng2&) = delete;
  TMessageMng2& operator=(const TMessageMng2&) = delete;

  // Loads the templates; false (and no templates) when the file cannot be
  // read.
  bool LoadFromFile(const std::string& FileName);
  // HTML of a template; empty for an unknown name or an empty template.
  UnicodeString GetMsg(std::u16string_view Name);

  // ---- Names and links of users.
  UnicodeString Replace_Content(UnicodeString Html, std::u16string_view Text) const;
  UnicodeString Replace_NickName(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_NickNameText(UnicodeString Html, std::u16string_view Text, bool IsMystery) const;
  UnicodeString Replace_NickNameID(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_NickNameIDA(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_NickNameIDAById(UnicodeString Html, Cardinal Id, std::string_view Utf8Name) const;
  UnicodeString Replace_NickNameIDAColor(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_dNickName(UnicodeString Html, std::u16string_view Text) const;
  UnicodeString Replace_dNickNameA(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_dNickNameIDA(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_dNickNameIDAText(UnicodeString Html, std::u16string_view Text) const;
  UnicodeString Replace_sNickNameA(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_sNickNameIDA(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_UserID(UnicodeString Html, Cardinal Id) const;

  // ---- Groups, managers, seals, faces.
  UnicodeString Replace_UserTypeName(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_UserTypeNameText(UnicodeString Html, std::u16string_view Text) const;
  UnicodeString Replace_UserTypePic(UnicodeString Html, const TRoomUserInfo& Rec);
  UnicodeString Replace_UserTypePicById(UnicodeString Html, Cardinal Group);
  UnicodeString Replace_UserTypePicB(UnicodeString Html, Cardinal Group, std::u16string_view Title);
  UnicodeString Replace_dUserTypePic(UnicodeString Html, const TRoomUserInfo& Rec);
  UnicodeString Replace_sUserTypePic(UnicodeString Html, const TRoomUserInfo& Rec);
  UnicodeString Replace_MngPic(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_dMngPic(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_sMngPic(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_dUserSealPic(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_sUserSealPic(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_HeaderPic(UnicodeString Html, const TRoomUserInfo& Rec) const;

  // ---- Gifts, counts and money.
  UnicodeString Replace_GiftName(UnicodeString Html, Cardinal GiftID) const;
  UnicodeString Replace_GiftUnit(UnicodeString Html, Cardinal GiftID) const;
  UnicodeString Replace_GiftPic(UnicodeString Html, Cardinal GiftID) const;
  UnicodeString Replace_GiftPicText(UnicodeString Html, std::u16string_view Text) const;
  UnicodeString Replace_GiftTotal(UnicodeString Html, Int64 Value) const;
  UnicodeString Replace_GiveCount(UnicodeString Html, Int64 Value) const;
  UnicodeString Replace_UserCount(UnicodeString Html, Int64 Value) const;
  UnicodeString Replace_GiveLuckBei(UnicodeString Html, Int64 Value) const;
  UnicodeString Replace_GiveLuckMoney(UnicodeString Html, double Amount) const;
  UnicodeString Replace_GiveSumMoney(UnicodeString Html, double Amount) const;
  UnicodeString Replace_GiveSumMoneyText(UnicodeString Html, std::u16string_view Text) const;
  UnicodeString Replace_Money(UnicodeString Html, double Amount) const;
  UnicodeString Replace_Time(UnicodeString Html, double DateTime) const;
  UnicodeString Replace_FlowerPicN(UnicodeString Html, Cardinal FlowerID) const;

  // ---- Cars and VIP levels.
  UnicodeString Replace_CarName(UnicodeString Html, Cardinal CarID) const;
  UnicodeString Replace_CarPic(UnicodeString Html, Cardinal CarID) const;
  UnicodeString Replace_CarPicN(UnicodeString Html, Cardinal CarID) const;
  UnicodeString Replace_CarPicPath(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_VipName(UnicodeString Html, Cardinal VipID) const;
  UnicodeString Replace_VipPic(UnicodeString Html, Integer N) const;

  // ---- Fixed pictures.
  UnicodeString Replace_Sys1(UnicodeString Html) const;
  UnicodeString Replace_Sys2(UnicodeString Html) const;
  UnicodeString Replace_Sys3(UnicodeString Html) const;
  UnicodeString Replace_Sys4(UnicodeString Html) const;
  UnicodeString Replace_xlbPicB(UnicodeString Html) const;
  UnicodeString Replace_xlbPicG(UnicodeString Html) const;
  UnicodeString Replace_xlbPicM(UnicodeString Html) const;
  UnicodeString Replace_xlbPicS(UnicodeString Html) const;
  UnicodeString Replace_App_EraserPic(UnicodeString Html) const;
  UnicodeString Replace_dFistPic(UnicodeString Html, Integer Fist) const;
  UnicodeString Replace_sFistPic(UnicodeString Html, Integer Fist) const;

  // ---- Links the chat views act on.
  UnicodeString Replace_RoomLink(UnicodeString Html, Cardinal RoomID) const;
  UnicodeString Replace_GuessGo(UnicodeString Html, Cardinal ChallengeID) const;
  UnicodeString Replace_Wish(UnicodeString Html, Cardinal UserID, std::u16string_view MoneyText,
                             std::u16string_view Caption) const;
  UnicodeString Replace_sThank(UnicodeString Html, Cardinal UserID, std::u16string_view Number,
                               std::u16string_view Suffix, std::u16string_view Text) const;
  UnicodeString Replace_Welcome(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_noReqChat(UnicodeString Html, Cardinal UserID) const;
  UnicodeString Replace_FriendPVideoCertify(UnicodeString Html, Cardinal UserID) const;
  UnicodeString Replace_OpenPVideo(UnicodeString Html, const TRoomUserInfo& Rec) const;
  UnicodeString Replace_OpenAudioRecDir(UnicodeString Html, Cardinal N) const;
  UnicodeString Replace_OpenCapDir(UnicodeString Html, Cardinal N) const;
  UnicodeString Replace_OpenVideoRecDir(UnicodeString Html, Cardinal N) const;

 private:
  // Does Icon\u_<Group>.gif (Big: u_<Group>_big.gif) exist; kept per group.
  bool HasIcon(Cardinal Group, bool Big);
  UnicodeString UserTypePicHtml(Cardinal Group);
  UnicodeString MngPicHtml(const TRoomUserInfo& Rec) const;

  std::string FAppPath;
  const TUserGroupMng& FGroups;
  const TGiftInfoMng& FGifts;
  const TCarMng& FCars;
  const TVipMng& FVips;
  std::unique_ptr<plat::XmlDocument> FXml;
  std::unordered_map<UnicodeString, UnicodeString> FCache;
  // Per group: 0 not looked at yet, 1 present, 2 missing.
  std::array<Byte, 256> FIcon{};
  std::array<Byte, 256> FIconBig{};
};
