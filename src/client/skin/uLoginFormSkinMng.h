// Skin binder of the login window: loads skin\ui\LoginForm.ui and finds its
// named objects (bg, C_SavePass, C_Line, C_No, B_Close and B_Login are
// required; the others may be missing from a skin).
#pragma once

#include "uSkinMng.h"

class TvgCheckBox;
class TvgCustomButton;
class TvgText;

class TLoginFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\LoginForm.ui";

  explicit TLoginFormSkinMng(TComponent* AOwner = nullptr);
  // Loads the skin onto Form and binds the objects; throws ESkinError.
  void LoadLoginSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* Img_HD2 = nullptr;
  TvgText* L_Caption = nullptr;
  TvgVisualObject* Text1 = nullptr;
  TvgVisualObject* Text2 = nullptr;
  TvgVisualObject* L_Reg = nullptr;
  TvgVisualObject* L_Service = nullptr;
  TvgCheckBox* C_SavePass = nullptr;
  TvgVisualObject* Text3 = nullptr;
  TvgVisualObject* B_Guest = nullptr;
  TSkinCombo* C_Line = nullptr;
  TSkinEdit* E_UserPass = nullptr;
  TvgVisualObject* Text0 = nullptr;
  TSkinCombo* C_No = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* L_FindPass = nullptr;
  TvgVisualObject* L_Clear = nullptr;
  TvgVisualObject* B_Login = nullptr;
};
