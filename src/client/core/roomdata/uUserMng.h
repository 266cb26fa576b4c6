// The users of the room the client is in, one 129-byte record per user in a
// memory hash of the class library, keyed by user id.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "intf.h"
#include "types.h"
#include "uDbConfig.h"
#include "uQuillet_Intf.h"

class TUserGroupMng;
class TGiftInfoMng;

// A room user as the user list (31012) and the state broadcasts carry it:
// bytes 0-47 the base part, 48-123 the state part, 124-128 local only.
struct TRoomUserInfo {
  static constexpr std::size_t Size = 129;
  static constexpr std::size_t BaseSize = 48;
  static constexpr std::size_t StateOffset = 48;
  static constexpr std::size_t StateSize = 76;
  static constexpr std::size_t SharedSize = 124;  // base and state parts

  Cardinal UserID = 0;  // 0: the pseudo-user standing for everyone
  TShortStr<30> NickName;
  Word HeaderIndex = 0;  // face picture number (1001 the default)
  Byte UserType = 0;     // user level group
  Byte VipType = 0;      // VIP group; 60 and above are VIP table levels
  std::array<Byte, 4> IconGroups{};
  Byte MngIconIndex = 0;
  Integer Grade = 0;
  Byte MicState = 0;  // 0 none, 1 queued, 2-4 public mic 1-3, 5-7 private mic 1-3
  Byte MngType = 0;   // 0 none, 1 temporary manager, 2 fixed manager
  Byte RoomRole = 0;
  std::array<Byte, 3> TitleSlots{};  // 51: title 23; 52: title 21/22; 53: 24 (gift star)
  Byte TitleType = 0;
  Byte GiftStarID = 0;
  Word SealID = 0;
  Byte CarID = 0;
  double CarDate = 0;
  Integer CarDays = 0;
  double VipDate = 0;
  Integer VipDays = 0;
  Integer BoxCount = 0;
  Integer ColorBarID = 0;
  Byte Mystery = 0;
  Byte Muted = 0;
  Byte NoAudioRec = 0;
  Byte NoVideoRec = 0;
  Byte RefuseMic = 0;
  std::array<Byte, 2> Reserved96{};
  double Money = 0;  // second currency
  double Gold = 0;   // gold coins
  double Score = 0;
  std::array<Byte, 2> Reserved122{};
  Cardinal ColorBarTick = 0;  // local tick of the own last colour bar
  Byte LocalFlag = 0;

  static TRoomUserInfo Read(std::span<const Byte> b);
  // Reads over every field of r.
  static void ReadInto(std::span<const Byte> b, TRoomUserInfo& r);
  void Write(std::span<Byte> b) const;
  std::array<Byte, Size> Bytes() const {
    std::array<Byte, Size> a{};
    Write(a);
    return a;
  }
};

// Tests on a record rather than an id.
bool RecIsMng(const TRoomUserInfo& Rec);
// MngType when the room role is a manager role (4-6, 8-13, 16-20), else 0.
Byte RecMngType(const TRoomUserInfo& Rec);

class TUserMng {
 public:
  static constexpr Word kDefaultHeaderIndex = 1001;
  static constexpr std::size_t kListColors = 200;

  // Groups and gifts give the titles and colour-bar intervals.
  TUserMng(const TUserGroupMng& Groups, const TGiftInfoMng& Gifts);
  ~TUserMng();
  TUserMng(const TUserMng&) = delete;
  TUserMng& operator=(const TUserMng&) = delete;

  // ---- Changes.
  void Add(const TRoomUserInfo& Rec);
  // Adds a record given as its 129 wire bytes.
  void AddBytes(std::span<const Byte, TRoomUserInfo::Size> Rec);
  void Del(Cardinal UserID);
  // Leaves only the pseudo-user 0 ("大家").
  void Clear();
  // Copies the base and state parts over a known user's record.
  void SetUserInfo(const TRoomUserInfo& Rec);
  // Copies the 76-byte state part over a known user's; a temporary manager
  // gets room role 3.
  void SetUserState(Cardinal UserID, std::span<const Byte, TRoomUserInfo::StateSize> State);
  void SetBoxCount(Cardinal UserID, Integer Value);
  void SetColorBarID(Cardinal UserID, Integer Value);
  void SetCarID(Cardinal UserID, Byte Value);
  void SetSealID(Cardinal UserID, Word Value);
  void SetUserMoney(Cardinal UserID, double Value);
  void SetUserGold(Cardinal UserID, double Value);
  void SetUserScore(Cardinal UserID, double Value);
  // Stamps the logged-in user's (SetColorBarTimeOf: OwnUserID's) colour-bar
  // tick with the current tick count.
  void SetColorBarTime();
  void SetColorBarTimeOf(Cardinal OwnUserID);

  // ---- Queries.
  Integer Count() const;
  // The ids of every user in the list (the pseudo-user 0 too), in no set order.
  std::vector<Cardinal> UserIDs() const;
  bool GetUser(Cardinal UserID, TRoomUserInfo& Rec) const;
  bool FindUser(Cardinal UserID, TRoomUserInfo& Rec) const { return GetUser(UserID, Rec); }
  bool HasUser(Cardinal UserID) const;
  UnicodeString GetNickName(Cardinal UserID) const;
  Word GetHeaderIndex(Cardinal UserID) const;
  Integer GetBoxCount(Cardinal UserID) const;
  double GetUserMoney(Cardinal UserID) const;
  double GetUserGold(Cardinal UserID) const;
  double GetUserScore(Cardinal UserID) const;
  Byte GetVipType(Cardinal UserID) const;
  Byte GetRoomRole(Cardinal UserID) const;
  bool IsUserType2(Cardinal UserID) const;
  bool IsMember(Cardinal UserID) const;
  bool IsMng(Cardinal UserID) const;
  bool IsFixedMng(Cardinal UserID) const;
  bool CanGetPay(Cardinal UserID) const { return IsFixedMng(UserID); }
  bool IsSuperMng(Cardinal UserID) const;
  bool CanChat(Cardinal UserID) const;
  Byte GetRefuseMic(Cardinal UserID) const;
  Byte IsMystery(Cardinal UserID) const;
  Byte GetShowType(Cardinal UserID) const;
  Byte GetTitleType(Cardinal UserID) const;
  UnicodeString GetTitleName(Cardinal UserID) const;
  UnicodeString GetFullTitle(Cardinal UserID) const;
  // "#rrggbbFF" from the configured list colours (GetUserColorFrom: the
  // given ones; index = group id, red in the low byte). A group outside the
  // table, and an unknown user, count as black.
  UnicodeString GetUserColor(Cardinal UserID) const;
  UnicodeString GetUserColorFrom(Cardinal UserID, std::span<const std::int32_t> ListColors) const;
  // Milliseconds the user must still wait before the next colour bar; 0 or
  // less means ready; 240,000 for an unknown user.
  Int64 GetColorBarWait(Cardinal UserID) const;

 private:
  // Pointer to the stored 129 bytes of a user, null when absent. Valid
  // until the next change.
  Byte* Stored(Cardinal UserID) const;
  template <class F>
  void Patch(Cardinal UserID, F&& Change);

  const TUserGroupMng& FGroups;
  const TGiftInfoMng& FGifts;
  TIntf<Iv4MemHash> FHash;
};
