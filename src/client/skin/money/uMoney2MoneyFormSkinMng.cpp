/*
 * Loads the scene onto the host and binds its objects by name; required ones throw when missing.
 */
#include "uMoney2MoneyFormSkinMng.h"

#include "vg_buttons.h"
#include "vg_objects.h"

void TMoney2MoneyFormSkinMng::LoadMoney2MoneySkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  auto txt = [this](const char* n) { return dynamic_cast<TvgText*>(FindObj(n, false)); };
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  Rectangle0 = FindObj("Rectangle0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  T_Money = txt("T_Money");
  Text3 = txt("Text3");
  L_Money = txt("L_Money");
  E_Money = FindObj("E_Money", false);
  B_All = FindObj("B_All", true);
  B_Cancel = FindObj("B_Cancel", true);
  B_Ok = FindObj("B_Ok", true);
  // Both mode buttons are optional: a skin without them, or with another class under these names,
  // still loads and leaves null, so they need a check before use.
  C_Mode0 = dynamic_cast<TvgRadioButton*>(FindObj("C_Mode0", false));
  C_Mode1 = dynamic_cast<TvgRadioButton*>(FindObj("C_Mode1", false));
  T_Hint = txt("T_Hint");
  Text0 = txt("Text0");
  Image40 = FindObj("Image40", false);
}
