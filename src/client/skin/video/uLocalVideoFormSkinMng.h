// Skin binder of the own-camera window: the layout panel filling the
// window (skin\ui\LocalVideoForm.xml) and its named objects. A layout
// without one of the first eight gets one information box naming every
// missing one; the window then checks each object before it uses it. GUI
// thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "uv2CustMng.h"

class Tv2Lable;
class Tv2Video;
class Tv2vol;
class Tv2Button;

class TLocalVideoFormSkinMng : public Tv2CustMng {
 public:
  static constexpr const char16_t* kSkinFile = u"skin\\ui\\LocalVideoForm.xml";

  TLocalVideoFormSkinMng();
  // Finds the named objects of the loaded layout.
  void Bind();
  const std::vector<std::string>& MissingObjects() const { return FMissing; }
  // A press on the skin (after the objects had it), in skin coordinates.
  std::function<void(plat::MouseButton b, int X, int Y)> OnSkinMouseDown;

  Tv2Base* img_back = nullptr;
  Tv2Lable* L_NickName = nullptr;
  Tv2Base* I_Sigal = nullptr;
  Tv2Button* B_Audio = nullptr;
  Tv2Button* B_Video = nullptr;
  Tv2Video* img_Video = nullptr;
  Tv2vol* vol = nullptr;
  Tv2Base* img_UserType = nullptr;
  Tv2Button* B_Close = nullptr;

 protected:
  void ImageMouseDown(plat::MouseButton b, unsigned shift, int X, int Y, plat::ClickKind k) override;

 private:
  std::vector<std::string> FMissing;
};
