/*
 * Puts the skin onto the host control, then fills the fields by name. Each typed lookup is
 * optional and ends in a dynamic_cast, so a field is null both when its object is missing and when
 * it has another class.
 */
#include "uRunwayFormSkinMng.h"

#include "vg_objects.h"
#include "vg_v4.h"
#include "vg_v4panel.h"

void TRunwayFormSkinMng::LoadRunwaySkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  auto txt = [this](const char* n) { return dynamic_cast<TvgText*>(FindObj(n, false)); };
  auto img = [this](const char* n) { return dynamic_cast<TvgImage4*>(FindObj(n, false)); };
  // The one lookup here that insists on its object; code using the other fields has to test them
  // for null.
  bg = FindObj("bg", true);
  CutImage40 = dynamic_cast<TvgCutImage4*>(FindObj("CutImage40", false));
  r_bg = FindObj("r_bg", false);
  img_gift = img("img_gift");
  L_sNickName = txt("L_sNickName");
  img_sUserTypePic = img("img_sUserTypePic");
  L_Give = txt("L_Give");
  L_dNickName = txt("L_dNickName");
  L_GiftUnit = txt("L_GiftUnit");
  L_GiftName = txt("L_GiftName");
  L_RoomName = txt("L_RoomName");
}
