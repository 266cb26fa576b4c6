/*
 * Loads the scene onto the host, binds its objects by name and turns transparency off when the
 * handle is created. Labels and pictures are optional and may be null; the two lists are unwrapped
 * from their scene objects to the icon views inside.
 */
#include "uCarFormSkinMng.h"

#include "vg_objects.h"
#include "vg_v4.h"
#include "vg_vclhosts.h"

void TCarFormSkinMng::LoadCarSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  auto txt = [this](const char* n) { return dynamic_cast<TvgText*>(FindObj(n, false)); };
  auto img = [this](const char* n) { return dynamic_cast<TvgImage4*>(FindObj(n, false)); };
  // List_Car and List_Vip hold the inner view, not the scene object named so. A host of another
  // class or one without a view throws like a missing one, so neither field is null after a
  // successful load.
  auto list = [this](const char* n) {
    auto* host = dynamic_cast<TvgIconView*>(FindObj(n, true));
    if (!host || !host->Obj()) throw ESkinError(std::string(n) + " 未找到");
    return host->Obj();
  };
  bg = FindObj("bg", true);
  p_bg = FindObj("p_bg", false);
  p_car = FindObj("p_car", false);
  p_Items = FindObj("p_Items", false);
  p_Vip = FindObj("p_Vip", false);
  tab_car = FindObj("tab_car", true);
  tab_Vip = FindObj("tab_Vip", true);
  List_Car = list("List_Car");
  List_Vip = list("List_Vip");
  L_CarName = txt("L_CarName");
  Img_CarLogo = img("Img_CarLogo");
  Img_Car = img("Img_Car");
  T_CarStartTime = txt("T_CarStartTime");
  T_Days = txt("T_Days");
  L_VipName = txt("L_VipName");
  Img_Vip_Big = img("Img_Vip_Big");
  T_VipStartTime = txt("T_VipStartTime");
  T_VipDays = txt("T_VipDays");
  B_Close = FindObj("B_Close", true);
  L_Caption = txt("L_Caption");
  Image40 = FindObj("Image40", false);
  Rectangle0 = FindObj("Rectangle0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  Rectangle3 = FindObj("Rectangle3", false);
  Rectangle4 = FindObj("Rectangle4", false);
}

// Transparency goes off before the base call, so the base's work on the new handle already sees an
// opaque scene.
void TCarFormSkinMng::HandleCreated() {
  SetTransparency(false);
  TSkinMng::HandleCreated();
}
