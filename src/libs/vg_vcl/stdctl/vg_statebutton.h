// A button drawn from four pictures, one per state: up, down (pressed or
// held), hot (under the pointer) and disabled. With StaysPressed a click
// toggles IsPressed; otherwise the button shows down only while held. The
// pictures are drawn unscaled at the top-left corner, clipped to the
// button. Skin classes fill the four bitmaps from picture strips.
//
// Ownership: the four bitmaps are shared with other buttons showing the
// same pictures (a table's thousands of chips paint from a few frames held
// once, not from a copy each): the accessors hand out a bitmap of the
// button's own, copied first when another button shares it, and every
// change goes through Own(). GUI thread only.
#pragma once

#include <memory>

#include "vg_bitmap.h"
#include "vg_control.h"

class TvgBitmapStateButton : public TvgControl {
  VG_CLASS(TvgBitmapStateButton)
 public:
  explicit TvgBitmapStateButton(TComponent* AOwner);
  ~TvgBitmapStateButton() override;

  TvgBitmap* Bitmap() { return &Own(FBitmap); }
  TvgBitmap* BitmapDown() { return &Own(FBitmapDown); }
  TvgBitmap* BitmapHot() { return &Own(FBitmapHot); }
  TvgBitmap* BitmapDis() { return &Own(FbitmapDis); }

  bool IsPressed() const { return FIsPressed; }
  virtual void SetIsPressed(bool Value);
  bool StaysPressed() const { return FStaysPressed; }
  void SetStaysPressed(bool Value) { FStaysPressed = Value; }

  // The bitmap the current state shows (the button's own, as above).
  TvgBitmap* StateBitmap();

  void Paint() override;
  void PrefetchPaintState() const override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Single X, Single Y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void Click() override;

 protected:
  // The slot's bitmap, copied first when another button shares it: the
  // only way to a bitmap that is about to change.
  static TvgBitmap& Own(std::shared_ptr<TvgBitmap>& Slot);

  std::shared_ptr<TvgBitmap> FBitmap, FBitmapDown, FBitmapHot, FbitmapDis;

 private:
  // The slot of the current state's bitmap; painting only reads it.
  std::shared_ptr<TvgBitmap>& StateSlot();

  bool FIsPressed = false;
  bool FStaysPressed = false;
  bool FHeld = false;  // the left button holds it now
};
