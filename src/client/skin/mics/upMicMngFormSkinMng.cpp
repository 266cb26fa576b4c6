/*
 * Loads the scene onto the form and binds its objects by name, with Need adding a class check for
 * the lists and tabs.
 */
#include "upMicMngFormSkinMng.h"

#include "vg_buttons.h"
#include "vg_listbox.h"

namespace {

// A required object that must be of class T.
template <class T>
T* Need(TSkinMng& Skin, const char* Name) {
  // A missing name already throws inside FindObj, so null here means the object exists but is not
  // a T; it gets the same message.
  auto* o = dynamic_cast<T*>(Skin.FindObj(Name, true));
  if (!o) throw ESkinError(std::string(Name) + " 未找到");
  return o;
}

}  // namespace

void TpMicMngFormSkinMng::LoadPMicSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  Image40 = FindObj("Image40", false);
  PngPanel0 = FindObj("PngPanel0", false);
  Text15 = FindObj("Text15", false);
  Rectangle0 = FindObj("Rectangle0", false);
  // Through Need these four are non-null once loading returns.
  List_Friend = Need<TvgListBox>(*this, "List_Friend");
  List_Connect = Need<TvgListBox>(*this, "List_Connect");
  Tab_Friend = Need<TvgButton>(*this, "Tab_Friend");
  Tab_Connect = Need<TvgButton>(*this, "Tab_Connect");
  B_Ref = FindObj("B_Ref", true);
  B_DisConnect = FindObj("B_DisConnect", true);
  B_Del = FindObj("B_Del", true);
}
