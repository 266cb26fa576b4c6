/*
 * Shows one user's private video and sound in a floating window. The receiver delivers pictures
 * through FrameCb to OnVideoFrame, which copies them into FFrame under FFrameCS and asks for a
 * repaint; the skin's paint hook then runs DrawLatest, which draws the stored picture. FNewFrame
 * marks a picture not drawn yet, so when several arrive between two paints only the last is shown.
 * SetUserID has to come before StartRecv, and pictures are dropped while the user ID is 0. Closing
 * only marks and hides the window, and freeing it is left to its owner.
 */
#include "uVideoPMicForm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "log.h"
#include "text.h"
#include "uCommon.h"
#include "uMedlFactory.h"
#include "uQuillet_Intf.h"
#include "uRoom3NetMng.h"
#include "uUserMng.h"
#include "uVideoFrameBlock.h"
#include "uVideoPMicFormSkinMng.h"
#include "uv2Button.h"
#include "uv2Image.h"
#include "uv2Lable.h"
#include "uv2Progress.h"
#include "uv2Video.h"

TVideoPMicForm::TVideoPMicForm(plat::Form* Owner, const TUserMng* Users, TRoom3NetMng* Net, Cardinal OwnUserID,
                               Integer AudioMode)
    : TVideoPMicFormBase(Owner), FUsers(Users), FNet(Net), FOwnUserID(OwnUserID) {
  // Must have its full size before the callback is set, as OnVideoFrame copies into it without
  // checking the size.
  FFrame.assign(static_cast<std::size_t>(videoblock::kPixelBytes), 0);
  FRecv = MedlFactories().NewRecv();
  // Without a receiver the window still opens, but shows no video; the later uses of FRecv test
  // for null.
  if (FRecv) {
    FRecv->Init(nullptr, nullptr, AudioMode, 0, 0, 0);
    FRecv->SetOnVideoFrame(&FrameCb, this);
    FRecv->SetVolume(100);
  } else {
    plat::LogLine("private video: no receiver");
  }
  FLevelTimer = std::make_unique<TsTimer>();
  FLevelTimer->SetInterval(kLevelMs);
  FLevelTimer->SetOnTimer([this](TsTimer*) { LevelTick(); });
  FLevelTimer->SetEnabled(true);
  TVideoPMicFormSkinMng& s = Skin();
  if (s.img_Video) {
    s.img_Video->SetSkinFileName(kBackPicture);
    // A click on the picture makes the owner the selected user.
    s.img_Video->OnClick = [this](TPersistent*) {
      if (FRoom && UserID() != 0) FRoom->SetSelUser(UserID());
    };
  }
  // Pictures reach the screen through this hook, just before the skin paints itself.
  s.OnBeforePaint = [this] { DrawLatest(); };
  // Step 0, the layout's own size.
  FStep = 0;
  SetBounds(Left(), Top(), WidthOf(0), HeightOf(0));
}

TVideoPMicForm::~TVideoPMicForm() {
  // Stopped first, because its tick reads the receiver freed below.
  FLevelTimer.reset();
  if (FRecv) {
    // No frame may arrive into a half-freed window: the callback is cleared
    // first, which waits for a call that is running.
    FRecv->SetOnVideoFrame(nullptr, nullptr);
    FRecv->Stop();
    FRecv.reset();
  }
  // The hook captures this window and DrawLatest uses its members, so it is taken off before they
  // go.
  Skin().OnBeforePaint = nullptr;
}

void TVideoPMicForm::SetUserID(Cardinal UserID) {
  FUserID = UserID;
  // Holds only until StartRecv, which gives the receiver the own user's ID here and names the
  // watched user as the remote one.
  if (FRecv) FRecv->SetUserID(UserID);
  if (auto* l = Skin().L_NickName) {
    const UnicodeString nick = FUsers ? FUsers->GetNickName(UserID) : UnicodeString();
    l->SetCaption(nick + u"(" + plat::FromUtf8(std::to_string(UserID)) + u")");
  }
  Skin().Invalidate2();
}

void TVideoPMicForm::SetOwnerView(const UnicodeString& TypePicture, const UnicodeString& NickName) {
  TVideoPMicFormSkinMng& s = Skin();
  if (s.Img_UserType) s.Img_UserType->SetSkinFileName(TypePicture);
  if (s.L_NickName) s.L_NickName->SetCaption(NickName);
  s.Invalidate2();
}

// The IDs, address and port are all set before Start. Does nothing when there is no receiver.
void TVideoPMicForm::StartRecv(Cardinal ServerIP, Word Port) {
  if (!FRecv) return;
  FRecv->SetUserID(FOwnUserID);
  FRecv->SetServerIP(ServerIP);
  FRecv->SetServerPort(Port);
  FRecv->SetRemoteUserID(UserID());
  FRecv->Start();
}

// Steps outside 0 to 2 are clamped, so the table is never read past its ends: -1 gives the first
// width and 5 the last.
int TVideoPMicForm::WidthOf(Integer Step) { return kStepWidths[std::clamp<Integer>(Step, 0, 2)]; }

int TVideoPMicForm::HeightOf(Integer Step) {
  // The picture keeps a 4:3 shape, so a width of 320 would give 240, and the title and button rows
  // are added on top.
  return static_cast<int>(std::nearbyint(WidthOf(Step) * 3 / 4.0)) + kTitleAndButtons;
}

void TVideoPMicForm::SetSize(Integer Step) {
  FStep = std::clamp<Integer>(Step, 0, 2);
  SetBounds(Left(), Top(), WidthOf(FStep), HeightOf(FStep));
  // The picture waits for the next frame at its new size; the placeholder
  // fills it until then.
  if (auto* v = Skin().img_Video) v->ShowBackImage();
  Skin().InvalidateWithObj();
}

// Moves to the next entry of the width table and stops at step 2.
void TVideoPMicForm::B_ZoomOutClick() {
  if (FStep < 2) SetSize(FStep + 1);
}

void TVideoPMicForm::B_ZoomInClick() {
  if (FStep > 0) SetSize(FStep - 1);
}

void TVideoPMicForm::B_AudioClick() {
  Tv2Button* b = Skin().B_Audio;
  if (!b) return;
  // The button itself holds the state: down means muted, and the receiver is given 0.
  b->SetIsDown(!b->IsDown());
  if (FRecv) FRecv->SetAudioEnabled(b->IsDown() ? 0 : 1);
  Skin().Invalidate2();
}

void TVideoPMicForm::B_VideoClick() {
  Tv2Button* b = Skin().B_Video;
  if (!b) return;
  b->SetIsDown(!b->IsDown());
  // Set before the receiver is told, so that pictures still on their way are dropped.
  FVideoOff = b->IsDown();
  if (FRecv) FRecv->SetVideoEnabled(b->IsDown() ? 0 : 1);
  if (b->IsDown()) {
    if (auto* v = Skin().img_Video) v->SetSkinFileName(kBackPicture);
    // Drops a picture still waiting, so an old one is not drawn over the placeholder when the
    // video is switched on again.
    std::lock_guard lock(FFrameCS);
    FNewFrame = false;
  }
  Skin().InvalidateWithObj();
}

void TVideoPMicForm::B_CloseClick() {
  // The exchange lets only the first call through, so the close message goes out once. The window
  // is not freed here, since this runs inside its own button's click; TPMicMng::Reap frees it on a
  // later pass.
  if (FClosed.exchange(true)) return;
  if (FNet) FNet->SendPMicClose(UserID());
  Hide();
}

void TVideoPMicForm::LevelTick() {
  if (!Visible() || !FRecv) return;
  const Integer level = FRecv->GetAudioLevel();
  // An unchanged level asks for no repaint, which matters for a timer that runs all the time.
  if (level == FLevel) return;
  FLevel = level;
  if (auto* v = Skin().Vol) v->SetVol(level);
  Skin().SetAniChangedCount(1);
}

// Owner is the window pointer given to SetOnVideoFrame in the constructor.
void TVideoPMicForm::FrameCb(void* Owner, const TVideoFrame* Frame, Integer Size) {
  static_cast<TVideoPMicForm*>(Owner)->OnVideoFrame(Frame, Size);
}

void TVideoPMicForm::OnVideoFrame(const void* Frame, Integer Size) {
  if (UserID() == 0 || FVideoOff.load() || FClosed.load()) return;
  // The pixel count is held to the picture and to the block.
  const Integer n = videoblock::PixelBytes(Frame, Size);
  if (n <= 0) return;
  {
    std::lock_guard lock(FFrameCS);
    // The rows arrive bottom first: a short block fills the picture's
    // bottom rows and leaves the rest as it was.
    const Byte* src = videoblock::Pixels(Frame);
    // Row 0 of the block goes to the last row of the picture. A block of two full rows and a part
    // fills the last two rows and puts the part at the start of the third from the bottom.
    const Integer rows = n / videoblock::kPitch, rest = n % videoblock::kPitch;
    for (Integer r = 0; r < rows; ++r)
      std::memcpy(FFrame.data() + static_cast<std::size_t>(videoblock::kHeight - 1 - r) * videoblock::kPitch,
                  src + static_cast<std::size_t>(r) * videoblock::kPitch, static_cast<std::size_t>(videoblock::kPitch));
    // The second test keeps the row index from going below 0 when the block already filled the
    // picture.
    if (rest > 0 && rows < videoblock::kHeight)
      std::memcpy(FFrame.data() + static_cast<std::size_t>(videoblock::kHeight - 1 - rows) * videoblock::kPitch,
                  src + static_cast<std::size_t>(rows) * videoblock::kPitch, static_cast<std::size_t>(rest));
    FHasFrame = true;
    FNewFrame = true;
  }
  // Asked for after the lock is released, so a paint that starts at once need not wait for it.
  Skin().InvalidateThread();
}

// Copies under the lock, so the caller gets one whole picture. It works again after the picture
// was drawn, since FHasFrame stays set; on false Bgr is unchanged.
bool TVideoPMicForm::LatestFrame(std::vector<Byte>& Bgr) const {
  std::lock_guard lock(FFrameCS);
  if (!FHasFrame) return false;
  Bgr = FFrame;
  return true;
}

void TVideoPMicForm::DrawLatest() {
  Tv2Video* v = Skin().img_Video;
  if (!v || FVideoOff.load() || FClosed.load() || !Visible()) return;
  // Held through the drawing, because f points into FFrame and a new picture could otherwise
  // overwrite it halfway.
  std::lock_guard lock(FFrameCS);
  if (!FNewFrame) return;
  // Cleared before the drawing, so a picture that fails to draw is not tried again; only a success
  // is counted.
  FNewFrame = false;
  const Tv2Frame24 f{FFrame.data(), videoblock::kWidth, videoblock::kHeight, videoblock::kPitch};
  if (v->DrawFrame(f, v->Width(), v->Height())) FFramesDrawn.fetch_add(1);
}
