/*
 * Runs one microphone slot: it tracks the holder, receives his picture and sound, and shows them
 * with a level meter, a countdown and buttons. Changes of holder go through ChangeUser on the GUI
 * thread, which resets the display and points the receiver and the media part at the new user.
 * Frames and coded data arrive on other threads and are stored or passed on under two separate
 * locks; a flag then lets the next skin tick show the new picture. Packet 30102 creates the
 * receiver, and StartRecv does nothing before that.
 */
#include "uRoom3VclVideo.h"

#include "uSlotMedia.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "loop.h"
#include "net.h"
#include "text.h"
#include "uCommon.h"
#include "uMedlFactory.h"
#include "uRoom3NetMng.h"
#include "uRoomOpeners.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "uVideoFrameBlock.h"
#include "uv2Button.h"
#include "uv2Image.h"
#include "uv2Lable.h"
#include "uv2Progress.h"
#include "uv2Register.h"
#include "uv2Video.h"
#include "window.h"

namespace {

// The microphone entry's fields.
constexpr std::size_t kHolderAt = 1;
// A value other than 0 keeps the countdown from running.
constexpr std::size_t kUntimedAt = 5;
// Sent back as it came when the slot's type is switched in MngClick.
constexpr std::size_t kTimeSetAt = 6;
// The remaining time in milliseconds.
constexpr std::size_t kTimeLeftAt = 10;
// Room commands of the slot's management buttons.
constexpr Byte kCmdTakeMic = 24;
// The slot's index is added to this code, so slot 2 sends 20.
constexpr Byte kCmdPutOnMic = 18;
// The user type whose microphone time does not run out.
constexpr Byte kUntimedUserType = 2;

// Lowest byte first: 01 02 00 00 gives 1 + 2 * 256 = 513. Four bytes must be available from the
// offset.
Cardinal GetU32(std::span<const Byte> p, std::size_t at) {
  return Cardinal(p[at]) | Cardinal(p[at + 1]) << 8 | Cardinal(p[at + 2]) << 16 | Cardinal(p[at + 3]) << 24;
}

// Takes a raw pointer and cannot check the length, so DoPack tests it before calling.
Cardinal ReadU32(const Byte* p, std::size_t at) {
  return Cardinal(p[at]) | Cardinal(p[at + 1]) << 8 | Cardinal(p[at + 2]) << 16 | Cardinal(p[at + 3]) << 24;
}

// The six buttons shown while the mouse is over a held slot.
template <class S>
std::array<Tv2Button*, 6> HoverButtons(S& s) {
  // A button the layout does not have is null in this list, so users of it test each entry.
  return {s.B_Audio, s.B_Video, s.B_Zoom, s.B_Cap, s.B_RecAudio, s.B_RecVideo};
}

}  // namespace

TRoom3VclVideo::TRoom3VclVideo(IRoomInterface* Room, TRoomVideoSlotEnv Env)
    : TRoomPartLog("TRoom3VclVideo"), FRoom(Room), FEnv(std::move(Env)) {
  // Sized once here; OnVideoFrame writes its rows by offset and relies on the full size.
  FFrame.assign(static_cast<std::size_t>(videoblock::kPixelBytes), 0);
  // The timers belong to the skin and are freed with it. The skin runs
  // them the last listed first: the one that shows what changed comes
  // first, so that it runs after the level and the countdown.
  FFrameTick = new Tv2SkinTimer(this);
  FFrameTick->SetInterval(0);
  FFrameTick->SetOnTimer([this](TPersistent*) { OnFrameTick(); });
  FLevelTimer = new Tv2SkinTimer(this);
  FLevelTimer->SetInterval(kLevelMs);
  // StartRecv turns it on and Clear turns it off.
  FLevelTimer->SetEnabled(false);
  FLevelTimer->SetOnTimer([this](TPersistent*) { OnLevelTimer(); });
  FCountdown = new Tv2SkinTimer(this);
  FCountdown->SetInterval(kCountdownMs);
  FCountdown->SetEnabled(false);
  FCountdown->SetOnTimer([this](TPersistent*) { OnCountdown(); });
  // The slot's picture is copied over the room window as it is.
  SetPaintsOpaque(true);
  FMedia = std::make_unique<TSlotMedia>(*this, Room, FEnv.Tables);
}

TRoom3VclVideo::~TRoom3VclVideo() {
  // No callback may run into a half-freed slot: all three are cleared
  // (each waiting for a running call) before anything goes.
  DetachRecv();
  if (FRecv) FRecv->Stop();
  FRecv.reset();
  {
    // The own camera's data reaches the sinks without passing through FRecv, so stopping the
    // receiver is not enough: the lock waits for a write still running.
    std::lock_guard lock(FSinkCS);
    FAudioSink = nullptr;
    FVideoSink = nullptr;
  }
}

void TRoom3VclVideo::DetachRecv() {
  if (!FRecv) return;
  FRecv->SetOnVideoFrame(nullptr, nullptr);
  FRecv->SetOnAudioData(nullptr, nullptr);
  FRecv->SetOnVideoData(nullptr, nullptr);
}

// A name that starts with '/' is taken as a full path and used as it is. Bind has to follow the
// load, because it works on the controls of the layout.
void TRoom3VclVideo::LoadLayout(const UnicodeString& FileName) {
  // The layout names the layouts' object classes: they are known before
  // the first slot reads one (once per process).
  v2RegisterControls();
  // Layout names are relative to the application folder.
  LoadFromZipFile(!FileName.empty() && FileName[0] != u'/' ? plat::FromUtf8(plat::AppPath()) + FileName : FileName);
  Note("LoadLayout " + plat::ToUtf8(FileName));
  Bind();
}

// Widths up to 1223 take the S picture, 1224 to 1439 the M picture, and 1440 or more the B
// picture; 1280 gives VideoClose_M.png.
UnicodeString TRoom3VclVideo::BackPictureFor(Integer ScreenWidth) {
  if (ScreenWidth > 1223) return ScreenWidth < 1440 ? u"oem\\VideoClose_M.png" : u"oem\\VideoClose_B.png";
  return u"oem\\VideoClose_S.png";
}

void TRoom3VclVideo::Bind() {
  TVideoFormSkinMng::Bind();
  if (B_Cancel) B_Cancel->SetVisible(false);
  if (B_Get) B_Get->SetVisible(false);
  if (B_Mng) B_Mng->SetVisible(false);
  if (L_NickName) L_NickName->SetCaption(u"空闲");
  FScreenWidth = plat::ScreenRect().Width();
  if (img_Video) {
    img_Video->SetSkinFileName(BackPictureFor(FScreenWidth));
    // The codec threads scale frames to this copy of the width. Resize refreshes it.
    FVideoWidth = img_Video->Width();
  }
  Click(L_NickName, [this] { SelectHolder(); });
  Click(B_Video, [this] { VideoClick(); });
  Click(B_Audio, [this] { AudioClick(); });
  Click(B_Set, [this] {
    // The holder and his microphone entry are put into Common before the opener runs, so that they
    // are in place for what it opens.
    if (Common) {
      Common->SelUserID = UserID();
      std::memcpy(Common->SelMic.data(), FMicInfo.data(), FMicInfo.size());
    }
    int x = B_Set->Left(), y = B_Set->Bottom();
    ClientToScreen(x, y);
    TRoomOpenArgs a;
    a.X = x;
    a.Y = y;
    TRoomOpenerTable::Instance().Open(RoomOpeners::kPopVideo, a);
  });
  Click(B_Cancel, [this] { SendRoomCmd(kCmdTakeMic, UserID()); });
  // FIndex is read at the click, so SetIndex may be called after Bind.
  Click(B_Get, [this] { SendRoomCmd(static_cast<Byte>(kCmdPutOnMic + FIndex), Common ? Common->UserID : 0); });
  Click(B_Mng, [this] { MngClick(); });
  FMedia->Bind();
  ShowHoverButtons(false);
  UpdateButtons();
}

// Skipping a missing control here lets Bind register every click without a test. A handler may use
// its own button unchecked, since it runs only when that button exists.
void TRoom3VclVideo::Click(Tv2Base* Obj, std::function<void()> Fn) {
  if (Obj) Obj->OnClick = [Fn = std::move(Fn)](TPersistent*) { Fn(); };
}

void TRoom3VclVideo::SetIndex(Integer Index) {
  FIndex = Index;
  Note("SetIndex " + std::to_string(Index));
}

void TRoom3VclVideo::SetServer(Cardinal IP, Word Port) {
  FServerIP = IP;
  FServerPort = Port;
  Note("SetServer " + plat::Ipv4ToText(IP) + ":" + std::to_string(Port));
}

// A repeated call keeps the receiver and its callbacks and only renews the user, the server and
// the switches. The address is the one stored by SetServer, so that call has to come first.
// Receiving itself begins in StartRecv.
void TRoom3VclVideo::OpenRecv() {
  if (!FRecv) {
    FRecv = MedlFactories().NewRecv();
    if (!FRecv) return;
    FRecv->Init(nullptr, nullptr, Common && Common->ConfigMng ? Common->ConfigMng->AudioMode : 0, 0, 0, 0);
    FRecv->SetOnVideoFrame(&FrameCb, this);
    FRecv->SetOnAudioData(&AudioDataCb, this);
    FRecv->SetOnVideoData(&VideoDataCb, this);
  }
  FRecv->SetUserID(Common ? Common->UserID : 0);
  FRecv->SetServerIP(FServerIP);
  FRecv->SetServerPort(FServerPort);
  FRecv->SetAudioEnabled(1);
  FRecv->SetVideoEnabled(1);
}

void TRoom3VclVideo::SetMicInfo(std::span<const Byte, kMicInfoSize> Entry) {
  std::copy(Entry.begin(), Entry.end(), FMicInfo.begin());
  const Cardinal holder = GetU32(Entry, kHolderAt);
  Note("SetMicInfo " + std::to_string(holder));
  // ChangeUser stops the countdown when the holder changes, so it must come before the countdown
  // is set below.
  ChangeUser(holder);
  FTimeLeft = static_cast<Integer>(GetU32(Entry, kTimeLeftAt));
  TRoomUserInfo u;
  if (holder == 0 || !FEnv.Tables || !FEnv.Tables->Users.GetUser(holder, u)) {
    // Nobody, or somebody not in the room's list: no time runs.
    FCountdown->SetEnabled(false);
    return;
  }
  // Time runs only if the entry's byte 5 is 0 and the user has MngType 0 and a UserType other than
  // 2. Any other known holder gets the fixed caption instead of a running time.
  const bool timed = Entry[kUntimedAt] == 0 && u.MngType == 0 && u.UserType != kUntimedUserType;
  FCountdown->SetEnabled(timed);
  if (!timed && L_TimeLeft) L_TimeLeft->SetCaption(u"(自动)");
  Repaint();
}

void TRoom3VclVideo::StartRecv() {
  Note("StartRecv");
  if (!FRecv) return;
  // A repeated call leaves an active receiver as it is.
  if (!FRecv->GetActive()) FRecv->Start();
  FLevelTimer->SetEnabled(true);
}

void TRoom3VclVideo::ShowBack() {
  if (img_Video) img_Video->ShowBackImage();
  std::lock_guard lock(FFrameCS);
  // LatestFrame fails from here until the next frame, so the zoom window and the snapshot do not
  // get the previous holder's picture. The bytes themselves stay in FFrame.
  FHasFrame = false;
}

void TRoom3VclVideo::SetUser(Cardinal ID) {
  Note("SetUser " + std::to_string(ID));
  ChangeUser(ID);
}

void TRoom3VclVideo::ChangeUser(Cardinal ID) {
  try {
    if (FUserID.load() == 0) ShowBack();
    // A repeated id ends here, so the media part and the callbacks are not told of the same holder
    // twice.
    if (ID == FUserID.load()) return;
    // Stored before the display is changed, because the codec threads read it: once it is 0 they
    // drop new frames.
    FUserID = ID;
    if (L_TimeLeft) {
      L_TimeLeft->SetVisible(ID > 0);
      L_TimeLeft->SetCaption(u" ");
    }
    // The time of the former holder must not run on; SetMicInfo starts the countdown again if the
    // new one is timed.
    if (FCountdown) FCountdown->SetEnabled(false);
    if (ID != 0) {
      if (L_NickName && FEnv.Tables) {
        L_NickName->SetFontColor(plat::ToUtf8(FEnv.Tables->Users.GetUserColor(ID)));
        L_NickName->SetCaption(FEnv.Tables->Users.GetNickName(ID));
        L_NickName->SetIsHitTest(true);
      }
      ShowBack();
      if (Img_HD && FEnv.Tables) {
        char face[64];
        // Header index 12 gives face/12_1.PNG under the application folder.
        std::snprintf(face, sizeof face, "face/%u_1.PNG", unsigned(FEnv.Tables->Users.GetHeaderIndex(ID)));
        Img_HD->SetSkinFileName(plat::FromUtf8(plat::AppPath() + face));
      }
    } else {
      if (L_NickName) {
        L_NickName->SetCaption(u"当前无人");
        L_NickName->SetFontColor("#000000FF");
        L_NickName->SetIsHitTest(false);
      }
      ShowBack();
      SetLevel(0);
      if (Img_HD) Img_HD->SetSkinFileName(u"");
    }
    SetLevel(0);
    if (FRecv) FRecv->SetRemoteUserID(ID);
    FMedia->HolderChanged(ID);
    if (ID == 0 && OnZoomClosed) OnZoomClosed();
    if (ID != 0 && OnHolderChanged) OnHolderChanged(ID);
    UpdateButtons();
    Repaint();
  } catch (const std::exception& e) {
    char line[512];
    std::snprintf(line, sizeof line, "TRoom3VclVideo.SetUserID Error:%s", e.what());
    v4Func.Log(plat::FromUtf8(line));
  }
}

void TRoom3VclVideo::ResetUser() {
  Note("ResetUser");
  // Any id other than 0 would do: it gets ChangeUser(0) past its test for an unchanged id, so an
  // empty slot is also redrawn with the caption for nobody.
  FUserID = 0xFFFFFFFFu;
  ChangeUser(0);
}

// ChangeUser returns early when the slot is already empty, so the level, the zoom window and the
// repaint are handled here again. The receiver is stopped but kept, and a later StartRecv can use
// it.
void TRoom3VclVideo::Clear() {
  Note("Clear");
  ChangeUser(0);
  FMedia->Clear();
  // The recordings end with the holder.
  SetAudioSink(nullptr);
  SetVideoSink(nullptr);
  SetLevel(0);
  if (FRecv) FRecv->Stop();
  FLevelTimer->SetEnabled(false);
  FCountdown->SetEnabled(false);
  if (OnZoomClosed) OnZoomClosed();
  Repaint();
}

// Sets the button and stops the drawing of frames, but unlike VideoClick it leaves the receiver
// and the own sending as they are.
void TRoom3VclVideo::SetVideoChecked(bool Checked) {
  Note(std::string("SetVideoChecked ") + (Checked ? "1" : "0"));
  if (B_Video) B_Video->SetIsDown(Checked);
  FVideoOff = Checked;
  if (Checked) ShowBack();
  Repaint();
}

// Moves the button only; the sound is switched by SetRecvAudioEnabled or AudioClick.
void TRoom3VclVideo::SetAudioChecked(bool Checked) {
  Note(std::string("SetAudioChecked ") + (Checked ? "1" : "0"));
  if (B_Audio) B_Audio->SetIsDown(Checked);
  Repaint();
}

void TRoom3VclVideo::CheckButtons() {
  Note("CheckButtons");
  UpdateButtons();
}

void TRoom3VclVideo::SetRecvVolume(Integer Value) {
  Note("SetRecvVolume " + std::to_string(Value));
  if (FRecv) FRecv->SetVolume(Value);
}

void TRoom3VclVideo::SetRecvAudioEnabled(bool On) {
  Note(std::string("SetRecvAudioEnabled ") + (On ? "1" : "0"));
  if (FRecv) FRecv->SetAudioEnabled(On ? 1 : 0);
}

bool TRoom3VclVideo::OwnHolder() const {
  const Cardinal id = UserID();
  // The test for 0 keeps an empty slot from counting as the own one while the own id is 0.
  return id != 0 && Common && id == Common->UserID;
}

void TRoom3VclVideo::VideoClick() {
  if (!B_Video) return;
  const bool down = !B_Video->IsDown();
  B_Video->SetIsDown(down);
  // Set before the background is shown, so that frames arriving later are dropped and do not cover
  // it.
  FVideoOff = down;
  if (FRecv) FRecv->SetVideoEnabled(down ? 0 : 1);
  if (down) ShowBack();
  // In the own user's slot the same button also switches what he sends to the room.
  if (OwnHolder() && FRoom) FRoom->SetSendVideo(!down);
  Repaint();
}

void TRoom3VclVideo::AudioClick() {
  if (!B_Audio) return;
  const bool down = !B_Audio->IsDown();
  B_Audio->SetIsDown(down);
  if (FRecv) FRecv->SetAudioEnabled(down ? 0 : 1);
  if (OwnHolder() && FRoom) FRoom->SetSendAudio(!down);
  Repaint();
}

void TRoom3VclVideo::MngClick() {
  if (!B_Mng) return;
  B_Mng->SetIsDown(!B_Mng->IsDown());
  // The button has been toggled already, so its new state goes out, 1 for down.
  if (FEnv.Net)
    FEnv.Net->SendSetMicType(static_cast<Byte>(FIndex), B_Mng->IsDown() ? 1 : 0, GetU32(FMicInfo, kTimeSetAt));
  Repaint();
}

void TRoom3VclVideo::SendRoomCmd(Byte Code, Cardinal Target) {
  if (FEnv.Net) FEnv.Net->SendRoomCmd(Code, Target, 0, 0);
}

void TRoom3VclVideo::SelectHolder() {
  if (FRoom) FRoom->SetSelUser(UserID());
}

void TRoom3VclVideo::UpdateButtons() {
  bool known = false;
  if (FEnv.Tables && Common) {
    const Cardinal id = UserID();
    // The own user and the holder must both be in the user list; until then the hover buttons stay
    // disabled.
    known = id != 0 && FEnv.Tables->Users.HasUser(Common->UserID) && FEnv.Tables->Users.HasUser(id);
  }
  for (Tv2Button* b : HoverButtons(*this))
    if (b) b->SetEnable(known);
  // Runs after the loop, so that the loop does not overwrite what the media part sets on the
  // record buttons.
  if (FMedia) FMedia->KeepRecordButtons();
}

void TRoom3VclVideo::ShowHoverButtons(bool Show) {
  FHovered = Show;
  for (Tv2Button* b : HoverButtons(*this))
    if (b) b->SetVisible(Show);
  Repaint();
}

void TRoom3VclVideo::ImageMouseDown(plat::MouseButton b, unsigned shift, int X, int Y, plat::ClickKind k) {
  TVideoFormSkinMng::ImageMouseDown(b, shift, X, Y, k);
  SelectHolder();
  if (Common) std::memcpy(Common->SelMic.data(), FMicInfo.data(), FMicInfo.size());
  // Any press selects the holder, but only a right press on a held slot opens the popup, at the
  // mouse position in screen coordinates.
  if (UserID() != 0 && b == plat::MouseButton::Right) {
    if (Common) Common->SelUserID = UserID();
    int x = X, y = Y;
    ClientToScreen(x, y);
    TRoomOpenArgs a;
    a.X = x;
    a.Y = y;
    TRoomOpenerTable::Instance().Open(RoomOpeners::kPopVideo, a);
  }
}

void TRoom3VclVideo::ImageMouseMove(unsigned shift, int X, int Y) {
  TVideoFormSkinMng::ImageMouseMove(shift, X, Y);
  // The FHovered test keeps further moves from setting and repainting the buttons again.
  if (UserID() != 0 && !FHovered) ShowHoverButtons(true);
}

void TRoom3VclVideo::MouseLeave() {
  TVideoFormSkinMng::MouseLeave();
  if (FHovered) ShowHoverButtons(false);
}

void TRoom3VclVideo::SetLevel(Integer Level) {
  // FLevel starts at -1, so the first level reaches the meter even when it is 0.
  if (Level == FLevel) return;
  FLevel = Level;
  if (!vol) return;
  // Only the meter changed: the tick paints its part alone.
  const Integer changed = ChangedCount();
  vol->SetVol(Level);
  // With the old count back in place, OnFrameTick does not take the meter's change for one that
  // needs a whole paint.
  SetChangedCount(changed);
  FLevelDirty = true;
}

void TRoom3VclVideo::OnLevelTimer() {
  if (!FRecv) return;
  Integer level = 0;
  // An empty slot shows 0, the own user's level comes from the room's environment, and another
  // holder's from the receiver.
  if (UserID() == 0) level = 0;
  else if (OwnHolder()) level = FEnv.OwnAudioLevel ? FEnv.OwnAudioLevel() : 0;
  else level = FRecv->GetAudioLevel();
  SetLevel(level);
}

UnicodeString TRoom3VclVideo::TimeLeftText(Integer Ms) {
  // Part seconds are cut off and minutes may pass 59: 3725999 ms gives 3725 s, shown as "62:05".
  const Integer s = Ms / 1000;
  char min[16], sec[16];
  std::snprintf(min, sizeof min, "%2d", s / 60);
  std::snprintf(sec, sizeof sec, "%2d", s % 60);
  std::string secs = sec;
  for (char& c : secs)
    if (c == ' ') c = '0';
  return plat::FromUtf8(std::string(min) + ":" + secs);
}

void TRoom3VclVideo::OnCountdown() {
  if (UserID() == 0 || FTimeLeft <= 0) return;
  if (FMicInfo[kUntimedAt] != 0 || !FEnv.Tables || !FEnv.Tables->Users.HasUser(UserID())) return;
  // The rest is held at 0: 1500 becomes 500, then 0, and later ticks return at the top with the
  // caption unchanged.
  FTimeLeft -= 1000;
  if (FTimeLeft < 0) FTimeLeft = 0;
  if (L_TimeLeft) L_TimeLeft->SetCaption(TimeLeftText(FTimeLeft));
  // This count also sends OnFrameTick down its whole-paint branch, which covers the new caption.
  SetAniChangedCount(1);
}

bool TRoom3VclVideo::CountdownRunning() const { return FCountdown && FCountdown->Enabled(); }
bool TRoom3VclVideo::LevelTimerRunning() const { return FLevelTimer && FLevelTimer->Enabled(); }

// Captions, visibility and the buttons' states are not counted as changes
// by the layout objects: a change of the slot's state paints everything.
void TRoom3VclVideo::Repaint() { InvalidateWithObj(); }

// ---- the codec's threads

void TRoom3VclVideo::FrameCb(void* Owner, const TVideoFrame* Frame, Integer Size) {
  static_cast<TRoom3VclVideo*>(Owner)->OnVideoFrame(Frame, Size);
}

void TRoom3VclVideo::VideoDataCb(void* Owner, const void* Buf, Integer Len) {
  static_cast<TRoom3VclVideo*>(Owner)->OnVideoData(Buf, Len);
}

void TRoom3VclVideo::AudioDataCb(void* Owner, const void* Buf, Integer Len) {
  static_cast<TRoom3VclVideo*>(Owner)->OnAudioData(Buf, Len);
}

void TRoom3VclVideo::OnVideoFrame(const void* Frame, Integer Size) {
  Note("OnVideoFrame " + std::to_string(Size));
  // Frames for an empty or switched-off slot are dropped before the copy, so FFrame keeps its
  // earlier content.
  if (UserID() == 0 || FVideoOff.load()) return;
  const Integer n = videoblock::PixelBytes(Frame, Size);
  if (n <= 0) return;
  const Integer width = FVideoWidth.load();
  std::lock_guard lock(FFrameCS);
  // The rows arrive bottom first and are kept top row first (for the video
  // object, the zoom window and the snapshot); a short block fills the
  // picture's bottom rows and leaves the rest as it was.
  const Byte* src = videoblock::Pixels(Frame);
  // With 240 rows of 960 bytes, a block of 2000 bytes fills rows 239 and 238 and the first 80
  // bytes of row 237.
  for (Integer done = 0, row = videoblock::kHeight - 1; done < n; done += videoblock::kPitch, --row)
    std::memcpy(FFrame.data() + static_cast<std::size_t>(row) * videoblock::kPitch, src + done,
                static_cast<std::size_t>(std::min(videoblock::kPitch, n - done)));
  FHasFrame = true;
  // While zoomed the frame is still stored for LatestFrame, but not drawn in the slot.
  if (img_Video && width > 0 && !FZoomed.load()) {
    const Tv2Frame24 f{FFrame.data(), videoblock::kWidth, videoblock::kHeight, videoblock::kPitch};
    // The height keeps the picture at 4:3, rounded to the nearest pixel: a width of 250 gives (750
    // + 2) / 4 = 188.
    if (img_Video->DrawFrame(f, width, (width * 3 + 2) / 4)) {
      FFramesDrawn.fetch_add(1);
      // Set only after the drawing succeeded, so the tick that sees the flag finds the picture
      // ready.
      FVideoFresh.store(true);
    }
  }
}

void TRoom3VclVideo::OnFrameTick() {
  // Reading and clearing are one step, so a frame that arrives during the paint sets the flag
  // again and is shown by the next tick.
  const bool frame = FVideoFresh.exchange(false);
  const bool level = std::exchange(FLevelDirty, false);
  if (!frame && !level) return;
  // Anything else waiting to be shown is shown with them, whole.
  if (AniChangedCount() >= 1 || ChangedCount() > 0 || !CanPaintParts()) {
    SetAniChangedCount(1);
    return;
  }
  // PaintVideoOnly does the work itself when it returns true; PaintPart is the fallback for a
  // picture that is covered or not opaque.
  if (frame && !PaintVideoOnly() && img_Video)
    PaintPart({img_Video->Left(), img_Video->Top(), img_Video->Right(), img_Video->Bottom()});
  if (level && vol) PaintPart({vol->Left(), vol->Top(), vol->Right(), vol->Bottom()});
}

bool TRoom3VclVideo::CanPaintParts() const {
  const plat::TBitmap32& bmp = Bitmap();
  // Parts are painted over an existing picture, so the bitmap must already have the slot's size;
  // after a resize the whole paint comes first.
  return Visible() && !IsDesignMode() && !ParentMng() && bmp.Width == Width() && bmp.Height == Height();
}

void TRoom3VclVideo::PaintPart(const plat::Rect& R) {
  // Cut to the slot's area, since r becomes the clip and the fill area of its bitmap.
  const plat::Rect r = plat::IntersectRect(R, {0, 0, Width(), Height()});
  if (r.IsEmpty()) return;
  plat::TBitmap32& bmp = Bitmap();
  // As the whole paint does, inside r alone.
  bmp.SetClipRect(r);
  bmp.FillRect(r, ColorValue());
  // Goes through a copy of the list, so a paint that changes the list does not disturb the loop.
  // The list's order is kept, so later objects lie over earlier ones.
  for (Tv2Base* o : std::vector<Tv2Base*>(ObjList())) {
    if (!o->Visible() || plat::IntersectRect(r, {o->Left(), o->Top(), o->Right(), o->Bottom()}).IsEmpty()) continue;
    // A standard exception from one object is logged; the others are still painted and the clip is
    // still reset.
    try {
      o->DoPaint(bmp);
    } catch (const std::exception& e) {
      v4Func.Log(u"DoPaintObj " + plat::FromAnsi(o->Name()) + u" Error " + plat::FromAnsi(Name()) + u">:" +
                 plat::FromUtf8(e.what()));
    }
  }
  // The whole paint uses the same bitmap and must not inherit this clip.
  bmp.ResetClipRect();
  Invalidate(r);
}

// False means that nothing was painted and the caller has to use PaintPart.
bool TRoom3VclVideo::PaintVideoOnly() {
  if (!img_Video || !img_Video->Visible() || !img_Video->PaintsOpaque()) return false;
  plat::TBitmap32& bmp = Bitmap();
  const plat::Rect r{img_Video->Left(), img_Video->Top(), img_Video->Right(), img_Video->Bottom()};
  // With an object drawn over the picture (the hover buttons) the part is
  // painted with everything in it.
  const auto& objs = ObjList();
  auto it = std::find(objs.begin(), objs.end(), static_cast<Tv2Base*>(img_Video));
  if (it == objs.end()) return false;
  // Only objects after the picture in the list are drawn over it, so the search starts behind it.
  for (++it; it != objs.end(); ++it) {
    const Tv2Base* o = *it;
    if (o->Visible() && !plat::IntersectRect(r, {o->Left(), o->Top(), o->Right(), o->Bottom()}).IsEmpty())
      return false;
  }
  // The opaque picture hides what is below it, so no background is filled first.
  img_Video->DoPaint(bmp);
  Invalidate(r);
  return true;
}

void TRoom3VclVideo::SetZoomed(bool On) {
  // Set before ShowBack, so that frames arriving afterwards do not draw over the background.
  // ShowBack also drops the stored frame, so LatestFrame has to wait for the next one.
  FZoomed = On;
  if (On) ShowBack();
  Repaint();
}

bool TRoom3VclVideo::LatestFrame(std::vector<Byte>& Bgr) const {
  std::lock_guard lock(FFrameCS);
  // Bgr is left untouched when there is no frame.
  if (!FHasFrame) return false;
  Bgr = FFrame;
  return true;
}

void TRoom3VclVideo::OnVideoData(const void* Buf, Integer Len) {
  Note("OnVideoData " + std::to_string(Len));
  if (!Buf || Len <= 0) return;
  // The sink runs on the caller's thread with the lock held. It must not call SetAudioSink or
  // SetVideoSink, because std::mutex cannot be locked twice by one thread.
  std::lock_guard lock(FSinkCS);
  if (FVideoSink) FVideoSink(Buf, Len);
}

void TRoom3VclVideo::OnAudioData(const void* Buf, Integer Len) {
  Note("OnAudioData " + std::to_string(Len));
  if (!Buf || Len <= 0) return;
  // The lock is shared with the video sink, so the two sinks do not run at the same time.
  std::lock_guard lock(FSinkCS);
  if (FAudioSink) FAudioSink(Buf, Len);
}

void TRoom3VclVideo::SetAudioSink(TDataSink Sink) {
  std::lock_guard lock(FSinkCS);
  FAudioSink = std::move(Sink);
}

void TRoom3VclVideo::SetVideoSink(TDataSink Sink) {
  std::lock_guard lock(FSinkCS);
  FVideoSink = std::move(Sink);
}

void TRoom3VclVideo::PostZoomClosed() {
  // The watch is tested on the GUI loop before the slot is touched, because the slot may be freed
  // between the post and the run.
  plat::GuiLoop().Post([this, alive = Watch()] {
    if (alive.expired()) return;
    if (OnZoomClosed) OnZoomClosed();
  });
}

// ---- packets and layout

void TRoom3VclVideo::DoPack(Cardinal Cmd, const Byte* Data, Integer Len) {
  Note("DoPack " + std::to_string(Cmd) + " " + std::to_string(Len));
  switch (Cmd) {
    case 30102:
      OpenRecv();
      break;
    case 31015:
      // The length is tested before the id at offset 12 is read. Packets about other users change
      // nothing here.
      if (Len == 92 && Data && UserID() != 0 && ReadU32(Data, 12) == UserID()) {
        FMedia->HolderStateChanged();
        UpdateButtons();
        Repaint();
      }
      break;
    case 45002:
      // In this packet the user id stands at offset 16, again read only after the length test.
      if (Len == 28 && Data && UserID() != 0 && ReadU32(Data, 16) == UserID()) Repaint();
      break;
    default:
      break;
  }
}

void TRoom3VclVideo::Resize() {
  TVideoFormSkinMng::Resize();
  // Read after the base class has resized the layout, so that the codec threads scale to the new
  // width.
  if (img_Video) FVideoWidth = img_Video->Width();
  Note("Resize");
}

std::unique_ptr<TRoomVideoSlot> MakeRoom3VclVideo(IRoomInterface* Room, TRoomVideoSlotEnv Env) {
  return std::make_unique<TRoom3VclVideo>(Room, std::move(Env));
}
