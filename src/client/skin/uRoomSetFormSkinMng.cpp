/*
 * Fills the fields of three window binders from their scene files. Each load method first has
 * LoadSkin build the scene on the form, then looks objects up by name and stores plain pointers to
 * them. FindObj with true and Need throw ESkinError on failure, while FindObj with false and Maybe
 * leave null. A lookup that throws ends the method midway, with the scene already on the form and
 * the later fields still null.
 */
#include "uRoomSetFormSkinMng.h"

#include "vg_buttons.h"
#include "vg_vclhosts.h"

namespace {

// A required object that must be of class T.
template <class T>
T* Need(TSkinMng& Skin, const char* Name) {
  // FindObj throws by itself for a missing name, so null here means the object exists but is not a
  // T.
  auto* o = dynamic_cast<T*>(Skin.FindObj(Name, true));
  if (!o) throw ESkinError(std::string(Name) + " 未找到");
  return o;
}

template <class T>
T* Maybe(TSkinMng& Skin, const char* Name) {
  // Null stands for both an absent object and one of another class.
  return dynamic_cast<T*>(Skin.FindObj(Name, false));
}

}  // namespace

void TRoomSetAdvFormSkinMng::LoadAdvSkin(plat::Form& Form) {
  // Must come first: FindObj searches below the root that LoadSkin creates, and without a root the
  // next line would throw.
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  // Even an optional lookup does more than fetch a pointer: FindObj also calls InitTags on the
  // object it finds.
  Text0 = FindObj("Text0", false);
  Image40 = FindObj("Image40", false);
  PngPanel0 = FindObj("PngPanel0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  Text1 = FindObj("Text1", false);
  Text2 = FindObj("Text2", false);
  Text3 = FindObj("Text3", false);
  Text5 = FindObj("Text5", false);
  Text6 = FindObj("Text6", false);
  Text7 = FindObj("Text7", false);
  Text8 = FindObj("Text8", false);
  Text9 = FindObj("Text9", false);
  Text10 = FindObj("Text10", false);
  Text12 = FindObj("Text12", false);
  Text14 = FindObj("Text14", false);
  L_UserPass = FindObj("L_UserPass", false);
  L_Robot = FindObj("L_Robot", false);
  L_Robot_RegUserCount = FindObj("L_Robot_RegUserCount", false);
  L_Robot_VipUserCount = FindObj("L_Robot_VipUserCount", false);
  L_Mng = FindObj("L_Mng", false);
  L_RoomMessage = FindObj("L_RoomMessage", false);
  B_OK = FindObj("B_OK", true);
  B_Cancel = FindObj("B_Cancel", true);
  E_RoomName = FindObj("E_RoomName", false);
  E_MaxUserCount = FindObj("E_MaxUserCount", false);
  E_Url_Pub = FindObj("E_Url_Pub", false);
  E_Url_Private = FindObj("E_Url_Private", false);
  E_Url_RoomLogo = FindObj("E_Url_RoomLogo", false);
  E_Robot_RegUserCount = FindObj("E_Robot_RegUserCount", false);
  E_Robot_VipUserCount = FindObj("E_Robot_VipUserCount", false);
  // If C_DisableMic is no TvgCheckBox, the three switches before it are set, while it and the two
  // after it stay null.
  C_DisablePubChat = Need<TvgCheckBox>(*this, "C_DisablePubChat");
  C_DisablePrivateChat = Need<TvgCheckBox>(*this, "C_DisablePrivateChat");
  C_DisableFlower = Need<TvgCheckBox>(*this, "C_DisableFlower");
  C_DisableMic = Need<TvgCheckBox>(*this, "C_DisableMic");
  C_DisableXiaolaba = Need<TvgCheckBox>(*this, "C_DisableXiaolaba");
  C_DisableGuest = Need<TvgCheckBox>(*this, "C_DisableGuest");
}

void TRoomSetStdFormSkinMng::LoadStdSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  Image40 = FindObj("Image40", false);
  PngPanel0 = FindObj("PngPanel0", false);
  Rectangle0 = FindObj("Rectangle0", false);
  Text0 = FindObj("Text0", false);
  Text1 = FindObj("Text1", false);
  Text2 = FindObj("Text2", false);
  Text3 = FindObj("Text3", false);
  Text4 = FindObj("Text4", false);
  Text5 = FindObj("Text5", false);
  Text6 = FindObj("Text6", false);
  Text15 = FindObj("Text15", false);
  L_Mng = FindObj("L_Mng", false);
  B_OK = FindObj("B_OK", true);
  B_Cancel = FindObj("B_Cancel", true);
  E_Content = FindObj("E_Content", false);
  E_RoomPass = FindObj("E_RoomPass", false);
  E_WelCome = FindObj("E_WelCome", false);
  E_RoomMessage = FindObj("E_RoomMessage", false);
  C_DisableGuest = Need<TvgCheckBox>(*this, "C_DisableGuest");
  // Unlike the check box above, a radio button that is missing or of another class raises no
  // error, so test R_unLock to R_2 for null before use.
  R_unLock = Maybe<TvgRadioButton>(*this, "R_unLock");
  R_Lock = Maybe<TvgRadioButton>(*this, "R_Lock");
  R_0 = Maybe<TvgRadioButton>(*this, "R_0");
  R_1 = Maybe<TvgRadioButton>(*this, "R_1");
  R_2 = Maybe<TvgRadioButton>(*this, "R_2");
}

void TRoomSetMngFormSkinMng::LoadMngSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  Image40 = FindObj("Image40", false);
  Text0 = FindObj("Text0", false);
  Text1 = FindObj("Text1", false);
  Text2 = FindObj("Text2", false);
  Text3 = FindObj("Text3", false);
  Text15 = FindObj("Text15", false);
  Rectangle0 = FindObj("Rectangle0", false);
  E_Mng = FindObj("E_Mng", false);
  E_Black = FindObj("E_Black", false);
  B_MngAdd = FindObj("B_MngAdd", true);
  B_MngDel = FindObj("B_MngDel", true);
  B_BlackAdd = FindObj("B_BlackAdd", true);
  B_BlackDel = FindObj("B_BlackDel", true);
  // Both lists must exist as TvgListView4, so neither is null once this method returns.
  List_Mng = Need<TvgListView4>(*this, "List_Mng");
  List_Black = Need<TvgListView4>(*this, "List_Black");
}
