// Value types of the vector scene and the free routines on them: points,
// rectangles, 3x3 matrices and vectors in single precision, 32-bit ARGB
// colours, and the text forms of numbers, points and rectangles that object
// text and path data use. Number text never depends on the locale.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "types.h"

using Single = float;
using TvgColor = std::uint32_t;  // alpha in bits 24-31, then red, green, blue

// Raised by vgTextFloat for a text that is no number.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TvgPoint {
  Single X = 0, Y = 0;
  friend bool operator==(const TvgPoint&, const TvgPoint&) = default;
};

struct TvgRect {
  Single Left = 0, Top = 0, Right = 0, Bottom = 0;
  TvgPoint TopLeft() const { return {Left, Top}; }
  TvgPoint BottomRight() const { return {Right, Bottom}; }
  void SetTopLeft(TvgPoint p) { Left = p.X, Top = p.Y; }
  void SetBottomRight(TvgPoint p) { Right = p.X, Bottom = p.Y; }
  friend bool operator==(const TvgRect&, const TvgRect&) = default;
};

struct TvgVector {
  Single X = 0, Y = 0, W = 0;
  Single& V(int i) { return this->*kCells[i]; }
  Single V(int i) const { return this->*kCells[i]; }
  friend bool operator==(const TvgVector&, const TvgVector&) = default;

 private:
  static constexpr Single TvgVector::*kCells[3] = {&TvgVector::X, &TvgVector::Y, &TvgVector::W};
};

// Row-major 3x3 matrix; points are row vectors, so translation sits in m31/m32.
struct TvgMatrix {
  Single m11 = 0, m12 = 0, m13 = 0;
  Single m21 = 0, m22 = 0, m23 = 0;
  Single m31 = 0, m32 = 0, m33 = 0;
  Single& M(int row, int col) { return this->*kCells[row * 3 + col]; }
  Single M(int row, int col) const { return this->*kCells[row * 3 + col]; }
  friend bool operator==(const TvgMatrix&, const TvgMatrix&) = default;

 private:
  static constexpr Single TvgMatrix::*kCells[9] = {
      &TvgMatrix::m11, &TvgMatrix::m12, &TvgMatrix::m13, &TvgMatrix::m21, &TvgMatrix::m22,
      &TvgMatrix::m23, &TvgMatrix::m31, &TvgMatrix::m32, &TvgMatrix::m33};
};

// A point with both coordinates 65535 ends a closed sub-polygon.
using TvgPolygon = std::vector<TvgPoint>;
constexpr Single vgClosePolygonMark = 65535;

enum TvgCorner { vgCornerTopLeft, vgCornerTopRight, vgCornerBottomLeft, vgCornerBottomRight };
enum TvgCornerType { vgCornerRound, vgCornerBevel, vgCornerInnerRound, vgCornerInnerLine };
enum TvgSide { vgSideTop, vgSideLeft, vgSideBottom, vgSideRight };

// A small set of enumeration values, one bit per value.
template <class E>
struct TvgSet {
  std::uint32_t Bits = 0;
  constexpr TvgSet() = default;
  constexpr TvgSet(std::initializer_list<E> l) {
    for (E e : l) Bits |= 1u << static_cast<unsigned>(e);
  }
  constexpr bool Has(E e) const { return (Bits >> static_cast<unsigned>(e)) & 1u; }
  constexpr void Include(E e) { Bits |= 1u << static_cast<unsigned>(e); }
  constexpr void Exclude(E e) { Bits &= ~(1u << static_cast<unsigned>(e)); }
  friend bool operator==(const TvgSet&, const TvgSet&) = default;
};
using TvgCorners = TvgSet<TvgCorner>;
using TvgSides = TvgSet<TvgSide>;

// Constants shared by every part of the scene.
constexpr Single vgPI = 3.1415927f;
constexpr Single vgRad2Deg = 57.29578f;
constexpr Single vgDeg2Rad = 0.017453292f;
extern const TvgMatrix vgIdentityMatrix;

// Points, rectangles and polygons.
TvgPoint vgPointMake(Single x, Single y);
TvgRect vgRectMake(Single left, Single top, Single right, Single bottom);
TvgRect vgRectOfPoints(const TvgPoint* points, int lastIndex);
TvgRect vgRectCorners(const TvgRect& r);
TvgRect vgRectShift(const TvgRect& r, Single dx, Single dy);
TvgRect vgRectScale(const TvgRect& r, Single sx, Single sy);
TvgRect vgRectGrow(const TvgRect& r, Single dx, Single dy);
TvgRect vgRectUnite(const TvgRect& r1, const TvgRect& r2);
Single vgRectWidthOf(const TvgRect& r);
Single vgRectHeightOf(const TvgRect& r);
TvgRect vgRectCenterIn(const TvgRect& r, const TvgRect& bound);
Single vgRectFitIn(TvgRect& r, const TvgRect& bound);
bool vgRectIsVoid(const TvgRect& r);
bool vgRectsTouch(const TvgRect& r1, const TvgRect& r2);
bool vgRectOverlap(TvgRect& r, const TvgRect& r1, const TvgRect& r2);
bool vgPointWithin(const TvgPoint& p, const TvgRect& r);
Single vgMaxSingle(Single a, Single b);
Single vgMinSingle(Single a, Single b);

// Matrices and vectors.
TvgMatrix vgMatrixProduct(const TvgMatrix& a, const TvgMatrix& b);
Single vgMatrixDet(const TvgMatrix& m);
void vgMatrixAdj(TvgMatrix& m);
void vgMatrixTimes(TvgMatrix& m, Single factor);
void vgMatrixInverse(TvgMatrix& m);
TvgMatrix vgRotation(Single radians);
TvgVector vgVectorMake(Single x, Single y, Single w = 1);
TvgVector vgVectorOfPoint(const TvgPoint& p, Single w = 1);
TvgPoint vgPointOfVector(const TvgVector& v);
TvgVector vgVectorThrough(const TvgVector& v, const TvgMatrix& m);
TvgVector vgVectorMinus(const TvgVector& a, const TvgVector& b);
Single vgVectorSquared(const TvgVector& v);
Single vgVectorSize(const TvgVector& v);
Single vgVectorDotOf(const TvgVector& a, const TvgVector& b);
Single vgVectorCos(const TvgVector& a, const TvgVector& b);
Single vgVectorCrossZ(const TvgVector& a, const TvgVector& b);
Single vgVectorTurn(const TvgVector& a, const TvgVector& b);
void vgSinAndCos(Single angle, Single& s, Single& c);
Single vgToDegrees(Single radians);
Single vgToRadians(Single degrees);
Single vgWrapAngle(Single degrees);
Single vgMixSingle(Single start, Single stop, Single t);

// Floating-point values as whole pixels, positions and sizes: NaN gives 0 and
// values beyond the int range stop at its ends, so coordinates, sizes and
// factors read from skin files never make the conversion undefined.
int vgRoundInt(double v);  // halves to even
int vgTruncInt(double v);  // towards zero

// Colours.
TvgColor vgArgb(Byte r, Byte g, Byte b, Byte a);
TvgColor vgSwapRedBlue(TvgColor c);
// A class-library colour: 0x00BBGGRR, or a system colour 0x800000nn.
TvgColor vgColorFromTColor(std::uint32_t c);
TvgColor vgColorAsIs(TvgColor c);
TvgColor vgFadeColor(TvgColor c, Single opacity);
TvgColor vgAlphaPremul(TvgColor c);
TvgColor vgAlphaUnpremul(TvgColor c);
TvgColor vgMixColor(TvgColor start, TvgColor stop, Single t);
void vgColorToHsl(TvgColor c, Single& h, Single& s, Single& l);
TvgColor vgHslToColor(Single h, Single s, Single l);
TvgColor vgShiftHsl(TvgColor c, Single dh, Single ds, Single dl);
AnsiString vgColorToHexStr(TvgColor c);
TvgColor vgParseColor(std::string_view text);

// Text forms; "." is always the decimal separator.
AnsiString vgFloatText(Single v);
Single vgTextFloat(std::string_view text);  // throws EConvertError
// Same reading without the exception: false for a text that is no number.
bool vgTryTextFloat(std::string_view text, Single& out);
AnsiString vgPointText(const TvgPoint& p);
TvgPoint vgPointFromText(std::string_view text);
AnsiString vgRectText(const TvgRect& r);
TvgRect vgRectFromText(std::string_view text);
AnsiString vgNextToken(AnsiString& text, std::string_view separators);
