/*
 * Puts the scene on the form and fills the fields by name lookup; LoadSkin must come first, since
 * the lookups search the scene it loads.
 */
#include "uCheckFormSkinMng.h"

#include "vg_objects.h"

void TCheckFormSkinMng::LoadCheckSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  // Gives null both for an absent label and for an object that is no TvgText.
  auto txt = [this](const char* n) { return dynamic_cast<TvgText*>(FindObj(n, false)); };
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  Rectangle0 = FindObj("Rectangle0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  Text0 = txt("Text0");
  Text2 = txt("Text2");
  Text3 = txt("Text3");
  L_Hint = txt("L_Hint");
  E_Money = FindObj("E_Money", false);
  B_Cancel = FindObj("B_Cancel", true);
  B_OK = FindObj("B_OK", true);
  Image40 = FindObj("Image40", false);
  PngPanelW1 = FindObj("PngPanelW1", false);
  L_NickName = txt("L_NickName");
}
