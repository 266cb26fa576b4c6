/*
 * Loads the scene and binds its objects by name, the labels being null when absent or not TvgText.
 */
#include "uPayFormSkinMng.h"

#include "vg_buttons.h"
#include "vg_objects.h"

void TPayFormSkinMng::LoadPaySkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  auto txt = [this](const char* n) { return dynamic_cast<TvgText*>(FindObj(n, false)); };
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  B_Pay = dynamic_cast<TvgButton*>(FindObj("B_Pay", true));
  // FindObj has thrown already if B_Pay is missing; this catches a B_Pay that is not a TvgButton.
  if (!B_Pay) throw ESkinError("B_Pay 未找到");
  L_aSumMoney = txt("L_aSumMoney");
  L_ySumMoney = txt("L_ySumMoney");
  L_tSumMoney = txt("L_tSumMoney");
  L_Date = txt("L_Date");
  L_yOnlineTime = txt("L_yOnlineTime");
  L_tOnlineTime = txt("L_tOnlineTime");
  L_tMoney = txt("L_tMoney");
  L_Hint = txt("L_Hint");
  L_Detail = txt("L_Detail");
}
