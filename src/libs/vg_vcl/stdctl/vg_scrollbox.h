// A scroll box: a clipped control whose children lie in an inner holder
// (a TvgContent) moved by the scroll offsets, so that the children keep
// their own Left and Top. A vertical bar (16 wide) and a horizontal one
// appear only when the children reach beyond the box; the range follows
// the children as they are added, moved or resized. The wheel, the bars'
// thumbs and paging on their tracks scroll.
//
// Ownership: the holder and the bars are children of the box (owned by the
// tree, not stored in object text); children loaded or added into the box
// go into the holder. GUI thread only.
#pragma once

#include "vg_control.h"

class TvgScrollBar;

class TvgScrollBox : public TvgControl {
  VG_CLASS(TvgScrollBox)
 public:
  static constexpr Single kBarSize = 16;
  static constexpr Single kWheelStep = 48;  // pixels per notch

  explicit TvgScrollBox(TComponent* AOwner);

  void AddObject(TvgObject* AObject) override;
  void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;
  void BeforePaint() override;
  void Realign() override;
  void Loaded() override;

  // The holder of the children.
  TvgVisualObject* Content() const { return FContent; }
  TvgScrollBar* VScrollBar() const { return FVBar; }
  TvgScrollBar* HScrollBar() const { return FHBar; }
  TvgPoint ScrollOffset() const { return {FOffsetX, FOffsetY}; }
  void ScrollTo(Single X, Single Y);
  // Measures the children again and shows or hides the bars.
  void UpdateRange();
  // The bounding box of the children (holder coordinates, from 0, 0).
  TvgRect ContentBounds();

 private:
  void PlaceContent();
  TvgVisualObject* FContent = nullptr;
  TvgScrollBar* FVBar = nullptr;
  TvgScrollBar* FHBar = nullptr;
  Single FOffsetX = 0, FOffsetY = 0;
  TvgRect FMeasured{0, 0, 0, 0};  // the children's bounds the bars were set for
  bool FInUpdate = false;
};
