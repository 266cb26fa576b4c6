// Skin binder of the money transfer: loads skin\ui\TransMoney.UI onto the
// window and finds its named objects (bg, B_Close, B_All, B_Cancel and B_Ok
// are required). Owned by the window; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgText;

class TTransMoneySkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\TransMoney.UI";

  explicit TTransMoneySkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadTransMoneySkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgText* Text1 = nullptr;
  TvgText* Text3 = nullptr;
  TvgText* L_Money = nullptr;
  TvgText* Text4 = nullptr;
  TvgText* Text5 = nullptr;
  TvgText* Text6 = nullptr;
  TvgVisualObject* E_Money = nullptr;
  TvgVisualObject* B_All = nullptr;
  TvgVisualObject* B_Cancel = nullptr;
  TvgVisualObject* B_Ok = nullptr;
  TvgText* Text2 = nullptr;
  TvgText* L_dUserID = nullptr;
  TvgText* Text0 = nullptr;
  TvgVisualObject* Image40 = nullptr;
};
