/*
 * Loads the scene onto the popup's control and binds two parallel rows of objects by name.
 */
#include "uWinFormSkinMng.h"

#include "vg_objects.h"
#include "vg_v4.h"

void TWinFormSkinMng::LoadWinSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  auto txt = [this](const char* n) { return dynamic_cast<TvgText*>(FindObj(n, false)); };
  bg = FindObj("bg", true);
  L_Index = FindObj("L_Index", false);
  img_Gift = FindObj("img_Gift", false);
  L_Content = FindObj("L_Content", false);
  L_Bei = FindObj("L_Bei", false);
  L_Count = FindObj("L_Count", false);
  N_Money = FindObj("N_Money", false);
  L_Money = FindObj("L_Money", false);
  // The lower row is cast to its concrete classes, so an object of another class becomes null
  // here, while the upper row takes an object of whatever class under its name.
  L_Index2 = txt("L_Index2");
  img_Gift2 = dynamic_cast<TvgImage4*>(FindObj("img_Gift2", false));
  L_Content2 = txt("L_Content2");
  L_Bei2 = txt("L_Bei2");
  L_Count2 = txt("L_Count2");
  N_Money2 = txt("N_Money2");
  L_Money2 = txt("L_Money2");
  B_Up = FindObj("B_Up", true);
  B_Down = FindObj("B_Down", true);
}
