/*
 * Loads the scene and binds its objects by name, the tabs through numbered names.
 */
#include "uSealFormSkinMng.h"

#include <string>

#include "vg_objects.h"
#include "vg_v4.h"

void TSealFormSkinMng::LoadSealSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  Text0 = dynamic_cast<TvgText*>(FindObj("Text0", false));
  Image40 = FindObj("Image40", false);
  PngPanel0 = FindObj("PngPanel0", false);
  // The array size sets the names, Tab0 to Tab5: a skin with just five tabs throws at i = 5,
  // before the scroll box and cells are bound.
  for (std::size_t i = 0; i < Tab.size(); ++i) Tab[i] = FindObj("Tab" + std::to_string(i), true);
  ScrollBox0 = FindObj("ScrollBox0", false);
  Sealbg = FindObj("Sealbg", false);
  Sealbg0 = FindObj("Sealbg0", false);
  Img_Seal = dynamic_cast<TvgImage4*>(FindObj("Img_Seal", false));
  GlowEffect0 = FindObj("GlowEffect0", false);
}
