/*
 * Implements brushes, their parts and fonts as persistent objects whose property tables decide
 * what is written. Changes travel upwards: the parts of a brush fire their event, the brush's
 * handler catches it and fires the brush's own event for the owner. A brush or gradient detaches
 * its handler while it copies another one and fires once at the end. Links to objects that are not
 * owned go through free notifications, so a dying object clears the pointer to it. A resource link
 * can start as a bare name that is resolved on demand, and colour lookup follows such links from
 * brush to brush.
 */
#include "vg_brush.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "vg_object.h"

// The strings repeat the enumerators of vg_brush.h in their declared order, so both lists have to
// be changed together.
VG_DEFINE_ENUM(TvgBrushStyle, "vgBrushNone", "vgBrushSolid", "vgBrushGradient", "vgBrushBitmap", "vgBrushResource",
               "vgBrushVisual")
VG_DEFINE_ENUM(TvgGradientStyle, "vgLinearGradient", "vgRadialGradient")
VG_DEFINE_ENUM(TvgWrapMode, "vgWrapTile", "vgWrapTileOriginal", "vgWrapTileStretch")
VG_DEFINE_ENUM(TvgFontStyle, "vgFontRegular", "vgFontBold", "vgFontItalic", "vgFontBoldItalic", "vgFontUnderline",
               "vgFontStrikeout")

namespace {
// An owned object written only when the owner's rule says so.
template <class C, class F>
TvgPropInfo StoredWhen(TvgPropInfo info, F pred) {
  // The predicate is kept by value, and std::invoke lets it be a member function such as IsLinear
  // or a lambda. The cast to C is unchecked, so the entry may only stand in the property table of
  // C or of a class derived from it.
  info.Stored = [pred](const TPersistent& o) { return std::invoke(pred, static_cast<const C&>(o)); };
  return info;
}
}  // namespace

// ---- Gradient points -----------------------------------------------------------

VG_CLASS_BEGIN(TvgGradientPoint, TvgCollectionItem)
  P::Prop("Color", &Self::Color, &Self::SetColor),
  P::Prop("Offset", &Self::Offset, &Self::SetOffset),
VG_CLASS_END

void TvgGradientPoint::Assign(const TPersistent* Source) {
  // The fields are copied directly and no event is fired; the gradient that owns the stops
  // announces the change. A source of another type, or null, falls through to the base class.
  if (auto* p = dynamic_cast<const TvgGradientPoint*>(Source)) {
    FColor = p->FColor;
    FOffset = p->FOffset;
    return;
  }
  TvgCollectionItem::Assign(Source);
}

VG_CLASS_BEGIN(TvgGradientPoints, TvgCollection)
VG_CLASS_END

// ---- Gradient -----------------------------------------------------------------

VG_CLASS_BEGIN(TvgGradient, TPersistent)
  P::Object("Points", &Self::Points),
  P::Prop("Style", &Self::Style, &Self::SetStyle),
  StoredWhen<Self>(P::Object("StartPosition", &Self::StartPosition), &Self::IsLinear),
  StoredWhen<Self>(P::Object("StopPosition", &Self::StopPosition), &Self::IsLinear),
  StoredWhen<Self>(P::Object("RadialTransform", &Self::RadialTransform), &Self::IsRadial),
VG_CLASS_END

TvgGradient::TvgGradient()
    : FPoints(std::make_unique<TvgGradientPoints>()),
      FStartPosition(std::make_unique<TvgPosition>(TvgPoint{0, 0})),
      FStopPosition(std::make_unique<TvgPosition>(TvgPoint{0, 1})),
      FRadialTransform(std::make_unique<TvgTransform>()) {
  // One handler serves the three geometry parts. It captures this, which holds because the
  // gradient owns them and they cannot outlive it. The stops are not wired here, so code that
  // edits a stop has to announce it separately.
  auto changed = [this](TPersistent*) { Change(); };
  FStartPosition->OnChange = changed;
  FStopPosition->OnChange = changed;
  FRadialTransform->OnChanged = changed;
  // A new gradient starts with two stops at offsets 0 and 1. Two is also the least that
  // InterpolateColor needs to give a colour, and it gives SetColor and SetColor1 a stop each.
  auto* p0 = static_cast<TvgGradientPoint*>(FPoints->Add());
  p0->SetIntColor(0xFF000000u);
  p0->SetOffset(0);
  auto* p1 = static_cast<TvgGradientPoint*>(FPoints->Add());
  p1->SetIntColor(0xFFFFFFFFu);
  p1->SetOffset(1);
}

TvgGradient::~TvgGradient() = default;

void TvgGradient::Change() {
  if (OnChanged) OnChanged(this);
}

void TvgGradient::Assign(const TPersistent* Source) {
  // The cast yields null for a null source as well as for one of another type, and both go to the
  // base class.
  auto* g = dynamic_cast<const TvgGradient*>(Source);
  if (!g) {
    TPersistent::Assign(Source);
    return;
  }
  // Without this check the Clear below would empty the very list that is to be copied.
  if (g == this) return;
  // The handler is set aside because copying the positions or the transform can call Change
  // through their own events. The owner then hears of one finished change instead of several
  // half-copied states.
  TNotifyEvent saved = std::move(OnChanged);
  OnChanged = nullptr;
  FPoints->Clear();
  for (int i = 0; i < g->FPoints->Count(); ++i) FPoints->Add()->Assign(g->FPoints->Items(i));
  FStyle = g->FStyle;
  // Only the geometry that the copied style uses is taken over. A linear source leaves the
  // transform of this gradient as it was, and a radial source leaves both positions.
  if (FStyle == vgRadialGradient) {
    FRadialTransform->Assign(g->FRadialTransform.get());
  } else {
    FStopPosition->Assign(g->FStopPosition.get());
    FStartPosition->Assign(g->FStartPosition.get());
  }
  OnChanged = std::move(saved);
  Change();
}

void TvgGradient::SetStyle(TvgGradientStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  Change();
}

void TvgGradient::SetColor(const AnsiString& v) {
  // With no stops the colour is dropped. The stop is written without a Change, so a caller that
  // needs a repaint has to trigger it, as TvgBrush::SetColor does for its own edit.
  if (FPoints->Count() > 0) FPoints->Points(0)->SetIntColor(vgParseColor(v));
}

void TvgGradient::SetColor1(const AnsiString& v) {
  if (FPoints->Count() > 1) FPoints->Points(1)->SetIntColor(vgParseColor(v));
}

// Gives the colour at a place along the gradient, with Offset limited to 0..1. The stops are
// expected in ascending order of offset. Before the first stop and after the last one their own
// colours hold; between them the two neighbours are mixed.
TvgColor TvgGradient::InterpolateColor(Single Offset) const {
  const int n = FPoints->Count();
  if (n < 2) return 0;
  // NaN has to go before the clamp, since it passes through std::clamp unchanged and would fail
  // the comparisons below.
  if (std::isnan(Offset)) Offset = 0;
  Offset = std::clamp(Offset, 0.0f, 1.0f);
  auto* first = FPoints->Points(0);
  auto* last = FPoints->Points(n - 1);
  if (Offset < first->Offset()) return first->IntColor();
  if (Offset > last->Offset()) return last->IntColor();
  TvgColor result = 0;
  // The loop does not stop at the first match: the last stop at or before Offset decides. With
  // stops at 0, 0.5 and 1 and Offset 0.75, the first pair gives a factor of 1.5, which the second
  // pair replaces with (0.75 - 0.5) / 0.5 = 0.5.
  for (int i = 0; i < n - 1; ++i) {
    auto* a = FPoints->Points(i);
    auto* b = FPoints->Points(i + 1);
    if (a->Offset() > Offset) continue;
    const Single span = b->Offset() - a->Offset();
    if (span > 0) {
      if (i + 1 == n - 1 && b->Offset() < Offset)
        result = b->IntColor();
      else
        result = vgMixColor(a->IntColor(), b->IntColor(), (Offset - a->Offset()) / span);
    } else {
      // Two stops at the same offset form a hard edge. There is no span to divide by, so the
      // colour of the earlier one is taken, unless a later pair replaces it.
      result = a->IntColor();
    }
  }
  return result;
}

// ---- Visual ----------------------------------------------------------------------

VG_CLASS_BEGIN(TvgVisual, TPersistent)
VG_CLASS_END

TvgVisual::~TvgVisual() {
  // The object holds this link in its notification list and would otherwise call into a destroyed
  // one.
  if (FVisualObject) FVisualObject->RemoveFreeNotify(this);
}

void TvgVisual::SetVisualObject(TvgObject* Value) {
  // Setting the same object again must not register a second time or fire an event.
  if (FVisualObject == Value) return;
  if (FVisualObject) FVisualObject->RemoveFreeNotify(this);
  FVisualObject = Value;
  if (OnChanged) OnChanged(this);
  if (FVisualObject) FVisualObject->AddFreeNotify(this);
}

void TvgVisual::Assign(const TPersistent* Source) {
  if (auto* v = dynamic_cast<const TvgVisual*>(Source)) {
    // Both visuals then point to the same object; the picture itself is not duplicated.
    // SetVisualObject moves the registration and fires the event.
    SetVisualObject(v->FVisualObject);
    return;
  }
  TPersistent::Assign(Source);
}

void TvgVisual::FreeNotification(TComponent* dying) {
  // Only the pointer is cleared, because the object is already being destroyed. Other dying
  // components are ignored.
  if (dying == FVisualObject) FVisualObject = nullptr;
}

// ---- Brush resource --------------------------------------------------------------

VG_CLASS_BEGIN(TvgBrushResource, TPersistent)
  P::Prop("ResourceName", &Self::ResourceName, &Self::SetResourceName),
VG_CLASS_END

TvgBrushResource::~TvgBrushResource() {
  if (FResource) FResource->RemoveFreeNotify(this);
}

void TvgBrushResource::SetResource(TvgObject* Value) {
  if (FResource == Value) return;
  // The old object is released before the new one is registered, so at most one object notifies
  // this link.
  if (FResource) FResource->RemoveFreeNotify(this);
  FResource = Value;
  if (FResource) {
    FResource->AddFreeNotify(this);
    // The name follows the object, so that it is what gets written and what a later lookup uses.
    // Clearing the link with null keeps the last name.
    FResourceName = FResource->ResourceName();
  }
}

void TvgBrushResource::SetResourceName(const AnsiString& Value) {
  if (Value != FResourceName) FResourceName = Value;
}

// Returns the brush behind the link, or null if there is none. A name without an object is looked
// up at this moment, so it can be set before its object exists. A failed lookup changes nothing
// and is tried again on the next call.
TvgBrush* TvgBrushResource::GetBrush() {
  if (!FResource && !FResourceName.empty()) {
    // An object that does not offer IvgBrushResource is not linked, even if its name matches.
    if (TvgObject* o = vgFindResourceObject(FResourceName); o && dynamic_cast<IvgBrushResource*>(o)) SetResource(o);
  }
  if (auto* r = dynamic_cast<IvgBrushResource*>(FResource)) return r->ResourceBrushOf();
  return nullptr;
}

void TvgBrushResource::Assign(const TPersistent* Source) {
  if (auto* r = dynamic_cast<const TvgBrushResource*>(Source)) {
    SetResource(r->FResource);
    // The name has to come after SetResource, which overwrites it with the name of the object. It
    // also carries over a source that has only a name and is not resolved yet.
    FResourceName = r->FResourceName;
    return;
  }
  TPersistent::Assign(Source);
}

void TvgBrushResource::FreeNotification(TComponent* dying) {
  // The name stays, so the next GetBrush searches for a replacement under it.
  if (dying == FResource) FResource = nullptr;
}

// ---- Brush bitmap ----------------------------------------------------------------

VG_CLASS_BEGIN(TvgBrushBitmap, TPersistent)
  P::Object("Bitmap", &Self::Bitmap),
  P::Prop("WrapMode", &Self::WrapMode, &Self::SetWrapMode),
VG_CLASS_END

TvgBrushBitmap::TvgBrushBitmap() : FBitmap(std::make_unique<TvgBitmap>(0, 0)) {
  // Changes of the pixels are passed on with this object as sender, so the handler sees the brush
  // bitmap and not the inner one.
  FBitmap->OnChange = [this](TPersistent*) {
    if (OnChanged) OnChanged(this);
  };
}

void TvgBrushBitmap::SetWrapMode(TvgWrapMode v) {
  if (FWrapMode == v) return;
  FWrapMode = v;
  if (OnChanged) OnChanged(this);
}

void TvgBrushBitmap::Assign(const TPersistent* Source) {
  if (auto* b = dynamic_cast<const TvgBrushBitmap*>(Source)) {
    FWrapMode = b->FWrapMode;
    FBitmap->Assign(b->FBitmap.get());
    // The wrap mode was stored directly, so the event is fired here to cover it.
    if (OnChanged) OnChanged(this);
    return;
  }
  TPersistent::Assign(Source);
}

// ---- Brush -----------------------------------------------------------------------

VG_CLASS_BEGIN(TvgBrush, TPersistent)
  P::Prop("Color", &Self::Color, &Self::SetColor).StoredIf(&Self::ColorStored),
  StoredWhen<Self>(P::Object("Bitmap", &Self::Bitmap), [](const TvgBrush& b) { return b.FStyle == vgBrushBitmap; }),
  P::Prop("Style", &Self::Style, &Self::SetStyle).StoredIf(&Self::StyleStored),
  StoredWhen<Self>(P::Object("Gradient", &Self::Gradient), [](const TvgBrush& b) { return b.FStyle == vgBrushGradient; }),
  StoredWhen<Self>(P::Object("Resource", &Self::Resource), [](const TvgBrush& b) { return b.FStyle == vgBrushResource; }),
  StoredWhen<Self>(P::Object("Visual", &Self::Visual), [](const TvgBrush& b) { return b.FStyle == vgBrushVisual; }),
VG_CLASS_END

TvgBrush::TvgBrush(TvgBrushStyle ADefaultStyle, TvgColor ADefaultColor)
    : FColor(ADefaultColor),
      FStyle(ADefaultStyle),
      FGradient(std::make_unique<TvgGradient>()),
      FVisual(std::make_unique<TvgVisual>()),
      FDefaultStyle(ADefaultStyle),
      FDefaultColor(ADefaultColor),
      FResource(std::make_unique<TvgBrushResource>()),
      FBitmap(std::make_unique<TvgBrushBitmap>()) {
  // Every part reports to the brush, and the brush reports with itself as sender. The parts are
  // owned, so the captured pointer outlives them.
  auto changed = [this](TPersistent*) { Changed(); };
  FGradient->OnChanged = changed;
  FVisual->OnChanged = changed;
  FResource->OnChanged = changed;
  FBitmap->OnChanged = changed;
}

TvgBrush::~TvgBrush() = default;

void TvgBrush::Assign(const TPersistent* Source) {
  auto* b = dynamic_cast<const TvgBrush*>(Source);
  if (!b) {
    TPersistent::Assign(Source);
    return;
  }
  // Self-assignment would gain nothing and, for a resource brush, would flatten its own colour.
  if (b == this) return;
  // The handler of the brush is detached, not those of its parts. When the gradient finishes its
  // own Assign it still calls Changed, which finds no handler and stays silent until the single
  // call at the end.
  TNotifyEvent saved = std::move(OnChanged);
  OnChanged = nullptr;
  FDefaultStyle = b->FDefaultStyle;
  FDefaultColor = b->FDefaultColor;
  // The colour is taken through the source's resource chain, so the copy holds the colour that the
  // source shows and not just its own field.
  FColor = b->SolidColor();
  FStyle = b->FStyle;
  // Only the part that belongs to the copied style is taken over; the other parts keep what they
  // held.
  switch (FStyle) {
    case vgBrushGradient: FGradient->Assign(b->FGradient.get()); break;
    case vgBrushBitmap: FBitmap->Assign(b->FBitmap.get()); break;
    case vgBrushResource: FResource->Assign(b->FResource.get()); break;
    case vgBrushVisual: FVisual->Assign(b->FVisual.get()); break;
    default: break;
  }
  OnChanged = std::move(saved);
  Changed();
}

TvgColor TvgBrush::SolidColor() const {
  // Chains of resources are followed; a cycle ends at the brush where it
  // closes.
  const TvgBrush* b = this;
  // A brush that refers to itself stops at once through next == b. Longer loops are cut by the
  // limit of 32 steps, and a link that cannot be resolved leaves the colour of the last brush
  // reached.
  for (int depth = 0; depth < 32 && b->FStyle == vgBrushResource; ++depth) {
    TvgBrush* next = b->FResource->GetBrush();
    if (!next || next == b) break;
    b = next;
  }
  return b->FColor;
}

void TvgBrush::SetSolidColor(TvgColor v) {
  if (FColor == v) return;
  FColor = v;
  Changed();
}

void TvgBrush::SetColor(const AnsiString& v) {
  SetSolidColor(vgParseColor(v));
  // For a gradient brush the colour also becomes that of the first stop. Writing a stop fires
  // nothing, hence the explicit Changed, which can be the second event of this call.
  if (FStyle == vgBrushGradient && FGradient->Points()->Count() > 0) {
    FGradient->Points()->Points(0)->SetIntColor(FColor);
    Changed();
  }
}

void TvgBrush::SetStyle(TvgBrushStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  Changed();
}

// ---- Font ------------------------------------------------------------------------

VG_CLASS_BEGIN(TvgFont, TPersistent)
  P::Prop("ClearType", &Self::ClearType, &Self::SetClearType).Default(true),
  StoredWhen<Self>(P::Prop("Family", &Self::Family, &Self::SetFamily), [](const TvgFont& f) { return f.FFamily != "Tahoma"; }),
  StoredWhen<Self>(P::Prop("Size", &Self::Size, &Self::SetSize), [](const TvgFont& f) { return f.FSize != 11; }),
  P::Prop("Style", &Self::Style, &Self::SetStyle).Default(vgFontRegular),
VG_CLASS_END

void TvgFont::Assign(const TPersistent* Source) {
  if (auto* f = dynamic_cast<const TvgFont*>(Source)) {
    FFamily = f->FFamily;
    FSize = f->FSize;
    FStyle = f->FStyle;
    FClearType = f->FClearType;
    // The event is fired even if the source has the same values.
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TvgFont::AssignFromClassFont(const TvgClassFont& f) {
  FFamily = f.Name;
  // The sign of Height is dropped, so -11 and 11 both give size 11. Going through double keeps the
  // smallest int valid, whose absolute value does not fit into an int.
  FSize = static_cast<Single>(std::fabs(static_cast<double>(f.Height)));
  // A font with underline or strike-out leaves FStyle as it is; otherwise bold and italic choose
  // one of four styles.
  if (!f.Underline && !f.StrikeOut)
    FStyle = f.Bold ? (f.Italic ? vgFontBoldItalic : vgFontBold) : (f.Italic ? vgFontItalic : vgFontRegular);
  Changed();
}

void TvgFont::AssignToClassFont(TvgClassFont& f) const {
  f.Name = FFamily;
  // The height is written negative: size 11 gives -11. The lower limit is one above the smallest
  // int, so that the negation cannot overflow.
  f.Height = -std::clamp(vgRoundInt(FSize), -std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
  switch (FStyle) {
    case vgFontRegular: f.Bold = f.Italic = f.Underline = f.StrikeOut = false; break;
    case vgFontBold: f.Bold = true, f.Italic = f.Underline = f.StrikeOut = false; break;
    case vgFontItalic: f.Italic = true, f.Bold = f.Underline = f.StrikeOut = false; break;
    case vgFontBoldItalic: f.Bold = f.Italic = true, f.Underline = f.StrikeOut = false; break;
    default: break;  // underline and strike-out leave the style as it was
  }
}

void TvgFont::SetSize(Single v) {
  if (FSize == v) return;
  FSize = v;
  Changed();
}
void TvgFont::SetFamily(const AnsiString& v) {
  if (FFamily == v) return;
  FFamily = v;
  Changed();
}
void TvgFont::SetStyle(TvgFontStyle v) {
  if (FStyle == v) return;
  FStyle = v;
  Changed();
}
void TvgFont::SetClearType(bool v) {
  if (FClearType == v) return;
  FClearType = v;
  Changed();
}
