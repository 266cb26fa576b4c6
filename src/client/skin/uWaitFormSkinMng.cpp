/*
 * Loads the scene onto its host and stores the objects found; L_Hint is null both when absent and
 * when it is not a TvgText.
 */
#include "uWaitFormSkinMng.h"

#include "vg_objects.h"

TWaitFormSkinMng::TWaitFormSkinMng(TComponent* AOwner) : TSkinMng(AOwner) {}

void TWaitFormSkinMng::LoadWaitSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  PngPanel1 = FindObj("PngPanel1", false);
  L_Hint = dynamic_cast<TvgText*>(FindObj("L_Hint", false));
  B_Cancel = FindObj("B_Cancel", true);
  Image40 = FindObj("Image40", false);
  Text0 = FindObj("Text0", false);
}
