#include "uv2ShapeGeom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace v2geom {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
// Sizes from a layout are clamped to keep the point count bounded.
constexpr double kMaxSide = 65536;
constexpr int kMinSteps = 8, kMaxSteps = 2048;

// Points of the ellipse (cx, cy, rx, ry) from a0 to a1 radians, counter-
// clockwise on the screen (y grows down, so y = cy - ry sin a).
void AddArc(plat::PolygonF& out, double cx, double cy, double rx, double ry, double a0, double a1) {
  rx = std::clamp(std::abs(rx), 0.0, kMaxSide);
  ry = std::clamp(std::abs(ry), 0.0, kMaxSide);
  const double span = a1 - a0;
  const int steps = std::clamp(int(std::ceil(std::abs(span) * std::max(rx, ry) / 2.0)), kMinSteps, kMaxSteps);
  for (int i = 0; i <= steps; ++i) {
    const double a = a0 + span * i / steps;
    out.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
}

bool Usable(const Box& r) {
  return std::isfinite(r.L) && std::isfinite(r.T) && std::isfinite(r.R) && std::isfinite(r.B) &&
         std::abs(r.R - r.L) <= kMaxSide && std::abs(r.B - r.T) <= kMaxSide;
}

}  // namespace

plat::PolygonF Ellipse(const Box& r) {
  plat::PolygonF out;
  if (!Usable(r)) return out;
  AddArc(out, (r.L + r.R) / 2, (r.T + r.B) / 2, (r.R - r.L) / 2, (r.B - r.T) / 2, 0, 2 * kPi);
  out.pop_back();
  return out;
}

plat::PolygonF Arc(const Box& r, double startDeg, double endDeg) {
  plat::PolygonF out;
  if (!Usable(r) || !std::isfinite(startDeg) || !std::isfinite(endDeg)) return out;
  double span = std::fmod(endDeg - startDeg, 360.0);
  if (span == 0 && endDeg != startDeg) span = 360;
  AddArc(out, (r.L + r.R) / 2, (r.T + r.B) / 2, (r.R - r.L) / 2, (r.B - r.T) / 2, std::fmod(startDeg, 360.0) * kDeg,
         (std::fmod(startDeg, 360.0) + span) * kDeg);
  return out;
}

plat::PolygonF RoundRect(const Box& r, double percent) {
  plat::PolygonF out;
  if (!Usable(r)) return out;
  const double w = r.R - r.L, h = r.B - r.T;
  const double rad = std::clamp(std::min(w, h) * std::max(percent, 0.0) / 100.0, 0.0, std::min(w, h) / 2);
  if (rad <= 0) return {{r.L, r.T}, {r.R, r.T}, {r.R, r.B}, {r.L, r.B}};
  AddArc(out, r.R - rad, r.T + rad, rad, rad, 0, kPi / 2);             // top right
  AddArc(out, r.L + rad, r.T + rad, rad, rad, kPi / 2, kPi);           // top left
  AddArc(out, r.L + rad, r.B - rad, rad, rad, kPi, 1.5 * kPi);         // bottom left
  AddArc(out, r.R - rad, r.B - rad, rad, rad, 1.5 * kPi, 2 * kPi);     // bottom right
  return out;
}

plat::PolygonF BalloonedEllipse(const Box& r, TBalloonPos pos) {
  if (!Usable(r)) return {};
  if (pos == bpNone) return Ellipse(r);
  const double m = std::min(r.R - r.L, r.B - r.T) / 4;
  Box e = r;
  double tipX = 0, tipY = 0, toward = 0;  // toward: the angle of the corner, screen counter-clockwise
  switch (pos) {
    case bpTopLeft: e.L += m, e.T += m, tipX = r.L, tipY = r.T, toward = 135; break;
    case bpTopRight: e.R -= m, e.T += m, tipX = r.R, tipY = r.T, toward = 45; break;
    case bpBottomLeft: e.L += m, e.B -= m, tipX = r.L, tipY = r.B, toward = 225; break;
    case bpBottomRight: e.R -= m, e.B -= m, tipX = r.R, tipY = r.B, toward = 315; break;
    case bpNone: break;
  }
  // the ellipse from just past the tail round to just before it, then the tip
  constexpr double kHalfBase = 15;
  plat::PolygonF out;
  AddArc(out, (e.L + e.R) / 2, (e.T + e.B) / 2, (e.R - e.L) / 2, (e.B - e.T) / 2, (toward + kHalfBase) * kDeg,
         (toward + 360 - kHalfBase) * kDeg);
  out.push_back({tipX, tipY});
  return out;
}

plat::PolygonF PipeCorner(const Box& r, double pipeWidth, TCorner corner) {
  plat::PolygonF out;
  if (!Usable(r) || !std::isfinite(pipeWidth)) return out;
  const double w = r.R - r.L, h = r.B - r.T;
  const double pw = std::clamp(pipeWidth, 0.0, std::min(w, h));
  // centred on the corner opposite the bend
  double cx = r.R, cy = r.B, a0 = kPi / 2;
  switch (corner) {
    case cTopLeft: cx = r.R, cy = r.B, a0 = kPi / 2; break;
    case cTopRight: cx = r.L, cy = r.B, a0 = 0; break;
    case cBottomLeft: cx = r.R, cy = r.T, a0 = kPi; break;
    case cBottomRight: cx = r.L, cy = r.T, a0 = 1.5 * kPi; break;
  }
  AddArc(out, cx, cy, w, h, a0, a0 + kPi / 2);
  plat::PolygonF inner;
  AddArc(inner, cx, cy, w - pw, h - pw, a0, a0 + kPi / 2);
  out.insert(out.end(), inner.rbegin(), inner.rend());
  return out;
}

}  // namespace v2geom
