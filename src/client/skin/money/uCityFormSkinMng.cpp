/*
 * Loads the scene and binds its objects by name; past bg, absent ones and labels of another class
 * are left null.
 */
#include "uCityFormSkinMng.h"

#include "vg_objects.h"

void TCityFormSkinMng::LoadCitySkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  auto txt = [this](const char* n) { return dynamic_cast<TvgText*>(FindObj(n, false)); };
  bg = FindObj("bg", true);
  Rectangle0 = FindObj("Rectangle0", false);
  R_bg = FindObj("R_bg", false);
  L_sUserID = txt("L_sUserID");
  L_Count = txt("L_Count");
  L_dUserID = txt("L_dUserID");
  L_Time = txt("L_Time");
}
