#include "vg_ani.h"

#include <string_view>

VG_CLASS_BEGIN(TvgFloatAnimation, TvgAnimation)
  P::Prop("StartValue", &Self::StartValue, &Self::SetStartValue),
  P::Prop("StopValue", &Self::StopValue, &Self::SetStopValue),
  P::Prop("StartFromCurrent", &Self::StartFromCurrent, &Self::SetStartFromCurrent).Default(false),
  P::Prop("PropertyName", &Self::PropertyName, &Self::SetPropertyName),
VG_CLASS_END

namespace {
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}
}  // namespace

TPersistent* vgResolveAnimationTarget(TPersistent& parent, const AnsiString& path, AnsiString& name) {
  TPersistent* target = &parent;
  std::string_view rest = path;
  for (std::size_t dot; (dot = rest.find('.')) != std::string_view::npos;) {
    const std::string_view part = Trimmed(rest.substr(0, dot));
    rest.remove_prefix(dot + 1);
    const TvgPropInfo* p = target->ClassType().FindProp(part);
    if (p && p->Kind == TvgPropKind::Persistent && p->Nested)
      if (TPersistent* next = p->Nested(*target)) target = next;
  }
  name = AnsiString(rest);
  return target;
}

// ---- Float animation ----------------------------------------------------------------------

TvgFloatAnimation::TvgFloatAnimation(TComponent* AOwner) : TvgAnimation(AOwner) {}

const TvgPropInfo* TvgFloatAnimation::FloatProp() const {
  if (!FInstance) return nullptr;
  const TvgPropInfo* p = FInstance->ClassType().FindProp(FPath);
  return p && p->Kind == TvgPropKind::Float ? p : nullptr;
}

void TvgFloatAnimation::Resolve() {
  if (FInstance && FResolvedFrom == Parent()) return;
  // A target found from a former parent may be gone with it.
  FInstance = nullptr;
  FResolvedFrom = nullptr;
  if (!Parent() || FPropertyName.empty()) return;
  FInstance = vgResolveAnimationTarget(*Parent(), FPropertyName, FPath);
  FResolvedFrom = Parent();
}

void TvgFloatAnimation::Start() {
  Resolve();
  if (FStartFromCurrent)
    if (const TvgPropInfo* p = FloatProp(); p && p->Get) FStartFloat = static_cast<Single>(p->Get(*FInstance).Float);
  TvgAnimation::Start();
}

void TvgFloatAnimation::Stop() {
  TvgAnimation::Stop();
  // Resolved again on the next start: the path or the parent may change.
  FInstance = nullptr;
  FResolvedFrom = nullptr;
}

void TvgFloatAnimation::ApplyFrame() {
  if (FInstance && FResolvedFrom != Parent()) Resolve();
  const TvgPropInfo* p = FloatProp();
  if (!p || !p->Set) return;
  const Single t = EasedProgress();
  TvgValue v;
  v.Kind = TvgValue::vFloat;
  v.Float = FStartFloat + (FStopFloat - FStartFloat) * t;
  p->Set(*FInstance, v);
}

// ---- Registration -----------------------------------------------------------------------------

void vgRegisterAnimationClasses() {
  static const bool done = [] {
    RegisterSceneClasses("Animations", {&TvgFloatAnimation::StaticClass()});
    return true;
  }();
  (void)done;
}
