// What the video tests read of a microphone slot and of the own-camera
// window's layout objects. The layouts' framework cannot share a unit with
// the room window's scene, so this unit reads them for the tests.
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap32.h"
#include "types.h"

class TRoomVideoSlot;
class TLocalVideoForm;

namespace videoprobe {

struct SlotView {
  std::string Nick, NickColor, TimeLeft, VideoBack, Face;
  bool NickClickable = false, TimeLeftVisible = false;
  // B_Audio, B_Video, B_Zoom, B_Cap, B_RecAudio, B_RecVideo.
  std::array<bool, 6> Enabled{}, Visible{};
  bool VideoDown = false, AudioDown = false;
  bool CancelVisible = true, GetVisible = true, MngVisible = true, MngDown = false;
  int Vol = 0;
  bool Countdown = false, LevelTimer = false;
  int TimeLeftMs = 0;
  int FramesDrawn = 0;
  std::vector<std::string> Missing;
};

SlotView View(TRoomVideoSlot& Slot);
// Clicks the named object of the slot (its click handler).
void ClickObj(TRoomVideoSlot& Slot, const char* Name);
// The picture the slot's video object shows now.
plat::TBitmap32 VideoPicture(TRoomVideoSlot& Slot);
// The latest frame kept by the slot, top row first (false before one).
bool LatestFrame(TRoomVideoSlot& Slot, std::vector<Byte>& Bgr);
int VideoWidth(TRoomVideoSlot& Slot);
// A layout object's rectangle in the slot (empty when there is none).
plat::Rect ObjRect(TRoomVideoSlot& Slot, const char* Name);
// Paints the whole slot layout again, as a change of anything would.
void RepaintAll(TRoomVideoSlot& Slot);
// The countdown text of a remaining time, and the slot picture for a
// screen width.
std::string TimeLeftText(int Ms);
std::string BackPictureFor(int ScreenWidth);
// Who the slot tells of a new holder.
void OnHolder(TRoomVideoSlot& Slot, std::function<void(Cardinal)> Fn);
// The message-1135 post of the slot.
void PostZoomClosed(TRoomVideoSlot& Slot, std::function<void()> OnClosed);
// A data sink on the slot (the recorders' place).
void SetSinks(TRoomVideoSlot& Slot, std::function<void(const void*, Integer)> Audio,
              std::function<void(const void*, Integer)> Video);

// The own-camera window's layout objects.
struct LocalView {
  std::string VideoBack;
  bool VideoDown = false, AudioDown = false;
  int Vol = 0;
  std::vector<std::string> Missing;
};
LocalView View(TLocalVideoForm& Form);
void ClickObj(TLocalVideoForm& Form, const char* Name);
plat::TBitmap32 VideoPicture(TLocalVideoForm& Form);

}  // namespace videoprobe
