// The face picker: a borderless window kept on top with four tabs of
// faces (standard 1001-1256, VIP 2001-2040, art 3001-3035, noble
// 4001-4030) in a grid of eight columns. A click on a face calls the
// handler with the face number and hides the picker.
//
// The own profile window makes one on first use, owns it, places it
// and shows it again and again (closing only hides it). The pictures are
// "Face\<n>_2.png" below the program folder. GUI thread only.
#pragma once

#include <array>
#include <memory>

#include "forms.h"
#include "types.h"
#include "uFaceSelFormSkinMng.h"

class TvgImage4;

class TfrmFaceSelForm : public plat::Form {
 public:
  static constexpr int kCellCount = 361;
  static constexpr int kColumns = 8;
  static constexpr int kGroupCount = 4;
  // Per group: its first cell, its number of cells, its first face.
  struct TGroup {
    int FirstCell;
    int Count;
    int FirstFace;
  };
  static constexpr std::array<TGroup, kGroupCount> kGroups{
      {{0, 256, 1001}, {256, 40, 2001}, {296, 35, 3001}, {331, 30, 4001}}};
  // The face number of a cell (-1 outside 0..360).
  static int FaceOfCell(int Cell);

  // Handler(Owner, Picker, FaceNumber), called before the picker hides.
  using TSelectEvent = void (*)(void* Owner, TfrmFaceSelForm* Picker, int FaceNumber);

  // FormCreate: the skin, the tabs and the 361 cells, group 0 shown.
  // Throws ESkinError when the skin cannot be used.
  explicit TfrmFaceSelForm(plat::Form* Owner);
  ~TfrmFaceSelForm() override;

  void SetOnSelect(TSelectEvent Handler, void* Owner);
  // Shows group g (0..3): its tab pressed, its cells laid out in rows of
  // eight from the container's top left, every other cell hidden.
  void ShowGroup(int Group);
  int Group() const { return FGroup; }
  // A click on a face picture: the handler gets its number; the picker hides.
  void Choose(int FaceNumber);

  TFaceSelFormSkinMng& Skin() { return *FSkin; }
  // A cell: its object, its picture and its effect.
  struct TCell {
    TvgVisualObject* Cell = nullptr;
    TvgImage4* Image = nullptr;
    TvgObject* Effect = nullptr;
  };
  const TCell& Cell(int Index) const { return FCells.at(static_cast<std::size_t>(Index)); }

 private:
  void BuildCells();

  std::unique_ptr<TFaceSelFormSkinMng> FSkin;
  std::array<TCell, kCellCount> FCells{};
  TSelectEvent FOnSelect = nullptr;
  void* FOnSelectOwner = nullptr;
  int FGroup = -1;
};
