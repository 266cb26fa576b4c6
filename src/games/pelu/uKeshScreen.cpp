/*
 * Builds two timed panels from layers of a shared manager and takes those layers out again on
 * destruction. After construction each panel changes visibility through Show alone, which the
 * close button and the timer call too, so flag, layers and timer stay in step. SetResult alters
 * only text and colour, so a new bet answer also needs Show(true).
 */
#include "uKeshScreen.h"

#include "loop.h"
#include "text.h"

namespace {

// A rounded-off dark panel behind the bet answer's text.
void FillPanel(plat::TBitmap32& B, int W, int H) {
  if (!B.SetSize(W, H)) return;
  B.Clear(0xE0202020u);
  B.FrameRect({0, 0, W, H}, 0xFFC8A040u);
  // The fill's alpha is 0xE0 (224 of 255), so blending lets the table show faintly through; the
  // frame's 0xFF stays solid.
  B.SetDrawMode(plat::DrawMode::Blend);
}

}  // namespace

TKeshBetAnsScreen::TKeshBetAnsScreen(TD2_Manager& Manager, const Utf8String& SkinPath) : m_(Manager) {
  back_ = m_.Add<TD2_Image>();
  FillPanel(back_->Bitmap(), kWidth, kHeight);
  back_->FitToBitmap();
  text_ = m_.Add<TD2_Lable>();
  text_->Font.Size = 14;
  text_->Font.Bold = true;
  text_->Align = TD2_Lable::laCenter;
  close_ = m_.Add<TD2_Button>();
  close_->LoadStrip(SkinPath + "b_Close.bmp", 3);
  close_->OnClick = [this](TD2_Base*) { Show(false); };
  timer_ = std::make_unique<TsTimer>();
  timer_->SetEnabled(false);
  timer_->SetInterval(kShowMs);
  timer_->SetOnTimer([this](TsTimer*) { Show(false); });
  for (TD2_Base* l : {static_cast<TD2_Base*>(back_), static_cast<TD2_Base*>(text_), static_cast<TD2_Base*>(close_)})
    l->SetVisible(false);
}

TKeshBetAnsScreen::~TKeshBetAnsScreen() {
  // The timer goes first because its callback reaches the layers through Show, which must not run
  // once they are deleted.
  timer_.reset();
  m_.Delete(close_);
  m_.Delete(text_);
  m_.Delete(back_);
}

void TKeshBetAnsScreen::SetBounds(const plat::Rect& R) {
  back_->SetLeftTop(R.Left, R.Top);
  text_->SetLocation({double(R.Left), double(R.Top + 18), double(R.Left + kWidth), double(R.Top + kHeight - 6)});
  close_->SetLeftTop(R.Left + 275, R.Top + 3);
}

void TKeshBetAnsScreen::Show(bool Value) {
  shown_ = Value;
  back_->SetVisible(Value);
  text_->SetVisible(Value);
  close_->SetVisible(Value);
  // Switched off before it is switched on, so that showing a panel already on view begins a new
  // wait.
  timer_->SetEnabled(false);
  if (Value) timer_->SetEnabled(true);
}

void TKeshBetAnsScreen::SetResult(bool Success) {
  success_ = Success;
  text_->Font.Color = Success ? 0xFFFF00 : 0xFF0000;
  text_->SetCaption(plat::Utf8ToAnsi(Success ? "本局投注成功！" : "本局投注失败！"));
}

TKeshEndScreen::TKeshEndScreen(TD2_Manager& Manager, const Utf8String& AppPath)
    : m_(Manager), path_(AppPath + "kesh\\skin\\") {
  close_ = m_.Add<TD2_Button>();
  close_->LoadStrip(path_ + "b_Close.bmp", 3);
  close_->OnClick = [this](TD2_Base*) { Show(false); };
  close_->SetVisible(false);
  timer_ = std::make_unique<TsTimer>();
  timer_->SetEnabled(false);
  timer_->SetInterval(kShowMs);
  timer_->SetOnTimer([this](TsTimer*) { Show(false); });
}

TKeshEndScreen::~TKeshEndScreen() {
  timer_.reset();
  m_.Delete(close_);
}

// The close button is the one layer this panel makes, so nothing else needs placing.
void TKeshEndScreen::SetBounds(const plat::Rect& R) { close_->SetLeftTop(R.Left + 275, R.Top + 3); }

void TKeshEndScreen::Show(bool Value) {
  shown_ = Value;
  close_->SetVisible(Value);
  timer_->SetEnabled(false);
  if (Value) timer_->SetEnabled(true);
}
