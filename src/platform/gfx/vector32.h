// Vector drawing on the straight-alpha drawing bitmap: closed polygons
// filled with a colour, a tiled picture, an angled linear or a radial
// gradient; outlines of a given width with bevelled, rounded or mitred
// joins; drop shadows; pictures rotated and skewed; text drawn as the
// filled outline of its glyphs, in a colour with alpha.
//
// Each call rasterises with cairo into a premultiplied scratch surface the
// size of what it touches (inside the clip) and blends that onto the
// bitmap, so the bitmap keeps straight alpha. Calls that lay out text run on
// the GUI thread only (the font map is shared); the others on any thread
// that owns the bitmaps.
#pragma once

#include <cstdint>
#include <vector>

#include "bitmap32.h"
#include "gfx.h"

namespace plat {

struct PointF {
  double X = 0, Y = 0;
};
using PolygonF = std::vector<PointF>;

// What fills a polygon or its outline. Colours are 0xAARRGGBB, straight.
struct VectorPaint {
  enum class Kind { Solid, Texture, Linear, Radial };
  Kind Type = Kind::Solid;
  std::uint32_t Color1 = 0xff000000u;  // the solid colour; a gradient's start
  std::uint32_t Color2 = 0xff000000u;  // a gradient's end
  // Linear: the direction from Color1 to Color2 across the polygon's
  // bounds, in degrees (0 left to right, 90 top to bottom).
  double AngleDeg = 0;
  // Texture: tiled from the bitmap's origin. Not owned; must outlive the call.
  const Bitmap32* Texture = nullptr;
};

enum class LineJoin { Bevel, Round, Miter };

// What one fill, outline or shadow call rasterised last, kept by its caller
// (one memo per call site) so that the same call again blends the kept
// pixels instead of rasterising them anew: cairo gives the same pixels for
// the same path, paint and box every time. The call's every input and the
// box it touches are compared; pictures as paint are never kept, since
// their pixels can change under the same pointer, nor are boxes larger
// than a full-screen window.
class VectorMemo {
 public:
  void Clear() {
    Key.clear();
    Pixels.clear();
  }
  bool Holds() const { return !Key.empty(); }

 private:
  friend struct VectorMemoAccess;
  std::vector<double> Key;            // ends with the box's four edges
  std::vector<std::uint32_t> Pixels;  // premultiplied, the box's width a row
};

// The smallest rectangle of whole pixels that holds the points (empty for
// no points).
Rect BoundsOf(const PolygonF& pts);

// The closed polygon filled (non-zero winding), clipped to clip.
void FillPolygon(Bitmap32& dst, const Rect& clip, const PolygonF& pts, const VectorPaint& paint,
                 VectorMemo* memo = nullptr);
// The closed outline, width pixels wide centred on the edges.
void StrokePolygon(Bitmap32& dst, const Rect& clip, const PolygonF& pts, double width, LineJoin join,
                   const VectorPaint& paint, VectorMemo* memo = nullptr);
// The polygon's shadow moved by (dx, dy) in color; fade > 0 softens its
// edge over that many pixels. The shadow never covers the polygon itself.
void ShadowPolygon(Bitmap32& dst, const Rect& clip, const PolygonF& pts, double dx, double dy, int fade,
                   std::uint32_t color, VectorMemo* memo = nullptr);

// src rotated by angleDeg (clockwise on screen) about its centre (width
// div 2, height div 2), then skewed by (skewX, skewY), drawn with its
// top-left corner's untransformed position at (x, y), blended with
// masterAlpha; bilinear.
void DrawTransformed(Bitmap32& dst, const Rect& clip, int x, int y, const Bitmap32& src, double angleDeg,
                     double skewX, double skewY, std::uint8_t masterAlpha);

// One line of text as the filled outline of its glyphs, its logical box's
// top-left corner at (x, y), in color (alpha kept). With a shadow colour
// whose alpha is not 0, the outline's shadow moved by (dx, dy) follows,
// never covering the glyphs. Sizes are those of MeasureText.
struct TextShadow {
  double Dx = 0, Dy = 0;
  std::uint32_t Color = 0;
};
void DrawTextPath(Bitmap32& dst, const Rect& clip, int x, int y, const Font32& font, const UnicodeString& text,
                  std::uint32_t color, const TextShadow* shadow = nullptr);

// Blends a premultiplied ARGB picture (w x h, stride in bytes) onto dst
// with its top-left corner at (x, y), clipped to dst.
void BlendPremultiplied(Bitmap32& dst, int x, int y, const unsigned char* data, int w, int h, int stride);

}  // namespace plat
