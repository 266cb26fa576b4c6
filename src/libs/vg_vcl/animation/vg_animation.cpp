/*
 * Drives animations from a shared timer and turns elapsed time into eased progress. Start puts an
 * animation on the TvgAniThread list, each timer message passes the elapsed seconds to
 * ProcessTick, and that moves FTime and calls the subclass's ApplyFrame. At the end the animation
 * leaves the list before Finished runs, and a self-freeing one goes to a second list that is
 * emptied outside the walk. Both lists hold bare pointers, so the animation's destructor must take
 * itself off them. TvgPropAccessor stands apart and stores values through a property found once by
 * path.
 */
#include "vg_animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "clock.h"
#include "log.h"
#include "text.h"

VG_CLASS_BEGIN(TvgAnimation, TvgObject)
  P::Prop("AnimationType", &Self::AnimationType, &Self::SetAnimationType).Default(vgAnimationIn),
  P::Prop("AutoReverse", &Self::AutoReverse, &Self::SetAutoReverse).Default(false),
  P::Prop("Enabled", &Self::Enabled, &Self::SetEnabled).Default(false),
  P::Prop("Delay", &Self::Delay, &Self::SetDelay),
  P::Prop("Duration", &Self::Duration, &Self::SetDuration),
  P::Prop("Interpolation", &Self::Interpolation, &Self::SetInterpolation).Default(vgInterpolationLinear),
  P::Prop("Inverse", &Self::Inverse, &Self::SetInverse).Default(false),
  P::Prop("HideOnFinish", &Self::HideOnFinish, &Self::SetHideOnFinish).Default(false),
  P::Prop("Loop", &Self::Loop, &Self::SetLoop).Default(false),
  P::Prop("Trigger", &Self::Trigger, &Self::SetTrigger),
  P::Prop("TriggerInverse", &Self::TriggerInverse, &Self::SetTriggerInverse),
VG_CLASS_END

namespace {
// A plain pointer: the timer lives until vgAniThreadFree or the end of the
// process, and is never torn down by static destruction after the loop it
// runs on is gone.
TvgAniThread*& AniThreadSlot() {
  static TvgAniThread* slot = nullptr;
  return slot;
}

using plat::AsciiLower;
using plat::EqualsNoCaseAscii;

// Checks the "Name=Value;Name=Value" pairs of a trigger against the
// instance's enumeration and Boolean properties. True when at least one pair
// was checked and every checked pair matched.
bool TriggerMatches(TvgObject& instance, const AnsiString& condition) {
  // All checked pairs must match, so one mismatch ends the search. A pair naming an unknown
  // property, or one that is neither enumeration nor Boolean, is skipped without failing the rest,
  // but a condition made only of such pairs is false.
  int checked = 0;
  std::size_t pos = 0;
  // The position may equal the size, so an empty condition or a trailing semicolon gives one empty
  // pair, which is skipped for lack of an equals sign. After the last pair pos is size + 1 and the
  // loop ends.
  while (pos <= condition.size()) {
    std::size_t end = condition.find(';', pos);
    if (end == AnsiString::npos) end = condition.size();
    std::string_view pair(condition.data() + pos, end - pos);
    pos = end + 1;
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    auto trim = [](std::string_view s) {
      while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
      while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
      return s;
    };
    const std::string_view name = trim(pair.substr(0, eq));
    const std::string_view value = trim(pair.substr(eq + 1));
    const TvgPropInfo* info = instance.ClassType().FindProp(name);
    if (!info || (info->Kind != TvgPropKind::Enum && info->Kind != TvgPropKind::Bool) || !info->Get) continue;
    ++checked;
    const TvgValue current = info->Get(instance);
    if (!EqualsNoCaseAscii(current.Ident, value)) return false;
  }
  return checked > 0;
}
}  // namespace

TvgAniThread* vgAniThread() { return AniThreadSlot(); }

TvgAniThread& vgAniThreadCreate() {
  auto& slot = AniThreadSlot();
  if (!slot) slot = new TvgAniThread();
  return *slot;
}

void vgAniThreadFree() {
  TvgAniThread* t = AniThreadSlot();
  // The slot is emptied before the delete, so animations that outlive the timer find nullptr and
  // skip their removal from its lists.
  AniThreadSlot() = nullptr;
  delete t;
}

// ---- Easing curves -----------------------------------------------------------------------

double vgInterpolate(TvgInterpolationType AInterpolation, TvgAnimationType AType, double t, double b, double c,
                     double d) {
  using std::pow;
  const double pi = std::numbers::pi;
  // The curves expect t within 0..d and d above zero; ProcessTick clamps the time and
  // EasedProgress refuses a duration of zero or less. With b 0 and c 1, as EasedProgress calls it,
  // the result is the progress itself.
  switch (AInterpolation) {
    case vgInterpolationLinear:
      return c * t / d + b;
    case vgInterpolationQuadratic: {
      if (AType == vgAnimationIn) { const double p = t / d; return c * p * p + b; }
      if (AType == vgAnimationOut) { const double p = t / d; return -c * p * (p - 2) + b; }
      // The in-out form runs h from 0 to 2 and joins two half-height curves at 1. At t = 0.75 d, h
      // is 1.5, then 0.5 after the shift, and the result is 0.875 of the change.
      double h = t / (d / 2);
      if (h < 1) return c / 2 * h * h + b;
      h -= 1;
      return -c / 2 * (h * (h - 2) - 1) + b;
    }
    case vgInterpolationCubic:
    case vgInterpolationQuartic:
    case vgInterpolationQuintic: {
      const int n = AInterpolation == vgInterpolationCubic ? 3 : AInterpolation == vgInterpolationQuartic ? 4 : 5;
      // In the out form q runs from -1 to 0, where an odd power is negative and an even one
      // positive, so the sign has to flip for the quartic. Halfway, the cubic gives 1 - 0.125 =
      // 0.875 and the quartic 1 - 0.0625 = 0.9375.
      const double sign = n == 4 ? -1 : 1;  // the even power comes from below
      if (AType == vgAnimationIn) return c * pow(t / d, n) + b;
      if (AType == vgAnimationOut) {
        const double q = t / d - 1;
        return sign * c * (pow(q, n) + sign) + b;
      }
      double h = t / (d / 2);
      if (h < 1) return c / 2 * pow(h, n) + b;
      h -= 2;
      return sign * c / 2 * (pow(h, n) + 2 * sign) + b;
    }
    case vgInterpolationSinusoidal:
      if (AType == vgAnimationIn) return -c * std::cos(t / d * (pi / 2)) + c + b;
      if (AType == vgAnimationOut) return c * std::sin(t / d * (pi / 2)) + b;
      return -c / 2 * (std::cos(pi * t / d) - 1) + b;
    case vgInterpolationExponential:
      // The power never reaches zero: at the far end it is still 2^-10, about 0.001 of the change.
      // The exact tests on t make the curve begin and end precisely on its values.
      if (AType == vgAnimationIn) return t == 0 ? b : c * pow(2, 10 * (t / d - 1)) + b;
      if (AType == vgAnimationOut) return t == d ? b + c : c * (1 - pow(2, -10 * t / d)) + b;
      {
        if (t == 0) return b;
        if (t == d) return b + c;
        const double h = t / (d / 2);
        if (h < 1) return c / 2 * pow(2, 10 * (h - 1)) + b;
        return c / 2 * (2 - pow(2, -10 * (h - 1))) + b;
      }
    case vgInterpolationCircular:
      // The square roots need t within 0..d; a time outside that range would give NaN.
      if (AType == vgAnimationIn) { const double p = t / d; return -c * (std::sqrt(1 - p * p) - 1) + b; }
      if (AType == vgAnimationOut) { const double q = t / d - 1; return c * std::sqrt(1 - q * q) + b; }
      {
        double h = t / (d / 2);
        if (h < 1) return -c / 2 * (std::sqrt(1 - h * h) - 1) + b;
        h -= 2;
        return c / 2 * (std::sqrt(1 - h * h) + 1) + b;
      }
    case vgInterpolationElastic: {
      const double a = c;
      if (AType == vgAnimationIn || AType == vgAnimationOut) {
        if (t == 0) return b;
        const double p = t / d;
        if (p == 1) return b + c;
        // The shift s is a quarter period, which puts the sine at -1 where the swing is widest, so
        // the curve meets its end value there. The opposite end keeps a small remainder and is
        // returned exactly by the tests above.
        const double P = d * 0.3, s = P / 4;
        if (AType == vgAnimationIn)
          return -(a * pow(2, 10 * (p - 1)) * std::sin(((p - 1) * d - s) * (2 * pi) / P)) + b;
        return a * pow(2, -10 * p) * std::sin((p * d - s) * (2 * pi) / P) + c + b;
      }
      if (t == 0) return b;
      const double h = t / (d / 2);
      if (h == 2) return b + c;
      const double P = d * 0.45, s = P / 4;
      if (h < 1) return -0.5 * (a * pow(2, 10 * (h - 1)) * std::sin(((h - 1) * d - s) * (2 * pi) / P)) + b;
      return a * pow(2, -10 * (h - 1)) * std::sin(((h - 1) * d - s) * (2 * pi) / P) * 0.5 + c + b;
    }
    case vgInterpolationBack: {
      const double s = 1.70158;
      // The curve first moves backwards: at p = 0.5 it gives 0.25 * (1.35079 - 1.70158), about
      // -0.088 of the change.
      if (AType == vgAnimationIn) { const double p = t / d; return c * p * p * ((s + 1) * p - s) + b; }
      if (AType == vgAnimationOut) {
        const double q = t / d - 1;
        return c * (q * q * ((s + 1) * q + s) + 1) + b;
      }
      const double s2 = s * 1.525;
      double h = t / (d / 2);
      if (h < 1) return c / 2 * (h * h * ((s2 + 1) * h - s2)) + b;
      h -= 2;
      return c / 2 * (h * h * ((s2 + 1) * h + s2) + 2) + b;
    }
    case vgInterpolationBounce: {
      // Four parabolas that meet at the full change, at p of about 0.364, 0.727 and 0.909. At p =
      // 0.5 the second one applies and gives 0.0156 + 0.75, about 0.766.
      auto out = [](double t, double b, double c, double d) {
        double p = t / d;
        if (p < 1 / 2.75) return c * (7.5625 * p * p) + b;
        if (p < 2 / 2.75) {
          p -= 1.5 / 2.75;
          return c * (7.5625 * p * p + 0.75) + b;
        }
        if (p < 2.5 / 2.75) {
          p -= 2.25 / 2.75;
          return c * (7.5625 * p * p + 0.9375) + b;
        }
        p -= 2.625 / 2.75;
        return c * (7.5625 * p * p + 0.984375) + b;
      };
      // The in form is the out form run backwards and turned over, so halfway it gives 1 - 0.766,
      // about 0.234.
      auto in = [&](double t, double b, double c, double d) { return c - out(d - t, 0, c, d) + b; };
      if (AType == vgAnimationIn) return in(t, b, c, d);
      if (AType == vgAnimationOut) return out(t, b, c, d);
      if (t < d / 2) return in(t * 2, 0, c, d) * 0.5 + b;
      return out(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b;
    }
  }
  // Reached only for a value outside the listed curves, which then holds the start value.
  return b;
}

// ---- The animation -----------------------------------------------------------------------

TvgAnimation::TvgAnimation(TComponent* AOwner) : TvgObject(AOwner) {}

// Leaves both lists without applying a frame or calling OnFinish; a pointer left behind would be
// used by the next tick or flush.
TvgAnimation::~TvgAnimation() {
  if (TvgAniThread* t = vgAniThread()) {
    t->Remove(this);
    t->Forget(this);
  }
}

bool TvgAnimation::InDesign() const { return Scene() && Scene()->GetDesignTime(); }

void TvgAnimation::Loaded() {
  TvgObject::Loaded();
  // SetEnabled only records the flag while the component is loading, so the start it held back
  // happens here.
  if (!InDesign() && FEnabled) Start();
}

void TvgAnimation::SetEnabled(bool v) {
  if (FEnabled == v) return;
  FEnabled = v;
  if (InDesign() || ComponentState().Has(csLoading)) return;
  if (v) Start();
  else Stop();
}

void TvgAnimation::Finished() {
  if (OnFinish) OnFinish(this);
  // OnFinish may have started the animation again, and a running one must not be queued for
  // deletion.
  if (FFreeOnFinish && !FRunning) vgAniThreadCreate().DeferFree(this);
}

void TvgAnimation::FreeOnFinish() { FFreeOnFinish = true; }

void TvgAnimation::Start() {
  if (std::fabs(FDuration) < 0.001f || !Scene() || InDesign()) {
    // Completes at once with the end value.
    FDelayTime = 0;
    // With a duration of 1 and no delay left, EasedProgress gives the end of the curve, or its
    // beginning when inverse. ApplyFrame needs both set first.
    FTime = FInverse ? 0 : 1;
    FDuration = 1;
    FRunning = true;
    ApplyFrame();
    FRunning = false;
    FTime = 0;
    // This stays under the 0.001 limit tested above, so later starts also complete at once until
    // the duration is set again.
    FDuration = 0.00001f;
    FEnabled = false;
    Finished();
    return;
  }
  FDelayTime = FDelay;
  FRunning = true;
  FTime = FInverse ? FDuration : 0;
  // During a delay the property keeps its value. ProcessTick calls Start again when the wait ends,
  // and Add ignores an animation already on the list.
  if (FDelay == 0) ApplyFrame();
  vgAniThreadCreate().Add(this);
  FEnabled = true;
}

void TvgAnimation::Stop() {
  if (!FRunning) return;
  // Removal comes before Finished because an OnFinish handler may call Start; removing afterwards
  // would take the restarted animation off the timer.
  if (TvgAniThread* t = vgAniThread()) t->Remove(this);
  FTime = FInverse ? 0 : FDuration;
  ApplyFrame();
  FRunning = false;
  FEnabled = false;
  Finished();
}

// Unlike Stop it applies no frame, so the property keeps the value of the last tick although FTime
// moves to the end.
void TvgAnimation::StopAtCurrent() {
  if (!FRunning) return;
  if (TvgAniThread* t = vgAniThread()) t->Remove(this);
  FTime = FInverse ? 0 : FDuration;
  FRunning = false;
  FEnabled = false;
  Finished();
}

void TvgAnimation::StartTrigger(TvgObject* AInstance, const AnsiString& ATrigger) {
  if (!AInstance) return;
  // The name is first sought as plain text, ignoring case, to pass over unrelated triggers;
  // TriggerMatches then decides by the actual property values. The inverse trigger is tried first,
  // and when it matches the forward one is not looked at.
  const AnsiString trig = AsciiLower(ATrigger);
  if (!FTriggerInverse.empty() && AsciiLower(FTriggerInverse).find(trig) != AnsiString::npos) {
    if (TriggerMatches(*AInstance, FTriggerInverse)) {
      FInverse = true;
      Start();
      return;
    }
  }
  if (!FTrigger.empty() && AsciiLower(FTrigger).find(trig) != AnsiString::npos) {
    if (TriggerMatches(*AInstance, FTrigger)) {
      // Direction is reset only when an inverse trigger exists, since that trigger may have turned
      // it; otherwise the Inverse property set by the user stays.
      if (!FTriggerInverse.empty()) FInverse = false;
      Start();
    }
  }
}

void TvgAnimation::ProcessTick(Single /*time*/, Single deltaTime) {
  if (!FRunning || FPause || ComponentState().Has(csDestroying) || InDesign()) return;
  // A delay of 0.1 s with 0.033 s ticks runs out on the fourth tick, and time starts to move on
  // the fifth.
  if (FDelay > 0 && FDelayTime != 0) {
    if (FDelayTime > 0) {
      FDelayTime -= deltaTime;
      if (FDelayTime <= 0) {
        Start();
        // Start has just reloaded FDelayTime from FDelay, so it must be zeroed afterwards or the
        // wait would begin again.
        FDelayTime = 0;
      }
    }
    return;
  }
  FTime += FInverse ? -deltaTime : deltaTime;
  // Time is clamped to the ends, so the last frame lands exactly on the final value: 0.19 + 0.033
  // with a duration of 0.2 becomes 0.2. AutoReverse has an effect only together with Loop, and a
  // plain loop drops the excess when it wraps.
  if (FTime >= FDuration) {
    FTime = FDuration;
    if (!FLoop) FRunning = false;
    else if (FAutoReverse) FInverse = true;
    else FTime = 0;
  } else if (FTime <= 0) {
    FTime = 0;
    if (!FLoop) FRunning = false;
    else if (FAutoReverse) FInverse = false;
    else FTime = FDuration;
  }
  ApplyFrame();
  if (OnProcess) OnProcess(this);
  // Tested again after OnProcess, since the handler may have restarted the animation or taken it
  // out of its scene.
  if (Scene() && !FRunning) {
    if (TvgAniThread* t = vgAniThread()) t->Remove(this);
    Finished();
  }
}

// ---- The timer ---------------------------------------------------------------------------

TvgAniThread::TvgAniThread() : FStartTime(plat::GetTickCount64()), FAlive(std::make_shared<bool>(true)) {
  // If the loop refuses the timer, animations can still be added but none advances by itself.
  FTimer = plat::GuiLoop().StartTimer(kInterval, [this] { DoSyncTimer(); });
  if (!FTimer) plat::LogLine("vg: the animation timer was refused");
}

TvgAniThread::~TvgAniThread() {
  *FAlive = false;
  if (FTimer) plat::GuiLoop().StopTimer(FTimer);
  FAniList.clear();
  FFreeList.clear();  // their parents still own them
}

void TvgAniThread::Add(TvgAnimation* a) {
  // A second entry would give the animation two steps for each tick.
  if (!Contains(a)) FAniList.push_back(a);
}

void TvgAniThread::Remove(TvgAnimation* a) {
  auto it = std::find(FAniList.begin(), FAniList.end(), a);
  if (it != FAniList.end()) FAniList.erase(it);
}

bool TvgAniThread::Contains(const TvgAnimation* a) const {
  return std::find(FAniList.begin(), FAniList.end(), a) != FAniList.end();
}

void TvgAniThread::DeferFree(TvgAnimation* a) {
  // Queued once only, since a second entry would lead to a second delete. During a walk no flush
  // is posted because DoSyncTimer empties the list when the walk ends.
  if (std::find(FFreeList.begin(), FFreeList.end(), a) == FFreeList.end()) FFreeList.push_back(a);
  if (!FInWalk) ScheduleFlush();
}

void TvgAniThread::Forget(TvgAnimation* a) {
  auto it = std::find(FFreeList.begin(), FFreeList.end(), a);
  if (it != FFreeList.end()) FFreeList.erase(it);
}

void TvgAniThread::ScheduleFlush() {
  if (FFlushPosted) return;
  FFlushPosted = true;
  // The posted call may run after the timer object is gone, so it checks the flag through a weak
  // pointer before touching this.
  std::weak_ptr<bool> alive = FAlive;
  plat::GuiLoop().Post([this, alive] {
    if (auto a = alive.lock(); a && *a) {
      FFlushPosted = false;
      FlushFrees();
    }
  });
}

void TvgAniThread::FlushFrees() {
  while (!FFreeList.empty()) {
    TvgAnimation* a = FFreeList.back();
    // Taken off before the delete, and the list is read afresh each round, because destructors can
    // change it. A restarted animation dropped here keeps its free-on-finish mark and is queued
    // again at its next finish.
    FFreeList.pop_back();
    if (a->Running()) continue;  // restarted since it finished: keep it
    // Freed while still its parent's child: delayed actions act in their
    // destructor through the parent and its scene. The destructor takes it
    // off the parent and both lists.
    delete a;
  }
}

void TvgAniThread::DoSyncTimer() {
  try {
    const double t = static_cast<double>(plat::GetTickCount64() - FStartTime) / 1000.0;
    // Two messages within the same millisecond give no step. The delta is the real time passed, so
    // a late message makes a larger step and durations hold.
    if (t <= FTime) return;
    FDeltaTime = t - FTime;
    FTime = t;
    FInWalk = true;
    if (!FAniList.empty()) {
      std::size_t i = FAniList.size();
      // Walks backwards by index because steps may add or remove entries, which would invalidate
      // iterators. Animations added during the walk go to the end and wait for the next tick.
      while (i > 0) {
        --i;
        TvgAnimation* a = FAniList[i];
        try {
          if (a->Running()) {
            const AnsiString& binding = a->BindingName();
            // An animation bound to the caret steps on every third tick but receives the delta of
            // a single tick, so it runs at about a third of its nominal speed.
            if (binding.size() == 5 && EqualsNoCaseAscii(binding, "caret")) {
              a->SetTag(a->Tag() + 1);
              if (a->Tag() % 3 == 0) a->ProcessTick(static_cast<Single>(FTime), static_cast<Single>(FDeltaTime));
            } else {
              a->ProcessTick(static_cast<Single>(FTime), static_cast<Single>(FDeltaTime));
            }
          }
        } catch (const std::exception& e) {
          plat::LogLine(std::string("vg: animation step failed: ") + e.what());
        }
        // A step may remove entries.
        if (i > FAniList.size()) i = FAniList.size();
      }
    }
    FInWalk = false;
    FlushFrees();
  } catch (const std::exception& e) {
    // Left set, the flag would keep DeferFree from posting a flush for animations that finish
    // between ticks.
    FInWalk = false;
    plat::LogLine(std::string("vg: animation timer: ") + e.what());
  }
}

// ---- Property accessor -------------------------------------------------------------------

bool TvgPropAccessor::Bind(TPersistent& root, std::string_view path) {
  // Cleared first, so a failed bind leaves the accessor unbound instead of pointing at the earlier
  // property. The target is not owned and must outlive the binding.
  FTarget = nullptr;
  FInfo = nullptr;
  std::string last;
  TPersistent* obj = vgResolvePath(root, path, last);
  if (!obj) return false;
  const TvgPropInfo* info = obj->ClassType().FindProp(last);
  if (!info || !info->Writable || !info->Set) return false;
  FTarget = obj;
  FInfo = info;
  return true;
}

bool TvgPropAccessor::Set(const TvgValue& v) const { return FInfo && FInfo->Set(*FTarget, v); }
bool TvgPropAccessor::SetFloatByValue(double v) const {
  if (!FInfo) return false;
  // Only the kind and its matching field are refreshed; other fields may hold values from earlier
  // stores, so a setter has to go by Kind.
  FScratch.Kind = TvgValue::vFloat;
  FScratch.Float = v;
  return FInfo->Set(*FTarget, FScratch);
}
bool TvgPropAccessor::SetInt(Int64 v) const {
  if (!FInfo) return false;
  FScratch.Kind = TvgValue::vInt;
  FScratch.Int = v;
  return FInfo->Set(*FTarget, FScratch);
}
bool TvgPropAccessor::Get(TvgValue& out) const {
  // On failure out is left untouched, so the result must be checked before it is used.
  if (!FInfo || !FInfo->Get) return false;
  out = FInfo->Get(*FTarget);
  return true;
}
