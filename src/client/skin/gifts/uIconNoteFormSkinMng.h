// Skin binder of the icon legend: loads skin\ui\IconNoteForm.UI and finds
// its named objects (bg and B_Close are required). Owned by its form; GUI
// thread only.
#pragma once

#include "uSkinMng.h"

class TvgImage4;

class TIconNoteFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\IconNoteForm.UI";

  explicit TIconNoteFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadIconNoteSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* PngPanel0 = nullptr;
  TvgVisualObject* Text15 = nullptr;
  TvgVisualObject* ScrollBox0 = nullptr;
  TvgImage4* Img_IconNote = nullptr;
};
