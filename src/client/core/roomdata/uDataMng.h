// The managers of the room configuration image's tables. Each keeps a copy
// of one table (count and slots), refreshed on every room entry, and answers
// the lookups of the windows and message templates.
//
// Lookups by id scan every slot, whatever the count, and take the first
// record whose id matches. Until the first copy every lookup fails.
#pragma once

#include <span>
#include <vector>

#include "types.h"
#include "uDbConfig.h"

class TUserMng;

// Holds the records of one table: the count the image gives and the slots.
template <class Rec>
class TDbTable {
 public:
  // The count as the image gives it (may exceed the slots).
  Cardinal Count() const { return FCount; }
  bool Loaded() const { return FLoaded; }
  std::span<const Rec> Slots() const { return FSlots; }

  // Copies count and slots from a table's bytes (count first). Bytes
  // missing at the end leave zero slots.
  void Load(std::span<const Byte> Table, std::size_t SlotCount);

  template <class Pred>
  const Rec* FindFirst(Pred P) const {
    for (const Rec& r : FSlots)
      if (P(r)) return &r;
    return nullptr;
  }

 private:
  Cardinal FCount = 0;
  bool FLoaded = false;
  std::vector<Rec> FSlots;
};

class TGiftInfoMng {
 public:
  // Copies the gift table out of the image (LoadFromCommon: the session's).
  void LoadFromImage(const dbconfig::Image& Image);
  void LoadFromCommon();
  bool GetGift(Cardinal Id, TGiftInfo& Rec) const;
  UnicodeString GetGiftName(Cardinal Id) const;
  UnicodeString GetGiftUnit(Cardinal Id) const;
  Byte GetMoneyType(Cardinal Id) const;
  bool IsEffectGift(Cardinal Id) const;
  const TDbTable<TGiftInfo>& Table() const { return FTable; }

 private:
  const TGiftInfo* Find(Cardinal Id) const;
  TDbTable<TGiftInfo> FTable;
};

class TSealInfoMng {
 public:
  void LoadFromImage(const dbconfig::Image& Image);
  void LoadFromCommon();
  bool GetSeal(Cardinal Id, TSealInfo& Rec) const;
  const TDbTable<TSealInfo>& Table() const { return FTable; }

 private:
  TDbTable<TSealInfo> FTable;
};

class TUserGroupMng {
 public:
  static constexpr Byte kUnknownSortIndex = 99;
  static constexpr Cardinal kDefaultColorBarMs = 240000;

  void LoadFromImage(const dbconfig::Image& Image);
  void LoadFromCommon();
  bool GetGroup(Cardinal Id, TUserGroupInfo& Rec) const;
  UnicodeString GetGroupName(Cardinal Id) const;
  UnicodeString GetTitleName(Cardinal Id) const { return GetGroupName(Id); }
  Byte GetShowEnterMsg(Cardinal Id) const;
  Byte GetSortIndex(Cardinal Id) const;
  // Smallest sort index of the four groups; 99 when any is unknown.
  Byte GetMinSortIndex(Cardinal A, Cardinal B, Cardinal C, Cardinal D) const;
  // Shorter of the two groups' colour-bar intervals in ms; 240,000 when
  // either group is unknown.
  Int64 GetColorBarInterval(Cardinal A, Cardinal B) const;
  const TDbTable<TUserGroupInfo>& Table() const { return FTable; }

 private:
  const TUserGroupInfo* Find(Cardinal Id) const;
  TDbTable<TUserGroupInfo> FTable;
};

class TCarMng {
 public:
  void LoadFromImage(const dbconfig::Image& Image);
  void LoadFromCommon();
  bool GetCar(Cardinal Id, TCarInfo& Rec) const;
  UnicodeString GetCarName(Cardinal Id) const;
  double GetCarPrice(Cardinal Id) const;
  const TDbTable<TCarInfo>& Table() const { return FTable; }

 private:
  const TCarInfo* Find(Cardinal Id) const;
  TDbTable<TCarInfo> FTable;
};

class TVipMng {
 public:
  void LoadFromImage(const dbconfig::Image& Image);
  void LoadFromCommon();
  bool GetVip(Cardinal Id, TVipInfo& Rec) const;
  UnicodeString GetVipName(Cardinal Id) const;
  double GetVipPrice(Cardinal Id) const;
  const TDbTable<TVipInfo>& Table() const { return FTable; }

 private:
  const TVipInfo* Find(Cardinal Id) const;
  TDbTable<TVipInfo> FTable;
};

// Keeps the settings count and the first 100 settings; numeric settings are
// read through the session object.
class TConfigMng {
 public:
  void LoadFromImage(const dbconfig::Image& Image);
  void LoadFromCommon();
  const TDbTable<TConfigItem>& Table() const { return FTable; }

 private:
  TDbTable<TConfigItem> FTable;
};

// Which room commands each group may run.
class TRoomCmdMng {
 public:
  explicit TRoomCmdMng(const TUserMng& Users) : FUsers(Users) {}

  // Src: the table's bytes (the image at its room-rights offset).
  void LoadFromBuf(std::span<const Byte> Src);
  void LoadFromImage(const dbconfig::Image& Image);

  // The first of the first count rows with this group and command decides:
  // allowed, or AForce. No such row: false, also with AForce.
  bool CheckRight(Cardinal Group, Cardinal Cmd, bool AForce) const;
  bool CheckRight3(Cardinal G1, Cardinal G2, bool AForce, Cardinal Cmd, Cardinal G3) const;
  // May the logged-in user (CanDoAs: the user OwnUserID) run room command
  // Cmd.
  bool CanDo(Cardinal Cmd) const;
  bool CanDoAs(Cardinal OwnUserID, Cardinal Cmd) const;
  // Any of the user's four groups passes.
  bool UserCanDo(Cardinal UserID, Cardinal Cmd) const;
  const TDbTable<TRoomCmdRight>& Table() const { return FTable; }

 private:
  const TUserMng& FUsers;
  TDbTable<TRoomCmdRight> FTable;
};

// Which manager commands a group may run on which target group.
class TMngCmdMng {
 public:
  explicit TMngCmdMng(const TUserMng& Users) : FUsers(Users) {}

  void LoadFromBuf(std::span<const Byte> Src);
  void LoadFromImage(const dbconfig::Image& Image);

  bool CheckRight(Cardinal ActorGroup, Cardinal TargetGroup, bool AForce, Cardinal Cmd) const;
  bool UserCanDo(Cardinal ActorID, Cardinal TargetID, Cardinal Cmd) const;
  // May the logged-in user run manager command Cmd on TargetID.
  bool CanDo(Cardinal TargetID, Cardinal Cmd) const;
  const TDbTable<TMngCmdRight>& Table() const { return FTable; }

 private:
  const TUserMng& FUsers;
  TDbTable<TMngCmdRight> FTable;
};
