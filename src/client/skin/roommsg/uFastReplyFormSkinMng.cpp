/*
 * Loads the skin, then binds the buttons and the list. List_Message is null if it is absent or not
 * a TvgListBox, so users of the field must test it.
 */
#include "uFastReplyFormSkinMng.h"

#include "uRoomMsgSkinFind.h"
#include "vg_listbox.h"

using namespace roommsgskin;

void TFastReplyFormSkinMng::LoadFastReplySkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  B_Add = FindObj("B_Add", true);
  B_Edit = FindObj("B_Edit", true);
  B_Del = FindObj("B_Del", true);
  B_OK = FindObj("B_OK", true);
  Text0 = FindObj("Text0", false);
  Image40 = FindObj("Image40", false);
  PngPanel0 = FindObj("PngPanel0", false);
  List_Message = Maybe<TvgListBox>(*this, "List_Message");
}
