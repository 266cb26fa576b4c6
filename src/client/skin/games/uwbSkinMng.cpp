/*
 * Loads the scene onto the host control, then binds its objects by name; only bg and the four B_
 * objects are looked up as required.
 */
#include "uwbSkinMng.h"

#include "vg_objects.h"
#include "vg_v4.h"

void TwbSkinMng::LoadWbSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  Fail = FindObj("Fail", false);
  B_Again1 = FindObj("B_Again1", true);
  B_Exit1 = FindObj("B_Exit1", true);
  B_Again = FindObj("B_Again", true);
  B_Exit = FindObj("B_Exit", true);
  ani = FindObj("ani", false);
  win_bg = FindObj("win_bg", false);
  // An object of another class ends as null here, just like a missing one, and the cast throws
  // nothing.
  Win_Gift = dynamic_cast<TvgImage4*>(FindObj("Win_Gift", false));
  Num0 = FindObj("Num0", false);
  Text_OpenLever = dynamic_cast<TvgText*>(FindObj("Text_OpenLever", false));
  Text_OpenName = dynamic_cast<TvgText*>(FindObj("Text_OpenName", false));
  Text_OpenMoney = dynamic_cast<TvgText*>(FindObj("Text_OpenMoney", false));
  BitmapAnimation0 = FindObj("BitmapAnimation0", false);
  cur = FindObj("cur", false);
}
