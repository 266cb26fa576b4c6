// The outlines of the skinned shapes as closed polygons in surface pixels:
// an ellipse inscribed in a rectangle, an arc of it closed by its chord, a
// rounded rectangle, an ellipse with a speech-balloon tail at a corner, and
// a quarter pipe bend. Curves are flattened finely enough that no edge is
// longer than about two pixels.
#pragma once

#include "gfx.h"
#include "vector32.h"

enum TBalloonPos { bpNone, bpTopLeft, bpTopRight, bpBottomLeft, bpBottomRight };
enum TCorner { cTopLeft, cTopRight, cBottomLeft, cBottomRight };

namespace v2geom {

// Left, Top, Right, Bottom of a shape's rectangle, as reals.
struct Box {
  double L, T, R, B;
};

plat::PolygonF Ellipse(const Box& r);
// From startDeg to endDeg, counter-clockwise on the screen from the
// rectangle's centre to the right (90 is straight up); the chord closes it.
plat::PolygonF Arc(const Box& r, double startDeg, double endDeg);
// Corners of radius percent/100 of the shorter side (at most half of it).
plat::PolygonF RoundRect(const Box& r, double percent);
// The ellipse inside the rectangle less a quarter of its shorter side on
// the tail's two sides; the tail reaches the rectangle's corner.
plat::PolygonF BalloonedEllipse(const Box& r, TBalloonPos pos);
// A bend pipeWidth wide along the rectangle's edges, round at corner,
// running between the two edges that do not meet at it.
plat::PolygonF PipeCorner(const Box& r, double pipeWidth, TCorner corner);

}  // namespace v2geom
