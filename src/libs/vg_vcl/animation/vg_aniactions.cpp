/*
 * Implements the animations whose effect is more than a plain float tween. TvgIntAnimation writes
 * a rounded value on each frame, while the setters and sounds use the base class only as a
 * countdown and do their work in their destructors. A setter resolves its target in Start, waits
 * out the base timer, and writes through WriteOnFree when it is deleted, so FTarget has to survive
 * the finish. The wobble ignores eased progress and uses its frames only as a clock for launching
 * short animations on its parent.
 */
#include "vg_aniactions.h"

#include <cmath>
#include <filesystem>

#include "clock.h"
#include "path.h"
#include "text.h"
#include "vg_types.h"
#include "vg_visual.h"

VG_CLASS_BEGIN(TvgIntAnimation, TvgPropertyAnimation)
  P::Prop("StartValue", &Self::StartValue, &Self::SetStartValue),
  P::Prop("StopValue", &Self::StopValue, &Self::SetStopValue),
  P::Prop("StartFromCurrent", &Self::StartFromCurrent, &Self::SetStartFromCurrent).Default(false),
  P::Prop("PropertyName", &Self::PropertyName, &Self::SetPropertyName),
VG_CLASS_END

VG_CLASS_BEGIN(TvgPropSet, TvgAnimation)
  P::Prop("PropertyName", &Self::PropertyName, &Self::SetPropertyName),
VG_CLASS_END

VG_CLASS_BEGIN(TvgBoolPropSet, TvgPropSet)
  P::Prop("StopValue", &Self::StopValue, &Self::SetStopValue),
VG_CLASS_END

VG_CLASS_BEGIN(TvgIntPropSet, TvgPropSet)
  P::Prop("StartValue", &Self::StartValue, &Self::SetStartValue),
  P::Prop("StartFromCurrent", &Self::StartFromCurrent, &Self::SetStartFromCurrent),
  P::Prop("StopValue", &Self::StopValue, &Self::SetStopValue),
VG_CLASS_END

VG_CLASS_BEGIN(TvgStringPropSet, TvgPropSet)
  P::Prop("StopValue", &Self::StopValue, &Self::SetStopValue),
VG_CLASS_END

VG_CLASS_BEGIN(TvgEnumPropSet, TvgPropSet)
  P::Prop("StopValue", &Self::StopValue, &Self::SetStopValue),
VG_CLASS_END

VG_CLASS_BEGIN(TvgSoundDelayPlay, TvgAnimation)
  P::Prop("IsLoop", &Self::IsLoop, &Self::SetIsLoop),
  P::Prop("Vol", &Self::Vol, &Self::SetVol),
  P::Prop("SoundFileName", &Self::SoundFileName, &Self::SetSoundFileName),
VG_CLASS_END

VG_CLASS_BEGIN(TvgSoundDelayStop, TvgAnimation)
  P::Prop("SoundFileName", &Self::SoundFileName, &Self::SetSoundFileName),
VG_CLASS_END

VG_CLASS_BEGIN(TvgRotaScaleAnimation, TvgAnimation)
  P::Prop("Interver", &Self::Interver, &Self::SetInterver),
  P::Prop("ScaleMin", &Self::ScaleMin, &Self::SetScaleMin),
  P::Prop("AngleMax", &Self::AngleMax, &Self::SetAngleMax),
  P::Prop("AngleNegative", &Self::AngleNegative, &Self::SetAngleNegative),
VG_CLASS_END

// ---- Integer ------------------------------------------------------------------------------

TvgIntAnimation::TvgIntAnimation(TComponent* AOwner) : TvgPropertyAnimation(AOwner) { FDuration = 0.2f; }

// When the target has no readable integer property, the StartValue already set stays in force.
void TvgIntAnimation::TakeCurrent() {
  if (const TvgPropInfo* p = FTarget.Prop(TvgPropKind::Integer); p && p->Get)
    FStartFloat = static_cast<Integer>(p->Get(*FTarget.Instance()).Int);
}

void TvgIntAnimation::ApplyFrame() {
  const TvgAniTarget& target = CurrentTarget();
  const TvgPropInfo* p = target.Prop(TvgPropKind::Integer);
  if (!p || !p->Set) return;
  // Elastic and back curves push the progress outside 0..1, so the written value can pass the stop
  // value for a moment. In the default rounding mode nearbyint takes halves to the even number:
  // from 0 to 5 at progress 0.5 gives 2.5, written as 2.
  const double v = FStartFloat + static_cast<double>(FStopFloat - FStartFloat) * EasedProgress();
  p->Set(*target.Instance(), TvgValue::OfInt(static_cast<Int64>(std::nearbyint(v))));
}

// ---- Delayed setters -------------------------------------------------------------------------

void TvgPropSet::Start() {
  // ProcessTick calls Start again when a delay runs out, so a delayed setter resolves its path
  // twice: at the first call and at the end of the wait.
  FTarget.Resolve(Parent(), FPropertyName);
  TvgAnimation::Start();
}

// A run that ends by itself goes from ProcessTick straight to Finished and does not pass here,
// which is why its target is still set when the destructor runs.
void TvgPropSet::Stop() {
  TvgAnimation::Stop();
  FTarget.Forget();
}

// The derived destructors call this themselves because their stop value is a member of the derived
// class and is already gone when the base destructor runs.
void TvgPropSet::WriteOnFree(TvgPropKind k1, TvgPropKind k2, const TvgValue& value) {
  // A parent freeing its children unbinds them from the scene first, so a
  // target that goes with its parent is never written.
  if (FTarget.Instance() && Scene() && !Scene()->GetIsDestroying()) {
    const TvgPropInfo* p = FTarget.Instance()->ClassType().FindProp(FTarget.Name());
    if (p && (p->Kind == k1 || p->Kind == k2) && p->Set) {
      // This runs inside a destructor, where an escaping exception would end the program.
      try {
        p->Set(*FTarget.Instance(), value);
      } catch (const std::exception&) {
        // a property that refuses the value stays as it was
      }
    }
  }
  FTarget.Forget();
}

TvgBoolPropSet::~TvgBoolPropSet() {
  WriteOnFree(TvgPropKind::Bool, TvgPropKind::Enum, TvgValue::OfIdent(FStopFloat ? "True" : "False"));
}

TvgIntPropSet::TvgIntPropSet(TComponent* AOwner) : TvgPropSet(AOwner) { FDuration = 0.2f; }

TvgIntPropSet::~TvgIntPropSet() {
  WriteOnFree(TvgPropKind::Integer, TvgPropKind::Integer, TvgValue::OfInt(FStopValue));
}

// The value read here only fills StartValue; the destructor writes StopValue alone. The target is
// resolved first because the read comes before the base Start, which resolves it again.
void TvgIntPropSet::Start() {
  FTarget.Resolve(Parent(), FPropertyName);
  if (FStartFromCurrent) {
    if (const TvgPropInfo* p = FTarget.Prop(TvgPropKind::Integer); p && p->Get)
      FStartValue = static_cast<Integer>(p->Get(*FTarget.Instance()).Int);
  }
  TvgPropSet::Start();
}

TvgStringPropSet::~TvgStringPropSet() {
  WriteOnFree(TvgPropKind::String, TvgPropKind::WString, TvgValue::OfString(FStopValue));
}

TvgEnumPropSet::~TvgEnumPropSet() {
  WriteOnFree(TvgPropKind::Enum, TvgPropKind::Bool, TvgValue::OfIdent(FStopValue));
}

// ---- Delayed sounds ---------------------------------------------------------------------------

AnsiString vgDelayedSoundFile(const AnsiString& name) {
  if (name.empty()) return {};
  // The error_code overloads report an unreadable path as false instead of throwing, which matters
  // because the callers are destructors. A directory does not count as a sound file.
  std::error_code ec;
  const Utf8String given = vgPathAsGiven(plat::AnsiToUtf8(name));
  if (!given.empty() && std::filesystem::is_regular_file(given, ec)) return plat::Utf8ToAnsi(given);
  const Utf8String inApp = plat::ResolvePath(plat::AppPath() + plat::AnsiToUtf8(name));
  return std::filesystem::is_regular_file(inApp, ec) ? plat::Utf8ToAnsi(inApp) : AnsiString();
}

// The sound starts on any free that finds a file, a parent and a live scene. The parent link must
// still exist at that point, so FlushFrees deletes the object while it is still a child.
TvgSoundDelayPlay::~TvgSoundDelayPlay() {
  const AnsiString file = vgDelayedSoundFile(FSoundFileName);
  if (!file.empty() && Parent() && Scene() && !Scene()->GetIsDestroying()) Scene()->PlaySoundNow(file, FVol, FIsLoop);
}

TvgSoundDelayStop::~TvgSoundDelayStop() {
  const AnsiString file = vgDelayedSoundFile(FSoundFileName);
  if (!file.empty() && Parent() && Scene() && !Scene()->GetIsDestroying()) Scene()->StopSoundNow(file);
}

// ---- Rotate and scale ---------------------------------------------------------------------------

TvgRotaScaleAnimation::TvgRotaScaleAnimation(TComponent* AOwner) : TvgAnimation(AOwner) {}

void TvgRotaScaleAnimation::Start() {
  // Geometry is recorded only while FInstance is null. The second Start after a delay, or a
  // restart in mid-wobble, therefore keeps the first measurements instead of taking a
  // half-shrunken size as the full one.
  if (Parent() && !FInstance) {
    // Only a visual parent can wobble; otherwise nothing starts at all.
    TvgVisualObject* v = Parent()->Visual();
    if (!v) return;
    FInstance = v;
    _x = v->Left();
    _y = v->Top();
    _w = vgRoundInt(v->Width());
    _h = vgRoundInt(v->Height());
    _cx = vgTruncInt(_x + _w / 2.0);
    _cy = vgTruncInt(_y + _h / 2.0);
  }
  if (!FInstance) return;
  // Cleared before the base Start, which may call ApplyFrame at once; the first step then runs
  // without waiting for the interval.
  FStepped = false;
  TvgAnimation::Start();
}

void TvgRotaScaleAnimation::Stop() {
  // The base Stop applies a last frame, and ApplyFrame needs FInstance, so the pointer is cleared
  // only afterwards.
  TvgAnimation::Stop();
  FInstance = nullptr;  // the next start records the geometry again
}

void TvgRotaScaleAnimation::ApplyFrame() {
  if (!FInstance) return;
  const std::uint64_t now = plat::GetTickCount64();
  // With Interver 800 a step runs on the first frame at least 200 ms after the previous one. The
  // sign test keeps a negative interval from turning into a huge unsigned wait.
  if (FInterver >= 0 && FStepped && now - FLastTick < static_cast<std::uint64_t>(FInterver / 4)) return;
  FLastTick = now;
  FStepped = true;
  // In seconds: 800 gives 0.2 - 0.1 = 0.1, so each move ends about halfway through its 200 ms
  // step.
  const Single d = static_cast<Single>(FInterver) / 4 / 1000 - 0.1f;
  TvgVisualObject* o = FInstance;
  // Each move frees itself once done, so a long wobble leaves nothing behind.
  auto freeLast = [o] {
    // Relies on the animation just created being the parent's last child; a last child of another
    // kind is left alone.
    if (TvgObject* a = o->Children(o->ChildrenCount() - 1); a && a->AsAnimation()) a->AsAnimation()->FreeOnFinish();
  };
  auto to = [&](const char* prop, Single v) {
    o->Animate3_Float(prop, v, d, 0, vgAnimationIn, vgInterpolationLinear);
    freeLast();
  };
  // FTag5 is not reset by Start or Stop, so a restarted wobble continues with the next phase. For
  // x 10, width 100 and ScaleMin 0.75 the centre is 60, W is 75, and the new x is 60 - 37 = 23.
  if (FTag5 % 2 == 0) {
    const Integer W = vgRoundInt(static_cast<double>(_w) * FScaleMin);
    const Integer H = vgRoundInt(static_cast<double>(_h) * FScaleMin);
    to("Width", static_cast<Single>(W));
    to("Height", static_cast<Single>(H));
    // The shrunken object keeps the centre it had at the start.
    to("Position.X", static_cast<Single>(_cx - static_cast<double>(W / 2)));
    to("Position.Y", static_cast<Single>(_cy - static_cast<double>(H / 2)));
  } else {
    to("Width", static_cast<Single>(_w));
    to("Height", static_cast<Single>(_h));
    to("Position.X", static_cast<Single>(_x));
    to("Position.Y", static_cast<Single>(_y));
  }
  const Single A = FAngleNegative ? -FAngleMax : FAngleMax;
  static constexpr Single kFrom[4] = {-1, 0, 1, 0}, kTo[4] = {0, 1, 0, -1};
  // The swing takes four steps while the size repeats every two. The second modulo keeps the index
  // in 0..3 for a negative counter too: -1 gives 3.
  const int k = ((FTag5 % 4) + 4) % 4;
  o->Animate2_Float("RotateAngle", kFrom[k] * A, kTo[k] * A, d, 0, vgAnimationIn, vgInterpolationLinear);
  freeLast();
  ++FTag5;
}
