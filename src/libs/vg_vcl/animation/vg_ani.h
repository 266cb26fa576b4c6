// The standard property animations of the scene: child objects that drive
// one published property of their parent (or of an object reached from it
// by a dotted path such as "Position.X") from a start to a stop value.
// The clock, easing and triggers are the animation base's.
#pragma once

#include "vg_animation.h"

class TvgFloatAnimation : public TvgAnimation {
  VG_CLASS(TvgFloatAnimation)
 public:
  explicit TvgFloatAnimation(TComponent* AOwner);

  void Start() override;
  void Stop() override;
  void ApplyFrame() override;

  Single StartValue() const { return FStartFloat; }
  void SetStartValue(Single v) { FStartFloat = v; }
  Single StopValue() const { return FStopFloat; }
  void SetStopValue(Single v) { FStopFloat = v; }
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool v) { FStartFromCurrent = v; }
  const AnsiString& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const AnsiString& v) { FPropertyName = v; }

  // The object whose property is animated, once resolved; nullptr before.
  TPersistent* Target() const { return FInstance; }

 private:
  // Finds the target from the parent unless it is known and still the
  // current parent's.
  void Resolve();
  // The floating-point property named by FPath on the target, or nullptr.
  const TvgPropInfo* FloatProp() const;

  Single FStartFloat = 0, FStopFloat = 0;
  AnsiString FPath, FPropertyName;
  TPersistent* FInstance = nullptr;  // the parent or a persistent it owns
  TvgObject* FResolvedFrom = nullptr;  // the parent FInstance was found from
  bool FStartFromCurrent = false;
};

// Resolves a dotted property path from an animation's parent: every
// component but the last that names a published object-typed property moves
// to that object; any other such component is dropped. Returns the object
// and leaves the last component in `name`.
TPersistent* vgResolveAnimationTarget(TPersistent& parent, const AnsiString& path, AnsiString& name);

// Registers the animation classes under the category "Animations", so
// object text and the one-call helpers create them by name. Idempotent.
void vgRegisterAnimationClasses();
