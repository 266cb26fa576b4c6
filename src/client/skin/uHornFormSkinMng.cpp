/*
 * Loads the horn editor's scene and binds its message box, buttons, labels and radio buttons to
 * public fields, with the message box and main buttons mandatory.
 */
#include "uHornFormSkinMng.h"

#include "vg_buttons.h"
#include "vg_objects.h"
#include "vg_vclhosts.h"

void THornFormSkinMng::LoadHornSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  // The editor has nothing to send without its rich-text box.
  E_Message = dynamic_cast<TvgRichEdit*>(FindObj("E_Message", true));
  // Reached when E_Message exists but is not a TvgRichEdit, since a missing one has already thrown
  // in FindObj.
  if (!E_Message) throw ESkinError("E_Message 未找到");
  B_Send = FindObj("B_Send", true);
  B_RoomLink = FindObj("B_RoomLink", true);
  B_Color = FindObj("B_Color", true);
  B_Emotion = FindObj("B_Emotion", true);
  Rectangle0 = FindObj("Rectangle0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  L_Hint = dynamic_cast<TvgText*>(FindObj("L_Hint", false));
  Text1 = dynamic_cast<TvgText*>(FindObj("Text1", false));
  L_Num = dynamic_cast<TvgText*>(FindObj("L_Num", false));
  Text3 = dynamic_cast<TvgText*>(FindObj("Text3", false));
  Text0 = dynamic_cast<TvgText*>(FindObj("Text0", false));
  Image40 = FindObj("Image40", false);
  PngPanelW0 = FindObj("PngPanelW0", false);
  // Each radio button is bound separately, so a skin may supply some and not others; check each
  // one for null.
  C_S = dynamic_cast<TvgRadioButton*>(FindObj("C_S", false));
  C_B = dynamic_cast<TvgRadioButton*>(FindObj("C_B", false));
  C_M = dynamic_cast<TvgRadioButton*>(FindObj("C_M", false));
}
