// Skin binder of the car and VIP shop: loads skin\ui\CarForm.UI onto the
// window and finds its named objects (bg, tab_car, tab_Vip, List_Car,
// List_Vip and B_Close are required): the two pages of offers (icon views
// the window draws) and the panels of the own car and VIP identity. The
// shop's window is never see-through (its offer lists are drawn beside the
// scene), so the scene is opaque from the moment it sits on the window
// instead of first making the window's see-through picture. Owned by the
// window; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgImage4;
class TvgText;
class TvgVclIconView;

class TCarFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\CarForm.UI";

  explicit TCarFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadCarSkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* p_bg = nullptr;
  TvgVisualObject* p_car = nullptr;
  TvgVisualObject* p_Items = nullptr;
  TvgVisualObject* p_Vip = nullptr;
  TvgVisualObject* tab_car = nullptr;
  TvgVisualObject* tab_Vip = nullptr;
  TvgVclIconView* List_Car = nullptr;
  TvgVclIconView* List_Vip = nullptr;
  TvgText* L_CarName = nullptr;
  TvgImage4* Img_CarLogo = nullptr;
  TvgImage4* Img_Car = nullptr;
  TvgText* T_CarStartTime = nullptr;
  TvgText* T_Days = nullptr;
  TvgText* L_VipName = nullptr;
  TvgImage4* Img_Vip_Big = nullptr;
  TvgText* T_VipStartTime = nullptr;
  TvgText* T_VipDays = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgText* L_Caption = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgVisualObject* Rectangle3 = nullptr;
  TvgVisualObject* Rectangle4 = nullptr;

 protected:
  void HandleCreated() override;
};
