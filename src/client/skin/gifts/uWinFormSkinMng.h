// Skin binder of the lucky-gift popup: loads skin\ui\WinForm.UI onto the
// popup's own control and finds its named objects (bg, B_Up and B_Down are
// required). Two rows: the upper one (L_Index, img_Gift, ...) and the lower
// one (L_Index2, img_Gift2, ...), which shows the pages. Owned by the
// popup; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgImage4;
class TvgText;

class TWinFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\WinForm.UI";

  explicit TWinFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadWinSkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* L_Index = nullptr;
  TvgVisualObject* img_Gift = nullptr;
  TvgVisualObject* L_Content = nullptr;
  TvgVisualObject* L_Bei = nullptr;
  TvgVisualObject* L_Count = nullptr;
  TvgVisualObject* N_Money = nullptr;
  TvgVisualObject* L_Money = nullptr;
  TvgText* L_Index2 = nullptr;
  TvgImage4* img_Gift2 = nullptr;
  TvgText* L_Content2 = nullptr;
  TvgText* L_Bei2 = nullptr;
  TvgText* L_Count2 = nullptr;
  TvgText* N_Money2 = nullptr;
  TvgText* L_Money2 = nullptr;
  TvgVisualObject* B_Up = nullptr;
  TvgVisualObject* B_Down = nullptr;
};
