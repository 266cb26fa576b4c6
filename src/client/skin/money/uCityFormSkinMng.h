// Skin binder of the city panel: loads skin\ui\CityForm.ui onto the panel's
// own control and finds its named objects (bg is required): the coloured
// strip Rectangle0 and the scrolling banner R_bg with its four labels,
// whose skin texts are the templates the panel fills. Owned by the panel;
// GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgText;

class TCityFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\CityForm.ui";

  explicit TCityFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadCitySkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* R_bg = nullptr;
  TvgText* L_sUserID = nullptr;
  TvgText* L_Count = nullptr;
  TvgText* L_dUserID = nullptr;
  TvgText* L_Time = nullptr;
};
