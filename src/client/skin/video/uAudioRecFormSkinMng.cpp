/*
 * Loads the scene, then looks up its objects by name; an L_Time of another class ends up null,
 * just as a missing one does, without an error.
 */
#include "uAudioRecFormSkinMng.h"

#include "vg_objects.h"

void TAudioRecFormSkinMng::LoadAudioRecSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  B_Stop = FindObj("B_Stop", true);
  PngPanel0 = FindObj("PngPanel0", false);
  Text2 = FindObj("Text2", false);
  Rectangle0 = FindObj("Rectangle0", false);
  GifImage1 = FindObj("GifImage1", false);
  Rectangle1 = FindObj("Rectangle1", false);
  Text0 = FindObj("Text0", false);
  L_Time = dynamic_cast<TvgText*>(FindObj("L_Time", false));
}
