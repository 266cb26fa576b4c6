/*
 * Turns arcs, polygons and rectangle sides into paths and hands them to FillPath and DrawPath, so
 * those two do the actual painting. Text widths are likewise all derived from MeasureText. The
 * rest keeps the dash pattern in step with the dash style and moves finished pixels out of the
 * buffer, either row by row into a bitmap or, clipped to a rectangle, into a platform bitmap.
 */
#include "vg_canvas.h"

#include <algorithm>
#include <cmath>

VG_DEFINE_ENUM(TvgStrokeCap, "vgCapFlat", "vgCapRound")
VG_DEFINE_ENUM(TvgStrokeJoin, "vgJoinMiter", "vgJoinRound", "vgJoinBevel")
VG_DEFINE_ENUM(TvgStrokeDash, "vgDashSolid", "vgDashDash", "vgDashDot", "vgDashDashDot", "vgDashDashDotDot",
               "vgDashCustom")
VG_DEFINE_ENUM(TvgTextAlign, "vgTextAlignCenter", "vgTextAlignNear", "vgTextAlignFar")

VG_CLASS_BEGIN(TvgCanvas, TPersistent)
VG_CLASS_END

TvgCanvas::TvgCanvas()
    : FFill(std::make_unique<TvgBrush>(vgBrushSolid, 0xFFFFFFFFu)),
      FStroke(std::make_unique<TvgBrush>(vgBrushSolid, 0xFF000000u)),
      FFont(std::make_unique<TvgFont>()) {
  // Any change to the font reaches the canvas at once through FontChanged.
  FFont->OnChanged = [this](TPersistent* s) { FontChanged(s); };
}

TvgCanvas::~TvgCanvas() {
  FSaveData.clear();  // each used slot owns its brush and font copies
  FFont.reset();
  FFill.reset();
  FStroke.reset();
}

std::uint32_t* TvgCanvas::GetBitmapScanline(TvgBitmap& Bitmap, int y) {
  // Gives null for an empty bitmap or a row outside it, so a caller that has not checked these
  // itself must test the result.
  if (Bitmap.IsEmpty() || y < 0 || y >= Bitmap.Height()) return nullptr;
  return Bitmap.ScanLine(y);
}

void TvgCanvas::SetStrokeDash(TvgStrokeDash v) {
  if (v == FStrokeDash) return;
  FStrokeDash = v;
  // Each named style brings its own pattern and resets the offset. The custom style keeps the
  // present pattern, so switching to it from dash-dot starts with {3, 1, 1, 1}.
  switch (v) {
    case vgDashSolid: FDash.clear(), FDashOffset = 0; break;
    case vgDashDash: FDash = {3, 1}, FDashOffset = 0; break;
    case vgDashDot: FDash = {1, 1}, FDashOffset = 0; break;
    case vgDashDashDot: FDash = {3, 1, 1, 1}, FDashOffset = 0; break;
    case vgDashDashDotDot: FDash = {3, 1, 1, 1, 1, 1}, FDashOffset = 0; break;
    case vgDashCustom: break;
  }
}

void TvgCanvas::SetCustomDash(const TvgDashArray& dash, Single offset) {
  // The style is set along with the pattern, without a comparison, so a new custom pattern
  // replaces an old one. It also ensures that a later SetStrokeDash with a named style is seen as
  // a change.
  FStrokeDash = vgDashCustom;
  FDash = dash;
  FDashOffset = offset;
}

void TvgCanvas::AssignToBitmap(TvgBitmap& Dest) {
  Dest.SetSize(FWidth, FHeight);
  // The bitmap has its new size by now, even if there is no buffer to copy from.
  if (!FBuffered || !FBufferBits || Dest.IsEmpty()) return;
  // Buffer rows follow each other without padding, so row y starts at y * FWidth. The product is
  // formed in size_t, so large buffers do not overflow an int.
  for (int y = 0; y < FHeight; ++y)
    std::copy_n(FBufferBits + static_cast<std::size_t>(y) * FWidth, FWidth, GetBitmapScanline(Dest, y));
  Dest.SetNeedUpdate(true);
}

void TvgCanvas::AssignTo(TPersistent* Dest) const {
  if (auto* b = dynamic_cast<TvgBitmap*>(Dest)) {
    // The const is cast away only because AssignToBitmap is not declared const; it reads the
    // canvas and writes to the bitmap.
    const_cast<TvgCanvas*>(this)->AssignToBitmap(*b);
    return;
  }
  TPersistent::AssignTo(Dest);
}

Single TvgCanvas::TextWidth(const UnicodeString& AText) {
  // The same rectangle goes in as the space for the text and comes back with the measured extent,
  // from which the width is read.
  TvgRect r{0, 0, 10000, 20};
  MeasureText(r, r, AText, false, vgTextAlignNear, vgTextAlignCenter);
  return vgRectWidthOf(r);
}

void TvgCanvas::TextAdvances(const UnicodeString& AText, std::vector<Single>& Out) {
  // Out gets one entry more than the text has code units: Out[i] is the width of the first i
  // units, and Out[0] is 0.
  Out.assign(AText.size() + 1, 0);
  for (std::size_t i = 0; i < AText.size();) {
    // Two units that form a surrogate pair are one character and must not be cut apart. A lone
    // surrogate counts as a single unit.
    const bool pair = AText[i] >= 0xD800 && AText[i] < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 &&
                      AText[i + 1] < 0xE000;
    const std::size_t next = i + (pair ? 2 : 1);
    // The whole prefix is measured each time rather than adding up single characters, so the cost
    // grows faster than the length of the text.
    Out[next] = TextWidth(AText.substr(0, next));
    // The place inside a pair takes the width before it. For a letter followed by a pair, Out[2]
    // equals Out[1] and Out[3] includes the pair.
    if (pair) Out[i + 1] = Out[i];
    i = next;
  }
}

void TvgCanvas::FillArc(const TvgPoint& Center, const TvgPoint& Radius, Single StartAngle, Single SweepAngle,
                        Single AOpacity) {
  TvgPathData p;
  p.AddArc(Center, Radius, StartAngle, SweepAngle);
  FillPath(p, p.GetBounds(), AOpacity);
}

void TvgCanvas::DrawArc(const TvgPoint& Center, const TvgPoint& Radius, Single StartAngle, Single SweepAngle,
                        Single AOpacity) {
  TvgPathData p;
  p.AddArc(Center, Radius, StartAngle, SweepAngle);
  DrawPath(p, p.GetBounds(), AOpacity);
}

namespace {
// Converts a point list that may hold several figures. A point with both coordinates equal to the
// mark closes the current figure, and the next point starts a new one. The list A, B, C, mark, D,
// E, F gives two triangles; the second is closed only if closeLast is set.
void PolygonPath(TvgPathData& p, const TvgPolygon& Points, bool closeLast) {
  bool start = true;
  for (std::size_t i = 0; i < Points.size(); ++i) {
    const TvgPoint& pt = Points[i];
    if (pt.X == vgClosePolygonMark && pt.Y == vgClosePolygonMark) {
      p.ClosePath();
      start = true;
      continue;
    }
    // The first point of a figure only moves the pen, so a figure of one point adds no line and is
    // not closed by closeLast.
    if (start) {
      p.MoveTo(pt);
      start = false;
    } else if (closeLast && i + 1 == Points.size()) {
      p.LineTo(pt);
      p.ClosePath();
    } else {
      p.LineTo(pt);
    }
  }
}
}  // namespace

void TvgCanvas::FillPolygon(const TvgPolygon& Points, Single AOpacity) {
  TvgPathData p;
  PolygonPath(p, Points, true);
  FillPath(p, p.GetBounds(), AOpacity);
}

void TvgCanvas::DrawPolygon(const TvgPolygon& Points, Single AOpacity) {
  TvgPathData p;
  // An outline stays open at its end unless the list itself ends with a mark, whereas FillPolygon
  // closes the last figure.
  PolygonPath(p, Points, false);
  DrawPath(p, p.GetBounds(), AOpacity);
}

void TvgCanvas::RectSidesPath(TvgPathData& path, const TvgRect& R, Single xr, Single yr, TvgCorners ACorners,
                              TvgSides ASides, TvgCornerType ACornerType) {
  const Single w = vgRectWidthOf(R), h = vgRectHeightOf(R);
  // Radii are limited to half the side, so opposite corners meet at most in the middle. A radius
  // of 30 on a width of 40 becomes 20.
  if (xr > w / 2) xr = w / 2;
  if (yr > h / 2) yr = h / 2;
  const Single p = xr / 2, q = yr / 2;
  // A hidden side still moves the pen to its end, so the next part starts at the right place. This
  // covers the straight parts only; shaped corners are added whatever ASides says.
  auto seg = [&](TvgSide side, TvgPoint to) {
    if (ASides.Has(side))
      path.LineTo(to);
    else
      path.MoveTo(to);
  };
  // A corner point C and the signs pointing into the rectangle; "vertical
  // first" corners go from their vertical side to their horizontal one.
  auto corner = [&](TvgCorner c, TvgPoint C, Single sx, Single sy, bool verticalFirst, TvgSide inSide,
                    TvgSide outSide) {
    // Offsets are given as distances into the rectangle, and the signs mirror them, so one set of
    // formulas serves all four corners.
    auto P = [&](Single dx, Single dy) { return TvgPoint{C.X + sx * dx, C.Y + sy * dy}; };
    const TvgPoint end = verticalFirst ? P(xr, 0) : P(0, yr);
    // A square corner runs to the corner point as part of one side and then along the other, so
    // each half obeys its own side's setting.
    if (!ACorners.Has(c)) {
      seg(inSide, C);
      seg(outSide, end);
      return;
    }
    switch (ACornerType) {
      // The control points lie halfway along each edge. For the top left corner at 0,0 with radii
      // of 10, the curve goes from 0,10 by way of 0,5 and 5,0 to 10,0.
      case vgCornerRound:
        if (verticalFirst)
          path.CurveTo(P(0, q), P(p, 0), end);
        else
          path.CurveTo(P(p, 0), P(0, q), end);
        break;
      case vgCornerBevel: path.LineTo(end); break;
      // The same control points mirrored inwards, which bends the corner into the rectangle: from
      // 0,10 by way of 5,10 and 10,5 to 10,0.
      case vgCornerInnerRound:
        if (verticalFirst)
          path.CurveTo(P(p, yr), P(xr, q), end);
        else
          path.CurveTo(P(xr, q), P(p, yr), end);
        break;
      case vgCornerInnerLine:
        if (verticalFirst) {
          path.LineTo(P(p, yr));
          path.LineTo(P(xr, q));
        } else {
          path.LineTo(P(xr, q));
          path.LineTo(P(p, yr));
        }
        path.LineTo(end);
        break;
    }
  };
  // The walk starts on the left side just below the top left corner, goes along top, right and
  // bottom, and ends where it began. Each corner call relies on the pen being where the previous
  // side ended.
  path.MoveTo({R.Left, R.Top + yr});
  corner(vgCornerTopLeft, {R.Left, R.Top}, 1, 1, true, vgSideLeft, vgSideTop);
  seg(vgSideTop, {R.Right - xr, R.Top});
  corner(vgCornerTopRight, {R.Right, R.Top}, -1, 1, false, vgSideTop, vgSideRight);
  seg(vgSideRight, {R.Right, R.Bottom - yr});
  corner(vgCornerBottomRight, {R.Right, R.Bottom}, -1, -1, true, vgSideRight, vgSideBottom);
  seg(vgSideBottom, {R.Left + xr, R.Bottom});
  corner(vgCornerBottomLeft, {R.Left, R.Bottom}, 1, -1, false, vgSideBottom, vgSideLeft);
  seg(vgSideLeft, {R.Left, R.Top + yr});
}

void TvgCanvas::DrawRectSides(const TvgRect& ARect, Single xRadius, Single yRadius, TvgCorners ACorners,
                              Single AOpacity, TvgSides ASides, TvgCornerType ACornerType) {
  TvgPathData path;
  RectSidesPath(path, ARect, xRadius, yRadius, ACorners, ASides, ACornerType);
  // The given rectangle is passed as the bounds, so they do not depend on which sides are present.
  DrawPath(path, ARect, AOpacity);
}

void vgDrawDesignFrame(TvgCanvas& ACanvas, const TvgRect& R, TvgColor AColor) {
  // The stroke brush and thickness stay changed after the call, and the dash ends as solid. A
  // caller that needs its own stroke settings has to set them again.
  ACanvas.Stroke()->SetStyle(vgBrushSolid);
  ACanvas.Stroke()->SetSolidColor(AColor);
  ACanvas.SetStrokeThickness(1);
  ACanvas.SetStrokeDash(vgDashDash);
  // A line of width 1 reaches half a unit to each side. Moving it inwards by 0.5 keeps it within
  // R: the left line at 0.5 covers 0 to 1.
  ACanvas.DrawRect({R.Left + 0.5f, R.Top + 0.5f, R.Right - 0.5f, R.Bottom - 0.5f}, 0, 0, TvgCorners{}, 1,
                   vgCornerRound);
  ACanvas.SetStrokeDash(vgDashSolid);
}

void vgCopyBufferRect(const std::uint32_t* Bits, int AWidth, int AHeight, int X, int Y, plat::Bitmap32& Dst,
                      const TvgRect& ARect, TvgFlushMode Mode) {
  // Infinite or NaN edges are turned away before they are converted to integers.
  if (!Bits || Dst.Empty() || !std::isfinite(ARect.Left) || !std::isfinite(ARect.Top) ||
      !std::isfinite(ARect.Right) || !std::isfinite(ARect.Bottom))
    return;
  // The rectangle is in buffer coordinates and is widened to whole pixels, so that partly covered
  // ones are copied too. Edges at 1.2 and 3.1 give columns 1 to 3.
  const int l = std::max(0, vgTruncInt(std::floor(ARect.Left)));
  const int t = std::max(0, vgTruncInt(std::floor(ARect.Top)));
  const int r = std::min(AWidth, vgTruncInt(std::ceil(ARect.Right)));
  const int b = std::min(AHeight, vgTruncInt(std::ceil(ARect.Bottom)));
  // Column x lands at X + x in the target, so it must be at least -X and below Dst.Width - X. With
  // X = -3 the copy starts at column 3.
  const int x0 = std::max(l, -X), x1 = std::min(r, Dst.Width - X);
  // An empty range must leave here, since a negative difference would turn into a huge count in
  // size_t.
  if (x0 >= x1) return;
  const std::size_t n = static_cast<std::size_t>(x1 - x0);
  for (int y = std::max(t, -Y); y < std::min(b, Dst.Height - Y); ++y) {
    const std::uint32_t* src = Bits + static_cast<std::size_t>(y) * AWidth + x0;
    std::uint32_t* dst = Dst.Row(Y + y) + X + x0;
    // Straight divides the colours by their alpha on the way out. Otherwise the colour bits are
    // kept as they are and the alpha byte is set to full, which makes each pixel opaque.
    if (Mode == TvgFlushMode::Straight) {
      plat::UnpremultiplyRow(src, dst, n);
    } else {
      for (std::size_t i = 0; i < n; ++i) dst[i] = src[i] | 0xFF000000u;
    }
  }
}
