/*
 * Writes a user's coded sound and pictures into two part files and has them joined into one MP4.
 * StartRecord gives both parts one base name and raises FRecording; WriteAudio and WriteVideo then
 * feed the recorders; StopRecord lowers the flag, stops both and either starts a TMp4Join or
 * clears away empty parts. FRecCS guards the recorders and the flag, while the clock and the list
 * of joins stay on the GUI thread. The recwin helpers serve the sound-only window too.
 */
#include "ufrmVideoRecForm.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "log.h"
#include "loop.h"
#include "path.h"
#include "text.h"
#include "uCommon.h"
#include "uDialogPlace.h"
#include "uPollex3_Intf.h"
#include "uVideoRecFormSkinMng.h"
#include "vg_objects.h"
#include "window.h"

namespace fs = std::filesystem;

namespace recwin {

// The user's folder for a kind of recording ("VideoRec", "AudioRec"),
// made when missing; native, with a trailing separator.
Utf8String RecordFolder(const char* Kind) {
  const std::string user = Common ? Common->UserPath : std::string();
  Utf8String folder = plat::ResolvePath(user + Kind + "/");
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::error_code ec;
  fs::create_directories(fs::path(folder), ec);
  // A failure is only logged; the path is returned all the same.
  if (ec) plat::LogLine("recording: folder not made: " + folder + " (" + ec.message() + ")");
  return folder;
}

TIntf<Iv4Recorder> NewRecorder() {
  Iv4Recorder* r = nullptr;
  __Get_medl_Recorder(&r);
  return TIntf<Iv4Recorder>::Adopt(r);
}

// Stops Rec, names it File (native) and starts it.
void Restart(Iv4Recorder* Rec, const Utf8String& File) {
  if (!Rec) return;
  Rec->Stop();
  Tv4Strings name{};
  const AnsiString ansi = plat::Utf8ToAnsi(File);
  // The buffer starts zeroed and its last byte is held back, so the name stays terminated; a
  // longer path is cut to fit.
  std::memcpy(name, ansi.data(), std::min(ansi.size(), sizeof name - 1));
  Rec->SetFileName(name);
  Rec->Start();
}

// Takes away a part that holds nothing (a recording without pictures or
// without sound).
void DropIfEmpty(const Utf8String& File) {
  std::error_code ec;
  // A part whose size cannot be read is kept, since only a size of exactly 0 without an error
  // removes it.
  if (fs::exists(fs::path(File), ec) && fs::file_size(fs::path(File), ec) == 0 && !ec) fs::remove(fs::path(File), ec);
}

void TRecClock::Start() {
  FSeconds = 0;
  Show();
  // A restart replaces the running timer; with two of them the count would rise twice a second.
  if (FTimer) plat::GuiLoop().StopTimer(FTimer);
  FTimer = plat::GuiLoop().StartTimer(kTickMs, [this] { Tick(); });
}

void TRecClock::Stop() {
  if (!FTimer) return;
  plat::GuiLoop().StopTimer(FTimer);
  FTimer = 0;
}

UnicodeString TRecClock::Text() const { return sFunc.FormatHHMMSS(static_cast<Cardinal>(FSeconds)); }

void TRecClock::Tick() {
  // Hidden time is not counted: 10 seconds shown, 5 hidden and 3 shown again read 00:00:13.
  if (!FWindow.Visible()) return;
  ++FSeconds;
  Show();
}

void TRecClock::Show() {
  if (FLabel) FLabel->SetText(Text());
}

}  // namespace recwin

TfrmVideoRecForm::TfrmVideoRecForm(plat::Form* Owner) {
  SetOwnerForm(Owner);
  plat::Form::SetVisible(false);
  FSkin = std::make_unique<TVideoRecFormSkinMng>(nullptr);
  FSkin->LoadVideoRecSkin(*this);
  DialogSkinCreated(this, *FSkin, FSkin->bg);
  GetWindow().SetTopMost(true);
  GetWindow().SetTaskbarEntry(false);
  FClock.SetLabel(FSkin->L_Time);
  FSkin->B_Stop->OnClick = [this](TvgObject*) { B_StopClick(); };
  FSkin->B_Close->OnClick = [this](TvgObject*) { B_CloseClick(); };
  FSkin->OnMouseDown = [this](TvgCustomScene*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button == mbLeft) SkinMouseDown(X, Y);
  };
  FAudio = recwin::NewRecorder();
  FVideo = recwin::NewRecorder();
}

TfrmVideoRecForm::~TfrmVideoRecForm() {
  FClock.Stop();
  {
    // The recorders are stopped directly and not through StopRecord, which would start a join that
    // this window does not live to own.
    std::lock_guard lock(FRecCS);
    if (FAudio) FAudio->Stop();
    if (FVideo) FVideo->Stop();
    FRecording = false;
  }
  // Joins still running are ended; their parts stay.
  FJoins.clear();
  DialogSkinDestroying(FSkin->bg);
  FSkin.reset();
}

void TfrmVideoRecForm::SetOnClose(TRecCloseEvent Code, void* Owner) {
  FOnClose = Code;
  FOnCloseOwner = Owner;
}

void TfrmVideoRecForm::StartRecord(Cardinal UserID) {
  // Done before the lock is taken, so the codec's threads do not wait for this disk work.
  const Utf8String folder = recwin::RecordFolder("VideoRec");
  {
    std::lock_guard lock(FRecCS);
    FUserID = UserID;
    FBase = recfiles::RecordBase(folder, plat::NowParts(), UserID, {".aac", ".264", ".mp4"});
    recwin::Restart(FAudio.get(), FBase + ".aac");
    recwin::Restart(FVideo.get(), FBase + ".264");
    FRecording = true;
  }
  FClock.Start();
}

void TfrmVideoRecForm::StopRecord() {
  Integer frames = 0, duration = 0;
  {
    std::lock_guard lock(FRecCS);
    // A second stop returns here, so one recording is not joined twice.
    if (!FRecording) return;
    FRecording = false;
    if (FAudio) FAudio->Stop();
    if (FVideo) {
      FVideo->Stop();
      // Read after Stop and still under the lock, when no write can change them. Without a picture
      // recorder both stay 0 and the parts count as having no pictures.
      frames = FVideo->GetFrameCount();
      duration = FVideo->GetDuration();
    }
  }
  if (frames <= 0) {
    // Nothing to join: only parts that hold something stay.
    recwin::DropIfEmpty(FBase + ".264");
    recwin::DropIfEmpty(FBase + ".aac");
    return;
  }
  auto job = std::make_unique<TMp4Join>();
  TMp4Join* raw = job.get();
  FJoins.push_back(std::move(job));
  // A copy, because a new StartRecord may change FBase while this join still runs.
  const Utf8String base = FBase;
  raw->Start(plat::AppPath() + "mp4/mp4box.exe", recfiles::FpsText(frames, duration), base,
             [this, raw, base, alive = Watch()](TMp4Join::TResult Result) {
               if (alive.expired()) return;
               // The job is freed later on the loop: it is still on its
               // own call stack here.
               plat::GuiLoop().Post([this, raw, alive] {
                 if (alive.expired()) return;
                 FJoins.remove_if([raw](const std::unique_ptr<TMp4Join>& j) { return j.get() == raw; });
               });
               if (OnJoined) OnJoined(base, Result);
             });
}

void TfrmVideoRecForm::WriteVideo(const void* Buf, Integer Len) {
  if (!Buf || Len <= 0) return;
  std::lock_guard lock(FRecCS);
  if (!FRecording || !FVideo) return;
  // Taken before the write and compared with HasData after it, so only the write that brings the
  // first picture data restarts the sound. The lock keeps WriteAudio out between that Stop and
  // Start.
  const bool started = FVideo->HasData() != 0;
  FVideo->Write(Buf, Len);
  // The pictures start at a key frame, which may come seconds after the
  // start: the sound part begins again with the first picture, so that the
  // two parts of the file line up.
  if (!started && FVideo->HasData() && FAudio) {
    FAudio->Stop();
    FAudio->Start();
  }
}

void TfrmVideoRecForm::WriteAudio(const void* Buf, Integer Len) {
  if (!Buf || Len <= 0) return;
  std::lock_guard lock(FRecCS);
  if (FRecording && FAudio) FAudio->Write(Buf, Len);
}

void TfrmVideoRecForm::B_StopClick() {
  // The recording ends before FOnClose is called, so the owner already finds Recording() false.
  StopRecord();
  FClock.Stop();
  if (FOnClose) FOnClose(FOnCloseOwner);
  Hide();
}

// Only hides the window: the recorders run on until StopRecord.
void TfrmVideoRecForm::B_CloseClick() { Hide(); }

std::size_t TfrmVideoRecForm::JoinsRunning() const {
  std::size_t n = 0;
  for (const auto& j : FJoins)
    if (j->Running()) ++n;
  return n;
}

void TfrmVideoRecForm::SkinMouseDown(int X, int Y) {
  // In a window 300 wide, a press at X 249, Y 29 drags it; X 250 or Y 30 does not.
  if (Y >= kDragRows || X >= Width() - kDragRightSpare) return;
  int sx = X, sy = Y;
  ClientToScreen(sx, sy);
  // The skin lets go of the pointer before the system's own window move takes it over.
  FSkin->ReleaseCapture();
  GetWindow().BeginSystemMove(sx, sy);
}
