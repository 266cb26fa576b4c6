/*
 * Steps animations and timers when their manager calls them; nothing here waits or owns a thread.
 * Constructors register with the manager and destructors take the object off its list again. A
 * float animation adds its step to a running value, writes that as text into a named property of
 * its parent, then decides whether to stop or start over. Handlers and property writes can free
 * the objects involved, so weak life tokens are checked after such calls.
 */
#include "uv2Ani.h"

#include <cmath>
#include <string>

#include "clock.h"
#include "text.h"
#include "uv2CustMng.h"

VG_CLASS_BEGIN(Tv2AniBase, TPersistent)
  P::Prop("Active", &Self::Active, &Self::SetActive),
  P::Listed("Parent", TvgPropKind::Reference),
  P::Listed("OnLoop", TvgPropKind::Event),
  P::Prop("Interver", &Self::Interver, &Self::SetInterver),
  P::Prop("IsEndFree", &Self::IsEndFree, &Self::SetIsEndFree),
  P::Prop("IsLoop", &Self::IsLoop, &Self::SetIsLoop),
VG_CLASS_END

VG_CLASS_BEGIN(Tv2FloatAni, Tv2AniBase)
  P::Prop("EndValue", &Self::EndValue, &Self::SetEndValue),
  P::Prop("StartValue", &Self::StartValue, &Self::SetStartValue),
  P::Prop("PropertyName", &Self::PropertyName, &Self::SetPropertyName),
  P::Prop("Step", &Self::Step, &Self::SetStep),
  P::Prop("DelayTick", &Self::DelayTick, &Self::SetDelayTick),
VG_CLASS_END

// ---- Tv2AniBase -------------------------------------------------------------------

Tv2AniBase::Tv2AniBase(Tv2CustMng* AMng) : fMng(AMng) {
  if (fMng) fMng->AddAni(this);
}

Tv2AniBase::Tv2AniBase(Tv2CustMng* AMng, Tv2Base* AParent, Cardinal AInterver, bool AIsEndAutoFree, bool AIsLoop,
                       bool AActive)
    : Tv2AniBase(AMng) {
  FInterver = AInterver;
  // Qualified because virtual dispatch does not reach derived classes during construction.
  Tv2AniBase::SetParent(AParent);
  FIsEndFree = AIsEndAutoFree;
  FIsLoop = AIsLoop;
  FActive = AActive;
}

Tv2AniBase::~Tv2AniBase() {
  if (fMng) fMng->RemoveAni(this);
}

void Tv2AniBase::SetParent(Tv2Base* v) {
  FParent = v;
  // The token lets Parent() return null once the object is freed, instead of a dangling pointer.
  FParentLife = v ? v->Watch() : std::weak_ptr<const void>();
}

// Handlers get a copy to run: they may free the animation.
void Tv2AniBase::DoLoop() {
  if (const Tv2NotifyEvent handler = FOnLoop) handler(this);
}

// ---- Tv2FloatAni -------------------------------------------------------------------

Tv2FloatAni::Tv2FloatAni(Tv2CustMng* AMng) : Tv2AniBase(AMng) {
  SetInterver(100);
  FStep = 1.0f;
}

Tv2FloatAni::~Tv2FloatAni() { Tv2FloatAni::SetActive(false); }

void Tv2FloatAni::SetActive(bool v) {
  Tv2AniBase::SetActive(v);
  // Stopping resets the value too, so code that needs the last value must read it before calling
  // this.
  fValue = FStartValue;
  if (v) fActiveTick = plat::GetTickCount();
}

void Tv2FloatAni::DoLoop() {
  const std::weak_ptr<const void> self = Watch();
  Tv2AniBase::DoLoop();
  if (self.expired()) return;
  // OnLoop has already run by now, so the delay holds back the property writes but not the
  // handler. Unsigned subtraction keeps the elapsed time right when the tick count wraps.
  if (plat::GetTickCount() - fActiveTick < FDelayTick) return;
  Tv2Base* parent = Parent();
  if (!parent) return;
  const std::weak_ptr<const void> parentLife = parent->Watch();

  // The step comes before the write, so the first value written is StartValue + Step, not
  // StartValue.
  fValue = fValue + FStep;
  SetObjProp(parent, FpropertyName, plat::FromAnsi(v2FloatToStr(fValue)));
  if (self.expired()) return;
  if (!parentLife.expired()) parent->AniChanged();

  // Comparing distances from the start serves both directions. From 0 to 10 by 4 it writes 4, 8
  // and 12; 12 is past 10, so it stops and 10 is written last. Landing exactly on the end does not
  // stop it yet.
  if (!IsLoop() && std::fabs(fValue - FStartValue) > std::fabs(FEndValue - FStartValue)) {
    SetActive(false);
    // the end is shown as a whole number (half to even)
    const double end = std::nearbyint(double(FEndValue));
    if (!parentLife.expired()) SetObjProp(parent, FpropertyName, plat::FromAnsi(v2FloatToStr(end)));
    if (self.expired()) return;
    // Must be the last use of the object.
    if (IsEndFree()) delete this;
    return;
  }
  // A loop starts again once it reaches the end or steps past it; a step
  // that never lands exactly on the end would otherwise run away.
  if (IsLoop()) {
    const bool reached = FStep > 0   ? fValue >= FEndValue
                         : FStep < 0 ? fValue <= FEndValue
                                     : fValue == FEndValue;
    // The start value is not written itself: from 0 to 10 by 5 the property sees 5, 10, 5, 10.
    if (reached) fValue = FStartValue;
  }
}

// ---- Tv2SkinTimer -------------------------------------------------------------------

Tv2SkinTimer::Tv2SkinTimer(Tv2CustMng* AMng) : TComponent(nullptr), fMng(AMng) {
  FInterver = 1000;
  SetEnabled(true);
  if (fMng) fMng->AddSkinTimer(this);
}

Tv2SkinTimer::~Tv2SkinTimer() {
  if (fMng) fMng->RemoveSkinTimer(this);
}

void Tv2SkinTimer::SetEnabled(bool v) {
  FEnable = v;
  // Also restarts the interval when the timer was already enabled.
  fLastTick = plat::GetTickCount();
}

void Tv2SkinTimer::Step(Cardinal now) {
  if (FInterver >= 0 && now - fLastTick < Cardinal(FInterver)) return;
  // Set before the handler, which may free the timer. Counting from now means lateness is not made
  // up: with 1000 ms, a firing at 1040 makes the next due at 2040.
  fLastTick = now;
  if (const Tv2NotifyEvent handler = FOnTimer) handler(this);
}
