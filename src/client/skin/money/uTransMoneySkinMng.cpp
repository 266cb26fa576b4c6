/*
 * Loads the skin first, since the lookups by name search what it brought in, then stores the
 * objects in the fields. Buttons and frames are kept as plain visual objects, while labels are
 * cast to TvgText.
 */
#include "uTransMoneySkinMng.h"

#include "vg_objects.h"

void TTransMoneySkinMng::LoadTransMoneySkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  // Gives null for a missing object and for one that is not a TvgText, without raising either way.
  auto txt = [this](const char* n) { return dynamic_cast<TvgText*>(FindObj(n, false)); };
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  Rectangle0 = FindObj("Rectangle0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  Text1 = txt("Text1");
  Text3 = txt("Text3");
  L_Money = txt("L_Money");
  Text4 = txt("Text4");
  Text5 = txt("Text5");
  Text6 = txt("Text6");
  E_Money = FindObj("E_Money", false);
  B_All = FindObj("B_All", true);
  B_Cancel = FindObj("B_Cancel", true);
  B_Ok = FindObj("B_Ok", true);
  Text2 = txt("Text2");
  L_dUserID = txt("L_dUserID");
  Text0 = txt("Text0");
  Image40 = FindObj("Image40", false);
}
