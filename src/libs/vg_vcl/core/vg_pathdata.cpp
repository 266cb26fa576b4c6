/*
 * Builds, parses, prints, measures and flattens outlines held as one flat list of points, and
 * computes a cubic spline through a list of points. The relative forms, the arcs and SetData all
 * come down to the same appending builders, and a curve is stored as three curve entries in a row,
 * which Data and FlattenToPolygon read back as a unit. FStartPoint follows the latest MoveTo so
 * that ClosePath knows where to return. An outline can also be borrowed from another object
 * through FResource, which stays registered for free notification while it is held. The builders
 * are silent; loading, clearing and setting report through Changed once the new state is complete.
 */
#include "vg_pathdata.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vg_object.h"

// Data is marked as not stored because DefineProperties streams the outline in binary form, which
// keeps the exact coordinates where the text form keeps three decimals.
VG_CLASS_BEGIN(TvgPathData, TPersistent)
  P::Prop("Data", &Self::Data, &Self::SetData).NotStored(),
  P::Prop("ResourceName", &Self::ResourceName, &Self::SetResourceName),
VG_CLASS_END

TvgPathData::TvgPathData() = default;

// Withdraws the registration so that the resource does not later notify an object that is gone.
TvgPathData::~TvgPathData() {
  if (FResource) FResource->RemoveFreeNotify(this);
}

// The test is needed because calling an empty std::function throws.
void TvgPathData::Changed() {
  if (OnChanged) OnChanged(this);
}

// ---- Building ---------------------------------------------------------------------------

TvgPoint TvgPathData::LastPoint() const { return PathData.empty() ? TvgPoint{} : PathData.back().Point; }

void TvgPathData::MoveTo(const TvgPoint& P) {
  Append(vgPathPointMoveTo, P);
  FStartPoint = P;
}

void TvgPathData::MoveToRel(const TvgPoint& P) {
  // The offset counts from the last stored point, or from (0, 0) on an empty outline, and going
  // through MoveTo also updates FStartPoint.
  const TvgPoint c = LastPoint();
  MoveTo({c.X + P.X, c.Y + P.Y});
}

void TvgPathData::LineTo(const TvgPoint& P) { Append(vgPathPointLineTo, P); }

void TvgPathData::LineToRel(const TvgPoint& P) {
  const TvgPoint c = LastPoint();
  Append(vgPathPointLineTo, {c.X + P.X, c.Y + P.Y});
}

// On an empty outline the other coordinate is taken from (0, 0).
void TvgPathData::HLineTo(Single x) { Append(vgPathPointLineTo, {x, LastPoint().Y}); }

void TvgPathData::HLineToRel(Single x) {
  const TvgPoint c = LastPoint();
  Append(vgPathPointLineTo, {c.X + x, c.Y});
}

void TvgPathData::VLineTo(Single y) { Append(vgPathPointLineTo, {LastPoint().X, y}); }

void TvgPathData::VLineToRel(Single y) {
  const TvgPoint c = LastPoint();
  Append(vgPathPointLineTo, {c.X, c.Y + y});
}

void TvgPathData::CurveTo(const TvgPoint& c1, const TvgPoint& c2, const TvgPoint& e) {
  Append(vgPathPointCurveTo, c1);
  Append(vgPathPointCurveTo, c2);
  Append(vgPathPointCurveTo, e);
}

void TvgPathData::CurveToRel(const TvgPoint& c1, const TvgPoint& c2, const TvgPoint& e) {
  // All three points are offsets from the same current point, so it is read once, before CurveTo
  // appends anything and moves it.
  const TvgPoint c = LastPoint();
  CurveTo({c.X + c1.X, c.Y + c1.Y}, {c.X + c2.X, c.Y + c2.Y}, {c.X + e.X, c.Y + e.Y});
}

// Makes the missing first control point by mirroring the second-to-last stored point in the last
// one: with (8, 6) before (10, 10) it becomes (12, 14). With fewer than three points stored, the
// second control point serves as both.
void TvgPathData::SmoothCurveTo(const TvgPoint& c2, const TvgPoint& e) {
  TvgPoint c1 = c2;
  if (PathData.size() >= 3) {
    const TvgPoint cur = PathData.back().Point;
    const TvgPoint prev = PathData[PathData.size() - 2].Point;
    c1 = {2 * cur.X - prev.X, 2 * cur.Y - prev.Y};
  }
  CurveTo(c1, c2, e);
}

void TvgPathData::SmoothCurveToRel(const TvgPoint& c2, const TvgPoint& e) {
  const TvgPoint c = LastPoint();
  SmoothCurveTo({c.X + c2.X, c.Y + c2.Y}, {c.X + e.X, c.Y + e.Y});
}

// The close entry carries the start of the sub-path as its point, so LastPoint gives the right
// base for a relative command that follows a close.
void TvgPathData::ClosePath() { Append(vgPathPointClose, FStartPoint); }

// Cuts the sweep into pieces of at most about a quarter turn and appends one cubic for each. The
// radii are applied after the unit circle point is found, so on an ellipse the angles are those of
// the circle before stretching.
void TvgPathData::ArcCurves(const TvgPoint& Center, const TvgPoint& Radius, Single StartAngle, Single SweepAngle,
                            bool leadIn) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kHalfPi = kPi / 2;
  double start = StartAngle * kPi / 180;
  // More than a full turn in either direction is drawn as exactly one turn.
  double sweep = std::clamp(SweepAngle * kPi / 180, -2 * kPi, 2 * kPi);
  if (!std::isfinite(start) || !std::isfinite(sweep) || std::fabs(sweep) < 1e-10) return;
  // Takes whole turns off the start angle, which leaves the direction unchanged and keeps the
  // sines and cosines accurate for large angles.
  start -= 2 * kPi * std::trunc(start / (2 * kPi));
  double total = 0;
  bool first = true, done = false;
  while (!done) {
    double piece;
    const double prev = total;
    if (sweep < 0) {
      total -= kHalfPi;
      piece = -kHalfPi;
      // The last piece takes whatever remains, and a remainder of up to 0.01 radian is merged into
      // it rather than drawn as a sliver, which also keeps the division by sh below away from
      // zero. A sweep of -200 degrees gives -90, -90 and -20.
      if (total <= sweep + 0.01) {
        piece = sweep - prev;
        done = true;
      }
    } else {
      total += kHalfPi;
      piece = kHalfPi;
      if (total >= sweep - 0.01) {
        piece = sweep - prev;
        done = true;
      }
    }
    // The piece is first worked out symmetrically about the X axis, from -h to h on the unit
    // circle, and then turned into place by h + start. For a quarter turn h is 45 degrees, k is
    // about 0.39, and the control points are about (1.098, -0.317) and (1.098, 0.317).
    const double h = piece / 2;
    const double ch = std::cos(h), sh = std::sin(h);
    const double k = 4.0 / 3 * (1 - ch);
    const double ty = sh - ch * k / sh;
    const double px[4] = {ch, ch + k, ch + k, ch};
    const double py[4] = {-sh, -ty, ty, sh};
    const double rot = h + start;
    const double cr = std::cos(rot), sr = std::sin(rot);
    TvgPoint pts[4];
    for (int i = 0; i < 4; ++i)
      pts[i] = {static_cast<Single>(Center.X + Radius.X * (px[i] * cr - py[i] * sr)),
                static_cast<Single>(Center.Y + Radius.Y * (px[i] * sr + py[i] * cr))};
    // Only the first piece needs leading in; later ones begin where the previous curve ended.
    if (first && leadIn) {
      if (PathData.empty()) MoveTo(pts[0]);
      else LineTo(pts[0]);
    }
    first = false;
    CurveTo(pts[1], pts[2], pts[3]);
    start += piece;
  }
}

void TvgPathData::AddArc(const TvgPoint& Center, const TvgPoint& Radius, Single StartAngle, Single SweepAngle) {
  ArcCurves(Center, Radius, StartAngle, SweepAngle, true);
}

// Turns the endpoint form of an arc into centre, start angle and sweep, and lets ArcCurves draw
// it. From (0, 0) to (10, 10) with radii 10, no tilt, largeArc off and sweep on, the centre comes
// out as (0, 10), the start angle as -90 and the sweep as 90 degrees.
void TvgPathData::SvgArc(TvgPoint radii, Single angle, bool largeArc, bool sweep, TvgPoint end) {
  const TvgPoint startPt = LastPoint();
  double rx = std::fabs(radii.X), ry = std::fabs(radii.Y);
  // A zero radius or an arc ending where it starts draws nothing.
  if (rx == 0 || ry == 0 || (startPt.X == end.X && startPt.Y == end.Y)) return;
  if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(angle)) return;
  constexpr double kPi = 3.14159265358979323846;
  const double phi = angle * kPi / 180;
  const double cp = std::cos(phi), sp = std::sin(phi);
  // Half the chord, turned back by the tilt so that the ellipse's axes lie along X and Y; the
  // centre is found in this frame and turned forward again afterwards.
  const double dx2 = (startPt.X - end.X) / 2.0, dy2 = (startPt.Y - end.Y) / 2.0;
  const double x1 = cp * dx2 + sp * dy2;
  const double y1 = -sp * dx2 + cp * dy2;
  // Above 1 the radii are too small to span the chord, and both grow by the same factor until they
  // just do. Radii of 5 for a chord of 20 give a lambda of 4 and radii of 10, with the centre on
  // the middle of the chord.
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double rx2 = rx * rx, ry2 = ry * ry;
  const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
  // After the radii have grown, rounding can push the numerator slightly below zero, hence the max
  // before the square root.
  double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / den));
  // Two ellipses pass through both points, one centre on each side of the chord; the two flags
  // together choose between them.
  if (largeArc == sweep) coef = -coef;
  const double cx1 = coef * (rx * y1 / ry), cy1 = coef * -(ry * x1 / rx);
  const double cx = cp * cx1 - sp * cy1 + (startPt.X + end.X) / 2.0;
  const double cy = sp * cx1 + cp * cy1 + (startPt.Y + end.Y) / 2.0;
  // Gives the signed angle from u to v, positive when the cross product is not negative. The clamp
  // keeps a quotient rounded past 1 from making acos return NaN.
  auto angleOf = [](double ux, double uy, double vx, double vy) {
    const double len = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
    const double c = len == 0 ? 1 : std::clamp((ux * vx + uy * vy) / len, -1.0, 1.0);
    const double a = std::acos(c);
    return (ux * vy - uy * vx) < 0 ? -a : a;
  };
  const double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
  const double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
  const double theta1 = angleOf(1, 0, ux, uy);
  double delta = angleOf(ux, uy, vx, vy);
  // angleOf gives the shorter way round, so a full turn is added or taken off when its sign
  // disagrees with the requested direction: 90 degrees with sweep off becomes -270.
  if (!sweep && delta > 0) delta -= 2 * kPi;
  else if (sweep && delta < 0) delta += 2 * kPi;
  // The arc is built untilted about the origin, then only the points appended from this index on
  // are tilted and moved to the centre. No lead-in is wanted, since the current point already is
  // the start of the arc.
  const std::size_t from = PathData.size();
  ArcCurves({0, 0}, {static_cast<Single>(rx), static_cast<Single>(ry)}, static_cast<Single>(theta1 * 180 / kPi),
            static_cast<Single>(delta * 180 / kPi), false);
  for (std::size_t i = from; i < PathData.size(); ++i) {
    TvgPoint& p = PathData[i].Point;
    const double x = p.X, y = p.Y;
    p = {static_cast<Single>(x * cp - y * sp + cx), static_cast<Single>(x * sp + y * cp + cy)};
  }
}

// ---- Measuring and changing ----------------------------------------------------------------

void TvgPathData::Assign(const TPersistent* Source) {
  // A source that has a resource hands over the link and its name but not its own points; without
  // one, its points and start point are copied. Objects of another class are left to the base
  // class.
  auto* src = dynamic_cast<const TvgPathData*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  if (src == this) return;
  if (src->FResource) {
    // The old registration has to go before the pointer is replaced, or the former resource would
    // still notify this object.
    if (FResource) FResource->RemoveFreeNotify(this);
    FResource = src->FResource;
    FResource->AddFreeNotify(this);
    FResourceName = src->FResourceName;
  } else {
    PathData = src->PathData;
    FStartPoint = src->FStartPoint;
  }
  Changed();
}

void TvgPathData::Clear() {
  PathData.clear();
  FStartPoint = {};
  Changed();
}

// Curve control points count too, so the box can be larger than the drawn curve but holds it.
// Close entries are skipped because they only repeat a start point.
TvgRect TvgPathData::GetBounds() const {
  if (PathData.empty()) return {};
  // The box starts inside out so that the first point replaces every edge; this holds for
  // coordinates within 65535 of zero.
  TvgRect r{65535, 65535, -65535, -65535};
  for (const auto& p : PathData) {
    if (p.Kind == vgPathPointClose) continue;
    r.Left = std::min(r.Left, p.Point.X);
    r.Top = std::min(r.Top, p.Point.Y);
    r.Right = std::max(r.Right, p.Point.X);
    r.Bottom = std::max(r.Bottom, p.Point.Y);
  }
  // A flat outline gets a sliver of extent, so that its size is not zero: a level line at Y 5 has
  // its bottom at 5.001.
  if (vgRectWidthOf(r) == 0) r.Right = r.Left + 0.001f;
  if (vgRectHeightOf(r) == 0) r.Bottom = r.Top + 0.001f;
  return r;
}

void TvgPathData::Scale(Single scaleX, Single scaleY) {
  for (auto& p : PathData)
    if (p.Kind != vgPathPointClose) p.Point = {p.Point.X * scaleX, p.Point.Y * scaleY};
}

namespace {
// Tells whether a whole curve starts at i, so that callers may read i + 1 and i + 2 without
// running off the end.
bool IsCurveTriple(const std::vector<TvgPathPoint>& d, std::size_t i) {
  return i + 2 < d.size() && d[i].Kind == vgPathPointCurveTo && d[i + 1].Kind == vgPathPointCurveTo &&
         d[i + 2].Kind == vgPathPointCurveTo;
}
}  // namespace

// Flatness is relative to the outline: it is multiplied by a hundredth of the shorter side of the
// bounds, so 0.25 on a 200 by 400 outline becomes 0.5. The number of points on a curve is the
// distance from its first control point to its end, divided by that value.
TvgPoint TvgPathData::FlattenToPolygon(TvgPolygon& Polygon, Single Flatness) const {
  Polygon.clear();
  if (PathData.empty()) return {};
  const TvgRect b = GetBounds();
  Flatness *= std::min(vgRectHeightOf(b) / 100, vgRectWidthOf(b) / 100);
  // Written as a negated test so that NaN also falls back to the minimum, which is used as a
  // divisor below.
  if (!(Flatness >= 0.05f)) Flatness = 0.05f;
  TvgPoint cur, start;
  for (std::size_t i = 0; i < PathData.size(); ++i) {
    const TvgPathPoint& p = PathData[i];
    switch (p.Kind) {
      case vgPathPointMoveTo:
        Polygon.push_back(p.Point);
        cur = start = p.Point;
        break;
      case vgPathPointLineTo:
        Polygon.push_back(p.Point);
        cur = p.Point;
        break;
      case vgPathPointCurveTo: {
        if (!IsCurveTriple(PathData, i)) {  // a broken curve counts as a line
          Polygon.push_back(p.Point);
          cur = p.Point;
          break;
        }
        const TvgPoint c1 = PathData[i].Point, c2 = PathData[i + 1].Point, e = PathData[i + 2].Point;
        const double dist = std::hypot(double(c1.X) - e.X, double(c1.Y) - e.Y);
        // Bounded so that outlandish coordinates cannot ask for millions of points.
        double steps = std::nearbyint(dist / Flatness);
        // At least two points are needed, as t is divided by n - 1 and must reach both 0 and 1.
        if (!std::isfinite(steps) || steps < 2) steps = 2;
        const int n = static_cast<int>(std::min(steps, 4096.0));
        // Power form of the Bezier curve, so that each coordinate is ((a * t + b) * t + c) * t +
        // cur. At t = 1 the terms add up to the end point.
        const double cx = 3.0 * (c1.X - cur.X), cy = 3.0 * (c1.Y - cur.Y);
        const double bx = 3.0 * (c2.X - c1.X) - cx, by = 3.0 * (c2.Y - c1.Y) - cy;
        const double ax = e.X - cur.X - cx - bx, ay = e.Y - cur.Y - cy - by;
        for (int k = 0; k < n; ++k) {
          const double t = static_cast<double>(k) / (n - 1);
          Polygon.push_back({static_cast<Single>(((ax * t + bx) * t + cx) * t + cur.X),
                             static_cast<Single>(((ay * t + by) * t + cy) * t + cur.Y)});
        }
        cur = e;
        // Steps over the two other entries of the curve; the loop itself moves past the third.
        i += 2;
        break;
      }
      case vgPathPointClose:
        // Returns to the start first, so that the closing edge is part of the polygon, and then
        // adds the marker that separates this sub-path from the next.
        Polygon.push_back(start);
        Polygon.push_back({vgClosePolygonMark, vgClosePolygonMark});
        cur = start;
        break;
    }
  }
  return {std::fabs(vgRectWidthOf(b)), std::fabs(vgRectHeightOf(b))};
}

// ---- SVG path text -----------------------------------------------------------------------------

AnsiString TvgPathData::Data() const {
  // Only absolute M, L, C and Z are written, whatever commands built the outline; arcs come out as
  // curves and level or upright lines as L. Move to (10, 20), line to (30.5, 40) and close gives
  // "M 10,20 L 30.500,40 Z ".
  AnsiString s;
  auto pt = [&](const TvgPoint& p) {
    s += vgFloatText(p.X);
    s += ',';
    s += vgFloatText(p.Y);
    s += ' ';
  };
  for (std::size_t i = 0; i < PathData.size(); ++i) {
    const TvgPathPoint& p = PathData[i];
    switch (p.Kind) {
      case vgPathPointMoveTo:
        s += "M ";
        pt(p.Point);
        break;
      case vgPathPointLineTo:
        s += "L ";
        pt(p.Point);
        break;
      case vgPathPointCurveTo:
        if (IsCurveTriple(PathData, i)) {
          s += "C ";
          pt(PathData[i].Point);
          pt(PathData[i + 1].Point);
          pt(PathData[i + 2].Point);
          i += 2;
        } else {
          s += "L ";
          pt(p.Point);
        }
        break;
      case vgPathPointClose:
        s += "Z ";
        break;
    }
  }
  return s;
}

namespace {

// Reads numbers and pairs from the path text, moving pos forward as it goes; SetData uses the same
// pos to read command letters and to notice that nothing more can be read.
class PathScanner {
 public:
  explicit PathScanner(std::string s) : s_(std::move(s)) {}
  std::size_t pos = 0;
  bool AtEnd() const { return pos >= s_.size(); }
  char Peek() const { return AtEnd() ? '\0' : s_[pos]; }
  bool AtNumberStart() const { return !AtEnd() && ((s_[pos] >= '0' && s_[pos] <= '9') || s_[pos] == '-'); }

  void SkipBlanks() {
    while (!AtEnd() && s_[pos] == ' ') ++pos;
  }
  void SkipBlanksAndCommas() {
    while (!AtEnd() && (s_[pos] == ' ' || s_[pos] == ',')) ++pos;
  }
  // Throws EConvertError for a text that is no number.
  Single Number() {
    SkipBlanks();
    const std::size_t b = pos;
    while (!AtEnd()) {
      const char c = s_[pos];
      // A minus sign belongs to the number only at its start or right after an exponent's e. So
      // "10-5" is read as 10 and then -5, while "1e-3" stays whole.
      const bool ok = (c >= '0' && c <= '9') || c == '.' || c == 'e' || (c == '-' && pos == b) ||
                      (c == '-' && pos > b && s_[pos - 1] == 'e');
      if (!ok) break;
      ++pos;
    }
    return vgTextFloat(std::string_view(s_).substr(b, pos - b));
  }
  // Blanks and commas after the pair are skipped too, so that AtNumberStart can at once tell
  // whether another pair follows.
  TvgPoint Point() {
    SkipBlanksAndCommas();
    const Single x = Number();
    SkipBlanksAndCommas();
    const Single y = Number();
    SkipBlanksAndCommas();
    return {x, y};
  }

 private:
  std::string s_;
};

// The test for zero is needed because strchr also finds the terminator, and Peek returns zero at
// the end of the text.
bool IsCommand(char c) { return c != '\0' && std::strchr("zmlchvsqtaZMLCHVSQTA", c) != nullptr; }

}  // namespace

void TvgPathData::SetData(const AnsiString& Value) {
  std::string text;
  text.reserve(Value.size());
  for (char c : Value)
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  // The old outline is dropped before parsing, so whatever was read up to an error replaces it. A
  // close before any move goes back to (0, 0).
  PathData.clear();
  FStartPoint = {};
  PathScanner sc(std::move(text));
  for (;;) {
    // Each round takes a run of command letters and carries them out in order, every one reading
    // its own numbers. A round that moves nothing means the end of the text or a character that no
    // command starts with, and ends the loop.
    const std::size_t roundStart = sc.pos;
    sc.SkipBlanks();
    std::string group;
    while (IsCommand(sc.Peek())) {
      group += sc.Peek();
      ++sc.pos;
    }
    for (char cmd : group) {
      try {
        const bool rel = cmd >= 'a' && cmd <= 'z';
        switch (cmd) {
          case 'Z': case 'z':
            ClosePath();
            break;
          case 'M': case 'm':
            // Further pairs after a move are lines, so "M 0,0 10,0 10,10" gives one move and two
            // lines.
            rel ? MoveToRel(sc.Point()) : MoveTo(sc.Point());
            while (sc.AtNumberStart()) rel ? LineToRel(sc.Point()) : LineTo(sc.Point());
            break;
          case 'L': case 'l':
            do {
              rel ? LineToRel(sc.Point()) : LineTo(sc.Point());
            } while (sc.AtNumberStart());
            break;
          case 'C': case 'c':
            do {
              // Separate declarators are evaluated from left to right; as arguments of a single
              // call the three reads could happen in any order and swap the points.
              const TvgPoint a = sc.Point(), b = sc.Point(), e = sc.Point();
              rel ? CurveToRel(a, b, e) : CurveTo(a, b, e);
            } while (sc.AtNumberStart());
            break;
          case 'S': case 's':
            do {
              const TvgPoint b = sc.Point(), e = sc.Point();
              rel ? SmoothCurveToRel(b, e) : SmoothCurveTo(b, e);
            } while (sc.AtNumberStart());
            break;
          case 'H': HLineTo(sc.Number()); break;
          case 'h': HLineToRel(sc.Number()); break;
          case 'V': VLineTo(sc.Number()); break;
          case 'v': VLineToRel(sc.Number()); break;
          case 'Q': case 'q':
            (void)sc.Point();
            (void)sc.Point();
            break;
          case 'T': case 't':
            (void)sc.Point();
            break;
          case 'A': case 'a': {
            const TvgPoint radii = sc.Point();
            const Single angle = sc.Number();
            const TvgPoint flags = sc.Point();
            TvgPoint end = sc.Point();
            if (rel) {
              // Of an arc's values only the end point is relative, so it is made absolute here,
              // before SvgArc.
              const TvgPoint c = LastPoint();
              end = {c.X + end.X, c.Y + end.Y};
            }
            SvgArc(radii, angle, flags.X == 1, flags.Y == 1, end);
            break;
          }
          default:
            break;
        }
      } catch (const EConvertError&) {
        // a bad number ends this command only
      }
    }
    if (sc.pos == roundStart) break;
  }
  Changed();
}

// ---- Resource ---------------------------------------------------------------------------------

void TvgPathData::SetResource(TvgObject* Value) {
  // Unregistering before registering leaves a single registration even when the same object is set
  // again.
  if (FResource) FResource->RemoveFreeNotify(this);
  FResource = Value;
  if (FResource) {
    FResource->AddFreeNotify(this);
    FResourceName = FResource->ResourceName();
  } else {
    FResourceName.clear();
  }
  Changed();
}

void TvgPathData::SetResourceName(const AnsiString& Value) {
  if (Value == FResourceName) return;
  // Only records the name; finding the object is put off until GetResourcePath needs it, so a name
  // may be set before its object exists.
  FResourceName = Value;
  Changed();
}

// Looks the name up only while no object is linked. A found object must have an outline, and not
// this very one, or the path would refer to itself. Linking goes through SetResource, so this call
// can fire OnChanged.
TvgPathData* TvgPathData::GetResourcePath() {
  if (!FResource && !FResourceName.empty()) {
    TvgObject* found = vgFindResourceObject(FResourceName);
    if (found && found->ResourcePathData() && found->ResourcePathData() != this) SetResource(found);
  }
  return FResource ? FResource->ResourcePathData() : nullptr;
}

void TvgPathData::FreeNotification(TComponent* dying) {
  // The name is kept, so a later GetResourcePath can link to another object of that name.
  if (dying == FResource) FResource = nullptr;
}

// ---- Binary form ------------------------------------------------------------------------------

namespace {
// Numbers are written lowest byte first by shifting, which gives the same bytes whatever the byte
// order of the machine.
void PutU32(std::vector<Byte>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<Byte>(v >> (8 * i)));
}
std::uint32_t GetU32(const Byte* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
void PutF32(std::vector<Byte>& out, float f) {
  std::uint32_t v;
  // memcpy takes over the bits of the float without breaking the aliasing rules.
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}
float GetF32(const Byte* p) {
  const std::uint32_t v = GetU32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
}  // namespace

std::vector<Byte> TvgPathData::SavePathBinary() const {
  std::vector<Byte> out;
  out.reserve(4 + 12 * PathData.size());
  PutU32(out, static_cast<std::uint32_t>(PathData.size()));
  for (const auto& p : PathData) {
    PutU32(out, p.Kind);
    PutF32(out, p.Point.X);
    PutF32(out, p.Point.Y);
  }
  return out;
}

bool TvgPathData::LoadPathBinary(std::span<const Byte> bytes) {
  if (bytes.size() < 4) return false;
  // The count is widened to 64 bits so that 12 * n cannot overflow, and the body must match it
  // exactly before memory is reserved for it. Two points in 12-byte records need 28 bytes in all;
  // a zero count with no body loads an empty outline.
  const std::uint64_t n = GetU32(bytes.data());
  const std::uint64_t body = bytes.size() - 4;
  std::size_t rec;
  if (body == 12 * n) rec = 12;
  else if (body == 9 * n) rec = 9;
  else return false;
  // Records go into a local list first, so an unknown kind further on leaves the present outline
  // untouched.
  std::vector<TvgPathPoint> pts;
  pts.reserve(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const Byte* r = bytes.data() + 4 + i * rec;
    const std::uint32_t kind = rec == 12 ? GetU32(r) : r[0];
    // The short record holds the kind in one byte, so its coordinates begin at offset 1 instead of
    // 4.
    const Byte* xy = r + (rec == 12 ? 4 : 1);
    if (kind > vgPathPointClose) return false;
    pts.push_back({static_cast<TvgPathPointKind>(kind), {GetF32(xy), GetF32(xy + 4)}});
  }
  PathData = std::move(pts);
  FStartPoint = {};
  // The last move wins, which lets ClosePath continue a loaded outline correctly.
  for (const auto& p : PathData)
    if (p.Kind == vgPathPointMoveTo) FStartPoint = p.Point;
  Changed();
  return true;
}

void TvgPathData::DefineProperties(TvgDefinedProps& props) {
  // Both functions capture this, so the list must not be used after the object is gone. The last
  // value is worked out now, not when the property is written.
  props.push_back({"Path",
                   [this](const TvgValue& v) {
                     return v.Kind == TvgValue::vBinary && LoadPathBinary(v.Binary);
                   },
                   [this] { return TvgValue::OfBinary(SavePathBinary()); }, !PathData.empty()});
}

// ---- Spline --------------------------------------------------------------------------------------

namespace {
// Tangents of the cubic spline through y: the symmetric tridiagonal system
// (2 1 / 1 4 1 / ... / 1 2) D = r, solved by a Cholesky factorisation.
std::vector<double> Tangents(const std::vector<double>& y) {
  // Needs at least two values, which Coefficients checks. The end rows make the curvature zero at
  // both ends. For 0, 1, 2 the right side is 3, 6, 3 and all three tangents are 1.
  const std::size_t n = y.size();
  std::vector<double> diag(n, 4), rhs(n), l(n, 0), d(n);
  diag[0] = 2;
  diag[n - 1] = 2;
  rhs[0] = 3 * (y[1] - y[0]);
  for (std::size_t i = 1; i + 1 < n; ++i) rhs[i] = 3 * (y[i + 1] - y[i - 1]);
  rhs[n - 1] = 3 * (y[n - 1] - y[n - 2]);
  // A = L L^T with L lower bidiagonal: l[i] the diagonal, off the sub-diagonal.
  std::vector<double> off(n, 0);
  l[0] = std::sqrt(diag[0]);
  // The sub-diagonal of the matrix is 1 throughout, hence 1 / l. The square of off stays at or
  // below one half, so the square root is taken of a positive number.
  for (std::size_t i = 1; i < n; ++i) {
    off[i] = 1 / l[i - 1];
    l[i] = std::sqrt(diag[i] - off[i] * off[i]);
  }
  std::vector<double> z(n);
  z[0] = rhs[0] / l[0];
  for (std::size_t i = 1; i < n; ++i) z[i] = (rhs[i] - off[i] * z[i - 1]) / l[i];
  d[n - 1] = z[n - 1] / l[n - 1];
  for (std::size_t i = n - 1; i-- > 0;) d[i] = (z[i] - off[i + 1] * d[i + 1]) / l[i];
  return d;
}

TvgSplineMatrix Coefficients(const std::vector<double>& y) {
  TvgSplineMatrix m;
  if (y.size() < 2) return m;
  const std::vector<double> D = Tangents(y);
  for (std::size_t j = 0; j + 1 < y.size(); ++j) {
    const double a = y[j], b = D[j];
    // Cubic in the local parameter t - j that meets both values and both tangents. It is then
    // multiplied out in powers of t itself, so evaluation needs no offset: for 0, 1, 2 every
    // segment becomes simply t.
    const double c = 3 * (y[j + 1] - y[j]) - 2 * D[j] - D[j + 1];
    const double d = 2 * (y[j] - y[j + 1]) + D[j] + D[j + 1];
    const double s = static_cast<double>(j);
    m.push_back({static_cast<Single>(d), static_cast<Single>(c - 3 * d * s),
                 static_cast<Single>(b - 2 * c * s + 3 * d * s * s),
                 static_cast<Single>(a - b * s + c * s * s - d * s * s * s)});
  }
  return m;
}
}  // namespace

TvgSpline::TvgSpline(const TvgPolygon& Polygon) : len(static_cast<int>(Polygon.size())) {
  std::vector<double> xs, ys;
  for (const auto& p : Polygon) {
    xs.push_back(p.X);
    ys.push_back(p.Y);
  }
  matX = Coefficients(xs);
  matY = Coefficients(ys);
}

// The curve passes through point i at t = i. Only the choice of segment is limited, not t, so
// values outside 0 to len - 1 run on along the first or last cubic. Fewer than two points give (0,
// 0).
void TvgSpline::SplineXY(Single t, Single& X, Single& Y) const {
  if (matX.empty()) {
    X = Y = 0;
    return;
  }
  const int last = static_cast<int>(matX.size()) - 1;
  int seg = 0;
  if (t >= static_cast<Single>(len - 1)) seg = last;
  else if (t > 0) seg = std::min(last, static_cast<int>(std::trunc(t)));
  const double tt = t;
  auto eval = [&](const TvgSplineVector& v) {
    return static_cast<Single>(((v.A3 * tt + v.A2) * tt + v.A1) * tt + v.A0);
  };
  X = eval(matX[static_cast<std::size_t>(seg)]);
  Y = eval(matY[static_cast<std::size_t>(seg)]);
}
