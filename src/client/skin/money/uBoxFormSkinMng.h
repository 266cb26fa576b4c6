// Skin binder of the chest panel: loads skin\ui\BoxForm.ui onto the panel's
// own control and finds its named objects (bg and B_Open are required):
// the chest picture, the prize pool in digit pictures (N_Money), the own
// chest count and the opening button. Owned by the panel; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgNum;
class TvgText;

class TBoxFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\BoxForm.ui";

  explicit TBoxFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadBoxSkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* Box_bg = nullptr;
  TvgNum* N_Money = nullptr;
  TvgVisualObject* B_Open = nullptr;
  TvgText* L_BoxCount = nullptr;
};
