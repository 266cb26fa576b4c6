// The seal picker: a grid of seals in six group tabs; a click stamps the
// chosen seal on TargetUserID (41031) and closes the picker. The chat bar's
// seal button and the room menus' seal items open it through the room's
// openers table and the data module's hook, which it fills while it lives.
// Closing only hides it; its cells are built once.
//
// Made by the room window on the first room entry and kept until the window
// goes. GUI thread only.
#pragma once

#include <array>
#include <memory>

#include "forms.h"
#include "types.h"
#include "uRoomPart.h"
#include "uSealFormSkinMng.h"

struct TRoomTables;
class TRoom3NetMng;
class TfrmGiftHintForm;
class TvgImage4;

class TfrmSealForm : public plat::Form, public TRoomPartLog {
 public:
  static constexpr int kCellCount = 171;
  static constexpr int kColumns = 6;
  static constexpr int kGroupCount = 6;

  // The room window's tables, client and gift hint (Owner must then be the
  // room window).
  explicit TfrmSealForm(plat::Form* Owner);
  // Throws ESkinError when the skin cannot be used.
  TfrmSealForm(plat::Form* Owner, const TRoomTables& Tables, std::function<TRoom3NetMng*()> Net,
               std::function<TfrmGiftHintForm*()> Hint);
  ~TfrmSealForm() override;

  // The user a stamp goes to.
  Cardinal TargetUserID = 0;

  // Opens the picker for a user, modeless.
  void OpenFor(Cardinal UserID);
  void ShowGroup(int Group);
  // A click on a cell: the seal of its tag on the target.
  void Stamp(Integer SealID);

  TvgVisualObject* Cell(int Index) const;
  int Group() const { return FGroup; }
  TSealFormSkinMng& Skin() { return *FSkin; }

 private:
  struct TCell {
    TvgVisualObject* Bg = nullptr;
    TvgImage4* Pic = nullptr;
    TvgObject* Glow = nullptr;
  };
  void Init();
  void BuildCells();
  void ShowHint(TvgObject* Cell);
  void HideHint();

  std::unique_ptr<TSealFormSkinMng> FSkin;
  const TRoomTables* FTables = nullptr;
  std::function<TRoom3NetMng*()> FNet;
  std::function<TfrmGiftHintForm*()> FHint;
  std::array<TCell, kCellCount> FCells{};
  int FGroup = 0;
};
