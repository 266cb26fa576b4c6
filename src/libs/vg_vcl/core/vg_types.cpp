/*
 * Supplies the small value functions for geometry, colour and text that drawing and parsing code
 * builds on. Matrices act on row vectors, so the shift sits in the third row and in a product the
 * left matrix acts first. Colours are 32-bit values with alpha in the top byte, then red, green
 * and blue; the HSL functions convert to fractions and back. The text functions do not depend on
 * the locale, and the parsers share the same trimming, token and number helpers, with failures
 * reported as false or a zero value, except that vgTextFloat throws.
 */
#include "vg_types.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "text.h"

// Listed row by row.
const TvgMatrix vgIdentityMatrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// ---- Points, rectangles and polygons ---------------------------------------

TvgPoint vgPointMake(Single x, Single y) { return {x, y}; }

TvgRect vgRectMake(Single left, Single top, Single right, Single bottom) {
  return {left, top, right, bottom};
}

// lastIndex is the index of the last point, not a count. With a null pointer or a negative index
// the inside-out starting box is returned, which vgRectIsVoid reports as void.
TvgRect vgRectOfPoints(const TvgPoint* points, int lastIndex) {
  TvgRect r{61440, 61440, -61440, -61440};
  for (int i = 0; points && i <= lastIndex; ++i) {
    r.Left = std::min(r.Left, points[i].X);
    r.Top = std::min(r.Top, points[i].Y);
    r.Right = std::max(r.Right, points[i].X);
    r.Bottom = std::max(r.Bottom, points[i].Y);
  }
  return r;
}

// Puts swapped edges in order by taking the box of the four corners: {10, 0, 0, 5} becomes {0, 0,
// 10, 5}.
TvgRect vgRectCorners(const TvgRect& r) {
  const TvgPoint pts[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
  return vgRectOfPoints(pts, 3);
}

TvgRect vgRectShift(const TvgRect& r, Single dx, Single dy) {
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

TvgRect vgRectScale(const TvgRect& r, Single sx, Single sy) {
  return {r.Left * sx, r.Top * sy, r.Right * sx, r.Bottom * sy};
}

TvgRect vgRectGrow(const TvgRect& r, Single dx, Single dy) {
  return {r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy};
}

TvgRect vgRectUnite(const TvgRect& a, const TvgRect& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

Single vgRectWidthOf(const TvgRect& r) { return r.Right - r.Left; }
Single vgRectHeightOf(const TvgRect& r) { return r.Bottom - r.Top; }

// The offset is rounded to a whole number, with halves going to the even one in the default
// rounding mode: a width of 20 in 25 is moved by 2, not 2.5. A rectangle larger than the bound
// sticks out on both sides.
TvgRect vgRectCenterIn(const TvgRect& r, const TvgRect& bound) {
  TvgRect res = vgRectShift(r, -r.Left, -r.Top);
  const Single dx = std::nearbyint((vgRectWidthOf(bound) - vgRectWidthOf(r)) / 2);
  const Single dy = std::nearbyint((vgRectHeightOf(bound) - vgRectHeightOf(r)) / 2);
  return vgRectShift(res, bound.Left + dx, bound.Top + dy);
}

// Shrinks r in proportion if it is too large and centres it; a smaller one is only centred, never
// enlarged. The result is how many times too large r was: 200 by 50 in 100 by 100 returns 2 and
// leaves 100 by 25 at (0, 38).
Single vgRectFitIn(TvgRect& r, const TvgRect& bound) {
  const Single bw = vgRectWidthOf(bound), bh = vgRectHeightOf(bound);
  // A bound without area would lead to a division by zero, so r is left as it was.
  if (bw * bh == 0) return 1;
  const Single ratio = std::max(vgRectWidthOf(r) / bw, vgRectHeightOf(r) / bh);
  if (ratio >= 1) {
    r = {0, 0, std::nearbyint(vgRectWidthOf(r) / ratio), std::nearbyint(vgRectHeightOf(r) / ratio)};
  } else {
    r = vgRectShift(r, -r.Left, -r.Top);
  }
  r = vgRectCenterIn(r, bound);
  return ratio;
}

bool vgRectIsVoid(const TvgRect& r) { return vgRectWidthOf(r) <= 0 || vgRectHeightOf(r) <= 0; }

// Edges count here, unlike in vgRectOverlap: {0, 0, 10, 10} and {10, 0, 20, 10} touch but do not
// overlap.
bool vgRectsTouch(const TvgRect& a, const TvgRect& b) {
  return a.Left <= b.Right && a.Right >= b.Left && a.Top <= b.Bottom && a.Bottom >= b.Top;
}

// The new rectangle is built in full before it is assigned, so r may be the same object as a or b.
// Without an overlap r is set to empty.
bool vgRectOverlap(TvgRect& r, const TvgRect& a, const TvgRect& b) {
  if (a.Left < b.Right && a.Right > b.Left && a.Top < b.Bottom && a.Bottom > b.Top) {
    r = {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
         std::min(a.Bottom, b.Bottom)};
    return true;
  }
  r = {};
  return false;
}

bool vgPointWithin(const TvgPoint& p, const TvgRect& r) {
  return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom;
}

Single vgMaxSingle(Single a, Single b) { return a > b ? a : b; }
Single vgMinSingle(Single a, Single b) { return a < b ? a : b; }

// ---- Matrices and vectors ---------------------------------------------------

TvgMatrix vgMatrixProduct(const TvgMatrix& a, const TvgMatrix& b) {
  // Since vectors stand on the left, sending one through the product equals sending it through a
  // and then through b.
  TvgMatrix r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.M(i, j) = a.M(i, 0) * b.M(0, j) + a.M(i, 1) * b.M(1, j) + a.M(i, 2) * b.M(2, j);
  return r;
}

namespace {
Single Det2(Single a, Single b, Single c, Single d) { return a * d - b * c; }
}  // namespace

// Expands along the first row.
Single vgMatrixDet(const TvgMatrix& m) {
  return m.m11 * Det2(m.m22, m.m23, m.m32, m.m33) - m.m12 * Det2(m.m21, m.m23, m.m31, m.m33) +
         m.m13 * Det2(m.m21, m.m22, m.m31, m.m32);
}

void vgMatrixAdj(TvgMatrix& m) {
  // The copy is essential: every entry is made from several original ones, some of which have been
  // overwritten by then. The result is the cofactor matrix already transposed, so dividing it by
  // the determinant gives the inverse.
  const TvgMatrix a = m;
  m.m11 = Det2(a.m22, a.m23, a.m32, a.m33);
  m.m12 = -Det2(a.m12, a.m13, a.m32, a.m33);
  m.m13 = Det2(a.m12, a.m13, a.m22, a.m23);
  m.m21 = -Det2(a.m21, a.m23, a.m31, a.m33);
  m.m22 = Det2(a.m11, a.m13, a.m31, a.m33);
  m.m23 = -Det2(a.m11, a.m13, a.m21, a.m23);
  m.m31 = Det2(a.m21, a.m22, a.m31, a.m32);
  m.m32 = -Det2(a.m11, a.m12, a.m31, a.m32);
  m.m33 = Det2(a.m11, a.m12, a.m21, a.m22);
}

void vgMatrixTimes(TvgMatrix& m, Single factor) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.M(i, j) *= factor;
}

// Inverts in place. A matrix with practically no determinant becomes the identity, without any
// sign to the caller. For a scale of 2 by 4 the determinant is 8, the adjoint diagonal 4, 2, 8,
// and the result scales by 0.5 and 0.25.
void vgMatrixInverse(TvgMatrix& m) {
  const Single det = vgMatrixDet(m);
  if (std::fabs(det) < 9.99995e-41f) {
    m = vgIdentityMatrix;
    return;
  }
  vgMatrixAdj(m);
  vgMatrixTimes(m, 1 / det);
}

// The angle is in radians; a quarter turn takes (1, 0) to (0, 1).
TvgMatrix vgRotation(Single a) {
  Single s, c;
  vgSinAndCos(a, s, c);
  return {c, s, 0, -s, c, 0, 0, 0, 1};
}

TvgVector vgVectorMake(Single x, Single y, Single w) { return {x, y, w}; }
TvgVector vgVectorOfPoint(const TvgPoint& p, Single w) { return {p.X, p.Y, w}; }
TvgPoint vgPointOfVector(const TvgVector& v) { return {v.X, v.Y}; }

// W decides how much of the shift in the third row applies: 1 for a point, 0 for a direction. The
// third column is not read and the result's W is set to 1, so this suits affine matrices and a
// direction must have its W cleared again before another pass.
TvgVector vgVectorThrough(const TvgVector& v, const TvgMatrix& m) {
  return {v.X * m.m11 + v.Y * m.m21 + v.W * m.m31, v.X * m.m12 + v.Y * m.m22 + v.W * m.m32, 1};
}

TvgVector vgVectorMinus(const TvgVector& a, const TvgVector& b) { return {a.X - b.X, a.Y - b.Y, 1}; }
Single vgVectorSquared(const TvgVector& v) { return v.X * v.X + v.Y * v.Y; }
Single vgVectorSize(const TvgVector& v) { return std::sqrt(vgVectorSquared(v)); }
Single vgVectorDotOf(const TvgVector& a, const TvgVector& b) { return a.X * b.X + a.Y * b.Y; }

Single vgVectorCos(const TvgVector& a, const TvgVector& b) {
  const Single la = vgVectorSize(a), lb = vgVectorSize(b);
  // A vector without length has no direction; returning 0 avoids the division and makes it count
  // as perpendicular.
  if (la == 0 || lb == 0) return 0;
  return std::min<Single>(vgVectorDotOf(a, b) / (la * lb), 1);
}

Single vgVectorCrossZ(const TvgVector& a, const TvgVector& b) { return a.X * b.Y - a.Y * b.X; }

Single vgVectorTurn(const TvgVector& a, const TvgVector& b) {
  // The cosine is capped at 1 above; below it may round under -1.
  const Single c = std::max<Single>(vgVectorCos(a, b), -1);
  Single r = vgToDegrees(std::acos(c));
  // The sign is opposite to that of the cross product: from (1, 0) to (0, 1) the result is -90.
  // Opposite vectors give -180.
  if (vgVectorCrossZ(a, b) >= 0) r = -r;
  return r;
}

void vgSinAndCos(Single angle, Single& s, Single& c) {
  s = std::sin(angle);
  c = std::cos(angle);
}

Single vgToDegrees(Single radians) { return radians * vgRad2Deg; }
Single vgToRadians(Single degrees) { return degrees * vgDeg2Rad; }

// Drops whole turns and lifts what is below -180 by one turn, so -270 becomes 90 and 450 becomes
// 90. Positive remainders are not lowered, so 270 stays 270.
Single vgWrapAngle(Single a) {
  Single r = a - std::trunc(a * (1.0f / 360)) * 360;
  if (r < -180) r += 360;
  return r;
}

Single vgMixSingle(Single start, Single stop, Single t) { return start + (stop - start) * t; }

// ---- Colours ----------------------------------------------------------------

namespace {
int ChA(TvgColor c) { return (c >> 24) & 0xFF; }
int ChR(TvgColor c) { return (c >> 16) & 0xFF; }
int ChG(TvgColor c) { return (c >> 8) & 0xFF; }
int ChB(TvgColor c) { return c & 0xFF; }
}  // namespace

TvgColor vgArgb(Byte r, Byte g, Byte b, Byte a) {
  return (TvgColor(a) << 24) | (TvgColor(r) << 16) | (TvgColor(g) << 8) | b;
}

// Alpha and green stay in place: 0xFF112233 becomes 0xFF332211.
TvgColor vgSwapRedBlue(TvgColor c) {
  return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}

namespace {
// The desktop's standard system colours (RGB), by system colour index.
constexpr std::uint32_t kSystemColors[31] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};
}  // namespace

// With the top bit set the low byte is an index into the system colours, and an index past the
// table gives black. Otherwise red is in the low byte and has to be swapped, so 0x000000FF becomes
// 0xFFFF0000. The result is opaque either way.
TvgColor vgColorFromTColor(std::uint32_t c) {
  if (c & 0x80000000u) {
    const std::uint32_t index = c & 0xFF;
    return 0xFF000000u | (index < 31 ? kSystemColors[index] : 0);
  }
  return 0xFF000000u | (vgSwapRedBlue(c) & 0x00FFFFFFu);
}

namespace {
// Converting a double outside the range of int is undefined in C++, so such values stop at the
// limits and NaN becomes 0. The limits of int are exact as doubles, which makes the comparisons
// reliable.
int ClampToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}
}  // namespace

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int vgRoundInt(double v) { return ClampToInt(std::nearbyint(v)); }
int vgTruncInt(double v) { return ClampToInt(std::trunc(v)); }

TvgColor vgColorAsIs(TvgColor c) { return c; }

// Only alpha changes, and it is cut rather than rounded: half of 255 is 127. A negative opacity
// gives alpha 0.
TvgColor vgFadeColor(TvgColor c, Single opacity) {
  if (opacity >= 1) return c;
  const int a = std::clamp(vgTruncInt(opacity * ChA(c)), 0, 255);
  return (c & 0x00FFFFFFu) | (TvgColor(a) << 24);
}

// Channels are cut to whole numbers, so the way back is not exact: at alpha 128 a channel of 200
// becomes 100, and vgAlphaUnpremul turns that into 199. At alpha 0 the colour is lost altogether.
TvgColor vgAlphaPremul(TvgColor c) {
  const int a = ChA(c);
  if (a == 0) return 0;
  if (a == 255) return c;
  const Single f = a / 255.0f;
  auto ch = [&](int v) { return static_cast<Byte>(std::trunc(v * f)); };
  return vgArgb(ch(ChR(c)), ch(ChG(c)), ch(ChB(c)), static_cast<Byte>(a));
}

TvgColor vgAlphaUnpremul(TvgColor c) {
  const int a = ChA(c);
  if (a == 0) return 0;
  if (a == 255) return c;
  const Single f = a / 255.0f;
  // A channel greater than alpha would come out above 255, so it is capped before it is narrowed
  // to a byte.
  auto ch = [&](int v) { return static_cast<Byte>(std::min(255, static_cast<int>(std::trunc(v / f)))); };
  return vgArgb(ch(ChR(c)), ch(ChG(c)), ch(ChB(c)), static_cast<Byte>(a));
}

// Mixes each of the four bytes on its own, alpha included. The step is cut towards zero, so
// halfway from 0 to 255 is 127 but halfway from 255 to 0 is 128.
TvgColor vgMixColor(TvgColor start, TvgColor stop, Single t) {
  TvgColor r = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int s = (start >> shift) & 0xFF, e = (stop >> shift) & 0xFF;
    // The sum is done in 64 bits because vgTruncInt may return the largest int for an extreme t,
    // and adding s to that would overflow.
    const std::int64_t v = s + std::int64_t{vgTruncInt((e - s) * t)};
    r |= TvgColor(v & 0xFF) << shift;
  }
  return r;
}

// All three results are fractions from 0 to 1, hue included, where one full circle is 1. Greys
// have no hue and get 0 for hue and saturation, which also keeps d out of the divisions.
void vgColorToHsl(TvgColor c, Single& h, Single& s, Single& l) {
  const Single r = ChR(c) / 255.0f, g = ChG(c) / 255.0f, b = ChB(c) / 255.0f;
  const Single mx = std::max({r, g, b}), mn = std::min({r, g, b});
  l = (mx + mn) / 2;
  if (mx == mn) {
    h = s = 0;
    return;
  }
  const Single d = mx - mn;
  // The divisor is the widest spread possible at this lightness. It cannot be zero, as the greys
  // have already returned.
  s = l > 0.5f ? d / (2 - mx - mn) : d / (mx + mn);
  // The strongest channel picks the third of the circle and the other two the place within it,
  // counted in sixths. Pure green gives 2, or 1/3 after the division; a red with more blue than
  // green comes out negative and is moved up by 1 below.
  if (r == mx)
    h = (g - b) / d;
  else if (g != mx)
    h = 4 + (r - g) / d;
  else
    h = 2 + (b - r) / d;
  h /= 6;
  if (h < 0) h += 1;
}

namespace {
// One channel as a function of hue: it climbs from m1 to m2 in the first sixth, stays there up to
// one half, falls back until two thirds and then rests at m1. Hue wraps once either way, enough
// for the shift of a third that vgHslToColor adds.
Single HueChannel(Single m1, Single m2, Single h) {
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  if (6 * h < 1) return m1 + (m2 - m1) * h * 6;
  if (2 * h < 1) return m2;
  if (3 * h < 2) return m1 + (m2 - m1) * (2.0f / 3 - h) * 6;
  return m1;
}
Byte ToByte(Single v) { return static_cast<Byte>(std::clamp<Single>(std::nearbyint(v * 255), 0, 255)); }
}  // namespace

TvgColor vgHslToColor(Single h, Single s, Single l) {
  if (s == 0) return vgArgb(ToByte(l), ToByte(l), ToByte(l), 255);
  // m2 is the highest channel value and m1 the lowest, with l halfway between them. For h 1/3, s 1
  // and l 0.5 they are 1 and 0, and the three hue readings give 0, 1, 0: pure green.
  const Single m2 = l >= 0.5f ? l + s - l * s : l * (1 + s);
  const Single m1 = 2 * l - m2;
  return vgArgb(ToByte(HueChannel(m1, m2, h + 1.0f / 3)), ToByte(HueChannel(m1, m2, h)),
                ToByte(HueChannel(m1, m2, h - 1.0f / 3)), 255);
}

// Hue stops at the ends of its range instead of going round, so 0.9 plus 0.2 gives 1. The original
// alpha is put back, since vgHslToColor returns an opaque colour.
TvgColor vgShiftHsl(TvgColor c, Single dh, Single ds, Single dl) {
  Single h, s, l;
  vgColorToHsl(c, h, s, l);
  h = std::clamp<Single>(h + dh, 0, 1);
  s = std::clamp<Single>(s + ds, 0, 1);
  l = std::clamp<Single>(l + dl, 0, 1);
  return (vgHslToColor(h, s, l) & 0x00FFFFFFu) | (c & 0xFF000000u);
}

// Writes all eight digits, alpha first, so the text reads back unchanged through vgParseColor.
AnsiString vgColorToHexStr(TvgColor c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  AnsiString s = "#";
  for (int shift = 28; shift >= 0; shift -= 4) s += kHex[(c >> shift) & 0xF];
  return s;
}

namespace {
// Rgb holds no alpha; vgParseColor makes named colours opaque.
struct NamedColor {
  std::string_view Name;
  std::uint32_t Rgb;
};
// The SVG 1.1 colour keywords.
constexpr NamedColor kNamedColors[] = {
    {"Aliceblue", 0xF0F8FF}, {"Antiquewhite", 0xFAEBD7}, {"Aqua", 0x00FFFF},
    {"Aquamarine", 0x7FFFD4}, {"Azure", 0xF0FFFF}, {"Beige", 0xF5F5DC},
    {"Bisque", 0xFFE4C4}, {"Black", 0x000000}, {"Blanchedalmond", 0xFFEBCD},
    {"Blue", 0x0000FF}, {"Blueviolet", 0x8A2BE2}, {"Brown", 0xA52A2A},
    {"Burlywood", 0xDEB887}, {"Cadetblue", 0x5F9EA0}, {"Chartreuse", 0x7FFF00},
    {"Chocolate", 0xD2691E}, {"Coral", 0xFF7F50}, {"Cornflowerblue", 0x6495ED},
    {"Cornsilk", 0xFFF8DC}, {"Crimson", 0xDC143C}, {"Cyan", 0x00FFFF},
    {"Darkblue", 0x00008B}, {"Darkcyan", 0x008B8B}, {"Darkgoldenrod", 0xB8860B},
    {"Darkgray", 0xA9A9A9}, {"Darkgreen", 0x006400}, {"Darkgrey", 0xA9A9A9},
    {"Darkkhaki", 0xBDB76B}, {"Darkmagenta", 0x8B008B}, {"Darkolivegreen", 0x556B2F},
    {"Darkorange", 0xFF8C00}, {"Darkorchid", 0x9932CC}, {"Darkred", 0x8B0000},
    {"Darksalmon", 0xE9967A}, {"Darkseagreen", 0x8FBC8F}, {"Darkslateblue", 0x483D8B},
    {"Darkslategray", 0x2F4F4F}, {"Darkslategrey", 0x2F4F4F}, {"Darkturquoise", 0x00CED1},
    {"Darkviolet", 0x9400D3}, {"Deeppink", 0xFF1493}, {"Deepskyblue", 0x00BFFF},
    {"Dimgray", 0x696969}, {"Dimgrey", 0x696969}, {"Dodgerblue", 0x1E90FF},
    {"Firebrick", 0xB22222}, {"Floralwhite", 0xFFFAF0}, {"Forestgreen", 0x228B22},
    {"Fuchsia", 0xFF00FF}, {"Gainsboro", 0xDCDCDC}, {"Ghostwhite", 0xF8F8FF},
    {"Gold", 0xFFD700}, {"Goldenrod", 0xDAA520}, {"Gray", 0x808080},
    {"Grey", 0x808080}, {"Green", 0x008000}, {"Greenyellow", 0xADFF2F},
    {"Honeydew", 0xF0FFF0}, {"Hotpink", 0xFF69B4}, {"Indianred", 0xCD5C5C},
    {"Indigo", 0x4B0082}, {"Ivory", 0xFFFFF0}, {"Khaki", 0xF0E68C},
    {"Lavender", 0xE6E6FA}, {"Lavenderblush", 0xFFF0F5}, {"Lawngreen", 0x7CFC00},
    {"Lemonchiffon", 0xFFFACD}, {"Lightblue", 0xADD8E6}, {"Lightcoral", 0xF08080},
    {"Lightcyan", 0xE0FFFF}, {"Lightgoldenrodyellow", 0xFAFAD2}, {"Lightgray", 0xD3D3D3},
    {"Lightgreen", 0x90EE90}, {"Lightgrey", 0xD3D3D3}, {"Lightpink", 0xFFB6C1},
    {"Lightsalmon", 0xFFA07A}, {"Lightseagreen", 0x20B2AA}, {"Lightskyblue", 0x87CEFA},
    {"Lightslategray", 0x778899}, {"Lightslategrey", 0x778899}, {"Lightsteelblue", 0xB0C4DE},
    {"Lightyellow", 0xFFFFE0}, {"Lime", 0x00FF00}, {"Limegreen", 0x32CD32},
    {"Linen", 0xFAF0E6}, {"Magenta", 0xFF00FF}, {"Maroon", 0x800000},
    {"Mediumaquamarine", 0x66CDAA}, {"Mediumblue", 0x0000CD}, {"Mediumorchid", 0xBA55D3},
    {"Mediumpurple", 0x9370DB}, {"Mediumseagreen", 0x3CB371}, {"Mediumslateblue", 0x7B68EE},
    {"Mediumspringgreen", 0x00FA9A}, {"Mediumturquoise", 0x48D1CC}, {"Mediumvioletred", 0xC71585},
    {"Midnightblue", 0x191970}, {"Mintcream", 0xF5FFFA}, {"Mistyrose", 0xFFE4E1},
    {"Moccasin", 0xFFE4B5}, {"Navajowhite", 0xFFDEAD}, {"Navy", 0x000080},
    {"Oldlace", 0xFDF5E6}, {"Olive", 0x808000}, {"Olivedrab", 0x6B8E23},
    {"Orange", 0xFFA500}, {"Orangered", 0xFF4500}, {"Orchid", 0xDA70D6},
    {"Palegoldenrod", 0xEEE8AA}, {"Palegreen", 0x98FB98}, {"Paleturquoise", 0xAFEEEE},
    {"Palevioletred", 0xDB7093}, {"Papayawhip", 0xFFEFD5}, {"Peachpuff", 0xFFDAB9},
    {"Peru", 0xCD853F}, {"Pink", 0xFFC0CB}, {"Plum", 0xDDA0DD},
    {"Powderblue", 0xB0E0E6}, {"Purple", 0x800080}, {"Red", 0xFF0000},
    {"Rosybrown", 0xBC8F8F}, {"Royalblue", 0x4169E1}, {"Saddlebrown", 0x8B4513},
    {"Salmon", 0xFA8072}, {"Sandybrown", 0xF4A460}, {"Seagreen", 0x2E8B57},
    {"Seashell", 0xFFF5EE}, {"Sienna", 0xA0522D}, {"Silver", 0xC0C0C0},
    {"Skyblue", 0x87CEEB}, {"Slateblue", 0x6A5ACD}, {"Slategray", 0x708090},
    {"Slategrey", 0x708090}, {"Snow", 0xFFFAFA}, {"Springgreen", 0x00FF7F},
    {"Steelblue", 0x4682B4}, {"Tan", 0xD2B48C}, {"Teal", 0x008080},
    {"Thistle", 0xD8BFD8}, {"Tomato", 0xFF6347}, {"Turquoise", 0x40E0D0},
    {"Violet", 0xEE82EE}, {"Wheat", 0xF5DEB3}, {"White", 0xFFFFFF},
    {"Whitesmoke", 0xF5F5F5}, {"Yellow", 0xFFFF00}, {"Yellowgreen", 0x9ACD32},
};
// Catches an entry lost or doubled while editing; the number has to change together with the
// table.
static_assert(std::size(kNamedColors) == 147);

// Reads up to eight hexadecimal digits; false for anything else.
bool ParseHex32(std::string_view s, std::uint32_t& out) {
  // Eight digits are what fits into 32 bits, so the length check rules out overflow. from_chars
  // takes no sign or prefix for an unsigned number, and the end check below refuses trailing
  // characters.
  if (s.empty() || s.size() > 8) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 16);
  return ec == std::errc() && p == s.data() + s.size();
}

// A signed 32-bit integer in decimal, or hexadecimal after "$" or "0x".
bool ParseInt32(std::string_view s, std::uint32_t& out) {
  if (!s.empty() && s.front() == '$') return ParseHex32(s.substr(1), out);
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return ParseHex32(s.substr(2), out);
  std::string_view d = s;
  // from_chars does not accept a plus sign, so one is removed here and a second one is refused.
  if (!d.empty() && d.front() == '+') d.remove_prefix(1);
  if (d.empty() || d.front() == '+') return false;
  std::int32_t v = 0;
  auto [p, ec] = std::from_chars(d.data(), d.data() + d.size(), v, 10);
  if (ec != std::errc() || p != d.data() + d.size()) return false;
  // A negative number keeps its bit pattern: -1 becomes 0xFFFFFFFF. Decimal text beyond the signed
  // range has already failed.
  out = static_cast<std::uint32_t>(v);
  return true;
}

// Control characters count as blanks as well. The cast matters where char is signed, as bytes from
// 128 up would otherwise be negative and get trimmed.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}
}  // namespace

// Tries "#" with hexadecimal digits, then the colour names in any case, then a plain number.
// Numbers are taken as they stand, alpha included, while names get full alpha: "red" gives
// 0xFFFF0000. Text that cannot be read gives 0, the same as a fully transparent black.
TvgColor vgParseColor(std::string_view text) {
  if (text.empty()) return 0;
  std::uint32_t v = 0;
  if (text.front() == '#') return ParseHex32(text.substr(1), v) ? v : 0;
  for (const auto& nc : kNamedColors)
    if (plat::EqualsNoCaseAscii(nc.Name, text)) return 0xFF000000u | nc.Rgb;
  return ParseInt32(text, v) ? v : 0;
}

// ---- Text forms -------------------------------------------------------------

AnsiString vgFloatText(Single v) {
  // Whole numbers are written without a fraction, others with exactly three decimals: 3 gives "3"
  // and 0.5 gives "0.500". The buffer is ample, as the largest float has 39 digits before the
  // point.
  char buf[64];
  const double d = v;
  std::to_chars_result res;
  if (std::isfinite(d) && d == std::trunc(d)) {
    // Replacing any zero by 0.0 drops the sign of a negative zero, which would be printed as "-0".
    res = std::to_chars(buf, buf + sizeof buf, d == 0 ? 0.0 : d, std::chars_format::fixed, 0);
  } else {
    res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 3);
  }
  return AnsiString(buf, res.ptr);
}

bool vgTryTextFloat(std::string_view text, Single& out) {
  std::string_view s = TrimBlanks(text);
  bool neg = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    // The sign is handled here because from_chars refuses a plus. As a digit or point must follow,
    // a second sign is refused too.
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  // Only digits or a point may start the number (no "inf", "nan", hex floats).
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '.')) return false;
  if (s.size() > 1 && (s[1] == 'x' || s[1] == 'X')) return false;
  double d = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::general);
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  // Checked before narrowing, because converting a double beyond the range of float is undefined.
  // On failure out keeps its former value.
  if (std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<Single>(neg ? -d : d);
  return true;
}

// The throwing form of vgTryTextFloat; the path parser relies on the exception to give up a
// command with a bad number.
Single vgTextFloat(std::string_view text) {
  Single v = 0;
  if (!vgTryTextFloat(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

AnsiString vgPointText(const TvgPoint& p) { return "(" + vgFloatText(p.X) + "," + vgFloatText(p.Y) + ")"; }

AnsiString vgRectText(const TvgRect& r) {
  return "(" + vgFloatText(r.Left) + "," + vgFloatText(r.Top) + "," + vgFloatText(r.Right) + "," +
         vgFloatText(r.Bottom) + ")";
}

// Cuts the first token off text and removes one separator with it: " a , b" gives "a" and leaves
// "b". Two separators in a row give an empty token between them, so an empty result does not mean
// that the text is used up.
AnsiString vgNextToken(AnsiString& text, std::string_view separators) {
  const std::size_t at = text.find_first_of(separators);
  AnsiString token;
  if (at == AnsiString::npos) {
    token = std::string(TrimBlanks(text));
    text.clear();
  } else {
    token = std::string(TrimBlanks(std::string_view(text).substr(0, at)));
    // The trimmed view still points into text, so it is copied to a new string before text is
    // overwritten.
    text = std::string(TrimBlanks(std::string_view(text).substr(at + 1)));
  }
  return token;
}

namespace {
// Reads the first n numbers of a "(a,b,...)" text; false on any failure.
template <std::size_t N>
bool ReadNumbers(std::string_view text, std::array<Single, N>& out) {
  // For "(1,2)" the first token is the empty text before the parenthesis, and then come 1 and 2.
  // Without a parenthesis the first number would be taken for that leading part, so "1,2" fails.
  AnsiString s(text);
  vgNextToken(s, ",()");  // what stands before the opening parenthesis
  for (auto& v : out)
    if (!vgTryTextFloat(vgNextToken(s, ",()"), v)) return false;
  return true;
}
}  // namespace

// Unreadable text gives (0, 0), which the caller cannot tell from a real "(0,0)". Returning a
// fresh point also hides numbers read before the failure.
TvgPoint vgPointFromText(std::string_view text) {
  std::array<Single, 2> v{};
  if (!ReadNumbers(text, v)) return {};
  return {v[0], v[1]};
}

TvgRect vgRectFromText(std::string_view text) {
  std::array<Single, 4> v{};
  if (!ReadNumbers(text, v)) return {};
  return {v[0], v[1], v[2], v[3]};
}
