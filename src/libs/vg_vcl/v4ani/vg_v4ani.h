// Frame animations of the picture control set: a strip or a grid stepped
// frame by frame, a picture and a busy indicator turning by a fixed step.
// Each object owns a window timer of its own, created off with an interval
// of 100 ms; Active switches it, never in design mode. The frame counter
// lives in the timer's Tag and starts at 0.
//
// Ownership: each object owns its timer. GUI thread only.
#pragma once

#include "uQuillet_Intf.h"
#include "vg_aniindicator.h"
#include "vg_v4.h"

// The timer of one animation with its Active switch: off at creation,
// 100 ms, calling the tick handler.
class TvgV4AniTimer {
 public:
  explicit TvgV4AniTimer(TsTimerProc Tick);

  bool Active() const { return FActive; }
  // Stores the switch; the timer follows it only outside design mode.
  void SetActive(bool Value, bool InDesign);
  Integer Interval() const;
  // A negative interval counts as 0, which stops the ticks.
  void SetInterval(Integer Value);
  // The frame counter for this tick; the next tick gets one more (back to
  // 0 where it would overflow).
  Integer TakeFrame();
  TsTimer& Timer() { return FTimer; }

  static constexpr Cardinal kDefaultInterval = 100;

 private:
  TsTimer FTimer;
  bool FActive = false;
};

// angle + step, kept in [0, 360).
Single vgV4TurnAngle(Single angle, double step);

// Frames v4Index = counter mod v4PicCount of the strip, one a tick.
class TvgPngAni : public TvgMultipleImage4 {
  VG_CLASS(TvgPngAni)
 public:
  explicit TvgPngAni(TComponent* AOwner);

  bool Active() const { return Ani.Active(); }
  void SetActive(bool Value) { Ani.SetActive(Value, InDesign()); }
  Integer Interval() const { return Ani.Interval(); }
  void SetInterval(Integer Value) { Ani.SetInterval(Value); }

 private:
  void Tick(TsTimer* Sender);
  TvgV4AniTimer Ani;
};

// Cells v4Index = counter mod (v4xCount x v4yCount) of the grid, one a tick.
class TvgPngAniVH : public TvgMultipleImageVH4 {
  VG_CLASS(TvgPngAniVH)
 public:
  explicit TvgPngAniVH(TComponent* AOwner);

  bool Active() const { return Ani.Active(); }
  void SetActive(bool Value) { Ani.SetActive(Value, InDesign()); }
  Integer Interval() const { return Ani.Interval(); }
  void SetInterval(Integer Value) { Ani.SetInterval(Value); }

 private:
  void Tick(TsTimer* Sender);
  TvgV4AniTimer Ani;
};

// A picture turning by RotateStep degrees a tick; it takes its picture's
// size when the picture is built.
class TvgPngRotateAni : public TvgImage4 {
  VG_CLASS(TvgPngRotateAni)
 public:
  explicit TvgPngRotateAni(TComponent* AOwner);

  bool Active() const { return Ani.Active(); }
  void SetActive(bool Value) { Ani.SetActive(Value, InDesign()); }
  Integer Interval() const { return Ani.Interval(); }
  void SetInterval(Integer Value) { Ani.SetInterval(Value); }
  Integer RotateStep() const { return FRotateStep; }
  void SetRotateStep(Integer Value) { FRotateStep = Value; }
  void Setv4ResName(const UnicodeString& Value) override;

 private:
  void Tick(TsTimer* Sender);
  Integer FRotateStep = 35;
  TvgV4AniTimer Ani;
};

// The busy indicator turning by kStep degrees a tick.
class TvgAniIndicator4 : public TvgAniIndicator {
  VG_CLASS(TvgAniIndicator4)
 public:
  explicit TvgAniIndicator4(TComponent* AOwner);

  bool Active() const { return Ani.Active(); }
  void SetActive(bool Value) { Ani.SetActive(Value, InDesign()); }
  Integer Interval() const { return Ani.Interval(); }
  void SetInterval(Integer Value) { Ani.SetInterval(Value); }

  static constexpr int kStep = 40;

 private:
  void Tick(TsTimer* Sender);
  TvgV4AniTimer Ani;
};
