/*
 * Reads and drives the widgets of a microphone slot and of the own-camera window for tests that
 * see just plain values. Calls on a slot first go through Real, which turns the abstract slot into
 * the concrete one; calls on the camera window go through its skin object. The View functions copy
 * the widget state into a struct, so a test holds a snapshot and must take a new one after each
 * step it wants to check.
 */
#include "video_slot_probe.h"

#include <stdexcept>

#include "text.h"
#include "uLocalVideoForm.h"
#include "uLocalVideoFormSkinMng.h"
#include "uRoom3VclVideo.h"
#include "uv2Button.h"
#include "uv2Image.h"
#include "uv2Lable.h"
#include "uv2Progress.h"
#include "uv2Video.h"

namespace videoprobe {

namespace {

// Gives the concrete slot behind the interface. Another implementation of the slot ends in a
// logic_error with a clear text, so no caller has to test for null.
TRoom3VclVideo& Real(TRoomVideoSlot& Slot) {
  auto* v = dynamic_cast<TRoom3VclVideo*>(&Slot);
  if (!v) throw std::logic_error("not a TRoom3VclVideo");
  return *v;
}

}  // namespace

// A layout may lack objects, so each widget pointer is tested before use. What belongs to a
// missing widget keeps the default of SlotView or reads as false, and its name is to be looked up
// in Missing.
SlotView View(TRoomVideoSlot& Slot) {
  TRoom3VclVideo& s = Real(Slot);
  SlotView r;
  if (s.L_NickName) {
    r.Nick = plat::ToUtf8(s.L_NickName->Caption());
    r.NickColor = s.L_NickName->FontColor();
    r.NickClickable = s.L_NickName->IsHitTest();
  }
  if (s.L_TimeLeft) {
    r.TimeLeft = plat::ToUtf8(s.L_TimeLeft->Caption());
    r.TimeLeftVisible = s.L_TimeLeft->Visible();
  }
  if (s.img_Video) r.VideoBack = plat::ToUtf8(s.img_Video->SkinFileName());
  if (s.Img_HD) r.Face = plat::ToUtf8(s.Img_HD->SkinFileName());
  // The order must stay that of the list beside Enabled and Visible in the header, since tests
  // reach the buttons by index.
  const std::array<Tv2Button*, 6> six = {s.B_Audio, s.B_Video, s.B_Zoom, s.B_Cap, s.B_RecAudio, s.B_RecVideo};
  for (std::size_t i = 0; i < six.size(); ++i) {
    r.Enabled[i] = six[i] && six[i]->Enable();
    r.Visible[i] = six[i] && six[i]->Visible();
  }
  r.VideoDown = s.B_Video && s.B_Video->IsDown();
  r.AudioDown = s.B_Audio && s.B_Audio->IsDown();
  r.CancelVisible = s.B_Cancel && s.B_Cancel->Visible();
  r.GetVisible = s.B_Get && s.B_Get->Visible();
  r.MngVisible = s.B_Mng && s.B_Mng->Visible();
  r.MngDown = s.B_Mng && s.B_Mng->IsDown();
  // -1 tells a layout without a meter from a silent one, which gives 0.
  r.Vol = s.vol ? s.vol->Vol() : -1;
  r.Countdown = s.CountdownRunning();
  r.LevelTimer = s.LevelTimerRunning();
  r.TimeLeftMs = s.TimeLeft();
  r.FramesDrawn = s.FramesDrawn();
  r.Missing = s.MissingObjects();
  return r;
}

// A name the layout doesn't have throws, so a misspelt button fails the test instead of passing as
// a click without effect.
void ClickObj(TRoomVideoSlot& Slot, const char* Name) {
  Tv2Base* o = Real(Slot).FindObjByName(Name);
  if (!o) throw std::logic_error(std::string("no object ") + Name);
  o->DoClick();
}

plat::TBitmap32 VideoPicture(TRoomVideoSlot& Slot) {
  TRoom3VclVideo& s = Real(Slot);
  return s.img_Video ? s.img_Video->Bitmap() : plat::TBitmap32();
}

bool LatestFrame(TRoomVideoSlot& Slot, std::vector<Byte>& Bgr) { return Real(Slot).LatestFrame(Bgr); }

int VideoWidth(TRoomVideoSlot& Slot) {
  TRoom3VclVideo& s = Real(Slot);
  return s.img_Video ? s.img_Video->Width() : 0;
}

plat::Rect ObjRect(TRoomVideoSlot& Slot, const char* Name) {
  const Tv2Base* o = Real(Slot).FindObjByName(Name);
  return o ? plat::Rect{o->Left(), o->Top(), o->Right(), o->Bottom()} : plat::Rect{};
}

void RepaintAll(TRoomVideoSlot& Slot) { Real(Slot).InvalidateWithObj(); }

std::string TimeLeftText(int Ms) { return plat::ToUtf8(TRoom3VclVideo::TimeLeftText(Ms)); }
std::string BackPictureFor(int ScreenWidth) { return plat::ToUtf8(TRoom3VclVideo::BackPictureFor(ScreenWidth)); }

void OnHolder(TRoomVideoSlot& Slot, std::function<void(Cardinal)> Fn) { Real(Slot).OnHolderChanged = std::move(Fn); }

void PostZoomClosed(TRoomVideoSlot& Slot, std::function<void()> OnClosed) {
  TRoom3VclVideo& s = Real(Slot);
  // The handler is put in place before the post and replaces the one set earlier.
  s.OnZoomClosed = std::move(OnClosed);
  s.PostZoomClosed();
}

void SetSinks(TRoomVideoSlot& Slot, std::function<void(const void*, Integer)> Audio,
              std::function<void(const void*, Integer)> Video) {
  Real(Slot).SetAudioSink(std::move(Audio));
  Real(Slot).SetVideoSink(std::move(Video));
}

LocalView View(TLocalVideoForm& Form) {
  TLocalVideoFormSkinMng& s = Form.Skin();
  LocalView r;
  if (s.img_Video) r.VideoBack = plat::ToUtf8(s.img_Video->SkinFileName());
  r.VideoDown = s.B_Video && s.B_Video->IsDown();
  r.AudioDown = s.B_Audio && s.B_Audio->IsDown();
  r.Vol = s.vol ? s.vol->Vol() : -1;
  r.Missing = s.MissingObjects();
  return r;
}

void ClickObj(TLocalVideoForm& Form, const char* Name) {
  Tv2Base* o = Form.Skin().FindObjByName(Name);
  if (!o) throw std::logic_error(std::string("no object ") + Name);
  o->DoClick();
}

plat::TBitmap32 VideoPicture(TLocalVideoForm& Form) {
  TLocalVideoFormSkinMng& s = Form.Skin();
  return s.img_Video ? s.img_Video->Bitmap() : plat::TBitmap32();
}

}  // namespace videoprobe
