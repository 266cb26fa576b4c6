/*
 * Loads the skin and binds the objects of the reply editor. Plain FindObj serves where any visual
 * object will do; Need and Maybe add a class check.
 */
#include "uAutoReplyFormSkinMng.h"

#include "uRoomMsgSkinFind.h"
#include "vg_objects.h"
#include "vg_vclhosts.h"

using namespace roommsgskin;

void TAutoReplyFormSkinMng::LoadAutoReplySkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  // Raises ESkinError also when E_Message exists but is not a rich-text editor.
  E_Message = Need<TvgRichEdit>(*this, "E_Message");
  B_OK = FindObj("B_OK", true);
  B_Cancel = FindObj("B_Cancel", true);
  B_Emotion = FindObj("B_Emotion", true);
  Rectangle0 = FindObj("Rectangle0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  Text0 = FindObj("Text0", false);
  Image40 = FindObj("Image40", false);
  PngPanel1 = FindObj("PngPanel1", false);
  Text1 = FindObj("Text1", false);
  L_Num = Maybe<TvgText>(*this, "L_Num");
  Text3 = FindObj("Text3", false);
}
