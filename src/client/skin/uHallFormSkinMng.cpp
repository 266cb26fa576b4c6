/*
 * Loads the hall scene and binds its controls, labels and two web pages to public fields. Page
 * adds a stricter check for the web pages, which must have a live view as well as the right class.
 * A failed lookup throws at once, so the fields after it keep their earlier values.
 */
#include "uHallFormSkinMng.h"

#include "vg_objects.h"
#include "vg_vclhosts.h"
#include "vg_v4panel.h"

THallFormSkinMng::THallFormSkinMng(TComponent* AOwner) : TSkinMng(AOwner) {}

TvgEWeb4* THallFormSkinMng::Page(const std::string& Name) {
  // A page object with its view: the view exists once the scene sits on
  // the form.
  auto* page = dynamic_cast<TvgEWeb4*>(FindObj(Name, true));
  // FindObj throws by itself for a missing name; an object of another class or one without a view
  // gives the same message here.
  if (!page || !page->Obj()) throw ESkinError(Name + " 未找到");
  return page;
}

void THallFormSkinMng::LoadHallSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  WindowBg = dynamic_cast<TvgWindowBackground*>(bg);
  B_Close = FindObj("B_Close", true);
  B_Min = FindObj("B_Min", true);
  B_Skin = FindObj("B_Skin", true);
  Rectangle0 = FindObj("Rectangle0", false);
  Web_Group = Page("Web_Group");
  Web_RoomList = Page("Web_RoomList");
  B_Hd = FindObj("B_Hd", true);
  img_hd = FindObj("img_hd", false);
  // The cast yields null both for a missing label and for one of another class.
  L_NickName = dynamic_cast<TvgText*>(FindObj("L_NickName", false));
  L_UserID = dynamic_cast<TvgText*>(FindObj("L_UserID", false));
  B_Find = FindObj("B_Find", true);
  B_Pay = FindObj("B_Pay", true);
  B_List = FindObj("B_List", true);
  B_User = FindObj("B_User", true);
  B_BackRoom = FindObj("B_BackRoom", true);
  B_Refresh = FindObj("B_Refresh", true);
  B_Max = FindObj("B_Max", true);
  B_Tab = FindObj("B_Tab", true);
  Text2 = FindObj("Text2", false);
  img_Logo = FindObj("img_Logo", false);
}
