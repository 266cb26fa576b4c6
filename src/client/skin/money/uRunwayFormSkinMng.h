// Skin binder of the runway panel: loads skin\ui\RunwayForm.UI onto the
// panel's own control and finds its named objects (bg is required): the
// room background cut under the banner (CutImage40), the banner (r_bg) and
// its row of eight objects. Owned by the panel; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgCutImage4;
class TvgImage4;
class TvgText;

class TRunwayFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\RunwayForm.UI";

  explicit TRunwayFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadRunwaySkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgCutImage4* CutImage40 = nullptr;
  TvgVisualObject* r_bg = nullptr;
  TvgImage4* img_gift = nullptr;
  TvgText* L_sNickName = nullptr;
  TvgImage4* img_sUserTypePic = nullptr;
  TvgText* L_Give = nullptr;
  TvgText* L_dNickName = nullptr;
  TvgText* L_GiftUnit = nullptr;
  TvgText* L_GiftName = nullptr;
  TvgText* L_RoomName = nullptr;
};
