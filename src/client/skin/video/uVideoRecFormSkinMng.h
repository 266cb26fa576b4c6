// Skin binder of a slot's video recording window (skin\ui\VideoRecForm.UI):
// loads the scene file onto the form and finds the named objects; bg,
// B_Close and B_Stop are required (a missing one throws
// ESkinError("<name> 未找到")), the others may be null.
//
// Owned by its form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgText;

class TVideoRecFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\VideoRecForm.UI";
  explicit TVideoRecFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadVideoRecSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* B_Stop = nullptr;
  TvgVisualObject* PngPanel0 = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgText* L_Time = nullptr;
  TvgVisualObject* Text1 = nullptr;
  TvgVisualObject* GifImage1 = nullptr;
  TvgVisualObject* Text0 = nullptr;
  TvgVisualObject* Image40 = nullptr;
};
