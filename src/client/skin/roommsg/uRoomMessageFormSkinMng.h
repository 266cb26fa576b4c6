// Skin binder of the room announcement editor (skin\ui\RoomMessageForm.ui):
// bg, the buttons and the rich-text editor E_Message are required; the
// title text Lable1 and the decoration are optional. Owned by its form; GUI
// thread only.
#pragma once

#include "uSkinMng.h"

class TvgRichEdit;
class TvgText;

class TRoomMessageFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "skin\\ui\\RoomMessageForm.ui";
  explicit TRoomMessageFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadRoomMessageSkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* B_Close = nullptr;
  TvgRichEdit* E_Message = nullptr;
  TvgVisualObject* B_Send = nullptr;
  TvgVisualObject* B_Emotion = nullptr;
  TvgVisualObject* B_Font = nullptr;
  TvgVisualObject* Image40 = nullptr;
  TvgVisualObject* PngPanel0 = nullptr;
  TvgText* Lable1 = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgVisualObject* Text2 = nullptr;
};
