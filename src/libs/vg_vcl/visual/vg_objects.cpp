/*
 * Implements the scene's shape base, rectangle and text. Setters store a changed value and call
 * Repaint, while the brushes and the font report their own changes through OnChanged and end in
 * the same call. When a rectangle or text paints, ApplyToCanvas first copies the shape's brushes
 * and line settings to the canvas, and the drawing calls then rely on them. Rectangles take their
 * geometry from GetShapeRect, which insets it so that the line stays inside the object. The
 * property tables give each class its property names and defaults, and vgRegisterShapes registers
 * the three classes.
 */
#include "vg_objects.h"

#include <algorithm>
#include <cmath>
#include <mutex>

// ---- Shape ------------------------------------------------------------------------------

VG_CLASS_BEGIN(TvgShape, TvgVisualObject)
  P::Object("Fill", &Self::Fill),
  P::Object("Stroke", &Self::Stroke),
  // Written whenever it is not 1, a width of 0 included.
  P::Prop("StrokeThickness", &Self::StrokeThickness, &Self::SetStrokeThickness).Default(1.0f),
  P::Prop("StrokeCap", &Self::StrokeCap, &Self::SetStrokeCap).Default(vgCapFlat),
  P::Prop("StrokeDash", &Self::StrokeDash, &Self::SetStrokeDash).Default(vgDashSolid),
  P::Prop("StrokeJoin", &Self::StrokeJoin, &Self::SetStrokeJoin).Default(vgJoinMiter),
VG_CLASS_END

TvgShape::TvgShape(TComponent* AOwner)
    : TvgVisualObject(AOwner),
      FFill(std::make_unique<TvgBrush>(vgBrushSolid, 0xFFFFFFFFu)),
      FStroke(std::make_unique<TvgBrush>(vgBrushSolid, 0xFF000000u)) {
  // The callbacks capture this, which ties them to the shape's lifetime and is why the destructor
  // clears them.
  FFill->OnChanged = [this](TPersistent* s) { FillChanged(s); };
  FStroke->OnChanged = [this](TPersistent* s) { StrokeChanged(s); };
}

TvgShape::~TvgShape() {
  // The brushes outlive this body; nothing may call back into a half-destroyed shape.
  FFill->OnChanged = nullptr;
  FStroke->OnChanged = nullptr;
}

void TvgShape::SetFill(const TvgBrush* Value) {
  // The content is copied into the shape's own brush, so the caller keeps its object and FFill
  // never changes address. Null and the shape's own brush are ignored.
  if (Value && Value != FFill.get()) FFill->Assign(Value);
}

void TvgShape::SetStroke(const TvgBrush* Value) {
  if (Value && Value != FStroke.get()) FStroke->Assign(Value);
}

void TvgShape::SetStrokeThickness(Single Value) {
  if (Value == FStrokeThickness) return;
  // Stored unchecked; LineWidth decides at drawing time what a negative, oversized or non-finite
  // value means.
  FStrokeThickness = Value;
  Repaint();
}

void TvgShape::SetStrokeCap(TvgStrokeCap Value) {
  if (Value == FStrokeCap) return;
  FStrokeCap = Value;
  Repaint();
}

void TvgShape::SetStrokeJoin(TvgStrokeJoin Value) {
  if (Value == FStrokeJoin) return;
  FStrokeJoin = Value;
  Repaint();
}

void TvgShape::SetStrokeDash(TvgStrokeDash Value) {
  if (Value == FStrokeDash) return;
  FStrokeDash = Value;
  Repaint();
}

void TvgShape::FillChanged(TPersistent*) { Repaint(); }

void TvgShape::StrokeChanged(TPersistent*) { Repaint(); }

// Sets both brushes and all of the shape's line settings, so those left by an object painted
// earlier do not carry over. Call it before the drawing calls.
void TvgShape::ApplyToCanvas(TvgCanvas& ACanvas) {
  ACanvas.Fill()->Assign(FFill.get());
  ACanvas.Stroke()->Assign(FStroke.get());
  // Takes the limited width, the same one GetShapeRect insets by; the raw thickness could make the
  // line pass the object's edge.
  ACanvas.SetStrokeThickness(LineWidth());
  ACanvas.SetStrokeCap(FStrokeCap);
  ACanvas.SetStrokeJoin(FStrokeJoin);
  if (FStrokeDash == vgDashCustom)
    ACanvas.SetCustomDash({}, 0);  // a shape carries no pattern of its own: a solid line
  else
    ACanvas.SetStrokeDash(FStrokeDash);
}

TvgRect TvgShape::OutlineBox() {
  // A mirrored rectangle is put in order, so Left 40 and Right 10 become 10 and 40. Without this,
  // LineWidth could take a negative width as its minimum.
  TvgRect r = LocalRect();
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  return r;
}

Single TvgShape::LineWidth() {
  // Written as a negated comparison so that NaN is caught along with zero and negative values.
  if (!(FStrokeThickness > 0) || !std::isfinite(FStrokeThickness)) return 0;
  // A line wider than the object would spill out of it (and out of the
  // area the object repaints); it is drawn as wide as the object instead.
  const TvgRect box = OutlineBox();
  // A thickness of 10 on an object of 100 by 4 gives 4.
  return std::min({FStrokeThickness, box.Right - box.Left, box.Bottom - box.Top});
}

// An object with no width or no height has no stroke, whatever its brush, because LineWidth is
// then 0.
bool TvgShape::HasStroke() { return FStroke->Style() != vgBrushNone && LineWidth() > 0; }

TvgRect TvgShape::GetShapeRect() {
  TvgRect r = OutlineBox();
  if (HasStroke()) {
    // The line is centred on the rectangle's edge, so half its width must fit inside. A width of 4
    // on a box of 100 by 50 gives 2 to 98 across and 2 to 48 down, and the line's outer edge meets
    // the box.
    const Single half = LineWidth() / 2;
    r = vgRectGrow(r, -half, -half);
  }
  return r;
}

// ---- Rectangle --------------------------------------------------------------------------

VG_CLASS_BEGIN(TvgRectangle, TvgShape)
  P::Prop("xRadius", &Self::xRadius, &Self::SetxRadius),
  P::Prop("yRadius", &Self::yRadius, &Self::SetyRadius),
  P::Prop("Corners", &Self::Corners, &Self::SetCorners).Default(vgAllCorners),
  P::Prop("CornerType", &Self::CornerType, &Self::SetCornerType).Default(vgCornerRound),
  P::Prop("Sides", &Self::Sides, &Self::SetSides).Default(vgAllSides),
VG_CLASS_END

TvgRectangle::TvgRectangle(TComponent* AOwner) : TvgShape(AOwner) {}

void TvgRectangle::SetxRadius(Single Value) {
  if (Value == FxRadius) return;
  FxRadius = Value;
  Repaint();
}

void TvgRectangle::SetyRadius(Single Value) {
  if (Value == FyRadius) return;
  FyRadius = Value;
  Repaint();
}

void TvgRectangle::SetCorners(TvgCorners Value) {
  if (Value == FCorners) return;
  FCorners = Value;
  Repaint();
}

void TvgRectangle::SetCornerType(TvgCornerType Value) {
  if (Value == FCornerType) return;
  FCornerType = Value;
  Repaint();
}

void TvgRectangle::SetSides(TvgSides Value) {
  if (Value == FSides) return;
  FSides = Value;
  Repaint();
}

void TvgRectangle::Paint() {
  TvgCanvas* cv = Canvas();
  if (!cv) return;
  ApplyToCanvas(*cv);
  const TvgRect shape = GetShapeRect();
  const Single opacity = AbsoluteOpacity();
  // With all sides on, fill and outline share one rectangle and the outline is drawn as a whole.
  if (FSides == vgAllSides) {
    cv->FillRect(shape, FxRadius, FyRadius, FCorners, opacity, FCornerType);
    if (HasStroke()) cv->DrawRect(shape, FxRadius, FyRadius, FCorners, opacity, FCornerType);
    return;
  }
  // Where no line is drawn the fill reaches the object's edge.
  TvgRect fill = shape;
  const TvgRect local = OutlineBox();
  if (!FSides.Has(vgSideTop)) fill.Top = local.Top;
  if (!FSides.Has(vgSideLeft)) fill.Left = local.Left;
  if (!FSides.Has(vgSideBottom)) fill.Bottom = local.Bottom;
  if (!FSides.Has(vgSideRight)) fill.Right = local.Right;
  cv->FillRect(fill, FxRadius, FyRadius, FCorners, opacity, FCornerType);
  // The lines use the inset rectangle, not the widened fill, so the sides that are drawn stay
  // where a full outline would have them. With no sides set, just the fill is drawn.
  if (HasStroke() && FSides.Bits != 0)
    cv->DrawRectSides(shape, FxRadius, FyRadius, FCorners, opacity, FSides, FCornerType);
}

// ---- Text -------------------------------------------------------------------------------

VG_CLASS_BEGIN(TvgText, TvgShape)
  P::Object("Font", &Self::Font),
  P::Prop("HorzTextAlign", &Self::HorzTextAlign, &Self::SetHorzTextAlign).Default(vgTextAlignCenter),
  P::Prop("Text", &Self::Text, &Self::SetText),
  P::Prop("VertTextAlign", &Self::VertTextAlign, &Self::SetVertTextAlign).Default(vgTextAlignCenter),
  P::Prop("WordWrap", &Self::WordWrap, &Self::SetWordWrap).Default(true),
VG_CLASS_END

TvgText::TvgText(TComponent* AOwner) : TvgShape(AOwner), FFont(std::make_unique<TvgFont>()) {
  // The fill is the text colour; no outline unless a skin asks for one.
  Fill()->SetDefaultColor(0xFF000000u);
  // The value is set along with the default because TvgShape has already built a white fill; the
  // stroke below likewise starts as a solid brush.
  Fill()->SetSolidColor(0xFF000000u);
  Stroke()->SetDefaultStyle(vgBrushNone);
  Stroke()->SetStyle(vgBrushNone);
  FFont->OnChanged = [this](TPersistent* s) { FontChanged(s); };
}

// The font is destroyed after this body, so its callback is cleared first, as the shape does for
// its brushes.
TvgText::~TvgText() { FFont->OnChanged = nullptr; }

void TvgText::SetText(const UnicodeString& Value) {
  if (Value == FText) return;
  FText = Value;
  Repaint();
}

void TvgText::SetFont(const TvgFont* Value) {
  // Copies into the text's own font, with null and that same font ignored, as for the brushes.
  if (Value && Value != FFont.get()) FFont->Assign(Value);
}

void TvgText::SetHorzTextAlign(TvgTextAlign Value) {
  if (Value == FHorzTextAlign) return;
  FHorzTextAlign = Value;
  Repaint();
}

void TvgText::SetVertTextAlign(TvgTextAlign Value) {
  if (Value == FVertTextAlign) return;
  FVertTextAlign = Value;
  Repaint();
}

void TvgText::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  Repaint();
}

void TvgText::FontChanged(TPersistent*) { Repaint(); }

void TvgText::Paint() {
  TvgCanvas* cv = Canvas();
  // Empty text returns before the canvas is touched.
  if (!cv || FText.empty()) return;
  ApplyToCanvas(*cv);
  cv->Font()->Assign(FFont.get());
  // The full local rectangle is used, so a stroke set on the text does not inset or shift it.
  const TvgRect r = LocalRect();
  cv->FillText(r, r, FText, FWordWrap, AbsoluteOpacity(), FHorzTextAlign, FVertTextAlign);
}

// ---- Registration -----------------------------------------------------------------------

void vgRegisterShapes() {
  static std::once_flag once;
  // Repeated or concurrent calls register the classes once. If the registration throws, the flag
  // stays unset and the next call tries again.
  std::call_once(once, [] {
    RegisterSceneClasses("Shapes", {&TvgShape::StaticClass(), &TvgRectangle::StaticClass(), &TvgText::StaticClass()});
  });
}
