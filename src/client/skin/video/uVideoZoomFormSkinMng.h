// Skin binder of the zoom window: the layout panel filling the window
// (skin\ui\VideoZoomForm.xml from the skin archive) and its named objects.
// Every object may be missing (the window checks each before use); no
// message is shown. GUI thread only.
#pragma once

#include <functional>

#include "uv2CustMng.h"

class Tv2Button;
class Tv2Lable;

class TVideoZoomFormSkinMng : public Tv2CustMng {
 public:
  static constexpr const char16_t* kSkinFile = u"skin\\ui\\VideoZoomForm.xml";

  TVideoZoomFormSkinMng();
  // Finds the named objects of the loaded layout.
  void Bind();
  // A press on the skin (after the objects had it), in skin coordinates.
  std::function<void(plat::MouseButton b, int X, int Y)> OnSkinMouseDown;

  Tv2Base* PngPanel1 = nullptr;
  Tv2Button* B_ZoomOut = nullptr;
  Tv2Button* B_ZoomIn = nullptr;
  Tv2Lable* L_NickName = nullptr;
  Tv2Button* B_Close = nullptr;
  // Where the window puts its picture.
  Tv2Base* vclVideo = nullptr;

 protected:
  void ImageMouseDown(plat::MouseButton b, unsigned shift, int X, int Y, plat::ClickKind k) override;
};
