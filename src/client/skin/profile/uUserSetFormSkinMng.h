// Skin binder of the own profile window: loads Skin\ui\UserSetForm.UI and
// finds its named objects (those the window cannot do without are
// required: a missing one raises "<name> 未找到").
//
// The skin switches its five pages itself: a click on a page button
// (B_UserInfo, B_Contact, B_UserPass, B_Certify, B_SysSet) shows that
// button's page, holds the button down and hides and releases the others.
// Owned by its form; GUI thread only.
#pragma once

#include <array>

#include "uSkinMng.h"

class TvgCheckBox;
class TvgCustomButton;
class TvgImage4;
class TvgRadioButton;
class TvgText;
class TvgTextBox;

class TUserSetFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "Skin\\ui\\UserSetForm.UI";

  explicit TUserSetFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadUserSetSkin(plat::Form& Form);
  // Shows page Index (0 information, 1 contact, 2 password, 3 visibility,
  // 4 system settings), as a click on its button does.
  void ShowPage(int Index);
  int PageIndex() const { return FPage; }

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* B_UserInfo = nullptr;
  TvgVisualObject* B_Contact = nullptr;
  TvgVisualObject* B_UserPass = nullptr;
  TvgVisualObject* B_Certify = nullptr;
  TvgVisualObject* B_SysSet = nullptr;
  TvgVisualObject* P_UserInfo = nullptr;
  TvgVisualObject* P_Contact = nullptr;
  TvgVisualObject* P_UserPass = nullptr;
  TvgVisualObject* P_Certify = nullptr;
  TvgVisualObject* P_SysSet = nullptr;
  TvgRadioButton* R_0 = nullptr;
  TvgRadioButton* R_1 = nullptr;
  TvgRadioButton* R_2 = nullptr;
  TvgTextBox* E_RealName = nullptr;
  TvgTextBox* E_Moblie = nullptr;
  TvgTextBox* E_PostCode = nullptr;
  TvgTextBox* E_Tel = nullptr;
  TvgTextBox* E_Addr = nullptr;
  TvgTextBox* E_HomePage = nullptr;
  TvgRadioButton* R_Public = nullptr;
  TvgRadioButton* R_UserView = nullptr;
  TvgRadioButton* R_Private = nullptr;
  TvgTextBox* E_UserID = nullptr;
  TvgTextBox* E_NickName = nullptr;
  TvgTextBox* E_Age = nullptr;
  TvgText* L_OnlineTime = nullptr;
  TvgImage4* img_HD = nullptr;
  TvgVisualObject* L_ChangeHD = nullptr;
  TvgTextBox* E_Memo = nullptr;
  TSkinCombo* C_Sex = nullptr;
  TSkinCombo* C_Province = nullptr;
  TSkinCombo* C_Country = nullptr;
  TSkinCombo* C_City = nullptr;
  TvgCheckBox* C_ChangePass = nullptr;
  TvgTextBox* E_OldPass = nullptr;
  TvgTextBox* E_NewPass = nullptr;
  TvgTextBox* E_NewPass2 = nullptr;
  TvgCheckBox* C_AutoPopSystemMessage = nullptr;
  TvgCheckBox* C_AutoPopChatMessage = nullptr;
  TvgCheckBox* C_AutoLogin = nullptr;
  TvgCheckBox* C_Run = nullptr;
  TvgRadioButton* R_SendMessageCtrlE = nullptr;
  TvgRadioButton* R_SendMessageEnter = nullptr;
  TvgVisualObject* B_SetVideoG = nullptr;
  TvgVisualObject* B_OK = nullptr;
  TvgVisualObject* B_Cancel = nullptr;

 private:
  int FPage = -1;
};
