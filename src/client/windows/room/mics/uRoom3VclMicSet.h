// The microphone and sound buttons of the room: the microphone button
// (join or leave the microphone queue, or the microphone menu when private
// microphones are on), the speaker and microphone mute buttons, the
// playback and recording sliders, the audio/video menu button and the
// private-microphone manager button. The part owns the private-microphone
// list window (made hidden with the part, freed with it) and offers it
// every room packet.
//
// Every volume passed on is twice the slider's value, rounded half to
// even. Made with the room window, which owns it. GUI thread only.
#pragma once

#include <memory>

#include "types.h"
#include "uRoomPart.h"

class TfrmpMicMngForm;
class TRoom3NetMng;
class TvgVisualObject;

class TRoom3VclMicSet : public TRoomSkinPart {
 public:
  // The state change of a user (the own one changes the microphone
  // button's picture).
  static constexpr Cardinal kCmdUserState = 31015;
  static constexpr Integer kUserStateSize = 92;
  // A slider at 0 in the saved settings starts here.
  static constexpr Integer kDefaultVolume = 50;
  // Room commands of the microphone button.
  static constexpr Byte kCmdJoinQueue = 2;
  static constexpr Byte kCmdLeaveMic = 3;
  // Where the menus open, in the button's own coordinates.
  static constexpr int kMicMenuY = 20;
  static constexpr int kAvSetMenuY = 15;
  static constexpr const char16_t* kPicMicOn = u"skin\\Chat\\Room\\B_Mic3.png";
  static constexpr const char16_t* kPicMicOff = u"skin\\Chat\\Room\\B_Mic2.png";
  static constexpr const char16_t* kHintHidden = u"此操作需解除隐身状态！";
  static constexpr const char16_t* kHintGuest = u"游客禁止排麦！";

  TRoom3VclMicSet(plat::Form& Owner, IRoomInterface* Room, TRoomFormSkinMng* Skin, const TRoomTables& Tables);
  ~TRoom3VclMicSet() override;

  // At each reset of the room window's parts: B_Mic's tag 0, both mute
  // buttons up, sending sound on, the sliders from the saved volumes.
  void Reset();
  // Every room packet: a 31015 of the own user sets B_Mic's picture; then
  // the list window sees the packet.
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len);

  // The buttons' and sliders' actions.
  void B_MicClick();
  void B_AudioOutClick();
  void B_AudioInClick();
  void B_avSetClick();
  void B_PMicMngClick();
  void tb_AudioOutChange();
  void tb_AudioInChange();

  // Twice a slider value as the nearest integer (halves to even).
  static Integer Twice(double Value);

  TfrmpMicMngForm& PMicMngForm() { return *FPMicMngForm; }

 private:
  void BindEvents();
  TRoom3NetMng* Net() const;
  // The screen point of (Dx, Dy) in a skin object.
  void ScreenPoint(TvgVisualObject* Obj, int Dx, int Dy, int& X, int& Y) const;
  bool ButtonDown(TvgVisualObject* Obj) const;
  double SliderValue(TvgVisualObject* Obj) const;

  std::unique_ptr<TfrmpMicMngForm> FPMicMngForm;
};
