/*
 * Draws one of four bitmaps chosen by the button's state. StateSlot() picks the slot from the
 * enabled, pressed, held and hover flags; Paint() reads that bitmap even while other buttons share
 * it, whereas the accessors go through Own(), which copies a shared one first. The mouse methods
 * and SetIsPressed() repaint so that the choice is made again.
 */
#include "vg_statebutton.h"

#include <algorithm>

VG_CLASS_BEGIN(TvgBitmapStateButton, TvgControl)
  P::Prop("IsPressed", &Self::IsPressed, &Self::SetIsPressed).Default(false),
  P::Prop("StaysPressed", &Self::StaysPressed, &Self::SetStaysPressed).Default(false),
VG_CLASS_END

TvgBitmapStateButton::TvgBitmapStateButton(TComponent* AOwner)
    : TvgControl(AOwner),
      FBitmap(std::make_shared<TvgBitmap>(1, 1)),
      FBitmapDown(std::make_shared<TvgBitmap>(1, 1)),
      FBitmapHot(std::make_shared<TvgBitmap>(1, 1)),
      FbitmapDis(std::make_shared<TvgBitmap>(1, 1)) {
  FAutoCapture = true;
}

TvgBitmapStateButton::~TvgBitmapStateButton() = default;

void TvgBitmapStateButton::SetIsPressed(bool Value) {
  if (Value == FIsPressed) return;
  FIsPressed = Value;
  Repaint();
}

// Don't keep the returned bitmap for later changes: if it has become shared by then, the next call
// puts a copy into the slot.
TvgBitmap& TvgBitmapStateButton::Own(std::shared_ptr<TvgBitmap>& Slot) {
  if (!Slot) {
    Slot = std::make_shared<TvgBitmap>(1, 1);
  } else if (Slot.use_count() > 1) {
    auto copy = std::make_shared<TvgBitmap>();
    copy->Assign(Slot.get());
    Slot = std::move(copy);
  }
  return *Slot;
}

std::shared_ptr<TvgBitmap>& TvgBitmapStateButton::StateSlot() {
  // The order matters: disabled wins over pressed, and pressed over hot. A held button shows down
  // only while the pointer is over it.
  if (!GetAbsoluteEnabled()) return FbitmapDis;
  if (FIsPressed || (FHeld && FIsMouseOver)) return FBitmapDown;
  if (FIsMouseOver) return FBitmapHot;
  return FBitmap;
}

TvgBitmap* TvgBitmapStateButton::StateBitmap() { return &Own(StateSlot()); }

void TvgBitmapStateButton::PrefetchPaintState() const {
  TvgControl::PrefetchPaintState();
  __builtin_prefetch(&FBitmap);
  __builtin_prefetch(&FIsPressed);
}

void TvgBitmapStateButton::Paint() {
  TvgCanvas* cv = Canvas();
  // Drawn from the shared bitmap as it is: the canvas only reads it.
  TvgBitmap* b = StateSlot().get();
  if (!cv || !b || b->IsEmpty()) return;
  const Single w = std::min<Single>(Single(b->Width()), FWidth), h = std::min<Single>(Single(b->Height()), FHeight);
  if (w <= 0 || h <= 0) return;
  cv->DrawBitmap(b, {0, 0, w, h}, {0, 0, w, h}, AbsoluteOpacity(), true);
}

void TvgBitmapStateButton::MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  const TvgLiveCheck live(this);
  TvgControl::MouseDown(Button, Shift, X, Y);
  // The base may run a handler that destroys the button, so no member is touched before this
  // check.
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
  // Toggled before the base runs, so its click handling sees the new state.
  if (FStaysPressed) SetIsPressed(!FIsPressed);
  TvgControl::Click();
}
