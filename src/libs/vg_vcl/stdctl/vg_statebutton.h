// A button drawn from four pictures, one per state: up, down (pressed or
// held), hot (under the pointer) and disabled. With StaysPressed a click
// toggles IsPressed; otherwise the button shows down only while held. The
// pictures are drawn unscaled at the top-left corner, clipped to the
// button. Skin classes fill the four bitmaps from picture strips.
//
// Ownership: the button owns its four bitmaps. GUI thread only.
#pragma once

#include <memory>

#include "vg_bitmap.h"
#include "vg_control.h"

class TvgBitmapStateButton : public TvgControl {
  VG_CLASS(TvgBitmapStateButton)
 public:
  explicit TvgBitmapStateButton(TComponent* AOwner);
  ~TvgBitmapStateButton() override;

  TvgBitmap* Bitmap() const { return FBitmap.get(); }
  TvgBitmap* BitmapDown() const { return FBitmapDown.get(); }
  TvgBitmap* BitmapHot() const { return FBitmapHot.get(); }
  TvgBitmap* BitmapDis() const { return FbitmapDis.get(); }

  bool IsPressed() const { return FIsPressed; }
  virtual void SetIsPressed(bool Value);
  bool StaysPressed() const { return FStaysPressed; }
  void SetStaysPressed(bool Value) { FStaysPressed = Value; }

  // The bitmap the current state shows.
  TvgBitmap* StateBitmap();

  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Single X, Single Y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void Click() override;

 protected:
  std::unique_ptr<TvgBitmap> FBitmap, FBitmapDown, FBitmapHot, FbitmapDis;

 private:
  bool FIsPressed = false;
  bool FStaysPressed = false;
  bool FHeld = false;  // the left button holds it now
};
