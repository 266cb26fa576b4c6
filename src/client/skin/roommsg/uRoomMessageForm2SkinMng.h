// Skin binder of the timed broadcast editor (skin\ui\RoomMessageForm2.UI):
// bg and the four buttons are required; the boxes E_Title, E_Interver and
// the memo E_Message (reached as edits through Edit(name)) are optional.
// Owned by its form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgText;

class TRoomMessageForm2SkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\RoomMessageForm2.UI";
  explicit TRoomMessageForm2SkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadItemSkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* B_Emotion = nullptr;
  TvgVisualObject* B_OK = nullptr;
  TvgVisualObject* B_Cancel = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* PngPanel0 = nullptr;
  TvgText* Lable1 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgText* L_Hint = nullptr;
  TvgVisualObject* E_Message = nullptr;
  TvgVisualObject* PngPanel1 = nullptr;
  TvgVisualObject* Text0 = nullptr;
  TvgVisualObject* Text1 = nullptr;
  TvgVisualObject* E_Title = nullptr;
  TvgVisualObject* E_Interver = nullptr;
};
