// Skin binder of the audio and video settings window (skin\ui\avSetForm.UI):
// loads the scene file onto the form and finds the named objects. bg,
// B_Audio, B_Video, C_VideoDrvList, B_Set, C_AudioInDrvList,
// C_AudioOutDrvList, B_OK, B_Cancel, B_Min and B_Close are required (a
// missing one throws ESkinError("<name> 未找到")); tb_Rec and tb_Play, when
// present, must be track bars; the others may be null. The three lists are
// reached as drop-down lists through Combo(name).
//
// Owned by its form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgImage4Base;
class TvgTrackBar;

class TavSetFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\avSetForm.UI";
  explicit TavSetFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadAvSetSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* PngPanel1 = nullptr;
  TvgVisualObject* B_Audio = nullptr;
  TvgVisualObject* B_Video = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  // The two pages: sound (lines and volumes) and camera (preview).
  TvgVisualObject* avSetForm_Bg = nullptr;
  TvgVisualObject* avSetForm_Video = nullptr;
  TvgImage4Base* Img_Video = nullptr;
  TvgVisualObject* Text5 = nullptr;
  TvgVisualObject* Text6 = nullptr;
  TvgVisualObject* L_Hint = nullptr;
  TvgVisualObject* C_VideoDrvList = nullptr;
  TvgVisualObject* B_Set = nullptr;
  TvgVisualObject* Text1 = nullptr;
  TvgVisualObject* Text2 = nullptr;
  TvgVisualObject* Text3 = nullptr;
  TvgVisualObject* Text4 = nullptr;
  TvgVisualObject* C_AudioInDrvList = nullptr;
  TvgVisualObject* C_AudioOutDrvList = nullptr;
  TvgVisualObject* vol_in = nullptr;
  TvgVisualObject* vol_Out = nullptr;
  TvgVisualObject* Image41 = nullptr;
  TvgVisualObject* Image42 = nullptr;
  TvgTrackBar* tb_Rec = nullptr;
  TvgTrackBar* tb_Play = nullptr;
  TvgVisualObject* B_OK = nullptr;
  TvgVisualObject* B_Cancel = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* Text0 = nullptr;
  TvgVisualObject* B_Min = nullptr;
  TvgVisualObject* B_Close = nullptr;
};
