// Skin binder of the face picker: loads skin\ui\FaceSelForm.UI and finds
// its named objects: the four group tabs, the scroll box FaceList_sc with
// the cell container FaceList_bg, and the template cell Facebg0 with its
// picture FaceImg0 and effect FaceEff0 (the picture and the effect carry
// those names as tag strings, so the window finds them again in copies of
// the cell). Owned by its form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgCustomButton;
class TvgImage4;
class TvgScrollBox;

class TFaceSelFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\FaceSelForm.UI";

  explicit TFaceSelFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadFaceSelSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* PngPanel1 = nullptr;
  TvgCustomButton* B_Noble = nullptr;
  TvgCustomButton* B_Art = nullptr;
  TvgCustomButton* B_Vip = nullptr;
  TvgCustomButton* B_Std = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* B_Cancel = nullptr;
  TvgScrollBox* FaceList_sc = nullptr;
  TvgVisualObject* FaceList_bg = nullptr;
  TvgVisualObject* Facebg0 = nullptr;
  TvgImage4* FaceImg0 = nullptr;
  TvgObject* FaceEff0 = nullptr;
};
