// Skin binder of the treasure dig window: its scene file is read from the
// wb folder of the program folder; bg and the four again/exit buttons are
// required.
#pragma once

#include "uSkinMng.h"

class TvgImage4;
class TvgText;

class TwbSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "wb\\skin\\ui\\wb.ui";
  explicit TwbSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  // Loads the skin onto Host and binds the objects; throws ESkinError.
  void LoadWbSkin(plat::Control& Host);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* Fail = nullptr;
  TvgVisualObject *B_Again1 = nullptr, *B_Exit1 = nullptr, *B_Again = nullptr, *B_Exit = nullptr;
  TvgVisualObject *ani = nullptr, *win_bg = nullptr;
  TvgImage4* Win_Gift = nullptr;
  TvgVisualObject* Num0 = nullptr;
  TvgText *Text_OpenLever = nullptr, *Text_OpenName = nullptr, *Text_OpenMoney = nullptr;
  TvgVisualObject *BitmapAnimation0 = nullptr, *cur = nullptr;
};
