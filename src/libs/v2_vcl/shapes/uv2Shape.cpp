/*
 * Paints a shape from a closed polygon and a set of style properties. Tv2Shape::DoPaint asks the
 * virtual MakePoints for the outline, then fills it, strokes it and adds the shadow, in that
 * order. Most shapes supply just their own points, worked out from BoxOf by the v2geom functions;
 * Tv2Rectangle replaces the painting itself, and Tv2Line keeps the base outline with other
 * defaults. Colours are parsed when set, so painting reads ready values.
 */
#include "uv2Shape.h"

#include <filesystem>

#include "text.h"
#include "uv2CustMng.h"
#include "uv2Paint.h"

// The names stand in the order of the enumerators of TJoinStyle in uv2Shape.h; keep the two lists
// in step.
VG_DEFINE_ENUM(TJoinStyle, "jsBevelled", "jsRounded", "jsMitered")
VG_DEFINE_ENUM(TBalloonPos, "bpNone", "bpTopLeft", "bpTopRight", "bpBottomLeft", "bpBottomRight")
VG_DEFINE_ENUM(TCorner, "cTopLeft", "cTopRight", "cBottomLeft", "cBottomRight")

namespace {

// Mitered is the default branch, so a value outside the enumeration also gets mitred corners.
plat::LineJoin JoinOf(TJoinStyle j) {
  switch (j) {
    case jsBevelled: return plat::LineJoin::Bevel;
    case jsRounded: return plat::LineJoin::Round;
    default: return plat::LineJoin::Miter;
  }
}

}  // namespace

VG_CLASS_BEGIN(Tv2Shape, Tv2Base)
  P::Prop("fill_Style", &Self::fill_Style, &Self::Setfill_Style),
  P::Prop("fill_color_str", &Self::fill_color_str, &Self::Setfill_color_str),
  P::Prop("fill_bitmapFile", &Self::fill_bitmapFile, &Self::Setfill_bitmapFile),
  P::Prop("fill_Gradient_Color1_str", &Self::fill_Gradient_Color1_str, &Self::Setfill_Gradient_Color1_str),
  P::Prop("fill_Gradient_color2_Str", &Self::fill_Gradient_color2_Str, &Self::Setfill_Gradient_color2_Str),
  P::Prop("fill_Gradient_Angel", &Self::fill_Gradient_Angel, &Self::Setfill_Gradient_Angel),
  P::Prop("fill_Radial_Color1_str", &Self::fill_Radial_Color1_str, &Self::Setfill_Radial_Color1_str),
  P::Prop("fill_Radial_color2_Str", &Self::fill_Radial_color2_Str, &Self::Setfill_Radial_color2_Str),
  P::Prop("stroke_Style", &Self::stroke_Style, &Self::Setstroke_Style),
  P::Prop("stroke_Width", &Self::stroke_Width, &Self::Setstroke_Width),
  P::Prop("stroke_JoinStyle", &Self::stroke_JoinStyle, &Self::Setstroke_JoinStyle),
  P::Prop("stroke_color_str", &Self::stroke_color_str, &Self::Setstroke_color_str),
  P::Prop("stroke_Gradient_Color1_str", &Self::stroke_Gradient_Color1_str, &Self::Setstroke_Gradient_Color1_str),
  P::Prop("stroke_Gradient_color2_Str", &Self::stroke_Gradient_color2_Str, &Self::Setstroke_Gradient_color2_Str),
  P::Prop("stroke_Gradient_Angel", &Self::stroke_Gradient_Angel, &Self::Setstroke_Gradient_Angel),
  P::Prop("stroke_Radial_Color1_str", &Self::stroke_Radial_Color1_str, &Self::Setstroke_Radial_Color1_str),
  P::Prop("stroke_Radial_color2_Str", &Self::stroke_Radial_color2_Str, &Self::Setstroke_Radial_color2_Str),
  P::Prop("shadow_Enable", &Self::shadow_Enable, &Self::Setshadow_Enable),
  P::Prop("shadow_Round", &Self::shadow_Round, &Self::Setshadow_Round),
  P::Prop("shadow_dx", &Self::shadow_dx, &Self::Setshadow_dx),
  P::Prop("shadow_dy", &Self::shadow_dy, &Self::Setshadow_dy),
  P::Prop("shadow_adeRate", &Self::shadow_adeRate, &Self::Setshadow_adeRate),
  P::Prop("shadow_Color_Str", &Self::shadow_Color_Str, &Self::Setshadow_Color_Str),
VG_CLASS_END

Tv2Shape::Tv2Shape(Tv2CustMng* AMng) : Tv2Base(AMng) {
  fFillBitmap.SetDrawMode(plat::DrawMode::Blend);
  // Goes through the setters because they fill both the string and the parsed colour; assigning
  // the string field alone would leave the colour at 0.
  Setshadow_Color_Str("#000000FF");
  Setfill_color_str("#FFFFFFFF");
  Setfill_Gradient_Color1_str("#FFFFFFFF");
  Setfill_Gradient_color2_Str("#000000FF");
  Setfill_Radial_color2_Str("#000000FF");
  Setfill_Radial_Color1_str("#FFFFFFFF");
  Setstroke_color_str("#000000FF");
  Setstroke_Gradient_Color1_str("#FFFFFFFF");
  Setstroke_Gradient_color2_Str("#000000FF");
  Setstroke_Radial_Color1_str("#FFFFFFFF");
  Setstroke_Radial_color2_Str("#000000FF");
}

void Tv2Shape::Setfill_bitmapFile(const AnsiString& v) {
  Ffill_bitmapFile = v;
  const Utf8String path = plat::AnsiToUtf8(v);
  std::error_code ec;
  // The overload with an error code reports an unreadable path as false instead of throwing.
  const bool exists = !v.empty() && std::filesystem::is_regular_file(path, ec);
  // One white pixel stands in for a file that is absent, fails to load or is empty. A bitmap fill
  // then paints plain white, while the property still returns the name that was set.
  if (!exists || !LoadBitmap32FromFile(fFillBitmap, plat::FromUtf8(path)) || fFillBitmap.Empty()) {
    (void)fFillBitmap.SetSize(1, 1);
    fFillBitmap.Pixels[0] = 0xFFFFFFFFu;
  }
  Changed();
}

// Converted to double here so that the geometry functions can place points between pixels.
v2geom::Box Tv2Shape::BoxOf() const {
  return {double(Left()), double(Top()), double(Right()), double(Bottom())};
}

// Runs round from the top left without repeating the first point: a box from 10,20 to 110,60 gives
// (10,20), (110,20), (110,60), (10,60).
plat::PolygonF Tv2Shape::MakePoints() const {
  const v2geom::Box b = BoxOf();
  return {{b.L, b.T}, {b.R, b.T}, {b.R, b.B}, {b.L, b.B}};
}

void Tv2Shape::DoPaint(plat::TBitmap32& Buffer) {
  // A hidden shape is still drawn in design mode, so that it can be seen and edited.
  if (!v2InDesign(*this) && !Visible()) return;
  // A negative size means the edges are swapped and there is no box to build points from. A size
  // of 0 passes.
  if (Width() < 0 || Height() < 0) return;
  const plat::PolygonF pts = MakePoints();
  // Lets a derived MakePoints return an empty list when there is nothing to draw.
  if (pts.size() < 2) return;
  const plat::Rect clip = Buffer.ClipRect();
  using K = plat::VectorPaint::Kind;
  plat::VectorPaint fill;
  // Each case sets up the paint and leaves the drawing to the one call below. The solid case fills
  // in Color1 alone and relies on the default kind of VectorPaint.
  bool filled = true;
  switch (Ffill_Style) {
    case v2BrushNone: filled = false; break;
    case v2BrushSolid: fill.Color1 = cfill_color_str; break;
    case v2BrushBitmap:
      // With a bitmap style but no bitmap set yet, the fill is left out and the outline is still
      // drawn.
      filled = fFillBitmap.Width >= 1;
      fill.Type = K::Texture;
      // Points at the member bitmap without copying it; the paint lasts no longer than this call.
      fill.Texture = &fFillBitmap;
      break;
    case v2BrushGradient:
      fill = {K::Linear, cfill_Gradient_Color1_str, cfill_Gradient_color2_Str, double(Ffill_Gradient_Angel), nullptr};
      break;
    case v2BrushRadial: fill = {K::Radial, cfill_Radial_Color1_str, cfill_Radial_color2_Str, 0, nullptr}; break;
  }
  if (filled) plat::FillPolygon(Buffer, clip, pts, fill, &FFillMemo);
  // A width of 0 or less turns the outline off whatever the stroke style, which Tv2Line relies on.
  if (Fstroke_Width > 0) {
    plat::VectorPaint pen;
    bool stroked = true;
    switch (Fstroke_Style) {
      case v2BrushSolid: pen.Color1 = cstroke_color_str; break;
      case v2BrushGradient:
        pen = {K::Linear, cstroke_Gradient_Color1_str, cstroke_Gradient_color2_Str, double(Fstroke_Gradient_Angel),
               nullptr};
        break;
      default: stroked = false; break;  // no pattern is ever loaded; none and radial draw no outline
    }
    if (stroked) plat::StrokePolygon(Buffer, clip, pts, Fstroke_Width, JoinOf(Fstroke_JoinStyle), pen, &FStrokeMemo);
  }
  if (Fshadow_Enable) {
    // Each shadow has its own memo because the offsets differ; with a shared one the two would
    // replace each other's stored result at every paint.
    plat::ShadowPolygon(Buffer, clip, pts, Fshadow_dx, Fshadow_dy, Fshadow_adeRate, cshadow_Color_Str,
                        &FShadowMemo[0]);
    // Adds a second shadow at the mirrored offset: 5,5 is followed by -5,-5, so the shadow shows
    // on opposite sides.
    if (Fshadow_Round)
      plat::ShadowPolygon(Buffer, clip, pts, -double(Fshadow_dx), -double(Fshadow_dy), Fshadow_adeRate,
                          cshadow_Color_Str, &FShadowMemo[1]);
  }
}

// ---- the shapes ------------------------------------------------------------------------------

VG_CLASS_BEGIN(Tv2Rectangle, Tv2Shape)
VG_CLASS_END

void Tv2Rectangle::DoPaint(plat::TBitmap32& Buffer) {
  // Keeps the red, green and blue bits and forces alpha to full: 0x80123456 is drawn as
  // 0xFF123456. The stroke width and style are not consulted.
  Buffer.FrameRect(DispRect(), 0xFF000000u | (stroke_color_strValue() & 0xFFFFFFu));
}

// Here and in the shapes below, a property that MakePoints reads changes the polygon itself, while
// the base class goes on handling colours, stroke and shadow.
VG_CLASS_BEGIN(Tv2RoundRectangle, Tv2Shape)
  P::Prop("RoundingPercent", &Self::RoundingPercent, &Self::SetRoundingPercent),
VG_CLASS_END

plat::PolygonF Tv2RoundRectangle::MakePoints() const { return v2geom::RoundRect(BoxOf(), FRoundingPercent); }

VG_CLASS_BEGIN(Tv2Ellipse, Tv2Shape)
VG_CLASS_END

plat::PolygonF Tv2Ellipse::MakePoints() const { return v2geom::Ellipse(BoxOf()); }

// The angles go to the geometry as set, with no ordering or range check on this side.
VG_CLASS_BEGIN(Tv2Arc, Tv2Shape)
  P::Prop("start_degrees", &Self::start_degrees, &Self::Setstart_degrees),
  P::Prop("end_degrees", &Self::end_degrees, &Self::Setend_degrees),
VG_CLASS_END

plat::PolygonF Tv2Arc::MakePoints() const { return v2geom::Arc(BoxOf(), Fstart_degrees, Fend_degrees); }

VG_CLASS_BEGIN(Tv2BalloonedEllipse, Tv2Shape)
  P::Prop("balloonPos", &Self::balloonPos, &Self::SetballoonPos),
VG_CLASS_END

plat::PolygonF Tv2BalloonedEllipse::MakePoints() const { return v2geom::BalloonedEllipse(BoxOf(), FballoonPos); }

// Both pipe properties go to the geometry along with the box, so resizing the object changes the
// outline but not pipeWidth.
VG_CLASS_BEGIN(Tv2PipeCorner, Tv2Shape)
  P::Prop("pipeWidth", &Self::pipeWidth, &Self::SetpipeWidth),
  P::Prop("corner", &Self::corner, &Self::Setcorner),
VG_CLASS_END

plat::PolygonF Tv2PipeCorner::MakePoints() const { return v2geom::PipeCorner(BoxOf(), FpipeWidth, Fcorner); }

VG_CLASS_BEGIN(Tv2Line, Tv2Shape)
VG_CLASS_END

Tv2Line::Tv2Line(Tv2CustMng* AMng) : Tv2Shape(AMng) {
  // Runs after the base constructor, so these values replace its defaults. The gradient angle is
  // not touched and stays 0.
  SetDispRect({10, 10, 300, 13});
  // Zero fails the test for an outline in DoPaint, so the bar is its gradient alone.
  Setstroke_Width(0);
  Setfill_Style(v2BrushGradient);
  Setfill_Gradient_Color1_str("#00FFFFFF");
  Setfill_Gradient_color2_Str("#FFFFFFFF");
}
