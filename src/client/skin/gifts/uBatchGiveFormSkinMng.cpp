/*
 * Loads the scene onto the form, then looks up its objects by name and keeps plain pointers to
 * them in the public fields. Optional objects that are absent or of another class end up null, so
 * users of those fields must check them. A missing required object throws and stops the binding
 * there.
 */
#include "uBatchGiveFormSkinMng.h"

#include "vg_buttons.h"
#include "vg_listbox.h"
#include "vg_objects.h"
#include "vg_v4.h"

void TBatchGiveFormSkinMng::LoadBatchGiveSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  auto txt = [this](const char* n) { return dynamic_cast<TvgText*>(FindObj(n, false)); };
  // Unlike txt, this never yields null: a missing box throws inside FindObj, and one of another
  // class fails the cast and throws here. The window can therefore use the four C_ check boxes
  // unchecked.
  auto check = [this](const char* n) {
    auto* c = dynamic_cast<TvgCheckBox*>(FindObj(n, true));
    if (!c) throw ESkinError(std::string(n) + " 未找到");
    return c;
  };
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  Rectangle0 = FindObj("Rectangle0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  List_UserType = dynamic_cast<TvgCheckListBox4*>(FindObj("List_UserType", false));
  Img_Gift = dynamic_cast<TvgImage4*>(FindObj("Img_Gift", false));
  L_GiftName = txt("L_GiftName");
  L_Price = txt("L_Price");
  L_Money = txt("L_Money");
  C_Group = FindObj("C_Group", true);
  C_Count = FindObj("C_Count", true);
  C_Gift = FindObj("C_Gift", true);
  B_Cancel = FindObj("B_Cancel", true);
  B_Send = FindObj("B_Send", true);
  L_Count = txt("L_Count");
  L_Caption = txt("L_Caption");
  Image40 = FindObj("Image40", false);
  PngPanel1 = FindObj("PngPanel1", false);
  C_All = check("C_All");
  C_Singer = check("C_Singer");
  C_Mng = check("C_Mng");
  C_Vip = check("C_Vip");
  T_All = FindObj("T_All", false);
  T_Singer = FindObj("T_Singer", false);
  T_Vip = FindObj("T_Vip", false);
  T_Mng = FindObj("T_Mng", false);
  for (const char* n : {"Text1", "Text2", "Text3", "Text5", "Text6", "Text7", "Text8", "Text9", "Text11"})
    (void)FindObj(n, false);
}
