/*
 * Turns animation progress into writes on the animated parent. A property animation resolves its
 * dotted path in Start, may read the current value as its start value, and then on each ApplyFrame
 * mixes two values by EasedProgress and writes the result through the property table of the
 * target. Stop forgets the target, so the next Start resolves it afresh. The two bitmap animations
 * find their target on the first frame instead, while the path motion and the blink work on the
 * parent's visual object directly. The tables at the top publish the properties by name, and the
 * last function registers the classes.
 */
#include "vg_ani.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "clock.h"
#include "vg_aniactions.h"
#include "vg_types.h"
#include "vg_visual.h"

// This base publishes nothing itself: the concrete classes and TvgKeyAnimation list the inherited
// PropertyName and StartFromCurrent in their own tables, next to start and stop values whose types
// differ.
VG_CLASS_BEGIN(TvgPropertyAnimation, TvgAnimation)
VG_CLASS_END

VG_CLASS_BEGIN(TvgFloatAnimation, TvgPropertyAnimation)
  P::Prop("StartValue", &Self::StartValue, &Self::SetStartValue),
  P::Prop("StopValue", &Self::StopValue, &Self::SetStopValue),
  P::Prop("StartFromCurrent", &Self::StartFromCurrent, &Self::SetStartFromCurrent).Default(false),
  P::Prop("PropertyName", &Self::PropertyName, &Self::SetPropertyName),
VG_CLASS_END

VG_CLASS_BEGIN(TvgColorAnimation, TvgPropertyAnimation)
  P::Prop("StartValue", &Self::StartValue, &Self::SetStartValue),
  P::Prop("StopValue", &Self::StopValue, &Self::SetStopValue),
  P::Prop("StartFromCurrent", &Self::StartFromCurrent, &Self::SetStartFromCurrent).Default(false),
  P::Prop("PropertyName", &Self::PropertyName, &Self::SetPropertyName),
VG_CLASS_END

VG_CLASS_BEGIN(TvgGradientAnimation, TvgPropertyAnimation)
  P::Object("StartValue", &Self::StartValue),
  P::Object("StopValue", &Self::StopValue),
  P::Prop("StartFromCurrent", &Self::StartFromCurrent, &Self::SetStartFromCurrent).Default(false),
  P::Prop("PropertyName", &Self::PropertyName, &Self::SetPropertyName),
VG_CLASS_END

VG_CLASS_BEGIN(TvgRectAnimation, TvgPropertyAnimation)
  P::Object("StartValue", &Self::StartValue),
  P::Object("StopValue", &Self::StopValue),
  P::Prop("StartFromCurrent", &Self::StartFromCurrent, &Self::SetStartFromCurrent).Default(false),
  P::Prop("PropertyName", &Self::PropertyName, &Self::SetPropertyName),
VG_CLASS_END

VG_CLASS_BEGIN(TvgBitmapAnimation, TvgAnimation)
  P::Object("StartValue", &Self::StartValue),
  P::Object("StopValue", &Self::StopValue),
  P::Prop("PropertyName", &Self::PropertyName, &Self::SetPropertyName),
VG_CLASS_END

VG_CLASS_BEGIN(TvgBitmapListAnimation, TvgAnimation)
  P::Prop("PropertyName", &Self::PropertyName, &Self::SetPropertyName),
  P::Object("AnimationBitmap", &Self::AnimationBitmap),
  P::Prop("AnimationCount", &Self::AnimationCount, &Self::SetAnimationCount),
VG_CLASS_END

VG_CLASS_BEGIN(TvgKey, TvgCollectionItem)
  P::Prop("Key", &Self::Key, &Self::SetKey),
VG_CLASS_END

VG_CLASS_BEGIN(TvgColorKey, TvgKey)
  P::Prop("Value", &Self::Value, &Self::SetValue),
VG_CLASS_END

VG_CLASS_BEGIN(TvgFloatKey, TvgKey)
  P::Prop("Value", &Self::Value, &Self::SetValue),
VG_CLASS_END

VG_CLASS_BEGIN(TvgKeys, TvgCollection)
VG_CLASS_END

VG_CLASS_BEGIN(TvgKeyAnimation, TvgPropertyAnimation)
  P::Prop("PropertyName", &Self::PropertyName, &Self::SetPropertyName),
  P::Object("Keys", &Self::Keys),
  P::Prop("StartFromCurrent", &Self::StartFromCurrent, &Self::SetStartFromCurrent).Default(false),
VG_CLASS_END

VG_CLASS_BEGIN(TvgColorKeyAnimation, TvgKeyAnimation)
VG_CLASS_END

VG_CLASS_BEGIN(TvgFloatKeyAnimation, TvgKeyAnimation)
VG_CLASS_END

VG_CLASS_BEGIN(TvgPathAnimation, TvgAnimation)
  P::Object("Path", &Self::Path),
  P::Prop("Rotate", &Self::Rotate, &Self::SetRotate).Default(false),
VG_CLASS_END

VG_CLASS_BEGIN(TvgPathSwitcher, TvgAnimation)
  P::Prop("PathTrue", &Self::PathTrue, &Self::SetPathTrue),
  P::Prop("PathFalse", &Self::PathFalse, &Self::SetPathFalse),
  P::Prop("PropertyName", &Self::PropertyName, &Self::SetPropertyName),
VG_CLASS_END

VG_CLASS_BEGIN(TvgFlashAnimation, TvgAnimation)
  P::Prop("Interver", &Self::Interver, &Self::SetInterver).Default(300),
VG_CLASS_END

namespace {
// Strips spaces and tabs only. The result is a view into the caller's characters, so it must not
// outlive them.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

TvgValue FloatValue(double v) {
  TvgValue r;
  r.Kind = TvgValue::vFloat;
  r.Float = v;
  return r;
}

// Colours go to string properties as colour text and to integer properties
// as the 32-bit value.
void WriteColor(const TvgAniTarget& target, TvgColor c) {
  // A property has one kind, so at most one of the two branches writes. A property of another
  // kind, or one without a setter, is left alone.
  if (const TvgPropInfo* p = target.Prop(TvgPropKind::String); p && p->Set) {
    p->Set(*target.Instance(), vg_detail::FromAnsi(vgColorToHexStr(c)));
  } else if (const TvgPropInfo* q = target.Prop(TvgPropKind::Integer); q && q->Set) {
    // The cast keeps the 32 bits and may turn the number negative: 0xFFFFFFFF is passed as -1, and
    // ReadColor casts it back to the same colour.
    q->Set(*target.Instance(), TvgValue::OfInt(static_cast<std::int32_t>(c)));
  }
}

// Sets `out` only on the paths that return true. The key animation passes in an uninitialised
// colour and relies on this.
bool ReadColor(const TvgAniTarget& target, TvgColor& out) {
  if (const TvgPropInfo* p = target.Prop(TvgPropKind::String); p && p->Get) {
    AnsiString s;
    if (!vg_detail::ToAnsi(p->Get(*target.Instance()), s)) return false;
    out = vgParseColor(s);
    return true;
  }
  if (const TvgPropInfo* q = target.Prop(TvgPropKind::Integer); q && q->Get) {
    out = static_cast<TvgColor>(q->Get(*target.Instance()).Int);
    return true;
  }
  return false;
}

// Leaves `out` untouched on false, so a start value set earlier survives an unreadable property.
// The property's double is narrowed to Single.
bool ReadFloat(const TvgAniTarget& target, Single& out) {
  const TvgPropInfo* p = target.Prop(TvgPropKind::Float);
  if (!p || !p->Get) return false;
  out = static_cast<Single>(p->Get(*target.Instance()).Float);
  return true;
}

// Does nothing unless the property is of the float kind: an integer property is not converted, it
// is skipped.
void WriteFloat(const TvgAniTarget& target, double v) {
  if (const TvgPropInfo* p = target.Prop(TvgPropKind::Float); p && p->Set) p->Set(*target.Instance(), FloatValue(v));
}

// The bitmap held by a bitmap-typed property, found from the parent on the
// first step; the path is cut down to its last component then.
TvgBitmap* BitmapTarget(TvgObject* parent, AnsiString& propertyName, TPersistent*& instance) {
  // The resolver starts at the parent and never returns nullptr, so one successful pass fills
  // `instance` and later frames skip this block. An empty name or a missing parent leaves it
  // unresolved, and the next frame tries again.
  if (!instance && parent && !propertyName.empty()) {
    AnsiString name;
    instance = vgResolveAnimationTarget(*parent, propertyName, name);
    // The reference is the animation's own FPropertyName, so "Fill.Bitmap" becomes "Bitmap" and
    // later lookups run on the resolved instance with that short name.
    propertyName = name;
  }
  if (!instance) return nullptr;
  const TvgPropInfo* p = instance->ClassType().FindProp(propertyName);
  if (!p || p->Kind != TvgPropKind::Persistent || !p->Nested) return nullptr;
  // The cast yields nullptr when the property holds some other class, and both callers then skip
  // the frame.
  return dynamic_cast<TvgBitmap*>(p->Nested(*instance));
}
}  // namespace

// For "Fill.Color" the loop takes "Fill", moves to the object held there and leaves "Color" in
// `rest`; with no dot left, that becomes the name. A path without a dot never enters the loop, so
// the parent itself is the target.
TPersistent* vgResolveAnimationTarget(TPersistent& parent, const AnsiString& path, AnsiString& name) {
  TPersistent* target = &parent;
  std::string_view rest = path;
  for (std::size_t dot; (dot = rest.find('.')) != std::string_view::npos;) {
    const std::string_view part = Trimmed(rest.substr(0, dot));
    rest.remove_prefix(dot + 1);
    const TvgPropInfo* p = target->ClassType().FindProp(part);
    // A component that leads nowhere leaves `target` where it is, and the next one is looked up on
    // that same object.
    if (p && p->Kind == TvgPropKind::Persistent && p->Nested)
      if (TPersistent* next = p->Nested(*target)) target = next;
  }
  name = AnsiString(rest);
  return target;
}

// Works on the four 8-bit channels separately, so their order in the 32-bit value does not matter.
// From 100 to 200 at t = 0.25 a channel gives 100 + 25 = 125.
TvgColor vgAniColor(TvgColor start, TvgColor stop, Single t) {
  TvgColor r = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Signed ints are needed here: a falling channel makes e - s negative, which would wrap in
    // unsigned arithmetic.
    const int s = static_cast<int>((start >> shift) & 0xFF), e = static_cast<int>((stop >> shift) & 0xFF);
    const double v = s + std::nearbyint(static_cast<double>(t) * (e - s));
    // The clamp has to come before the cast and shift. From 0 to 255 at t = 1.1 the sum is 281,
    // which would spill into the next channel; it is held at 255.
    r |= static_cast<TvgColor>(std::clamp(v, 0.0, 255.0)) << shift;
  }
  return r;
}

// ---- Target ------------------------------------------------------------------------------

void TvgAniTarget::Resolve(TvgObject* parent, const AnsiString& propertyName) {
  // The property name is not compared, so a new path takes effect only after Forget, which
  // TvgPropertyAnimation::Stop calls.
  if (FInstance && FFrom == parent) return;
  // A target found from a former parent may be gone with it.
  Forget();
  if (!parent || propertyName.empty()) return;
  FInstance = vgResolveAnimationTarget(*parent, propertyName, FPath);
  FFrom = parent;
}

// Looks the property up anew on each call. The kind check is what entitles callers to read or fill
// the matching field of TvgValue.
const TvgPropInfo* TvgAniTarget::Prop(TvgPropKind kind) const {
  if (!FInstance) return nullptr;
  const TvgPropInfo* p = FInstance->ClassType().FindProp(FPath);
  return p && p->Kind == kind ? p : nullptr;
}

// ---- Property animation base --------------------------------------------------------------

void TvgPropertyAnimation::Start() {
  // The order matters: the target must be known before TakeCurrent can read it, and the reading
  // must come before the base start, whose first frame may already overwrite the property.
  FTarget.Resolve(Parent(), FPropertyName);
  if (FStartFromCurrent && FTarget.Instance()) TakeCurrent();
  TvgAnimation::Start();
}

void TvgPropertyAnimation::Stop() {
  // The target is still known during the base stop, so a frame applied from there would reach it.
  // After Forget, ApplyFrame finds no target and writes nothing.
  TvgAnimation::Stop();
  // Resolved again on the next start: the path or the parent may change.
  FTarget.Forget();
}

const TvgAniTarget& TvgPropertyAnimation::CurrentTarget() {
  // Only replaces a target that was already found; it does not resolve one for an animation that
  // was never started. If the parent has become nullptr, Resolve leaves the target empty and the
  // writers skip the frame.
  if (FTarget.Instance() && FTarget.From() != Parent()) FTarget.Resolve(Parent(), FPropertyName);
  return FTarget;
}

// ---- Float -------------------------------------------------------------------------------

TvgFloatAnimation::TvgFloatAnimation(TComponent* AOwner) : TvgPropertyAnimation(AOwner) {}

// Overwrites the published StartValue with the reading. If the property cannot be read, the
// configured value stays in use.
void TvgFloatAnimation::TakeCurrent() { (void)ReadFloat(FTarget, FStartFloat); }

void TvgFloatAnimation::ApplyFrame() {
  const TvgAniTarget& t = CurrentTarget();
  // Not clamped, so curves that overshoot pass through: from 10 to 30, t = 0.25 gives 15 and t =
  // 1.1 gives 32.
  WriteFloat(t, FStartFloat + (FStopFloat - FStartFloat) * EasedProgress());
}

// ---- Colour ------------------------------------------------------------------------------

TvgColorAnimation::TvgColorAnimation(TComponent* AOwner) : TvgPropertyAnimation(AOwner) {}

void TvgColorAnimation::TakeCurrent() { (void)ReadColor(FTarget, FStartColor); }

void TvgColorAnimation::ApplyFrame() {
  WriteColor(CurrentTarget(), vgAniColor(FStartColor, FStopColor, EasedProgress()));
}

// ---- Gradient ------------------------------------------------------------------------------

TvgGradientAnimation::TvgGradientAnimation(TComponent* AOwner)
    : TvgPropertyAnimation(AOwner),
      FStartGradient(std::make_unique<TvgGradient>()),
      FStopGradient(std::make_unique<TvgGradient>()) {}

TvgGradientAnimation::~TvgGradientAnimation() = default;

void TvgGradientAnimation::TakeCurrent() {
  // Uses Assign rather than keeping the pointer, because ApplyFrame recolours `g` itself and a
  // shared object would alter its own start value.
  if (TvgGradient* g = FTarget.Object<TvgGradient>()) FStartGradient->Assign(g);
}

void TvgGradientAnimation::ApplyFrame() {
  TvgGradient* g = CurrentTarget().Object<TvgGradient>();
  if (!g) return;
  const Single t = EasedProgress();
  // Only the points present in all three gradients change.
  const int n = std::min({g->Points()->Count(), FStartGradient->Points()->Count(), FStopGradient->Points()->Count()});
  // With 3, 2 and 4 points, n is 2 and the third point of the target keeps its colour. Only
  // colours are written here, not the points' places.
  for (int i = 0; i < n; ++i)
    g->Points()->Points(i)->SetIntColor(vgAniColor(FStartGradient->Points()->Points(i)->IntColor(),
                                                   FStopGradient->Points()->Points(i)->IntColor(), t));
  // Called once after the loop rather than per point, and also when n is 0.
  g->Change();
}

// ---- Rectangle ----------------------------------------------------------------------------

TvgRectAnimation::TvgRectAnimation(TComponent* AOwner)
    : TvgPropertyAnimation(AOwner),
      FStartRect(std::make_unique<TvgBounds>(TvgRect{0, 0, 0, 0})),
      FCurrent(std::make_unique<TvgBounds>(TvgRect{0, 0, 0, 0})),
      FStopRect(std::make_unique<TvgBounds>(TvgRect{0, 0, 0, 0})) {}

TvgRectAnimation::~TvgRectAnimation() = default;

void TvgRectAnimation::TakeCurrent() {
  // The nested object is handed over as a plain TPersistent with no cast to TvgBounds, so whether
  // it fits is left to Assign.
  if (const TvgPropInfo* p = FTarget.Prop(TvgPropKind::Persistent); p && p->Nested)
    if (TPersistent* o = p->Nested(*FTarget.Instance())) FStartRect->Assign(o);
}

void TvgRectAnimation::ApplyFrame() {
  const TvgAniTarget& target = CurrentTarget();
  const TvgPropInfo* p = target.Prop(TvgPropKind::Persistent);
  TPersistent* o = p && p->Nested ? p->Nested(*target.Instance()) : nullptr;
  if (!o) return;
  const Single t = EasedProgress();
  const TvgRect a = FStartRect->Rect(), b = FStopRect->Rect();
  // Each edge moves on its own: Left 0 to 100 and Right 50 to 250 give 50 and 150 at t = 0.5.
  // FCurrent collects all four edges, so the target receives one Assign with a complete rectangle
  // instead of four partial changes.
  FCurrent->SetRect({a.Left + (b.Left - a.Left) * t, a.Top + (b.Top - a.Top) * t, a.Right + (b.Right - a.Right) * t,
                     a.Bottom + (b.Bottom - a.Bottom) * t});
  o->Assign(FCurrent.get());
}

// ---- Bitmap cross-fade ----------------------------------------------------------------------

TvgBitmapAnimation::TvgBitmapAnimation(TComponent* AOwner)
    : TvgAnimation(AOwner),
      FStartBitmap(std::make_unique<TvgBitmap>(1, 1)),
      FStopBitmap(std::make_unique<TvgBitmap>(1, 1)),
      FCurrent(std::make_unique<TvgBitmap>(1, 1)) {}

TvgBitmapAnimation::~TvgBitmapAnimation() = default;

void TvgBitmapAnimation::ApplyFrame() {
  TvgBitmap* target = BitmapTarget(Parent(), FPropertyName, FInstance);
  if (!target) return;
  const Single t = EasedProgress();
  // Both directions give the same mix for opaque pictures: at t = 0.25 the forward run draws the
  // stop picture at 0.25 over the start, the inverse run draws the start at 0.75 over the stop.
  // What differs is the lower picture, which also decides the size of the result.
  TvgBitmap* under = FInverse ? FStopBitmap.get() : FStartBitmap.get();
  TvgBitmap* over = FInverse ? FStartBitmap.get() : FStopBitmap.get();
  const Single opacity = FInverse ? 1 - t : t;
  // Starts each frame from the untouched lower picture; drawing over the previous frame would let
  // the blends pile up.
  FCurrent->Assign(under);
  // EndScene is called only after a successful BeginScene. Without a canvas or scene the target
  // still receives the lower picture alone.
  if (TvgCanvas* cv = FCurrent->Canvas(); cv && cv->BeginScene()) {
    // The upper picture is stretched to the size of the lower one. Opacity is clamped because an
    // easing curve may leave 0..1.
    cv->DrawBitmap(over, {0, 0, static_cast<Single>(over->Width()), static_cast<Single>(over->Height())},
                   {0, 0, static_cast<Single>(FCurrent->Width()), static_cast<Single>(FCurrent->Height())},
                   std::clamp(opacity, 0.0f, 1.0f), true);
    cv->EndScene();
  }
  target->Assign(FCurrent.get());
}

// ---- Bitmap strip ----------------------------------------------------------------------------

TvgBitmapListAnimation::TvgBitmapListAnimation(TComponent* AOwner)
    : TvgAnimation(AOwner),
      FCurrent(std::make_unique<TvgBitmap>(1, 1)),
      FAnimationBitmap(std::make_unique<TvgBitmap>(1, 1)) {}

TvgBitmapListAnimation::~TvgBitmapListAnimation() = default;

void TvgBitmapListAnimation::ApplyFrame() {
  // A strip of no frames has nothing to show.
  if (FAnimationCount < 1) return;
  TvgBitmap* target = BitmapTarget(Parent(), FPropertyName, FInstance);
  if (!target) return;
  const Single t = EasedProgress();
  // Rounds to the nearest frame, so the first and last frames get half the share of t that inner
  // ones do. With 5 frames, t = 0.4 gives 1.6 and so frame 2, and frame 0 lasts until about t =
  // 0.125.
  const int i = vgRoundInt(static_cast<double>(t) * (FAnimationCount - 1.0));
  FLastAnimationStep = i;
  FCurrent->SetSize(target->Width(), target->Height());
  // The drawing below may cover only part of the bitmap or be skipped, so anything left from the
  // previous frame has to go first.
  FCurrent->Clear(0);
  // The integer division drops the gap pixels: four 25-pixel frames with three gaps make a strip
  // of 103, and 103 / 4 is 25. The frames then start at 0, 26, 52 and 78.
  const int w = FAnimationBitmap->Width() / FAnimationCount;
  const int h = FAnimationBitmap->Height();
  // Frame i starts at i * (w + 1): the strip keeps a one-pixel gap between
  // frames. The source is clipped to the strip, the destination with it.
  const double sx = static_cast<double>(i) * (w + 1);
  // The source window has the size of the target bitmap, not of a frame; when the two are equal,
  // kx and ky below are 1.
  const double sw = FCurrent->Width(), sh = FCurrent->Height();
  const double left = std::max(sx, 0.0), right = std::min(sx + sw, static_cast<double>(FAnimationBitmap->Width()));
  const double bottom = std::min(sh, static_cast<double>(h));
  // Also guards the divisions by sw and sh. An overshooting curve can give an index past the
  // strip: in the 103-pixel strip index 4 starts at 104, so right < left, nothing is drawn and the
  // target gets the cleared bitmap.
  if (sw > 0 && sh > 0 && right > left && bottom > 0) {
    const double kx = w / sw, ky = h / sh;  // the source rectangle maps onto (0, 0, w, h)
    const TvgRect src{static_cast<Single>(left), 0, static_cast<Single>(right), static_cast<Single>(bottom)};
    const TvgRect dst{static_cast<Single>((left - sx) * kx), 0, static_cast<Single>((right - sx) * kx),
                      static_cast<Single>(bottom * ky)};
    if (TvgCanvas* cv = FCurrent->Canvas(); cv && cv->BeginScene()) {
      cv->DrawBitmap(FAnimationBitmap.get(), src, dst, 1, true);
      cv->EndScene();
    }
  }
  target->Assign(FCurrent.get());
}

// ---- Key frames ----------------------------------------------------------------------------

void TvgKey::SetKey(Single v) { FKey = std::clamp(v, 0.0f, 1.0f); }

// Walks the keys in collection order and does not sort them, so they must be stored by rising
// time. With keys at 0, 0.5 and 1, t = 0.5 picks the first pair. On false, k1 and k2 are left
// unset.
bool TvgKeys::FindKeys(Single t, TvgKey*& k1, TvgKey*& k2) const {
  for (int i = 0; i + 1 < Count(); ++i) {
    TvgKey* a = Keys(i);
    TvgKey* b = Keys(i + 1);
    if (a->Key() <= t && t <= b->Key()) {
      k1 = a;
      k2 = b;
      return true;
    }
  }
  return false;
}

TvgKeyAnimation::TvgKeyAnimation(TComponent* AOwner, TvgCollection::TItemFactory AFactory)
    : TvgPropertyAnimation(AOwner), FKeys(std::make_unique<TvgKeys>(AFactory)) {}
TvgKeyAnimation::~TvgKeyAnimation() = default;

void TvgKeyAnimation::ApplyFrame() {
  const Single t = EasedProgress();
  TvgKey *k1, *k2;
  // The keys are uninitialised until FindKeys succeeds, so it must be tested first. Two keys at
  // one time would divide by zero. In both cases the property keeps its last value, also when t
  // lies before the first key or past the last.
  if (!FKeys->FindKeys(t, k1, k2) || k2->Key() == k1->Key()) return;
  // Rescales t to the pair: keys at 0.2 and 0.6 with t = 0.3 give local 0.25. Since the pair
  // encloses t, local stays within 0..1.
  WriteBetween(k1, k2, (t - k1->Key()) / (k2->Key() - k1->Key()));
}

// The factory makes the collection's items TvgColorKey, which the static_casts in TakeCurrent and
// WriteBetween depend on.
TvgColorKeyAnimation::TvgColorKeyAnimation(TComponent* AOwner)
    : TvgKeyAnimation(AOwner, vgItemFactory<TvgColorKey>) {}

void TvgColorKeyAnimation::TakeCurrent() {
  TvgColor c;
  // The current colour replaces the value of the first key, whose time stays as it is. The count
  // is checked first because an empty collection has no key 0.
  if (Keys()->Count() > 0 && ReadColor(FTarget, c)) static_cast<TvgColorKey*>(Keys()->Keys(0))->SetIntValue(c);
}

void TvgColorKeyAnimation::WriteBetween(TvgKey* k1, TvgKey* k2, Single local) {
  WriteColor(CurrentTarget(), vgAniColor(static_cast<TvgColorKey*>(k1)->IntValue(),
                                         static_cast<TvgColorKey*>(k2)->IntValue(), local));
}

// As with the colour keys, the item factory must match the class that the casts below assume.
TvgFloatKeyAnimation::TvgFloatKeyAnimation(TComponent* AOwner)
    : TvgKeyAnimation(AOwner, vgItemFactory<TvgFloatKey>) {}

void TvgFloatKeyAnimation::TakeCurrent() {
  Single v;
  if (Keys()->Count() > 0 && ReadFloat(FTarget, v)) static_cast<TvgFloatKey*>(Keys()->Keys(0))->SetValue(v);
}

void TvgFloatKeyAnimation::WriteBetween(TvgKey* k1, TvgKey* k2, Single local) {
  const Single a = static_cast<TvgFloatKey*>(k1)->Value(), b = static_cast<TvgFloatKey*>(k2)->Value();
  // Between values 10 and 20, local 0.25 writes 12.5.
  WriteFloat(CurrentTarget(), a + (b - a) * local);
}

// ---- Path ----------------------------------------------------------------------------------

TvgPathAnimation::TvgPathAnimation(TComponent* AOwner)
    : TvgAnimation(AOwner), FPath(std::make_unique<TvgPathData>()) {}
TvgPathAnimation::~TvgPathAnimation() = default;

void TvgPathAnimation::Start() {
  // The curve is ready before the base shows the first frame.
  FSpline.reset();
  // Without a scene canvas the polygon stays empty, and ApplyFrame then leaves the parent where it
  // is.
  FPolygon.clear();
  if (Scene() && Scene()->GetCanvas()) {
    (void)FPath->FlattenToPolygon(FPolygon, 0.25f);
    // A closing mark is a sentinel, not a place, and would pull the curve far off. Repeating the
    // previous point keeps the point count, and going upwards lets consecutive marks copy a point
    // that is already replaced.
    if (FPolygon.size() > 1)
      for (std::size_t i = 1; i < FPolygon.size(); ++i)
        if (FPolygon[i].X == vgClosePolygonMark && FPolygon[i].Y == vgClosePolygonMark) FPolygon[i] = FPolygon[i - 1];
    if (!FPolygon.empty()) FSpline = std::make_unique<TvgSpline>(FPolygon);
  }
  FObj = Parent() ? Parent()->Visual() : nullptr;
  // The path is an offset from this position: a parent at (100, 50) with path point (10, 0) is put
  // at (110, 50). A restart measures from wherever the parent stands by then.
  if (FObj) FStart = FObj->Position()->Point();
  TvgAnimation::Start();
}

void TvgPathAnimation::ApplyFrame() {
  if (FPolygon.empty() || !FObj || !FSpline) return;
  const Single t = EasedProgress();
  Single x = 0, y = 0;
  // The spline runs from point 0 to point n - 1: t = 1 ends on the last
  // point (scaling by n would carry the object a segment past the end).
  FSpline->SplineXY(t * static_cast<Single>(FPolygon.size() - 1), x, y);
  // Must be read before SetPoint, since the direction of motion is the difference between the two
  // positions.
  const TvgPoint old = FObj->Position()->Point();
  const TvgPoint now{FStart.X + x, FStart.Y + y};
  FObj->Position()->SetPoint(now);
  if (!FRotate || !(t > 0 && t < 1) || now.X == old.X || now.Y == old.Y) return;
  // The turn from the x axis to the direction of motion (its cosine
  // clamped to [-1, 1]); inverse animations face backwards.
  const Single turn = vgVectorTurn({now.X - old.X, now.Y - old.Y, 0}, {1, 0, 0});
  // An inverse run moves against the path, so half a turn is added to the direction of the step:
  // 30 becomes 210.
  const Single angle = FInverse ? 180 + turn : turn;
  FObj->SetRotateAngle(angle);
}

// ---- Path switcher --------------------------------------------------------------------------

TvgPathSwitcher::TvgPathSwitcher(TComponent* AOwner) : TvgAnimation(AOwner) { FDuration = 0.001f; }

// ---- Blink ------------------------------------------------------------------------------------

TvgFlashAnimation::TvgFlashAnimation(TComponent* AOwner) : TvgAnimation(AOwner) {}

void TvgFlashAnimation::Start() {
  // Set before the base start so that the first frame already has an object. A repeated Start
  // without Stop keeps the one it has.
  if (Parent() && !FInstance) FInstance = Parent()->Visual();
  TvgAnimation::Start();
}

void TvgFlashAnimation::Stop() {
  TvgAnimation::Stop();
  // The pointer is dropped after the base stop and fetched anew by the next Start. FLastTick is
  // kept, so a quick restart still waits out the rest of the interval.
  FInstance = nullptr;
}

void TvgFlashAnimation::ApplyFrame() {
  if (!FInstance) return;
  const std::uint64_t now = plat::GetTickCount64();
  // The sign is tested before the cast, because a negative interval would become a huge unsigned
  // number and block the blinking. With 300 and a last turn at 1000, a step at 1299 is skipped and
  // one at 1300 turns.
  if (FInterver >= 0 && now - FLastTick < static_cast<std::uint64_t>(FInterver)) return;
  // Stores the actual time, not the due time, so a late step delays the following turns instead of
  // causing a burst to catch up.
  FLastTick = now;
  FInstance->SetVisible(!FInstance->Visible());
}

// ---- Registration -----------------------------------------------------------------------------

void vgRegisterAnimationClasses() {
  static const bool done = [] {
    // Registration lists the newest first: given last to first, the design
    // list shows them in this order.
    RegisterSceneClasses("Animations",
                         {&TvgPathSwitcher::StaticClass(), &TvgPathAnimation::StaticClass(),
                          &TvgFloatKeyAnimation::StaticClass(), &TvgColorKeyAnimation::StaticClass(),
                          &TvgBitmapListAnimation::StaticClass(), &TvgBitmapAnimation::StaticClass(),
                          &TvgRectAnimation::StaticClass(), &TvgRotaScaleAnimation::StaticClass(),
                          &TvgIntAnimation::StaticClass(), &TvgFloatAnimation::StaticClass(),
                          &TvgGradientAnimation::StaticClass(), &TvgColorAnimation::StaticClass()});
    // Created by name only, for the one-call helpers.
    vgRegisterClass(TvgBoolPropSet::StaticClass());
    vgRegisterClass(TvgIntPropSet::StaticClass());
    vgRegisterClass(TvgStringPropSet::StaticClass());
    vgRegisterClass(TvgEnumPropSet::StaticClass());
    // The blink is registered here and not in the list above, so it can be created by name without
    // joining the "Animations" category.
    vgRegisterClass(TvgFlashAnimation::StaticClass());
    vgRegisterClass(TvgSoundDelayPlay::StaticClass());
    vgRegisterClass(TvgSoundDelayStop::StaticClass());
    // The value only gives the static something to hold: a local static is initialised once, so
    // later calls skip the whole lambda.
    return true;
  }();
  (void)done;
}
