// Skin binder of the registration window: loads skin\ui\RegistrationForm.ui
// and finds its named objects (bg, B_Close, C_Sex, C_Accept, B_Ok and
// B_Cancel are required; the others may be missing from a skin).
//
// The validity marks il_NickName, il_UserPass and il_UserPass2 and the
// strength picture img_UserPass are frame strips: a mark shows frame 1 for
// valid and 2 for invalid (0, the skin's start, is neither); the strength
// shows 0 weak, 1 medium, 2 strong. Owned by its form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgCheckBox;
class TvgMultipleImage4;
class TvgTextBox;

class TRegistrationFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\RegistrationForm.ui";

  explicit TRegistrationFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadRegistrationSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* Text0 = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgTextBox* E_NickName = nullptr;
  TvgTextBox* E_UserPass = nullptr;
  TvgTextBox* E_UserPass2 = nullptr;
  TvgTextBox* E_Email = nullptr;
  TSkinCombo* C_Sex = nullptr;
  TvgVisualObject* L_Doc = nullptr;
  TvgCheckBox* C_Accept = nullptr;
  TvgVisualObject* B_Ok = nullptr;
  TvgVisualObject* B_Cancel = nullptr;
  TvgMultipleImage4* il_NickName = nullptr;
  TvgMultipleImage4* il_UserPass = nullptr;
  TvgMultipleImage4* il_UserPass2 = nullptr;
  TvgMultipleImage4* il_Email = nullptr;
  TvgMultipleImage4* img_UserPass = nullptr;
};
