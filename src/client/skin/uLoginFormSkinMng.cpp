/*
 * Loads the login scene and binds its objects, going through Combo and Edit for the line, account
 * and password inputs.
 */
#include "uLoginFormSkinMng.h"

#include "vg_buttons.h"
#include "vg_objects.h"

TLoginFormSkinMng::TLoginFormSkinMng(TComponent* AOwner) : TSkinMng(AOwner) {}

void TLoginFormSkinMng::LoadLoginSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  Img_HD2 = FindObj("Img_HD2", false);
  L_Caption = dynamic_cast<TvgText*>(FindObj("L_Caption", false));
  Text1 = FindObj("Text1", false);
  Text2 = FindObj("Text2", false);
  L_Reg = FindObj("L_Reg", false);
  L_Service = FindObj("L_Service", false);
  C_SavePass = dynamic_cast<TvgCheckBox*>(FindObj("C_SavePass", true));
  // Catches a C_SavePass that exists but is not a check box.
  if (!C_SavePass) throw ESkinError("C_SavePass 未找到");
  Text3 = FindObj("Text3", false);
  B_Guest = FindObj("B_Guest", false);
  C_Line = &Combo("C_Line", false);
  // Edit returns a reference and cannot report a missing box by null, so presence is tested first
  // and the field stays null without it.
  E_UserPass = FindObj("E_UserPass", false) ? &Edit("E_UserPass") : nullptr;
  Text0 = FindObj("Text0", false);
  C_No = &Combo("C_No", true);
  B_Close = FindObj("B_Close", true);
  L_FindPass = FindObj("L_FindPass", false);
  L_Clear = FindObj("L_Clear", false);
  B_Login = FindObj("B_Login", true);
}
