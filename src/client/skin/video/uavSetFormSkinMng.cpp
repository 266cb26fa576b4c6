/*
 * Loads the settings scene onto the form and fills the fields by name. Plain lookups accept an
 * object of any class, while MaybeOf also checks the class for the picture and the two track bars.
 */
#include "uavSetFormSkinMng.h"

#include "vg_track.h"
#include "vg_v4.h"

namespace {

// An optional object that, when there, must be of class T.
template <class T>
T* MaybeOf(TSkinMng& Skin, const char* Name) {
  TvgVisualObject* o = Skin.FindObj(Name, false);
  if (!o) return nullptr;
  // An absent object gives null, but one of another class throws the same text as a missing
  // required object, so a non-null result can be used as a T without a further check.
  auto* t = dynamic_cast<T*>(o);
  if (!t) throw ESkinError(std::string(Name) + " 未找到");
  return t;
}

}  // namespace

// A throw part way leaves the fields after it unbound, so the form must not use this binder once
// the load has failed.
void TavSetFormSkinMng::LoadAvSetSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  PngPanel1 = FindObj("PngPanel1", false);
  B_Audio = FindObj("B_Audio", true);
  B_Video = FindObj("B_Video", true);
  Rectangle0 = FindObj("Rectangle0", false);
  avSetForm_Bg = FindObj("avSetForm_Bg", false);
  avSetForm_Video = FindObj("avSetForm_Video", false);
  Img_Video = MaybeOf<TvgImage4Base>(*this, "Img_Video");
  Text5 = FindObj("Text5", false);
  Text6 = FindObj("Text6", false);
  L_Hint = FindObj("L_Hint", false);
  C_VideoDrvList = FindObj("C_VideoDrvList", true);
  B_Set = FindObj("B_Set", true);
  Text1 = FindObj("Text1", false);
  Text2 = FindObj("Text2", false);
  Text3 = FindObj("Text3", false);
  Text4 = FindObj("Text4", false);
  C_AudioInDrvList = FindObj("C_AudioInDrvList", true);
  C_AudioOutDrvList = FindObj("C_AudioOutDrvList", true);
  vol_in = FindObj("vol_in", false);
  vol_Out = FindObj("vol_Out", false);
  Image41 = FindObj("Image41", false);
  Image42 = FindObj("Image42", false);
  tb_Rec = MaybeOf<TvgTrackBar>(*this, "tb_Rec");
  tb_Play = MaybeOf<TvgTrackBar>(*this, "tb_Play");
  B_OK = FindObj("B_OK", true);
  B_Cancel = FindObj("B_Cancel", true);
  Image40 = FindObj("Image40", false);
  Text0 = FindObj("Text0", false);
  B_Min = FindObj("B_Min", true);
  B_Close = FindObj("B_Close", true);
}
