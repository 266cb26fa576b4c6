/*
 * Each click on a slot's media button acts on whoever holds the slot at that moment: it opens or
 * closes the zoom window, saves the latest frame as a JPEG, or starts a recording. The recording
 * windows are made on first use and kept for later recordings, while the zoom window is built anew
 * for every opening and destroyed on closing. A change of holder, a withdrawn right and the reset
 * all end a running recording through its window's own B_StopClick. The close callbacks then give
 * the button back and put a line built from a message template into the room. Bind belongs after
 * the layout has been loaded, because it hooks only the buttons that exist by then.
 */
#include "uSlotMedia.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "gfx.h"
#include "log.h"
#include "loop.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uDialogPlace.h"
#include "uMessageMng2.h"
#include "uRecordFiles.h"
#include "uRoom3VclVideo.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "uVideoZoomForm.h"
#include "ufrmAudioRecForm.h"
#include "ufrmVideoRecForm.h"
#include "uv2Button.h"

namespace {
// Rows carry no padding: 320 * 3 = 960 bytes each, so a full frame is 960 * 240 = 230,400 bytes.
constexpr int kWidth = 320, kHeight = 240, kPitch = kWidth * 3;
constexpr int kJpegQuality = 90;
enum { kCap, kVideo, kAudio };
}  // namespace

TSlotMedia::TSlotMedia(TRoom3VclVideo& Slot, IRoomInterface* Room, const TRoomTables* Tables)
    : FSlot(Slot), FRoom(Room), FTables(Tables) {}

// The sinks hold plain pointers to the recording windows, so they are cleared before the members
// that own those windows are destroyed.
TSlotMedia::~TSlotMedia() {
  // No unit reaches a recorder that is going.
  FSlot.SetAudioSink(nullptr);
  FSlot.SetVideoSink(nullptr);
  // The files are closed; the room window is going, so nothing is shown.
  if (FVideoRec) FVideoRec->StopRecord();
  if (FAudioRec) FAudioRec->StopRecord();
}

void TSlotMedia::Bind() {
  // A button the layout lacks is null and is left out. The handlers capture this object and are
  // valid only while it lives.
  const auto click = [](Tv2Button* b, std::function<void()> fn) {
    if (b) b->OnClick = [fn = std::move(fn)](TPersistent*) { fn(); };
  };
  click(FSlot.B_Zoom, [this] { ZoomClick(); });
  click(FSlot.B_Cap, [this] { SnapshotClick(); });
  click(FSlot.B_RecVideo, [this] { RecVideoClick(); });
  click(FSlot.B_RecAudio, [this] { RecAudioClick(); });
  FSlot.OnZoomClosed = [this] { FreeZoom(); };
}

// ---- zoom

void TSlotMedia::ZoomClick() {
  // A second click on the zoom button closes the window again.
  if (FZoom) {
    FreeZoom();
    return;
  }
  const Cardinal holder = FSlot.UserID();
  if (holder == 0) return;
  try {
    FZoom = std::make_unique<TVideoZoomForm>(nullptr);
  } catch (const std::exception& e) {
    plat::LogLine(std::string("zoom window: ") + e.what());
    return;
  }
  // The user list goes in before SetUserID, which looks up the nickname at once and would
  // otherwise show the id alone.
  FZoom->SetUsers(FTables ? &FTables->Users : nullptr);
  FZoom->SetOnClosed([this] { FSlot.PostZoomClosed(); });
  TRoom3VclVideo* slot = &FSlot;
  FZoom->SetFrameSource([slot](std::vector<Byte>& Bgr) { return slot->LatestFrame(Bgr); },
                        [slot] { return slot->VideoOff(); });
  FZoom->SetUserID(holder);
  int x = 0, y = 0;
  FSlot.ClientToScreen(x, y);
  FZoom->PlaceBeside(x, y);
  FSlot.SetZoomed(true);
  FZoom->Show();
}

void TSlotMedia::FreeZoom() {
  if (!FZoom) return;
  FSlot.SetZoomed(false);
  FZoom.reset();
}

// ---- snapshot

void TSlotMedia::SnapshotClick() {
  std::vector<Byte> bgr;
  // The size check protects the copy loop below, which reads all 240 rows without looking at the
  // buffer's length again.
  if (FSlot.UserID() == 0 || !FSlot.LatestFrame(bgr) || bgr.size() < std::size_t(kPitch) * kHeight) return;
  // The folder is named after the own user, not the holder: own id 1234 gives
  // UserInfo/1234/snapshot/, and 0 stands in when Common is null.
  const Cardinal own = Common ? Common->UserID : 0;
  const std::string app = plat::AppPath();
  Utf8String folder = plat::ResolvePath(app + "UserInfo/" + std::to_string(own) + "/snapshot/");
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::error_code ec;
  // The error code keeps this from throwing. If the folder could not be made, the write below
  // fails and is logged there.
  std::filesystem::create_directories(folder, ec);
  plat::Bitmap32 pic;
  if (!pic.Resize(kWidth, kHeight)) return;
  for (int y = 0; y < kHeight; ++y) {
    const Byte* src = bgr.data() + std::size_t(y) * kPitch;
    std::uint32_t* dst = pic.Row(y);
    // The source bytes are blue, green, red: hex 10 20 30 becomes 0xFF302010, with alpha fully
    // opaque.
    for (int x = 0; x < kWidth; ++x, src += 3)
      dst[x] = 0xFF000000u | std::uint32_t(src[2]) << 16 | std::uint32_t(src[1]) << 8 | src[0];
  }
  const std::vector<Byte> jpeg = plat::EncodeJpeg(pic, kJpegQuality);
  const Utf8String file = recfiles::SnapshotFile(folder, plat::NowParts());
  // An empty result means the encoding failed. It is tested first, so that no empty file is
  // written.
  if (jpeg.empty() || plat::ReplaceFile(file, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size())) != 0) {
    plat::LogLine("snapshot: not written: " + file);
    return;
  }
  // Set only after a successful write, so a failed snapshot leaves the previous path in place.
  FLastSnapshot = file;
  AddTemplate(u"OpenCapDir", kCap);
}

// Kind picks the last replacement, and a value other than kCap or kVideo is handled as audio.
// Without a room or tables nothing is shown.
void TSlotMedia::AddTemplate(const char16_t* Name, int Kind) {
  if (!FRoom || !FTables) return;
  TMessageMng2& m = FTables->Messages;
  const Cardinal holder = FSlot.UserID();
  UnicodeString html = m.Replace_Sys4(m.GetMsg(Name));
  if (Kind == kCap) html = m.Replace_OpenCapDir(std::move(html), holder);
  else if (Kind == kVideo) html = m.Replace_OpenVideoRecDir(std::move(html), holder);
  else html = m.Replace_OpenAudioRecDir(std::move(html), holder);
  FRoom->AddPrivateHtml(html);
}

// ---- recordings

bool TSlotMedia::Refuses(Cardinal UserID, bool Video) const {
  TRoomUserInfo rec;
  // A user who is not in the list counts as not refusing, which is why the record clicks test
  // HasUser before they ask here.
  if (!FTables || !FTables->Users.GetUser(UserID, rec)) return false;
  return (Video ? rec.NoVideoRec : rec.NoAudioRec) != 0;
}

void TSlotMedia::RecVideoClick() {
  const Cardinal holder = FSlot.UserID();
  if (holder == 0 || !FTables || !FTables->Users.HasUser(holder)) return;
  if (Refuses(holder, true)) {
    if (FRoom) FRoom->AddHint(u"录像失败！对方禁止录像！");
    return;
  }
  // Made once and then reused, so the close callback and the centring are set up only the first
  // time.
  if (!FVideoRec) {
    try {
      FVideoRec = std::make_unique<TfrmVideoRecForm>(nullptr);
    } catch (const std::exception& e) {
      plat::LogLine(std::string("video recording window: ") + e.what());
      return;
    }
    FVideoRec->SetOnClose(&VideoRecClosed, this);
    CentreOnScreen(*FVideoRec);
  }
  FVideoRec->StartRecord(holder);
  // The sinks keep the window pointers they were given at the last connection, so a window made
  // since then receives nothing until they are connected again.
  ConnectSinks();
  FVideoRec->Show();
  if (FRoom) FRoom->AddHint(u"录像进行中...");
  // Stays off until VideoRecClosed turns it on again, which prevents a second start during a
  // recording.
  if (FSlot.B_RecVideo) FSlot.B_RecVideo->SetEnable(false);
}

// Follows the same steps as RecVideoClick with the holder's audio right and the other window. Both
// recordings may run at once, since one sound sink feeds both windows.
void TSlotMedia::RecAudioClick() {
  const Cardinal holder = FSlot.UserID();
  if (holder == 0 || !FTables || !FTables->Users.HasUser(holder)) return;
  if (Refuses(holder, false)) {
    if (FRoom) FRoom->AddHint(u"录音失败！对方禁止录音！");
    return;
  }
  if (!FAudioRec) {
    try {
      FAudioRec = std::make_unique<TfrmAudioRecForm>(nullptr);
    } catch (const std::exception& e) {
      plat::LogLine(std::string("audio recording window: ") + e.what());
      return;
    }
    FAudioRec->SetOnClose(&AudioRecClosed, this);
    CentreOnScreen(*FAudioRec);
  }
  FAudioRec->StartRecord(holder);
  ConnectSinks();
  FAudioRec->Show();
  if (FRoom) FRoom->AddHint(u"录音进行中...");
  if (FSlot.B_RecAudio) FSlot.B_RecAudio->SetEnable(false);
}

void TSlotMedia::ConnectSinks() {
  // The windows live as long as this object; the slot clears the sinks
  // before it goes (and this object does first when it goes itself).
  TfrmVideoRecForm* video = FVideoRec.get();
  TfrmAudioRecForm* audio = FAudioRec.get();
  // The lambdas use copies of the pointers instead of the members, because they run outside the
  // GUI thread. Either copy may be null: with only the audio window made, sound goes there and
  // pictures are dropped.
  FSlot.SetAudioSink([video, audio](const void* Buf, Integer Len) {
    if (audio) audio->WriteAudio(Buf, Len);
    if (video) video->WriteAudio(Buf, Len);
  });
  FSlot.SetVideoSink([video](const void* Buf, Integer Len) {
    if (video) video->WriteVideo(Buf, Len);
  });
}

// A plain function pointer cannot carry the object, so it comes back as Owner, the value given to
// SetOnClose.
void TSlotMedia::VideoRecClosed(void* Owner) {
  auto* self = static_cast<TSlotMedia*>(Owner);
  if (auto* b = self->FSlot.B_RecVideo) {
    b->SetEnable(true);
    b->SetIsDown(false);
  }
  self->AddTemplate(u"OpenVideoDir", kVideo);
}

void TSlotMedia::AudioRecClosed(void* Owner) {
  auto* self = static_cast<TSlotMedia*>(Owner);
  if (auto* b = self->FSlot.B_RecAudio) {
    b->SetEnable(true);
    b->SetIsDown(false);
  }
  self->AddTemplate(u"OpenAudioDir", kAudio);
}

// This only switches buttons off; switching them on again is left to the close callbacks.
void TSlotMedia::KeepRecordButtons() {
  if (FVideoRec && FVideoRec->Recording() && FSlot.B_RecVideo) FSlot.B_RecVideo->SetEnable(false);
  if (FAudioRec && FAudioRec->Recording() && FSlot.B_RecAudio) FSlot.B_RecAudio->SetEnable(false);
}

void TSlotMedia::StopRecordings() {
  // The windows' own stop: the recorders end, the video parts are joined,
  // the slot's buttons come back and the saved-file line is shown.
  if (FVideoRec && FVideoRec->Recording()) FVideoRec->B_StopClick();
  if (FAudioRec && FAudioRec->Recording()) FAudioRec->B_StopClick();
}

void TSlotMedia::HolderChanged(Cardinal UserID) {
  // A recording made for user 7 goes on if the new holder is 7 and stops for 9 or 0. Both answers
  // are worked out before either stop runs its callbacks.
  const bool videoOther = FVideoRec && FVideoRec->Recording() && FVideoRec->RecordUserID() != UserID;
  const bool audioOther = FAudioRec && FAudioRec->Recording() && FAudioRec->RecordUserID() != UserID;
  if (videoOther) FVideoRec->B_StopClick();
  if (audioOther) FAudioRec->B_StopClick();
  if (FZoom) {
    // With a new holder the zoom window stays open and only its caption changes; with nobody there
    // it is freed.
    if (UserID == 0) FreeZoom();
    else FZoom->SetUserID(UserID);
  }
}

void TSlotMedia::HolderStateChanged() {
  const Cardinal holder = FSlot.UserID();
  if (holder == 0) return;
  // Refuses reads the current holder's rights, so the recording must be his before they may stop
  // it. Each right ends only its own kind of recording.
  if (FVideoRec && FVideoRec->Recording() && FVideoRec->RecordUserID() == holder && Refuses(holder, true))
    FVideoRec->B_StopClick();
  if (FAudioRec && FAudioRec->Recording() && FAudioRec->RecordUserID() == holder && Refuses(holder, false))
    FAudioRec->B_StopClick();
}

// The recording windows survive a reset and serve the next recording; only the zoom window is
// destroyed.
void TSlotMedia::Clear() {
  StopRecordings();
  FreeZoom();
}
