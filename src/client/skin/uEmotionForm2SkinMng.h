// Skin binder of the emoticon picker: loads skin\ui\EmotionForm2.UI and finds
// its named objects: the background bg, the seven tab captions Tab0..Tab6,
// the seven icon grids VT0..VT6 (one per emoticon group), all required, and
// the optional band behind the tabs, tab_bg.
#pragma once

#include <array>

#include "uSkinMng.h"

class TvgIconView;

class TEmotionForm2SkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\EmotionForm2.UI";
  static constexpr int kGroupCount = 7;

  explicit TEmotionForm2SkinMng(TComponent* AOwner = nullptr);
  // Loads the skin onto Form (filling its client area; the form takes the
  // size of bg) and binds the objects; throws ESkinError.
  void LoadEmotionSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* tab_bg = nullptr;
  std::array<TvgVisualObject*, kGroupCount> Tab{};
  // Each grid's scene object holds its window control once the scene sits
  // on the form.
  std::array<TvgIconView*, kGroupCount> VT{};
};
