// What a public microphone slot opens for its holder: the zoom window, the
// video and audio recording windows, and the snapshot. Owned by its slot
// (TRoom3VclVideo), which tells it of a new holder, of the holder's user
// state (31015) and of its reset.
//
// A recording belongs to the holder it was started for: a new holder, or
// the holder switching recordings off in his settings, stops it (the
// video recording's parts are joined as after B_Stop). The recorders get
// the slot's coded units through the slot's sinks, which the slot calls
// under its own lock: the sound goes to the audio window and to the video
// window's sound, the pictures to the video window; each only while that
// window records. The zoom window pulls the slot's latest frame on the GUI
// thread. GUI thread only, except the sinks.
#pragma once

#include <memory>

#include "types.h"

class IRoomInterface;
class TRoom3VclVideo;
class TVideoZoomForm;
class TfrmAudioRecForm;
class TfrmVideoRecForm;
struct TRoomTables;

class TSlotMedia {
 public:
  TSlotMedia(TRoom3VclVideo& Slot, IRoomInterface* Room, const TRoomTables* Tables);
  ~TSlotMedia();
  TSlotMedia(const TSlotMedia&) = delete;
  TSlotMedia& operator=(const TSlotMedia&) = delete;

  // Binds B_Zoom, B_Cap, B_RecVideo and B_RecAudio of the slot's layout.
  void Bind();
  // The slot's holder changed (0: nobody).
  void HolderChanged(Cardinal UserID);
  // The holder's user state changed (his record in the user list is new).
  void HolderStateChanged();
  // The slot's reset: both recordings stopped, the zoom window freed.
  void Clear();
  // After the slot enabled its buttons: a recording's button stays off.
  void KeepRecordButtons();

  void ZoomClick();
  void SnapshotClick();
  void RecVideoClick();
  void RecAudioClick();

  // The zoom window shows the picture (the slot shows its background).
  bool Zoomed() const { return static_cast<bool>(FZoom); }
  TVideoZoomForm* Zoom() const { return FZoom.get(); }
  TfrmVideoRecForm* VideoRec() const { return FVideoRec.get(); }
  TfrmAudioRecForm* AudioRec() const { return FAudioRec.get(); }
  // The last snapshot's file (native path).
  const Utf8String& LastSnapshot() const { return FLastSnapshot; }

 private:
  static void VideoRecClosed(void* Owner);
  static void AudioRecClosed(void* Owner);
  void FreeZoom();
  void StopRecordings();
  void ConnectSinks();
  void AddTemplate(const char16_t* Name, int Kind);
  bool Refuses(Cardinal UserID, bool Video) const;

  TRoom3VclVideo& FSlot;
  IRoomInterface* FRoom;
  const TRoomTables* FTables;
  std::unique_ptr<TVideoZoomForm> FZoom;
  std::unique_ptr<TfrmVideoRecForm> FVideoRec;
  std::unique_ptr<TfrmAudioRecForm> FAudioRec;
  Utf8String FLastSnapshot;
};
