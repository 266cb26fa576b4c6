/*
 * Scrolls children by moving the holder they sit in, so their own positions stay untouched.
 * UpdateRange() measures them, shows or hides the bars and sets their ranges, then hands the bar
 * values to ScrollTo(), which clamps and stores the offsets and has PlaceContent() shift the
 * holder. Adding a child, resizing, loading and a changed measurement before painting lead to
 * UpdateRange(). FInUpdate marks bar changes made by the box itself, so that their OnChange is
 * ignored.
 */
#include "vg_scrollbox.h"

#include <algorithm>
#include <cmath>

#include "vg_track.h"

VG_CLASS_BEGIN(TvgScrollBox, TvgControl)
VG_CLASS_END

TvgScrollBox::TvgScrollBox(TComponent* AOwner) : TvgControl(AOwner) {
  FClipChildren = true;
  SetWidth(200);
  SetHeight(200);
  auto* content = new TvgContent(nullptr);
  content->SetStored(false);
  content->SetLocked(true);
  content->SetHitTest(false);
  FContent = content;
  TvgControl::AddObject(content);
  auto makeBar = [this](TvgOrientation o) {
    auto* bar = new TvgScrollBar(nullptr);
    bar->SetStored(false);
    bar->SetLocked(true);
    bar->SetOrientation(o);
    bar->SetVisible(false);
    bar->SetSmallChange(kWheelStep / 3);
    // Added through the base, because FVBar and FHBar are not set until makeBar() returns and the
    // override would put the bar into the holder.
    TvgControl::AddObject(bar);
    bar->OnChange = [this](TvgObject*) {
      if (!FInUpdate) ScrollTo(FHBar->Value(), FVBar->Value());
    };
    return bar;
  };
  FVBar = makeBar(vgVertical);
  FHBar = makeBar(vgHorizontal);
}

void TvgScrollBox::AddObject(TvgObject* AObject) {
  // Visual children go into the holder; the style, the holder, the bars and
  // non-visual children (animations, effects) stay on the box.
  if (FContent && AObject && AObject->IsVisual() && AObject != FContent && AObject != FVBar &&
      AObject != FHBar && AObject != ResourceLink()) {
    FContent->AddObject(AObject);
    UpdateRange();
    return;
  }
  TvgControl::AddObject(AObject);
  // The bars stay over everything else.
  if (FVBar && FHBar && AObject == ResourceLink()) {
    FContent->BringToFront();
    FVBar->BringToFront();
    FHBar->BringToFront();
  }
}

TvgRect TvgScrollBox::ContentBounds() {
  TvgRect r{0, 0, 0, 0};
  for (int i = 0; FContent && i < FContent->ChildrenCount(); ++i) {
    TvgVisualObject* c = FContent->Children(i)->Visual();
    if (!c || !c->Visible()) continue;
    const TvgRect b = c->GetParentedRect();
    r.Right = std::max(r.Right, b.Right);
    r.Bottom = std::max(r.Bottom, b.Bottom);
  }
  return r;
}

void TvgScrollBox::UpdateRange() {
  if (FInUpdate || !FContent || Destroying()) return;
  FInUpdate = true;
  const TvgRect b = ContentBounds();
  FMeasured = b;
  // A bar takes room from the other direction, which may call for that bar too.
  bool needV = b.Bottom > Height() + 0.5f;
  // In a 200 by 200 box, children 190 wide and 300 high need the vertical bar; that leaves a width
  // of 184, so the horizontal one comes too.
  bool needH = b.Right > Width() - (needV ? kBarSize : 0) + 0.5f;
  needV = b.Bottom > Height() - (needH ? kBarSize : 0) + 0.5f;
  const Single viewW = std::max<Single>(0, Width() - (needV ? kBarSize : 0));
  const Single viewH = std::max<Single>(0, Height() - (needH ? kBarSize : 0));
  FVBar->SetVisible(needV);
  FHBar->SetVisible(needH);
  FVBar->SetBounds(Width() - kBarSize, 0, kBarSize, viewH);
  FHBar->SetBounds(0, Height() - kBarSize, viewW, kBarSize);
  FVBar->SetMax(std::max(b.Bottom, viewH));
  FVBar->SetViewportSize(viewH);
  FHBar->SetMax(std::max(b.Right, viewW));
  FHBar->SetViewportSize(viewW);
  FInUpdate = false;
  // Offsets past the new range come back into it.
  ScrollTo(needH ? FHBar->Value() : 0, needV ? FVBar->Value() : 0);
}

void TvgScrollBox::ScrollTo(Single X, Single Y) {
  if (std::isnan(X)) X = FOffsetX;
  if (std::isnan(Y)) Y = FOffsetY;
  // A hidden bar pins its direction to 0.
  X = std::clamp<Single>(X, 0, FHBar->Visible() ? FHBar->MaxValue() : 0);
  Y = std::clamp<Single>(Y, 0, FVBar->Visible() ? FVBar->MaxValue() : 0);
  if (X == FOffsetX && Y == FOffsetY) return;
  FOffsetX = X;
  FOffsetY = Y;
  // Without the flag, setting the horizontal bar could call back with the vertical bar's old value
  // and undo the new Y.
  FInUpdate = true;
  FHBar->SetValue(X);
  FVBar->SetValue(Y);
  FInUpdate = false;
  PlaceContent();
}

void TvgScrollBox::PlaceContent() {
  if (!FContent) return;
  FContent->SetBounds(-FOffsetX, -FOffsetY, std::max<Single>(1, Width()), std::max<Single>(1, Height()));
  Repaint();
}

void TvgScrollBox::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
  TvgControl::MouseWheel(Shift, WheelDelta, Handled);
  if (Handled || WheelDelta == 0) return;
  const Single step = static_cast<Single>(WheelDelta) / 120 * kWheelStep;
  // Shift or a hidden vertical bar turns the wheel sideways; if the horizontal bar is hidden then,
  // Handled stays false.
  if (FVBar->Visible() && !Shift.Has(ssShift)) {
    ScrollTo(FOffsetX, FOffsetY - step);
    Handled = true;
  } else if (FHBar->Visible()) {
    ScrollTo(FOffsetX - step, FOffsetY);
    Handled = true;
  }
}

void TvgScrollBox::BeforePaint() {
  TvgControl::BeforePaint();
  // A child that grew or shrank since the last paint changes the range.
  const TvgRect b = ContentBounds();
  if (b.Right != FMeasured.Right || b.Bottom != FMeasured.Bottom) UpdateRange();
}

void TvgScrollBox::Realign() {
  TvgControl::Realign();
  if (FContent && !Loading()) {
    // The holder takes the new size before the children in it are measured. Leaving this to
    // ScrollTo() wouldn't do, as it returns early when the offsets are unchanged.
    PlaceContent();
    UpdateRange();
  }
}

void TvgScrollBox::Loaded() {
  TvgControl::Loaded();
  UpdateRange();
  PlaceContent();
}
