/*
 * Loads the hint card's skin and binds its pictures and texts, which are cast to their classes.
 * Nearly all of them are optional, so a skin may leave out a car or grade object and the field is
 * simply null.
 */
#include "uUserHintFormSkinMng.h"

#include "vg_objects.h"
#include "vg_v4.h"

void TUserHintFormSkinMng::LoadUserHintSkin(plat::Form& Form) {
  LoadSkin(Form, kSkinFile);
  auto img = [this](const char* n) { return dynamic_cast<TvgImage4*>(FindObj(n, false)); };
  auto txt = [this](const char* n) { return dynamic_cast<TvgText*>(FindObj(n, false)); };
  // Without the background the load fails; the lookups below do not.
  bg = FindObj("bg", true);
  Rectangle0 = FindObj("Rectangle0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  L_Detail = FindObj("L_Detail", false);
  (void)FindObj("Text1", false);
  (void)FindObj("Text2", false);
  I_Grade = img("I_Grade");
  I_UserType = img("I_UserType");
  L_Grade = txt("L_Grade");
  I_Car = img("I_Car");
  L_Car = txt("L_Car");
  I_Face = img("I_Face");
  L_UserID = txt("L_UserID");
  I_Car_Big = img("I_Car_Big");
  L_NickName = txt("L_NickName");
}
