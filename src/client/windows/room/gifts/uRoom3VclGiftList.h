// The gift bar of the room: a grid of up to 100 gift cells in six group
// tabs, the receiver box (C_dUser), the count box with its presets (C_Num)
// and its lock, batch giving, and the two page tabs (gifts, applications).
// A click on a cell runs the giving checks in a fixed order and sends the
// gift through the room client; each refusal is one hint line in the
// private view (or the "give_no_user" template, or a message box for a bad
// cheque amount) and nothing is sent.
//
// Made with the room window, which owns it and hands it the room packets;
// its skin objects live as long as the window's skin binder. The cells are
// built once; InitGifts labels them for each room. GUI thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "types.h"
#include "uRoomPart.h"

class TvgObject;
class TvgVisualObject;
class TvgImage4;
class TvgText;
class TRoom3NetMng;
class TfrmBatchGiveForm;
class TfrmGiftHintForm;
struct TGiftInfo;

namespace plat {
class NativeComboBox;
}

class TRoom3VclGiftList : public TRoomSkinPart {
 public:
  static constexpr int kCellCount = 100;
  static constexpr int kColumns = 3;
  static constexpr int kGroupCount = 6;
  static constexpr int kPresetCount = 30;
  // Cell i shows the picture of gift i + 1: "Pic\<101 + i>.png".
  static constexpr int kPictureBase = 101;
  // A name longer than this is cut for its cell.
  static constexpr std::size_t kCellNameChars = 4;
  static constexpr Integer kMaxCount = 999999;
  // The room right to give gifts.
  static constexpr Cardinal kRightGive = 6;
  // Below this in both currencies nothing can be given.
  static constexpr double kMinBalance = 50;
  // The dice need more than this; each throw stakes kDiceStake.
  static constexpr double kDiceBalance = 1000;
  static constexpr Cardinal kDiceStake = 10;
  // Gift group of the noble gifts.
  static constexpr Byte kNobleGroup = 5;
  // A cheque's typed amount counts in units of this.
  static constexpr Int64 kChequeUnit = 10000;
  // Hint placement beside the pointer.
  static constexpr int kHintDx = 30;
  static constexpr int kHintDy = 20;

  // The kinds of gifts (TGiftInfo.GiftKind) that are given differently.
  enum : Byte { kKindWish = 2, kKindFirework1 = 3, kKindFirework2 = 4, kKindCheque = 6, kKindFind = 8 };

  TRoom3VclGiftList(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  ~TRoom3VclGiftList() override;

  // The room window's calls.
  void ClearTargets();
  void InitGifts();
  void SelectTarget(Cardinal UserID);
  // A user leaving (31014, exactly 16 bytes) leaves the receiver box.
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);

  // Lays out the cells of one group in rows of three (table order).
  void ShowGroup(int Group);
  // A click on the cell of a gift.
  void GiftClick(Integer GiftID);
  void ThrowDice();
  void ToggleLock();
  void ShowGiftTab();
  void ShowAppTab();
  // A new batch-giving window, modeless; each call makes one more.
  void OpenBatchGive();
  // The hint of a cell, beside the pointer; a cell without a gift hides it.
  void ShowHint(TvgObject* Cell);
  void HideHint();

  bool CountLocked() const { return FCountLocked; }
  // The cells (background objects), their group shown last, and the boxes.
  TvgVisualObject* Cell(int Index) const;
  int Group() const { return FGroup; }
  plat::NativeComboBox* TargetBox() const;
  plat::NativeComboBox* CountBox() const;
  // The batch windows still open.
  std::vector<TfrmBatchGiveForm*> BatchForms() const;

  // The dice's random number in [0, 1); tests put their own.
  std::function<double()> Random;

 private:
  struct TCell {
    TvgVisualObject* Bg = nullptr;
    TvgImage4* Pic = nullptr;
    TvgText* Name = nullptr;
    TvgVisualObject* Ef = nullptr;
  };

  void BuildCells();
  void BindEvents();
  TRoom3NetMng* Net() const;
  TfrmGiftHintForm* Hint() const;
  TvgVisualObject* Obj(const char* Name) const;
  // How many records of the gift table count (its count, within its slots).
  std::size_t GiftRecords() const;
  // The own user's noble rights.
  bool IsNoble(Byte Type) const;
  void NoUser();
  // The count box after a gift: the sent count when locked, else the first preset.
  void AfterSend(Integer Count);
  void ResetCount();
  // The cheque's confirm dialog; false when it did not end with a sent gift.
  void GiveCheque(Cardinal Target, Integer GiftID, Integer Count);
  void CloseBatch(TfrmBatchGiveForm* Form);

  std::array<TCell, kCellCount> FCells{};
  bool FCellsBuilt = false;
  bool FCountLocked = false;
  int FGroup = 0;
  std::vector<std::unique_ptr<TfrmBatchGiveForm>> FBatchForms;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
