// Skin binder of the horn editor (the loudspeaker message editor): loads
// its scene file onto the form and finds the named objects the editor
// uses. A required one that is missing throws ESkinError("<name> 未找到");
// the others may be null.
//
// Owned by its form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgRadioButton;
class TvgRichEdit;
class TvgText;

class THornFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\HornForm.ui";
  explicit THornFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadHornSkin(plat::Control& Host);

  // Required.
  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgRichEdit* E_Message = nullptr;
  TvgVisualObject* B_Send = nullptr;
  TvgVisualObject* B_RoomLink = nullptr;
  TvgVisualObject* B_Color = nullptr;
  TvgVisualObject* B_Emotion = nullptr;
  // Optional.
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgText* L_Hint = nullptr;
  TvgText* Text1 = nullptr;
  TvgText* L_Num = nullptr;  // characters left
  TvgText* Text3 = nullptr;
  TvgText* Text0 = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* PngPanelW0 = nullptr;
  // The loudspeaker kinds, one radio group.
  TvgRadioButton* C_S = nullptr;
  TvgRadioButton* C_B = nullptr;
  TvgRadioButton* C_M = nullptr;
};
