/*
 * Copies tables of the configuration image into typed slots and answers id lookups and right
 * checks from those copies. A manager's load cuts its table's bytes out with TableOf, and
 * TDbTable::Load decodes them slot by slot through ReadRec. LoadFromCommon feeds the same path
 * from the session's image. The right checks also fetch the user's groups from the user manager,
 * so a command is granted only when the rights are loaded and the user is known there.
 */
#include "uDataMng.h"

#include <algorithm>

#include "text.h"
#include "uCommon.h"
#include "uUserMng.h"

using namespace dbconfig;

namespace {

// Records with a static Read decode themselves. The three small records without one need the
// specializations below, which must stay ahead of the code that uses them.
template <class Rec>
Rec ReadRec(std::span<const Byte> b) {
  return Rec::Read(b);
}
// Indexes without a size check, which holds because Load passes exactly Rec::Size bytes.
template <>
TRoomCmdRight ReadRec<TRoomCmdRight>(std::span<const Byte> b) {
  return {b[0], b[1], b[2]};
}
// The command byte lies between the two groups, so the order here must follow the fields of
// TMngCmdRight.
template <>
TMngCmdRight ReadRec<TMngCmdRight>(std::span<const Byte> b) {
  return {b[0], b[1], b[2], b[3]};
}
template <>
TConfigItem ReadRec<TConfigItem>(std::span<const Byte> b) {
  return {GetU32(b, 0), GetF32(b, 4)};
}

// Returns a view into the image, not a copy. The layout assertions in uDbConfig.h keep each table
// inside the image, which subspan itself does not check.
std::span<const Byte> TableOf(const Image& image, const TableLayout& t) {
  return std::span<const Byte>(image).subspan(t.Offset, t.Size);
}

UnicodeString Text(std::string_view utf8) { return plat::FromUtf8(utf8); }

}  // namespace

template <class Rec>
void TDbTable<Rec>::Load(std::span<const Byte> Table, std::size_t SlotCount) {
  // The count is kept as given, even above SlotCount; Counted does the limiting for the right
  // checks.
  FCount = Table.size() >= 4 ? GetU32(Table, 0) : 0;
  // Replaces all old rows, so a shorter table leaves nothing behind from the previous load. It
  // also ends the life of pointers handed out by FindFirst.
  FSlots.assign(SlotCount, Rec{});
  for (std::size_t i = 0; i < SlotCount; ++i) {
    // Slots follow the 4-byte count: gift slot 2 starts at 4 + 2 * 69 = 142.
    const std::size_t at = 4 + i * Rec::Size;
    // The first test must come before the subtraction, which is unsigned and would wrap when at
    // lies past the end.
    if (at > Table.size() || Rec::Size > Table.size() - at) break;
    FSlots[i] = ReadRec<Rec>(Table.subspan(at, Rec::Size));
  }
  FLoaded = true;
}

// Load is defined in this source file, so each record type needs an instantiation here for other
// files to link. TSealInfo is an alias of TGiftInfo and is covered by the first line.
template class TDbTable<TGiftInfo>;
template class TDbTable<TUserGroupInfo>;
template class TDbTable<TCarInfo>;
template class TDbTable<TVipInfo>;
template class TDbTable<TRoomCmdRight>;
template class TDbTable<TMngCmdRight>;
template class TDbTable<TConfigItem>;

// ----- Gifts and seals ------------------------------------------------------

void TGiftInfoMng::LoadFromImage(const Image& Image) { FTable.Load(TableOf(Image, kGifts), kGifts.Slots); }

// The pointer goes into the slot vector and is good only until the next load. Unfilled slots have
// Id 0, so a lookup of 0 can match one of them.
const TGiftInfo* TGiftInfoMng::Find(Cardinal Id) const {
  return FTable.FindFirst([Id](const TGiftInfo& r) { return r.Id == Id; });
}

// Rec is left untouched when the id is unknown, so the caller must test the result.
bool TGiftInfoMng::GetGift(Cardinal Id, TGiftInfo& Rec) const {
  const TGiftInfo* r = Find(Id);
  if (r) Rec = *r;
  return r != nullptr;
}

UnicodeString TGiftInfoMng::GetGiftName(Cardinal Id) const {
  const TGiftInfo* r = Find(Id);
  return r ? Text(r->Name.view()) : UnicodeString();
}

UnicodeString TGiftInfoMng::GetGiftUnit(Cardinal Id) const {
  const TGiftInfo* r = Find(Id);
  return r ? Text(r->UnitName.view()) : UnicodeString();
}

// Returns 0 for an unknown gift, the same as for a record whose money type is 0.
Byte TGiftInfoMng::GetMoneyType(Cardinal Id) const {
  const TGiftInfo* r = Find(Id);
  return r ? r->MoneyType : 0;
}

bool TGiftInfoMng::IsEffectGift(Cardinal Id) const {
  const TGiftInfo* r = Find(Id);
  return r && r->EffectFlag == 1;
}

void TSealInfoMng::LoadFromImage(const Image& Image) { FTable.Load(TableOf(Image, kSeals), kSeals.Slots); }

bool TSealInfoMng::GetSeal(Cardinal Id, TSealInfo& Rec) const {
  const TSealInfo* r = FTable.FindFirst([Id](const TSealInfo& s) { return s.Id == Id; });
  if (r) Rec = *r;
  return r != nullptr;
}

// ----- User groups ------------------------------------------------------------

void TUserGroupMng::LoadFromImage(const Image& Image) {
  FTable.Load(TableOf(Image, kUserGroups), kUserGroups.Slots);
}

const TUserGroupInfo* TUserGroupMng::Find(Cardinal Id) const {
  return FTable.FindFirst([Id](const TUserGroupInfo& r) { return r.Id == Id; });
}

bool TUserGroupMng::GetGroup(Cardinal Id, TUserGroupInfo& Rec) const {
  const TUserGroupInfo* r = Find(Id);
  if (r) Rec = *r;
  return r != nullptr;
}

UnicodeString TUserGroupMng::GetGroupName(Cardinal Id) const {
  const TUserGroupInfo* r = Find(Id);
  return r ? Text(r->Name.view()) : UnicodeString();
}

Byte TUserGroupMng::GetShowEnterMsg(Cardinal Id) const {
  const TUserGroupInfo* r = Find(Id);
  return r ? r->ShowEnterMsg : 0;
}

Byte TUserGroupMng::GetSortIndex(Cardinal Id) const {
  const TUserGroupInfo* r = Find(Id);
  return r ? r->SortIndex : kUnknownSortIndex;
}

// Groups with sort indexes 5, 3, 8 and 4 give 3.
Byte TUserGroupMng::GetMinSortIndex(Cardinal A, Cardinal B, Cardinal C, Cardinal D) const {
  // 255 is the largest Byte, so the first group found can only keep or lower it.
  Byte best = 255;
  for (Cardinal id : {A, B, C, D}) {
    const TUserGroupInfo* r = Find(id);
    // One unknown group decides the result, even if an earlier one had a smaller index.
    if (!r) return kUnknownSortIndex;
    best = std::min(best, r->SortIndex);
  }
  return best;
}

Int64 TUserGroupMng::GetColorBarInterval(Cardinal A, Cardinal B) const {
  const TUserGroupInfo* a = Find(A);
  const TUserGroupInfo* b = Find(B);
  if (!a || !b) return kDefaultColorBarMs;
  // Widens before multiplying, so large second counts do not overflow 32 bits. Intervals of 60 and
  // 30 seconds give 30000.
  return static_cast<Int64>(std::min(a->ColorBarSeconds, b->ColorBarSeconds)) * 1000;
}

// ----- Cars, VIP levels, settings ---------------------------------------------

void TCarMng::LoadFromImage(const Image& Image) { FTable.Load(TableOf(Image, kCars), kCars.Slots); }

const TCarInfo* TCarMng::Find(Cardinal Id) const {
  return FTable.FindFirst([Id](const TCarInfo& r) { return r.Id == Id; });
}

bool TCarMng::GetCar(Cardinal Id, TCarInfo& Rec) const {
  const TCarInfo* r = Find(Id);
  if (r) Rec = *r;
  return r != nullptr;
}

UnicodeString TCarMng::GetCarName(Cardinal Id) const {
  const TCarInfo* r = Find(Id);
  return r ? Text(r->Name.view()) : UnicodeString();
}

double TCarMng::GetCarPrice(Cardinal Id) const {
  const TCarInfo* r = Find(Id);
  return r ? r->Price : 0;
}

void TVipMng::LoadFromImage(const Image& Image) { FTable.Load(TableOf(Image, kVips), kVips.Slots); }

const TVipInfo* TVipMng::Find(Cardinal Id) const {
  return FTable.FindFirst([Id](const TVipInfo& r) { return r.Id == Id; });
}

bool TVipMng::GetVip(Cardinal Id, TVipInfo& Rec) const {
  const TVipInfo* r = Find(Id);
  if (r) Rec = *r;
  return r != nullptr;
}

UnicodeString TVipMng::GetVipName(Cardinal Id) const {
  const TVipInfo* r = Find(Id);
  return r ? Text(r->Name.view()) : UnicodeString();
}

double TVipMng::GetVipPrice(Cardinal Id) const {
  const TVipInfo* r = Find(Id);
  return r ? r->Price : 0;
}

void TConfigMng::LoadFromImage(const Image& Image) {
  // Cuts the table to 4 + 100 * 8 = 804 bytes. The count still comes from the image and can exceed
  // the 100 slots kept.
  FTable.Load(TableOf(Image, kSettings).first(4 + kSettingsCopied * TConfigItem::Size), kSettingsCopied);
}

// ----- Rights -----------------------------------------------------------------

namespace {
// The rows the count covers, never more than the slots.
template <class Rec>
std::span<const Rec> Counted(const TDbTable<Rec>& t) {
  // Unfilled rows beyond the count are all zero and would otherwise match group 0 with command 0.
  const auto slots = t.Slots();
  return slots.first(std::min<std::size_t>(t.Count(), slots.size()));
}
}  // namespace

void TRoomCmdMng::LoadFromBuf(std::span<const Byte> Src) {
  // first() requires a length within the span, hence the minimum. A longer buffer is cut to the
  // table, a shorter one leaves zero slots.
  FTable.Load(Src.first(std::min(Src.size(), kRoomRights.Size)), kRoomRights.Slots);
}

void TRoomCmdMng::LoadFromImage(const Image& Image) { LoadFromBuf(TableOf(Image, kRoomRights)); }

bool TRoomCmdMng::CheckRight(Cardinal Group, Cardinal Cmd, bool AForce) const {
  for (const TRoomCmdRight& r : Counted(FTable)) {
    // For a row with group 10, command 5 and Allowed 0 the answer is AForce. Later rows for the
    // same pair are not reached.
    if (r.Group == Group && r.Cmd == Cmd) return r.Allowed == 1 || AForce;
  }
  return false;
}

// Cmd stands between the groups, and all four are Cardinals, so swapped arguments still compile.
bool TRoomCmdMng::CheckRight3(Cardinal G1, Cardinal G2, bool AForce, Cardinal Cmd, Cardinal G3) const {
  return CheckRight(G1, Cmd, AForce) || CheckRight(G2, Cmd, AForce) || CheckRight(G3, Cmd, AForce);
}

// An unknown user may do nothing. Any nonzero MngType sets force, which still needs a matching
// row.
bool TRoomCmdMng::CanDoAs(Cardinal OwnUserID, Cardinal Cmd) const {
  TRoomUserInfo u;
  if (!FUsers.GetUser(OwnUserID, u)) return false;
  const bool force = u.MngType != 0;
  // Above 50 the VIP type takes the place of the user type, so rights of the user type alone no
  // longer count. UserCanDo tests both.
  if (u.VipType > 50) return CheckRight3(u.VipType, u.RoomRole, force, Cmd, u.TitleType);
  return CheckRight3(u.UserType, u.RoomRole, force, Cmd, u.TitleType);
}

bool TRoomCmdMng::UserCanDo(Cardinal UserID, Cardinal Cmd) const {
  TRoomUserInfo u;
  if (!FUsers.GetUser(UserID, u)) return false;
  const bool force = u.MngType != 0;
  // The explicit Cardinals give the list a single element type.
  for (Cardinal g : {Cardinal{u.UserType}, Cardinal{u.RoomRole}, Cardinal{u.TitleType}, Cardinal{u.VipType}})
    if (CheckRight(g, Cmd, force)) return true;
  return false;
}

void TMngCmdMng::LoadFromBuf(std::span<const Byte> Src) {
  FTable.Load(Src.first(std::min(Src.size(), kMngRights.Size)), kMngRights.Slots);
}

void TMngCmdMng::LoadFromImage(const Image& Image) { LoadFromBuf(TableOf(Image, kMngRights)); }

// Works like the room check but matches the target group too. Cmd comes last here, unlike its
// place in the record.
bool TMngCmdMng::CheckRight(Cardinal ActorGroup, Cardinal TargetGroup, bool AForce, Cardinal Cmd) const {
  for (const TMngCmdRight& r : Counted(FTable)) {
    if (r.ActorGroup == ActorGroup && r.TargetGroup == TargetGroup && r.Cmd == Cmd) return r.Allowed == 1 || AForce;
  }
  return false;
}

bool TMngCmdMng::UserCanDo(Cardinal ActorID, Cardinal TargetID, Cardinal Cmd) const {
  // Id 0 is refused before the user list is asked.
  if (TargetID == 0) return false;
  TRoomUserInfo actor, target;
  if (!FUsers.GetUser(ActorID, actor) || !FUsers.GetUser(TargetID, target)) return false;
  const bool force = actor.MngType != 0;
  const Cardinal actorGroups[4] = {actor.UserType, actor.RoomRole, actor.TitleType, actor.VipType};
  // One of the actor's four groups with the right against this target group is enough.
  auto passes = [&](Cardinal targetGroup) {
    for (Cardinal g : actorGroups)
      if (CheckRight(g, targetGroup, force, Cmd)) return true;
    return false;
  };
  // The target's user type must pass first; a refusal here is final.
  bool result = passes(target.UserType);
  if (!result) return false;
  // A role of 0 is not tested; any other role must pass as well.
  if (target.RoomRole != 0) {
    result = passes(target.RoomRole);
    if (!result) return false;
  }
  if (target.TitleType != 0) result = passes(target.TitleType);
  if (target.VipType > 50) result = passes(target.VipType);
  return result;
}

// ----- The session's image and user --------------------------------------------

namespace {
// The logged-in user's id; 0 without a session.
Cardinal OwnUserID() { return Common ? Common->UserID : 0; }
}  // namespace

// Without a session the table keeps what it had, here and in the loaders below.
void TGiftInfoMng::LoadFromCommon() {
  if (Common) LoadFromImage(Common->DbConfig);
}
void TSealInfoMng::LoadFromCommon() {
  if (Common) LoadFromImage(Common->DbConfig);
}
void TUserGroupMng::LoadFromCommon() {
  if (Common) LoadFromImage(Common->DbConfig);
}
void TCarMng::LoadFromCommon() {
  if (Common) LoadFromImage(Common->DbConfig);
}
void TVipMng::LoadFromCommon() {
  if (Common) LoadFromImage(Common->DbConfig);
}
void TConfigMng::LoadFromCommon() {
  if (Common) LoadFromImage(Common->DbConfig);
}
// Without a session the id is 0, so the answer depends on whether the user list knows user 0.
bool TRoomCmdMng::CanDo(Cardinal Cmd) const { return CanDoAs(OwnUserID(), Cmd); }
bool TMngCmdMng::CanDo(Cardinal TargetID, Cardinal Cmd) const { return UserCanDo(OwnUserID(), TargetID, Cmd); }
