// Skin binder of the wage sheet: loads skin\ui\payform.ui onto the window
// and finds its named objects (bg, B_Close and B_Pay are required; the
// labels of the sums, hours and date are optional). Owned by the window;
// GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgButton;
class TvgText;

class TPayFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\payform.ui";

  explicit TPayFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadPaySkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgButton* B_Pay = nullptr;
  TvgText* L_aSumMoney = nullptr;
  TvgText* L_ySumMoney = nullptr;
  TvgText* L_tSumMoney = nullptr;
  TvgText* L_Date = nullptr;
  TvgText* L_yOnlineTime = nullptr;
  TvgText* L_tOnlineTime = nullptr;
  TvgText* L_tMoney = nullptr;
  TvgText* L_Hint = nullptr;
  TvgText* L_Detail = nullptr;
};
