// Skin binder of the cheque's confirm dialog: loads skin\ui\CheckForm.UI
// and finds its named objects (bg, B_Close, B_Cancel and B_OK are
// required). Owned by its form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgText;
class TvgTextBox;

class TCheckFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\CheckForm.UI";

  explicit TCheckFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadCheckSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgText* Text0 = nullptr;
  TvgText* Text2 = nullptr;
  TvgText* Text3 = nullptr;
  TvgText* L_Hint = nullptr;
  TvgVisualObject* E_Money = nullptr;
  TvgVisualObject* B_Cancel = nullptr;
  TvgVisualObject* B_OK = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* PngPanelW1 = nullptr;
  TvgText* L_NickName = nullptr;
};
