/*
 * Maps a value in a range to the place of a thumb along a track, and pointer, wheel and key input
 * back to a value. Input ends in SetValue, which clamps, moves the thumb and fires OnChange only
 * if the value really changed. TrackRect and ThumbLength supply the geometry from which
 * ThumbStartOf and ValueAt convert in opposite directions. The scroll bar changes just the thumb's
 * length and what a press beside the thumb does.
 */
#include "vg_track.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vg_objects.h"
#include "vg_stdctl.h"

VG_DEFINE_ENUM(TvgOrientation, "vgHorizontal", "vgVertical")

VG_CLASS_BEGIN(TvgCustomTrack, TvgControl)
  P::Prop("Min", &Self::Min, &Self::SetMin),
  P::Prop("Max", &Self::Max, &Self::SetMax).Default(100),
  P::Prop("Value", &Self::Value, &Self::SetValue),
  P::Prop("ViewportSize", &Self::ViewportSize, &Self::SetViewportSize),
  P::Prop("SmallChange", &Self::SmallChange, &Self::SetSmallChange).Default(1),
  P::Prop("Orientation", &Self::Orientation, &Self::SetOrientation).Default(vgHorizontal),
  P::Prop("Tracking", &Self::Tracking, &Self::SetTracking).Default(true),
  P::Listed("OnChange", TvgPropKind::Event),
VG_CLASS_END

VG_CLASS_BEGIN(TvgTrackBar, TvgCustomTrack)
VG_CLASS_END

VG_CLASS_BEGIN(TvgScrollBar, TvgCustomTrack)
VG_CLASS_END

namespace {
constexpr Single kMinThumb = 8;  // a scroll bar's thumb stays big enough to take
}  // namespace

TvgCustomTrack::TvgCustomTrack(TComponent* AOwner) : TvgControl(AOwner) {
  FCanFocused = true;
  FAutoCapture = true;
  SetWidth(100);
  SetHeight(20);
}

Single TvgCustomTrack::MaxValue() const {
  // With Min 0, Max 100 and 30 in view, the value stops at 70. A view larger than the range, or a
  // reversed range, gives Min, so the bounds that Clamped passes to std::clamp are in order.
  const Single top = FMax - FViewportSize;
  return top > FMin ? top : FMin;
}

Single TvgCustomTrack::Clamped(Single V) const {
  // NaN fails every comparison and would slip through std::clamp, so the current value is kept
  // instead.
  if (std::isnan(V)) return FValue;
  return std::clamp(V, FMin, MaxValue());
}

void TvgCustomTrack::SetValue(Single Value) {
  const Single v = Clamped(Value);
  // Compared after clamping: setting 150 on a track that already stands at its top of 100 fires
  // nothing.
  if (v == FValue) return;
  FValue = v;
  PlaceThumb();
  Repaint();
  // The thumb is already in place when the handler runs. The handler may free the control, so the
  // bound data is pushed only if it is still alive.
  const TvgLiveCheck live(this);
  if (OnChange) OnChange(this);
  if (live.Alive()) PushDataToBound();
}

void TvgCustomTrack::SetData(const TvgVariant& Value) {
  // Numbers come as a double or an Int64; other types leave the value alone.
  if (const double* d = std::get_if<double>(&Value)) SetValue(static_cast<Single>(*d));
  else if (const Int64* i = std::get_if<Int64>(&Value)) SetValue(static_cast<Single>(*i));
}

// A bound that is not a number keeps the old one; an infinite one is taken
// as the largest finite value, so that the arithmetic stays finite.
static Single SafeBound(Single v, Single old) {
  if (std::isnan(v)) return old;
  // With each bound at most a quarter of the largest Single, Max less Min is at most half of it
  // and cannot overflow.
  const Single big = std::numeric_limits<Single>::max() / 4;
  return std::clamp(v, -big, big);
}

void TvgCustomTrack::SetMin(Single Value) {
  Value = SafeBound(Value, FMin);
  if (Value == FMin) return;
  FMin = Value;
  // Setting the value to itself clamps it into the new range and fires OnChange if that moves it.
  SetValue(FValue);
  // Needed even when the value stays, as SetValue then returns early. With value 50 and Max 100,
  // raising Min from 0 to 20 moves the thumb from a half to 37.5 percent of its way.
  PlaceThumb();
}

void TvgCustomTrack::SetMax(Single Value) {
  Value = SafeBound(Value, FMax);
  if (Value == FMax) return;
  FMax = Value;
  // Lowering Max from 100 to 40 takes a value of 50 down to 40. A Max below Min is accepted, and
  // the value then stays at Min until the range is in order again.
  SetValue(FValue);
  PlaceThumb();
}

void TvgCustomTrack::SetViewportSize(Single Value) {
  Value = SafeBound(Value, FViewportSize);
  // A negative size counts as 0, which means that no part in view is given.
  Value = std::max<Single>(0, Value);
  if (Value == FViewportSize) return;
  FViewportSize = Value;
  SetValue(FValue);
  PlaceThumb();
  Repaint();
}

void TvgCustomTrack::SetSmallChange(Single Value) {
  // A step of zero or less would stop or reverse the keys and the wheel, so such values are
  // ignored.
  if (std::isfinite(Value) && Value > 0) FSmallChange = Value;
}

void TvgCustomTrack::SetOrientation(TvgOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  PlaceThumb();
  Repaint();
}

// ---- Geometry ----------------------------------------------------------------------------

TvgRect TvgCustomTrack::TrackRect() {
  if (auto* t = vgStylePart<TvgVisualObject>(this, "track")) {
    const TvgPoint tl = AbsoluteToLocal(t->LocalToAbsolute({0, 0}));
    const TvgPoint br = AbsoluteToLocal(t->LocalToAbsolute({t->Width(), t->Height()}));
    // The track part gives the length; the thumb may use the whole cross size.
    if (FOrientation == vgHorizontal) return {tl.X, 0, br.X, Height()};
    return {0, tl.Y, Width(), br.Y};
  }
  return LocalRect();
}

Single TvgCustomTrack::ThumbLength(Single TrackLength) {
  Single len = 10;
  if (auto* th = vgStylePart<TvgVisualObject>(this, "thumb"))
    len = FOrientation == vgHorizontal ? th->Width() : th->Height();
  // The thumb is never longer than the track, which keeps the free way in ThumbStartOf and ValueAt
  // from going negative.
  return std::clamp<Single>(len, 0, std::max<Single>(0, TrackLength));
}

Single TvgCustomTrack::ThumbStartOf(Single V) {
  const TvgRect tr = TrackRect();
  const Single len = FOrientation == vgHorizontal ? vgRectWidthOf(tr) : vgRectHeightOf(tr);
  // The thumb's start travels only the track less the thumb's own length. On a track of 100 with a
  // thumb of 10 and a range of 0 to 100, the value 50 puts the start at 45.
  const Single free = len - ThumbLength(len);
  const Single range = MaxValue() - FMin;
  const Single start = FOrientation == vgHorizontal ? tr.Left : tr.Top;
  if (free <= 0 || range <= 0) return start;  // nothing to move along
  return start + (V - FMin) / range * free;
}

Single TvgCustomTrack::ValueAt(Single ThumbStart) {
  const TvgRect tr = TrackRect();
  const Single len = FOrientation == vgHorizontal ? vgRectWidthOf(tr) : vgRectHeightOf(tr);
  const Single free = len - ThumbLength(len);
  const Single start = FOrientation == vgHorizontal ? tr.Left : tr.Top;
  // A thumb that fills the track has no way to go, and dividing by it must be avoided. Otherwise
  // the result may lie outside the range, as for a pointer dragged past the end; SetValue clamps
  // it.
  if (free <= 0) return FMin;
  return FMin + (ThumbStart - start) / free * (MaxValue() - FMin);
}

TvgRect TvgCustomTrack::ThumbRect() {
  const TvgRect tr = TrackRect();
  const bool horz = FOrientation == vgHorizontal;
  const Single len = ThumbLength(horz ? vgRectWidthOf(tr) : vgRectHeightOf(tr));
  const Single s = ThumbStartOf(FValue);
  // Across the track the thumb keeps its style size, at most that of the control, and is centred.
  Single cross = horz ? Height() : Width();
  if (auto* th = vgStylePart<TvgVisualObject>(this, "thumb")) cross = std::min(cross, horz ? th->Height() : th->Width());
  if (horz) {
    const Single top = (Height() - cross) / 2;
    return {s, top, s + len, top + cross};
  }
  const Single left = (Width() - cross) / 2;
  return {left, s, left + cross, s + len};
}

void TvgCustomTrack::PlaceThumb() {
  auto* th = vgStylePart<TvgVisualObject>(this, "thumb");
  if (!th) return;
  const TvgRect r = ThumbRect();
  // The thumb is a part of the style: a child of the style's root, which
  // fills the control.
  th->SetAlign(vaNone);
  th->SetBounds(r.Left, r.Top, vgRectWidthOf(r), vgRectHeightOf(r));
}

void TvgCustomTrack::StyleApplied() {
  TvgControl::StyleApplied();
  PlaceThumb();
}

void TvgCustomTrack::Realign() {
  TvgControl::Realign();
  // The track's length may have changed with the layout, so the same value needs a new thumb
  // position.
  PlaceThumb();
}

void TvgCustomTrack::Paint() {
  // With a style, its parts do the drawing and PlaceThumb has already put the thumb in place.
  if (ResourceLink()) return;
  // Without a style: a line and a block.
  TvgCanvas* cv = Canvas();
  if (!cv) return;
  cv->Fill()->SetStyle(vgBrushSolid);
  cv->Fill()->SetSolidColor(0xFFC0C0C0u);
  cv->FillRect(LocalRect(), 0, 0, TvgCorners{}, AbsoluteOpacity());
  cv->Fill()->SetSolidColor(0xFF606060u);
  cv->FillRect(ThumbRect(), 0, 0, TvgCorners{}, AbsoluteOpacity());
}

// ---- Input -------------------------------------------------------------------------------

void TvgCustomTrack::MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  const TvgLiveCheck live(this);
  TvgControl::MouseDown(Button, Shift, X, Y);
  if (!live.Alive() || Button != mbLeft) return;
  const TvgRect th = ThumbRect();
  if (vgPointWithin({X, Y}, th)) {
    FDragging = true;
    // Remembering where the thumb was gripped keeps it from jumping. Taken at 48 with its start at
    // 45, the offset is 3, and moving the pointer to 60 puts the start at 57.
    FDragOffset = Along(X, Y) - (FOrientation == vgHorizontal ? th.Left : th.Top);
    return;
  }
  TrackClick(Along(X, Y));
}

void TvgCustomTrack::TrackClick(Single Pos) {
  // The thumb's middle goes to the press, and it can be dragged on from there.
  const TvgRect th = ThumbRect();
  const Single len = FOrientation == vgHorizontal ? vgRectWidthOf(th) : vgRectHeightOf(th);
  SetValue(ValueAt(Pos - len / 2));
  FDragging = true;
  FDragOffset = len / 2;
}

void TvgCustomTrack::MouseMove(TShiftState Shift, Single X, Single Y, Single Dx, Single Dy) {
  TvgControl::MouseMove(Shift, X, Y, Dx, Dy);
  // Without Tracking the value and the thumb stay put during the drag, and MouseUp sets the value
  // once from the release point.
  if (FDragging && FTracking) SetValue(ValueAt(Along(X, Y) - FDragOffset));
}

void TvgCustomTrack::MouseUp(TMouseButton Button, TShiftState Shift, Single X, Single Y) {
  if (FDragging && !FTracking) SetValue(ValueAt(Along(X, Y) - FDragOffset));
  FDragging = false;
  TvgControl::MouseUp(Button, Shift, X, Y);
}

void TvgCustomTrack::MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) {
  TvgControl::MouseWheel(Shift, WheelDelta, Handled);
  // A delta of 120 is one notch, so a finer wheel that reports 60 moves half a SmallChange.
  if (Handled || WheelDelta == 0) return;
  // Up moves towards Min, a step per notch.
  SetValue(FValue - static_cast<Single>(WheelDelta) / 120 * FSmallChange);
  // Taken even when the value is already at its end, so the wheel does not go on to something else
  // there.
  Handled = true;
}

void TvgCustomTrack::KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) {
  const TvgLiveCheck live(this);
  TvgControl::KeyDown(Key, KeyChar, Shift);
  if (!live.Alive()) return;
  // Without a part in view, a page is a tenth of the range.
  const Single page = FViewportSize > 0 ? FViewportSize : (FMax - FMin) / 10;
  switch (Key) {
    case 37: case 38: SetValue(FValue - FSmallChange); break;  // Left, Up
    case 39: case 40: SetValue(FValue + FSmallChange); break;  // Right, Down
    case 33: SetValue(FValue - page); break;                   // Page Up
    case 34: SetValue(FValue + page); break;                   // Page Down
    case 36: SetValue(FMin); break;                            // Home
    case 35: SetValue(MaxValue()); break;                      // End
    // Other keys leave here with Key unchanged, so they can still be used elsewhere; those handled
    // above are cleared below.
    default: return;
  }
  Key = 0;
}

// ---- Track bar and scroll bar ------------------------------------------------------------

TvgTrackBar::TvgTrackBar(TComponent* AOwner) : TvgCustomTrack(AOwner) {}

TvgScrollBar::TvgScrollBar(TComponent* AOwner) : TvgCustomTrack(AOwner) {
  FCanFocused = false;
  SetWidth(100);
  SetHeight(16);
}

Single TvgScrollBar::ThumbLength(Single TrackLength) {
  // The thumb shows the part in view.
  const Single range = Max() - Min();
  // With everything in view, or no view given, the thumb fills the track and cannot move.
  if (range <= 0 || ViewportSize() <= 0 || ViewportSize() >= range) return std::max<Single>(0, TrackLength);
  const Single len = TrackLength * ViewportSize() / range;
  // On a track of 100 and a range of 100, a view of 25 gives a thumb of 25, and a view of 2 is
  // raised to 8. On a track shorter than 8 the lower bound shrinks with it, so it does not exceed
  // the upper one.
  return std::clamp(len, std::min(kMinThumb, TrackLength), std::max<Single>(0, TrackLength));
}

void TvgScrollBar::TrackClick(Single Pos) {
  const TvgRect th = ThumbRect();
  const Single start = Orientation() == vgHorizontal ? th.Left : th.Top;
  const Single page = ViewportSize() > 0 ? ViewportSize() : SmallChange() * 10;
  // One page per press, towards the pointer: from 40 with 20 in view, a press beyond the thumb
  // gives 60. No drag starts here, unlike in the inherited method.
  SetValue(Pos < start ? Value() - page : Value() + page);
}
