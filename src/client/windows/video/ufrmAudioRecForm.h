// A slot's audio recording window: records the holder's coded sound into
// "<time>(<id>).aac" under the user's AudioRec folder with one recorder of
// the codec library and shows the time running; B_Stop ends it. No close
// button and no drag area. Borderless, on top, centred on the screen.
//
// Made by the slot on first use and kept (owner: the slot's form); a new
// start opens a new file. Threads: WriteAudio comes from the codec's
// threads; it and every start and stop of the recorder are serialised by
// one lock. Everything else is GUI thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "forms.h"
#include "intf.h"
#include "types.h"
#include "ufrmVideoRecForm.h"
#include "umedl_Intf.h"

class TAudioRecFormSkinMng;

class TfrmAudioRecForm : public plat::Form {
 public:
  static constexpr std::uint32_t kTickMs = recwin::TRecClock::kTickMs;

  // Loads the skin; throws ESkinError when it cannot be used.
  explicit TfrmAudioRecForm(plat::Form* Owner);
  ~TfrmAudioRecForm() override;

  void SetOnClose(TRecCloseEvent Code, void* Owner);
  void StartRecord(Cardinal UserID);
  // Only stops the recorder (the slot's reset).
  void StopRecord();
  // Any thread.
  void WriteAudio(const void* Buf, Integer Len);

  void B_StopClick();

  bool Recording() const { return FRecording.load(); }
  Cardinal RecordUserID() const { return FUserID; }
  const Utf8String& FileName() const { return FFile; }
  Integer Seconds() const { return FClock.Seconds(); }
  UnicodeString TimeText() const { return FClock.Text(); }
  TAudioRecFormSkinMng& Skin() { return *FSkin; }

 private:
  std::unique_ptr<TAudioRecFormSkinMng> FSkin;
  TIntf<Iv4Recorder> FRec;
  std::mutex FRecCS;
  std::atomic<bool> FRecording{false};
  Cardinal FUserID = 0;
  Utf8String FFile;
  recwin::TRecClock FClock{*this};
  TRecCloseEvent FOnClose = nullptr;
  void* FOnCloseOwner = nullptr;
};
