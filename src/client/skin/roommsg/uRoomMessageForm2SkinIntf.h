// Skin binder of the timed broadcast editor built from an XML layout
// (skin\xml\RoomMessageForm2.xml from the skin archive). Each of the four
// buttons that is missing gets the information box "not Find obj <name>";
// the boxes and labels are optional.
//
// The scene generation has a binder of the same name (uRoomMessageForm2-
// SkinMng.h); this one lives in the namespace v2layout. GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "uv2CustMng.h"

class Tv2Button;
class Tv2Edit;
class Tv2Lable;
class Tv2Memo;

namespace v2layout {

class TRoomMessageForm2SkinMng : public Tv2CustMng {
 public:
  static constexpr const char16_t* kSkinFile = u"skin\\xml\\RoomMessageForm2.xml";

  TRoomMessageForm2SkinMng() = default;
  void Bind();
  const std::vector<std::string>& MissingObjects() const { return FMissing; }
  std::function<void(plat::MouseButton b, int X, int Y)> OnSkinMouseDown;

  Tv2Button* B_Cancel = nullptr;
  Tv2Button* B_close = nullptr;
  Tv2Button* B_Emotion = nullptr;
  Tv2Button* B_OK = nullptr;
  Tv2Base* PngPanel1 = nullptr;
  Tv2Lable* Lable1 = nullptr;
  Tv2Base* PngPanel2 = nullptr;
  Tv2Lable* L_Hint = nullptr;
  Tv2Memo* E_Message = nullptr;
  Tv2Lable* Lable2 = nullptr;
  Tv2Edit* E_Interver = nullptr;
  Tv2Lable* Lable3 = nullptr;
  Tv2Edit* E_Title = nullptr;

 protected:
  void ImageMouseDown(plat::MouseButton b, unsigned shift, int X, int Y, plat::ClickKind k) override;

 private:
  std::vector<std::string> FMissing;
};

}  // namespace v2layout
