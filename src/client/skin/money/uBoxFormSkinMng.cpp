/*
 * Loads the scene and binds its objects; N_Money and L_BoxCount are null if absent or of another
 * class.
 */
#include "uBoxFormSkinMng.h"

#include "vg_objects.h"
#include "vg_v4num.h"

void TBoxFormSkinMng::LoadBoxSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  Box_bg = FindObj("Box_bg", false);
  N_Money = dynamic_cast<TvgNum*>(FindObj("N_Money", false));
  B_Open = FindObj("B_Open", true);
  L_BoxCount = dynamic_cast<TvgText*>(FindObj("L_BoxCount", false));
}
