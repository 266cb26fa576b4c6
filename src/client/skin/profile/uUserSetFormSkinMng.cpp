/*
 * Loads the skin of the profile window, binds its objects and makes the five tab buttons switch
 * pages. The load passes through As for typed objects, so a required box of the wrong class ends
 * it with ESkinError. Tabs and pages are tied together only by their position in the arrays, which
 * LoadUserSetSkin and ShowPage must keep in the same order. No page is selected by loading, so
 * PageIndex is -1 until ShowPage runs.
 */
#include "uUserSetFormSkinMng.h"

#include "vg_buttons.h"
#include "vg_objects.h"
#include "vg_textbox.h"
#include "vg_v4.h"

namespace {

// Finds an object and casts it to T. With Required set, an object that exists but has another
// class raises the same error as a missing one; otherwise both cases give null.
template <class T>
T* As(TSkinMng& s, const char* Name, bool Required) {
  TvgVisualObject* o = s.FindObj(Name, Required);
  auto* t = dynamic_cast<T*>(o);
  if (Required && !t) throw ESkinError(std::string(Name) + " 未找到");
  return t;
}

}  // namespace

void TUserSetFormSkinMng::LoadUserSetSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  B_UserInfo = FindObj("B_UserInfo", true);
  B_Contact = FindObj("B_Contact", true);
  B_UserPass = FindObj("B_UserPass", true);
  B_Certify = FindObj("B_Certify", true);
  B_SysSet = FindObj("B_SysSet", true);
  // Frames and labels that are only drawn: looked up so that their layout
  // is recorded.
  for (const char* n : {"Rectangle0", "Rectangle1", "tab_bg", "PngPanel3", "Text20", "Text12", "Text13", "Text14",
                        "Text15", "Text9", "Text11", "Line0", "Text16", "Text1", "Text2", "Text3", "Text4", "Text5",
                        "Text6", "Text7", "Text8", "Image40", "Text10", "PngPanel2", "Text17", "Text18", "Text19",
                        "Text21", "Text22", "Text23", "Text0"})
    (void)FindObj(n, false);
  P_UserInfo = FindObj("P_UserInfo", false);
  P_Contact = FindObj("P_Contact", false);
  P_UserPass = FindObj("P_UserPass", false);
  P_Certify = FindObj("P_Certify", false);
  P_SysSet = FindObj("P_SysSet", false);
  R_0 = As<TvgRadioButton>(*this, "R_0", false);
  R_1 = As<TvgRadioButton>(*this, "R_1", false);
  R_2 = As<TvgRadioButton>(*this, "R_2", false);
  E_RealName = As<TvgTextBox>(*this, "E_RealName", true);
  E_Moblie = As<TvgTextBox>(*this, "E_Moblie", true);
  E_PostCode = As<TvgTextBox>(*this, "E_PostCode", true);
  E_Tel = As<TvgTextBox>(*this, "E_Tel", true);
  E_Addr = As<TvgTextBox>(*this, "E_Addr", true);
  E_HomePage = As<TvgTextBox>(*this, "E_HomePage", true);
  R_Public = As<TvgRadioButton>(*this, "R_Public", false);
  R_UserView = As<TvgRadioButton>(*this, "R_UserView", false);
  R_Private = As<TvgRadioButton>(*this, "R_Private", false);
  E_UserID = As<TvgTextBox>(*this, "E_UserID", true);
  E_NickName = As<TvgTextBox>(*this, "E_NickName", true);
  E_Age = As<TvgTextBox>(*this, "E_Age", true);
  L_OnlineTime = As<TvgText>(*this, "L_OnlineTime", false);
  img_HD = As<TvgImage4>(*this, "img_HD", false);
  L_ChangeHD = FindObj("L_ChangeHD", false);
  E_Memo = As<TvgTextBox>(*this, "E_Memo", true);
  // Required lookups made only for their check: the Combo calls below pass false, so a missing
  // list has to be caught here.
  FindObj("C_Sex", true);
  FindObj("C_Province", true);
  FindObj("C_Country", true);
  FindObj("C_City", true);
  C_Sex = &Combo("C_Sex", false);
  C_Province = &Combo("C_Province", false);
  C_Country = &Combo("C_Country", false);
  C_City = &Combo("C_City", false);
  C_ChangePass = As<TvgCheckBox>(*this, "C_ChangePass", false);
  E_OldPass = As<TvgTextBox>(*this, "E_OldPass", true);
  E_NewPass = As<TvgTextBox>(*this, "E_NewPass", true);
  E_NewPass2 = As<TvgTextBox>(*this, "E_NewPass2", true);
  C_AutoPopSystemMessage = As<TvgCheckBox>(*this, "C_AutoPopSystemMessage", false);
  C_AutoPopChatMessage = As<TvgCheckBox>(*this, "C_AutoPopChatMessage", false);
  C_AutoLogin = As<TvgCheckBox>(*this, "C_AutoLogin", false);
  C_Run = As<TvgCheckBox>(*this, "C_Run", false);
  R_SendMessageCtrlE = As<TvgRadioButton>(*this, "R_SendMessageCtrlE", false);
  R_SendMessageEnter = As<TvgRadioButton>(*this, "R_SendMessageEnter", false);
  B_SetVideoG = FindObj("B_SetVideoG", true);
  B_OK = FindObj("B_OK", true);
  B_Cancel = FindObj("B_Cancel", true);

  // Built only after all five buttons are bound as required, so the loop can use each entry
  // without a null test.
  const std::array<TvgVisualObject*, 5> tabs{B_UserInfo, B_Contact, B_UserPass, B_Certify, B_SysSet};
  for (int i = 0; i < 5; ++i) {
    // Keeps the handler the button already has after loading, because the next assignment would
    // otherwise lose it.
    TvgNotifyEvent own = tabs[i]->OnClick;
    // The index and the old handler are captured by value, as both locals are gone when a click
    // arrives. The page is switched first, then the old handler runs, if there was one. Assigning
    // OnClick again later would drop the page switch.
    tabs[i]->OnClick = [this, i, own](TvgObject* Sender) {
      ShowPage(i);
      if (own) own(Sender);
    };
  }
}

// One pass sets both the page and its button, so showing one hides and releases the rest. For
// Index 3, P_Certify becomes visible and B_Certify is held down, while the other four pairs are
// turned off. An index outside 0 to 4 hides every page.
void TUserSetFormSkinMng::ShowPage(int Index) {
  const std::array<TvgVisualObject*, 5> tabs{B_UserInfo, B_Contact, B_UserPass, B_Certify, B_SysSet};
  const std::array<TvgVisualObject*, 5> pages{P_UserInfo, P_Contact, P_UserPass, P_Certify, P_SysSet};
  for (int i = 0; i < 5; ++i) {
    // Pages are optional in the skin, so each may be null.
    if (pages[i]) pages[i]->SetVisible(i == Index);
    if (auto* b = dynamic_cast<TvgCustomButton*>(tabs[i])) b->SetIsPressed(i == Index);
  }
  // Stored before PlaceNatives, which therefore runs with the new page and visibility in place.
  FPage = Index;
  PlaceNatives();
}
