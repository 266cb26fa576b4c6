// Skin binder of the wait box: loads skin\ui\WaitForm.UI and finds its
// named objects (bg, B_Close and B_Cancel are required).
#pragma once

#include "uSkinMng.h"

class TvgText;

class TWaitFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\WaitForm.UI";

  explicit TWaitFormSkinMng(TComponent* AOwner = nullptr);
  // Loads the skin onto Host (the wait box's control) and binds the
  // objects; throws ESkinError.
  void LoadWaitSkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* PngPanel1 = nullptr;
  TvgText* L_Hint = nullptr;
  TvgVisualObject* B_Cancel = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* Text0 = nullptr;
};
