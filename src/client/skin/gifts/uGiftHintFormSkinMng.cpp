/*
 * Binds the loaded scene's objects to the fields; with bg present, binding runs to its end even if
 * the labels and the picture are absent, leaving those null.
 */
#include "uGiftHintFormSkinMng.h"

#include "vg_objects.h"
#include "vg_v4.h"

void TGiftHintFormSkinMng::LoadGiftHintSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  auto txt = [this](const char* n) { return dynamic_cast<TvgText*>(FindObj(n, false)); };
  bg = FindObj("bg", true);
  Img_Gift = dynamic_cast<TvgImage4*>(FindObj("Img_Gift", false));
  Text0 = txt("Text0");
  L_GiftName = txt("L_GiftName");
  Text2 = txt("Text2");
  L_Price = txt("L_Price");
  L_Hint = txt("L_Hint");
  L_GiftName2 = txt("L_GiftName2");
  Text6 = txt("Text6");
}
