/*
 * A timer pulls the slot's latest frame and scales it into a bitmap that fits the current size
 * step. Every step change goes through SetStep, which resizes the window first and then fits the
 * picture control to the skin's video area. Closing merely hides the window and posts a notice,
 * and the owner destroys it later. The user list has to be set before SetUserID for a nickname to
 * appear.
 */
#include "uVideoZoomForm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "loop.h"
#include "text.h"
#include "uUserMng.h"
#include "uVideoZoomFormSkinMng.h"
#include "uv2Lable.h"
#include "window.h"

namespace {
constexpr int kStepWidths[3] = {320, 530, 640};
constexpr std::uint32_t kBlack = 0xFF000000u;
// The slot's picture: 320x240, three bytes a pixel (blue, green, red).
constexpr int kSrcWidth = 320, kSrcHeight = 240, kSrcPitch = kSrcWidth * 3;
constexpr std::size_t kSrcBytes = std::size_t(kSrcPitch) * kSrcHeight;
}  // namespace

TVideoZoomForm::TVideoZoomForm(plat::Form* Owner) : TVideoZoomFormBase(Owner) {
  FVideo = std::make_unique<plat::ImageControl>();
  FVideo->SetParent(this);
  FVideo->OnMouseDown = [this](plat::ImageControl*, plat::MouseButton b, unsigned, int X, int Y) {
    if (b == plat::MouseButton::Left) DragFrom(*FVideo, X, Y);
  };
  // No name until the slot gives the holder.
  if (auto* l = Skin().L_NickName) l->SetCaption(u" ");
  // Opens at the middle step, 530 pixels wide. FVideo must already exist, because PlaceVideo works
  // on it.
  SetStep(1);
  FTimer = plat::GuiLoop().StartTimer(kFrameMs, [this] { DrawLatest(); });
}

TVideoZoomForm::~TVideoZoomForm() {
  // The timer's callback captures this window, so it must not outlive it.
  if (FTimer) plat::GuiLoop().StopTimer(FTimer);
}

void TVideoZoomForm::SetUserID(Cardinal UserID) {
  FUserID = UserID;
  if (auto* l = Skin().L_NickName) {
    const UnicodeString nick = FUsers ? FUsers->GetNickName(UserID) : UnicodeString();
    char id[32];
    std::snprintf(id, sizeof id, "(%u)", unsigned(UserID));
    l->SetCaption(nick + plat::FromUtf8(id));
    // A manager's name shows red (colours are written #RRGGBBAA).
    if (FUsers && FUsers->IsMng(UserID)) l->SetFontColor("#FF0000FF");
  }
  Skin().Invalidate2();
}

void TVideoZoomForm::SetFrameSource(std::function<bool(std::vector<Byte>&)> Latest, std::function<bool()> VideoOff) {
  FLatest = std::move(Latest);
  FVideoOff = std::move(VideoOff);
}

int TVideoZoomForm::WidthOf(Integer Step) { return kStepWidths[std::clamp<Integer>(Step, 0, 2)]; }

// Width 530 gives 397.5, which nearbyint rounds to the even 398 in the default rounding mode; with
// the 44 extra rows the window is 442 high.
int TVideoZoomForm::HeightOf(Integer Step) {
  return static_cast<int>(std::nearbyint(WidthOf(Step) * 3 / 4.0)) + kTitleAndButtons;
}

void TVideoZoomForm::SetStep(Integer Step) {
  FStep = std::clamp<Integer>(Step, 0, 2);
  SetBounds(Left(), Top(), WidthOf(FStep), HeightOf(FStep));
  PlaceVideo();
}

void TVideoZoomForm::PlaceBeside(int SlotScreenX, int SlotScreenY) {
  int x = SlotScreenX - kLeftOfSlot, y = SlotScreenY;
  // Kept on the screen: a slot near the left edge would push the window
  // partly out of sight.
  const plat::Rect screen = plat::ScreenRect();
  if (!screen.IsEmpty()) {
    // A slot at x = 200 asks for -120 and gets the screen's left edge. The lower bound is applied
    // last, so a window larger than the screen keeps its top left corner visible.
    x = std::max(screen.Left, std::min(x, screen.Right - Width()));
    y = std::max(screen.Top, std::min(y, screen.Bottom - Height()));
  }
  SetBounds(x, y, Width(), Height());
}

void TVideoZoomForm::PlaceVideo() {
  // Without a vclVideo area in the skin the picture fills the whole window.
  plat::Rect r{0, 0, Width(), Height()};
  if (auto* host = Skin().vclVideo) r = host->DispRect();
  const int w = std::max(1, r.Right - r.Left), h = std::max(1, r.Bottom - r.Top);
  FVideo->SetBounds(r.Left, r.Top, w, h);
  auto& bmp = FVideo->Bitmap();
  // A resized bitmap is blacked out until the next tick draws into it; at an unchanged size the
  // current picture stays.
  if (bmp.Width != w || bmp.Height != h) {
    if (bmp.SetSize(w, h)) bmp.FillRect({0, 0, w, h}, kBlack);
  }
  FVideo->Changed();
}

// Each early return leaves the last drawn picture standing.
void TVideoZoomForm::DrawLatest() {
  if (!Visible() || !FLatest) return;
  if (FVideoOff && FVideoOff()) return;
  if (!FLatest(FFrame) || FFrame.size() < kSrcBytes) return;
  auto& bmp = FVideo->Bitmap();
  const int w = bmp.Width, h = bmp.Height;
  if (w <= 0 || h <= 0) return;
  // Nearest neighbour from the 320x240 picture.
  for (int y = 0; y < h; ++y) {
    // Rounding down keeps the row inside the source: for h = 398 the last y, 397, maps to row 239.
    const int sy = static_cast<int>(static_cast<long long>(y) * kSrcHeight / h);
    const Byte* src = FFrame.data() + static_cast<std::size_t>(sy) * kSrcPitch;
    std::uint32_t* dst = bmp.Row(y);
    for (int x = 0; x < w; ++x) {
      const Byte* p = src + static_cast<std::size_t>(x * kSrcWidth / w) * 3;
      dst[x] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
  }
  ++FFramesDrawn;
  FVideo->Changed();
}

void TVideoZoomForm::SkinMouseDown(plat::MouseButton b, int X, int Y) {
  if (b != plat::MouseButton::Left || Y >= kDragRows) return;
  // At width 530 only X from 101 to 429 starts a drag.
  if (X <= kSideSpare || X >= Width() - kSideSpare) return;
  DragFrom(Skin(), X, Y);
}

void TVideoZoomForm::B_ZoomOutClick() {
  if (FStep < 2) SetStep(FStep + 1);
}

void TVideoZoomForm::B_ZoomInClick() {
  if (FStep > 0) SetStep(FStep - 1);
}

void TVideoZoomForm::B_CloseClick() { Close(); }

void TVideoZoomForm::Close() {
  // The flag is never reset, so a repeated Close posts no second notice.
  if (FClosing) return;
  FClosing = true;
  Hide();
  // The slot frees the window from the loop, after this call has returned.
  if (FPostClosed) FPostClosed();
}
