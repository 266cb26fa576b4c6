// The standard property animations of the scene: child objects that drive
// one published property of their parent (or of an object reached from it
// by a dotted path such as "Fill.Color" or "Position.X") from a start to a
// stop value: colours, gradients, floats, rectangles, pictures (cross-fade
// and frames of a strip), key-framed colours and floats, and a motion along
// a path. The clock, easing and triggers are the animation base's.
#pragma once

#include <cstdint>
#include <memory>

#include "vg_animation.h"
#include "vg_bitmap.h"
#include "vg_brush.h"
#include "vg_geometry.h"
#include "vg_pathdata.h"

// The object and property an animation writes, found from its parent by
// the property path. Kept between runs; a change of parent resolves again.
class TvgAniTarget {
 public:
  // Resolves unless the target is known and was found from this parent.
  void Resolve(TvgObject* parent, const AnsiString& propertyName);
  void Forget() {
    FInstance = nullptr;
    FFrom = nullptr;
  }
  // The named property on the target when it is of that kind, else nullptr.
  const TvgPropInfo* Prop(TvgPropKind kind) const;
  // The persistent object held by the named object-typed property.
  template <class T>
  T* Object() const {
    const TvgPropInfo* p = Prop(TvgPropKind::Persistent);
    return p && p->Nested ? dynamic_cast<T*>(p->Nested(*FInstance)) : nullptr;
  }
  TPersistent* Instance() const { return FInstance; }
  TvgObject* From() const { return FFrom; }
  const AnsiString& Name() const { return FPath; }

 private:
  TPersistent* FInstance = nullptr;  // the parent or a persistent it owns
  TvgObject* FFrom = nullptr;        // the parent it was found from
  AnsiString FPath;                  // the last component of the path
};

// Interpolated colour: each channel start + round(t * (stop - start)),
// clamped to 0..255 (back and elastic curves overshoot).
TvgColor vgAniColor(TvgColor start, TvgColor stop, Single t);

// The base of the animations that write a named property; it keeps the
// target and the published PropertyName and StartFromCurrent.
class TvgPropertyAnimation : public TvgAnimation {
  VG_CLASS(TvgPropertyAnimation)
 public:
  using TvgAnimation::TvgAnimation;
  void Start() override;
  void Stop() override;
  bool StartFromCurrent() const { return FStartFromCurrent; }
  void SetStartFromCurrent(bool v) { FStartFromCurrent = v; }
  const AnsiString& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const AnsiString& v) { FPropertyName = v; }
  // The object whose property is animated, once resolved; nullptr before.
  TPersistent* Target() const { return FTarget.Instance(); }

 protected:
  // Reads the start value from the target (StartFromCurrent).
  virtual void TakeCurrent() {}
  // The target, resolved again if the parent changed since.
  const TvgAniTarget& CurrentTarget();
  TvgAniTarget FTarget;
  AnsiString FPropertyName;
  bool FStartFromCurrent = false;
};

class TvgFloatAnimation : public TvgPropertyAnimation {
  VG_CLASS(TvgFloatAnimation)
 public:
  explicit TvgFloatAnimation(TComponent* AOwner);
  void ApplyFrame() override;
  Single StartValue() const { return FStartFloat; }
  void SetStartValue(Single v) { FStartFloat = v; }
  Single StopValue() const { return FStopFloat; }
  void SetStopValue(Single v) { FStopFloat = v; }

 protected:
  void TakeCurrent() override;

 private:
  Single FStartFloat = 0, FStopFloat = 0;
};

class TvgColorAnimation : public TvgPropertyAnimation {
  VG_CLASS(TvgColorAnimation)
 public:
  explicit TvgColorAnimation(TComponent* AOwner);
  void ApplyFrame() override;
  AnsiString StartValue() const { return vgColorToHexStr(FStartColor); }
  void SetStartValue(const AnsiString& v) { FStartColor = vgParseColor(v); }
  AnsiString StopValue() const { return vgColorToHexStr(FStopColor); }
  void SetStopValue(const AnsiString& v) { FStopColor = vgParseColor(v); }
  TvgColor StartColor() const { return FStartColor; }
  TvgColor StopColor() const { return FStopColor; }

 protected:
  void TakeCurrent() override;

 private:
  TvgColor FStartColor = 0xFFFFFFFFu, FStopColor = 0xFFFFFFFFu;
};

class TvgGradientAnimation : public TvgPropertyAnimation {
  VG_CLASS(TvgGradientAnimation)
 public:
  explicit TvgGradientAnimation(TComponent* AOwner);
  ~TvgGradientAnimation() override;
  void ApplyFrame() override;
  TvgGradient* StartValue() const { return FStartGradient.get(); }
  void SetStartValue(const TvgGradient* v) {
    if (v) FStartGradient->Assign(v);
  }
  TvgGradient* StopValue() const { return FStopGradient.get(); }
  void SetStopValue(const TvgGradient* v) {
    if (v) FStopGradient->Assign(v);
  }

 protected:
  void TakeCurrent() override;

 private:
  std::unique_ptr<TvgGradient> FStartGradient, FStopGradient;
};

class TvgRectAnimation : public TvgPropertyAnimation {
  VG_CLASS(TvgRectAnimation)
 public:
  explicit TvgRectAnimation(TComponent* AOwner);
  ~TvgRectAnimation() override;
  void ApplyFrame() override;
  TvgBounds* StartValue() const { return FStartRect.get(); }
  TvgBounds* StopValue() const { return FStopRect.get(); }

 protected:
  void TakeCurrent() override;

 private:
  std::unique_ptr<TvgBounds> FStartRect, FCurrent, FStopRect;
};

// Cross-fades a bitmap-typed property from the start picture to the stop
// picture. The target is found on the first step.
class TvgBitmapAnimation : public TvgAnimation {
  VG_CLASS(TvgBitmapAnimation)
 public:
  explicit TvgBitmapAnimation(TComponent* AOwner);
  ~TvgBitmapAnimation() override;
  void ApplyFrame() override;
  TvgBitmap* StartValue() const { return FStartBitmap.get(); }
  TvgBitmap* StopValue() const { return FStopBitmap.get(); }
  const AnsiString& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const AnsiString& v) { FPropertyName = v; }
  TvgBitmap* Current() const { return FCurrent.get(); }

 private:
  AnsiString FPropertyName;
  TPersistent* FInstance = nullptr;
  std::unique_ptr<TvgBitmap> FStartBitmap, FStopBitmap, FCurrent;
};

// Shows one frame of a horizontal picture strip in a bitmap-typed property.
class TvgBitmapListAnimation : public TvgAnimation {
  VG_CLASS(TvgBitmapListAnimation)
 public:
  explicit TvgBitmapListAnimation(TComponent* AOwner);
  ~TvgBitmapListAnimation() override;
  void ApplyFrame() override;
  const AnsiString& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const AnsiString& v) { FPropertyName = v; }
  TvgBitmap* AnimationBitmap() const { return FAnimationBitmap.get(); }
  Integer AnimationCount() const { return FAnimationCount; }
  void SetAnimationCount(Integer v) { FAnimationCount = v; }
  TvgBitmap* Current() const { return FCurrent.get(); }

 private:
  AnsiString FPropertyName;
  TPersistent* FInstance = nullptr;
  std::unique_ptr<TvgBitmap> FCurrent;
  Integer FAnimationCount = 1;
  std::unique_ptr<TvgBitmap> FAnimationBitmap;
  Integer FLastAnimationStep = 0;
};

// Key frames: a time 0..1 (clamped when written) and a value.
class TvgKey : public TvgCollectionItem {
  VG_CLASS(TvgKey)
 public:
  using TvgCollectionItem::TvgCollectionItem;
  Single Key() const { return FKey; }
  void SetKey(Single v);

 private:
  Single FKey = 0;
};

class TvgColorKey : public TvgKey {
  VG_CLASS(TvgColorKey)
 public:
  using TvgKey::TvgKey;
  AnsiString Value() const { return vgColorToHexStr(FValue); }
  void SetValue(const AnsiString& v) { FValue = vgParseColor(v); }
  TvgColor IntValue() const { return FValue; }
  void SetIntValue(TvgColor v) { FValue = v; }

 private:
  TvgColor FValue = 0;
};

class TvgFloatKey : public TvgKey {
  VG_CLASS(TvgFloatKey)
 public:
  using TvgKey::TvgKey;
  Single Value() const { return FValue; }
  void SetValue(Single v) { FValue = v; }

 private:
  Single FValue = 0;
};

class TvgKeys : public TvgCollection {
  VG_CLASS(TvgKeys)
 public:
  using TvgCollection::TvgCollection;
  TvgKey* Keys(int i) const { return static_cast<TvgKey*>(Items(i)); }
  // The first neighbouring pair k1, k2 with k1.Key <= t <= k2.Key; false
  // when there is none (fewer than two keys, or t outside every pair).
  bool FindKeys(Single t, TvgKey*& k1, TvgKey*& k2) const;
};

// Key-framed values: the step interpolates between the first neighbouring
// pair of keys around t (at least two keys at different times).
class TvgKeyAnimation : public TvgPropertyAnimation {
  VG_CLASS(TvgKeyAnimation)
 public:
  TvgKeyAnimation(TComponent* AOwner, TvgCollection::TItemFactory AFactory);
  ~TvgKeyAnimation() override;
  void ApplyFrame() override;
  TvgKeys* Keys() const { return FKeys.get(); }

 protected:
  // Writes the value between two keys at local time 0..1.
  virtual void WriteBetween(TvgKey* k1, TvgKey* k2, Single local) = 0;

 private:
  std::unique_ptr<TvgKeys> FKeys;
};

class TvgColorKeyAnimation : public TvgKeyAnimation {
  VG_CLASS(TvgColorKeyAnimation)
 public:
  explicit TvgColorKeyAnimation(TComponent* AOwner);

 protected:
  void TakeCurrent() override;
  void WriteBetween(TvgKey* k1, TvgKey* k2, Single local) override;
};

class TvgFloatKeyAnimation : public TvgKeyAnimation {
  VG_CLASS(TvgFloatKeyAnimation)
 public:
  explicit TvgFloatKeyAnimation(TComponent* AOwner);

 protected:
  void TakeCurrent() override;
  void WriteBetween(TvgKey* k1, TvgKey* k2, Single local) override;
};

// Moves its visual parent along a path (relative to where it stood at the
// start), optionally turning it in the direction of motion.
class TvgPathAnimation : public TvgAnimation {
  VG_CLASS(TvgPathAnimation)
 public:
  explicit TvgPathAnimation(TComponent* AOwner);
  ~TvgPathAnimation() override;
  void Start() override;
  void ApplyFrame() override;
  TvgPathData* Path() const { return FPath.get(); }
  bool Rotate() const { return FRotate; }
  void SetRotate(bool v) { FRotate = v; }

 private:
  std::unique_ptr<TvgPathData> FPath;
  TvgPolygon FPolygon;
  TvgVisualObject* FObj = nullptr;
  TvgPoint FStart;
  bool FRotate = false;
  std::unique_ptr<TvgSpline> FSpline;
};

// Runs for its duration and changes nothing; its properties are kept for
// object text.
class TvgPathSwitcher : public TvgAnimation {
  VG_CLASS(TvgPathSwitcher)
 public:
  explicit TvgPathSwitcher(TComponent* AOwner);
  const AnsiString& PathTrue() const { return FPathTrue; }
  void SetPathTrue(const AnsiString& v) { FPathTrue = v; }
  const AnsiString& PathFalse() const { return FPathFalse; }
  void SetPathFalse(const AnsiString& v) { FPathFalse = v; }
  const AnsiString& PropertyName() const { return FPropertyName; }
  void SetPropertyName(const AnsiString& v) { FPropertyName = v; }

 private:
  AnsiString FPathTrue, FPathFalse, FPropertyName;
};

// Blinks its visual parent: on the steps at least Interver ms apart
// (every step when Interver is negative) the parent's Visible is turned
// over. The parent keeps what the last turn left when the blink ends.
class TvgFlashAnimation : public TvgAnimation {
  VG_CLASS(TvgFlashAnimation)
 public:
  explicit TvgFlashAnimation(TComponent* AOwner);
  void Start() override;
  void Stop() override;
  void ApplyFrame() override;
  Integer Interver() const { return FInterver; }
  void SetInterver(Integer v) { FInterver = v; }

 private:
  TvgVisualObject* FInstance = nullptr;  // the parent while running
  std::uint64_t FLastTick = 0;           // 64-bit tick count of the last turn
  Integer FInterver = 300;
};

// Resolves a dotted property path from an animation's parent: every
// component but the last that names a published object-typed property moves
// to that object; any other such component is dropped. Returns the object
// and leaves the last component in `name`.
TPersistent* vgResolveAnimationTarget(TPersistent& parent, const AnsiString& path, AnsiString& name);

// Registers the animation classes under the category "Animations" (and the
// delayed actions by name only), so object text and the one-call helpers
// create them by name. Idempotent.
void vgRegisterAnimationClasses();
