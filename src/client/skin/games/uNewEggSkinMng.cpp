/*
 * Loads the scene onto the host control, then looks up its objects by name and keeps the pointers
 * in members. Those looked up with false may stay null, so test them before use.
 */
#include "uNewEggSkinMng.h"

#include <string>

#include "vg_buttons.h"
#include "vg_v4ani.h"

namespace {

// A frame animation of the skin; another kind of object under that name
// is a skin the window cannot use.
TvgPngAni* Ani(TSkinMng& s, const std::string& Name, bool Required) {
  TvgVisualObject* o = s.FindObj(Name, Required);
  // Null stands for a missing object only; one of another class throws below, even when Required
  // is false.
  if (!o) return nullptr;
  auto* a = dynamic_cast<TvgPngAni*>(o);
  if (!a) throw ESkinError(s.SkinFile() + ": " + Name + " is no frame animation");
  return a;
}

}  // namespace

void TNewEggSkinMng::LoadEggSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  Ani_bg = Ani(*this, "Ani_bg", false);
  Ani_cg = Ani(*this, "Ani_cg", false);
  for (int k = 0; k < 3; ++k) {
    // Skin names count from 1 and the arrays from 0, so k = 2 binds Ani_Egg3 to Ani_Egg[2].
    const std::string n = std::to_string(k + 1);
    Ani_Egg[k] = Ani(*this, "Ani_Egg" + n, true);
    Ani_No[k] = Ani(*this, "Ani_No" + n, true);
    Ani_Award[k] = Ani(*this, "Ani_Award" + n, true);
  }
  B_Min = FindObj("B_Min", true);
  B_Close = FindObj("B_Close", true);
  B_Try = FindObj("B_Try", true);
  B_Sound = dynamic_cast<TvgCheckBox*>(FindObj("B_Sound", true));
  // The cast gives null for a wrong class, which the required lookup alone would not catch.
  if (!B_Sound) throw ESkinError(SkinFile() + ": B_Sound is no check box");
  B_Start = FindObj("B_Start", true);
  B_His = FindObj("B_His", true);
  Img_caption = FindObj("Img_caption", false);
  L_Caption = FindObj("L_Caption", false);
  Img_havegold = FindObj("Img_havegold", false);
  Img_gold = Ani(*this, "Img_gold", false);
  N_Gold = FindObj("N_Gold", false);
  Img_try = FindObj("Img_try", false);
  Img_notwin = FindObj("Img_notwin", false);
  Image40 = FindObj("Image40", false);
  N_UserMoney = FindObj("N_UserMoney", false);
}
