// Skin binder of the read-only user info window: loads
// Skin\ui\UserInfoForm.UI and finds its named objects (bg, B_Close,
// B_UserInfo, B_Contact, the four lists and B_Cancel are required: a
// missing one raises "<name> 未找到").
//
// The skin switches its two pages itself: B_UserInfo shows P_UserInfo,
// B_Contact shows P_Contact. Owned by its form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgImage4;
class TvgRadioButton;
class TvgText;
class TvgTextBox;

class TUserInfoFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "Skin\\ui\\UserInfoForm.UI";

  explicit TUserInfoFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadUserInfoSkin(plat::Form& Form);
  // 0: the information page, 1: the contact page.
  void ShowPage(int Index);
  int PageIndex() const { return FPage; }

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* B_UserInfo = nullptr;
  TvgVisualObject* B_Contact = nullptr;
  TvgVisualObject* P_Contact = nullptr;
  TvgVisualObject* P_UserInfo = nullptr;
  TvgTextBox* E_RealName = nullptr;
  TvgTextBox* E_Moblie = nullptr;
  TvgTextBox* E_PostCode = nullptr;
  TvgTextBox* E_Tel = nullptr;
  TvgTextBox* E_Addr = nullptr;
  TvgTextBox* E_HomePage = nullptr;
  TvgRadioButton* R_Public = nullptr;
  TvgRadioButton* R_UserView = nullptr;
  TvgRadioButton* R_Private = nullptr;
  TSkinCombo* C_Sex = nullptr;
  TSkinCombo* C_Province = nullptr;
  TSkinCombo* C_Country = nullptr;
  TSkinCombo* C_City = nullptr;
  TvgTextBox* E_UserID = nullptr;
  TvgTextBox* E_NickName = nullptr;
  TvgTextBox* E_Age = nullptr;
  TvgText* L_OnlineTime = nullptr;
  TvgImage4* img_HD = nullptr;
  TvgTextBox* E_Memo = nullptr;
  TvgVisualObject* B_Cancel = nullptr;

 private:
  int FPage = -1;
};
