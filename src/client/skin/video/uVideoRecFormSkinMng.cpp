/*
 * Loads the scene before looking up its objects by name; the required ones throw when missing,
 * while L_Time is null when it is absent or is not a text object.
 */
#include "uVideoRecFormSkinMng.h"

#include "vg_objects.h"

void TVideoRecFormSkinMng::LoadVideoRecSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  B_Stop = FindObj("B_Stop", true);
  PngPanel0 = FindObj("PngPanel0", false);
  Rectangle0 = FindObj("Rectangle0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  L_Time = dynamic_cast<TvgText*>(FindObj("L_Time", false));
  Text1 = FindObj("Text1", false);
  GifImage1 = FindObj("GifImage1", false);
  Text0 = FindObj("Text0", false);
  Image40 = FindObj("Image40", false);
}
