/*
 * Steps pictures and angles on a window timer that each object owns. A timer event runs the
 * object's Tick, which takes a number from the counter in TvgV4AniTimer; the strip and the grid
 * reduce it to a picture index, while the two turning objects drop it and add a step to their
 * angle. Active and Interval go straight to the timer helper.
 */
#include "vg_v4ani.h"

#include <cmath>
#include <cstdint>
#include <limits>

VG_CLASS_BEGIN(TvgPngAni, TvgMultipleImage4)
  P::Prop("Active", &Self::Active, &Self::SetActive).Default(false),
  P::Prop("Interval", &Self::Interval, &Self::SetInterval).Default(100),
VG_CLASS_END

VG_CLASS_BEGIN(TvgPngAniVH, TvgMultipleImageVH4)
  P::Prop("Active", &Self::Active, &Self::SetActive).Default(false),
  P::Prop("Interval", &Self::Interval, &Self::SetInterval).Default(100),
VG_CLASS_END

VG_CLASS_BEGIN(TvgPngRotateAni, TvgImage4)
  P::Prop("Active", &Self::Active, &Self::SetActive).Default(false),
  P::Prop("Interval", &Self::Interval, &Self::SetInterval).Default(100),
  P::Prop("RotateStep", &Self::RotateStep, &Self::SetRotateStep).Default(35),
VG_CLASS_END

VG_CLASS_BEGIN(TvgAniIndicator4, TvgAniIndicator)
  P::Prop("Active", &Self::Active, &Self::SetActive).Default(false),
  P::Prop("Interval", &Self::Interval, &Self::SetInterval).Default(100),
VG_CLASS_END

// ---- The timer of an animation -----------------------------------------------------------

TvgV4AniTimer::TvgV4AniTimer(TsTimerProc Tick) {
  FTimer.SetEnabled(false);
  FTimer.SetInterval(kDefaultInterval);
  FTimer.SetOnTimer(std::move(Tick));
}

void TvgV4AniTimer::SetActive(bool Value, bool InDesign) {
  FActive = Value;
  if (!InDesign) FTimer.SetEnabled(Value);
}

Integer TvgV4AniTimer::Interval() const {
  const Cardinal v = FTimer.GetInterval();
  // The timer holds an unsigned interval; a value above 2147483647 would turn negative in a plain
  // cast, so it is capped there.
  return v > Cardinal(std::numeric_limits<Integer>::max()) ? std::numeric_limits<Integer>::max() : Integer(v);
}

void TvgV4AniTimer::SetInterval(Integer Value) { FTimer.SetInterval(Value < 0 ? 0 : Cardinal(Value)); }

Integer TvgV4AniTimer::TakeFrame() {
  const Integer frame = FTimer.Tag;
  // Tag 0 returns 0 and stores 1. A negative Tag returns 0 and stores 0, so frame 0 comes twice
  // but no negative index gets out.
  FTimer.Tag = frame == std::numeric_limits<Integer>::max() || frame < 0 ? 0 : frame + 1;
  return frame < 0 ? 0 : frame;
}

Single vgV4TurnAngle(Single angle, double step) {
  // fmod keeps the sign: 350 + 35 gives 25, while 10 - 35 gives -25, which the next line lifts to
  // 335. The negated test there also catches NaN, which becomes 0.
  double a = std::fmod(double(angle) + step, 360.0);
  if (!(a >= 0)) a = std::isnan(a) ? 0 : a + 360;
  // A tiny negative angle plus 360 rounds to 360 in single precision.
  const Single r = Single(a);
  return r >= 360 ? 0 : r;
}

// ---- TvgPngAni ---------------------------------------------------------------------------

TvgPngAni::TvgPngAni(TComponent* AOwner)
    : TvgMultipleImage4(AOwner), Ani(plat::Method(this, &TvgPngAni::Tick)) {}

void TvgPngAni::Tick(TsTimer*) {
  const Integer count = v4PicCount();
  const Integer frame = Ani.TakeFrame();
  // No frames: nothing to step through.
  if (count < 1) return;
  // With 4 pictures, counter 5 shows index 1.
  Setv4Index(frame % count);
}

// ---- TvgPngAniVH -------------------------------------------------------------------------

TvgPngAniVH::TvgPngAniVH(TComponent* AOwner)
    : TvgMultipleImageVH4(AOwner), Ani(plat::Method(this, &TvgPngAniVH::Tick)) {}

void TvgPngAniVH::Tick(TsTimer*) {
  // Multiplied in 64 bits, as two large counts would overflow an Integer.
  const std::int64_t cells = std::int64_t(v4xCount()) * v4yCount();
  const Integer frame = Ani.TakeFrame();
  // Each count is tested by itself: two negative ones would give a positive product, and a zero
  // would make the remainder below divide by zero.
  if (v4xCount() < 1 || v4yCount() < 1) return;
  Setv4Index(Integer(frame % cells));
}

// ---- TvgPngRotateAni ---------------------------------------------------------------------

TvgPngRotateAni::TvgPngRotateAni(TComponent* AOwner)
    : TvgImage4(AOwner), Ani(plat::Method(this, &TvgPngRotateAni::Tick)) {}

void TvgPngRotateAni::Setv4ResName(const UnicodeString& Value) {
  TvgImage4::Setv4ResName(Value);
  // The base setter must run first, since the size is read from the bitmap it leaves; with an
  // empty bitmap the object keeps its size.
  if (HasInited && !FBitmap->IsEmpty()) {
    SetWidth(Single(FBitmap->Width()));
    SetHeight(Single(FBitmap->Height()));
  }
}

void TvgPngRotateAni::Tick(TsTimer*) {
  Ani.TakeFrame();
  SetRotateAngle(vgV4TurnAngle(RotateAngle(), FRotateStep));
}

// ---- TvgAniIndicator4 --------------------------------------------------------------------

TvgAniIndicator4::TvgAniIndicator4(TComponent* AOwner)
    : TvgAniIndicator(AOwner), Ani(plat::Method(this, &TvgAniIndicator4::Tick)) {}

void TvgAniIndicator4::Tick(TsTimer*) {
  Ani.TakeFrame();
  // 40 degrees is the spacing of the nine dots, so each tick puts the dots on their neighbours'
  // places and only the fade seems to move.
  SetRotateAngle(vgV4TurnAngle(RotateAngle(), kStep));
}
