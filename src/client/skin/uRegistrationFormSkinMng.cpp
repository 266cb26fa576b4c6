/*
 * Loads the registration scene and binds its inputs, buttons and validity marks to public fields.
 * Two local helpers look up the text boxes and frame strips, which are all optional. The
 * acceptance check box is checked for both presence and class.
 */
#include "uRegistrationFormSkinMng.h"

#include "vg_buttons.h"
#include "vg_textbox.h"
#include "vg_v4.h"

void TRegistrationFormSkinMng::LoadRegistrationSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  // box and strip give null for a missing object and for one of another class, so a wrongly typed
  // input looks like an absent one.
  auto box = [this](const char* name) { return dynamic_cast<TvgTextBox*>(FindObj(name, false)); };
  auto strip = [this](const char* name) { return dynamic_cast<TvgMultipleImage4*>(FindObj(name, false)); };
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  Text0 = FindObj("Text0", false);
  Image40 = FindObj("Image40", false);
  Rectangle1 = FindObj("Rectangle1", false);
  // The labels Text1 to Text12 and the pictures Image41 to Image43 are only
  // drawn; they are looked up so that their layout is recorded.
  for (const char* n : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8", "Text9", "Text10",
                        "Text11", "Text12", "Image41", "Image42", "Image43"})
    (void)FindObj(n, false);
  E_NickName = box("E_NickName");
  E_UserPass = box("E_UserPass");
  E_UserPass2 = box("E_UserPass2");
  E_Email = box("E_Email");
  C_Sex = &Combo("C_Sex", false);
  L_Doc = FindObj("L_Doc", false);
  C_Accept = dynamic_cast<TvgCheckBox*>(FindObj("C_Accept", true));
  // A C_Accept of another class would otherwise be left null in a field the header lists as
  // required.
  if (!C_Accept) throw ESkinError("C_Accept 未找到");
  B_Ok = FindObj("B_Ok", true);
  B_Cancel = FindObj("B_Cancel", true);
  il_NickName = strip("il_NickName");
  il_UserPass = strip("il_UserPass");
  il_UserPass2 = strip("il_UserPass2");
  il_Email = strip("il_Email");
  img_UserPass = strip("img_UserPass");
}
