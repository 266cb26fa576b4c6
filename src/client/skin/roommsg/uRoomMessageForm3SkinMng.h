// Skin binder of the room notice strip (skin\ui\RoomMessageForm3.UI): bg is
// required, the notice text Text0 optional. Owned by its panel; GUI thread
// only.
#pragma once

#include "uSkinMng.h"

class TvgText;

class TRoomMessageForm3SkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\RoomMessageForm3.UI";
  explicit TRoomMessageForm3SkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadNoticeSkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgText* Text0 = nullptr;
};
