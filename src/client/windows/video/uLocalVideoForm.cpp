/*
 * Runs the local camera and microphone sender and shows its picture and sound level in a small
 * window. StartSend configures and starts the sender. Its callbacks pass coded data and preview
 * frames to the room under FRoomCS, and preview frames are also drawn here while the window is
 * shown. The level timer follows two states, sending and visible, so whatever changes either one
 * calls UpdateLevelTimer. Codec threads read atomic copies of the window's state.
 */
#include "uLocalVideoForm.h"

#include <cstring>
#include <string>
#include <vector>

#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uLocalVideoFormSkinMng.h"
#include "uMedlFactory.h"
#include "uQuillet_Intf.h"
#include "uVideoFrameBlock.h"
#include "uv2Button.h"
#include "uv2Progress.h"
#include "uv2Video.h"
#include "yuvcast.h"

namespace {

// The closed-video picture of the preview (application folder).
constexpr const char* kVideoClose = "skin/oem/VideoClose_M.png";

UnicodeString VideoClosePicture() { return plat::FromUtf8(plat::AppPath() + kVideoClose); }

}  // namespace

TLocalVideoForm::TLocalVideoForm(plat::Form* Owner) : TLocalVideoFormBase(Owner), TRoomPartLog("TLocalVideoForm") {
  // The factory may give no sender. The window still works then, and each later use of FSender
  // checks for null.
  FSender = MedlFactories().NewSender();
  if (FSender) {
    FSender->SetOnPreviewFrame(&PreviewCb, this);
    FSender->SetOnAudioData(&AudioDataCb, this);
    FSender->SetOnVideoData(&VideoDataCb, this);
    FSender->SetVolume(100);
  }
  if (Skin().img_Video) {
    Skin().img_Video->SetSkinFileName(VideoClosePicture());
    // The width is saved here so that OnPreview need not ask the layout object from a codec
    // thread; without img_Video it stays 320.
    FPreviewW = Skin().img_Video->Width();
  }
  if (Skin().vol) Skin().vol->SetVol(0);
  FTimer = std::make_unique<TsTimer>();
  FTimer->SetEnabled(false);
  FTimer->SetInterval(kLevelMs);
  FTimer->SetOnTimer([this](TsTimer*) { OnLevelTimer(); });
}

TLocalVideoForm::~TLocalVideoForm() {
  // The timer goes first because its tick reads the sender. The callbacks are then detached before
  // Stop, and the sender is released last.
  FTimer.reset();
  if (FSender) {
    // No callback may run into a half-freed window.
    FSender->SetOnPreviewFrame(nullptr, nullptr);
    FSender->SetOnAudioData(nullptr, nullptr);
    FSender->SetOnVideoData(nullptr, nullptr);
    FSender->Stop();
  }
  FSender.reset();
}

void TLocalVideoForm::SetRoomIntf(IRoomInterface* Room) {
  {
    // The callbacks hold this lock for the whole call into the room, so once it is taken here none
    // of them is still using the old pointer.
    std::lock_guard lock(FRoomCS);
    FRoom = Room;
  }
  Note("SetRoomIntf");
}

IRoomInterface* TLocalVideoForm::RoomIntf() const {
  std::lock_guard lock(FRoomCS);
  return FRoom;
}

void TLocalVideoForm::StartSend(Word Port) {
  Note("StartSend " + std::to_string(Port));
  // A repeated start on the same port skips Init too, so changed settings are picked up only by a
  // start after StopSend or on another port.
  if (FSending && Port == FPort) return;
  // Another microphone while sending: the stream moves to its port.
  if (FSending && FSender) FSender->Stop();
  // Cleared before the sender check, so Sending() stays false when there is no sender.
  FSending = false;
  if (!FSender) return;
  Tv3ConfigMng* cfg = Common ? Common->ConfigMng.get() : nullptr;
  if (cfg)
    FSender->Init(2, cfg->VideoFrameRate, cfg->VideoQuetily, cfg->AudioMode, cfg->AudioDSP ? 1 : 0, 0, 0, 0, 0);
  else
    FSender->Init(2, 3, 25, 0, 0, 0, 0, 0, 0);
  FSender->SetUserID(Common ? Common->UserID : 0);
  FSender->SetServerIP(Common ? Common->AvServerIP : 0);
  FSender->SetServerPort(Port);
  const Integer fixed = cfg ? cfg->VideoDrvIndex : 0;
  FSender->SetAudioInDevice(cfg ? cfg->AudioInDrvIndex : 0);
  FSender->SetVideoDevice(fixed);
  // A factory without a counting function counts as 0 cameras. With 3 cameras and no choice
  // stored, device 2 is taken; with one camera, or a stored choice, the configured index stands.
  const Integer cameras = MedlFactories().VideoDeviceCount ? MedlFactories().VideoDeviceCount() : 0;
  // With several cameras and none chosen, the last one (most often the one
  // plugged in last).
  if (cameras >= 2 && !(cfg && cfg->VideoDrvIndexHasSet))
    FSender->SetVideoDevice(cameras - 1);
  else
    FSender->SetVideoDevice(fixed);
  // Start comes after the user, server, port and devices have been set, so the stream begins with
  // all of them in place.
  FSender->Start();
  FSending = true;
  FPort = Port;
  UpdateLevelTimer();
}

void TLocalVideoForm::StopSend() {
  Note("StopSend");
  // FPort keeps its old value, but with FSending false a later StartSend on that same port does
  // start again.
  FSending = false;
  if (FSender) FSender->Stop();
  UpdateLevelTimer();
}

Word TLocalVideoForm::GetAudioLevel() { return FSender ? FSender->GetAudioLevel() : Word(0); }

void TLocalVideoForm::SetVolume(Integer Value) {
  Note("SetVolume " + std::to_string(Value));
  if (FSender) FSender->SetVolume(Value);
}

void TLocalVideoForm::SetAudioEnabled(bool Enabled) {
  Note(std::string("SetAudioEnabled ") + (Enabled ? "1" : "0"));
  if (FSender) FSender->SetAudioEnabled(Enabled ? 1 : 0);
  // A pressed button means switched off, hence the negation.
  if (Skin().B_Audio) Skin().B_Audio->SetIsDown(!Enabled);
}

void TLocalVideoForm::SetVideoEnabled(bool Enabled) {
  Note(std::string("SetVideoEnabled ") + (Enabled ? "1" : "0"));
  if (FSender) FSender->SetVideoEnabled(Enabled ? 1 : 0);
  if (Skin().B_Video) Skin().B_Video->SetIsDown(!Enabled);
  if (!Enabled && Skin().img_Video) Skin().img_Video->ShowBackImage();
  Skin().Invalidate2();
}

void TLocalVideoForm::SetVisible(bool on) {
  // A call that changes nothing returns here, so it leaves no entry in the journal.
  if (on == Visible()) return;
  plat::Form::SetVisible(on);
  FShown = on;
  Note(on ? "Show" : "Hide");
  UpdateLevelTimer();
}

void TLocalVideoForm::Show(plat::Activation how) {
  TLocalVideoFormBase::Show(how);
  // FShown is what OnPreview tests on the codec's threads, in place of Visible().
  FShown = true;
  UpdateLevelTimer();
}

bool TLocalVideoForm::LevelTimerRunning() const { return FTimer && FTimer->GetEnabled(); }

void TLocalVideoForm::UpdateLevelTimer() {
  if (FTimer) FTimer->SetEnabled(FSending && Visible());
}

void TLocalVideoForm::OnLevelTimer() {
  if (!Visible()) return;
  const Integer level = GetAudioLevel();
  // FLevel begins at -1 and a level is an unsigned Word, so the first tick always draws; after
  // that only a changed level repaints.
  if (level == FLevel) return;
  FLevel = level;
  if (Skin().vol) Skin().vol->SetVol(level);
  Skin().Invalidate2();
}

void TLocalVideoForm::B_AudioClick() {
  if (!Skin().B_Audio) return;
  const bool down = !Skin().B_Audio->IsDown();
  Skin().B_Audio->SetIsDown(down);
  // The button turns first and the room is told the opposite: a press that leaves it down calls
  // SetSendAudio(false). The sender is not touched here, and without a room only the button
  // changes.
  if (IRoomInterface* r = RoomIntf()) r->SetSendAudio(!down);
}

void TLocalVideoForm::B_VideoClick() {
  if (!Skin().B_Video) return;
  const bool down = !Skin().B_Video->IsDown();
  Skin().B_Video->SetIsDown(down);
  if (IRoomInterface* r = RoomIntf()) r->SetSendVideo(!down);
  if (down && Skin().img_Video) {
    Skin().img_Video->ShowBackImage();
    Skin().Invalidate2();
  }
}

void TLocalVideoForm::B_CloseClick() {
  // Only the preview goes; the sender keeps sending.
  Hide();
}

// ---- the codec's threads

void TLocalVideoForm::PreviewCb(void* Owner, const TVideoFrame* Frame, Integer Size) {
  static_cast<TLocalVideoForm*>(Owner)->OnPreview(Frame, Size);
}

void TLocalVideoForm::VideoDataCb(void* Owner, const void* Buf, Integer Len) {
  auto* self = static_cast<TLocalVideoForm*>(Owner);
  // The lock is held during the call and std::mutex is not recursive, so the room must not call
  // SetRoomIntf or RoomIntf on this thread from inside the handler.
  std::lock_guard lock(self->FRoomCS);
  if (self->FRoom) self->FRoom->OnLocalVideoData(Buf, Len);
}

void TLocalVideoForm::AudioDataCb(void* Owner, const void* Buf, Integer Len) {
  auto* self = static_cast<TLocalVideoForm*>(Owner);
  std::lock_guard lock(self->FRoomCS);
  if (self->FRoom) self->FRoom->OnLocalAudioData(Buf, Len);
}

void TLocalVideoForm::OnPreview(const void* Frame, Integer Size) {
  {
    // The room gets the frame before the tests below, so it receives pictures even while this
    // window is hidden. The lock is dropped before the slower drawing.
    std::lock_guard lock(FRoomCS);
    if (FRoom) FRoom->OnLocalVideoFrame(const_cast<void*>(Frame), Size);
  }
  if (!FShown.load() || !FSender || !FSender->GetVideoActive()) return;
  const Integer n = videoblock::PixelBytes(Frame, Size);
  Tv2Video* video = Skin().img_Video;
  if (n <= 0 || !video) return;
  // A picture of its own for this call: top row first for the drawing.
  std::vector<Byte> bgr(static_cast<std::size_t>(videoblock::kPixelBytes), 0);
  // If n is less than the full picture, the remaining bytes stay zero.
  std::memcpy(bgr.data(), videoblock::Pixels(Frame), static_cast<std::size_t>(n));
  // The flip works in place, which is why it runs on the copy and not on the codec's frame.
  rgb_mirror(bgr.data(), videoblock::kWidth, videoblock::kHeight);
  const Tv2Frame24 f{bgr.data(), videoblock::kWidth, videoblock::kHeight, videoblock::kPitch};
  const Integer w = FPreviewW.load();
  // The height is three quarters of the width, rounded to the nearest: 320 gives 962 / 4 = 240,
  // and 321 gives 965 / 4 = 241.
  if (w > 0 && video->DrawFrame(f, w, (w * 3 + 2) / 4)) {
    // Only frames that DrawFrame accepted are counted and marked for repainting.
    FPreviews.fetch_add(1);
    Skin().SetAniChangedCount(1);
  }
}
