// What the microphone tests read of a private video window's layout
// objects. The layouts' framework cannot share a unit with the room
// window's scene, so this unit reads them for the tests.
#pragma once

#include <string>
#include <vector>

#include "bitmap32.h"
#include "types.h"

class TVideoPMicForm;

namespace pmicprobe {

struct View {
  std::string Nick, TypePicture, VideoBack;
  int Vol = -1;
  bool AudioDown = false, VideoDown = false;
  // The placeholder picture of img_Video was found and read.
  bool VideoBackLoaded = false;
  std::vector<std::string> Missing;
};

View Look(TVideoPMicForm& Form);
// Runs the click handler of the named object.
void ClickObj(TVideoPMicForm& Form, const char* Name);
// The picture img_Video shows now.
plat::TBitmap32 Picture(TVideoPMicForm& Form);
// img_Video's rectangle in the window.
void VideoRect(TVideoPMicForm& Form, int& Left, int& Top, int& Width, int& Height);
// A fresh binder bound to a layout document: the objects it reported
// missing.
std::vector<std::string> BindLayout(const std::string& Xml);

}  // namespace pmicprobe
