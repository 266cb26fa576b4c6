// The own-camera window: owns the logged-in user's camera and microphone
// sender for the whole run. The room starts it on the port of the
// microphone the own user gets and stops it when he leaves; the sender's
// coded audio and video and its preview go to the room window (which hands
// them to the slot the own user holds), and the window itself, when shown,
// is a small floating preview with a level meter. Made hidden by the hall
// (its owner). Every call is kept in the part's journal (uRoomPart.h).
//
// Threads: the codec calls the preview and data callbacks on its own
// threads; they reach the room through a pointer that SetRoomIntf changes
// only between two callbacks, and draw the preview through the video
// object's own thread-safe drawing; they touch no other layout object.
// Everything else is GUI thread only.
#pragma once

#include <atomic>
#include <mutex>

#include "intf.h"
#include "types.h"
#include "uLocalVideoFormBase.h"
#include "uRoomPart.h"
#include "umedl_Intf.h"

class IRoomInterface;
class TsTimer;

class TLocalVideoForm : public TLocalVideoFormBase, public TRoomPartLog {
 public:
  static constexpr Cardinal kLevelMs = 80;

  explicit TLocalVideoForm(plat::Form* Owner);
  ~TLocalVideoForm() override;

  // Waits for a callback that is forwarding to the old room.
  void SetRoomIntf(IRoomInterface* Room);
  IRoomInterface* RoomIntf() const;
  // Starts sending to the room's audio/video server on Port. While sending
  // on another port the sender restarts on Port; on the same port nothing
  // changes.
  void StartSend(Word Port);
  void StopSend();
  Word GetAudioLevel();
  // The sender's recording volume and its audio and video switches.
  void SetVolume(Integer Value);
  void SetAudioEnabled(bool Enabled);
  void SetVideoEnabled(bool Enabled);
  bool Sending() const { return FSending; }
  Word SendPort() const { return FPort; }
  // The sender (null only when the codec library gave none).
  Imedl_Sender* Sender() const { return FSender.get(); }
  // Hiding is kept as a call.
  void SetVisible(bool on) override;
  // Shows the preview window (the room's local-video action).
  void Show(plat::Activation how = plat::Activation::Activate);
  // Preview frames drawn into the window.
  Integer PreviewsDrawn() const { return FPreviews.load(); }
  bool LevelTimerRunning() const;

 protected:
  void B_AudioClick() override;
  void B_VideoClick() override;
  void B_CloseClick() override;

 private:
  static void PreviewCb(void* Owner, const TVideoFrame* Frame, Integer Size);
  static void VideoDataCb(void* Owner, const void* Buf, Integer Len);
  static void AudioDataCb(void* Owner, const void* Buf, Integer Len);
  void OnPreview(const void* Frame, Integer Size);
  void OnLevelTimer();
  void UpdateLevelTimer();

  TIntf<Imedl_Sender> FSender;
  bool FSending = false;
  Word FPort = 0;
  Integer FLevel = -1;
  std::unique_ptr<TsTimer> FTimer;
  // The room the callbacks forward to; changed under FRoomCS.
  mutable std::mutex FRoomCS;
  IRoomInterface* FRoom = nullptr;
  // What the codec threads read instead of the window.
  std::atomic<bool> FShown{false};
  std::atomic<Integer> FPreviews{0};
  std::atomic<Integer> FPreviewW{320};
};
