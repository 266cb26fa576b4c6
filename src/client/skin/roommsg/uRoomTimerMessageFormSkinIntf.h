// Skin binder of the timed broadcasts list built from an XML layout
// (skin\xml\RoomTimerMessageForm.xml from the skin archive): the layout
// panel filling the window and its named objects. Each of the six buttons
// that is missing gets the information box "not Find obj <name>"; the
// window checks every object before it uses it.
//
// The scene generation has a binder of the same name (uRoomTimerMessage-
// FormSkinMng.h); this one lives in the namespace v2layout. GUI thread
// only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "uv2CustMng.h"

class Tv2Button;
class Tv2Lable;
class Tv2ListView;

namespace v2layout {

class TRoomTimerMessageFormSkinMng : public Tv2CustMng {
 public:
  static constexpr const char16_t* kSkinFile = u"skin\\xml\\RoomTimerMessageForm.xml";

  TRoomTimerMessageFormSkinMng() = default;
  // Finds the named objects of the loaded layout.
  void Bind();
  const std::vector<std::string>& MissingObjects() const { return FMissing; }
  // A press on the skin (after the objects had it), in skin coordinates.
  std::function<void(plat::MouseButton b, int X, int Y)> OnSkinMouseDown;

  Tv2Button* B_Cancel = nullptr;
  Tv2Button* B_close = nullptr;
  Tv2Button* B_Add = nullptr;
  Tv2Button* B_Edit = nullptr;
  Tv2Button* B_Del = nullptr;
  Tv2Button* B_Ok = nullptr;
  Tv2Base* PngPanel1 = nullptr;
  Tv2Lable* Lable1 = nullptr;
  Tv2Base* PngPanel2 = nullptr;
  Tv2Lable* L_Hint = nullptr;
  Tv2ListView* LV = nullptr;

 protected:
  void ImageMouseDown(plat::MouseButton b, unsigned shift, int X, int Y, plat::ClickKind k) override;

 private:
  std::vector<std::string> FMissing;
};

}  // namespace v2layout
