// Skin binder of a slot's audio recording window (skin\ui\AudioRecForm.UI):
// loads the scene file onto the form and finds the named objects; bg and
// B_Stop are required (a missing one throws ESkinError("<name> 未找到")),
// the others may be null.
//
// Owned by its form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgText;

class TAudioRecFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\AudioRecForm.UI";
  explicit TAudioRecFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadAudioRecSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Stop = nullptr;
  TvgVisualObject* PngPanel0 = nullptr;
  TvgVisualObject* Text2 = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* GifImage1 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgVisualObject* Text0 = nullptr;
  TvgText* L_Time = nullptr;
};
