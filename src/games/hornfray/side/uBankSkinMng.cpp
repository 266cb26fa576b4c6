/*
 * Fills the pointers of the two bank windows by looking up skin objects by name, first the names
 * both share and then those of the one window.
 */
#include "uBankSkinMng.h"

// Call it only after LoadSkin, since the names are searched in the loaded skin. A pointer looked
// up with false may stay null, so its users have to allow for that.
void TBankSkinBase::BindCommon() {
  bg = FindObj("bg", true);
  Img_Logo = FindObj("Img_Logo", false);
  L_Bank = FindObj("L_Bank", false);
  Img_bg = FindObj("Img_bg", false);
  Image40 = FindObj("Image40", false);
  B_Refresh = FindObj("B_Refresh", true);
  Text1 = FindObj("Text1", false);
  Text2 = FindObj("Text2", false);
  Num_NowMoney = FindObj("Num_NowMoney", false);
  Num_BankMoney = FindObj("Num_BankMoney", false);
  B_ShutDown = FindObj("B_ShutDown", true);
  B_Close = FindObj("B_Close", true);
  Text3 = FindObj("Text3", false);
  Text4 = FindObj("Text4", false);
  B_All = FindObj("B_All", true);
  L_Option = FindObj("L_Option", false);
  Num_Money = FindObj("Num_Money", true);
}

void TBankSaveSkinMng::LoadBankSaveSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  BindCommon();
  B_Save = FindObj("B_Save", true);
}

void TBankOutSkinMng::LoadBankOutSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  BindCommon();
  B_Out = FindObj("B_Out", true);
  Text0 = FindObj("Text0", false);
  L_PassWord = FindObj("L_PassWord", false);
  Text5 = FindObj("Text5", false);
}
