/*
 * Switches an effect on or off and gets its parent redrawn when that changes. A trigger, text such
 * as "IsOpen=true", is tested against properties of another object, and the outcome goes through
 * SetEnabled, so firing a trigger and assigning the switch end in the same repaint path. That path
 * needs a visual parent that implements IvgEffectHost; without one only the flag changes.
 */
#include "vg_effect.h"

#include "text.h"

VG_CLASS_BEGIN(TvgEffect, TvgObject)
  P::Prop("Trigger", &Self::Trigger, &Self::SetTrigger),
  P::Prop("Enabled", &Self::Enabled, &Self::SetEnabled).Default(true),
VG_CLASS_END

TvgEffect::TvgEffect(TComponent* AOwner) : TvgObject(AOwner) {}

void TvgEffect::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  if (FEnabled && Parent() && Parent()->IsVisual())
    if (auto* host = dynamic_cast<IvgEffectHost*>(Parent())) host->RecalcHasEffect();
  UpdateParentEffects();
}

void TvgEffect::UpdateParentEffects() {
  if (ComponentState().Has(csLoading) || !Parent() || !Parent()->IsVisual()) return;
  auto* host = dynamic_cast<IvgEffectHost*>(Parent());
  if (!host) return;
  // The area the effect covered is redrawn too: the parent repaints with
  // this effect counted as enabled, then the real value returns.
  const bool saved = FEnabled;
  FEnabled = true;
  host->UpdateEffects();
  host->RecalcUpdateRect();
  host->Repaint();
  FEnabled = saved;
}

void TvgEffect::ApplyTrigger(TvgObject* AInstance, const AnsiString& ATrigger) {
  if (FTrigger.empty() || !AInstance) return;
  const AnsiString cond = plat::AsciiLower(FTrigger);
  if (cond.find(plat::AsciiLower(ATrigger)) == AnsiString::npos) return;
  bool result = false;
  std::size_t pos = 0;
  // Takes the pairs between semicolons. For "IsOpen=true", 11 characters long, end becomes 11 and
  // pos 12, which ends the loop. A piece without '=' is skipped.
  while (pos <= FTrigger.size()) {
    std::size_t end = FTrigger.find(';', pos);
    if (end == AnsiString::npos) end = FTrigger.size();
    const AnsiString pair = FTrigger.substr(pos, end - pos);
    pos = end + 1;
    const auto eq = pair.find('=');
    if (eq == AnsiString::npos) continue;
    const AnsiString name = pair.substr(0, eq), value = pair.substr(eq + 1);
    const TvgPropInfo* prop = AInstance->ClassType().FindProp(name);
    if (!prop || !prop->Get || (prop->Kind != TvgPropKind::Enum && prop->Kind != TvgPropKind::Bool)) continue;
    const TvgValue v = prop->Get(*AInstance);
    result = plat::EqualsNoCaseAscii(v.Ident, value);
  }
  SetEnabled(result);
}
