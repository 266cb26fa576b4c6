// Skin binder of the hall window: loads Skin\ui\HallForm.ui and finds its
// named objects. The two pages (Web_Group, Web_RoomList) are web page
// objects of the scene.
#pragma once

#include "uSkinMng.h"

class TvgEWeb4;
class TvgText;
class TvgWindowBackground;

class THallFormSkinMng : public TSkinMng {
 public:
  static constexpr const char* kSkinFile = "Skin\\ui\\HallForm.ui";

  explicit THallFormSkinMng(TComponent* AOwner = nullptr);
  // Loads the skin onto Form and binds the objects; throws ESkinError.
  void LoadHallSkin(plat::Form& Form);

  TvgVisualObject* bg = nullptr;
  TvgWindowBackground* WindowBg = nullptr;  // bg, when it is a window background
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* B_Min = nullptr;
  TvgVisualObject* B_Skin = nullptr;
  TvgVisualObject* Rectangle0 = nullptr;
  TvgEWeb4* Web_Group = nullptr;
  TvgEWeb4* Web_RoomList = nullptr;
  TvgVisualObject* B_Hd = nullptr;
  TvgVisualObject* img_hd = nullptr;
  TvgText* L_NickName = nullptr;
  TvgText* L_UserID = nullptr;
  TvgVisualObject* B_Find = nullptr;
  TvgVisualObject* B_Pay = nullptr;
  TvgVisualObject* B_List = nullptr;
  TvgVisualObject* B_User = nullptr;
  TvgVisualObject* B_BackRoom = nullptr;
  TvgVisualObject* B_Refresh = nullptr;
  TvgVisualObject* B_Max = nullptr;
  TvgVisualObject* B_Tab = nullptr;
  TvgVisualObject* Text2 = nullptr;
  TvgVisualObject* img_Logo = nullptr;

 private:
  TvgEWeb4* Page(const std::string& Name);
};
