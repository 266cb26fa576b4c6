// Skin binder of the seal picker: loads skin\ui\SealForm.UI and finds its
// named objects (bg, B_Close and the six tabs Tab0 to Tab5 are required).
// Sealbg0 is the template cell, with children tagged "Seal" (the picture)
// and "GlowEffect0". Owned by its form; GUI thread only.
#pragma once

#include <array>

#include "uSkinMng.h"

class TvgImage4;
class TvgText;

class TSealFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\SealForm.UI";

  explicit TSealFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadSealSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgText* Text0 = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* PngPanel0 = nullptr;
  std::array<TvgVisualObject*, 6> Tab{};  // Tab0 .. Tab5
  TvgVisualObject* ScrollBox0 = nullptr;
  TvgVisualObject* Sealbg = nullptr;
  TvgVisualObject* Sealbg0 = nullptr;
  TvgImage4* Img_Seal = nullptr;
  TvgVisualObject* GlowEffect0 = nullptr;
};
