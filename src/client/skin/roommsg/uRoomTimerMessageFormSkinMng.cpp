/*
 * Loads the list's scene onto the host control, then looks up its objects by name and keeps the
 * pointers in public fields.
 */
#include "uRoomTimerMessageFormSkinMng.h"

#include "uRoomMsgSkinFind.h"
#include "vg_objects.h"
#include "vg_vclhosts.h"

using namespace roommsgskin;

void TRoomTimerMessageFormSkinMng::LoadTimerListSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  B_Close = FindObj("B_Close", true);
  LV = Need<TvgListView4>(*this, "LV");
  B_Add = FindObj("B_Add", true);
  B_Edit = FindObj("B_Edit", true);
  B_Del = FindObj("B_Del", true);
  B_Cancel = FindObj("B_Cancel", true);
  B_OK = FindObj("B_OK", true);
  // Apart from L_Hint, the lookups from here on pass false, so check these fields for null before
  // use.
  Rectangle0 = FindObj("Rectangle0", false);
  Rectangle1 = FindObj("Rectangle1", false);
  L_Hint = Maybe<TvgText>(*this, "L_Hint");
  Text0 = FindObj("Text0", false);
  Image40 = FindObj("Image40", false);
}
