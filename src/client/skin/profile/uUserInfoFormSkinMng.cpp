/*
 * Loads the skin of the info window, binds its objects and wires the two tab buttons to ShowPage.
 * Loading does not choose a page itself: PageIndex stays -1 until ShowPage is first called, by the
 * owner or by a click.
 */
#include "uUserInfoFormSkinMng.h"

#include "vg_buttons.h"
#include "vg_objects.h"
#include "vg_textbox.h"
#include "vg_v4.h"

void TUserInfoFormSkinMng::LoadUserInfoSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  auto box = [this](const char* n) { return dynamic_cast<TvgTextBox*>(FindObj(n, false)); };
  auto radio = [this](const char* n) { return dynamic_cast<TvgRadioButton*>(FindObj(n, false)); };
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  B_UserInfo = FindObj("B_UserInfo", true);
  B_Contact = FindObj("B_Contact", true);
  for (const char* n : {"Rectangle0", "Rectangle1", "tab_bg", "Text20", "Text13", "Text14", "Text15", "Text16",
                        "Text10", "Text12", "Text18", "Line0", "Text1", "Text2", "Text3", "Text4", "Text5", "Text6",
                        "Text7", "Text8", "Text9", "Image40", "Text11", "Text0"})
    (void)FindObj(n, false);
  P_Contact = FindObj("P_Contact", false);
  P_UserInfo = FindObj("P_UserInfo", false);
  E_RealName = box("E_RealName");
  E_Moblie = box("E_Moblie");
  E_PostCode = box("E_PostCode");
  E_Tel = box("E_Tel");
  E_Addr = box("E_Addr");
  E_HomePage = box("E_HomePage");
  R_Public = radio("R_Public");
  R_UserView = radio("R_UserView");
  R_Private = radio("R_Private");
  // Checks that the four lists exist before Combo is asked for them. Combo yields a reference, so
  // the fields set below are not null.
  for (const char* n : {"C_Sex", "C_Province", "C_Country", "C_City"}) FindObj(n, true);
  C_Sex = &Combo("C_Sex", false);
  C_Province = &Combo("C_Province", false);
  C_Country = &Combo("C_Country", false);
  C_City = &Combo("C_City", false);
  E_UserID = box("E_UserID");
  E_NickName = box("E_NickName");
  E_Age = box("E_Age");
  L_OnlineTime = dynamic_cast<TvgText*>(FindObj("L_OnlineTime", false));
  img_HD = dynamic_cast<TvgImage4*>(FindObj("img_HD", false));
  E_Memo = box("E_Memo");
  B_Cancel = FindObj("B_Cancel", true);
  // These assignments replace any handler the two buttons had. They capture this, so the binder
  // must live as long as the buttons can be clicked.
  B_UserInfo->OnClick = [this](TvgObject*) { ShowPage(0); };
  B_Contact->OnClick = [this](TvgObject*) { ShowPage(1); };
}

// Index 1 hides P_UserInfo, shows P_Contact and holds only B_Contact down. An index other than 0
// or 1 hides both pages and is still stored.
void TUserInfoFormSkinMng::ShowPage(int Index) {
  if (P_UserInfo) P_UserInfo->SetVisible(Index == 0);
  if (P_Contact) P_Contact->SetVisible(Index == 1);
  // The tabs are bound as plain visual objects; one of another class merely goes without the
  // pressed look.
  if (auto* b = dynamic_cast<TvgCustomButton*>(B_UserInfo)) b->SetIsPressed(Index == 0);
  if (auto* b = dynamic_cast<TvgCustomButton*>(B_Contact)) b->SetIsPressed(Index == 1);
  FPage = Index;
  // Comes last, once the visibility of the pages and FPage are settled.
  PlaceNatives();
}
