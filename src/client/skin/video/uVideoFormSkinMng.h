// Skin binder of a public microphone slot: a layout panel (the room window
// loads skin\ui\VideoForm.xml or VideoForm2.xml into it) and its named
// objects. A layout without one of the objects the slot cannot do without
// gets one information box naming every missing one; the slot then checks
// each object before it uses it. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "uv2CustMng.h"

class Tv2Lable;
class Tv2Video;
class Tv2vol;
class Tv2Button;
class Tv2Image;

class TVideoFormSkinMng : public Tv2CustMng {
 public:
  TVideoFormSkinMng();

  // Finds the named objects of the loaded layout. Overridden by the slot,
  // which binds its handlers after this.
  virtual void Bind();

  // The objects required to be present whose absence was reported.
  const std::vector<std::string>& MissingObjects() const { return FMissing; }

  Tv2Base* Image1 = nullptr;
  Tv2Lable* L_NickName = nullptr;
  Tv2Lable* L_TimeLeft = nullptr;
  Tv2Video* img_Video = nullptr;
  Tv2vol* vol = nullptr;
  Tv2Button* B_Zoom = nullptr;
  Tv2Button* B_Video = nullptr;
  Tv2Button* B_Audio = nullptr;
  Tv2Button* B_Cap = nullptr;
  Tv2Image* Img_HD = nullptr;
  Tv2Button* B_Cancel = nullptr;
  Tv2Button* B_Get = nullptr;
  Tv2Button* B_Mng = nullptr;
  Tv2Button* B_RecVideo = nullptr;
  Tv2Button* B_RecAudio = nullptr;
  Tv2Button* B_Set = nullptr;

 private:
  std::vector<std::string> FMissing;
};

// The text of the box for a layout missing Names: "not Find obj <name>",
// one line each.
UnicodeString MissingObjectsText(const std::vector<std::string>& Names);
