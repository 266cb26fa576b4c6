/*
 * Loads the skin and binds the objects of the broadcast editor. Only the two labels are cast, to
 * TvgText; the input boxes stay plain visual objects.
 */
#include "uRoomMessageForm2SkinMng.h"

#include "uRoomMsgSkinFind.h"
#include "vg_objects.h"

using namespace roommsgskin;

void TRoomMessageForm2SkinMng::LoadItemSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  B_Emotion = FindObj("B_Emotion", true);
  B_OK = FindObj("B_OK", true);
  B_Cancel = FindObj("B_Cancel", true);
  Image40 = FindObj("Image40", false);
  PngPanel0 = FindObj("PngPanel0", false);
  Lable1 = Maybe<TvgText>(*this, "Lable1");
  Rectangle1 = FindObj("Rectangle1", false);
  L_Hint = Maybe<TvgText>(*this, "L_Hint");
  // This and the other two input boxes may be null, and a missing one raises no error here.
  E_Message = FindObj("E_Message", false);
  PngPanel1 = FindObj("PngPanel1", false);
  Text0 = FindObj("Text0", false);
  Text1 = FindObj("Text1", false);
  E_Title = FindObj("E_Title", false);
  E_Interver = FindObj("E_Interver", false);
}
