// The emoticon picker of the game window: a borderless white popup with a
// grid of 15 x 6 cells of 30 pixels per page, the pages side by side in one
// bitmap, a page label and two page buttons. Moving over a cell frames it
// and shows a larger preview beside the grid; a click hands the emoticon's
// number and file to OnSelectEmotion and closes the picker. The picker also
// closes when it loses activation.
//
// The pictures are read once (MakeList): the first frame of each GIF,
// smooth-scaled to 20 x 20. Ownership: the game window owns the picker; the
// picker owns its controls, pictures and timer. GUI thread only.
#pragma once

#include <functional>
#include <memory>

#include "bitmap32.h"
#include "forms.h"
#include "stdctls.h"
#include "types.h"
#include "uQuillet_Intf.h"

class TEmotionForm : public plat::Form {
 public:
  static constexpr int kClientWidth = 460;
  static constexpr int kClientHeight = 226;
  static constexpr int FGridSize = 30;
  static constexpr int FRowCount = 6;
  static constexpr int FColCount = 15;
  static constexpr int kPerPage = FRowCount * FColCount;
  // The drawn size of an emoticon inside its cell.
  static constexpr int kIconSize = 20;
  // Emoticon files are small; a larger file is taken as missing.
  static constexpr std::uintmax_t kMaxGifFileBytes = 4u << 20;
  static constexpr std::uint32_t kGridColor = 0xFFD2D2D2u;   // RGB 210, 210, 210
  static constexpr std::uint32_t kFocusColor = 0xFF0080FFu;  // RGB 0, 128, 255
  // The preview timer's first wait after showing, then its period.
  static constexpr Cardinal kPreviewFirstMs = 3000;
  static constexpr Cardinal kPreviewPeriodMs = 300;

  using TSelectEmotionEvent = std::function<void(Integer AIndex, const UnicodeString& AGifFile)>;

  TEmotionForm();
  ~TEmotionForm() override;

  // Reads the emoticons sPath + n + ".gif" for n = Astart .. AEnd, stopping
  // at the first missing one. Runs once; later calls do nothing.
  void MakeList(const UnicodeString& sPath, Integer Astart, Integer AEnd);

  // Shows the first page with the preview hidden and starts the preview
  // timer.
  void FormShow();
  // Hides the picker and stops the preview timer.
  void Close() override;

  void bttnPriorClick();
  void bttnNextClick();
  // Pointer over the grid (the paint box's coordinates) and a click there.
  void pbImgsMouseMove(int X, int Y);
  void pbImgsClick();

  TSelectEmotionEvent OnSelectEmotion;
  Integer EmotionCount() const { return FItemCount; }
  Integer PageCount() const { return FPageCount; }
  Integer PageIndex() const { return FPageIndex; }
  Integer FocusIndex() const { return FFocusIndex; }
  Integer PreviewIndex() const { return FPreviewIndex; }
  const plat::TBitmap32& SelBmp() const { return FSelBmp; }
  const plat::TBitmap32& PagesBmp() const { return FBmp; }

  plat::Control& pbImgs();
  plat::NativeButton bttnPrior;
  plat::NativeButton bttnNext;
  plat::NativeLabel lblPages;
  plat::Control pnlPreview;
  plat::NativeImageView imgPreview;

 protected:
  void ActivationChanged(bool active, plat::Form* other) override;

 private:
  class TPaintBox;
  friend class TPaintBox;

  // The paint box's picture: the page of FBmp, the grid and the focus frame.
  void pbImgsPaint(plat::Bitmap32& surface, int ox, int oy, const plat::Rect& dirty);
  void TimerPreviewTimer(TsTimer* Sender);
  void UpdatePreview();
  void ShowPage();
  plat::Rect CellRect(Integer index) const;  // in the paint box
  UnicodeString GifFile(Integer index) const;

  bool _HasInited = false;
  std::unique_ptr<TPaintBox> FPaintBox;
  std::unique_ptr<TsTimer> TimerPreview;
  plat::TBitmap32 FBmp;
  plat::TBitmap32 FSelBmp;
  Integer FPageCount = 1;
  Integer FPageIndex = 0;
  Integer FSelected = -1;
  Integer FFocusIndex = -1;
  Integer FPreviewIndex = -1;
  Integer FItemCount = 0;
  UnicodeString GifPath;
  Integer _Start = 0;
};
