// Skin binder of the gift hint: loads Skin\ui\GiftHintForm.ui and finds its
// named objects (only bg is required). Owned by its form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgImage4;
class TvgText;

class TGiftHintFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "Skin\\ui\\GiftHintForm.ui";

  explicit TGiftHintFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadGiftHintSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgImage4* Img_Gift = nullptr;
  TvgText* Text0 = nullptr;
  TvgText* L_GiftName = nullptr;
  TvgText* Text2 = nullptr;
  TvgText* L_Price = nullptr;
  TvgText* L_Hint = nullptr;
  TvgText* L_GiftName2 = nullptr;
  TvgText* Text6 = nullptr;
};
