// Batch giving: one gift, in one count, to every user of the room that the
// chosen filters select (everybody, singers, managers, members, and any of
// the room's user groups), sent as one 41037. The receivers are collected
// again on every change of a filter, the gift or the count; the own user,
// hidden users and the pseudo-user 0 are never among them. Sending is
// refused, with a message box, when nobody is selected, the gift is
// unknown, the count lies outside 1 to 999,999 or the list does not fit
// the request; the window then stays open.
//
// The gift bar makes a new one for each request and frees it once closed
// (OnClosed). GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "forms.h"
#include "types.h"
#include "uBatchGiveFormSkinMng.h"

struct TRoomTables;
class TRoom3NetMng;
class TSkinCombo;

class TfrmBatchGiveForm : public plat::Form {
 public:
  static constexpr int kPresetCount = 30;
  static constexpr Integer kMaxCount = 999999;
  static constexpr Byte kSingerType = 14;
  // A room role above this also selects a user through a user group.
  static constexpr Byte kGroupRoleAbove = 2;
  static constexpr int kPictureBase = 100;

  // Throws ESkinError when the skin cannot be used.
  TfrmBatchGiveForm(plat::Form* Owner, const TRoomTables& Tables, TRoom3NetMng* Net);
  ~TfrmBatchGiveForm() override;

  // After the window was closed (hidden): the owner frees it.
  std::function<void()> OnClosed;
  void Close() override;

  // Fills the gift box from the selected group.
  void FillGifts();
  // Collects the receivers, then shows the gift, price, receivers and sum.
  void Recalc();
  void CollectUsers();
  // Sends, or refuses with a box.
  void Send();
  void AllClick();

  const std::vector<Cardinal>& Receivers() const { return FUsers; }
  TBatchGiveFormSkinMng& Skin() { return *FSkin; }
  TSkinCombo& GroupBox() { return *FGroup; }
  TSkinCombo& GiftBox() { return *FGift; }
  TSkinCombo& CountBox() { return *FCount; }
  // The gift and count as the window reads them.
  Integer GiftID() const;
  Int64 Count() const;

 private:
  std::unique_ptr<TBatchGiveFormSkinMng> FSkin;
  const TRoomTables& FTables;
  TRoom3NetMng* FNet;
  TSkinCombo* FGroup = nullptr;
  TSkinCombo* FGift = nullptr;
  TSkinCombo* FCount = nullptr;
  std::vector<Cardinal> FUsers;
  bool FClosed = false;
};
