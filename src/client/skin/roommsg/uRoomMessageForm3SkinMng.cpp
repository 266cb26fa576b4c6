/*
 * Loads the notice skin and binds its three objects; Text0 is null unless it is a TvgText.
 */
#include "uRoomMessageForm3SkinMng.h"

#include "uRoomMsgSkinFind.h"
#include "vg_objects.h"

using namespace roommsgskin;

void TRoomMessageForm3SkinMng::LoadNoticeSkin(plat::Control& Host) {
  LoadSkin(Host, kSkinFile);
  bg = FindObj("bg", true);
  Rectangle0 = FindObj("Rectangle0", false);
  Text0 = Maybe<TvgText>(*this, "Text0");
}
