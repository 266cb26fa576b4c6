// Skin binder of a private microphone's video window: the layout panel
// filling the window (skin\ui\VideoPMicForm.xml from the skin archive) and
// its named objects. A layout without B_ZoomOut, B_ZoomIn or L_NickName
// gets an information box "not Find obj <name>" for each; every object may
// be missing (the window checks each before use). GUI thread only.
#pragma once

#include <functional>
#include <vector>
#include <string>

#include "uv2CustMng.h"

class Tv2Button;
class Tv2Image;
class Tv2Lable;
class Tv2Video;
class Tv2vol;

class TVideoPMicFormSkinMng : public Tv2CustMng {
 public:
  static constexpr const char16_t* kSkinFile = u"skin\\ui\\VideoPMicForm.xml";

  TVideoPMicFormSkinMng();
  // Finds the named objects of the loaded layout.
  void Bind();
  // The objects whose absence was reported.
  const std::vector<std::string>& MissingObjects() const { return FMissing; }

  // A press on the skin (after the objects had it), in skin coordinates.
  std::function<void(plat::MouseButton b, int X, int Y)> OnSkinMouseDown;
  // Before each paint of the objects (GUI thread): the window puts its
  // latest picture into img_Video here.
  std::function<void()> OnBeforePaint;

  Tv2Base* PngPanel1 = nullptr;
  Tv2Button* B_ZoomOut = nullptr;
  Tv2Button* B_ZoomIn = nullptr;
  Tv2Lable* L_NickName = nullptr;
  Tv2Video* img_Video = nullptr;
  Tv2vol* Vol = nullptr;
  Tv2Button* B_Close = nullptr;
  Tv2Button* B_Audio = nullptr;
  Tv2Button* B_Video = nullptr;
  Tv2Image* Img_UserType = nullptr;

 protected:
  void ImageMouseDown(plat::MouseButton b, unsigned shift, int X, int Y, plat::ClickKind k) override;
  void DoPaintBack(plat::TBitmap32& Buffer) override;

 private:
  std::vector<std::string> FMissing;
};
