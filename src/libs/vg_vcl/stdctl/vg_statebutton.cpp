#include "vg_statebutton.h"

#include <algorithm>

VG_CLASS_BEGIN(TvgBitmapStateButton, TvgControl)
  P::Prop("IsPressed", &Self::IsPressed, &Self::SetIsPressed).Default(false),
  P::Prop("StaysPressed", &Self::StaysPressed, &Self::SetStaysPressed).Default(false),
VG_CLASS_END

TvgBitmapStateButton::TvgBitmapStateButton(TComponent* AOwner)
    : TvgControl(AOwner),
      FBitmap(std::make_unique<TvgBitmap>(1, 1)),
      FBitmapDown(std::make_unique<TvgBitmap>(1, 1)),
      FBitmapHot(std::make_unique<TvgBitmap>(1, 1)),
      FbitmapDis(std::make_unique<TvgBitmap>(1, 1)) {
  FAutoCapture = true;
}

TvgBitmapStateButton::~TvgBitmapStateButton() = default;

void TvgBitmapStateButton::SetIsPressed(bool Value) {
  if (Value == FIsPressed) return;
  FIsPressed = Value;
  Repaint();
}

TvgBitmap* TvgBitmapStateButton::StateBitmap() {
  if (!GetAbsoluteEnabled()) return FbitmapDis.get();
  if (FIsPressed || (FHeld && FIsMouseOver)) return FBitmapDown.get();
  if (FIsMouseOver) return FBitmapHot.get();
  return FBitmap.get();
}

void TvgBitmapStateButton::Paint() {
  TvgCanvas* cv = Canvas();
  TvgBitmap* b = StateBitmap();
  if (!cv || !b || b->IsEmpty()) return;
  const Single w = std::min<Single>(Single(b->Width()), FWidth), h = std::min<Single>(Single(b->Height()), FHeight);
  if (w <= 0 || h <= 0) return;
  cv->DrawBitmap(b, {0, 0, w, h}, {0, 0, w, h}, AbsoluteOpacity(), true);
}

void TvgBitmapStateButton::MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  const TvgLiveCheck live(this);
  TvgControl::MouseDown(Button, Shift, X, Y);
  if (!live.Alive() || Button != mbLeft) return;
  FHeld = true;
  Repaint();
}

void TvgBitmapStateButton::MouseUp(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  if (Button == mbLeft && FHeld) {
    FHeld = false;
    Repaint();
  }
  TvgControl::MouseUp(Button, Shift, X, Y);
}

void TvgBitmapStateButton::MouseEnter() {
  TvgControl::MouseEnter();
  Repaint();
}

void TvgBitmapStateButton::MouseLeave() {
  TvgControl::MouseLeave();
  Repaint();
}

void TvgBitmapStateButton::Click() {
  if (FStaysPressed) SetIsPressed(!FIsPressed);
  TvgControl::Click();
}
