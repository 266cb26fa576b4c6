// Skin binder of the room window: one scene that draws the whole room,
// read from disk. The scene file follows the screen's width (a wide, a
// middle and a small layout), and so does the layout of the three video
// slots. Binds the objects every room part needs (a missing one throws
// ESkinError "<name> 未找到") and those the skin may leave out.
//
// Owned by the room window; the objects live as long as the binder. GUI
// thread only.
#pragma once

#include <array>
#include <map>
#include <string>

#include "types.h"
#include "uSkinMng.h"

class TvgCheckBox;
class TvgImage4;
class TvgText;
class TvgWeb;
class TvgWindowBackground;

class TRoomFormSkinMng : public TSkinMng {
 public:
  // The three layouts: from this width on the wide one, from the middle
  // width on the middle one, below it the small one.
  static constexpr Integer kWideScreen = 1440;
  static constexpr Integer kMiddleScreen = 1225;
  static constexpr const char* kSkinFileWide = "Skin\\ui\\RoomFormH3_B.ui";
  static constexpr const char* kSkinFileMiddle = "Skin\\ui\\RoomFormH3_M.ui";
  static constexpr const char* kSkinFileSmall = "Skin\\ui\\RoomFormH3_S.ui";
  // The video slots' layouts (skin archive): wide screens, the others.
  static constexpr const char16_t* kVideoLayoutWide = u"skin\\ui\\VideoForm2.xml";
  static constexpr const char16_t* kVideoLayout = u"skin\\ui\\VideoForm.xml";

  static constexpr std::size_t kRequiredCount = 62;
  static constexpr std::size_t kOptionalCount = 82;
  // The objects every room skin holds, and those it may leave out.
  static const std::array<const char*, kRequiredCount> kRequired;
  static const std::array<const char*, kOptionalCount> kOptional;

  static const char* SkinFileFor(Integer ScreenWidth);
  static const char16_t* VideoLayoutFor(Integer ScreenWidth);

  explicit TRoomFormSkinMng(TComponent* AOwner = nullptr);

  // Loads the skin for the screen's width (the dialogs' screen) onto Form
  // and binds the objects; throws ESkinError.
  void LoadRoomSkin(plat::Form& Form);
  void LoadRoomSkin(plat::Form& Form, Integer ScreenWidth);

  // The scene's root takes a new size only after the scene's own resize
  // handling: the objects' formulas are evaluated again over the new size.
  void SetBounds(int left, int top, int width, int height) override;

  // A bound object by name (required or optional); null when the skin has
  // no such object or the name is not one of the lists.
  TvgVisualObject* Obj(const std::string& Name) const;

  // ---- The objects the window itself uses.
  TvgVisualObject* bg = nullptr;
  TvgWindowBackground* WindowBg = nullptr;  // bg, when it is a window background
  TvgVisualObject* B_Close = nullptr;
  TvgVisualObject* B_Min = nullptr;
  TvgVisualObject* B_Max = nullptr;
  TvgVisualObject* B_Skin = nullptr;
  TvgVisualObject* B_BackHall = nullptr;
  TvgVisualObject* B_Fav = nullptr;
  TvgVisualObject* B_Mng = nullptr;
  TvgVisualObject* B_Pay = nullptr;
  TvgVisualObject* B_Account = nullptr;
  TvgVisualObject* B_Score2Money = nullptr;
  TvgVisualObject* B_Money2Money = nullptr;
  TvgVisualObject* B_Find = nullptr;
  TvgVisualObject* B_IconNote = nullptr;
  TvgCheckBox* C_Mixer = nullptr;
  TvgWeb* Web_Pub = nullptr;
  TvgWeb* Web_Private = nullptr;
  // Optional: the layout's places and the own user's labels.
  TvgVisualObject* Rectangle0 = nullptr;
  TvgVisualObject* Rectangle1 = nullptr;
  TvgVisualObject* Rectangle2 = nullptr;
  TvgVisualObject* R_Video = nullptr;
  TvgVisualObject* V0 = nullptr;
  TvgVisualObject* V1 = nullptr;
  TvgVisualObject* V2 = nullptr;
  TvgVisualObject* nv_Runway = nullptr;
  TvgVisualObject* nv_RoomMessage = nullptr;
  TvgImage4* img_Hd = nullptr;
  TvgText* L_NickName = nullptr;
  TvgText* L_UserID = nullptr;
  TvgText* L_RoomName = nullptr;
  TvgText* L_UserMoney = nullptr;
  TvgText* L_UserMoney2 = nullptr;
  TvgText* L_UserScore = nullptr;

  // ---- Required objects of the parts' areas.
  TvgWeb* web_Horn = nullptr;
  TvgVisualObject* B_Signal = nullptr;
  TvgVisualObject* Tab_Gift = nullptr;
  TvgVisualObject* Tab_App = nullptr;
  TvgVisualObject* B_BGive = nullptr;
  TvgVisualObject* C_dUser = nullptr;
  TvgVisualObject* C_Num = nullptr;
  std::array<TvgVisualObject*, 6> GiftTab{};  // GiftTab0 .. GiftTab5
  TvgVisualObject* B_NumLock = nullptr;
  TvgVisualObject* B_Mic = nullptr;
  TvgVisualObject* B_AudioOut = nullptr;
  TvgVisualObject* B_AudioIn = nullptr;
  TvgVisualObject* B_avSet = nullptr;
  TvgVisualObject* E_Find = nullptr;
  TvgVisualObject* Tab_User = nullptr;
  TvgVisualObject* Tab_Mng = nullptr;
  TvgVisualObject* Tab_Mic = nullptr;
  TvgVisualObject* Tab_PMic = nullptr;
  TvgVisualObject* B_PMicMng = nullptr;
  TvgVisualObject* List_User = nullptr;
  TvgVisualObject* List_Mic = nullptr;
  TvgVisualObject* List_Mng = nullptr;
  TvgVisualObject* List_PMic = nullptr;
  TvgVisualObject* B_Chat_Sends = nullptr;
  TvgVisualObject* B_Chat_Send = nullptr;
  TvgVisualObject* E_Chat_Content = nullptr;
  TvgVisualObject* C_Chat_dUser2 = nullptr;
  TvgVisualObject* C_Chat_Silent = nullptr;
  TvgVisualObject* B_Chat_Font = nullptr;
  TvgVisualObject* B_Chat_Emotion = nullptr;
  TvgVisualObject* B_Chat_Flower = nullptr;
  TvgVisualObject* B_Chat_Horn = nullptr;
  TvgVisualObject* B_Chat_RoomMessage = nullptr;
  TvgVisualObject* B_Chat_MyCust = nullptr;
  TvgVisualObject* B_Chat_Car = nullptr;
  TvgVisualObject* B_Chat_Set = nullptr;
  TvgVisualObject* B_Chat_Seal = nullptr;
  TvgVisualObject* C_Chat_AutoRep = nullptr;
  TvgVisualObject* B_Chat_VipRoomMessage = nullptr;
  TvgVisualObject* B_HD = nullptr;

 private:
  template <class T>
  T* Typed(const char* Name, bool Required) const;

  std::map<std::string, TvgVisualObject*> FObjs;
};
