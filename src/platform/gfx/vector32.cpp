// Polygons, outlines, shadows and transformed pictures on cairo, blended
// onto the straight-alpha bitmap through a premultiplied scratch surface
// the size of what a call touches.
#include "vector32.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <numbers>

namespace plat {

namespace {

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternFree {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using CairoPtr = std::unique_ptr<cairo_t, CairoFree>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternFree>;

// Rectangles that do not meet come back turned inside out, not as zeros: spans 0 to 10 and 20 to
// 30 give Left 20 and Right 10. Test the result with IsEmpty before using its width or height.
Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
}

// Coordinates far outside any bitmap are left to the clip; cairo's fixed
// point wants them within about a million.
bool Finite(const PolygonF& pts) {
  // NaN fails the isfinite test. The bound also keeps the conversions to int in BoundsOf within
  // range. An empty list passes, so callers check the number of points themselves.
  return std::all_of(pts.begin(), pts.end(), [](const PointF& p) {
    return std::isfinite(p.X) && std::isfinite(p.Y) && std::abs(p.X) < 1e6 && std::abs(p.Y) < 1e6;
  });
}

// The channels are handed over straight, since cairo multiplies by alpha itself: 0x80ff0000
// becomes red 1.0 with alpha 128 / 255, about 0.5.
void SourceColor(cairo_t* cr, std::uint32_t c) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0,
                        (c >> 24) / 255.0);
}

void AddStop(cairo_pattern_t* p, double at, std::uint32_t c) {
  cairo_pattern_add_color_stop_rgba(p, at, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
                                    (c & 0xff) / 255.0, (c >> 24) / 255.0);
}

// A premultiplied copy of a straight-alpha picture for cairo to read.
SurfacePtr SurfaceOf(const Bitmap32& pic) {
  // On failure cairo returns a surface in an error state, not null, so the status has to be asked;
  // callers of SurfaceOf get the failure as a null pointer.
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pic.Width, pic.Height));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  // Rows are found by cairo's stride in bytes, which is cairo's to choose and need not be taken as
  // width times 4.
  for (int y = 0; y < pic.Height; ++y)
    PremultiplyRow(pic.Row(y), reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * std::size_t(stride)),
                   std::size_t(pic.Width));
  // The pixels were written behind cairo's back; this makes it drop whatever it may have cached of
  // the surface.
  cairo_surface_mark_dirty(s.get());
  return s;
}

}  // namespace

// Stands outside the unnamed namespaces because the friend declaration in VectorMemo names
// plat::VectorMemoAccess; a struct of that name inside one would be another type without access.
struct VectorMemoAccess {
  static std::vector<double>& Key(VectorMemo& m) { return m.Key; }
  static std::vector<std::uint32_t>& Pixels(VectorMemo& m) { return m.Pixels; }
};

namespace {

// The inputs of one call as a memo key: what the call is, its numbers,
// then the points.
std::vector<double> KeyOf(std::initializer_list<double> head, const PolygonF& pts) {
  std::vector<double> k(head);
  // The four extra places are for the box edges that Render appends to the key.
  k.reserve(k.size() + 2 * pts.size() + 4);
  for (const PointF& p : pts) {
    k.push_back(p.X);
    k.push_back(p.Y);
  }
  return k;
}

// op keeps the kinds of call apart (1 fill, 2 outline; the shadow builds its own key with 3),
// while a and b carry the outline's width and join. Colours fit a double exactly. The bounds a
// gradient spans need no entry, as they follow from the points. The texture has none either, so
// textured calls must not use a memo.
std::vector<double> PaintKey(int op, const VectorPaint& paint, double a, double b, const PolygonF& pts) {
  return KeyOf({double(op), double(int(paint.Type)), double(paint.Color1), double(paint.Color2), paint.AngleDeg, a, b},
               pts);
}

// A scratch surface over box (in dst's coordinates), drawn by draw(cr),
// then blended onto dst. With a memo, a call whose key and box equal the
// kept ones blends the kept pixels; any other call keeps its own.
template <class Draw>
void Render(Bitmap32& dst, const Rect& clip, Rect box, Draw&& draw, VectorMemo* memo = nullptr,
            std::vector<double> key = {}) {
  // After this the box lies wholly inside dst, so the scratch surface is never larger than the
  // visible part of the drawing.
  box = Intersect(Intersect(box, clip), {0, 0, dst.Width, dst.Height});
  if (box.IsEmpty() || dst.Empty()) return;
  // Boxes beyond a full-screen window are drawn each time, not kept.
  constexpr std::int64_t kMemoMaxPixels = std::int64_t{1} << 21;
  // The product is taken in 64 bits. The limit is 2097152 pixels: 1920 x 1080 is 2073600 and is
  // kept, 2560 x 1440 is 3686400 and is not. Clear alone would leave the old pixels' memory
  // allocated, hence the shrink.
  if (memo && std::int64_t(box.Width()) * box.Height() > kMemoMaxPixels) {
    memo->Clear();
    VectorMemoAccess::Pixels(*memo).shrink_to_fit();
    memo = nullptr;
  }
  if (memo) {
    // With the clipped box in the key, a changed clip or bitmap size that cuts the drawing
    // differently counts as another call.
    key.insert(key.end(), {double(box.Left), double(box.Top), double(box.Right), double(box.Bottom)});
    if (VectorMemoAccess::Key(*memo) == key) {
      BlendPremultiplied(dst, box.Left, box.Top,
                         reinterpret_cast<const unsigned char*>(VectorMemoAccess::Pixels(*memo).data()),
                         box.Width(), box.Height(), box.Width() * 4);
      return;
    }
    // Emptied before drawing, and the key is set again only after the pixels are copied. If the
    // surface cannot be made, the memo is left empty and cannot match with stale pixels.
    memo->Clear();
  }
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.Width(), box.Height()));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return;
  {
    // A new image surface starts fully transparent, so what draw leaves alone does not change dst.
    // The shift lets draw work in dst's coordinates. The block ends the context before the pixels
    // are read.
    CairoPtr cr(cairo_create(s.get()));
    cairo_translate(cr.get(), -box.Left, -box.Top);
    draw(cr.get());
  }
  cairo_surface_flush(s.get());
  const unsigned char* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  BlendPremultiplied(dst, box.Left, box.Top, data, box.Width(), box.Height(), stride);
  if (memo) {
    auto& px = VectorMemoAccess::Pixels(*memo);
    const std::size_t w = std::size_t(box.Width());
    px.resize(w * std::size_t(box.Height()));
    // Copied row by row to drop any padding in cairo's stride; the hit path above reads the kept
    // pixels with a stride of exactly width times 4.
    for (int y = 0; y < box.Height(); ++y)
      std::memcpy(px.data() + std::size_t(y) * w, data + std::size_t(y) * std::size_t(stride), w * 4);
    VectorMemoAccess::Key(*memo) = std::move(key);
  }
}

// Reads the first point unconditionally, so pts must not be empty. The path is added to whatever
// the context already holds, which the shadow's clip relies on.
void AddPath(cairo_t* cr, const PolygonF& pts, double dx = 0, double dy = 0) {
  cairo_move_to(cr, pts[0].X + dx, pts[0].Y + dy);
  for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].X + dx, pts[i].Y + dy);
  cairo_close_path(cr);
}

// The source for a paint over the given bounds; false when it paints nothing.
bool SetPaint(cairo_t* cr, const VectorPaint& paint, const Rect& bounds, SurfacePtr& keep) {
  // The paint becomes the context's source in dst's coordinates. keep belongs to the caller and
  // holds the texture's copy until the drawing with it is done.
  switch (paint.Type) {
    case VectorPaint::Kind::Solid:
      SourceColor(cr, paint.Color1);
      return true;
    case VectorPaint::Kind::Texture: {
      if (!paint.Texture || paint.Texture->Empty()) return false;
      keep = SurfaceOf(*paint.Texture);
      if (!keep) return false;
      PatternPtr p(cairo_pattern_create_for_surface(keep.get()));
      // The tiles start at dst's origin, not at the polygon, so neighbouring polygons with the
      // same texture join without a seam: with a tile 16 wide, column 20 of dst shows column 4 of
      // the tile.
      cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_REPEAT);
      cairo_set_source(cr, p.get());
      return true;
    }
    case VectorPaint::Kind::Linear: {
      // across the bounds through their centre, along the angle
      const double a = paint.AngleDeg * std::numbers::pi / 180.0;
      const double cx = (bounds.Left + bounds.Right) / 2.0, cy = (bounds.Top + bounds.Bottom) / 2.0;
      const double ux = std::cos(a), uy = std::sin(a);
      // Half the extent of the bounds measured along the direction, so the end colours fall on the
      // outermost edges or corners. For 200 x 100 it is 100 at 0 degrees, 50 at 90 and about 106
      // at 45.
      const double half = (std::abs(ux) * bounds.Width() + std::abs(uy) * bounds.Height()) / 2.0;
      PatternPtr p(cairo_pattern_create_linear(cx - ux * half, cy - uy * half, cx + ux * half, cy + uy * half));
      AddStop(p.get(), 0, paint.Color1);
      AddStop(p.get(), 1, paint.Color2);
      cairo_set_source(cr, p.get());
      return true;
    }
    case VectorPaint::Kind::Radial: {
      // from the centre to the bounds' farther half side
      const double cx = (bounds.Left + bounds.Right) / 2.0, cy = (bounds.Top + bounds.Bottom) / 2.0;
      // The 1 keeps the radius above zero for flat bounds. For 200 x 100 the radius is 100, so the
      // corners, about 112 from the centre, lie beyond the last stop and show Color2.
      const double r = std::max({bounds.Width(), bounds.Height(), 1}) / 2.0;
      PatternPtr p(cairo_pattern_create_radial(cx, cy, 0, cx, cy, r));
      AddStop(p.get(), 0, paint.Color1);
      AddStop(p.get(), 1, paint.Color2);
      cairo_set_source(cr, p.get());
      return true;
    }
  }
  return false;
}

}  // namespace

void BlendPremultiplied(Bitmap32& dst, int x, int y, const unsigned char* data, int w, int h, int stride) {
  // The part of the picture outside dst is skipped. With x = -5, x0 is 0 and reading starts at the
  // sixth pixel of each row; a picture wholly outside leaves the loops nothing to do.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, dst.Width), y1 = std::min(y + h, dst.Height);
  for (int row = y0; row < y1; ++row) {
    const auto* s = reinterpret_cast<const std::uint32_t*>(data + std::size_t(row - y) * std::size_t(stride)) +
                    (x0 - x);
    std::uint32_t* d = dst.Row(row) + x0;
    for (int i = 0; i < x1 - x0; ++i) {
      const std::uint32_t p = s[i];
      const std::uint32_t a = p >> 24;
      if (a == 0) continue;
      std::uint32_t straight = p;
      // An opaque pixel is the same in both forms, so only partly transparent ones pay for the
      // division. Pixels of alpha 0 were skipped above, as they hold no colour to recover.
      if (a != 255) UnpremultiplyRow(&p, &straight, 1);
      // The coverage goes in as the third argument, and the colour's own alpha byte is set to
      // full.
      d[i] = BlendPixel(straight | 0xff000000u, d[i], a);
    }
  }
}

// Also empty when a point is not finite or too far out. Edges round outwards: points from 0.5 to
// 9.2 give 0 to 10. Points on one whole-numbered horizontal line give a height of 0.
Rect BoundsOf(const PolygonF& pts) {
  if (pts.empty() || !Finite(pts)) return {};
  double l = pts[0].X, t = pts[0].Y, r = l, b = t;
  for (const PointF& p : pts) {
    l = std::min(l, p.X), t = std::min(t, p.Y);
    r = std::max(r, p.X), b = std::max(b, p.Y);
  }
  return {int(std::floor(l)), int(std::floor(t)), int(std::ceil(r)), int(std::ceil(b))};
}

void FillPolygon(Bitmap32& dst, const Rect& clip, const PolygonF& pts, const VectorPaint& paint,
                 VectorMemo* memo) {
  if (pts.size() < 3 || !Finite(pts)) return;
  const Rect bounds = BoundsOf(pts);
  // The memo is set aside, not cleared: what an earlier call kept in it stays.
  if (paint.Type == VectorPaint::Kind::Texture) memo = nullptr;
  Render(
      dst, clip, bounds,
      [&](cairo_t* cr) {
        SurfacePtr keep;
        // The paint gets the unclipped bounds, so a gradient does not shift when only part of the
        // polygon is redrawn.
        if (!SetPaint(cr, paint, bounds, keep)) return;
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        AddPath(cr, pts);
        cairo_fill(cr);
      },
      memo, memo ? PaintKey(1, paint, 0, 0, pts) : std::vector<double>{});
}

void StrokePolygon(Bitmap32& dst, const Rect& clip, const PolygonF& pts, double width, LineJoin join,
                   const VectorPaint& paint, VectorMemo* memo) {
  // Written as !(width > 0) so that a NaN width is turned away too. Two points are enough here:
  // the closed path runs there and back.
  if (pts.size() < 2 || !Finite(pts) || !(width > 0) || width > 1e4) return;
  if (paint.Type == VectorPaint::Kind::Texture) memo = nullptr;
  const Rect bounds = BoundsOf(pts);
  // a mitre reaches out up to its limit (10) times half the width
  const int grow = int(std::ceil(width * (join == LineJoin::Miter ? 5.0 : 0.5))) + 1;
  // A width of 4 grows the box by 4 * 5 + 1 = 21 on each side for mitred joins and by 2 + 1 = 3
  // for the others.
  const Rect box{bounds.Left - grow, bounds.Top - grow, bounds.Right + grow, bounds.Bottom + grow};
  Render(dst, clip, box, [&](cairo_t* cr) {
    SurfacePtr keep;
    // The gradient spans the polygon's bounds, not the grown box, so it matches a fill of the same
    // polygon; the outline's outer half takes the end colours where it passes them.
    if (!SetPaint(cr, paint, bounds, keep)) return;
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, join == LineJoin::Bevel   ? CAIRO_LINE_JOIN_BEVEL
                            : join == LineJoin::Round ? CAIRO_LINE_JOIN_ROUND
                                                      : CAIRO_LINE_JOIN_MITER);
    AddPath(cr, pts);
    cairo_stroke(cr);
  }, memo, memo ? PaintKey(2, paint, width, double(int(join)), pts) : std::vector<double>{});
}

void ShadowPolygon(Bitmap32& dst, const Rect& clip, const PolygonF& pts, double dx, double dy, int fade,
                   std::uint32_t color, VectorMemo* memo) {
  if (pts.size() < 3 || !Finite(pts) || !std::isfinite(dx) || !std::isfinite(dy) || std::abs(dx) > 1e5 ||
      std::abs(dy) > 1e5)
    return;
  // A negative fade gives a hard edge, and at most 65 layers are drawn. The clamped value goes
  // into the memo key, so fades of 64 and 80 count as the same call.
  fade = std::clamp(fade, 0, 64);
  const Rect b = BoundsOf(pts);
  // Holds both the shape and its moved shadow, since the clip below needs the rectangle to
  // surround the whole shape. With dx = 3.5 and fade = 2 the left side grows by 3 and the right by
  // 4 + 2 + 1 = 7.
  const Rect box{b.Left + int(std::floor(std::min(dx, 0.0))) - fade - 1,
                 b.Top + int(std::floor(std::min(dy, 0.0))) - fade - 1,
                 b.Right + int(std::ceil(std::max(dx, 0.0))) + fade + 1,
                 b.Bottom + int(std::ceil(std::max(dy, 0.0))) + fade + 1};
  Render(dst, clip, box, [&](cairo_t* cr) {
    // everything but the shape itself
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    // Under the even-odd rule a point in the rectangle alone is counted once and stays drawable,
    // while one inside a simple outline is counted twice and drops out.
    cairo_rectangle(cr, box.Left, box.Top, box.Width(), box.Height());
    AddPath(cr, pts);
    cairo_clip(cr);
    // The fill rule would otherwise stay even-odd for the shadow's own fills. The clip has already
    // used up the path.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (fade == 0) {
      SourceColor(cr, color);
      AddPath(cr, pts, dx, dy);
      cairo_fill(cr);
      return;
    }
    // a soft edge: layers from wide and faint to the shape itself
    const double layerAlpha = (color >> 24) / 255.0 / (fade + 1);
    // Each layer has an equal share of the alpha. With an opaque colour and fade = 3 that is 0.25:
    // a point 2.5 pixels outside the moved shape is reached by the widest layer only, one 0.5
    // outside by three, which build up to 1 - 0.75^3, about 0.58.
    cairo_set_source_rgba(cr, ((color >> 16) & 0xff) / 255.0, ((color >> 8) & 0xff) / 255.0,
                          (color & 0xff) / 255.0, layerAlpha);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (int i = fade; i >= 0; --i) {
      AddPath(cr, pts, dx, dy);
      if (i > 0) {
        // A line of width 2 * i reaches i pixels outwards. The fill keeps the path for the stroke,
        // and the stroke then clears it, so each layer adds it anew.
        cairo_set_line_width(cr, 2.0 * i);
        cairo_fill_preserve(cr);
        cairo_stroke(cr);
      } else {
        cairo_fill(cr);
      }
    }
  }, memo, memo ? KeyOf({3, dx, dy, double(fade), double(color)}, pts) : std::vector<double>{});
}

void DrawTransformed(Bitmap32& dst, const Rect& clip, int x, int y, const Bitmap32& src, double angleDeg,
                     double skewX, double skewY, std::uint8_t masterAlpha) {
  if (src.Empty() || masterAlpha == 0 || !std::isfinite(angleDeg) || !std::isfinite(skewX) ||
      !std::isfinite(skewY))
    return;
  SurfacePtr pic = SurfaceOf(src);
  if (!pic) return;
  // Whole-number division comes first: a width of 5 has its centre at 2, not 2.5.
  const double cx = src.Width / 2, cy = src.Height / 2;
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, x + cx, y + cy);
  cairo_matrix_t t;
  cairo_matrix_init_rotate(&t, std::fmod(angleDeg, 360.0) * std::numbers::pi / 180.0);
  // Each multiply puts the new step ahead of those already in m. A point is therefore moved by
  // (-cx, -cy), skewed, rotated and last moved to (x + cx, y + cy), the reverse of the order in
  // which the lines stand.
  cairo_matrix_multiply(&m, &t, &m);
  // The skews are plain factors, not angles: x gains skewX * y and y gains skewY * x. When skewX *
  // skewY is 1, as with both at 1, the picture collapses to a line and the inversion below fails.
  cairo_matrix_init(&t, 1, skewY, skewX, 1, 0, 0);
  cairo_matrix_multiply(&m, &t, &m);
  cairo_matrix_init_translate(&t, -cx, -cy);
  cairo_matrix_multiply(&m, &t, &m);
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;  // skews that flatten the picture
  // The first inversion was only the test; the second brings the matrix back.
  cairo_matrix_invert(&m);
  // the picture's corners, transformed, bound what is touched
  double xs[4] = {0, double(src.Width), 0, double(src.Width)}, ys[4] = {0, 0, double(src.Height), double(src.Height)};
  double l = 1e9, t0 = 1e9, r = -1e9, b = -1e9;
  for (int i = 0; i < 4; ++i) {
    cairo_matrix_transform_point(&m, &xs[i], &ys[i]);
    l = std::min(l, xs[i]), r = std::max(r, xs[i]);
    t0 = std::min(t0, ys[i]), b = std::max(b, ys[i]);
  }
  // Keeps the conversions to int below in range. The negated form also turns away NaN.
  if (!(std::abs(l) < 1e6 && std::abs(r) < 1e6 && std::abs(t0) < 1e6 && std::abs(b) < 1e6)) return;
  const Rect box{int(std::floor(l)) - 1, int(std::floor(t0)) - 1, int(std::ceil(r)) + 1, int(std::ceil(b)) + 1};
  Render(dst, clip, box, [&](cairo_t* cr) {
    // Works on top of Render's shift, so m can stay in dst's coordinates.
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, pic.get(), 0, 0);
    // The filter belongs to the current source, so it has to be set after the picture becomes that
    // source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint_with_alpha(cr, masterAlpha / 255.0);
  });
}

}  // namespace plat
