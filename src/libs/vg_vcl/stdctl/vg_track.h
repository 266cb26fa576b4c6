// Tracks of the scene: a value between Min and Max shown by the position
// of the style's "thumb" part along the control (or its "track" part).
// TvgTrackBar is the slider of settings windows; TvgScrollBar adds the
// part of the range that is in view (ViewportSize), which sizes the thumb,
// and pages by it.
//
// Values from code or input are made safe before use: NaN keeps the old
// value, infinities and values out of range are clamped, a range that is
// empty or reversed holds Min, and a track not longer than its thumb
// leaves the thumb at its start. OnChange fires once per real change.
// GUI thread only.
#pragma once

#include "vg_control.h"

enum TvgOrientation { vgHorizontal, vgVertical };
VG_DECLARE_ENUM(TvgOrientation);

class TvgCustomTrack : public TvgControl {
  VG_CLASS(TvgCustomTrack)
 public:
  explicit TvgCustomTrack(TComponent* AOwner);

  Single Min() const { return FMin; }
  void SetMin(Single Value);
  Single Max() const { return FMax; }
  void SetMax(Single Value);
  Single Value() const { return FValue; }
  void SetValue(Single Value);
  Single ViewportSize() const { return FViewportSize; }
  void SetViewportSize(Single Value);
  Single SmallChange() const { return FSmallChange; }
  void SetSmallChange(Single Value);
  TvgOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TvgOrientation Value);
  bool Tracking() const { return FTracking; }
  void SetTracking(bool Value) { FTracking = Value; }

  // The largest value the thumb can reach: Max less the part in view.
  Single MaxValue() const;
  // The thumb's rectangle in control coordinates.
  TvgRect ThumbRect();

  void MouseDown(TMouseButton Button, TShiftState Shift, Single X, Single Y) override;
  void MouseMove(TShiftState Shift, Single X, Single Y, Single Dx, Single Dy) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Single X, Single Y) override;
  void MouseWheel(TShiftState Shift, int WheelDelta, bool& Handled) override;
  void KeyDown(Word& Key, WideChar& KeyChar, TShiftState Shift) override;
  void StyleApplied() override;
  void Paint() override;
  void Realign() override;
  TvgVariant GetData() const override { return static_cast<double>(FValue); }
  void SetData(const TvgVariant& Value) override;

  // Fires after each change of Value.
  TvgNotifyEvent OnChange;

 protected:
  // A press on the track away from the thumb: a track bar jumps there, a
  // scroll bar pages towards it.
  virtual void TrackClick(Single Pos);
  // Length of the thumb along the track.
  virtual Single ThumbLength(Single TrackLength);
  void PlaceThumb();
  TvgRect TrackRect();
  Single Along(Single X, Single Y) const { return FOrientation == vgHorizontal ? X : Y; }
  // The value at a thumb start position, and back.
  Single ValueAt(Single ThumbStart);
  Single ThumbStartOf(Single V);

 private:
  Single Clamped(Single V) const;
  Single FMin = 0, FMax = 100, FValue = 0, FViewportSize = 0, FSmallChange = 1;
  TvgOrientation FOrientation = vgHorizontal;
  bool FTracking = true;
  bool FDragging = false;
  Single FDragOffset = 0;  // where the thumb was taken, from its start
};

class TvgTrackBar : public TvgCustomTrack {
  VG_CLASS(TvgTrackBar)
 public:
  explicit TvgTrackBar(TComponent* AOwner);
};

class TvgScrollBar : public TvgCustomTrack {
  VG_CLASS(TvgScrollBar)
 public:
  explicit TvgScrollBar(TComponent* AOwner);

 protected:
  void TrackClick(Single Pos) override;
  Single ThumbLength(Single TrackLength) override;
};
