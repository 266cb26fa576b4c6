/*
 * Keeps the user list as packed byte records in a hash keyed by user ID, and converts between
 * those bytes and TRoomUserInfo. Setters find a record through Stored and change it in place
 * through Patch; small getters read one field through Field, while GetUser decodes the whole
 * record. The byte offsets are literals repeated in ReadInto, Write, the setters and the getters,
 * so a layout change has to reach all of them. Titles, colours and the colour bar wait are worked
 * out on each call from these bytes and the group, gift and configuration tables.
 */
#include "uUserMng.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "clock.h"
#include "text.h"
#include "uCommon.h"
#include "uDataMng.h"

using namespace dbconfig;

// The class library's memory hash.
extern "C" void __Get_MemHash_Class(Iv4MemHash** out);

namespace {

// Spelled as UTF-8 bytes because nicknames are stored in UTF-8 and decoded only in GetNickName.
const char kEveryone[] = "\xE5\xA4\xA7\xE5\xAE\xB6";  // 大家

}  // namespace

TRoomUserInfo TRoomUserInfo::Read(std::span<const Byte> b) {
  TRoomUserInfo r;
  ReadInto(b, r);
  return r;
}

// The length check comes first, so a short buffer throws before r is touched; bytes beyond Size
// are ignored. Fields are packed without padding: the name at 4 takes a length byte plus 30
// characters, which puts the next field at 4 + 31 = 35.
void TRoomUserInfo::ReadInto(std::span<const Byte> b, TRoomUserInfo& r) {
  if (b.size() < Size) throw std::out_of_range("user record too short");
  b = b.first(Size);
  r.UserID = GetU32(b, 0);
  r.NickName.Read(b, 4);
  r.HeaderIndex = GetU16(b, 35);
  r.UserType = b[37];
  r.VipType = b[38];
  std::copy_n(b.begin() + 39, 4, r.IconGroups.begin());
  r.MngIconIndex = b[43];
  r.Grade = GetI32(b, 44);
  r.MicState = b[48];
  r.MngType = b[49];
  r.RoomRole = b[50];
  std::copy_n(b.begin() + 51, 3, r.TitleSlots.begin());
  r.TitleType = b[54];
  r.GiftStarID = b[55];
  r.SealID = GetU16(b, 56);
  r.CarID = b[58];
  r.CarDate = GetF64(b, 59);
  r.CarDays = GetI32(b, 67);
  r.VipDate = GetF64(b, 71);
  r.VipDays = GetI32(b, 79);
  r.BoxCount = GetI32(b, 83);
  r.ColorBarID = GetI32(b, 87);
  r.Mystery = b[91];
  r.Muted = b[92];
  r.NoAudioRec = b[93];
  r.NoVideoRec = b[94];
  r.RefuseMic = b[95];
  // Reserved bytes are not interpreted but carried along, so that a record read and written again
  // keeps them.
  std::copy_n(b.begin() + 96, 2, r.Reserved96.begin());
  r.Money = GetF64(b, 98);
  r.Gold = GetF64(b, 106);
  r.Score = GetF64(b, 114);
  std::copy_n(b.begin() + 122, 2, r.Reserved122.begin());
  r.ColorBarTick = GetU32(b, 124);
  r.LocalFlag = b[128];
}

// Mirror of ReadInto: each field must go to the offset it is read from there. Anything in b past
// Size stays as it was.
void TRoomUserInfo::Write(std::span<Byte> b) const {
  if (b.size() < Size) throw std::out_of_range("user record too short");
  b = b.first(Size);
  PutU32(b, 0, UserID);
  NickName.Write(b, 4);
  PutU16(b, 35, HeaderIndex);
  b[37] = UserType;
  b[38] = VipType;
  std::copy_n(IconGroups.begin(), 4, b.begin() + 39);
  b[43] = MngIconIndex;
  PutI32(b, 44, Grade);
  b[48] = MicState;
  b[49] = MngType;
  b[50] = RoomRole;
  std::copy_n(TitleSlots.begin(), 3, b.begin() + 51);
  b[54] = TitleType;
  b[55] = GiftStarID;
  PutU16(b, 56, SealID);
  b[58] = CarID;
  PutF64(b, 59, CarDate);
  PutI32(b, 67, CarDays);
  PutF64(b, 71, VipDate);
  PutI32(b, 79, VipDays);
  PutI32(b, 83, BoxCount);
  PutI32(b, 87, ColorBarID);
  b[91] = Mystery;
  b[92] = Muted;
  b[93] = NoAudioRec;
  b[94] = NoVideoRec;
  b[95] = RefuseMic;
  std::copy_n(Reserved96.begin(), 2, b.begin() + 96);
  PutF64(b, 98, Money);
  PutF64(b, 106, Gold);
  PutF64(b, 114, Score);
  std::copy_n(Reserved122.begin(), 2, b.begin() + 122);
  PutU32(b, 124, ColorBarTick);
  b[128] = LocalFlag;
}

bool RecIsMng(const TRoomUserInfo& Rec) { return Rec.MngType != 0; }

// The manager type counts only together with a role in 4-6, 8-13 or 16-20. With type 1 and role 3,
// as SetUserState leaves a temporary manager, this gives 0 although RecIsMng is true.
Byte RecMngType(const TRoomUserInfo& Rec) {
  const Byte r = Rec.RoomRole;
  const bool mngRole = (r >= 4 && r <= 6) || (r >= 8 && r <= 13) || (r >= 16 && r <= 20);
  return mngRole ? Rec.MngType : 0;
}

// ---------------------------------------------------------------------------

TUserMng::TUserMng(const TUserGroupMng& Groups, const TGiftInfoMng& Gifts)
    : FGroups(Groups), FGifts(Gifts) {
  __Get_MemHash_Class(FHash.put());
  // The other methods use FHash without a check, so construction must fail when there is none.
  if (!FHash) throw std::runtime_error("user list: no memory hash");
  // The list lives on the GUI thread alone: its copies come from the heap's
  // per-thread cache rather than through the library manager's lock.
  FHash->SetUseMemMng(false);
}

TUserMng::~TUserMng() = default;

// Points into the hash's own bytes, or is null for an unknown user. Use it at once and do not keep
// it: Del and Clear drop the entry behind it.
Byte* TUserMng::Stored(Cardinal UserID) const {
  void* p = nullptr;
  if (!FHash->GetValue(UserID, p)) return nullptr;
  return static_cast<Byte*>(p);
}

// An unknown ID is silently ignored, so the setters built on this never create a user.
template <class F>
void TUserMng::Patch(Cardinal UserID, F&& Change) {
  Byte* p = Stored(UserID);
  if (!p) return;
  Change(std::span<Byte>(p, TRoomUserInfo::Size));
}

void TUserMng::Add(const TRoomUserInfo& Rec) {
  const auto bytes = Rec.Bytes();
  FHash->Add(Rec.UserID, bytes.data(), static_cast<Integer>(bytes.size()));
}

// The key is taken from the record's first four bytes, and the fixed span extent makes a length
// check needless.
void TUserMng::AddBytes(std::span<const Byte, TRoomUserInfo::Size> Rec) {
  FHash->Add(GetU32(Rec, 0), Rec.data(), static_cast<Integer>(Rec.size()));
}

void TUserMng::Del(Cardinal UserID) { FHash->Remove(UserID); }

// The list is never left bare: the "everyone" entry goes back in and shows up in Count and UserIDs
// like a user.
void TUserMng::Clear() {
  FHash->Clear();
  TRoomUserInfo everyone;
  everyone.NickName.Set(kEveryone);
  Add(everyone);
}

// Overwrites only the leading SharedSize bytes; the rest of the stored record keeps its values.
// The ID among them equals the key used for the lookup, so key and record stay in step.
void TUserMng::SetUserInfo(const TRoomUserInfo& Rec) {
  const auto bytes = Rec.Bytes();
  Patch(Rec.UserID, [&](std::span<Byte> s) { std::memcpy(s.data(), bytes.data(), TRoomUserInfo::SharedSize); });
}

void TUserMng::SetUserState(Cardinal UserID, std::span<const Byte, TRoomUserInfo::StateSize> State) {
  Patch(UserID, [&](std::span<Byte> s) {
    std::memcpy(s.data() + TRoomUserInfo::StateOffset, State.data(), State.size());
    // Has to follow the copy, so that it judges the manager type the new state leaves behind: type
    // 1 with role 5 ends up as role 3.
    if (s[49] == 1) s[50] = 3;  // a temporary manager shows as role 3
  });
}

void TUserMng::SetBoxCount(Cardinal UserID, Integer Value) {
  Patch(UserID, [&](std::span<Byte> s) { PutI32(s, 83, Value); });
}
void TUserMng::SetColorBarID(Cardinal UserID, Integer Value) {
  Patch(UserID, [&](std::span<Byte> s) { PutI32(s, 87, Value); });
}
void TUserMng::SetCarID(Cardinal UserID, Byte Value) {
  Patch(UserID, [&](std::span<Byte> s) { s[58] = Value; });
}
void TUserMng::SetSealID(Cardinal UserID, Word Value) {
  Patch(UserID, [&](std::span<Byte> s) { PutU16(s, 56, Value); });
}
void TUserMng::SetUserMoney(Cardinal UserID, double Value) {
  Patch(UserID, [&](std::span<Byte> s) { PutF64(s, 98, Value); });
}
void TUserMng::SetUserGold(Cardinal UserID, double Value) {
  Patch(UserID, [&](std::span<Byte> s) { PutF64(s, 106, Value); });
}
void TUserMng::SetUserScore(Cardinal UserID, double Value) {
  Patch(UserID, [&](std::span<Byte> s) { PutF64(s, 114, Value); });
}
void TUserMng::SetColorBarTimeOf(Cardinal OwnUserID) {
  const Cardinal now = plat::GetTickCount();
  Patch(OwnUserID, [&](std::span<Byte> s) { PutU32(s, 124, now); });
}

Integer TUserMng::Count() const { return FHash->GetCount(); }

std::vector<Cardinal> TUserMng::UserIDs() const {
  std::vector<Cardinal> ids;
  _pKeyA items = nullptr;
  const Integer n = FHash->GetKeyA(items);
  if (items) {
    // A negative count would turn into a huge size here, hence the clamp; the loop then adds
    // nothing.
    ids.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (Integer i = 0; i < n; ++i) ids.push_back(items[i].key);
    // The key array comes from the hash and must be handed back to it, after the IDs are copied
    // out.
    FHash->FreeKeyA(items);
  }
  return ids;
}

// Rec is left untouched when the user is unknown.
bool TUserMng::GetUser(Cardinal UserID, TRoomUserInfo& Rec) const {
  const Byte* p = Stored(UserID);
  if (!p) return false;
  TRoomUserInfo::ReadInto(std::span<const Byte>(p, TRoomUserInfo::Size), Rec);
  return true;
}

bool TUserMng::HasUser(Cardinal UserID) const { return FHash->HasKey(UserID); }

namespace {
// One field of a stored record, or the default when the user is absent.
template <class T, class F>
T Field(const Byte* p, T Default, F&& Get) {
  // Get runs only on a present record, so the getters' lambdas need no null check.
  return p ? Get(std::span<const Byte>(p, TRoomUserInfo::Size)) : Default;
}
}  // namespace

UnicodeString TUserMng::GetNickName(Cardinal UserID) const {
  const Byte* p = Stored(UserID);
  if (!p) return {};
  TShortStr<30> name;
  name.Read(std::span<const Byte>(p, TRoomUserInfo::Size), 4);
  return plat::FromUtf8(name.view());
}

Word TUserMng::GetHeaderIndex(Cardinal UserID) const {
  return Field<Word>(Stored(UserID), kDefaultHeaderIndex, [](auto s) { return GetU16(s, 35); });
}
Integer TUserMng::GetBoxCount(Cardinal UserID) const {
  return Field<Integer>(Stored(UserID), 0, [](auto s) { return GetI32(s, 83); });
}
double TUserMng::GetUserMoney(Cardinal UserID) const {
  return Field<double>(Stored(UserID), 0, [](auto s) { return GetF64(s, 98); });
}
double TUserMng::GetUserGold(Cardinal UserID) const {
  return Field<double>(Stored(UserID), 0, [](auto s) { return GetF64(s, 106); });
}
double TUserMng::GetUserScore(Cardinal UserID) const {
  return Field<double>(Stored(UserID), 0, [](auto s) { return GetF64(s, 114); });
}
Byte TUserMng::GetVipType(Cardinal UserID) const {
  return Field<Byte>(Stored(UserID), 0, [](auto s) { return s[38]; });
}
Byte TUserMng::GetRoomRole(Cardinal UserID) const {
  return Field<Byte>(Stored(UserID), 0, [](auto s) { return s[50]; });
}
bool TUserMng::IsUserType2(Cardinal UserID) const {
  return Field<bool>(Stored(UserID), false, [](auto s) { return s[37] == 2; });
}
bool TUserMng::IsMember(Cardinal UserID) const {
  return Field<bool>(Stored(UserID), false, [](auto s) { return s[37] > 1; });
}
bool TUserMng::IsMng(Cardinal UserID) const {
  return Field<bool>(Stored(UserID), false, [](auto s) { return s[49] != 0; });
}
bool TUserMng::IsFixedMng(Cardinal UserID) const {
  return Field<bool>(Stored(UserID), false, [](auto s) { return s[49] == 2; });
}
// Narrower than the roles RecMngType accepts: role 16 passes there but not here.
bool TUserMng::IsSuperMng(Cardinal UserID) const {
  return Field<bool>(Stored(UserID), false, [](auto s) { return s[50] >= 17 && s[50] <= 20; });
}
// Only the value 1 mutes; an unknown user counts as unable to chat.
bool TUserMng::CanChat(Cardinal UserID) const {
  return Field<bool>(Stored(UserID), false, [](auto s) { return s[92] != 1; });
}
Byte TUserMng::GetRefuseMic(Cardinal UserID) const {
  return Field<Byte>(Stored(UserID), 0, [](auto s) { return s[95]; });
}
Byte TUserMng::IsMystery(Cardinal UserID) const {
  return Field<Byte>(Stored(UserID), 0, [](auto s) { return s[91]; });
}

namespace {
// A VIP type from 60 up outranks the user type: with user type 2, VIP 60 gives 60 but VIP 59 gives
// 2.
Byte ShowTypeOf(std::span<const Byte> s) { return s[38] >= 60 ? s[38] : s[37]; }
// The first match wins: explicit title, role above 4, VIP type above 50, then user type. With no
// title, role 4, VIP 55 and user type 2 the result is 55; role 5 would give 5. The VIP limit is
// lower than in ShowTypeOf, which returns 2 for that same user.
Byte TitleTypeOf(std::span<const Byte> s) {
  if (s[54] != 0) return s[54];
  if (s[50] > 4) return s[50];
  if (s[38] > 50) return s[38];
  return s[37];
}
}  // namespace

Byte TUserMng::GetShowType(Cardinal UserID) const {
  return Field<Byte>(Stored(UserID), 0, ShowTypeOf);
}

Byte TUserMng::GetTitleType(Cardinal UserID) const {
  return Field<Byte>(Stored(UserID), 0, TitleTypeOf);
}

UnicodeString TUserMng::GetTitleName(Cardinal UserID) const {
  const Byte* p = Stored(UserID);
  if (!p) return {};
  const std::span<const Byte> s(p, TRoomUserInfo::Size);
  const Byte title = TitleTypeOf(s);
  // Title 24 is named after a gift, whose ID is in byte 55, and not after a group.
  if (title == 24) return FGifts.GetGiftName(s[55]) + u"之星";
  return FGroups.GetGroupName(title);
}

// Joins the parts with hyphens: user type name (VIP name when the type is 0 or 1), role name from
// role 3 up, then the titles. Each slot is tested only for its own codes, in the order 1, 0, 2,
// and a title type of 0 hides all three.
UnicodeString TUserMng::GetFullTitle(Cardinal UserID) const {
  TRoomUserInfo r;
  if (!GetUser(UserID, r)) return {};
  UnicodeString type = FGroups.GetGroupName(r.VipType);
  if (r.UserType > 1) type = FGroups.GetGroupName(r.UserType);
  const UnicodeString role = r.RoomRole >= 3 ? FGroups.GetGroupName(r.RoomRole) : UnicodeString();
  UnicodeString result = type;
  if (!role.empty()) result += u"-" + role;
  if (r.TitleType != 0) {
    if (r.TitleSlots[1] == 21 || r.TitleSlots[1] == 22) result += u"-" + FGroups.GetGroupName(r.TitleSlots[1]);
    if (r.TitleSlots[0] == 23) result += u"-" + FGroups.GetGroupName(23);
    if (r.TitleSlots[2] == 24) result += u"-" + FGifts.GetGiftName(r.GiftStarID) + u"之星";
  }
  return result;
}

UnicodeString TUserMng::GetUserColorFrom(Cardinal UserID, std::span<const std::int32_t> ListColors) const {
  const Byte* p = Stored(UserID);
  std::uint32_t color = 0;  // black for unknown users and groups
  if (p) {
    const std::span<const Byte> s(p, TRoomUserInfo::Size);
    // User types 0 and 1 are coloured by VIP type: type 1 with VIP 55 uses entry 55, type 2 with
    // VIP 55 uses entry 2. An index outside the list stays black.
    const std::size_t index = s[37] > 1 ? ShowTypeOf(s) : s[38];
    if (index < ListColors.size() && index < kListColors) color = static_cast<std::uint32_t>(ListColors[index]);
  }
  char buf[16];
  // Red is the lowest byte of the colour value, so 0xFF8040 becomes #4080ffFF; the last pair is a
  // fixed opaque alpha.
  std::snprintf(buf, sizeof buf, "#%02x%02x%02xFF", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  return plat::FromUtf8(buf);
}

// Milliseconds left until the interval is over, negative once it has passed: 10000 with 12000
// elapsed gives -2000. An unknown user gets the full default wait.
Int64 TUserMng::GetColorBarWait(Cardinal UserID) const {
  TRoomUserInfo r;
  if (!GetUser(UserID, r)) return TUserGroupMng::kDefaultColorBarMs;
  // Elapsed time as an unsigned 32-bit difference survives the tick wrap.
  const Cardinal elapsed = plat::GetTickCount() - r.ColorBarTick;
  return FGroups.GetColorBarInterval(r.UserType, r.RoomRole) - static_cast<Int64>(elapsed);
}

void TUserMng::SetColorBarTime() {
  if (Common) SetColorBarTimeOf(Common->UserID);
}

UnicodeString TUserMng::GetUserColor(Cardinal UserID) const {
  // Without a configuration the empty list makes every user black, #000000FF.
  if (!Common || !Common->ConfigMng) return GetUserColorFrom(UserID, {});
  return GetUserColorFrom(UserID, Common->ConfigMng->UserListColor);
}
