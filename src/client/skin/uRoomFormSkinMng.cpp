/*
 * Picks the room scene by screen width, loads it, fits the window to its background and binds the
 * objects by name. LoadRoomSkin fills the map FObjs from the two name lists, then sets the public
 * fields from that map, so a name in neither list cannot be bound. A missing required object
 * throws before the first field is set. Later, SetBounds lays the scene out again when the size
 * changes, and Obj answers lookups by name from the same map.
 */
#include "uRoomFormSkinMng.h"

#include <algorithm>

#include "dialogs.h"
#include "forms.h"
#include "vg_buttons.h"
#include "vg_objects.h"
#include "vg_v4.h"
#include "vg_v4panel.h"
#include "vg_vclhosts.h"

// The array's length must match the number of names. A surplus name fails to compile, but a short
// list compiles and ends in null pointers, which the loading loop would turn into string keys. A
// new required field needs its name here and a higher kRequiredCount.
const std::array<const char*, TRoomFormSkinMng::kRequiredCount> TRoomFormSkinMng::kRequired = {
    "bg",           "B_Close",       "B_Min",          "B_Skin",           "B_Signal",
    "B_Fav",        "B_Mng",         "Tab_Gift",       "Tab_App",          "B_BGive",
    "C_dUser",      "C_Num",         "GiftTab0",       "GiftTab1",         "GiftTab2",
    "GiftTab3",     "GiftTab4",      "GiftTab5",       "B_NumLock",        "web_Horn",
    "B_Pay",        "B_Account",     "B_Score2Money",  "B_Money2Money",    "B_Mic",
    "B_AudioOut",   "B_AudioIn",     "B_avSet",        "C_Mixer",          "B_Find",
    "B_IconNote",   "E_Find",        "Tab_User",       "Tab_Mng",          "Tab_Mic",
    "Tab_PMic",     "B_PMicMng",     "List_User",      "List_Mic",         "Web_Private",
    "B_Chat_Sends", "B_Chat_Send",   "E_Chat_Content", "Web_Pub",          "C_Chat_dUser2",
    "C_Chat_Silent", "B_Chat_Font",  "B_Chat_Emotion", "B_Chat_Flower",    "B_Chat_Horn",
    "B_Chat_RoomMessage", "B_Chat_MyCust", "B_Chat_Car", "B_Chat_Set",     "B_Chat_Seal",
    "C_Chat_AutoRep", "B_Chat_VipRoomMessage", "List_Mng", "List_PMic",    "B_HD",
    "B_BackHall",   "B_Max"};

// A name the skin lacks raises no error and simply gets no entry in FObjs. The length rule of
// kRequired applies here too, with kOptionalCount.
const std::array<const char*, TRoomFormSkinMng::kOptionalCount> TRoomFormSkinMng::kOptional = {
    "Rectangle0",       "Rectangle1",    "Image42",           "nv_RoomMessage", "pg_Gift_App",
    "Image43",          "pg_gift",       "GiftList_sc",       "GiftList_bg",    "GiftBg0",
    "GiftPic0",         "GiftName0",     "GiftEf0",           "Rectangle3",     "Image40",
    "Rectangle4",       "L_UserScore",   "L_UserMoney2",      "L_UserMoney",    "Rectangle7",
    "PngPanelW3",       "tb_AudioOut",   "tb_AudioIn",        "Text9",          "Rectangle8",
    "Image44",          "Layout0",       "Layout1",           "PngPanelW2",     "Rectangle5",
    "Rectangle6",       "Text5",         "Text14",            "R_Video",        "V0",
    "V1",               "V2",            "Rectangle2",        "img_Hd",         "L_NickName",
    "L_UserID",         "PngPanelW0",    "L_RoomName",        "nv_Runway",      "pg_App",
    "B_App_UserCenter", "ShadowEffect2", "B_App_Score2Money", "ShadowEffect1",  "B_App_Dice",
    "ShadowEffect5",    "B_App_Car",     "ShadowEffect6",     "B_App_Sumbo",    "ShadowEffect11",
    "Text0",            "Text1",         "Text2",             "Text3",          "Text4",
    "Text6",            "Text7",         "B_App_Eraser",      "ShadowEffect7",  "Text8",
    "B_App_Guess",      "ShadowEffect8", "B_App_WB",          "ShadowEffect9",  "Text10",
    "B_App_Vokta",      "ShadowEffect0", "B_App_Tarnel",      "ShadowEffect3",  "斗地主",
    "B_App_NN",         "ShadowEffect4", "Text12",            "B_App_Egg",      "ShadowEffect10",
    "Text13",           "Image41"};

// Widths are tested from the largest down and each limit is inclusive: 1440 gives the wide scene,
// 1439 and 1225 the middle one, 1224 the small one.
const char* TRoomFormSkinMng::SkinFileFor(Integer ScreenWidth) {
  if (ScreenWidth >= kWideScreen) return kSkinFileWide;
  if (ScreenWidth >= kMiddleScreen) return kSkinFileMiddle;
  return kSkinFileSmall;
}

// There are only two outcomes here: a width of 1300 gets the middle scene but the same video
// layout as a small screen. Pass the width given to LoadRoomSkin, or the scene and the slots may
// not match.
const char16_t* TRoomFormSkinMng::VideoLayoutFor(Integer ScreenWidth) {
  return ScreenWidth >= kWideScreen ? kVideoLayoutWide : kVideoLayout;
}

TRoomFormSkinMng::TRoomFormSkinMng(TComponent* AOwner) : TSkinMng(AOwner) {}

void TRoomFormSkinMng::LoadRoomSkin(plat::Form& Form) { LoadRoomSkin(Form, plat::Dialogs().ScreenWidth()); }

// Searches FObjs and not the scene, so it works only once LoadRoomSkin has filled the map.
template <class T>
T* TRoomFormSkinMng::Typed(const char* Name, bool Required) const {
  const auto it = FObjs.find(Name);
  T* o = it == FObjs.end() ? nullptr : dynamic_cast<T*>(it->second);
  // An object of another class is as good as none.
  if (!o && Required) throw ESkinError(std::string(Name) + " 未找到");
  return o;
}

void TRoomFormSkinMng::LoadRoomSkin(plat::Form& Form, Integer ScreenWidth) {
  LoadSkin(Form, SkinFileFor(ScreenWidth));
  // The room draws opaque, shaped by its background's round corners, unless
  // the background asks for a see-through window.
  if (auto* wb = dynamic_cast<TvgWindowBackground*>(FindObj("bg", true)); wb && !wb->v4Transparency()) {
    // A bg that is not a TvgWindowBackground skips this block too, and the form stays as LoadSkin
    // left it.
    SetTransparency(false);
    Form.SetLayered(false);
    wb->SetFormRgn();
  }
  // The room's objects are placed by formulas over the window's size: the
  // window takes the size its background asks for before the objects are
  // bound (and their geometry noted).
  if (auto* wb = dynamic_cast<TvgWindowBackground*>(FindObj("bg", true));
      wb && wb->v4FormWidth() > 0 && wb->v4FormHeight() > 0)
    Form.SetBounds(Form.Left(), Form.Top(), wb->v4FormWidth(), wb->v4FormHeight());
  // A repeated load must start empty: an optional object missing from the new scene is not
  // written, so Obj would go on returning the pointer from the earlier scene.
  FObjs.clear();
  // Each object is looked up once, which also takes its geometry snapshot.
  for (const char* name : kRequired) FObjs[name] = FindObj(name, true);
  for (const char* name : kOptional)
    if (TvgVisualObject* o = FindObj(name, false)) FObjs[name] = o;

  // For a name not in the map, at() throws std::out_of_range and not ESkinError, so a field added
  // here but not to kRequired fails at load.
  auto req = [this](const char* n) { return FObjs.at(n); };
  auto opt = [this](const char* n) { return Obj(n); };
  bg = req("bg");
  WindowBg = dynamic_cast<TvgWindowBackground*>(bg);
  B_Close = req("B_Close");
  B_Min = req("B_Min");
  B_Max = req("B_Max");
  B_Skin = req("B_Skin");
  B_BackHall = req("B_BackHall");
  B_Fav = req("B_Fav");
  B_Mng = req("B_Mng");
  B_Pay = req("B_Pay");
  B_Account = req("B_Account");
  B_Score2Money = req("B_Score2Money");
  B_Money2Money = req("B_Money2Money");
  B_Find = req("B_Find");
  B_IconNote = req("B_IconNote");
  // Presence is not enough for these four: an object of another class throws as well. The fields
  // above are already set by then, so after such a failure the binder is only partly bound.
  C_Mixer = Typed<TvgCheckBox>("C_Mixer", true);
  Web_Pub = Typed<TvgWeb>("Web_Pub", true);
  Web_Private = Typed<TvgWeb>("Web_Private", true);
  web_Horn = Typed<TvgWeb>("web_Horn", true);

  Rectangle0 = opt("Rectangle0");
  Rectangle1 = opt("Rectangle1");
  Rectangle2 = opt("Rectangle2");
  R_Video = opt("R_Video");
  V0 = opt("V0");
  V1 = opt("V1");
  V2 = opt("V2");
  nv_Runway = opt("nv_Runway");
  nv_RoomMessage = opt("nv_RoomMessage");
  // An object of another class leaves the field null, while Obj still returns it under the same
  // name.
  img_Hd = Typed<TvgImage4>("img_Hd", false);
  L_NickName = Typed<TvgText>("L_NickName", false);
  L_UserID = Typed<TvgText>("L_UserID", false);
  L_RoomName = Typed<TvgText>("L_RoomName", false);
  L_UserMoney = Typed<TvgText>("L_UserMoney", false);
  L_UserMoney2 = Typed<TvgText>("L_UserMoney2", false);
  L_UserScore = Typed<TvgText>("L_UserScore", false);

  // The class of these objects is not checked; code that needs a more specific type has to cast
  // and test the result.
  B_Signal = req("B_Signal");
  Tab_Gift = req("Tab_Gift");
  Tab_App = req("Tab_App");
  B_BGive = req("B_BGive");
  C_dUser = req("C_dUser");
  C_Num = req("C_Num");
  // The array has six places, so i runs from 0 to 5 and gives GiftTab0 to GiftTab5, as listed in
  // kRequired. The temporary string lives until the end of the statement, which covers the lookup.
  for (std::size_t i = 0; i < GiftTab.size(); ++i) GiftTab[i] = req(("GiftTab" + std::to_string(i)).c_str());
  B_NumLock = req("B_NumLock");
  B_Mic = req("B_Mic");
  B_AudioOut = req("B_AudioOut");
  B_AudioIn = req("B_AudioIn");
  B_avSet = req("B_avSet");
  E_Find = req("E_Find");
  Tab_User = req("Tab_User");
  Tab_Mng = req("Tab_Mng");
  Tab_Mic = req("Tab_Mic");
  Tab_PMic = req("Tab_PMic");
  B_PMicMng = req("B_PMicMng");
  List_User = req("List_User");
  List_Mic = req("List_Mic");
  List_Mng = req("List_Mng");
  List_PMic = req("List_PMic");
  B_Chat_Sends = req("B_Chat_Sends");
  B_Chat_Send = req("B_Chat_Send");
  E_Chat_Content = req("E_Chat_Content");
  C_Chat_dUser2 = req("C_Chat_dUser2");
  C_Chat_Silent = req("C_Chat_Silent");
  B_Chat_Font = req("B_Chat_Font");
  B_Chat_Emotion = req("B_Chat_Emotion");
  B_Chat_Flower = req("B_Chat_Flower");
  B_Chat_Horn = req("B_Chat_Horn");
  B_Chat_RoomMessage = req("B_Chat_RoomMessage");
  B_Chat_MyCust = req("B_Chat_MyCust");
  B_Chat_Car = req("B_Chat_Car");
  B_Chat_Set = req("B_Chat_Set");
  B_Chat_Seal = req("B_Chat_Seal");
  C_Chat_AutoRep = req("C_Chat_AutoRep");
  B_Chat_VipRoomMessage = req("B_Chat_VipRoomMessage");
  B_HD = req("B_HD");
}

void TRoomFormSkinMng::SetBounds(int left, int top, int width, int height) {
  // Compared before the base call, which takes over the new size; afterwards the two would match
  // and the scene would not be laid out again.
  const bool sized = width != Width() || height != Height();
  TSkinMng::SetBounds(left, top, width, height);
  // Root() is null while no scene is loaded. A pure move, such as 0,0 to 50,50 at the same width
  // and height, leaves sized false and skips the work. The root is resized before PlaceNatives, so
  // that the natives are placed after the scene has its new layout.
  if (TvgVisualObject* r = Root(); r && sized) {
    r->Resize();
    PlaceNatives();
  }
}

// Uses find because operator[] would insert a null entry and is not allowed on a const map. Case
// matters: web_Horn is a key, Web_Horn is not.
TvgVisualObject* TRoomFormSkinMng::Obj(const std::string& Name) const {
  const auto it = FObjs.find(Name);
  return it == FObjs.end() ? nullptr : it->second;
}
