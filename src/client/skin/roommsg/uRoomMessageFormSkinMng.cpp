/*
 * Loads the skin and binds the objects of the announcement editor, raising ESkinError at the first
 * required one that fails.
 */
#include "uRoomMessageFormSkinMng.h"

#include "uRoomMsgSkinFind.h"
#include "vg_objects.h"
#include "vg_vclhosts.h"

using namespace roommsgskin;

void TRoomMessageFormSkinMng::LoadRoomMessageSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  // Need checks the class as well as the presence, so the field is a usable rich-text editor once
  // loading succeeds.
  E_Message = Need<TvgRichEdit>(*this, "E_Message");
  B_Send = FindObj("B_Send", true);
  B_Emotion = FindObj("B_Emotion", true);
  B_Font = FindObj("B_Font", true);
  Image40 = FindObj("Image40", false);
  PngPanel0 = FindObj("PngPanel0", false);
  Lable1 = Maybe<TvgText>(*this, "Lable1");
  Rectangle0 = FindObj("Rectangle0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  Text2 = FindObj("Text2", false);
}
