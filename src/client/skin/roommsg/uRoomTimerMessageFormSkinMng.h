// Skin binder of the timed broadcasts list (skin\ui\RoomTimerMessageForm.UI):
// bg, the report list LV and the six buttons are required. Owned by its
// form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgListView4;
class TvgText;

class TRoomTimerMessageFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\RoomTimerMessageForm.UI";
  explicit TRoomTimerMessageFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadTimerListSkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgListView4* LV = nullptr;
  TvgVisualObject* B_Add = nullptr;
  TvgVisualObject* B_Edit = nullptr;
  TvgVisualObject* B_Del = nullptr;
  TvgVisualObject* B_Cancel = nullptr;
  TvgVisualObject* B_OK = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgText* L_Hint = nullptr;
  TvgVisualObject* Text0 = nullptr;
  TvgVisualObject* Image40 = nullptr;
};
