// Skin binder of the user hint card over the room's user list: loads
// Skin\ui\UserHintForm.UI and finds its named objects (only bg is
// required). Owned by its form; GUI thread only.
#pragma once

#include "uSkinMng.h"

class TvgImage4;
class TvgText;

class TUserHintFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "Skin\\ui\\UserHintForm.UI";

  explicit TUserHintFormSkinMng(TComponent* AOwner = nullptr) : TSkinMng(AOwner) {}
  void LoadUserHintSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgVisualObject* L_Detail = nullptr;
  TvgImage4* I_Grade = nullptr;
  TvgImage4* I_UserType = nullptr;
  TvgText* L_Grade = nullptr;
  TvgImage4* I_Car = nullptr;
  TvgText* L_Car = nullptr;
  TvgImage4* I_Face = nullptr;
  TvgText* L_UserID = nullptr;
  TvgImage4* I_Car_Big = nullptr;
  TvgText* L_NickName = nullptr;
};
