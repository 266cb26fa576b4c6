// A slot's video recording window: records the holder's coded sound and
// pictures into "<time>(<id>).aac" and ".264" under the user's VideoRec
// folder with two recorders of the codec library, shows the time running,
// and on B_Stop joins the parts into an MP4 with the muxer
// (mp4\mp4box.exe), watched from the loop so the window never waits on it.
// Borderless, on top, centred on the screen; its top band drags it.
//
// Made by the slot on first use and kept (owner: the slot's form); a new
// start opens new files. Threads: WriteAudio and WriteVideo come from the
// codec's threads; they and every start and stop of the recorders are
// serialised by one lock, so no unit is written into a file being closed.
// Everything else is GUI thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "forms.h"
#include "intf.h"
#include "types.h"
#include "uRecordFiles.h"
#include "umedl_Intf.h"

class TVideoRecFormSkinMng;
class TvgText;

// What both recording windows use.
namespace recwin {
// The user's folder of a kind of recording ("VideoRec", "AudioRec"), made
// when missing; native, with a trailing separator.
Utf8String RecordFolder(const char* Kind);
// A new recorder of the codec library.
TIntf<Iv4Recorder> NewRecorder();
// Stops Rec, names it File (native path) and starts it.
void Restart(Iv4Recorder* Rec, const Utf8String& File);
// Takes away a part that holds nothing.
void DropIfEmpty(const Utf8String& File);

// The running time of a recording window: whole seconds, counted by a loop
// timer while the window shows, written into the window's time label. GUI
// thread only.
class TRecClock {
 public:
  static constexpr std::uint32_t kTickMs = 1000;

  explicit TRecClock(const plat::Form& Window) : FWindow(Window) {}
  ~TRecClock() { Stop(); }
  TRecClock(const TRecClock&) = delete;
  TRecClock& operator=(const TRecClock&) = delete;

  // The label the time goes into (may be null: nothing is shown).
  void SetLabel(TvgText* Label) { FLabel = Label; }
  // From zero again, shown at once, ticking.
  void Start();
  // No more ticks; the count stays.
  void Stop();
  Integer Seconds() const { return FSeconds; }
  // "hh:mm:ss".
  UnicodeString Text() const;

 private:
  void Tick();
  void Show();

  const plat::Form& FWindow;
  TvgText* FLabel = nullptr;
  Integer FSeconds = 0;
  std::uint64_t FTimer = 0;
};
}  // namespace recwin

// The close notification of the recording windows: a function and its
// owner, called with the owner first.
using TRecCloseEvent = void (*)(void* Owner);

class TfrmVideoRecForm : public plat::Form {
 public:
  static constexpr std::uint32_t kTickMs = recwin::TRecClock::kTickMs;
  static constexpr int kDragRows = 30;
  static constexpr int kDragRightSpare = 50;

  // Loads the skin; throws ESkinError when it cannot be used.
  explicit TfrmVideoRecForm(plat::Form* Owner);
  ~TfrmVideoRecForm() override;

  void SetOnClose(TRecCloseEvent Code, void* Owner);
  // Opens new parts for UserID's recording and starts the clock.
  void StartRecord(Cardinal UserID);
  // Stops both recorders (also when no picture came); with pictures the
  // muxer joins the parts.
  void StopRecord();
  // Any thread: one coded unit to the sound or the picture recorder. The
  // sound written before the first picture is dropped when it comes.
  void WriteAudio(const void* Buf, Integer Len);
  void WriteVideo(const void* Buf, Integer Len);

  void B_StopClick();
  void B_CloseClick();

  // ---- state shown (the slot, tests)
  bool Recording() const { return FRecording.load(); }
  Cardinal RecordUserID() const { return FUserID; }
  // The parts' name without extension (native path); empty before a start.
  const Utf8String& BaseName() const { return FBase; }
  Integer Seconds() const { return FClock.Seconds(); }
  UnicodeString TimeText() const { return FClock.Text(); }
  // Joins still running, and what the last one came to.
  std::size_t JoinsRunning() const;
  // Called on the loop when a join is over (Base, result).
  std::function<void(const Utf8String&, TMp4Join::TResult)> OnJoined;
  TVideoRecFormSkinMng& Skin() { return *FSkin; }

 private:
  void SkinMouseDown(int X, int Y);

  std::unique_ptr<TVideoRecFormSkinMng> FSkin;
  TIntf<Iv4Recorder> FAudio, FVideo;
  std::mutex FRecCS;
  std::atomic<bool> FRecording{false};
  Cardinal FUserID = 0;
  Utf8String FBase;
  recwin::TRecClock FClock{*this};
  TRecCloseEvent FOnClose = nullptr;
  void* FOnCloseOwner = nullptr;
  std::list<std::unique_ptr<TMp4Join>> FJoins;
};
