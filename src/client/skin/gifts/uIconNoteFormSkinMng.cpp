/*
 * Loads the scene and binds its objects by name; Img_IconNote is also null when the skin has that
 * name on another class.
 */
#include "uIconNoteFormSkinMng.h"

#include "vg_v4.h"

void TIconNoteFormSkinMng::LoadIconNoteSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  Image40 = FindObj("Image40", false);
  PngPanel0 = FindObj("PngPanel0", false);
  Text15 = FindObj("Text15", false);
  ScrollBox0 = FindObj("ScrollBox0", false);
  Img_IconNote = dynamic_cast<TvgImage4*>(FindObj("Img_IconNote", false));
}
