// Skin binder of the currency exchange: loads skin\ui\Money2MoneyForm.UI
// onto the window and finds its named objects (bg, B_Close, B_All,
// B_Cancel and B_Ok are required). Owned by the window; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgRadioButton;
class TvgText;

class TMoney2MoneyFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\Money2MoneyForm.UI";

  explicit TMoney2MoneyFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadMoney2MoneySkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgText* T_Money = nullptr;
  TvgText* Text3 = nullptr;
  TvgText* L_Money = nullptr;
  TvgVisualObject* E_Money = nullptr;
  TvgVisualObject* B_All = nullptr;
  TvgVisualObject* B_Cancel = nullptr;
  TvgVisualObject* B_Ok = nullptr;
  TvgRadioButton* C_Mode0 = nullptr;
  TvgRadioButton* C_Mode1 = nullptr;
  TvgText* T_Hint = nullptr;
  TvgText* Text0 = nullptr;
  TvgVisualObject* Image40 = nullptr;
};
