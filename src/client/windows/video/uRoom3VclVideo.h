// One public microphone slot of the room: who holds the microphone, the
// time left, a level meter, the live picture and sound of the holder
// through one receiver of the codec library, and the slot's buttons, laid
// out by the slot layout (skin\ui\VideoForm.xml or VideoForm2.xml). The
// room window reaches it as a TRoomVideoSlot (uRoomVideoSlot.h) and also
// hands it the own camera's frames and data while the own user holds it.
// Every call is kept in the part's journal (uRoomPart.h).
//
// Threads: the frame and data callbacks come from the codec's threads (and
// the own camera's); they touch no layout object: a frame is copied under
// the slot's lock, turned top row first and handed to the video object's
// own thread-safe drawing, and the skin is told of it for its next tick:
// a tick that has nothing else to paint repaints the video object alone
// and shows only its rectangle (the slot hides what is under it). Before
// anything is freed the three callbacks are cleared, each clearing waiting
// for a call that is running. Everything else is GUI thread only.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "intf.h"
#include "types.h"
#include "uRoomPart.h"
#include "uRoomVideoSlot.h"
#include "uVideoFormSkinMng.h"
#include "umedl_Intf.h"

class IRoomInterface;
class TSlotMedia;
class Tv2SkinTimer;

class TRoom3VclVideo : public TVideoFormSkinMng, public TRoomPartLog, public TRoomVideoSlot {
 public:
  using TRoomVideoSlot::kMicInfoSize;
  // The level timer and the countdown.
  static constexpr Integer kLevelMs = 80;
  static constexpr Integer kCountdownMs = 1000;
  // Window message the zoom window posts when it closes.
  static constexpr Cardinal kMsgZoomClosed = 1135;

  TRoom3VclVideo(IRoomInterface* Room, TRoomVideoSlotEnv Env);
  ~TRoom3VclVideo() override;

  plat::Control& SlotControl() override { return *this; }
  TRoomPartLog& SlotCalls() override { return *this; }
  void SetSlotName(const std::string& Name) override { SetName(Name); }

  // Loads the slot layout from the skin archive and binds it.
  void LoadLayout(const UnicodeString& FileName) override;
  void Bind() override;
  void SetIndex(Integer Index) override;
  Integer Index() const override { return FIndex; }
  // The room's audio/video server (IPv4, network byte order) and this
  // slot's port.
  void SetServer(Cardinal IP, Word Port) override;
  void SetMicInfo(std::span<const Byte, kMicInfoSize> Entry) override;
  void StartRecv() override;
  void SetUser(Cardinal UserID) override;
  // Nobody holds the microphone ("当前无人"), also when nobody did before.
  void ResetUser() override;
  void Clear() override;
  // The holder's user id (0: nobody).
  Cardinal UserID() const override { return FUserID.load(); }
  // The local video and audio switches (checked: switched off here).
  void SetVideoChecked(bool Checked) override;
  void SetAudioChecked(bool Checked) override;
  // After the user list came: the buttons follow who is known.
  void CheckButtons() override;
  bool HasRecv() const override { return static_cast<bool>(FRecv); }
  void SetRecvVolume(Integer Value) override;
  void SetRecvAudioEnabled(bool On) override;

  // The receiver's callbacks; the room window calls them with the own
  // camera's data while the own user holds this slot. Any thread.
  void OnVideoFrame(const void* Frame, Integer Size) override;
  void OnVideoData(const void* Buf, Integer Len) override;
  void OnAudioData(const void* Buf, Integer Len) override;

  // The packet hook: every room packet, after the window's own handlers.
  void DoPack(Cardinal Cmd, const Byte* Data, Integer Len) override;
  void Resize() override;

  // ---- for the zoom window and the recordings
  // The latest frame shown, 320x240 BGR, top row first, rows 960 bytes
  // apart, copied under the slot's lock. False before the first frame.
  bool LatestFrame(std::vector<Byte>& Bgr) const;
  // Where the coded units go besides the slot (the recorders): each sink is
  // called under the slot's recorder lock, so setting one waits for a
  // write that is running, and no write follows a cleared sink.
  using TDataSink = std::function<void(const void* Buf, Integer Len)>;
  void SetAudioSink(TDataSink Sink);
  void SetVideoSink(TDataSink Sink);
  // Message 1135 from any thread: posted to the GUI loop, where a slot
  // that still exists runs OnZoomClosed; a freed slot is left alone.
  void PostZoomClosed();
  // Frees the zoom window; also run when the slot loses its holder or is
  // cleared.
  std::function<void()> OnZoomClosed;
  // A new holder (not 0): an open zoom window follows him.
  std::function<void(Cardinal UserID)> OnHolderChanged;
  // The video switch is down (no frame is drawn); any thread.
  bool VideoOff() const { return FVideoOff.load(); }
  // The zoom window, the recordings and the snapshot of this slot.
  TSlotMedia& Media() { return *FMedia; }
  // While the zoom window shows the picture the slot shows its background.
  void SetZoomed(bool On);

  // ---- state shown (tests)
  Integer TimeLeft() const { return FTimeLeft; }
  bool CountdownRunning() const;
  bool LevelTimerRunning() const;
  const std::array<Byte, kMicInfoSize>& MicInfo() const { return FMicInfo; }
  Integer FramesDrawn() const { return FFramesDrawn.load(); }

  // The countdown text of a remaining time: " 1:04" for 64,000 ms.
  static UnicodeString TimeLeftText(Integer Ms);
  // The slot background for a screen width.
  static UnicodeString BackPictureFor(Integer ScreenWidth);

 protected:
  void ImageMouseDown(plat::MouseButton b, unsigned shift, int X, int Y, plat::ClickKind k) override;
  void ImageMouseMove(unsigned shift, int X, int Y) override;
  void MouseLeave() override;

 private:
  static void FrameCb(void* Owner, const TVideoFrame* Frame, Integer Size);
  static void VideoDataCb(void* Owner, const void* Buf, Integer Len);
  static void AudioDataCb(void* Owner, const void* Buf, Integer Len);

  void OpenRecv();
  // The holder changes (SetUser without its journal line).
  void ChangeUser(Cardinal ID);
  // Clears the receiver's callbacks (each waits for a running call).
  void DetachRecv();
  void UpdateButtons();
  void ShowHoverButtons(bool Show);
  void ShowBack();
  void SetLevel(Integer Level);
  void OnLevelTimer();
  void OnCountdown();
  // The skin's tick, after the slot's other timers: a new frame and a new
  // level are painted and shown on their own (the video object alone when
  // nothing lies over it) unless something else waits, which paints all.
  void OnFrameTick();
  bool CanPaintParts() const;
  bool PaintVideoOnly();
  void PaintPart(const plat::Rect& R);
  void SelectHolder();
  bool OwnHolder() const;
  void Repaint();
  void Click(Tv2Base* Obj, std::function<void()> Fn);
  void VideoClick();
  void AudioClick();
  void MngClick();
  void SendRoomCmd(Byte Code, Cardinal Target);

  IRoomInterface* FRoom;
  TRoomVideoSlotEnv FEnv;
  TIntf<Imedl_Recv> FRecv;
  Integer FIndex = 0;
  std::atomic<Cardinal> FUserID{0};
  Cardinal FServerIP = 0;
  Word FServerPort = 0;
  std::array<Byte, kMicInfoSize> FMicInfo{};
  Integer FTimeLeft = 0;
  Integer FLevel = -1;
  Integer FScreenWidth = 0;
  Tv2SkinTimer* FLevelTimer = nullptr;
  Tv2SkinTimer* FCountdown = nullptr;
  Tv2SkinTimer* FFrameTick = nullptr;
  bool FHovered = false;

  // The picture as last handed over; its size is fixed at creation.
  mutable std::mutex FFrameCS;
  std::vector<Byte> FFrame;
  bool FHasFrame = false;
  // What the codec threads read instead of layout objects.
  std::atomic<bool> FVideoOff{false};
  std::atomic<Integer> FVideoWidth{0};
  std::atomic<Integer> FFramesDrawn{0};
  // A frame was handed to the video object since the last tick.
  std::atomic<bool> FVideoFresh{false};
  // The level meter changed since the last tick.
  bool FLevelDirty = false;

  std::mutex FSinkCS;
  TDataSink FAudioSink, FVideoSink;
  std::atomic<bool> FZoomed{false};
  // Last, so that it goes first: its recorders hang on the sinks above.
  std::unique_ptr<TSlotMedia> FMedia;
};
